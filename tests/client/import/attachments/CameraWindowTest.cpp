// 图像采集 as an operator uses it, with a test camera: start, take pictures (never more than
// 100), delete one by a double click, save them as JPEG files into "MyCamera" of the program
// folder, or leave without saving; a save that cannot write keeps the window and its pictures.
// On this computer, which has no camera, the system's camera list is empty and starting says so.
#include <gtest/gtest.h>

#include <QDir>
#include <QGroupBox>
#include <QImageReader>
#include <QImageWriter>
#include <QBuffer>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <sys/resource.h>

#include "client/core/session/Globals.h"
#include "client/import/attachments/Clt_PicFile5.h"
#include "client/import/attachments/PictureView.h"
#include "tests/support/client/BoxAnswer.h"
#include "tests/support/client/Screenshot.h"
#include "tests/support/client/WindowWaits.h"
#include "tests/support/pictures/TestCamera.h"

using namespace qv;
using namespace qv::test;

namespace {

// Points the program folder at a temporary directory, so saving creates MyCamera there and not
// beside the test program. The test camera writes to log through a pointer; the windows are locals
// of the test bodies and are therefore gone before the fixture and its log are.
class CameraWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(exeDir.isValid());
        saved = gExeDir;
        gExeDir = exeDir.path();
        // The client size is global like the program folder. Both are kept and put back in
        // TearDown, so tests that run later in the same process see the values they had before.
        savedSize = {gMainClientWidth, gMainClientHeight};
        gMainClientWidth = 1280;
        gMainClientHeight = 800;
    }
    void TearDown() override {
        gExeDir = saved;
        gMainClientWidth = savedSize.width();
        gMainClientHeight = savedSize.height();
    }

    // Opens the window with a test camera that it owns. The wait covers the list of sizes as well
    // as the window itself, because chooseFormat needs those entries.
    std::unique_ptr<TFrm_Clt_PicFile5> open() {
        auto w = std::make_unique<TFrm_Clt_PicFile5>(nullptr, std::make_unique<TestCamera>(&log));
        w->open();
        EXPECT_TRUE(WaitFor([&] { return w->isVisible() && w->ComboBox3->count() > 0; }));
        return w;
    }
    // Chooses by the visible text, so a test does not depend on the order of the sizes. An unknown
    // text is a fatal failure, but it ends this helper alone; the calling test goes on.
    static void chooseFormat(TFrm_Clt_PicFile5& w, const QString& text) {
        const int i = w.ComboBox3->findText(text);
        ASSERT_GE(i, 0) << text.toStdString();
        w.ComboBox3->setCurrentIndex(i);
    }
    // Clicks the grab button n times. The camera has to be running, since the button is disabled
    // until then.
    static void take(TFrm_Clt_PicFile5& w, int n) {
        for (int i = 0; i < n; ++i) QTest::mouseClick(w.Button1, Qt::LeftButton);
    }
    // Hidden files are listed too, so a leftover with a dot name would be noticed. A folder that
    // does not exist gives an empty list, which is what the tests that save nothing expect.
    QStringList cameraFiles() const {
        return QDir(exeDir.filePath(QStringLiteral("MyCamera"))).entryList(QDir::Files | QDir::Hidden);
    }

    QTemporaryDir exeDir;
    QString saved;
    QSize savedSize;
    TestCamera::Log log;
};

// The entries in display order, to compare a whole list at once.
QStringList Items(const QComboBox* box) {
    QStringList out;
    for (int i = 0; i < box->count(); ++i) out << box->itemText(i);
    return out;
}

}  // namespace

TEST_F(CameraWindowTest, TakesAtMostAHundredPicturesAndDeletesByDoubleClick) {
    auto w = open();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("图像采集"));
    EXPECT_GE(w->width(), 620);
    EXPECT_GE(w->height(), 400);
    EXPECT_EQ(w->LB_Zoom->text(), QStringLiteral("Zoom (100%)"));
    EXPECT_EQ(w->TrackBar1->minimum(), 1);
    EXPECT_EQ(w->TrackBar1->maximum(), 3000);
    EXPECT_EQ(w->TrackBar1->tickInterval(), 100);
    EXPECT_EQ(w->TrackBar1->value(), 100);
    EXPECT_EQ(w->SpeedButton2->text(), QStringLiteral("3、保存"));
    EXPECT_EQ(w->SpBtClose->text(), QStringLiteral("退出"));
    EXPECT_EQ(w->SpeedButton1->text(), QStringLiteral("1、开启摄像头"));
    EXPECT_EQ(w->Button1->text(), QStringLiteral("2、截图"));
    EXPECT_EQ(w->GroupBox1->title(), QStringLiteral("摄像头设置"));
    EXPECT_EQ(w->ImageEnMView1->width(), 300);
    EXPECT_EQ(w->ImageEnMView1->toolTip(), QStringLiteral("双击删除"));
    // Two cameras carry the same name, so the name cannot tell them apart. Edit4 holds the number
    // of the one meant, counted from 0.
    EXPECT_EQ(Items(w->ComboBox1), (QStringList{QStringLiteral("测试摄像头"), QStringLiteral("测试摄像头")}));
    EXPECT_EQ(w->Edit4->text(), QStringLiteral("0"));
    // The sizes are listed from the largest down and the first is chosen, so a camera started
    // without a choice runs at 1280x720.
    EXPECT_EQ(Items(w->ComboBox3), (QStringList{QStringLiteral("1280x720"), QStringLiteral("640x480"), QStringLiteral("320x240")}));
    EXPECT_EQ(w->ComboBox3->currentIndex(), 0);
    EXPECT_EQ(Items(w->ComboBox2), QStringList{QStringLiteral("测试摄像头")});
    EXPECT_FALSE(w->LB_NoCamera->isVisible());
    EXPECT_FALSE(w->Button1->isEnabled()) << "nothing to grab before the camera runs";

    // The second camera of that name, at the smallest size.
    chooseFormat(*w, QStringLiteral("320x240"));
    // The list entry stays as it is; the number 1 alone picks the second camera of that name,
    // which the log confirms as instance 1.
    w->Edit4->setText(QStringLiteral("1"));
    QTest::mouseClick(w->SpeedButton1, Qt::LeftButton);
    ASSERT_TRUE(w->SpeedButton1->isChecked());
    EXPECT_EQ(log.startedWith, QSize(320, 240));
    EXPECT_EQ(log.startedCamera.instance, 1);
    ASSERT_TRUE(w->Button1->isEnabled());

    take(*w, 100);
    ASSERT_EQ(w->ImageEnMView1->count(), 100);
    // The caption gives the width, the height and 24 for the picture just grabbed, and so follows
    // the size chosen before the start.
    EXPECT_EQ(w->ImageEnMView1->item(0)->text(), QStringLiteral("320 x 240 x 24"));
    BoxAnswer refused;
    // The box is expected before the click, because the click is what brings it up.
    refused.expect();
    QTest::mouseClick(w->Button1, Qt::LeftButton);
    ASSERT_TRUE(WaitFor([&] { return refused.seen; }));
    EXPECT_EQ(refused.text, QStringLiteral("不能超过100张图像！"));
    EXPECT_EQ(w->ImageEnMView1->count(), 100);
    // The refused click did not reach the camera: the limit is checked before a frame is grabbed,
    // not after.
    EXPECT_EQ(log.grabs, 100);

    // A double click on the sixth deletes it; then there is room for one more.
    QListWidgetItem* sixth = w->ImageEnMView1->item(5);
    // The item has to be scrolled into view first; otherwise its rectangle lies outside the
    // viewport and the double click would miss it.
    w->ImageEnMView1->scrollToItem(sixth);
    DoubleClickAt(w->ImageEnMView1->viewport(), w->ImageEnMView1->visualItemRect(sixth).center());
    ASSERT_EQ(w->ImageEnMView1->count(), 99);
    // The limit counts the pictures now held, not those ever taken: 100 - 1 + 1 = 100, although
    // the camera has delivered 101.
    take(*w, 1);
    EXPECT_EQ(w->ImageEnMView1->count(), 100);

    // Releasing the toggle stops the camera.
    QTest::mouseClick(w->SpeedButton1, Qt::LeftButton);
    EXPECT_FALSE(w->Source().Running());
    EXPECT_FALSE(w->Button1->isEnabled());
}

TEST_F(CameraWindowTest, SavesEveryPictureAsJpegIntoMyCamera) {
    auto w = open();
    chooseFormat(*w, QStringLiteral("640x480"));
    QTest::mouseClick(w->SpeedButton1, Qt::LeftButton);
    take(*w, 3);
    // Choosing a thumbnail shows it.
    w->ImageEnMView1->setCurrentRow(1);
    // Frames are numbered from 1 and rows from 0, so row 1 shows the colour of frame 2.
    EXPECT_EQ(w->ImageEnView1->Shown().pixelColor(5, 5).rgb(), TestCamera::ColourOf(2).rgb());
    SaveShot(w.get(), QStringLiteral("Clt_PicFile5"));
    // Moving the slider has to change both the label and the real zoom of the view. The zoom is
    // compared with a tolerance, as it need not come out at exactly 250.
    w->TrackBar1->setValue(250);
    EXPECT_EQ(w->LB_Zoom->text(), QStringLiteral("Zoom (250%)"));
    EXPECT_NEAR(w->ImageEnView1->ZoomPercent(), 250, 0.5);
    // Opening the window and taking pictures does not create the folder; saving does.
    ASSERT_FALSE(QDir(exeDir.filePath(QStringLiteral("MyCamera"))).exists());

    QTest::mouseClick(w->SpeedButton2, Qt::LeftButton);
    EXPECT_EQ(w->SavedFlag, 1);
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(w->result(), QDialog::Accepted);
    // CameraFileNames keeps 100 places whatever the number of pictures. The saved paths fill it
    // from the front and the rest stay empty, so its size says nothing about how many were saved.
    ASSERT_EQ(w->CameraFileNames.size(), 100);
    // Stricter than a general GUID pattern: the hex digits must be upper case, and nothing may
    // follow .jpg.
    const QRegularExpression guidJpg(QStringLiteral(R"(^\{[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}\}\.jpg$)"));
    for (int i = 0; i < 3; ++i) {
        const QString path = w->CameraFileNames.at(i);
        EXPECT_EQ(QFileInfo(path).absolutePath(), exeDir.filePath(QStringLiteral("MyCamera")));
        EXPECT_TRUE(guidJpg.match(QFileInfo(path).fileName()).hasMatch()) << path.toStdString();
        QImageReader reader(path);
        EXPECT_EQ(reader.format(), "jpeg") << path.toStdString();
        const QImage back = reader.read();
        // Fatal, because a picture that could not be read has no pixels for the colour check
        // below.
        ASSERT_EQ(back.size(), QSize(640, 480)) << path.toStdString();
        // Each file holds its own frame, in the order of the thumbnails.
        const QColor c = back.pixelColor(5, 5), expected = TestCamera::ColourOf(i + 1).toRgb();
        // JPEG loses some colour, so a channel may differ by up to 12. Comparing with the colour
        // of frame i + 1 also catches files written in the wrong order.
        EXPECT_NEAR(c.red(), expected.red(), 12) << i;
        EXPECT_NEAR(c.green(), expected.green(), 12) << i;
        EXPECT_NEAR(c.blue(), expected.blue(), 12) << i;
    }
    for (int i = 3; i < 100; ++i) EXPECT_TRUE(w->CameraFileNames.at(i).isEmpty()) << i;
    EXPECT_EQ(cameraFiles().size(), 3);
    // SavedCameraFiles drops the empty places: of the 100 entries, the first 3 come back.
    EXPECT_EQ(SavedCameraFiles(*w), w->CameraFileNames.mid(0, 3));
}

TEST_F(CameraWindowTest, LeavingOrSavingNothingWritesNothing) {
    auto w = open();
    BoxAnswer empty;
    empty.expect();
    // With no pictures, saving brings a message and the window stays open, so the operator can go
    // on to start the camera.
    QTest::mouseClick(w->SpeedButton2, Qt::LeftButton);
    ASSERT_TRUE(WaitFor([&] { return empty.seen; }));
    EXPECT_EQ(empty.text, QStringLiteral("当前无图像！"));
    EXPECT_TRUE(w->isVisible());

    QTest::mouseClick(w->SpeedButton1, Qt::LeftButton);
    take(*w, 2);
    // Leaving drops the two pictures without a question. It also has to stop the camera, which is
    // still running at this point.
    QTest::mouseClick(w->SpBtClose, Qt::LeftButton);
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(w->SavedFlag, 0);
    EXPECT_TRUE(SavedCameraFiles(*w).isEmpty());
    EXPECT_TRUE(cameraFiles().isEmpty());
    EXPECT_FALSE(w->Source().Running());

    // Esc leaves the same way.
    auto again = open();
    // A key press goes another way than the button, so the result is checked again on a fresh
    // window.
    QTest::keyClick(again.get(), Qt::Key_Escape);
    EXPECT_FALSE(again->isVisible());
    EXPECT_EQ(again->SavedFlag, 0);
}

TEST_F(CameraWindowTest, ASaveThatCannotWriteKeepsTheWindowAndItsPictures) {
    auto w = open();
    // Two small pictures, then a large one, which the file size limit below lets no file hold.
    chooseFormat(*w, QStringLiteral("320x240"));
    QTest::mouseClick(w->SpeedButton1, Qt::LeftButton);
    take(*w, 2);
    // The first click releases the toggle and stops the camera; the click after the choice starts
    // it again. The size is taken at the start, so the next picture is 1280x720 while the two
    // already taken keep theirs.
    QTest::mouseClick(w->SpeedButton1, Qt::LeftButton);
    chooseFormat(*w, QStringLiteral("1280x720"));
    QTest::mouseClick(w->SpeedButton1, Qt::LeftButton);
    take(*w, 1);
    ASSERT_EQ(w->ImageEnMView1->count(), 3);
    // Measures how many bytes a picture takes as a JPEG, by writing it to memory. The file size
    // limit below is worked out from such sizes and not fixed in advance.
    auto jpegSize = [](const QImage& image) {
        QByteArray bytes;
        QBuffer b(&bytes);
        b.open(QIODevice::WriteOnly);
        QImageWriter(&b, "jpg").write(image.convertToFormat(QImage::Format_RGB888));
        return bytes.size();
    };
    TestCamera probe;
    QString ignored;
    probe.Start({0, 0}, {320, 240}, &ignored);
    const qsizetype small = jpegSize(probe.Frame(1));
    probe.Start({0, 0}, {1280, 720}, &ignored);
    const qsizetype large = jpegSize(probe.Frame(3));
    // Makes sure the limit separates the sizes. If large is more than twice small, their mean is
    // above one and a half times small and still below large: with 4000 and 20000 bytes the limit
    // is 12000, so small pictures fit and the large one does not.
    ASSERT_LT(small * 2, large);

    // Two ways for a save to fail: one partway, after files have been written, and one at the
    // folder itself. undo takes the obstacle away again, so the cases do not affect each other or
    // the last save.
    const struct {
        const char* name;
        std::function<void()> arrange, undo;
    } cases[] = {
        {"the third file cannot be written",
         [&] {
             // Writing past the file size limit raises SIGXFSZ, which by default ends the process.
             // With the signal ignored, the write fails with an error that the window can report.
             std::signal(SIGXFSZ, SIG_IGN);
             // The soft limit comes first, the hard limit second. Leaving the hard one unlimited
             // lets undo raise the soft one again without special rights.
             rlimit lim{static_cast<rlim_t>((small + large) / 2), RLIM_INFINITY};
             ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &lim), 0);
         },
         [] {
             rlimit lim{RLIM_INFINITY, RLIM_INFINITY};
             setrlimit(RLIMIT_FSIZE, &lim);
         }},
        {"MyCamera is a file, not a folder",
         [&] {
             // An earlier save may have left the folder behind, and a file cannot be created under
             // a name that a folder holds.
             QDir(exeDir.filePath(QStringLiteral("MyCamera"))).removeRecursively();
             QFile f(exeDir.filePath(QStringLiteral("MyCamera")));
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
         },
         [&] { QFile::remove(exeDir.filePath(QStringLiteral("MyCamera"))); }},
    };
    for (const auto& c : cases) {
        c.arrange();
        BoxAnswer failed;
        failed.expect();
        QTest::mouseClick(w->SpeedButton2, Qt::LeftButton);
        const bool seen = WaitFor([&] { return failed.seen; });
        // Runs before the fatal check, so a box that never came does not leave the whole test
        // process with the lowered file size limit.
        c.undo();
        ASSERT_TRUE(seen) << c.name;
        EXPECT_TRUE(failed.text.startsWith(QStringLiteral("保存图像失败！详细信息："))) << failed.text.toStdString();
        // Some detail has to follow the fixed beginning of the message, or the operator would
        // learn nothing about the cause.
        EXPECT_GT(failed.text.size(), QStringLiteral("保存图像失败！详细信息：").size()) << c.name;
        EXPECT_TRUE(w->isVisible()) << c.name;
        EXPECT_EQ(w->SavedFlag, 0) << c.name;
        EXPECT_EQ(w->ImageEnMView1->count(), 3) << c.name;
        // Even the first picture, which does fit under the limit, keeps no path: a save that fails
        // partway reports no files at all.
        EXPECT_TRUE(w->CameraFileNames.at(0).isEmpty()) << c.name;
        // In the second case MyCamera was a file and undo has removed it, so there is no folder to
        // look into.
        if (QFileInfo(exeDir.filePath(QStringLiteral("MyCamera"))).isDir()) {
            EXPECT_TRUE(cameraFiles().isEmpty()) << c.name << ": the files this save wrote are removed again";
        }
    }

    // Once the folder can take them, the same pictures are saved.
    QTest::mouseClick(w->SpeedButton2, Qt::LeftButton);
    EXPECT_EQ(w->SavedFlag, 1);
    EXPECT_EQ(cameraFiles().size(), 3);
    // Index 2 is the third picture, the one the limit had kept out, and it comes back at full
    // size.
    EXPECT_EQ(QImage(w->CameraFileNames.at(2)).size(), QSize(1280, 720));
}

TEST_F(CameraWindowTest, WithoutACameraTheWindowSaysSo) {
    TFrm_Clt_PicFile5 w;  // the system's cameras
    w.open();
    // Waits for the window alone, unlike open(), since the list of sizes stays empty without a
    // camera.
    ASSERT_TRUE(WaitFor([&] { return w.isVisible(); }));
    // What follows holds just for a computer without a camera, so elsewhere the test is skipped
    // and not failed.
    if (w.ComboBox1->count() > 0) GTEST_SKIP() << "this computer has a camera";
    EXPECT_TRUE(w.LB_NoCamera->isVisible());
    EXPECT_EQ(w.ComboBox3->count(), 0);
    EXPECT_FALSE(w.ComboBox1->isEnabled());
    EXPECT_FALSE(w.ComboBox3->isEnabled());
    EXPECT_FALSE(w.Button1->isEnabled());
    SaveShot(&w, QStringLiteral("Clt_PicFile5_no_camera"));
    BoxAnswer failed;
    failed.expect();
    // The start button still works without a camera, which lets the operator find out the reason
    // from the message.
    QTest::mouseClick(w.SpeedButton1, Qt::LeftButton);
    ASSERT_TRUE(WaitFor([&] { return failed.seen; }));
    EXPECT_EQ(failed.text, QStringLiteral("开启摄像头失败！详细信息：本机未检测到摄像头。"));
    // The click pressed the toggle, so the failed start has to release it again, or the button
    // would show a running camera.
    EXPECT_FALSE(w.SpeedButton1->isChecked());
    EXPECT_FALSE(w.Button1->isEnabled());
    EXPECT_FALSE(w.Source().Running());
}
