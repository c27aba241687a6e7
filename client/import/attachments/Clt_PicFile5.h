#pragma once
// 图像采集: pictures taken with a camera for the upload dialog. The camera is reached only
// through a CameraSource, so the window works the same with the system's cameras and with a
// test's frames; without any camera it says so and offers nothing that cannot work.
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSlider>
#include <QStringList>
#include <functional>
#include <memory>

#include "client/core/jobs/JobDialog.h"
#include "client/platform/imaging/CameraSource.h"

class QGroupBox;

namespace qv {

class PictureView;

class TFrm_Clt_PicFile5 : public JobDialog {
    Q_OBJECT
public:
    // Without a source the system's cameras are used.
    explicit TFrm_Clt_PicFile5(QWidget* owner = nullptr, std::unique_ptr<CameraSource> source = {});
    ~TFrm_Clt_PicFile5() override;

    static constexpr int MaxCameraPictures = 100;
    int SavedFlag = 0;
    QStringList CameraFileNames;  // 100 entries; the first ones filled by 3、保存

    QLabel* LB_Zoom = nullptr;
    QSlider* TrackBar1 = nullptr;
    QPushButton* SpeedButton2 = nullptr;  // 3、保存
    QPushButton* SpBtClose = nullptr;     // 退出
    QListWidget* ImageEnMView1 = nullptr;
    PictureView* ImageEnView1 = nullptr;
    QGroupBox* GroupBox1 = nullptr;       // 摄像头设置
    QComboBox* ComboBox1 = nullptr;       // 摄像头
    QLineEdit* Edit4 = nullptr;           // instance among cameras of the same name
    QComboBox* ComboBox3 = nullptr;       // 格式
    QComboBox* ComboBox2 = nullptr;       // 视频源
    QLabel* LB_NoCamera = nullptr;
    QPushButton* SpeedButton1 = nullptr;  // 1、开启摄像头 (a toggle)
    QPushButton* Button1 = nullptr;       // 2、截图

    CameraSource& Source() { return *source_; }

    void RefreshCameraFormats();
    void SpeedButton1Toggled(bool down);
    void Button1Click();        // 2、截图
    void SpeedButton2Click();   // 3、保存
    void DeleteSelectedThumbnail();
    // The size chosen in 格式 (empty when nothing is chosen).
    QSize ChosenFormat() const;
    CameraChoice ChosenCamera() const;

protected:
    void FirstShow() override;
    void resizeEvent(QResizeEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void done(int result) override;  // every way out stops the camera

private:
    void AppendThumbnail(const QImage& picture);
    void UpdateButtons();

    std::unique_ptr<CameraSource> source_;
};

// The paths of the pictures the window saved, up to the first empty entry; none when it closed
// without saving.
QStringList SavedCameraFiles(const TFrm_Clt_PicFile5& w);

// Registers the window with the upload dialog's "图像采集"; `makeSource` gives the camera source
// of each opening (the system's cameras when empty).
void RegisterCameraCapture(std::function<std::unique_ptr<CameraSource>()> makeSource = {});

}  // namespace qv
