#pragma once
// The content editor of a notice or a note: plain text, its http, https and
// mailto addresses shown as links while typing; a click with Ctrl held hands
// the address under the mouse to the desktop (OpenOnDesktop, which says so when
// it cannot be opened).
#include <QPlainTextEdit>
#include <functional>

namespace qv {

class ContentEdit : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit ContentEdit(QWidget* parent = nullptr);

    // The text as typed (line breaks "\n", non-breaking spaces kept).
    QString content() const;
    void setContent(const QString& text);

    // The link at a position of the text, "" for none.
    QString linkAt(int position) const;

    std::function<bool(const QString& address)> OpenAddress;

protected:
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
};

}  // namespace qv
