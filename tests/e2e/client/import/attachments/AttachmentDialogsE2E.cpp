// The upload dialog and the bulk import against the real server: files chosen, uploaded and
// stored unchanged (pictures with their smaller pictures), failed rows sent again, descriptions
// changed in edit mode, files attached to the owners their names carry.
#include <gtest/gtest.h>

#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <fstream>
#include <sstream>

#include "client/core/jobs/Closures.h"
#include "client/core/jobs/ReadRefusalBoxes.h"
#include "client/import/attachments/AttachmentRows.h"
#include "client/import/attachments/Clt_InputFile1.h"
#include "client/import/attachments/Clt_PicFile3.h"
#include "client/platform/widgets/grid/DataGrid.h"
#include "tests/support/client/BoxAnswer.h"
#include "tests/support/client/Screenshot.h"
#include "tests/support/client/WindowWaits.h"
#include "tests/support/e2e/RealServer.h"
#include "tests/support/pictures/TestPictures.h"

using namespace qv;
using namespace qv::test;

namespace {

// Runs the upload dialogs against a live server and checks both ends of a transfer. A test writes
// files into a temporary directory, hands them to the dialog through choose(), presses the
// dialog's own buttons and waits until it is idle. It then compares the upload state of the grid
// rows with the aa_picfile records and with the bytes in the server's attachment directory. The
// chosen files are a static setting of the dialog class, so TearDown clears it before the server
// goes away.
class AttachmentDialogsE2E : public LoggedInServerTest {
protected:
    void SetUp() override {
        LoggedInServerTest::SetUp();
        // A fatal failure in the base SetUp returns from that function alone, so it is asked for
        // here before the rest goes on.
        if (HasFatalFailure()) return;
        ASSERT_TRUE(dir.isValid());
    }
    void TearDown() override {
        // The setting is static and outlives the dialog; left in place, it would hand this test's
        // files to the next one.
        AttachmentListDialog::SetChosenFilesForTest({});
        LoggedInServerTest::TearDown();
    }
    // The file is closed when f goes out of scope, so its bytes are on disk before the dialog
    // reads the returned path. EXPECT is used because ASSERT cannot stand in a function that
    // returns a value.
    QString write(const QString& name, const std::string& bytes) {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes.data(), static_cast<qint64>(bytes.size()));
        return path;
    }
    // Reads a file by its stored name, from the directory of the logged-in account. A missing file
    // gives an empty string, so a comparison with real content fails and a test for "not empty"
    // also proves that the file exists.
    std::string storedBytes(const QString& name) {
        std::ifstream in(server->dataDir() / "attachments" / std::to_string(server->accountId()) / name.toStdString(),
                         std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // Both texts go into the SQL as they are, so they must not contain a single quote. The result
    // serves as the owner's key in the dialogs and in the checks.
    int64_t addHouse(const std::string& code, const std::string& name) {
        return server->insert("INSERT INTO aa_house(name, tablecode, useflag, departmentid) VALUES('" + name + "', '" + code +
                              "', 0, 1)");
    }
    // The states come in grid order, so comparing the whole vector checks the number of rows and
    // their order too.
    static std::vector<int> States(AttachmentListDialog& d) {
        std::vector<int> out;
        for (int r = 0; r < d.FDM_Master1.recordCount(); ++r) out.push_back(AttachmentAt(d.FDM_Master1, r).upstatus);
        return out;
    }
    // This also holds before a click has started any work. Waits after a save therefore join it
    // with a changed state, and choose() joins it with a grown row count.
    static bool Idle(AttachmentListDialog& d) {
        return RunningJobCount(&d) == 0 && d.isEnabled() && NoModal() && !d.ProgressBar1->isVisible();
    }
    // Stands in for the user's choice in the file window. The list must add at least one row, or
    // the wait runs out. A failed ASSERT leaves this helper but not the test, so callers that
    // depend on the exact number of rows check it themselves.
    void choose(AttachmentListDialog& d, const QStringList& files) {
        // The lambda holds its own copy of the list, because the setting stays in force after this
        // function has returned.
        AttachmentListDialog::SetChosenFilesForTest([files] { return files; });
        const int before = d.FDM_Master1.recordCount();
        QTest::mouseClick(d.SpBtAdd, Qt::LeftButton);
        ASSERT_TRUE(WaitFor([&] { return Idle(d) && d.FDM_Master1.recordCount() > before; }));
    }
    QTemporaryDir dir;
};

}  // namespace

// Takes four files through two saves. The first save leaves three done and one failed; the second
// has a fresh copy and the failed row to send. The database count after each save shows what
// really arrived.
TEST_F(AttachmentDialogsE2E, AddModeUploadsFilesAndSendsFailedRowsAgain) {
    const int64_t house = addHouse("AD-1", "图文对话业主");
    const std::string photo = MakeJpeg(900, 600, 4), pdf = "%PDF-1.4 report";
    // The upper-case extension must still count as a picture: the l_ and s_ copies checked further
    // down exist for this file.
    const QString photoPath = write(QStringLiteral("a.JPG"), photo), pdfPath = write(QStringLiteral("report.pdf"), pdf);
    // An extension longer than a stored name may carry is cut to the server's rule and uploads.
    const QString longPath = write(QStringLiteral("long.extension-far-too-long"), "x");
    const QString refusedPath = write(QStringLiteral("refused.txt"), "y");

    TFrm_Clt_PicFile3 d;
    d.ReferKind = 0;
    // Owner and mode are in place before show(), after which the dialog opens its grid. Master and
    // detail carry the same key because the record is the house itself.
    d.ReferMasterId = d.ReferDetailId = static_cast<int>(house);
    d.AttachmentMode = 0;
    d.show();
    ASSERT_TRUE(WaitFor([&] { return d.FDM_Master1.isOpen() && Idle(d); }));
    EXPECT_EQ(d.windowTitle(), QStringLiteral("编辑图文"));
    EXPECT_EQ(d.Label1->text(), QStringLiteral("    说明：可批量新增或修改业主图文！"));
    EXPECT_FALSE(d.SpeedButton1->isEnabled()) << "no camera window is registered";
    EXPECT_GE(d.width(), 835);
    EXPECT_GE(d.height(), 500);
    // One comparison of the whole list pins the captions and the order of the columns.
    std::vector<QString> captions;
    for (const auto& c : d.cxGrid1->columns()) captions.push_back(c.caption);
    EXPECT_EQ(captions, (std::vector<QString>{QStringLiteral("状态"), QStringLiteral("默认"), QStringLiteral("名称"),
                                              QStringLiteral("备注"), QStringLiteral("类型"), QStringLiteral("大小"),
                                              QStringLiteral("路径"), QStringLiteral("保密")}));

    choose(d, {photoPath, pdfPath, longPath, refusedPath});
    ASSERT_EQ(d.FDM_Master1.recordCount(), 4);
    // A row the server refuses (a stored name not of its form) stays failed and is sent again.
    d.FDM_Master1.moveTo(3);
    // moveTo(3) counts from zero, so the row changed is refused.txt. The new value is set between
    // edit() and post(), which puts it into the row that the save will read.
    d.FDM_Master1.edit();
    d.FDM_Master1.field("filename").setString("{refused}.txt");
    d.FDM_Master1.post();
    SaveShot(&d, QStringLiteral("Clt_PicFile3_add_waiting"));

    QTest::mouseClick(d.BitBtn4, Qt::LeftButton);
    // Waiting for idle as well as for a change matters: the first finished row already alters the
    // vector while others may still be on their way.
    ASSERT_TRUE(WaitFor([&] { return Idle(d) && States(d) != std::vector<int>{0, 0, 0, 0}; }));
    EXPECT_EQ(States(d), (std::vector<int>{kUploadDone, kUploadDone, kUploadDone, kUploadFailed}));
    EXPECT_TRUE(d.AttachmentsChanged);
    const Attachment a = AttachmentAt(d.FDM_Master1, 0), b = AttachmentAt(d.FDM_Master1, 1),
                     cut = AttachmentAt(d.FDM_Master1, 2);
    EXPECT_EQ(storedBytes(a.filename), photo);
    EXPECT_EQ(storedBytes(b.filename), pdf);
    EXPECT_EQ(storedBytes(cut.filename), "x");
    // A stored name is a GUID in braces, 38 characters, followed by the extension, so substr from
    // 39 gives the extension. ".extension-far-too-long" is cut to its first 20 characters,
    // ".extension-far-too-l", in both filetype and filename, while username keeps the full name.
    EXPECT_EQ(server->scalar("SELECT filetype || '|' || substr(filename, 39) || '|' || username FROM aa_picfile "
                             "WHERE filename = '" + cut.filename.toStdString() + "'"),
              ".extension-far-too-l|.extension-far-too-l|long.extension-far-too-long");
    // The picture's two smaller copies lie beside it under the same stored name with a prefix.
    EXPECT_FALSE(storedBytes(QStringLiteral("l_") + a.filename).empty());
    EXPECT_FALSE(storedBytes(QStringLiteral("s_") + a.filename).empty());
    // Three and not four: the refused row left no record behind.
    EXPECT_EQ(server->scalar("SELECT count(*) FROM aa_picfile WHERE refermasterid = " + std::to_string(house)), "3");

    // A copy gets its own stored file; the second save sends only the copy and the failed row.
    d.FDM_Master1.moveTo(0);
    // The button copies the current row, hence the move to row 0. The copy is appended as row 4
    // and starts out waiting.
    QTest::mouseClick(d.SpeedButton3, Qt::LeftButton);
    ASSERT_EQ(d.FDM_Master1.recordCount(), 5);
    SaveShot(&d, QStringLiteral("Clt_PicFile3_add_states"));
    QTest::mouseClick(d.BitBtn4, Qt::LeftButton);
    // The other rows had their states before this save, so the copy in row 4 is the one whose
    // change shows that the save ran. Index 4 is valid because five rows were asserted above.
    ASSERT_TRUE(WaitFor([&] { return Idle(d) && States(d)[4] != kUploadWaiting; }));
    // Row 3 still carries the refused name, so sending it again fails again.
    EXPECT_EQ(States(d), (std::vector<int>{kUploadDone, kUploadDone, kUploadDone, kUploadFailed, kUploadDone}));
    const Attachment copy = AttachmentAt(d.FDM_Master1, 4);
    EXPECT_NE(copy.filename, a.filename);
    EXPECT_EQ(storedBytes(copy.filename), photo);
    // Three records from the first save and one for the copy make four.
    EXPECT_EQ(server->scalar("SELECT count(*) FROM aa_picfile WHERE refermasterid = " + std::to_string(house)), "4");

    // 清空 keeps the uploaded rows.
    BoxAnswer answer;
    // The answer is prepared before the click, since the box may come up while the click is still
    // being handled.
    answer.expect(QMessageBox::Yes);
    QTest::mouseClick(d.SpeedButton4, Qt::LeftButton);
    ASSERT_TRUE(WaitFor([&] { return answer.seen && NoModal(); }));
    EXPECT_EQ(answer.text, QStringLiteral("是否确定清空数据？"));
    // Of five rows the failed one goes, and the four finished ones stay.
    EXPECT_EQ(States(d), (std::vector<int>{kUploadDone, kUploadDone, kUploadDone, kUploadDone}));
    d.close();
}

// The attachment exists as a database row without a file on disk. The save still ends as done, so
// changing a description does not depend on the stored file.
TEST_F(AttachmentDialogsE2E, EditModeChangesDescriptionsWithTheAddButtonsHidden) {
    const int64_t house = addHouse("AD-2", "图文修改业主");
    const QString stored = QStringLiteral("{6F9619FF-8B86-D011-B42D-00C04FC96401}.jpg");
    const int64_t id = server->insert("INSERT INTO aa_picfile(referbilltype, refermasterid, referdetailid, username, filename, "
                                      "filetype, filesize, showflag, defaultflag, bm, upstatus) VALUES(0, " +
                                      std::to_string(house) + ", " + std::to_string(house) + ", '旧.jpg', '" +
                                      stored.toStdString() + "', '.jpg', '1K', 1, 1, 0, 0)");
    TFrm_Clt_PicFile3 d;
    d.ReferKind = 0;
    d.ReferMasterId = d.ReferDetailId = static_cast<int>(house);
    d.AttachmentMode = 1;
    // Picks the row by its key; the wait below expects exactly one record.
    d.ListCondition = QStringLiteral(" picfileid=") + QString::number(id);
    d.show();
    ASSERT_TRUE(WaitFor([&] { return d.FDM_Master1.isOpen() && d.FDM_Master1.recordCount() == 1 && Idle(d); }));
    for (QToolButton* b : {d.SpBtAdd, d.SpeedButton1, d.SpeedButton3, d.SpeedButton2, d.SpeedButton4})
        EXPECT_FALSE(b->isVisible()) << b->objectName().toStdString();
    EXPECT_TRUE(d.BitBtn4->isVisible());
    d.FDM_Master1.moveTo(0);
    d.FDM_Master1.edit();
    // The apostrophe checks that the text survives the way into the database, where a quote put
    // into SQL unescaped would end the string early.
    d.FDM_Master1.field("remark").setString("门'口");
    d.FDM_Master1.field("bm").setBoolean(true);
    d.FDM_Master1.post();
    SaveShot(&d, QStringLiteral("Clt_PicFile3_edit"));
    QTest::mouseClick(d.BitBtn4, Qt::LeftButton);
    ASSERT_TRUE(WaitFor([&] { return Idle(d) && States(d)[0] != kUploadWaiting; }));
    EXPECT_EQ(States(d)[0], kUploadDone);
    // One string holds the three results: the remark with its apostrophe, the boolean stored as 1,
    // and the stored name untouched by the edit.
    EXPECT_EQ(server->scalar("SELECT remark || '|' || bm || '|' || filename FROM aa_picfile WHERE picfileid = " +
                             std::to_string(id)),
              "门'口|1|" + stored.toStdString());
    d.close();
}

// The first two runs are stopped by a hint, one with no files and one with no separator. The third
// run matches: A101-1.jpg split at "-" gives A101, the code of the house, while Z999-1.jpg gives
// Z999, which no house added here carries, so that row fails.
TEST_F(AttachmentDialogsE2E, BulkImportAttachesFilesToTheOwnersTheirNamesCarry) {
    const int64_t house = addHouse("A101", "导入对话业主");
    const std::string photo = MakeJpeg(300, 200, 6);
    const QString matched = write(QStringLiteral("A101-1.jpg"), photo), unmatched = write(QStringLiteral("Z999-1.jpg"), photo);

    // No owner is set here, unlike in the upload dialog, because the file names decide it.
    TFrm_Clt_InputFile1 d;
    d.show();
    ASSERT_TRUE(WaitFor([&] { return d.FDM_Master1.isOpen() && Idle(d); }));
    EXPECT_EQ(d.windowTitle(), QStringLiteral("导入业主图文"));
    EXPECT_EQ(d.Label1->text(), QStringLiteral("    说明：通过文件数据快速导入到系统中！如匹配成功，则添加到相应的业主中！"));
    EXPECT_EQ(d.BoxPrintStyle1->currentText(), QStringLiteral("业主编号"));
    EXPECT_FALSE(d.BoxPrintStyle2->isVisible());
    EXPECT_EQ(d.BoxPrintStyle2->currentIndex(), 1);
    // This window does not create the camera and copy buttons at all, so code shared with the
    // upload dialog has to allow for null pointers here.
    EXPECT_EQ(d.SpeedButton1, nullptr);
    EXPECT_EQ(d.SpeedButton3, nullptr);

    BoxAnswer hint;
    hint.expect();
    QTest::mouseClick(d.BitBtn4, Qt::LeftButton);
    ASSERT_TRUE(WaitFor([&] { return hint.seen && NoModal(); }));
    EXPECT_EQ(hint.text, QStringLiteral("请选择图文！"));

    choose(d, {matched, unmatched});
    // The choice at index 2 splits the name, so it needs a separator, and Edit1 is still blank.
    d.BoxPrintStyle1->setCurrentIndex(2);
    // The same object is armed a second time; the wait and the text check below depend on it
    // reporting the new box and not the first one.
    hint.expect();
    QTest::mouseClick(d.BitBtn4, Qt::LeftButton);
    ASSERT_TRUE(WaitFor([&] { return hint.seen && NoModal(); }));
    EXPECT_EQ(hint.text, QStringLiteral("分隔符不能为空！"));
    // The separator is checked before anything is sent, so both rows are still in their starting
    // state.
    EXPECT_EQ(States(d), (std::vector<int>{0, 0}));

    TypeText(d.Edit1, QStringLiteral("-"));
    QTest::mouseClick(d.BitBtn4, Qt::LeftButton);
    ASSERT_TRUE(WaitFor([&] { return Idle(d) && States(d) != std::vector<int>{0, 0}; }));
    EXPECT_EQ(States(d), (std::vector<int>{kUploadDone, kUploadFailed}));
    SaveShot(&d, QStringLiteral("Clt_InputFile1_after_run"));
    // The house is new in this test, so the one name found under it belongs to the matched file.
    const std::string stored = server->scalar("SELECT filename FROM aa_picfile WHERE refermasterid = " + std::to_string(house));
    EXPECT_EQ(storedBytes(QString::fromStdString(stored)), photo);
    d.close();
}

// 导入业主图文 for an operator holding only its own right: the grid opens and 添加 lists the
// files, then the import attaches them. Without the right the refused read says why in a box
// instead of leaving the grid empty without a word.
TEST_F(AttachmentDialogsE2E, TheBulkImportWorksWithItsOwnRightAndARefusedReadSaysWhy) {
    // Has to be in place before the refused read further down, and is taken back at the end so
    // that later tests run without it.
    InstallReadRefusalBoxes();
    const int64_t house = addHouse("B202", "只有导入权限的业主");
    // The name without its extension is the whole owner code, so the window's default matching
    // works and no separator is needed.
    const QString file = write(QStringLiteral("B202.jpg"), MakeJpeg(200, 150, 3));
    NewStaff importer{"imp-only", "导入员", "DRY", "Imp-pw-1", {"0101303"}};
    NewStaff nobody{"imp-none", "无权限员", "WQX", "Non-pw-1", {}};
    ASSERT_GT(server->addStaff(importer), 0);
    ASSERT_GT(server->addStaff(nobody), 0);

    // loginAs gives back an error text, so an empty string means that the login succeeded.
    ASSERT_EQ(server->loginAs(QStringLiteral("imp-only"), QStringLiteral("Imp-pw-1")), QString());
    {
        // No box is expected in this block. The answer is armed all the same, so that an
        // unexpected box is recorded and its text appears in the failure below.
        BoxAnswer box;
        box.expect();
        TFrm_Clt_InputFile1 d;
        d.show();
        ASSERT_TRUE(WaitFor([&] { return d.FDM_Master1.isOpen() && Idle(d); }));
        choose(d, {file});
        ASSERT_EQ(d.FDM_Master1.recordCount(), 1);
        SaveShot(&d, QStringLiteral("Clt_InputFile1_import_right_only"));
        SaveShot(&d, QStringLiteral("Clt_InputFile1_import_right_only_screen"), ShotOf::Screen);
        QTest::mouseClick(d.BitBtn4, Qt::LeftButton);
        ASSERT_TRUE(WaitFor([&] { return Idle(d) && States(d) != std::vector<int>{0}; }));
        EXPECT_EQ(States(d), std::vector<int>{kUploadDone});
        EXPECT_FALSE(box.seen) << box.text.toStdString();
        d.close();
    }
    EXPECT_EQ(server->scalar("SELECT count(*) FROM aa_picfile WHERE refermasterid = " + std::to_string(house)), "1");

    ASSERT_EQ(server->loginAs(QStringLiteral("imp-none"), QStringLiteral("Non-pw-1")), QString());
    {
        BoxAnswer box;
        // Armed before show(), because the read that gets refused starts with the window.
        box.expect();
        TFrm_Clt_InputFile1 d;
        d.show();
        // The grid never opens for this operator, so the wait goes by the box instead of isOpen().
        ASSERT_TRUE(WaitFor([&] { return box.seen && Idle(d); }));
        EXPECT_TRUE(box.text.startsWith(QStringLiteral("操作被阻止！"))) << box.text.toStdString();
        EXPECT_FALSE(d.FDM_Master1.isOpen());
        d.close();
    }
    RemoveReadRefusalBoxes();
}
