// 图文管理's 修改 and its failed download against the real server: the checked thumbnails open
// the upload dialog in edit mode with their ids in view order, a changed remark shows after the
// reload; a download the operator confirmed but that cannot be written says "保存失败！" and
// leaves no file.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "client/core/jobs/Closures.h"
#include "client/core/session/Globals.h"
#include "client/core/text/TextUtils.h"
#include "client/import/attachments/AttachmentRows.h"
#include "client/import/attachments/Clt_PicFile1.h"
#include "client/import/attachments/Clt_PicFile3.h"
#include "client/import/attachments/ThumbnailDelegate.h"
#include "common/Base64.h"
#include "common/protocol/Methods.h"
#include "tests/support/client/BoxAnswer.h"
#include "tests/support/client/QStringPrinter.h"
#include "tests/support/client/SaveAnswer.h"
#include "tests/support/client/WindowWaits.h"
#include "tests/support/e2e/RealServer.h"
#include "tests/support/pictures/TestPictures.h"

using namespace qv;
using namespace qv::test;

namespace {

// Drives the attachment manager window against a live server. Each test inserts its own house row,
// posts attachments to it over HTTP, opens the manager on that house and then works it with clicks
// and menu triggers. Loading and saving run as jobs, so a step is followed by a wait for an idle
// window before its result is read. Handlers for the windows and boxes a command brings up are
// armed before the command is triggered. What they see is copied into locals and checked once the
// windows have gone.
class PicFileManagerEditE2E : public LoggedInServerTest {
protected:
    void SetUp() override {
        LoggedInServerTest::SetUp();
        // An ASSERT that fails in the base only leaves the base's own SetUp, so the failure has to
        // be checked here before server is used.
        if (HasFatalFailure()) return;
        ASSERT_TRUE(dir.isValid());
        // gExeDir is global and outlives the test, so its value is kept for TearDown to put back.
        savedExeDir = gExeDir;
        gExeDir = QStringLiteral(QV_BIN_DIR);
        house = static_cast<int>(server->insert(
            "INSERT INTO aa_house(name, tablecode, useflag, departmentid) VALUES('修改图文业主', 'PE-1', 0, 1)"));
        ASSERT_GT(house, 0);
    }
    void TearDown() override {
        gExeDir = savedExeDir;
        LoggedInServerTest::TearDown();
    }
    void upload(const QString& username, const std::string& bytes, int showflag) {
        Attachment a;
        // Master and detail are both the house id, the same pair open() gives the window. With
        // another id the manager would list nothing.
        a.refermasterid = a.referdetailid = house;
        a.username = username;
        // suffix() leaves the dot out, so "一.jpg" gives ".jpg". The stored name is a new GUID plus
        // that, so two uploads with one user name do not collide.
        a.filetype = u'.' + QFileInfo(username).suffix();
        a.filename = NewGuidString() + a.filetype;
        a.showflag = showflag;
        a.filesize = QStringLiteral("1K");
        HttpClient http;
        const auto reply = PostRequest(http, MethodPath(method::kPostFile),
                                       PostFileAddBody(a, {0, house, house}, QString::fromStdString(Base64EncodeLines(bytes)),
                                                       QDateTime::currentDateTime()));
        // An empty msg means success. A reply without the field becomes "?" and fails too, and a
        // missing reply is caught before it is dereferenced.
        ASSERT_TRUE(reply && ResultText(*reply, "msg").value_or(QStringLiteral("?")).isEmpty());
    }
    static bool Idle(TFrm_Clt_PicFile1& w) {
        // A finished job is not enough: a modal window may still be up, or the thumbnail view may
        // still have its repainting switched off during a reload.
        return RunningJobCount(&w) == 0 && w.isEnabled() && NoModal() && w.ImageEnMView1->updatesEnabled();
    }
    void open(TFrm_Clt_PicFile1& w) {
        // The reference is set before show(), because nothing else here starts the load that needs
        // it.
        w.ReferKind = 0;
        w.ReferMasterId = w.ReferDetailId = house;
        w.show();
        ASSERT_TRUE(WaitFor([&] { return w.FDM_Master1.isOpen() && Idle(w); }));
    }
    static void check(TFrm_Clt_PicFile1& w, int row) {
        // visualRect is in viewport coordinates, so the click goes to the viewport. The box comes
        // from the delegate's own geometry, and the assertion after the click proves it was hit.
        const QRect cell = w.ImageEnMView1->visualRect(w.Thumbs.index(row, 0));
        QTest::mouseClick(w.ImageEnMView1->viewport(), Qt::LeftButton, {}, ThumbnailDelegate::CheckRect(cell).center());
        ASSERT_EQ(w.Thumbs.item(row)->checkState(), Qt::Checked);
    }
    QTemporaryDir dir;
    QString savedExeDir;
    int house = 0;
};

}  // namespace

TEST_F(PicFileManagerEditE2E, EditOpensTheCheckedRowsAndShowsTheChangeAfterTheReload) {
    upload(QStringLiteral("一.jpg"), MakeJpeg(120, 90, 1), 1);
    upload(QStringLiteral("二.pdf"), "%PDF-1.4 two", 0);
    upload(QStringLiteral("三.png"), MakePng(90, 60), 1);
    TFrm_Clt_PicFile1 w;
    open(w);
    ASSERT_EQ(w.Thumbs.rowCount(), 3);
    // Taken before the edit, so the ids expected later do not depend on the reloaded thumbnails.
    const std::vector<ThumbnailInfo> infos = w.ThumbnailInfos();
    // Checked from the bottom up, 2 then 0, so that view order and click order give different
    // conditions.
    check(w, 2);
    check(w, 0);

    QString condition;
    int mode = -1, rows = -1;
    OnNextModal([&](QWidget* m) {
        auto* d = qobject_cast<TFrm_Clt_PicFile3*>(m);
        // A failed ASSERT in here leaves only the lambda. The test then runs on and fails at its
        // own waits and checks.
        ASSERT_NE(d, nullptr);
        ASSERT_TRUE(WaitFor([&] { return d->FDM_Master1.isOpen() && RunningJobCount(d) == 0 && d->isEnabled(); }));
        condition = d->ListCondition;
        mode = d->AttachmentMode;
        rows = d->FDM_Master1.recordCount();
        // A new remark on the second listed row, then 保存(&O) and 退出(&C).
        d->FDM_Master1.moveTo(1);
        // Rows count from 0, so row 1 of the two listed is 三.png, which is thumbnail 2 in the
        // manager.
        d->FDM_Master1.edit();
        d->FDM_Master1.field("remark").setString("换了新的");
        d->FDM_Master1.post();
        QTest::mouseClick(d->BitBtn4, Qt::LeftButton);
        // The dialog is closed only after the save job has ended and AttachmentsChanged is set.
        ASSERT_TRUE(WaitFor([&] { return RunningJobCount(d) == 0 && d->isEnabled() && d->AttachmentsChanged; }));
        QTest::mouseClick(d->BitBtn1, Qt::LeftButton);
    });
    w.ToolButton2->trigger();
    // Idle includes NoModal, so this also waits for the dialog to be gone. Both counts must be
    // back at three, which rules out a half-filled view.
    ASSERT_TRUE(WaitFor([&] { return Idle(w) && w.Thumbs.rowCount() == 3 && w.ThumbCount == 3; }));
    // The ids in view order, whatever order they were checked in.
    EXPECT_EQ(condition, QStringLiteral(" picfileid=%1 or picfileid=%2").arg(infos[0].picfileid).arg(infos[2].picfileid));
    EXPECT_EQ(mode, 1);
    EXPECT_EQ(rows, 2);
    EXPECT_EQ(w.Thumbs.item(2)->data(kThumbBottomRole).toString(), QStringLiteral("换了新的"));
    // Read from the database as well, since the thumbnail alone would not prove that the remark
    // was stored.
    EXPECT_EQ(server->scalar("SELECT remark FROM aa_picfile WHERE picfileid = " + std::to_string(infos[2].picfileid)),
              "换了新的");
}

TEST_F(PicFileManagerEditE2E, ADownloadThatCannotBeWrittenSaysSoAndLeavesNoFile) {
    upload(QStringLiteral("门牌.jpg"), MakeJpeg(200, 150, 2), 1);
    TFrm_Clt_PicFile1 w;
    open(w);
    ASSERT_EQ(w.Thumbs.rowCount(), 1);
    // A name the dialog takes but the file system refuses: 90 characters of three bytes each.
    const QString target = dir.filePath(QString(90, QChar(u'门')) + QStringLiteral(".jpg"));

    BoxAnswer ask, failed;
    // The file name comes to 90 x 3 + 4 = 274 bytes, over the 255 that common Linux file systems
    // allow for one name.
    SaveAnswer save(target);
    ask.expect(QMessageBox::Yes);
    // The failure box comes after the question and the save dialog, from inside the job's step.
    QTimer chain;
    chain.setInterval(20);
    QObject::connect(&chain, &QTimer::timeout, [&] {
        // Armed only after the first two were answered, or it could take the question meant for
        // ask. The isActive test stops it being armed again on each 20 ms tick.
        if (ask.seen && save.seen && !failed.seen && !failed.timer.isActive()) failed.expect();
    });
    chain.start();
    w.N4->trigger();
    ASSERT_TRUE(WaitFor([&] { return ask.seen && save.seen && failed.seen; }));
    // The dialog proposes the name the user gave, not the GUID name it is stored under.
    EXPECT_EQ(save.proposedName, QStringLiteral("门牌.jpg"));
    EXPECT_TRUE(failed.text.startsWith(QStringLiteral("保存失败！"))) << failed.text.toStdString();
    // Longer than the bare message, so a reason must follow it.
    EXPECT_GT(failed.text.size(), QStringLiteral("保存失败！").size());
    ASSERT_TRUE(WaitFor([&] { return Idle(w); }));
    // Hidden files and directories are listed too, so a partial or temporary file left behind
    // would also fail this.
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::Dirs | QDir::NoDotAndDotDot).isEmpty());
}
