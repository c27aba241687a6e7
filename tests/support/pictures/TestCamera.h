#pragma once
// A camera for the tests of the capture window: two cameras of the same name with three frame
// sizes; every grab gives a frame of the size it was started with, in a colour of its own and
// with its number drawn in, so the pictures can be told apart after they were written.
#include <QColor>
#include <QFont>
#include <QPainter>

#include "client/platform/imaging/CameraSource.h"

namespace qv::test {

class TestCamera : public CameraSource {
public:
    struct Log {
        int starts = 0;
        QSize startedWith;
        CameraChoice startedCamera;
        int grabs = 0;
    };
    explicit TestCamera(Log* log = nullptr) : log_(log ? log : &own_) {}

    QStringList Cameras() override { return {QStringLiteral("测试摄像头"), QStringLiteral("测试摄像头")}; }
    std::vector<QSize> Formats(const CameraChoice&) override { return {{1280, 720}, {640, 480}, {320, 240}}; }
    QStringList Sources(const CameraChoice&, int* current) override {
        if (current) *current = 0;
        return {QStringLiteral("测试摄像头")};
    }
    void SetSource(int) override {}
    bool Start(const CameraChoice& camera, QSize size, QString* error) override {
        if (CameraListIndex(Cameras(), camera) < 0) {
            if (error) *error = QStringLiteral("没有这台摄像头");
            return false;
        }
        size_ = size.isEmpty() ? QSize(1280, 720) : size;
        running_ = true;
        ++log_->starts;
        log_->startedWith = size_;
        log_->startedCamera = camera;
        if (frameArrived) frameArrived(Frame(0));
        return true;
    }
    void Stop() override { running_ = false; }
    bool Running() const override { return running_; }
    QSize NativeSize() const override { return running_ ? size_ : QSize(); }
    QImage Grab() override { return running_ ? Frame(++log_->grabs) : QImage(); }

    // Frame n: a colour of its own, its number in the middle.
    QImage Frame(int n) const {
        QImage frame(size_, QImage::Format_RGB32);
        frame.fill(ColourOf(n));
        QPainter p(&frame);
        p.setPen(Qt::white);
        QFont f = p.font();
        f.setPixelSize(std::max(12, size_.height() / 4));
        p.setFont(f);
        p.drawText(frame.rect(), Qt::AlignCenter, QString::number(n));
        return frame;
    }
    static QColor ColourOf(int n) { return QColor::fromHsv((n * 47) % 360, 200, 180); }

private:
    Log own_;
    Log* log_;
    QSize size_;
    bool running_ = false;
};

}  // namespace qv::test
