#pragma once
// A read-only edit that shows a chosen record's text and keeps its id in an
// integer tag, with a drop-down that hosts a frame (a picker). The arrow-down
// key, F4, Alt+Down or the drop-down button open it; a click outside or Esc
// closes it. Several edits may share one frame: it moves into whichever
// drop-down opens.
#include <QLineEdit>
#include <QPointer>
#include <QSize>

class QAction;
class QFrame;

namespace qv {

class PopupWindow;

class PopupEdit : public QLineEdit {
    Q_OBJECT
    Q_PROPERTY(int tag READ tag WRITE setTag)
public:
    explicit PopupEdit(QWidget* parent = nullptr);
    ~PopupEdit() override;

    int tag() const { return tag_; }
    void setTag(int tag) { tag_ = tag; }
    // Text and tag at once; clearChoice() sets "" and 0.
    void setChoice(const QString& text, int tag);
    void clearChoice() { setChoice(QString(), 0); }

    // The frame the drop-down shows (nullptr: nothing opens).
    void setPopupControl(QWidget* control);
    QWidget* popupControl() const { return control_; }
    // Size of the drop-down; an invalid size takes the frame's own size.
    void setPopupSize(const QSize& s) { popupSize_ = s; }
    QSize popupSize() const { return popupSize_; }

    bool isPopupOpen() const;
    QWidget* popupWindow() const;
    QAction* dropDownAction() const { return dropAction_; }

public slots:
    void openPopup();
    void closePopup();

signals:
    // Just before the drop-down opens. A handler may set up the frame, or take
    // it away (setPopupControl(nullptr)) to keep the drop-down shut.
    void initPopup();
    void popupOpened();
    void popupClosed();
    void doubleClicked();

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    void retranslate();
    QRect popupGeometry(const QSize& size) const;

    int tag_ = 0;
    QPointer<QWidget> control_;
    QSize popupSize_;
    PopupWindow* popup_ = nullptr;
    QAction* dropAction_ = nullptr;
    bool opening_ = false;
};

}  // namespace qv
