#pragma once
// The system's cameras through Qt Multimedia (the FFmpeg backend unless QT_MEDIA_BACKEND names
// another). Every call checks the device list first, so a computer without a camera gets a
// reason instead of a broken start.
#include <QCamera>
#include <QMediaCaptureSession>
#include <QVideoFrame>
#include <QVideoSink>
#include <memory>

#include "client/platform/imaging/CameraSource.h"

namespace qv {

class QtCameraSource : public QObject, public CameraSource {
    Q_OBJECT
public:
    QtCameraSource();
    ~QtCameraSource() override;

    QStringList Cameras() override;
    std::vector<QSize> Formats(const CameraChoice& camera) override;
    QStringList Sources(const CameraChoice& camera, int* current) override;
    void SetSource(int) override {}  // a camera here is its own one source
    bool Start(const CameraChoice& camera, QSize size, QString* error) override;
    void Stop() override;
    bool Running() const override;
    QSize NativeSize() const override;
    QImage Grab() override;

private:
    QMediaCaptureSession session_;
    QVideoSink sink_;
    std::unique_ptr<QCamera> camera_;
    QVideoFrame last_;
};

}  // namespace qv
