#pragma once
// Base of the borderless dialogs (connection settings, login): no frame and
// no caption, a rounded window outline, a thin border in place of the drop
// shadow, dragging by the background or by any widget named as a drag handle,
// Enter moving the focus along a chain of inputs, and Esc doing nothing.
//
// A press on a control (a button, an input, a link, enabled or not) never drags, even where
// the control stands on a handle. A drag follows the mouse only while the button that began
// it is down, and ends when a box or dialog opens over the window.
#include <QDialog>
#include <QList>
#include <QPoint>
#include <QPointer>
#include <QSize>

class QWidget;

namespace qv {

// Under X11, Qt can keep a stale position for a shown top-level: a configure event that
// it read while the window manager was still placing the window (the frame at (0,0))
// leaves the window, its widget or both at (0,0) while the window stands elsewhere, and
// nothing later corrects it. Everything mapped to the screen through it (drop-downs,
// message boxes centred on it) then lands at the screen's corner. This asks the X server
// where the window is now and, where Qt thinks otherwise, tells Qt; elsewhere it does
// nothing. Called just before something is placed relative to the window.
void SyncPlacedPosition(QWidget* window);

class FramelessDialog : public QDialog {
    Q_OBJECT
public:
    explicit FramelessDialog(QWidget* parent = nullptr);

    // Corner ellipse of the window outline (the region's rounded rectangle).
    void setCornerEllipse(const QSize& s);
    QSize cornerEllipse() const { return corner_; }
    void setBorderColor(const QColor& c);

    // A press of any mouse button on one of these widgets drags the window
    // (the window background always does), unless it lands on a control inside it.
    void addDragHandle(QWidget* w);
    bool isDragHandle(const QWidget* w) const;

    // Enter in chain[i] moves the focus to chain[i + 1]; the last widget's
    // Enter is left to it (a button, or the dialog's own handler).
    void setEnterChain(const QList<QWidget*>& chain);

    void setEscapeCloses(bool on) { escapeCloses_ = on; }
    // Centres the dialog on the screen it is on.
    void centreOnScreen();

protected:
    bool event(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    // A press on `on` (this dialog or one of its handles): true when it begins a drag and
    // is taken.
    bool pressDrag(QWidget* on, const QMouseEvent* e);
    // True when the event was the drag's and is taken.
    bool moveDrag(const QMouseEvent* e);
    bool releaseDrag(const QMouseEvent* e);
    void endDrag();
    void updateMask();

    QSize corner_{2, 2};
    QColor border_;
    QList<QPointer<QWidget>> handles_;
    QList<QPointer<QWidget>> chain_;
    bool escapeCloses_ = false;
    // The button that began the drag; none while there is no drag.
    Qt::MouseButton dragButton_ = Qt::NoButton;
    QPoint dragOffset_;
};

}  // namespace qv
