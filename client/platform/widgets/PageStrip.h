#pragma once
// The strip of tabs under the child-window area of the main window: one page
// per open child window, captioned like the window. Only the current page has
// a close button; pressing it asks the close hook, which may veto. Bound to a
// QMdiArea, the strip brings a page's window up when the page becomes current,
// follows the active window, and drops a page when its window is destroyed; when
// the current page goes, the page of the window active before it takes over.
#include <QList>
#include <QMdiArea>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>

class QMdiSubWindow;

namespace qv {

class PageStrip : public QWidget {
    Q_OBJECT
public:
    // Called with the page index when its close button is pressed. True lets
    // the strip remove the page (and close its window); false keeps both.
    using CloseHook = std::function<bool(int index)>;

    explicit PageStrip(QWidget* parent = nullptr);

    void setMdiArea(QMdiArea* area);
    QMdiArea* mdiArea() const { return area_; }

    // A new page that becomes the current one; returns its index.
    int addPage(const QString& caption);
    // A page for a child window, captioned with its title.
    int addPage(QMdiSubWindow* window);
    void removePageAt(int index);
    // The first page with exactly this caption: made current / removed.
    // False (and nothing changes) when no page has it.
    bool selectPage(const QString& caption);
    bool removePage(const QString& caption);

    int count() const { return static_cast<int>(pages_.size()); }
    int indexOf(const QString& caption) const;
    QString caption(int index) const;
    void setCaption(int index, const QString& caption);
    QMdiSubWindow* window(int index) const;
    int currentIndex() const { return current_; }
    void setCurrentIndex(int index);

    void setCloseHook(CloseHook hook) { closeHook_ = std::move(hook); }
    // What pressing the close button of a page does.
    void requestClose(int index);

    bool hasCloseButton(int index) const { return index >= 0 && index == current_; }
    QRect tabRect(int index) const;
    QRect closeButtonRect(int index) const;  // empty when the page has no close button
    int pageAt(const QPoint& pos) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void currentChanged(int index);
    void closeRequested(int index);  // before the close hook is asked

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void leaveEvent(QEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void changeEvent(QEvent* e) override;
    bool event(QEvent* e) override;

private:
    struct Page {
        QString caption;
        QPointer<QMdiSubWindow> window;
        const QObject* key = nullptr;  // the window's address, still known while it is destroyed
    };
    void layoutTabs();
    void bringUp(int index);
    void windowActivated(QMdiSubWindow* w);
    void windowGone(QObject* w);
    int indexOfWindow(const QObject* w) const;
    // The page of the most recently active window of the area other than leaving; -1 for none.
    int lastActivePage(const QObject* leaving) const;

    QList<Page> pages_;
    QList<QRect> rects_;
    int current_ = -1;
    int hoverClose_ = -1;
    bool syncing_ = false;
    QPointer<QMdiArea> area_;
    CloseHook closeHook_;
};

}  // namespace qv
