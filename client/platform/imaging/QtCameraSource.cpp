/*
 * Delivers camera frames by joining one QCamera at a time to a capture session whose video sink
 * stays the same for the object's life. Each arriving frame is kept as the newest one and passed
 * on to the listener; Grab and NativeSize answer from that kept frame. A choice of camera is
 * looked up in the current device list on each call that takes one, and Start replaces a camera
 * that is already running.
 */
#include "client/platform/imaging/QtCameraSource.h"

#include <QCameraDevice>
#include <QMediaDevices>
#include <algorithm>
#include <optional>

namespace qv {

namespace {

// Before Qt Multimedia picks its backend for the first time.
void ChooseMediaBackend() {
    if (qEnvironmentVariableIsEmpty("QT_MEDIA_BACKEND")) qputenv("QT_MEDIA_BACKEND", "ffmpeg");
}

QList<QCameraDevice> Devices() { return QMediaDevices::videoInputs(); }

QStringList NamesOf(const QList<QCameraDevice>& devices) {
    QStringList names;
    for (const QCameraDevice& d : devices) names << d.description();
    return names;
}

// The list is fetched anew because cameras come and go; the same list serves for the names and for
// the device, so the index found fits it.
std::optional<QCameraDevice> DeviceOf(const CameraChoice& camera) {
    const QList<QCameraDevice> devices = Devices();
    const int at = CameraListIndex(NamesOf(devices), camera);
    if (at < 0) return std::nullopt;
    return devices.at(at);
}

}  // namespace

std::unique_ptr<CameraSource> MakeSystemCameraSource() { return std::make_unique<QtCameraSource>(); }

QtCameraSource::QtCameraSource() {
    ChooseMediaBackend();
    session_.setVideoSink(&sink_);
    connect(&sink_, &QVideoSink::videoFrameChanged, this, [this](const QVideoFrame& frame) {
        // An invalid frame does not replace the last good one.
        if (!frame.isValid()) return;
        last_ = frame;
        // The conversion to an image is costly, so it is done only when someone listens.
        if (frameArrived) frameArrived(frame.toImage());
    });
}

QtCameraSource::~QtCameraSource() { Stop(); }

QStringList QtCameraSource::Cameras() { return NamesOf(Devices()); }

std::vector<QSize> QtCameraSource::Formats(const CameraChoice& camera) {
    std::vector<QSize> sizes;
    const auto device = DeviceOf(camera);
    if (!device) return sizes;
    for (const QCameraFormat& f : device->videoFormats()) {
        const QSize s = f.resolution();
        // A camera offers one resolution in several pixel formats or frame rates; each size is
        // listed once.
        if (s.isEmpty() || std::find(sizes.begin(), sizes.end(), s) != sizes.end()) continue;
        sizes.push_back(s);
    }
    // Ordered by area, so 1280x720 (921600) comes before 640x480 (307200); sizes of equal area
    // keep the camera's order.
    std::stable_sort(sizes.begin(), sizes.end(),
                     [](QSize a, QSize b) { return a.width() * a.height() > b.width() * b.height(); });
    return sizes;
}

QStringList QtCameraSource::Sources(const CameraChoice& camera, int* current) {
    if (current) *current = 0;
    const auto device = DeviceOf(camera);
    return device ? QStringList{device->description()} : QStringList{};
}

bool QtCameraSource::Start(const CameraChoice& camera, QSize size, QString* error) {
    auto fail = [error](const QString& why) {
        if (error) *error = why;
        return false;
    };
    // Asked separately so that having no camera at all and choosing a wrong one get different
    // reasons.
    if (Devices().isEmpty()) return fail(QStringLiteral("本机未检测到摄像头。"));
    const auto device = DeviceOf(camera);
    if (!device) return fail(QStringLiteral("所选摄像头不存在（请检查摄像头和序号）。"));
    // Comes after the lookup: a choice that does not exist leaves the running camera alone.
    Stop();
    camera_ = std::make_unique<QCamera>(*device);
    // The first format of the wanted size is taken; if none has it, the camera starts with its
    // default format instead of failing.
    if (!size.isEmpty()) {
        for (const QCameraFormat& f : device->videoFormats())
            if (f.resolution() == size) {
                camera_->setCameraFormat(f);
                break;
            }
    }
    connect(camera_.get(), &QCamera::errorOccurred, this, [this](QCamera::Error, const QString& why) {
        if (failed) failed(why);
    });
    session_.setCamera(camera_.get());
    camera_->start();
    if (camera_->error() != QCamera::NoError) {
        // The text is copied before Stop destroys the camera that holds it.
        const QString why = camera_->errorString();
        Stop();
        return fail(why.isEmpty() ? QStringLiteral("摄像头无法启动。") : why);
    }
    return true;
}

void QtCameraSource::Stop() {
    if (!camera_) return;
    camera_->stop();
    // The session lets go of the camera before it is destroyed, and the kept frame is cleared so
    // Grab cannot return a picture from an earlier run.
    session_.setCamera(nullptr);
    camera_.reset();
    last_ = QVideoFrame();
}

// Started and not failed: the first frames may still be on their way.
bool QtCameraSource::Running() const { return camera_ && camera_->error() == QCamera::NoError; }

QSize QtCameraSource::NativeSize() const { return last_.isValid() ? last_.size() : QSize(); }

QImage QtCameraSource::Grab() { return last_.isValid() ? last_.toImage() : QImage(); }

}  // namespace qv
