#pragma once
// The pages of a prepared report one below the other on a grey desk, at a
// zoom where 100 % is the paper's real size on a 96 dpi screen. Pages are
// drawn when they come into view and kept until the zoom changes.
#include <QHash>
#include <QImage>
#include <QWidget>

#include "client/platform/report/PreparedReport.h"

namespace qv::report {

class PreviewCanvas : public QWidget {
    Q_OBJECT
public:
    explicit PreviewCanvas(QWidget* parent = nullptr);

    void setReport(const PreparedReport* report);
    // Call after the pages changed (page setup): sizes and pictures are redone.
    void pagesChanged();
    // Call when the view's width changed: the pages are centred again.
    void updateLayout();

    void setZoom(double zoom);  // 1.0 = 100 %
    double zoom() const { return zoom_; }
    // Zoom at which a page `pageIndex` fills `width` (or the whole `size`).
    double zoomForWidth(int width, int pageIndex) const;
    double zoomForPage(const QSize& size, int pageIndex) const;

    int pageCount() const { return report_ ? report_->pageCount() : 0; }
    QRect pageRect(int page) const;  // in this widget
    int pageAt(int y) const;         // the page at or nearest above y

    // The box of a found text, drawn over its page; an empty hit clears it.
    void setHighlight(const FindHit& hit);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* e) override;
    // The view around the desk: a change of its width centres the pages again.
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    double pixelsPerMm() const;
    QImage pageImage(int page);
    void relayout();

    const PreparedReport* report_ = nullptr;
    double zoom_ = 1.0;
    std::vector<QRect> rects_;
    QSize total_;
    QHash<int, QImage> cache_;
    FindHit highlight_;
};

}  // namespace qv::report
