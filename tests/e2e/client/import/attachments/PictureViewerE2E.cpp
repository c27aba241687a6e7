// 原始图片 against the real server: opened from the manager's double click, it pages over the
// record's pictures only (documents are never reached), turns the picture with Up and Down,
// exports it as shown, keeps the picture shown before when the server cannot give a file, and
// leaves the manager's table with every attachment.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QGroupBox>
#include <QImageReader>
#include <QTextBlock>
#include <QTextDocument>
#include <QLineEdit>
#include <QPointer>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <filesystem>

#include "client/core/jobs/Closures.h"
#include "client/core/session/Globals.h"
#include "client/core/text/TextUtils.h"
#include "client/import/attachments/Clt_PicFile1.h"
#include "client/import/attachments/Clt_PicFile2.h"
#include "client/import/attachments/PicturePaging.h"
#include "client/import/attachments/PictureView.h"
#include "common/Base64.h"
#include "common/protocol/Methods.h"
#include "tests/support/client/BoxAnswer.h"
#include "tests/support/client/QStringPrinter.h"
#include "tests/support/client/SaveAnswer.h"
#include "tests/support/client/Screenshot.h"
#include "tests/support/client/WindowWaits.h"
#include "tests/support/e2e/RealServer.h"
#include "tests/support/pictures/TestPictures.h"

using namespace qv;
using namespace qv::test;

namespace {

// Runs the picture viewer over a real manager window whose attachments come from the server. Tests
// store files with upload, open the manager on their owner, and reach the viewer by a double click
// or through openViewer, which fills its fields from one thumbnail. The viewer works on the
// manager's own table, so the manager has to outlive it. Paging goes through page, which waits for
// the load a step starts, because PictureNo moves at once while StoredFileName follows later. The
// details are filled even when the picture cannot be fetched, so tests that need the picture wait
// for it separately.
class PictureViewerE2E : public LoggedInServerTest {
protected:
    void SetUp() override {
        LoggedInServerTest::SetUp();
        // The base's failed ASSERT does not stop this function, and server may not be usable after
        // it.
        if (HasFatalFailure()) return;
        ASSERT_TRUE(dir.isValid());
        savedExeDir = gExeDir;
        gExeDir = QStringLiteral(QV_BIN_DIR);  // the type icons of the documents
        house = static_cast<int>(server->insert(
            "INSERT INTO aa_house(name, tablecode, useflag, departmentid) VALUES('看图业主', 'PV-1', 0, 1)"));
        ASSERT_GT(house, 0);
    }
    void TearDown() override {
        // The viewer registration is static and would reach later tests, so it is emptied whether
        // or not this test made one.
        TFrm_Clt_PicFile1::SetViewer(OpenAction::Picture, {});
        gExeDir = savedExeDir;
        LoggedInServerTest::TearDown();
    }
    // Sends one attachment as the upload dialog does; gives its stored name.
    QString upload(int kind, int id, const QString& username, const std::string& bytes, int showflag,
                   bool defaultflag = false, const QString& remark = {}) {
        Attachment a;
        a.referbilltype = kind;
        a.refermasterid = a.referdetailid = id;
        a.username = username;
        // Lower-cased here, so the stored name gets a lower-case extension even when the user name
        // does not have one.
        a.filetype = u'.' + QFileInfo(username).suffix().toLower();
        a.filename = NewGuidString() + a.filetype;
        a.showflag = showflag;
        a.defaultflag = defaultflag;
        a.remark = remark;
        // Whole kilobytes by integer division: a 500-byte file is sent as "0K". The details check
        // in the paging test divides the same way.
        a.filesize = QString::number(bytes.size() / 1024) + u'K';
        HttpClient http;
        const auto reply = PostRequest(http, MethodPath(method::kPostFile),
                                       PostFileAddBody(a, {kind, id, id}, QString::fromStdString(Base64EncodeLines(bytes)),
                                                       QDateTime::currentDateTime()));
        // EXPECT and not ASSERT, because ASSERT needs a function that returns void and this one
        // gives back a name.
        EXPECT_TRUE(reply && ResultText(*reply, "msg").value_or(QStringLiteral("?")).isEmpty());
        return a.filename;
    }
    static bool ManagerIdle(TFrm_Clt_PicFile1& m) { return RunningJobCount(&m) == 0 && m.isEnabled(); }
    void openManager(TFrm_Clt_PicFile1& m, int kind, int id) {
        m.ReferKind = kind;
        m.ReferMasterId = m.ReferDetailId = id;
        m.show();
        ASSERT_TRUE(WaitFor([&] { return m.FDM_Master1.isOpen() && ManagerIdle(m) && m.ImageEnMView1->updatesEnabled(); }));
    }
    static bool Idle(TFrm_Clt_PicFile2& v) {
        // Another box on top of the viewer makes it not idle, since the viewer itself must be the
        // active modal window.
        return RunningJobCount(&v) == 0 && v.isEnabled() && QApplication::activeModalWidget() == &v;
    }
    // The viewer over the manager, standing on the thumbnail `row`, after its first load.
    std::unique_ptr<TFrm_Clt_PicFile2> openViewer(TFrm_Clt_PicFile1& m, int row) {
        // Uses at(), so a row outside the thumbnails throws instead of reading past the end.
        const ThumbnailInfo info = m.ThumbnailInfos().at(static_cast<size_t>(row));
        // The manager is the Qt parent, yet the unique_ptr owns the viewer. It must be destroyed
        // before the manager, or both would delete it, so tests declare the manager first.
        auto v = std::make_unique<TFrm_Clt_PicFile2>(&m);
        v->ReferKind = m.ReferKind;
        v->StoredFileName = info.filename;
        v->PicFileId = info.picfileid;
        // Borrowed from the manager, not copied, which is why a test can check that paging left
        // the table and its cursor alone. All these fields are set before open().
        v->FDM_Master1 = &m.FDM_Master1;
        v->open();
        // Filled details mark the end of the first load. The picture is not waited for, because a
        // lost file never brings one.
        EXPECT_TRUE(WaitFor([&] { return v->isVisible() && Idle(*v) && !v->RichEdit1->toPlainText().isEmpty(); }));
        return v;
    }
    // Runs a paging step and waits for the new row's load.
    static void page(TFrm_Clt_PicFile2& v, const std::function<void()>& step) {
        // Both are read before the step, as the step may change PictureNo straight away.
        const QString before = v.StoredFileName;
        const int no = v.PictureNo;
        step();
        // At either end the number stays put and no load follows, so waiting for another file name
        // would only time out.
        if (v.PictureNo == no) return;
        ASSERT_TRUE(WaitFor([&] { return Idle(v) && v.StoredFileName != before; }));
    }
    static QString Name(const TFrm_Clt_PicFile2& v) { return v.Pages.Current() ? v.Pages.Current()->username : QString(); }
    // In the order first, prior, next, last, which is also the order of the constants below.
    static std::vector<bool> Buttons(const TFrm_Clt_PicFile2& v) {
        return {v.SpBtFirst->isEnabled(), v.SpBtPrior->isEnabled(), v.SpBtNext->isEnabled(), v.SpBtLast->isEnabled()};
    }
    // Where the server keeps the file on disk, in a folder named after the account id. It takes
    // the name that upload returned.
    std::filesystem::path stored(const QString& name) {
        return server->dataDir() / "attachments" / std::to_string(server->accountId()) / name.toStdString();
    }

    QTemporaryDir dir;
    QString savedExeDir;
    int house = 0;
};

// Expected button states in the order Buttons gives. On the first picture, first and prior are
// off; on the last, next and last are off.
const std::vector<bool> kNone{false, false, false, false}, kAll{true, true, true, true},
    kOnFirst{false, false, true, true}, kOnLast{true, true, false, false};

}  // namespace

TEST_F(PictureViewerE2E, OpensFromTheManagerAndPagesOverThePicturesOnly) {
    // Pictures and documents alternate, so 客厅.png is the third attachment but the second of three
    // pictures. Paging by table row would land on a document.
    upload(0, house, QStringLiteral("正门.jpg"), MakeJpeg(640, 480, 1), 1, true, QStringLiteral("南侧"));
    upload(0, house, QStringLiteral("合同.pdf"), "%PDF-1.4 contract", 0);
    const std::string livingRoom = MakePng(300, 200);
    upload(0, house, QStringLiteral("客厅.png"), livingRoom, 1);
    upload(0, house, QStringLiteral("清单.xlsx"), "PK xlsx", 0);
    upload(0, house, QStringLiteral("阳台.jpg"), MakeJpeg(200, 100, 2), 1);
    // The double click finds its viewer through this registration. Tests that use openViewer do
    // without it.
    RegisterPictureViewer();

    TFrm_Clt_PicFile1 m;
    openManager(m, 0, house);
    ASSERT_EQ(m.Thumbs.rowCount(), 5);
    // Puts the cursor on a row other than the one double-clicked, so the recNo check at the end
    // can tell whether the viewer moved it.
    m.FDM_Master1.moveTo(1);

    // A double click on 客厅.png (the third thumbnail) opens the viewer there.
    QString title, count, no, details, firstName;
    std::vector<bool> buttons, tools;
    QSize shown;
    std::vector<QString> walk;
    std::vector<std::vector<bool>> states;
    bool viewerClosed = false;
    // Armed before the double click. The findings are copied out because the viewer is closed by
    // the time they are compared.
    OnNextModal([&](QWidget* modal) {
        auto* v = qobject_cast<TFrm_Clt_PicFile2*>(modal);
        ASSERT_NE(v, nullptr);
        ASSERT_TRUE(WaitFor([&] { return Idle(*v) && !v->ImageEnView1->IsEmpty(); }));
        title = v->windowTitle();
        count = v->StatusCount->text();
        no = v->StatusNo->text();
        details = v->RichEdit1->toPlainText();
        firstName = Name(*v);
        buttons = Buttons(*v);
        shown = v->ImageEnView1->Shown().size();
        // True for a command and false for a separator, so the expected list reads as four
        // commands, a separator and two more.
        for (QAction* a : v->ToolBar1->actions()) tools.push_back(!a->isSeparator());
        SaveShot(v, QStringLiteral("Clt_PicFile2"));
        // Right to the last, Right again does nothing, then back with Left and the buttons.
        page(*v, [&] { QTest::keyClick(v->RichEdit1, Qt::Key_Right); });
        walk.push_back(Name(*v));
        states.push_back(Buttons(*v));
        // Already on picture 3, so page returns without waiting. The key is sent to the details
        // box, which must pass it on to paging and not keep it for its own caret.
        page(*v, [&] { QTest::keyClick(v->RichEdit1, Qt::Key_Right); });
        walk.push_back(Name(*v));
        page(*v, [&] { QTest::keyClick(v, Qt::Key_Left); });
        walk.push_back(Name(*v));
        states.push_back(Buttons(*v));
        page(*v, [&] { v->SpBtFirst->trigger(); });
        walk.push_back(Name(*v));
        states.push_back(Buttons(*v));
        page(*v, [&] { QTest::keyClick(v, Qt::Key_Left); });  // nothing before the first
        walk.push_back(Name(*v));
        page(*v, [&] { v->SpBtNext->trigger(); });
        walk.push_back(Name(*v));
        page(*v, [&] { v->SpBtLast->trigger(); });
        walk.push_back(Name(*v));
        page(*v, [&] { v->SpBtPrior->trigger(); });
        walk.push_back(Name(*v));
        QTest::keyClick(v->RichEdit1, Qt::Key_Escape);
        viewerClosed = !v->isVisible();
    });
    // Thumbnails count from 0, so row 2 is the third.
    const QRect cell = m.ImageEnMView1->visualRect(m.Thumbs.index(2, 0));
    DoubleClickAt(m.ImageEnMView1->viewport(), cell.center());
    ASSERT_TRUE(WaitFor([&] { return viewerClosed && NoModal(); }));

    EXPECT_EQ(title, QStringLiteral("原始图片"));
    EXPECT_EQ(tools, (std::vector<bool>{true, true, true, true, false, true, true}));
    EXPECT_EQ(firstName, QStringLiteral("客厅.png"));
    EXPECT_EQ(count, QStringLiteral("总张数：3"));
    EXPECT_EQ(no, QStringLiteral("当前张：2"));
    EXPECT_EQ(buttons, kAll);
    EXPECT_EQ(shown, QSize(300, 200));
    // An empty remark keeps its line: the label, an empty value, then the blank line that
    // separates the groups.
    EXPECT_EQ(details, QStringLiteral("编号：\nPV-1\n\n名称：\n看图业主\n\n图片名称：\n客厅.png\n\n备注：\n\n\n文件大小：\n") +
                           QString::number(livingRoom.size() / 1024) + u'K');
    // The start at picture 2 is not in the list. The steps lead to 3, 3, 2, 1, 1, 2, 3 and 2,
    // where each repeat is a key pressed at an end.
    EXPECT_EQ(walk, (std::vector<QString>{QStringLiteral("阳台.jpg"), QStringLiteral("阳台.jpg"), QStringLiteral("客厅.png"),
                                          QStringLiteral("正门.jpg"), QStringLiteral("正门.jpg"), QStringLiteral("客厅.png"),
                                          QStringLiteral("阳台.jpg"), QStringLiteral("客厅.png")}));
    // Recorded after the first Right, the first Left and the jump to the first picture only.
    EXPECT_EQ(states, (std::vector<std::vector<bool>>{kOnLast, kAll, kOnFirst}));
    // The manager's table still holds every attachment, its cursor where it was.
    EXPECT_EQ(m.FDM_Master1.recordCount(), 5);
    EXPECT_EQ(m.FDM_Master1.recNo(), 1);
    EXPECT_EQ(m.Thumbs.rowCount(), 5);
}

TEST_F(PictureViewerE2E, DetailsLabelsInTheNormalColourAndValuesRedBold) {
    upload(0, house, QStringLiteral("正门.jpg"), MakeJpeg(320, 240, 3), 1, false, QStringLiteral("南侧"));
    TFrm_Clt_PicFile1 m;
    openManager(m, 0, house);
    auto v = openViewer(m, 0);
    EXPECT_EQ(v->StatusCount->text(), QStringLiteral("总张数：1"));
    EXPECT_EQ(v->StatusNo->text(), QStringLiteral("当前张：1"));
    // A single picture is first and last at once, so all four are off.
    EXPECT_EQ(Buttons(*v), kNone);
    EXPECT_FALSE(v->PL_QrInner->isVisible());
    EXPECT_FALSE(v->PL_QrShop->isVisible());
    EXPECT_EQ(v->PL_QrInner->title(), QStringLiteral("内部码"));
    EXPECT_EQ(v->PL_QrShop->title(), QStringLiteral("购物链接"));
    EXPECT_TRUE(v->RichEdit1->isReadOnly());
    const QTextDocument* doc = v->RichEdit1->document();
    // Five groups of label, value and blank line, without a blank after the last: 5 x 3 - 1 = 14
    // blocks.
    ASSERT_EQ(doc->blockCount(), 14);
    for (int i : {0, 3, 6, 9, 12}) {
        const QTextCharFormat f = doc->findBlockByNumber(i).begin().fragment().charFormat();
        EXPECT_NE(f.foreground().color(), QColor(Qt::red)) << i;
    }
    // Each value is the block after its label. The upload gives a remark so that block 10 has
    // text, since an empty block has no fragment to take a format from.
    for (int i : {1, 4, 7, 10, 13}) {
        const QTextCharFormat f = doc->findBlockByNumber(i).begin().fragment().charFormat();
        EXPECT_EQ(f.foreground().color(), QColor(Qt::red)) << i;
        EXPECT_EQ(f.fontWeight(), QFont::Bold) << i;
    }
    EXPECT_EQ(doc->findBlockByNumber(10).text(), QStringLiteral("南侧"));
    // Arrows do nothing with one picture; the close box closes.
    QTest::keyClick(v.get(), Qt::Key_Right);
    EXPECT_EQ(v->PictureNo, 1);
    v->close();
    EXPECT_FALSE(v->isVisible());
    // Closing empties the view although the viewer object still exists.
    EXPECT_TRUE(v->ImageEnView1->IsEmpty());
}

TEST_F(PictureViewerE2E, TurnsAndExportsThePictureAsShown) {
    upload(0, house, QStringLiteral("门牌.png"), MakePng(640, 480, 200, 30, 30), 1);
    TFrm_Clt_PicFile1 m;
    openManager(m, 0, house);
    auto v = openViewer(m, 0);
    // openViewer waits only for the details, so the picture is awaited here.
    ASSERT_TRUE(WaitFor([&] { return !v->ImageEnView1->IsEmpty(); }));
    const QImage loaded = v->ImageEnView1->Loaded();
    ASSERT_EQ(loaded.size(), QSize(640, 480));

    // Four quarter turns anticlockwise give the loaded picture back.
    for (int i = 0; i < 4; ++i) {
        QTest::keyClick(v->RichEdit1, Qt::Key_Up);
        // Width and height swap on each quarter turn: 480 x 640 after turns one and three, 640 x
        // 480 after two and four.
        EXPECT_EQ(v->ImageEnView1->Shown().size(), i % 2 == 0 ? QSize(480, 640) : QSize(640, 480)) << i;
    }
    // Compared pixel by pixel, so turning must lose nothing.
    EXPECT_EQ(v->ImageEnView1->Shown(), loaded);
    // A picture that shows which way it turned: a mark in its top-left corner.
    QImage marked = loaded.convertToFormat(QImage::Format_RGB32);
    // The mark is 40 wide and 20 high, so the turned picture shows it 20 wide and 40 high.
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 40; ++x) marked.setPixelColor(x, y, Qt::blue);
    // Handed straight to the viewer, so the marked picture needs no upload.
    v->ShowPicture(marked);
    QTest::keyClick(v->RichEdit1, Qt::Key_Down);  // a quarter turn clockwise: the mark goes top-right
    const QImage turned = v->ImageEnView1->Shown();
    ASSERT_EQ(turned.size(), QSize(480, 640));
    // A clockwise turn moves (x, y) to (479 - y, x), so the mark now covers x 460 to 479 and y 0
    // to 39. The point (470, 5) was (5, 9), inside the mark.
    EXPECT_EQ(turned.pixelColor(470, 5), QColor(Qt::blue));
    EXPECT_NE(turned.pixelColor(5, 5), QColor(Qt::blue));

    // 导出: a dialog without a name, the turned picture in the format of the extension.
    const struct {
        const char* file;
        const char* format;
    } exports[] = {{"turned.png", "png"}, {"turned.JPG", "jpeg"}, {"turned.bmp", "bmp"}};
    for (const auto& e : exports) {
        const QString target = dir.filePath(QString::fromLatin1(e.file));
        // A new answer for each round, made before the trigger that opens the dialog.
        SaveAnswer save(target);
        v->ToolButton5->trigger();
        ASSERT_TRUE(save.seen) << e.file;
        EXPECT_TRUE(save.proposedName.isEmpty()) << e.file;
        QImageReader back(target);
        EXPECT_EQ(back.format(), e.format) << e.file;
        const QImage read = back.read();
        ASSERT_EQ(read.size(), QSize(480, 640)) << e.file;
        const QColor mark = read.pixelColor(470, 5);
        // Wide limits instead of exact blue, because JPEG changes colours slightly.
        EXPECT_GT(mark.blue(), 200) << e.file;
        EXPECT_LT(mark.red(), 60) << e.file;
    }
    // PNG is lossless, so here the whole picture must match. Both sides are converted to one pixel
    // format so that only the colours count.
    QImage png(dir.filePath(QStringLiteral("turned.png")));
    EXPECT_EQ(png.convertToFormat(QImage::Format_RGB32), turned.convertToFormat(QImage::Format_RGB32));

    // A name this program cannot write: "保存失败！" with the reason, and no file.
    const QString bad = dir.filePath(QStringLiteral("turned.xyz"));
    BoxAnswer failed;
    failed.expect();
    SaveAnswer save(bad);
    v->ToolButton5->trigger();
    ASSERT_TRUE(WaitFor([&] { return failed.seen; }));
    EXPECT_TRUE(failed.text.startsWith(QStringLiteral("保存失败！不支持的图像格式"))) << failed.text.toStdString();
    EXPECT_FALSE(QFile::exists(bad));
    // A cancelled dialog saves nothing.
    SaveAnswer cancel{QString()};
    v->ToolButton5->trigger();
    EXPECT_TRUE(cancel.seen);
    // Just the three good exports: neither the refused name nor the cancelled dialog added a file.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 3);
}

TEST_F(PictureViewerE2E, AFileTheServerCannotGiveKeepsThePictureShownBefore) {
    const QString gone = upload(0, house, QStringLiteral("已丢失.jpg"), MakeJpeg(100, 80, 4), 1, true);
    upload(0, house, QStringLiteral("后院.jpg"), MakeJpeg(400, 300, 5), 1);
    // Plain text under a picture's extension and showflag, so it is counted as a picture but
    // cannot be decoded.
    upload(0, house, QStringLiteral("坏图.jpg"), "not a picture at all", 1);
    TFrm_Clt_PicFile1 m;
    openManager(m, 0, house);
    ASSERT_EQ(m.FDM_Master1.recordCount(), 3);
    // Removed after the manager has loaded, so the row stays in the table and only the file is
    // missing when the viewer asks for it.
    std::filesystem::remove(stored(gone));

    // Opened on the lost file: an empty view, its details all the same.
    auto v = openViewer(m, 0);
    EXPECT_TRUE(v->ImageEnView1->IsEmpty());
    EXPECT_TRUE(v->RichEdit1->toPlainText().contains(QStringLiteral("已丢失.jpg")));
    page(*v, [&] { QTest::keyClick(v.get(), Qt::Key_PageDown); });
    ASSERT_TRUE(WaitFor([&] { return !v->ImageEnView1->IsEmpty(); }));
    EXPECT_EQ(v->ImageEnView1->Loaded().size(), QSize(400, 300));
    // Back to the lost one: the picture shown before stays, the details are the lost one's.
    page(*v, [&] { QTest::keyClick(v.get(), Qt::Key_PageUp); });
    EXPECT_EQ(v->PictureNo, 1);
    // 400 x 300 is the size of 后院.jpg; the lost picture was 100 x 80. Number and details have
    // moved on while the picture has not.
    EXPECT_EQ(v->ImageEnView1->Loaded().size(), QSize(400, 300));
    EXPECT_TRUE(v->RichEdit1->toPlainText().contains(QStringLiteral("已丢失.jpg")));
    // Content that is no picture leaves the view without a picture, saying so.
    page(*v, [&] { v->SpBtLast->trigger(); });
    // Unlike a file that cannot be fetched, one that arrives but cannot be decoded clears the
    // earlier picture and puts a notice in its place.
    EXPECT_TRUE(v->ImageEnView1->IsEmpty());
    EXPECT_EQ(v->ImageEnView1->Notice(), UndrawablePictureText());
    EXPECT_TRUE(v->RichEdit1->toPlainText().contains(QStringLiteral("坏图.jpg")));
    QTest::keyClick(v.get(), Qt::Key_Up);  // nothing to turn
    EXPECT_TRUE(v->ImageEnView1->IsEmpty());
}

TEST_F(PictureViewerE2E, EveryCountedPictureIsDrawnOrSaysItCannotBe) {
    upload(0, house, QStringLiteral("门头.gif"), MakePicture(".gif", 640, 480), 1);
    upload(0, house, QStringLiteral("图纸.emf"), MakeEmf(320, 240), 1);
    upload(0, house, QStringLiteral("平面图.bmp"), MakePicture(".bmp", 300, 500), 1);
    upload(0, house, QStringLiteral("扫描件.tif"), MakePicture(".tif", 1024, 768), 1);
    // Only the first 5120 bytes of the JPEG, so its header is there but the picture data breaks
    // off. It is still expected at its full 1600 x 1200.
    upload(0, house, QStringLiteral("残缺.jpg"), MakeJpeg(1600, 1200, 4).substr(0, 5 * 1024), 1);
    TFrm_Clt_PicFile1 m;
    openManager(m, 0, house);
    ASSERT_EQ(m.Thumbs.rowCount(), 5);

    auto v = openViewer(m, 0);
    EXPECT_EQ(v->StatusCount->text(), QStringLiteral("总张数：5"));
    struct Shown {
        QString name;
        QSize size;  // empty: not drawn, and the view says so
    };
    const std::vector<Shown> expected = {{QStringLiteral("门头.gif"), {640, 480}},
                                         {QStringLiteral("图纸.emf"), {}},
                                         {QStringLiteral("平面图.bmp"), {300, 500}},
                                         {QStringLiteral("扫描件.tif"), {1024, 768}},
                                         // Drawn as far as its data goes.
                                         {QStringLiteral("残缺.jpg"), {1600, 1200}}};
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(expected[i].name.toStdString());
        // The viewer already stands on the first picture, so paging starts with the second.
        if (i > 0) page(*v, [&] { v->SpBtNext->trigger(); });
        EXPECT_EQ(Name(*v), expected[i].name);
        EXPECT_EQ(v->PictureNo, static_cast<int>(i + 1));
        // A QSize made from {} is invalid and counts as empty, which marks the picture that is not
        // drawn.
        if (expected[i].size.isEmpty()) {
            EXPECT_TRUE(v->ImageEnView1->IsEmpty());
            EXPECT_EQ(v->ImageEnView1->Notice(), UndrawablePictureText());
            if (i == 1) SaveShot(v.get(), QStringLiteral("Clt_PicFile2_undrawable"));
        } else {
            EXPECT_EQ(v->ImageEnView1->Loaded().size(), expected[i].size);
            // A drawn picture must also clear the notice left by an undrawable one: 平面图.bmp comes
            // right after 图纸.emf.
            EXPECT_EQ(v->ImageEnView1->Notice(), QString());
        }
    }
}

TEST_F(PictureViewerE2E, TheExportRightIsThatOfTheRowsKind) {
    NewStaff s;
    s.code = "pv1";
    s.name = "看图操作员";
    s.password = "pw-pv1";
    // With these rights the employee can open both managers but export only from the house's, as
    // the two halves below show.
    s.rights = {"0101102", "0101110", "0100502"};
    const int64_t staff = server->addStaff(s);
    ASSERT_GT(staff, 0);
    // Both uploads come before loginAs, so they do not depend on what the new employee may do.
    upload(1, static_cast<int>(staff), QStringLiteral("工牌.jpg"), MakeJpeg(160, 120, 6), 1);
    upload(0, house, QStringLiteral("门厅.jpg"), MakeJpeg(160, 120, 7), 1);
    // An empty string means the login succeeded.
    ASSERT_EQ(server->loginAs(QStringLiteral("pv1"), QStringLiteral("pw-pv1")), QString());

    {
        // The block ends the first viewer and manager before the second pair opens.
        TFrm_Clt_PicFile1 m;
        openManager(m, 1, static_cast<int>(staff));
        auto v = openViewer(m, 0);
        // openViewer took the kind from the manager, and the export right depends on it.
        EXPECT_EQ(v->ReferKind, 1);
        BoxAnswer refused;
        refused.expect();
        v->ToolButton5->trigger();
        ASSERT_TRUE(WaitFor([&] { return refused.seen; }));
        EXPECT_EQ(refused.text, QStringLiteral("操作被阻止！\r\n原因：您没有此项权限！\r\n"
                                               "建议：请联系管理员在基础数据->员工资料->员工图文中添加【导出】权限！"));
        // The refusal comes before any file is written. No save dialog is answered in this half.
        EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
    }
    // The same employee and the same button, now on a house: only the kind differs, and the export
    // goes through.
    TFrm_Clt_PicFile1 m;
    openManager(m, 0, house);
    auto v = openViewer(m, 0);
    const QString target = dir.filePath(QStringLiteral("门厅.png"));
    SaveAnswer save(target);
    v->ToolButton5->trigger();
    EXPECT_TRUE(save.seen);
    // Stored as a JPEG and saved under a .png name, the picture keeps its size.
    EXPECT_EQ(QImage(target).size(), QSize(160, 120));
}
