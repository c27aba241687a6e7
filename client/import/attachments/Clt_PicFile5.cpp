/*
 * Takes still pictures from a camera and saves them as JPEG files for the upload dialog. Frames
 * from the camera source go to the preview; a snapshot adds a thumbnail whose item also carries
 * the full picture, and saving writes those pictures out. The file names and SavedFlag are set
 * only once every file is written, and SavedCameraFiles reads them after exec. The source is
 * stopped on each way out, and UpdateButtons must follow every start or stop because it copies the
 * running state.
 */
#include "client/import/attachments/Clt_PicFile5.h"

#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <cmath>

#include "client/core/jobs/WindowHelpers.h"
#include "client/core/session/Globals.h"
#include "client/core/text/TextUtils.h"
#include "client/import/attachments/Clt_PicFile3.h"
#include "client/import/attachments/PictureView.h"
#include "client/platform/imaging/PictureFiles.h"

namespace qv {

namespace {

// Item data that holds the full picture; the icon is only a reduced copy.
constexpr int kPictureRole = Qt::UserRole + 1;

// Rounds to whole percent, so 66.6 is shown as 67.
QString ZoomText(double percent) { return QStringLiteral("Zoom (") + QString::number(std::lround(percent)) + QStringLiteral("%)"); }

// "640x480" gives 640 by 480. Text without exactly one x, such as that of an empty format box,
// gives an invalid size.
QSize ParseFormat(const QString& text) {
    const QStringList parts = text.split(u'x');
    if (parts.size() != 2) return {};
    return {parts.at(0).toInt(), parts.at(1).toInt()};
}

}  // namespace

// Takes ownership of the given source, or makes the system one when it is null.
TFrm_Clt_PicFile5::TFrm_Clt_PicFile5(QWidget* owner, std::unique_ptr<CameraSource> source)
    : JobDialog(owner), source_(source ? std::move(source) : MakeSystemCameraSource()) {
    setObjectName(QStringLiteral("Frm_Clt_PicFile5"));
    setWindowTitle(QStringLiteral("图像采集"));
    setMinimumSize(620, 400);
    // Filled with empty names up to the limit, so saving can assign by index and the first empty
    // name marks the end.
    for (int i = 0; i < MaxCameraPictures; ++i) CameraFileNames << QString();

    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    LB_Zoom = new QLabel(ZoomText(100), this);
    LB_Zoom->setMinimumWidth(90);
    TrackBar1 = new QSlider(Qt::Horizontal, this);
    TrackBar1->setObjectName(QStringLiteral("TrackBar1"));
    TrackBar1->setRange(1, 3000);
    TrackBar1->setTickPosition(QSlider::TicksBelow);
    TrackBar1->setTickInterval(100);
    TrackBar1->setPageStep(100);
    TrackBar1->setValue(100);
    SpeedButton2 = new QPushButton(QStringLiteral("3、保存"), this);
    SpBtClose = new QPushButton(QStringLiteral("退出"), this);
    // Without this, Enter in the dialog, for example in the camera number field, could press a
    // button.
    SpeedButton2->setAutoDefault(false);
    SpBtClose->setAutoDefault(false);
    top->addWidget(LB_Zoom);
    top->addWidget(TrackBar1, 1);
    top->addSpacing(20);
    top->addWidget(SpeedButton2);
    top->addWidget(SpBtClose);
    layout->addLayout(top);

    auto* body = new QHBoxLayout;
    ImageEnMView1 = new QListWidget(this);
    ImageEnMView1->setObjectName(QStringLiteral("ImageEnMView1"));
    ImageEnMView1->setFixedWidth(300);
    ImageEnMView1->setViewMode(QListView::IconMode);
    ImageEnMView1->setFlow(QListView::LeftToRight);
    ImageEnMView1->setWrapping(true);
    ImageEnMView1->setResizeMode(QListView::Adjust);
    ImageEnMView1->setMovement(QListView::Static);
    ImageEnMView1->setIconSize(QSize(256, 256));
    ImageEnMView1->setSpacing(4);
    ImageEnMView1->setToolTip(QStringLiteral("双击删除"));
    ImageEnMView1->setStyleSheet(QStringLiteral(
        "QListWidget::item { border: 3px solid transparent; }"
        "QListWidget::item:selected { border: 3px solid red; background: transparent; color: black; }"));
    body->addWidget(ImageEnMView1);
    ImageEnView1 = new PictureView(this);
    ImageEnView1->setObjectName(QStringLiteral("ImageEnView1"));
    body->addWidget(ImageEnView1, 1);

    auto* right = new QVBoxLayout;
    GroupBox1 = new QGroupBox(QStringLiteral("摄像头设置"), this);
    auto* grid = new QGridLayout(GroupBox1);
    ComboBox1 = new QComboBox(GroupBox1);
    ComboBox1->setMinimumWidth(150);
    Edit4 = new QLineEdit(QStringLiteral("0"), GroupBox1);
    Edit4->setFixedWidth(36);
    ComboBox3 = new QComboBox(GroupBox1);
    ComboBox2 = new QComboBox(GroupBox1);
    grid->addWidget(new QLabel(QStringLiteral("摄像头"), GroupBox1), 0, 0);
    grid->addWidget(ComboBox1, 0, 1);
    grid->addWidget(Edit4, 0, 2);
    grid->addWidget(new QLabel(QStringLiteral("格式"), GroupBox1), 1, 0);
    grid->addWidget(ComboBox3, 1, 1, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("视频源"), GroupBox1), 2, 0);
    grid->addWidget(ComboBox2, 2, 1, 1, 2);
    LB_NoCamera = new QLabel(QStringLiteral("本机未检测到摄像头。请连接摄像头后重新打开本窗口。"), GroupBox1);
    LB_NoCamera->setWordWrap(true);
    LB_NoCamera->setStyleSheet(QStringLiteral("color: red;"));
    LB_NoCamera->hide();
    grid->addWidget(LB_NoCamera, 3, 0, 1, 3);
    right->addWidget(GroupBox1);
    SpeedButton1 = new QPushButton(QStringLiteral("1、开启摄像头"), this);
    SpeedButton1->setCheckable(true);
    SpeedButton1->setAutoDefault(false);
    Button1 = new QPushButton(QStringLiteral("2、截图"), this);
    Button1->setAutoDefault(false);
    right->addWidget(SpeedButton1);
    right->addWidget(Button1);
    right->addStretch(1);
    body->addLayout(right);
    layout->addLayout(body, 1);

    connect(TrackBar1, &QSlider::valueChanged, this, [this](int v) { ImageEnView1->SetZoomPercent(v); });
    connect(ImageEnView1, &PictureView::ZoomChanged, this, [this](double p) {
        LB_Zoom->setText(ZoomText(p));
        // Without the block the slider would send its rounded value back to the view: a zoom of
        // 66.6 would set the slider to 67, and the slider would then set the view to 67.
        const QSignalBlocker block(TrackBar1);
        TrackBar1->setValue(static_cast<int>(std::lround(p)));
    });
    connect(SpeedButton2, &QPushButton::clicked, this, &TFrm_Clt_PicFile5::SpeedButton2Click);
    connect(SpBtClose, &QPushButton::clicked, this, &QDialog::reject);
    connect(SpeedButton1, &QPushButton::toggled, this, &TFrm_Clt_PicFile5::SpeedButton1Toggled);
    connect(Button1, &QPushButton::clicked, this, &TFrm_Clt_PicFile5::Button1Click);
    connect(ComboBox1, &QComboBox::currentIndexChanged, this, [this] { RefreshCameraFormats(); });
    connect(ComboBox2, &QComboBox::currentIndexChanged, this, [this](int i) {
        // A combo box reports -1 when it has no current entry, which is no source to select.
        if (i >= 0) source_->SetSource(i);
    });
    connect(ImageEnMView1, &QListWidget::currentItemChanged, this, [this](QListWidgetItem* item) {
        // The item is null once the last thumbnail is gone; the view then keeps what it shows.
        if (item) ImageEnView1->SetPicture(item->data(kPictureRole).value<QImage>());
    });
    connect(ImageEnMView1, &QListWidget::itemDoubleClicked, this, [this] { DeleteSelectedThumbnail(); });
    source_->frameArrived = [this](const QImage& frame) {
        // Frames that arrive while the button is up are dropped, so they cannot replace a
        // thumbnail being looked at.
        if (SpeedButton1->isChecked()) ImageEnView1->SetPicture(frame, false);
    };
    // The queued call is bound to this dialog, so Qt discards it if the dialog is destroyed first.
    source_->failed = [this](const QString& why) {
        // Later, not inside the camera's own signal: stopping deletes the camera.
        QMetaObject::invokeMethod(this, [this, why] {
            source_->Stop();
            UpdateButtons();
            ShowHint(QStringLiteral("开启摄像头失败！详细信息：") + why);
        }, Qt::QueuedConnection);
    };
    UpdateButtons();
}

// The callbacks capture this dialog, so they are cleared before Stop: a last frame or error during
// stopping then finds no function that touches widgets being torn down.
TFrm_Clt_PicFile5::~TFrm_Clt_PicFile5() {
    source_->failed = nullptr;
    source_->frameArrived = nullptr;
    source_->Stop();
}

void TFrm_Clt_PicFile5::FirstShow() {
    const QStringList cameras = source_->Cameras();
    {
        // Filling the box would otherwise trigger RefreshCameraFormats through its signal; it is
        // called once below, after the box is complete.
        const QSignalBlocker block(ComboBox1);
        ComboBox1->addItems(cameras);
        if (!cameras.isEmpty()) ComboBox1->setCurrentIndex(0);
    }
    LB_NoCamera->setVisible(cameras.isEmpty());
    // Without a camera there is nothing to choose.
    for (QWidget* w : std::initializer_list<QWidget*>{ComboBox1, Edit4, ComboBox3, ComboBox2}) w->setEnabled(!cameras.isEmpty());
    RefreshCameraFormats();
    SetChildFormSize(this);
    // Restores the minimum after the general sizing: 500 by 450 becomes 620 by 450.
    resize(std::max(width(), 620), std::max(height(), 400));
    UpdateButtons();
}

// The inner resize leads to another resize event, but by then both sides meet the minimum, so the
// repetition ends there.
void TFrm_Clt_PicFile5::resizeEvent(QResizeEvent* e) {
    JobDialog::resizeEvent(e);
    if (width() < 620 || height() < 400) resize(std::max(width(), 620), std::max(height(), 400));
}

// Closing can call Stop several times, here, in done and in the destructor, so a source has to
// accept Stop when it is not running.
void TFrm_Clt_PicFile5::closeEvent(QCloseEvent* e) {
    source_->Stop();
    JobDialog::closeEvent(e);
}

// Accept and reject both end here, so saving, the exit button and Escape all release the camera.
void TFrm_Clt_PicFile5::done(int result) {
    source_->Stop();
    {
        // The camera is already stopped; the block keeps the uncheck from running
        // SpeedButton1Toggled as well.
        const QSignalBlocker block(SpeedButton1);
        SpeedButton1->setChecked(false);
    }
    UpdateButtons();
    JobDialog::done(result);
}

// The index is -1 when no camera is listed.
CameraChoice TFrm_Clt_PicFile5::ChosenCamera() const {
    return {ComboBox1->currentIndex(), CameraInstanceOf(Edit4->text())};
}

QSize TFrm_Clt_PicFile5::ChosenFormat() const { return ParseFormat(ComboBox3->currentText()); }

// Refills formats and sources for the chosen camera. Both boxes are blocked, so clearing and
// filling them does not send passing indexes to the source. Without a camera they stay empty.
void TFrm_Clt_PicFile5::RefreshCameraFormats() {
    const QSignalBlocker blockFormats(ComboBox3);
    const QSignalBlocker blockSources(ComboBox2);
    ComboBox3->clear();
    ComboBox2->clear();
    if (ComboBox1->currentIndex() < 0) return;
    const CameraChoice camera = ChosenCamera();
    for (QSize s : source_->Formats(camera))
        if (!s.isEmpty()) ComboBox3->addItem(FormatText(s));
    if (ComboBox3->count() > 0 && ComboBox3->currentIndex() < 0) ComboBox3->setCurrentIndex(0);
    int current = 0;
    ComboBox2->addItems(source_->Sources(camera, &current));
    // Shows the source's own current entry and falls back to the first when the index is out of
    // range: 5 among three entries selects 0.
    if (ComboBox2->count() > 0) ComboBox2->setCurrentIndex(current >= 0 && current < ComboBox2->count() ? current : 0);
}

// Follows the checkable button: up stops the camera, down starts it unless it already runs. Camera
// and format are read at this moment, so a choice made while it runs counts from the next start.
void TFrm_Clt_PicFile5::SpeedButton1Toggled(bool down) {
    if (!down) {
        source_->Stop();
        ImageEnView1->viewport()->update();
        UpdateButtons();
        return;
    }
    if (!source_->Running()) {
        QString error;
        if (!source_->Start(ChosenCamera(), ChosenFormat(), &error)) {
            ShowHint(QStringLiteral("开启摄像头失败！详细信息：") + error);
            // With no camera at all there is nothing to release later.
            if (ComboBox1->count() == 0) {
                // Unblocked, the uncheck would call this method again and go through the stop
                // branch.
                const QSignalBlocker block(SpeedButton1);
                SpeedButton1->setChecked(false);
            }
            UpdateButtons();
            return;
        }
        const QSize native = source_->NativeSize();
        if (!native.isEmpty()) ImageEnView1->SetPicture(QImage(native, QImage::Format_RGB888), false);
    }
    UpdateButtons();
}

void TFrm_Clt_PicFile5::UpdateButtons() { Button1->setEnabled(source_->Running()); }

void TFrm_Clt_PicFile5::Button1Click() {
    // The camera may have stopped since the button was last enabled.
    if (!source_->Running()) return;
    // The same limit sizes CameraFileNames, so saving never assigns past its end.
    if (ImageEnMView1->count() >= MaxCameraPictures) {
        ShowHint(QStringLiteral("不能超过100张图像！"));
        return;
    }
    const QImage frame = source_->Grab();
    if (frame.isNull()) return;
    // A fixed format gives every kept picture 24 bits per pixel, whatever the camera delivers.
    const QImage picture = frame.convertToFormat(QImage::Format_RGB888);
    ImageEnView1->SetPicture(picture, false);
    AppendThumbnail(picture);
}

// The icon fits into 256 by 256 with its proportions kept, so 640 by 480 becomes 256 by 192, and
// the caption reads "640 x 480 x 24". The list takes ownership of the item.
void TFrm_Clt_PicFile5::AppendThumbnail(const QImage& picture) {
    auto* item = new QListWidgetItem;
    item->setIcon(QIcon(QPixmap::fromImage(picture.scaled(256, 256, Qt::KeepAspectRatio, Qt::SmoothTransformation))));
    item->setText(QString::number(picture.width()) + QStringLiteral(" x ") + QString::number(picture.height()) +
                  QStringLiteral(" x ") + QString::number(picture.depth()));
    item->setData(kPictureRole, picture);
    item->setTextAlignment(Qt::AlignHCenter);
    ImageEnMView1->addItem(item);
}

void TFrm_Clt_PicFile5::DeleteSelectedThumbnail() {
    if (ImageEnMView1->count() == 0) return;
    QListWidgetItem* item = ImageEnMView1->currentItem();
    if (!item) return;
    // takeItem hands the item back to the caller, so it must be deleted here; its full picture
    // goes with it.
    delete ImageEnMView1->takeItem(ImageEnMView1->row(item));
}

// Writes all pictures or reports the first failure. A folder that cannot be created sets failure
// beforehand, so the loop does not run at all.
void TFrm_Clt_PicFile5::SpeedButton2Click() {
    const int count = ImageEnMView1->count();
    if (count == 0) {
        ShowHint(QStringLiteral("当前无图像！"));
        return;
    }
    const QString folder = gExeDir + QStringLiteral("/MyCamera/");
    QStringList written;
    QString failure;
    if (!QDir().mkpath(folder)) failure = QStringLiteral("无法创建文件夹“") + QDir::toNativeSeparators(folder) + QStringLiteral("”。");
    for (int i = 0; failure.isEmpty() && i < count; ++i) {
        // A new GUID for each file keeps pictures of this and earlier sessions from overwriting
        // each other.
        const QString path = folder + NewGuidString() + QStringLiteral(".jpg");
        const Status s = WritePictureFile(ImageEnMView1->item(i)->data(kPictureRole).value<QImage>(), path, "jpg");
        if (!s.ok()) {
            failure = QString::fromStdString(s.message());
            break;
        }
        written << path;
    }
    if (!failure.isEmpty()) {
        // All or nothing: the pictures stay here to be saved again.
        for (const QString& path : written) QFile::remove(path);
        ShowHint(QStringLiteral("保存图像失败！详细信息：") + failure);
        return;
    }
    // Reached only when every file was written; the names must be in place before accept ends exec
    // and the caller reads them.
    for (int i = 0; i < written.size(); ++i) CameraFileNames[i] = written.at(i);
    SavedFlag = 1;
    accept();
}

// A dialog closed without saving gives an empty list. Otherwise the names run up to the first
// empty entry.
QStringList SavedCameraFiles(const TFrm_Clt_PicFile5& w) {
    QStringList out;
    if (w.SavedFlag == 0) return out;
    for (const QString& path : w.CameraFileNames) {
        if (path.isEmpty()) break;
        out << path;
    }
    return out;
}

// An empty makeSource leads to a null source, for which the constructor makes the system camera.
// The paths are copied out before the local dialog is destroyed, and the files stay on disk for
// the caller.
void RegisterCameraCapture(std::function<std::unique_ptr<CameraSource>()> makeSource) {
    TFrm_Clt_PicFile3::SetCameraCapture([makeSource](QWidget* owner) {
        TFrm_Clt_PicFile5 w(owner, makeSource ? makeSource() : nullptr);
        w.exec();
        return SavedCameraFiles(w);
    });
}

}  // namespace qv
