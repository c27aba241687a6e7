#pragma once
// Small widgets the shell's dialogs share: a label that reports clicks (the
// footer and version labels) and the common footer of the two dialogs.
#include <QLabel>

namespace qv {

class ClickLabel : public QLabel {
    Q_OBJECT
public:
    explicit ClickLabel(const QString& text = QString(), QWidget* parent = nullptr);

signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* e) override;
};

// The grey copyright label: a click shows the long footer text.
ClickLabel* MakeCopyrightLabel(QWidget* parent);
// The blue underlined web address: a click opens it in the browser; without
// an address the label is empty and does nothing.
ClickLabel* MakeOfficialUrlLabel(QWidget* parent);

}  // namespace qv
