#pragma once
// A picture on a white ground: the wheel zooms, dragging scrolls (hand cursor), a new picture is
// fitted to the view; rotations turn the loaded picture, so four quarter turns give it back as
// it was loaded. In place of a picture the view can say why there is none.
#include <QGraphicsView>
#include <QImage>

class QGraphicsPixmapItem;
class QGraphicsSimpleTextItem;

namespace qv {

class PictureView : public QGraphicsView {
    Q_OBJECT
public:
    explicit PictureView(QWidget* parent = nullptr);

    // Shows the picture, fitted to the view unless `fit` is false (a live frame keeps the zoom).
    void SetPicture(const QImage& picture, bool fit = true);
    void Clear();
    // Clears the view and shows the text in its middle instead of a picture.
    void ShowNotice(const QString& text);
    QString Notice() const;
    bool IsEmpty() const { return loaded_.isNull(); }
    // Turns the shown picture by degrees (negative: anticlockwise) and fits it again.
    void Rotate(int degrees);
    int Angle() const { return angle_; }
    // The picture as it is shown, rotations included.
    const QImage& Shown() const { return shown_; }
    const QImage& Loaded() const { return loaded_; }

    // The zoom in percent (100: one picture pixel a screen pixel).
    double ZoomPercent() const;
    void SetZoomPercent(double percent);
    void FitToView();

signals:
    void ZoomChanged(double percent);

protected:
    void wheelEvent(QWheelEvent* e) override;

private:
    void ShowImage(const QImage& image, bool fit);

    QGraphicsScene scene_;
    QGraphicsPixmapItem* item_ = nullptr;
    QGraphicsSimpleTextItem* notice_ = nullptr;
    QImage loaded_, shown_;
    int angle_ = 0;
};

}  // namespace qv
