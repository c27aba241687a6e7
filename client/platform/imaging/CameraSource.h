#pragma once
// The camera as the capture window uses it: the cameras of this computer by name, the frame
// sizes and input sources of one of them, start with a size, stop, the newest frame. The window
// never talks to a camera framework itself, so a test can hand it frames of its own.
#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

namespace qv {

// One camera chosen by its place in the camera list and its instance among the cameras of the
// same name (0 for the first).
struct CameraChoice {
    int index = -1;
    int instance = 0;
};

class CameraSource {
public:
    virtual ~CameraSource() = default;

    // The names of the cameras, in the order the system gives them (equal names repeat).
    virtual QStringList Cameras() = 0;
    // The frame sizes of the camera, largest first as the camera gives them; a short connect.
    virtual std::vector<QSize> Formats(const CameraChoice& camera) = 0;
    // The camera's input sources and the current one.
    virtual QStringList Sources(const CameraChoice& camera, int* current) = 0;
    virtual void SetSource(int index) = 0;
    // Starts the camera with the size (an empty size: the camera's own); false with the reason.
    virtual bool Start(const CameraChoice& camera, QSize size, QString* error) = 0;
    virtual void Stop() = 0;
    virtual bool Running() const = 0;
    // The size the running camera delivers; empty before its first frame.
    virtual QSize NativeSize() const = 0;
    // The newest frame; a null image when the camera delivered none.
    virtual QImage Grab() = 0;

    // Called on the main thread with every new frame while the camera runs (the live view).
    std::function<void(const QImage&)> frameArrived;
    // Called on the main thread when a started camera fails later (unplugged, taken by another program).
    std::function<void(const QString&)> failed;
};

// The index among `names` of the instance-th camera called names[index]; -1 when there is none.
int CameraListIndex(const QStringList& names, const CameraChoice& camera);
// Edit4's text as the instance number (a text that is not a whole number counts as 0).
int CameraInstanceOf(const QString& text);
// "640x480".
QString FormatText(QSize size);

// The system's cameras through Qt Multimedia.
std::unique_ptr<CameraSource> MakeSystemCameraSource();

}  // namespace qv
