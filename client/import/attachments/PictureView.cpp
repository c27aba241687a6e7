/*
 * Shows one picture or one line of text in a graphics scene whose two items are made once and then
 * reused. The loaded picture is kept apart from the shown one: rotation makes a new shown image
 * from the loaded one, while zoom lives only in the view's transform. SetPicture and Rotate both
 * end in ShowImage, which can fit the result to the view.
 */
#include "client/import/attachments/PictureView.h"

#include <QGraphicsPixmapItem>
#include <QGraphicsSimpleTextItem>
#include <QWheelEvent>
#include <cmath>

namespace qv {

PictureView::PictureView(QWidget* parent) : QGraphicsView(parent) {
    setScene(&scene_);
    setBackgroundBrush(Qt::white);
    setDragMode(QGraphicsView::ScrollHandDrag);
    viewport()->setCursor(Qt::OpenHandCursor);
    setTransformationAnchor(QGraphicsView::AnchorUnderMouse);
    setRenderHint(QPainter::SmoothPixmapTransform);
    setAlignment(Qt::AlignCenter);
    item_ = scene_.addPixmap(QPixmap());
    item_->setTransformationMode(Qt::SmoothTransformation);
    notice_ = scene_.addSimpleText(QString());
    notice_->setBrush(palette().color(QPalette::WindowText));
    notice_->hide();
}

void PictureView::SetPicture(const QImage& picture, bool fit) {
    loaded_ = picture;
    angle_ = 0;
    ShowImage(picture, fit);
}

// Also resets the angle and zoom, so nothing of the last picture carries over to a notice or the
// next picture.
void PictureView::Clear() {
    notice_->hide();
    notice_->setText(QString());
    loaded_ = QImage();
    shown_ = QImage();
    angle_ = 0;
    item_->setPixmap(QPixmap());
    scene_.setSceneRect(QRectF());
    resetTransform();
}

void PictureView::ShowNotice(const QString& text) {
    // Must come first, since Clear hides the notice and empties its text.
    Clear();
    notice_->setText(text);
    notice_->show();
    scene_.setSceneRect(notice_->boundingRect());
}

QString PictureView::Notice() const { return notice_->isVisible() ? notice_->text() : QString(); }

void PictureView::Rotate(int degrees) {
    if (loaded_.isNull()) return;
    // The remainder of a negative number is negative in C++, so 360 is added to bring the angle
    // into 0 to 359: from 0, a turn by -90 gives 270.
    angle_ = ((angle_ + degrees) % 360 + 360) % 360;
    // From the loaded picture every time, so quarter turns never lose anything.
    ShowImage(angle_ == 0 ? loaded_ : loaded_.transformed(QTransform().rotate(angle_)), true);
}

void PictureView::ShowImage(const QImage& image, bool fit) {
    notice_->hide();
    shown_ = image;
    item_->setPixmap(QPixmap::fromImage(image));
    scene_.setSceneRect(item_->boundingRect());
    if (fit) FitToView();
}

void PictureView::FitToView() {
    resetTransform();
    if (shown_.isNull()) return;
    const QRectF area = viewport()->rect().adjusted(2, 2, -2, -2);
    // Only shrinks: a picture that fits within the 2-pixel margins stays at 100 percent.
    if (area.width() < shown_.width() || area.height() < shown_.height())
        fitInView(item_, Qt::KeepAspectRatio);
    emit ZoomChanged(ZoomPercent());
}

// The horizontal scale alone is enough, because rotation is done in the image and the transform
// holds only even scaling.
double PictureView::ZoomPercent() const { return transform().m11() * 100.0; }

void PictureView::SetZoomPercent(double percent) {
    if (percent <= 0) return;
    const double now = transform().m11();
    // scale() multiplies the present transform, so the factor is relative: going from 50 to 75
    // percent scales by 1.5.
    const double factor = percent / 100.0 / (now == 0 ? 1.0 : now);
    scale(factor, factor);
    emit ZoomChanged(ZoomPercent());
}

void PictureView::wheelEvent(QWheelEvent* e) {
    if (shown_.isNull()) return;
    const double steps = e->angleDelta().y() / 120.0;
    if (steps == 0) return;
    // A wheel notch is 120 units, or one step of 15 percent: from 100, one notch up gives 115 and
    // two down about 75.6.
    const double next = std::clamp(ZoomPercent() * std::pow(1.15, steps), 1.0, 3000.0);
    SetZoomPercent(next);
    e->accept();
}

}  // namespace qv
