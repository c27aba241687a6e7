// The attachment manager against the real server: files uploaded through the attachment
// requests show as thumbnails (pictures from their small copies, other files as their type's
// icon, the default one first with "【√】"), checked ones are deleted by 删除, and an operator
// without the right to confidential attachments never sees them. Every stored picture shows:
// GIF, BMP and TIFF pictures from their small copies, pictures the server has none of (EMF, over
// the pixel limit, damaged, not a picture at all) as their type's icon.
#include <gtest/gtest.h>

#include <QAction>
#include <QContextMenuEvent>
#include <QDateTime>
#include <QFile>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QTimer>
#include <QMenu>
#include <QMessageBox>
#include <QTest>

#include "client/core/jobs/Closures.h"
#include "client/core/jobs/PicFiles.h"
#include "client/core/session/Globals.h"
#include "client/core/text/TextUtils.h"
#include "client/import/attachments/Clt_PicFile1.h"
#include "client/import/attachments/ThumbnailDelegate.h"
#include "common/Base64.h"
#include "common/protocol/Methods.h"
#include "tests/support/client/BoxAnswer.h"
#include "tests/support/client/Screenshot.h"
#include "tests/support/client/WindowWaits.h"
#include "tests/support/e2e/RealServer.h"
#include "tests/support/pictures/TestPictures.h"

using namespace qv;
using namespace qv::test;

namespace {

// Fills one house with attachments through the same request the upload dialog uses, then opens the
// manager on it and works with mouse, keys and menu actions. The checks compare the thumbnails
// shown, their order, captions and pictures, with what was uploaded and with the records left in
// the database. The program directory points at the built binaries so that the real type icons are
// found, and TearDown puts it back. Tests call upload() before open(), since the window reads its
// list when it opens.
class PicFileManagerE2E : public LoggedInServerTest {
protected:
    void SetUp() override {
        LoggedInServerTest::SetUp();
        if (HasFatalFailure()) return;
        savedExeDir = gExeDir;
        gExeDir = QStringLiteral(QV_BIN_DIR);  // the shipped type icons
        house = static_cast<int>(server->insert(
            "INSERT INTO aa_house(name, tablecode, useflag, departmentid) VALUES('图文管理业主', 'PM-1', 0, 1)"));
        ASSERT_GT(house, 0);
    }
    void TearDown() override {
        gExeDir = savedExeDir;
        LoggedInServerTest::TearDown();
    }
    // Sends one attachment of the owner as the upload dialog does.
    void upload(const QString& username, const QString& type, const std::string& bytes, int showflag,
                bool defaultflag, bool bm, const QString& remark) {
        Attachment a;
        a.referbilltype = 0;
        a.refermasterid = a.referdetailid = house;
        a.username = username;
        // The stored name is a fresh GUID with the type as extension, so a username with odd
        // characters or a path never reaches the server's directory as a file name.
        a.filename = NewGuidString() + type;
        a.filetype = type;
        a.showflag = showflag;
        a.defaultflag = defaultflag;
        a.bm = bm;
        a.remark = remark;
        a.filesize = QStringLiteral("1K");
        HttpClient http;
        const auto reply = PostRequest(http, MethodPath(method::kPostFile),
                                       PostFileAddBody(a, {0, house, house}, QString::fromStdString(Base64EncodeLines(bytes)),
                                                       QDateTime::currentDateTime()));
        ASSERT_TRUE(reply);
        // An empty msg means success. A reply without msg becomes "?" and fails, so a malformed
        // answer cannot pass for a good one.
        ASSERT_EQ(ResultText(*reply, "msg").value_or(QStringLiteral("?")), QString());
    }
    static bool Idle(TFrm_Clt_PicFile1& w) { return RunningJobCount(&w) == 0 && w.isEnabled() && NoModal(); }
    void open(TFrm_Clt_PicFile1& w) {
        w.ReferKind = 0;
        w.ReferMasterId = w.ReferDetailId = house;
        w.show();
        // An open record set does not yet mean that the thumbnails are in place, so the wait also
        // asks for the view's updates to be switched on again.
        ASSERT_TRUE(WaitFor([&] { return w.FDM_Master1.isOpen() && Idle(w) && w.ImageEnMView1->updatesEnabled(); }));
    }
    static std::vector<QString> Names(const TFrm_Clt_PicFile1& w) {
        std::vector<QString> out;
        for (const ThumbnailInfo& i : w.ThumbnailInfos()) out.push_back(i.username);
        return out;
    }
    QString savedExeDir;
    int house = 0;
};

}  // namespace

// The upload order is 门头, 合同扫描, 正门, but 正门 is the default one and so moves to the front. The rows
// used below are therefore 0 for 正门.png, 1 for 门头.jpg and 2 for 合同扫描.zip.
TEST_F(PicFileManagerE2E, ShowsUploadedFilesAndDeletesTheCheckedOne) {
    upload(QStringLiteral("门头.jpg"), QStringLiteral(".jpg"), MakeJpeg(640, 480, 3), 1, false, false, QString());
    // The space after \x04 ends the hex escape; the letter a directly behind it would be read as
    // one more digit.
    upload(QStringLiteral("合同扫描.zip"), QStringLiteral(".zip"), "PK\x03\x04 archive", 0, false, false,
           QStringLiteral("原件在档案室"));
    upload(QStringLiteral("正门.png"), QStringLiteral(".png"), MakePng(300, 200), 1, true, false, QStringLiteral("默认"));

    TFrm_Clt_PicFile1 w;
    open(w);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("图文管理"));
    EXPECT_GE(w.width(), 835);
    EXPECT_GE(w.height(), 500);
    // One arg() fills both places of %1, as master and detail are the same house. This operator
    // may see confidential rows, so no condition on bm is added.
    EXPECT_EQ(w.ListCondition, QStringLiteral("referbilltype=0 and refermasterid=%1 and referdetailid=%1").arg(house));
    std::vector<QString> tools;
    for (QAction* a : w.ToolBar1->actions()) tools.push_back(a->text());
    EXPECT_EQ(tools, (std::vector<QString>{QStringLiteral("新增"), QStringLiteral("修改"), QStringLiteral("删除"),
                                           QStringLiteral("    退出    ")}));
    std::vector<QString> menu;
    for (QAction* a : w.PopupMenu1->actions()) menu.push_back(a->text());
    EXPECT_EQ(menu, (std::vector<QString>{QStringLiteral("刷新"), QStringLiteral("全选"), QStringLiteral("全清"),
                                          QStringLiteral("导出图文")}));

    // The default one first, then by key; each with its captions.
    ASSERT_EQ(w.ThumbCount, 3);
    ASSERT_EQ(w.Thumbs.rowCount(), 3);
    EXPECT_EQ(Names(w), (std::vector<QString>{QStringLiteral("正门.png"), QStringLiteral("门头.jpg"),
                                              QStringLiteral("合同扫描.zip")}));
    EXPECT_EQ(w.Thumbs.item(0)->data(kThumbTopRole).toString(), QStringLiteral("【√】"));
    EXPECT_TRUE(w.Thumbs.item(1)->data(kThumbTopRole).toString().isEmpty());
    // An attachment without a remark gets a single blank as its lower caption, not an empty text.
    EXPECT_EQ(w.Thumbs.item(1)->data(kThumbBottomRole).toString(), QStringLiteral(" "));
    EXPECT_EQ(w.Thumbs.item(2)->data(kThumbBottomRole).toString(), QStringLiteral("原件在档案室"));
    const QImage zipIcon = w.Thumbs.item(2)->data(Qt::DecorationRole).value<QPixmap>().toImage();
    // QImage compares the format as well as the pixels, so both sides are brought to ARGB32 first.
    EXPECT_EQ(zipIcon.convertToFormat(QImage::Format_ARGB32),
              QImage(QStringLiteral(QV_BIN_DIR "/Filetype/.zip.png")).convertToFormat(QImage::Format_ARGB32));
    const QPixmap photo = w.Thumbs.item(1)->data(Qt::DecorationRole).value<QPixmap>();
    EXPECT_FALSE(photo.isNull());
    EXPECT_LE(photo.width(), kThumbCell);
    EXPECT_EQ(w.ImageEnMView1->currentIndex().row(), 0);
    SaveShot(&w, QStringLiteral("Clt_PicFile1"));
    SaveShotOfPart(w.ImageEnMView1->viewport(), w.ImageEnMView1->visualRect(w.Thumbs.index(2, 0)),
                   QStringLiteral("Clt_PicFile1_document"));

    // A right click on the view drops the popup down with its four commands.
    {
        const QPoint at = w.ImageEnMView1->visualRect(w.Thumbs.index(1, 0)).center();
        // The event needs the point twice, in viewport and in screen coordinates; the second
        // places the popup. The steps after sendEvent run with the menu still open, so the handler
        // must show it without waiting for it to close.
        QContextMenuEvent click(QContextMenuEvent::Mouse, at, w.ImageEnMView1->viewport()->mapToGlobal(at));
        QApplication::sendEvent(w.ImageEnMView1->viewport(), &click);
        ASSERT_TRUE(WaitFor([&] { return w.PopupMenu1->isVisible(); }));
        SaveShotWithPopup(&w, w.PopupMenu1, QStringLiteral("Clt_PicFile1_popup"));
        QTest::keyClick(w.PopupMenu1, Qt::Key_Escape);
        ASSERT_TRUE(WaitFor([&] { return !w.PopupMenu1->isVisible(); }));
    }

    // A double click on a file without a viewer offers the download; 否 leaves everything as it was.
    BoxAnswer offer;
    offer.expect(QMessageBox::No);
    DoubleClickAt(w.ImageEnMView1->viewport(), w.ImageEnMView1->visualRect(w.Thumbs.index(2, 0)).center());
    ASSERT_TRUE(WaitFor([&] { return offer.seen && Idle(w); }));
    EXPECT_EQ(offer.text, QStringLiteral("该文档需下载后浏览，是否继续？"));
    // The name is set before the question is answered, so it is there even after 否.
    EXPECT_EQ(w.DownloadSaveName, QStringLiteral("合同扫描.zip"));

    // Without a checked thumbnail nothing is deleted.
    BoxAnswer none;
    none.expect();
    w.ToolButton3->trigger();
    ASSERT_TRUE(WaitFor([&] { return none.seen; }));
    EXPECT_EQ(none.text, QStringLiteral("请选勾选！"));

    // A real click on the second thumbnail's check box, then 删除 and 是.
    const QRect cell = w.ImageEnMView1->visualRect(w.Thumbs.index(1, 0));
    // The delegate itself says where the box lies in the cell, so the click still hits it if the
    // cell's layout changes.
    QTest::mouseClick(w.ImageEnMView1->viewport(), Qt::LeftButton, {}, ThumbnailDelegate::CheckRect(cell).center());
    ASSERT_EQ(w.Thumbs.item(1)->checkState(), Qt::Checked);
    BoxAnswer confirm;
    confirm.expect(QMessageBox::Yes);
    w.ToolButton3->trigger();
    // Idle can hold before the deletion has begun, so the row count is what shows that the list
    // was brought up to date.
    ASSERT_TRUE(WaitFor([&] { return confirm.seen && Idle(w) && w.Thumbs.rowCount() == 2; }));
    EXPECT_EQ(confirm.text, QStringLiteral("是否确定删除数据？"));
    EXPECT_EQ(Names(w), (std::vector<QString>{QStringLiteral("正门.png"), QStringLiteral("合同扫描.zip")}));
    EXPECT_EQ(server->scalar("SELECT count(*) FROM aa_picfile WHERE refermasterid = " + std::to_string(house)), "2");
    EXPECT_EQ(server->scalar("SELECT count(*) FROM aa_picfile WHERE username = '门头.jpg'"), "0");

    // 刷新 reads the record again.
    QTest::keyClick(w.ImageEnMView1, Qt::Key_F5);
    ASSERT_TRUE(WaitFor([&] { return Idle(w) && w.ImageEnMView1->updatesEnabled() && w.ThumbCount == 2; }));
    EXPECT_EQ(w.Thumbs.rowCount(), 2);
}

// Uploads seven files and compares the picture shown for each. Those with an expected size must
// show a small copy of exactly that size; the others must show the icon of their type.
TEST_F(PicFileManagerE2E, EveryPictureShowsItsSmallCopyOrItsTypeIcon) {
    struct Case {
        QString username, type;
        std::string bytes;
        QSize thumb;  // empty: the type's icon
    };
    // A small copy keeps the proportions with its longer side at 256: 640x480 becomes 256x192, and
    // 300x500 becomes 154x256, as 300 * 256 / 500 is 153.6. The damaged JPEG is a real one cut off
    // after 5120 bytes.
    const std::vector<Case> cases = {
        {QStringLiteral("门头.gif"), QStringLiteral(".gif"), MakePicture(".gif", 640, 480), {256, 192}},
        {QStringLiteral("平面图.bmp"), QStringLiteral(".bmp"), MakePicture(".bmp", 300, 500), {154, 256}},
        {QStringLiteral("扫描件.tif"), QStringLiteral(".tif"), MakePicture(".tif", 1024, 768), {256, 192}},
        {QStringLiteral("图纸.emf"), QStringLiteral(".emf"), MakeEmf(320, 240), {}},
        {QStringLiteral("航拍.png"), QStringLiteral(".png"), MakePng(30000, 30000), {}},
        {QStringLiteral("残缺.jpg"), QStringLiteral(".jpg"), MakeJpeg(1600, 1200, 4).substr(0, 5 * 1024), {}},
        {QStringLiteral("说明.png"), QStringLiteral(".png"), "a text file named .png", {}},
    };
    // None of them is the default one, so the window lists them in upload order and row i belongs
    // to case i.
    for (const Case& c : cases) upload(c.username, c.type, c.bytes, 1, false, false, QString());

    TFrm_Clt_PicFile1 w;
    open(w);
    w.resize(1240, 760);
    ASSERT_EQ(w.ThumbCount, static_cast<int>(cases.size()));
    ASSERT_EQ(w.Thumbs.rowCount(), static_cast<int>(cases.size()));
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        // Adds the file's name to a failure message, which would otherwise not tell which turn of
        // the loop it came from.
        SCOPED_TRACE(c.username.toStdString());
        EXPECT_EQ(w.ThumbnailInfos().at(i).username, c.username);
        const QImage shown = w.Thumbs.item(static_cast<int>(i))->data(Qt::DecorationRole).value<QPixmap>().toImage();
        if (!c.thumb.isEmpty()) {
            EXPECT_EQ(shown.size(), c.thumb);
            continue;
        }
        // The icon file is named after the type with its dot, so .emf is looked up as
        // Filetype/.emf.png.
        const QImage icon(QStringLiteral(QV_BIN_DIR "/Filetype/") + c.type + QStringLiteral(".png"));
        // Two null images compare as equal, so without this check a missing icon file could let
        // the comparison pass.
        ASSERT_FALSE(icon.isNull());
        EXPECT_EQ(shown.convertToFormat(QImage::Format_ARGB32), icon.convertToFormat(QImage::Format_ARGB32));
    }
    SaveShot(&w, QStringLiteral("Clt_PicFile1_every_picture"));

    // A row shown by its icon is a row like any other: checked and deleted.
    const QRect emf = w.ImageEnMView1->visualRect(w.Thumbs.index(3, 0));
    QTest::mouseClick(w.ImageEnMView1->viewport(), Qt::LeftButton, {}, ThumbnailDelegate::CheckRect(emf).center());
    ASSERT_EQ(w.Thumbs.item(3)->checkState(), Qt::Checked);
    BoxAnswer confirm;
    confirm.expect(QMessageBox::Yes);
    w.ToolButton3->trigger();
    ASSERT_TRUE(WaitFor([&] { return confirm.seen && Idle(w) && w.Thumbs.rowCount() == 6; }));
    EXPECT_EQ(server->scalar("SELECT count(*) FROM aa_picfile WHERE username = '图纸.emf'"), "0");
}

// The same two attachments are opened by two operators. The first sees both; the second, with two
// rights and not the one for confidential attachments, sees the public one and is also refused
// export and adding.
TEST_F(PicFileManagerE2E, ConfidentialRowsOnlyWithTheirRight) {
    upload(QStringLiteral("公开.png"), QStringLiteral(".png"), MakePng(120, 90), 1, false, false, QString());
    upload(QStringLiteral("保密.docx"), QStringLiteral(".docx"), "PK docx", 0, false, true, QString());

    {
        // The block closes this window before the login changes, so it does not live on into the
        // other operator's session.
        TFrm_Clt_PicFile1 admin;
        open(admin);
        EXPECT_EQ(Names(admin), (std::vector<QString>{QStringLiteral("公开.png"), QStringLiteral("保密.docx")}));
    }

    NewStaff s;
    s.code = "pm1";
    s.name = "图文操作员";
    s.password = "pw-pm1";
    s.rights = {"0101102", "0101105"};
    ASSERT_GT(server->addStaff(s), 0);
    ASSERT_EQ(server->loginAs(QStringLiteral("pm1"), QStringLiteral("pw-pm1")), QString());
    TFrm_Clt_PicFile1 w;
    open(w);
    // The window adds this condition to its own query, so the confidential row is left out of the
    // read itself. The record count of 1 below confirms that it was not fetched and then merely
    // hidden.
    EXPECT_TRUE(w.ListCondition.endsWith(QStringLiteral(" and bm=0")));
    EXPECT_EQ(Names(w), std::vector<QString>{QStringLiteral("公开.png")});
    EXPECT_EQ(w.FDM_Master1.recordCount(), 1);

    // Without the export right a double click (no viewer yet) is refused before any question.
    BoxAnswer noExport;
    noExport.expect();
    // The same gesture offers a download in the first test; here the missing right is reported
    // instead of that question.
    DoubleClickAt(w.ImageEnMView1->viewport(), w.ImageEnMView1->visualRect(w.Thumbs.index(0, 0)).center());
    ASSERT_TRUE(WaitFor([&] { return noExport.seen; }));
    EXPECT_TRUE(noExport.text.endsWith(QStringLiteral("业主图文中添加【导出】权限！"))) << noExport.text.toStdString();

    // Without the add right 新增 is refused with the directory's advice.
    BoxAnswer refused;
    refused.expect();
    w.ToolButton1->trigger();
    ASSERT_TRUE(WaitFor([&] { return refused.seen; }));
    EXPECT_TRUE(refused.text.endsWith(QStringLiteral("业主图文中添加【新增】权限！"))) << refused.text.toStdString();
}

// Opens the manager the way the directory windows do, through its registration, and saves a file
// from it. OpenPicFiles does not return until the manager closes, so the whole dialogue is driven
// from the modal handler and its results are checked afterwards.
TEST_F(PicFileManagerE2E, RegisteredForTheDirectoriesAndDownloadsTheSelectedFile) {
    const std::string photo = MakeJpeg(320, 240, 9);
    // The username carries directory parts on purpose: the name proposed for saving must be 门牌.jpg
    // alone, without "../外/".
    upload(QStringLiteral("../外/门牌.jpg"), QStringLiteral(".jpg"), photo, 1, false, false, QString());
    QAction entry(QStringLiteral("图文管理"));
    // The action is tracked before the registration, which is what enables it.
    TrackPicFilesAction(&entry);
    RegisterPicFileManager();
    EXPECT_TRUE(entry.isEnabled());

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString target = dir.filePath(QStringLiteral("saved.jpg"));
    QString proposed, question;
    bool opened = false;
    OnNextModal([&](QWidget* m) {
        auto* w = qobject_cast<TFrm_Clt_PicFile1*>(m);
        if (!w) return;
        opened = true;
        // The manager itself is the modal window here.
        auto idle = [w] { return RunningJobCount(w) == 0 && w->isEnabled() && QApplication::activeModalWidget() == w; };
        // The steps sit in a lambda of their own because a failed ASSERT returns just from there.
        // The reject() behind it still runs, so the manager closes and OpenPicFiles can return.
        auto drive = [&] {
            ASSERT_TRUE(WaitFor([&] { return idle() && w->ImageEnMView1->updatesEnabled() && w->Thumbs.rowCount() == 1; }));
        BoxAnswer ask;
        ask.expect(QMessageBox::Yes);
        // The save dialog comes after the question and the download: answered when it is up.
        QTimer saveWatch;
        saveWatch.setInterval(20);
        QObject::connect(&saveWatch, &QTimer::timeout, [&] {
            auto* save = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            // While the manager or the question is on top the cast gives null, and the timer
            // simply looks again at its next tick.
            if (!save) return;
            saveWatch.stop();
            // Read before selectFile() replaces the proposed name with the test's target.
            proposed = save->selectedFiles().value(0);
            save->selectFile(target);
            // accept() is protected in QFileDialog but public in QDialog. It is virtual, so the
            // call through the base class still runs the file dialog's own version.
            static_cast<QDialog*>(save)->accept();
        });
        // Started before the trigger, because the save dialog may open and wait for its answer
        // while trigger() is still running.
        saveWatch.start();
        w->N4->trigger();
        ASSERT_TRUE(WaitFor([&] { return ask.seen; }));
        question = ask.text;
            ASSERT_TRUE(WaitFor([&] { return QFile::exists(target) && idle(); }));
        };
        drive();
        // Gives a running job time to end before the window closes. The result is not checked,
        // since the window has to be closed either way.
        WaitFor(idle);
        w->reject();
    });
    OpenPicFiles(kPicOwner, house, house);
    // The registration holds for the whole process, so it is taken back for the tests that follow.
    SetPicFilesHook({});
    EXPECT_TRUE(opened);
    EXPECT_EQ(question, QStringLiteral("是否确定下载图文？"));
    EXPECT_TRUE(proposed.endsWith(QStringLiteral("/门牌.jpg"))) << proposed.toStdString();
    EXPECT_FALSE(proposed.contains(QStringLiteral("外")));
    QFile saved(target);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    // The saved file is the uploaded original byte for byte, not one of the smaller copies.
    EXPECT_EQ(saved.readAll().toStdString(), photo);
}
