// The camera's pictures reach the upload dialog: "图像采集" opens the registered camera window,
// its saved pictures become rows (pictures, default, the dialog's record) and 保存(&O) stores
// them on the real server.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QTest>
#include <fstream>
#include <sstream>

#include "client/core/jobs/Closures.h"
#include "client/core/session/Globals.h"
#include "client/import/attachments/AttachmentRows.h"
#include "client/import/attachments/Clt_PicFile3.h"
#include "client/import/attachments/Clt_PicFile5.h"
#include "tests/support/client/WindowWaits.h"
#include "tests/support/e2e/RealServer.h"
#include "tests/support/pictures/TestCamera.h"

using namespace qv;
using namespace qv::test;

namespace {

// Follows pictures from the camera window to the server with a test camera in place of a device.
// The program directory is redirected to a temporary one, because the pictures are saved beneath
// it. The camera window is registered with the upload dialog, opened from its button and driven
// from a modal handler while the click is still running. The resulting rows are then saved and
// compared with the server's records and files. TearDown undoes the registration and the
// redirected directory, as both are global.
class CameraUploadE2E : public LoggedInServerTest {
protected:
    void SetUp() override {
        LoggedInServerTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(exeDir.isValid());
        saved = gExeDir;
        gExeDir = exeDir.path();
    }
    void TearDown() override {
        // The registration is static; left in place, it would enable the camera button for tests
        // that expect no camera window.
        TFrm_Clt_PicFile3::SetCameraCapture({});
        gExeDir = saved;
        LoggedInServerTest::TearDown();
    }
    // A missing file reads as an empty string, which cannot equal a written JPEG.
    std::string storedBytes(const QString& name) {
        std::ifstream in(server->dataDir() / "attachments" / std::to_string(server->accountId()) / name.toStdString(),
                         std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
    static bool Idle(TFrm_Clt_PicFile3& d) { return RunningJobCount(&d) == 0 && d.isEnabled() && NoModal(); }
    QTemporaryDir exeDir;
    QString saved;
};

}  // namespace

TEST_F(CameraUploadE2E, SavedCameraPicturesAreUploadedFromTheDialog) {
    const int house = static_cast<int>(server->insert(
        "INSERT INTO aa_house(name, tablecode, useflag, departmentid) VALUES('拍照业主', 'CU-1', 0, 1)"));
    ASSERT_GT(house, 0);
    // Comes before the dialog is built, so that its camera button is enabled. The factory makes a
    // new camera each time it is called.
    RegisterCameraCapture([] { return std::make_unique<TestCamera>(); });

    TFrm_Clt_PicFile3 d;
    d.ReferKind = 0;
    d.ReferMasterId = d.ReferDetailId = house;
    d.AttachmentMode = 0;
    d.show();
    ASSERT_TRUE(WaitFor([&] { return d.FDM_Master1.isOpen() && Idle(d); }));
    ASSERT_TRUE(d.SpeedButton1->isEnabled()) << "the camera window is registered";

    bool cameraOpened = false;
    // Installed before the click, which does not return until the camera window has closed. A
    // failed ASSERT in the handler leaves just the handler, so cameraOpened tells the test whether
    // the right window came up.
    OnNextModal([&](QWidget* modal) {
        auto* w = qobject_cast<TFrm_Clt_PicFile5*>(modal);
        ASSERT_NE(w, nullptr);
        cameraOpened = true;
        // The list of sizes may fill after the window appears; searching it too early would find
        // no entry and select index -1.
        ASSERT_TRUE(WaitFor([&] { return w->ComboBox3->count() > 0; }));
        w->ComboBox3->setCurrentIndex(w->ComboBox3->findText(QStringLiteral("640x480")));
        QTest::mouseClick(w->SpeedButton1, Qt::LeftButton);
        // Three presses give the three rows expected below.
        for (int i = 0; i < 3; ++i) QTest::mouseClick(w->Button1, Qt::LeftButton);
        QTest::mouseClick(w->SpeedButton2, Qt::LeftButton);
    });
    QTest::mouseClick(d.SpeedButton1, Qt::LeftButton);
    ASSERT_TRUE(cameraOpened);
    ASSERT_EQ(d.FDM_Master1.recordCount(), 3);
    for (int r = 0; r < 3; ++r) {
        const Attachment a = AttachmentAt(d.FDM_Master1, r);
        EXPECT_EQ(a.showflag, 1) << r;
        EXPECT_TRUE(a.defaultflag) << r;
        EXPECT_EQ(a.filetype, QStringLiteral(".jpg")) << r;
        EXPECT_EQ(a.refermasterid, house) << r;
        EXPECT_EQ(a.upstatus, kUploadWaiting) << r;
        // The slash at the end makes sure that the picture lies inside MyCamera and not in a
        // directory whose name merely starts that way.
        EXPECT_TRUE(a.filepath.startsWith(exeDir.filePath(QStringLiteral("MyCamera")) + u'/')) << a.filepath.toStdString();
        EXPECT_EQ(a.username, QFileInfo(a.filepath).fileName()) << r;
    }

    QTest::mouseClick(d.BitBtn4, Qt::LeftButton);
    // Row 2 is the last of the three, and idle means that no upload is still running.
    ASSERT_TRUE(WaitFor([&] { return Idle(d) && AttachmentAt(d.FDM_Master1, 2).upstatus != kUploadWaiting; }));
    EXPECT_TRUE(d.AttachmentsChanged);
    EXPECT_EQ(server->scalar("SELECT count(*) FROM aa_picfile WHERE showflag = 1 AND defaultflag <> 0 AND refermasterid = " +
                             std::to_string(house)),
              "3");
    // The server holds the camera's JPEG as it was written.
    const Attachment first = AttachmentAt(d.FDM_Master1, 0);
    // The local picture is still there after the upload, so it can be compared byte for byte with
    // the server's file.
    QFile written(first.filepath);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(storedBytes(first.filename), written.readAll().toStdString());

    // Leaving the camera window without saving adds nothing.
    OnNextModal([&](QWidget* modal) {
        // Rejecting the window must leave the row count at the three from before.
        if (auto* w = qobject_cast<TFrm_Clt_PicFile5*>(modal)) w->reject();
    });
    QTest::mouseClick(d.SpeedButton1, Qt::LeftButton);
    EXPECT_EQ(d.FDM_Master1.recordCount(), 3);
}
