/*
 * Keeps a list of pages and a parallel list of tab rectangles; painting, hit testing and tooltips
 * all read those same rectangles, so layoutTabs() has to run whenever pages, captions, font or
 * width change. Control runs two ways: a page made current goes through setCurrentIndex() to
 * bringUp(), which activates its window, and a window activated in the area comes back through
 * windowActivated() to setCurrentIndex(). The flag syncing_ is set during either direction so that
 * one does not set off the other. Indices shift when a page is removed, so code that calls out to
 * handlers checks them again afterwards.
 */
#include "client/platform/widgets/PageStrip.h"

#include <QHelpEvent>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

#include "client/platform/widgets/Localizer.h"

namespace qv {

namespace {
constexpr int kHeight = 20;
constexpr int kPad = 12;
constexpr int kClose = 14;
constexpr int kMinTab = 48;
}  // namespace

PageStrip::PageStrip(QWidget* parent) : QWidget(parent) {
    // Without tracking, move events arrive only while a button is held, and the close button would
    // not light up on hover.
    setMouseTracking(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    QFont f(QStringLiteral("Tahoma"));
    f.setPixelSize(12);
    setFont(f);
}

QSize PageStrip::sizeHint() const { return QSize(400, kHeight); }
QSize PageStrip::minimumSizeHint() const { return QSize(60, kHeight); }

void PageStrip::setMdiArea(QMdiArea* area) {
    // Drops every connection from the old area, including the destroyed handler below, which would
    // otherwise clear area_ when the old area dies after a new one is bound.
    if (area_)
        disconnect(area_, nullptr, this, nullptr);
    area_ = area;
    if (!area_)
        return;
    connect(area_, &QMdiArea::subWindowActivated, this, &PageStrip::windowActivated);
    // A window that goes without its page going first leaves the area to choose the next
    // one: the same as the strip's choice, the window active before it.
    area_->setActivationOrder(QMdiArea::ActivationHistoryOrder);
    // The area's windows go after it has stopped being an area: none of them is brought
    // up any more while they go.
    connect(area_, &QObject::destroyed, this, [this] { area_ = nullptr; });
}

int PageStrip::addPage(const QString& caption) {
    // Such a page has no window of its own; bringUp() and windowActivated() match it by comparing
    // its caption with window titles.
    pages_.append(Page{caption, nullptr, nullptr});
    // Laid out first, so that handlers of currentChanged already find a rectangle for the new tab.
    layoutTabs();
    setCurrentIndex(count() - 1);
    return count() - 1;
}

int PageStrip::addPage(QMdiSubWindow* window) {
    if (!window)
        return -1;
    pages_.append(Page{window->windowTitle(), window, window});
    connect(window, &QObject::destroyed, this, &PageStrip::windowGone);
    layoutTabs();
    setCurrentIndex(count() - 1);
    return count() - 1;
}

void PageStrip::removePageAt(int index) {
    if (index < 0 || index >= count())
        return;
    // Copied out now, since the entry is gone by the time lastActivePage() needs to skip this
    // window.
    const QObject* removed = pages_.at(index).key;
    // The window may outlive its page, and its later destruction no longer concerns the strip.
    if (QMdiSubWindow* w = pages_.at(index).window)
        disconnect(w, &QObject::destroyed, this, &PageStrip::windowGone);
    const bool wasCurrent = index == current_;
    pages_.removeAt(index);
    hoverClose_ = -1;
    layoutTabs();
    update();
    // With page 3 current, removing page 1 makes it page 2. No currentChanged is sent, as the page
    // itself has not changed.
    if (index < current_) {
        --current_;  // the same page stays current
    } else if (wasCurrent) {
        // The page of the window that was active before this one becomes current; without
        // one, the page that takes its place (or the new last one).
        int next = lastActivePage(removed);
        // Removing page 2 of three leaves two, so qMin(2, 1) picks page 1; removing page 0 of
        // three keeps index 0, now the former page 1.
        if (next < 0)
            next = count() == 0 ? -1 : qMin(index, count() - 1);
        // A value no page or "none" can have. The successor often has the same index as the
        // removed page, and setCurrentIndex() would otherwise return without sending the signal or
        // raising the window.
        current_ = -2;
        setCurrentIndex(next);
    }
}

// Called after the page has left pages_, so the index returned already fits the shortened list.
// Windows without a page are passed over.
int PageStrip::lastActivePage(const QObject* leaving) const {
    if (!area_)
        return -1;
    // Most recently active last; the window whose page goes may still be listed.
    const QList<QMdiSubWindow*> history = area_->subWindowList(QMdiArea::ActivationHistoryOrder);
    for (auto it = history.crbegin(); it != history.crend(); ++it) {
        if (*it == leaving || (*it)->isHidden())
            continue;
        if (const int i = indexOfWindow(*it); i >= 0)
            return i;
    }
    return -1;
}

bool PageStrip::selectPage(const QString& caption) {
    const int i = indexOf(caption);
    if (i < 0)
        return false;
    // Still returns true when the page is current already, though nothing is signalled then.
    setCurrentIndex(i);
    return true;
}

bool PageStrip::removePage(const QString& caption) {
    const int i = indexOf(caption);
    if (i < 0)
        return false;
    removePageAt(i);
    return true;
}

int PageStrip::indexOf(const QString& caption) const {
    for (int i = 0; i < count(); ++i) {
        if (pages_.at(i).caption == caption)
            return i;
    }
    return -1;
}

QString PageStrip::caption(int index) const { return index >= 0 && index < count() ? pages_.at(index).caption : QString(); }

void PageStrip::setCaption(int index, const QString& caption) {
    if (index < 0 || index >= count())
        return;
    // Only the strip's text changes, not the window's title. For a page added by caption alone
    // this also changes which window it matches.
    pages_[index].caption = caption;
    layoutTabs();
    update();
}

QMdiSubWindow* PageStrip::window(int index) const {
    return index >= 0 && index < count() ? pages_.at(index).window.data() : nullptr;
}

void PageStrip::setCurrentIndex(int index) {
    // -1 is accepted and means that no page is current.
    if (index < -1 || index >= count())
        return;
    if (index == current_)
        return;
    // Set before the signal, so handlers read the new currentIndex(). They may also add or remove
    // pages, which is why bringUp() checks the index once more.
    current_ = index;
    hoverClose_ = -1;
    update();
    emit currentChanged(index);
    bringUp(index);
}

void PageStrip::requestClose(int index) {
    if (index < 0 || index >= count())
        return;
    emit closeRequested(index);
    // The hook is foreign code that may delete the strip or remove pages, so both are checked
    // before any member is used again.
    QPointer<PageStrip> self(this);
    const bool allowed = closeHook_ ? closeHook_(index) : true;
    if (!self || !allowed || index >= count())
        return;
    // The page goes first and the window closes after it, so the successor is already chosen by
    // then. The guarded pointer turns null if the window dies in between.
    QPointer<QMdiSubWindow> w = pages_.at(index).window;
    removePageAt(index);
    if (w)
        w->close();
}

void PageStrip::bringUp(int index) {
    if (!area_ || syncing_ || index < 0 || index >= count())
        return;
    QMdiSubWindow* w = pages_.at(index).window;
    if (!w) {
        // The first window with a matching title wins.
        for (QMdiSubWindow* s : area_->subWindowList()) {
            if (s->windowTitle() == pages_.at(index).caption) {
                w = s;
                break;
            }
        }
    }
    if (!w)
        return;
    // setActiveSubWindow() makes the area report the activation back to windowActivated(), which
    // must ignore it here.
    syncing_ = true;
    // A minimised window comes back maximised, not at its former size.
    if (w->isMinimized())
        w->showMaximized();
    else
        w->show();
    area_->setActiveSubWindow(w);
    syncing_ = false;
}

void PageStrip::windowActivated(QMdiSubWindow* w) {
    // Qt reports null when no window is active any more; the current page then stays as it is.
    if (!w || syncing_)
        return;
    int i = indexOfWindow(w);
    if (i < 0)
        i = indexOf(w->windowTitle());
    if (i < 0)
        return;
    // The window is active already, so bringUp() is held off; currentChanged is still sent.
    syncing_ = true;
    setCurrentIndex(i);
    syncing_ = false;
}

void PageStrip::windowGone(QObject* w) {
    // Compares addresses only, through the key, and never reads the dying object.
    const int i = indexOfWindow(w);
    if (i < 0)
        return;
    // Its connections end with it, and by now it is only a QWidget: reading it as its
    // sub-window (the pointer's cast) would be undefined.
    pages_[i].window.clear();
    removePageAt(i);
}

int PageStrip::indexOfWindow(const QObject* w) const {
    for (int i = 0; i < count(); ++i) {
        if (pages_.at(i).key == w)
            return i;
    }
    return -1;
}

void PageStrip::layoutTabs() {
    rects_.clear();
    const QFontMetrics fm(font());
    QList<int> widths;
    int total = 0;
    for (int i = 0; i < count(); ++i) {
        // A caption 60 pixels wide gives 60 + 24 + 14 + 4 = 102. Room for the close button is
        // counted on every tab, so widths do not jump when another page becomes current.
        const int w = fm.horizontalAdvance(pages_.at(i).caption) + 2 * kPad + kClose + 4;
        widths.append(w);
        total += w;
    }
    const int avail = qMax(1, width() - 4);
    if (total > avail && total > 0) {
        // With total 600 and avail 396, a tab of 102 shrinks to 67, while one of 60 would get 39
        // and is held at 48. Because of that floor the row can still be longer than the strip.
        for (int& w : widths)
            w = qMax(kMinTab, w * avail / total);
    }
    int x = 2;
    for (int w : widths) {
        rects_.append(QRect(x, 0, w, kHeight - 1));
        // Neighbours share one border column: a tab at 2 with width 102 ends at column 103, where
        // the next one starts. pageAt() gives that column to the left tab.
        x += w - 1;
    }
}

// value() yields a null rectangle for an index out of range, so callers need no check.
QRect PageStrip::tabRect(int index) const { return rects_.value(index); }

QRect PageStrip::closeButtonRect(int index) const {
    if (!hasCloseButton(index))
        return QRect();
    const QRect r = tabRect(index);
    // For a tab at x 2, 102 wide and 19 high, the button starts at 103 - 14 - 4 = 85 and at y (19
    // - 14) / 2 = 2.
    return QRect(r.right() - kClose - 4, r.top() + (r.height() - kClose) / 2, kClose, kClose);
}

int PageStrip::pageAt(const QPoint& pos) const {
    for (int i = 0; i < rects_.size(); ++i) {
        if (rects_.at(i).contains(pos))
            return i;
    }
    return -1;
}

void PageStrip::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient bg(0, 0, 0, height());
    bg.setColorAt(0, QColor(0xc4, 0xd8, 0xf1));
    bg.setColorAt(1, QColor(0xdb, 0xe7, 0xf7));
    p.fillRect(rect(), bg);
    p.setPen(QColor(0x8d, 0xb2, 0xe3));
    p.drawLine(0, 0, width(), 0);
    const QFontMetrics fm(font());
    for (int i = 0; i < count(); ++i) {
        // Half-pixel offsets put the one-pixel outline on pixel centres, which keeps it sharp
        // under antialiasing.
        const QRectF r = QRectF(tabRect(i)).adjusted(0.5, 0, -0.5, -0.5);
        const bool cur = i == current_;
        QPainterPath path;
        const qreal rad = 3;
        // The path runs down the left side, along the bottom and up the right, and is left open:
        // the fill closes it, but no line is drawn along the top.
        path.moveTo(r.topLeft());
        path.lineTo(r.left(), r.bottom() - rad);
        path.quadTo(r.left(), r.bottom(), r.left() + rad, r.bottom());
        path.lineTo(r.right() - rad, r.bottom());
        path.quadTo(r.right(), r.bottom(), r.right(), r.bottom() - rad);
        path.lineTo(r.topRight());
        QLinearGradient g(r.topLeft(), r.bottomLeft());
        if (cur) {
            g.setColorAt(0, QColor(0xff, 0xff, 0xff));
            g.setColorAt(1, QColor(0xf0, 0xf6, 0xfd));
        } else {
            g.setColorAt(0, QColor(0xe8, 0xf0, 0xfb));
            g.setColorAt(1, QColor(0xd2, 0xe2, 0xf6));
        }
        p.setBrush(g);
        p.setPen(QPen(QColor(0x8d, 0xb2, 0xe3), 1));
        p.drawPath(path);
        // In the 102-pixel tab at 2, the current page's text ends at 85 - 2 = 83, another page's
        // at 103 - 6 = 97.
        const int textRight = cur ? closeButtonRect(i).left() - 2 : tabRect(i).right() - kPad / 2;
        const QRect textRect(tabRect(i).left() + kPad, tabRect(i).top(), textRight - tabRect(i).left() - kPad,
                             tabRect(i).height());
        // layoutTabs() measures the regular font, so the wider bold caption is elided with its own
        // metrics.
        QFont f = font();
        f.setBold(cur);
        p.setFont(f);
        p.setPen(QColor(0x15, 0x42, 0x8b));
        p.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft,
                   QFontMetrics(f).elidedText(pages_.at(i).caption, Qt::ElideRight, textRect.width()));
        if (cur) {
            const QRectF c = closeButtonRect(i);
            if (hoverClose_ == i) {
                p.setBrush(QColor(0xd0, 0x3a, 0x2e));
                p.setPen(Qt::NoPen);
                p.drawRoundedRect(c, 2, 2);
            }
            p.setPen(QPen(hoverClose_ == i ? Qt::white : QColor(0x3a, 0x40, 0x4a), 1.6, Qt::SolidLine, Qt::RoundCap));
            const QRectF x = c.adjusted(4, 4, -4, -4);
            p.drawLine(x.topLeft(), x.bottomRight());
            p.drawLine(x.topRight(), x.bottomLeft());
        }
    }
}

void PageStrip::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(e);
        return;
    }
    const QPoint pos = e->position().toPoint();
    // Tested before pageAt(), because the button lies inside the current tab.
    if (current_ >= 0 && closeButtonRect(current_).contains(pos)) {
        requestClose(current_);
        // Nothing of the strip may be touched after requestClose(), as the hook may have deleted
        // it.
        return;
    }
    const int i = pageAt(pos);
    if (i >= 0) {
        if (i == current_)
            bringUp(i);  // a click on the current page brings a minimised window back
        else
            setCurrentIndex(i);
    }
}

void PageStrip::mouseMoveEvent(QMouseEvent* e) {
    const int h = (current_ >= 0 && closeButtonRect(current_).contains(e->position().toPoint())) ? current_ : -1;
    // Repaints only when the hover state changes, not on each mouse move.
    if (h != hoverClose_) {
        hoverClose_ = h;
        update();
    }
}

void PageStrip::leaveEvent(QEvent*) {
    if (hoverClose_ != -1) {
        hoverClose_ = -1;
        update();
    }
}

// The shrink factor depends on the width of the strip.
void PageStrip::resizeEvent(QResizeEvent*) { layoutTabs(); }

void PageStrip::changeEvent(QEvent* e) {
    if (e->type() == QEvent::FontChange) {
        layoutTabs();
        update();
    }
    QWidget::changeEvent(e);
}

bool PageStrip::event(QEvent* e) {
    if (e->type() == QEvent::ToolTip) {
        auto* he = static_cast<QHelpEvent*>(e);
        if (current_ >= 0 && closeButtonRect(current_).contains(he->pos())) {
            // The text is fetched each time the tip is shown, so a language switch needs no
            // handling here.
            QToolTip::showText(he->globalPos(), WidgetText("PageStrip.Close", "Close"), this);
        } else if (const int i = pageAt(he->pos()); i >= 0) {
            // Shows the caption in full, which helps where the tab had to elide it.
            QToolTip::showText(he->globalPos(), pages_.at(i).caption, this);
        } else {
            QToolTip::hideText();
        }
        return true;
    }
    return QWidget::event(e);
}

}  // namespace qv
