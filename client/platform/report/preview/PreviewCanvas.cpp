/*
 * Lays the report's pages out in one column and paints those that touch the exposed area.
 * relayout() turns page sizes in millimetres into pixel rectangles at the current zoom, and
 * painting, page lookup and scrolling all work from those rectangles. Page pictures are cached by
 * page number alone, so a change of zoom or pages has to empty the cache as well as redo the
 * layout.
 */
#include "client/platform/report/preview/PreviewCanvas.h"

#include <QPaintEvent>
#include <QPainter>
#include <cmath>

#include "client/platform/report/PageRenderer.h"

namespace qv::report {

namespace {
constexpr int kGap = 16;       // pixels between pages and around them
constexpr int kMaxCached = 12;  // page pictures kept at the current zoom
}  // namespace

PreviewCanvas::PreviewCanvas(QWidget* parent) : QWidget(parent) {
    setAutoFillBackground(false);
    // Qt then does not clear the background, so paintEvent() has to fill the whole exposed area
    // itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    if (parent) parent->installEventFilter(this);
}

bool PreviewCanvas::eventFilter(QObject* watched, QEvent* e) {
    if (watched == parentWidget() && e->type() == QEvent::Resize) relayout();
    return QWidget::eventFilter(watched, e);
}

// Only the pointer is kept: the report must outlive its use here, and pagesChanged() must follow
// any change to its pages, since paintEvent() indexes rects_ by the report's page count.
void PreviewCanvas::setReport(const PreparedReport* report) {
    report_ = report;
    highlight_ = {};
    pagesChanged();
}

void PreviewCanvas::pagesChanged() {
    cache_.clear();
    relayout();
    update();
}

void PreviewCanvas::updateLayout() {
    relayout();
    update();
}

double PreviewCanvas::pixelsPerMm() const { return 96.0 / 25.4 * zoom_; }

void PreviewCanvas::setZoom(double zoom) {
    zoom = std::clamp(zoom, 0.1, 8.0);
    if (std::abs(zoom - zoom_) < 1e-6) return;
    zoom_ = zoom;
    cache_.clear();
    relayout();
    update();
}

// Example: a width of 1000 less two gaps of 16 leaves 968 pixels; a 210 mm page is about 794
// pixels wide at 100 %, so the zoom is about 1.22. Without pages the current zoom is returned.
double PreviewCanvas::zoomForWidth(int width, int pageIndex) const {
    if (!report_ || report_->isEmpty()) return zoom_;
    const auto& p = report_->pages[static_cast<size_t>(std::clamp(pageIndex, 0, pageCount() - 1))].page;
    return std::max(0.1, (width - 2.0 * kGap) / (p.width * 96.0 / 25.4));
}

double PreviewCanvas::zoomForPage(const QSize& size, int pageIndex) const {
    if (!report_ || report_->isEmpty()) return zoom_;
    const auto& p = report_->pages[static_cast<size_t>(std::clamp(pageIndex, 0, pageCount() - 1))].page;
    const double zw = (size.width() - 2.0 * kGap) / (p.width * 96.0 / 25.4);
    const double zh = (size.height() - 2.0 * kGap) / (p.height * 96.0 / 25.4);
    return std::max(0.1, std::min(zw, zh));
}

// The rows are placed first and centred afterwards, when the widest page is known. At 100 % two
// pages of 210 × 297 mm are 794 × 1123 pixels, with tops at 16 and 1155; in a view 1000 wide both
// start at x = 103.
void PreviewCanvas::relayout() {
    rects_.clear();
    int width = 0;
    int y = kGap;
    const double ppm = pixelsPerMm();
    for (int i = 0; i < pageCount(); ++i) {
        const auto& p = report_->pages[static_cast<size_t>(i)].page;
        const QSize s(static_cast<int>(std::lround(p.width * ppm)), static_cast<int>(std::lround(p.height * ppm)));
        rects_.emplace_back(QPoint(0, y), s);
        width = std::max(width, s.width());
        y += s.height() + kGap;
    }
    total_ = QSize(width + 2 * kGap, std::max(y, 2 * kGap));
    // Pages are centred on the desk, which is at least as wide as the view.
    const int deskWidth = std::max(total_.width(), parentWidget() ? parentWidget()->width() : 0);
    for (QRect& r : rects_) r.moveLeft((deskWidth - r.width()) / 2);
    resize(std::max(total_.width(), deskWidth), total_.height());
    updateGeometry();
}

QSize PreviewCanvas::sizeHint() const { return total_; }

QRect PreviewCanvas::pageRect(int page) const {
    return page >= 0 && page < static_cast<int>(rects_.size()) ? rects_[static_cast<size_t>(page)] : QRect();
}

// The tops ascend, so the last match wins. A page begins half a gap above its sheet: with a top at
// 1155, y = 1147 already belongs to it. Without pages the result is 0.
int PreviewCanvas::pageAt(int y) const {
    int found = 0;
    for (size_t i = 0; i < rects_.size(); ++i)
        if (rects_[i].top() - kGap / 2 <= y) found = static_cast<int>(i);
    return found;
}

void PreviewCanvas::setHighlight(const FindHit& hit) {
    highlight_ = hit;
    update();
}

// The page must exist in the report. A full cache is emptied as a whole. On a screen with pixel
// ratio 2 the picture is rendered at twice the resolution and still drawn at its logical size.
QImage PreviewCanvas::pageImage(int page) {
    auto it = cache_.constFind(page);
    if (it != cache_.constEnd()) return *it;
    if (cache_.size() >= kMaxCached) cache_.clear();
    const qreal dpr = devicePixelRatioF();
    QImage img = RenderPageImage(report_->pages[static_cast<size_t>(page)], 96.0 * zoom_ * dpr);
    img.setDevicePixelRatio(dpr);
    cache_.insert(page, img);
    return img;
}

void PreviewCanvas::paintEvent(QPaintEvent* e) {
    QPainter p(this);
    p.fillRect(e->rect(), QColor(0x80, 0x80, 0x80));
    for (int i = 0; i < pageCount(); ++i) {
        const QRect r = rects_[static_cast<size_t>(i)];
        // The margin of 4 takes in the shadow, which reaches 3 pixels beyond the sheet.
        if (!r.adjusted(-4, -4, 4, 4).intersects(e->rect())) continue;
        p.fillRect(r.translated(3, 3), QColor(0x50, 0x50, 0x50));  // the sheet's shadow
        p.drawImage(r.topLeft(), pageImage(i));
        if (highlight_.page == i && !highlight_.rect.isEmpty()) {
            const double ppm = pixelsPerMm();
            const QRectF box(r.left() + highlight_.rect.left() * ppm, r.top() + highlight_.rect.top() * ppm,
                             highlight_.rect.width() * ppm, highlight_.rect.height() * ppm);
            p.fillRect(box, QColor(255, 200, 0, 90));
            p.setPen(QPen(QColor(230, 120, 0), 2));
            p.drawRect(box);
        }
    }
}

}  // namespace qv::report
