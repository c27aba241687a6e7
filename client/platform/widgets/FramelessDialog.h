#pragma once
// Base of the borderless dialogs (connection settings, login): no frame and
// no caption, a rounded window outline, a thin border in place of the drop
// shadow, dragging by the background or by any widget named as a drag handle,
// Enter moving the focus along a chain of inputs, and Esc doing nothing.
#include <QDialog>
#include <QList>
#include <QPoint>
#include <QPointer>
#include <QSize>

namespace qv {

class FramelessDialog : public QDialog {
    Q_OBJECT
public:
    explicit FramelessDialog(QWidget* parent = nullptr);

    // Corner ellipse of the window outline (the region's rounded rectangle).
    void setCornerEllipse(const QSize& s);
    QSize cornerEllipse() const { return corner_; }
    void setBorderColor(const QColor& c);

    // A press of any mouse button on one of these widgets drags the window
    // (the window background always does).
    void addDragHandle(QWidget* w);
    bool isDragHandle(const QWidget* w) const;

    // Enter in chain[i] moves the focus to chain[i + 1]; the last widget's
    // Enter is left to it (a button, or the dialog's own handler).
    void setEnterChain(const QList<QWidget*>& chain);

    void setEscapeCloses(bool on) { escapeCloses_ = on; }
    // Centres the dialog on the screen it is on.
    void centreOnScreen();

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    bool beginDrag(const QPoint& globalPos);
    void dragTo(const QPoint& globalPos);
    void updateMask();

    QSize corner_{2, 2};
    QColor border_;
    QList<QPointer<QWidget>> handles_;
    QList<QPointer<QWidget>> chain_;
    bool escapeCloses_ = false;
    bool dragging_ = false;
    QPoint dragOffset_;
};

}  // namespace qv
