// The document viewers opened from the attachment manager over files uploaded to the real
// server: LibreOffice-made PDF, DOC, DOCX and RTF files of one fixture, text files in several
// encodings and HTML; a stored file missing on the server; 刷新 fetching again.
#include <gtest/gtest.h>

#include <QAction>
#include <QDateTime>
#include <QFile>
#include <QPdfDocument>
#include <QPdfPageNavigator>
#include <QPdfSelection>
#include <QPointer>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTabBar>
#include <QTableView>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <filesystem>
#include <fstream>

#include "client/core/jobs/Closures.h"
#include "client/core/session/Globals.h"
#include "client/core/text/TextUtils.h"
#include "client/import/attachments/Clt_PicFile1.h"
#include "client/import/attachments/Clt_PicFileDoc.h"
#include "client/import/attachments/Clt_PicFileExcel.h"
#include "client/import/attachments/Clt_PicFilePDF.h"
#include "client/import/attachments/DocumentViewers.h"
#include "client/platform/documents/RichText.h"
#include "client/platform/spreadsheet/XlsWriter.h"
#include "client/platform/spreadsheet/XlsxWriter.h"
#include "common/Base64.h"
#include "common/protocol/Methods.h"
#include "tests/support/client/Screenshot.h"
#include "tests/support/client/WindowWaits.h"
#include "tests/support/documents/SofficeDocs.h"
#include "tests/support/e2e/RealServer.h"

using namespace qv;
using namespace qv::test;

namespace {

// Uploads files to a real server, opens them from the attachment manager by double-click and
// checks what the viewer shows. Each server test stores its bytes with upload() and passes a check
// to viewFromManager(), which runs it inside the modal viewer and then closes that window. The
// bytes are LibreOffice fixtures, workbooks from the program's own writers, or hand-made and
// damaged data. Viewers are registered for the whole process, so the tests that work with an Excel
// viewer take it out again at their end. Two tests at the end need no server: one for column
// letters, one for the PDF size limit.
QByteArray ReadAll(const QString& path) {
    QFile f(path);
    // A file that cannot be opened gives the same empty result as an empty file.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class DocumentViewersE2E : public LoggedInServerTest {
protected:
    void SetUp() override {
        LoggedInServerTest::SetUp();
        if (HasFatalFailure()) return;
        // Kept before it is overwritten, because gExeDir outlives the test; TearDown puts it back.
        savedExeDir = gExeDir;
        gExeDir = QStringLiteral(QV_BIN_DIR);
        // The result of insert() is used as the new owner's id. The name and code given here are
        // the ones CheckLayout expects in the details panel.
        house = static_cast<int>(server->insert(
            "INSERT INTO aa_house(name, tablecode, useflag, departmentid) VALUES('浏览业主', 'VW-1', 0, 1)"));
        ASSERT_GT(house, 0);
        // Done for each test, since the workbook tests remove the Excel viewer when they finish.
        RegisterDocumentViewers();
    }
    void TearDown() override {
        gExeDir = savedExeDir;
        LoggedInServerTest::TearDown();
    }
    // The LibreOffice-made fixture (the build makes them; scripts/setup installs LibreOffice).
    QByteArray Made(const QString& ext) {
        const QString path = qvtest::SofficeFixture(ext);
        // EXPECT and not ASSERT, because ASSERT cannot be used in a function that returns a value.
        // The caller gets an empty array and has to check for it.
        EXPECT_FALSE(path.isEmpty()) << "no LibreOffice-made fixture." << ext.toStdString();
        return path.isEmpty() ? QByteArray() : ReadAll(path);
    }
    // Uploads one attachment of the owner as the upload dialog does; its stored name.
    QString upload(const QString& username, const QString& type, const QByteArray& bytes, const QString& remark = {}) {
        Attachment a;
        // openManager asks for the same kind 0 and the same owner id as master and detail, so
        // these values must be changed together.
        a.referbilltype = 0;
        a.refermasterid = a.referdetailid = house;
        a.username = username;
        // The stored name is a fresh GUID plus the type, so two files with the same visible name
        // do not overwrite each other on the server.
        a.filename = NewGuidString() + type;
        a.filetype = type;
        a.showflag = 0;
        a.remark = remark;
        // The size is rounded up to whole K: 1 byte and 1024 bytes both give 1K, 1025 bytes give
        // 2K. The tests build the size they expect by the same rule.
        a.filesize = QStringLiteral("%1K").arg((bytes.size() + 1023) / 1024);
        HttpClient http;
        const auto reply = PostRequest(http, MethodPath(method::kPostFile),
                                       PostFileAddBody(a, {0, house, house}, QString::fromStdString(Base64EncodeLines(bytes.toStdString())),
                                                       QDateTime::currentDateTime()));
        EXPECT_TRUE(reply);
        if (reply) {
            // An empty msg is success. A reply without any msg becomes "?" and therefore fails
            // too.
            EXPECT_EQ(ResultText(*reply, "msg").value_or(QStringLiteral("?")), QString());
        }
        return a.filename;
    }
    // A window counts as idle when none of its jobs is running and it accepts input again.
    static bool Idle(QWidget* w) { return RunningJobCount(w) == 0 && w->isEnabled(); }
    void openManager(TFrm_Clt_PicFile1& m) {
        m.ReferKind = 0;
        m.ReferMasterId = m.ReferDetailId = house;
        m.show();
        // An open table is not enough: jobs may still run, a modal window may be up, or the
        // thumbnail view may have its updates switched off. A double-click sent then could miss
        // its cell.
        ASSERT_TRUE(WaitFor([&] { return m.FDM_Master1.isOpen() && Idle(&m) && NoModal() && m.ImageEnMView1->updatesEnabled(); }));
    }
    // Gives the place of a file among the thumbnails, which is also its row in the view, or -1 if
    // it is not listed. With equal names the first one is taken.
    int rowOf(const TFrm_Clt_PicFile1& m, const QString& username) {
        const auto infos = m.ThumbnailInfos();
        for (size_t i = 0; i < infos.size(); ++i)
            if (infos[i].username == username) return static_cast<int>(i);
        return -1;
    }
    // Double-clicks the thumbnail and runs `check` on the viewer once its first load ended;
    // the viewer is closed with Esc afterwards.
    template <typename Viewer>
    void viewFromManager(const QString& username, const std::function<void(Viewer&)>& check) {
        TFrm_Clt_PicFile1 m;
        openManager(m);
        // A failed ASSERT in openManager returns only from openManager, so it has to be noticed
        // here before the list is used.
        if (HasFatalFailure()) return;
        const int row = rowOf(m, username);
        ASSERT_GE(row, 0) << username.toStdString();
        bool ran = false;
        // Must be set before the double-click: the viewer is modal, so the code after the click
        // may not run until the window has been closed from inside this handler.
        OnNextModal([&](QWidget* modal) {
            // The cast gives null if another kind of window opened; the message then names the
            // class that came instead.
            auto* v = qobject_cast<Viewer*>(modal);
            EXPECT_NE(v, nullptr) << modal->metaObject()->className();
            if (v) {
                // The check runs only after the first load has ended. A load that failed has to
                // count as well, otherwise the test with the missing file would never get this
                // far.
                if (WaitFor([&] { return v->LoadsDone() >= 1 && Idle(v); })) check(*v);
                else ADD_FAILURE() << "the viewer did not load";
            }
            // Reached after a failure too, and Esc goes to whatever window opened. A wrong window
            // left open would keep the wait below from ending before its time limit.
            ran = true;
            QTest::keyClick(modal, Qt::Key_Escape);
        });
        const QRect cell = m.ImageEnMView1->visualRect(m.Thumbs.index(row, 0));
        DoubleClickAt(m.ImageEnMView1->viewport(), cell.center());
        // Both conditions are needed: before the viewer appears there is no modal window either,
        // so NoModal() alone could be true too early.
        ASSERT_TRUE(WaitFor([&] { return ran && NoModal(); }, 120000));
        // The manager's table still holds every row, the viewed one current.
        EXPECT_EQ(m.FDM_Master1.recordCount(), static_cast<int>(m.ThumbnailInfos().size()));
        EXPECT_EQ(QString::fromStdString(m.FDM_Master1.field("username").asString()), username);
    }
    // Where the server keeps an upload: a folder per account under attachments, with the stored
    // name and not the visible one. Tests use it to delete or rewrite a file without going through
    // the server.
    std::filesystem::path storedPath(const QString& storedName) {
        return server->dataDir() / "attachments" / std::to_string(server->accountId()) / storedName.toStdString();
    }

    // The value of gExeDir from before the test.
    QString savedExeDir;
    // Id of the owner to whom all uploads of a test belong.
    int house = 0;
};

// The shared layout: the paging buttons hidden, 刷新 and 退出 shown, the details panel.
void CheckLayout(TFrm_Clt_PicFileViewer& v, const QString& username, const QString& remark, const QString& size) {
    QStringList shown;
    // Collects only what is visible, with "|" for a separator, so the comparison also catches an
    // extra button, a stray separator or a changed order.
    for (QAction* a : v.ToolBar1->actions())
        if (a->isVisible()) shown << (a->isSeparator() ? QStringLiteral("|") : a->text());
    EXPECT_EQ(shown, (QStringList{QStringLiteral("刷新"), QStringLiteral("|"), QStringLiteral("    退出    ")}));
    for (QAction* a : {v.ToolButton1, v.ToolButton2, v.ToolButton3, v.ToolButton6}) EXPECT_FALSE(a->isVisible());
    EXPECT_EQ(v.ToolButton1->text(), QStringLiteral("首张(&F)"));
    EXPECT_EQ(v.ToolButton6->text(), QStringLiteral("尾张(&E)"));
    EXPECT_EQ(v.RichEdit1->width(), 265);
    EXPECT_TRUE(v.RichEdit1->isReadOnly());
    EXPECT_FALSE(v.ProgressBar1->isVisible());
    EXPECT_GE(v.width(), 835);
    EXPECT_GE(v.height(), 500);
    // The panel has five pairs of label and value with an empty line between them, 14 lines in
    // all. An empty remark still keeps its line, so the lines below do not move up.
    const QStringList lines = {QStringLiteral("编号："), QStringLiteral("VW-1"), QString(), QStringLiteral("名称："),
                               QStringLiteral("浏览业主"), QString(), QStringLiteral("文件名称："), username, QString(),
                               QStringLiteral("备注："), remark, QString(), QStringLiteral("文件大小："), size};
    EXPECT_EQ(v.RichEdit1->toPlainText(), lines.join('\n'));
    // Labels in the window-text colour, values red and bold, 13 pixels.
    const QTextBlock label = v.RichEdit1->document()->findBlockByNumber(0);
    const QTextBlock value = v.RichEdit1->document()->findBlockByNumber(7);
    const QTextCharFormat lf = label.begin().fragment().charFormat();
    const QTextCharFormat vf = value.begin().fragment().charFormat();
    EXPECT_EQ(lf.foreground().color(), v.RichEdit1->palette().color(QPalette::WindowText));
    EXPECT_EQ(vf.foreground().color(), QColor(Qt::red));
    EXPECT_EQ(vf.fontWeight(), QFont::Bold);
    EXPECT_EQ(vf.font().pixelSize(), 13);
    // The cursor is back at the start after the panel has been filled.
    EXPECT_EQ(v.RichEdit1->textCursor().position(), 0);
}

// How many pixels of the widget are nearly black (text drawn on a page).
int DarkPixels(QWidget* w) {
    // grab() has the widget paint itself into an image, so other windows lying over it do not
    // matter.
    const QImage img = w->grab().toImage();
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (qGray(img.pixel(x, y)) < 80) ++n;
    return n;
}

// The format of the character at the first place of `needle` in the document.
QTextCharFormat FormatAt(QTextDocument* d, const QString& needle) {
    QTextCursor c = d->find(needle);
    // Text that is not found gives an empty format, which is neither bold nor italic, so the
    // checks for those fail.
    if (c.isNull()) return {};
    // A cursor reports the format of the character before it. One step past the start therefore
    // gives the first character of the match; at the start itself it would be the character in
    // front of it.
    c.setPosition(c.selectionStart() + 1);
    return c.charFormat();
}

}  // namespace

TEST_F(DocumentViewersE2E, PdfOpensAtFullSizeWithItsDetailsAndAgainAfterRefresh) {
    const QByteArray pdf = Made(QStringLiteral("pdf"));
    ASSERT_FALSE(pdf.isEmpty());
    upload(QStringLiteral("通知.pdf"), QStringLiteral(".pdf"), pdf, QStringLiteral("办公室发"));
    viewFromManager<TFrm_Clt_PicFilePDF>(QStringLiteral("通知.pdf"), [&](TFrm_Clt_PicFilePDF& v) {
        EXPECT_EQ(v.windowTitle(), QStringLiteral("浏览PDF文件"));
        CheckLayout(v, QStringLiteral("通知.pdf"), QStringLiteral("办公室发"), QStringLiteral("%1K").arg((pdf.size() + 1023) / 1024));
        ASSERT_EQ(v.Document.status(), QPdfDocument::Status::Ready);
        ASSERT_GE(v.Document.pageCount(), 1);
        // Only page 0 is read, so all fixture texts have to stand on the first page.
        const QString text = v.Document.getAllText(0).text();
        for (const QString& t : qvtest::FixtureTexts()) EXPECT_TRUE(text.contains(t)) << t.toStdString();
        EXPECT_EQ(v.dxPDFViewer1->zoomMode(), QPdfView::ZoomMode::Custom);
        EXPECT_EQ(v.dxPDFViewer1->zoomFactor(), 1.0);
        // A freshly opened document has no earlier place to go back to.
        EXPECT_FALSE(v.dxPDFViewer1->pageNavigator()->backAvailable());
        EXPECT_FALSE(v.LB_Waiting->isVisible());
        // The pages are rendered in the background: the text shows once they are done.
        EXPECT_TRUE(WaitFor([&] { return DarkPixels(v.dxPDFViewer1->viewport()) > 100; }));
        SaveShot(&v, QStringLiteral("Clt_PicFilePDF"));

        // 刷新: fetched again, at 100 % again after a changed zoom.
        v.dxPDFViewer1->setZoomFactor(2.0);
        v.ToolButton5->trigger();
        // viewFromManager has already waited for the first load, so a count of 2 proves that this
        // one came from 刷新.
        ASSERT_TRUE(WaitFor([&] { return v.LoadsDone() >= 2 && Idle(&v); }));
        EXPECT_EQ(v.Document.status(), QPdfDocument::Status::Ready);
        EXPECT_EQ(v.dxPDFViewer1->zoomFactor(), 1.0);
    });
}

TEST_F(DocumentViewersE2E, WordProcessingFilesShowTheFixtureTextWithBoldAndItalic) {
    struct Case {
        QString ext;
        bool formatted;  // the format carries bold and italic to the view
    };
    // For doc only the text is checked, not bold and italic.
    const std::vector<Case> cases = {{"docx", true}, {"rtf", true}, {"doc", false}};
    for (const Case& c : cases) {
        const QByteArray bytes = Made(c.ext);
        ASSERT_FALSE(bytes.isEmpty()) << c.ext.toStdString();
        const QString name = QStringLiteral("通知.") + c.ext;
        upload(name, "." + c.ext.toUpper(), bytes);  // the type's case does not matter
        viewFromManager<TFrm_Clt_PicFileDoc>(name, [&](TFrm_Clt_PicFileDoc& v) {
            EXPECT_EQ(v.windowTitle(), QStringLiteral("浏览word、rtf、txt、htm、html文件"));
            EXPECT_TRUE(v.dxRichEditControl1->isReadOnly());
            const QString text = v.dxRichEditControl1->toPlainText();
            for (const QString& t : qvtest::FixtureTexts()) EXPECT_TRUE(text.contains(t)) << c.ext.toStdString() << " " << t.toStdString();
            EXPECT_TRUE(v.LastReadError().isEmpty()) << v.LastReadError().toStdString();
            if (c.formatted) {
                EXPECT_EQ(FormatAt(v.Document(), QString::fromUtf8(qvtest::kFixtureBold)).fontWeight(), QFont::Bold) << c.ext.toStdString();
                EXPECT_TRUE(FormatAt(v.Document(), QString::fromUtf8(qvtest::kFixtureItalic)).fontItalic()) << c.ext.toStdString();
                // An ordinary word must not be bold, or a reader that made everything bold would
                // pass the check above.
                EXPECT_NE(FormatAt(v.Document(), QStringLiteral("物业")).fontWeight(), QFont::Bold) << c.ext.toStdString();
            }
            // The toolbar and details panel do not depend on the format, so one of the three is
            // enough for the layout check.
            if (c.ext == QLatin1String("docx")) {
                CheckLayout(v, name, QString(), QStringLiteral("%1K").arg((bytes.size() + 1023) / 1024));
                SaveShot(&v, QStringLiteral("Clt_PicFileDoc_docx"));
            }
        });
    }
}

TEST_F(DocumentViewersE2E, TextAndHtmlInTheirEncodingsWithoutLoadingAnything) {
    const QString text = QStringLiteral("业主须知：请于本月二十五日前缴清物业费。");
    // The encoder for UTF-16LE writes no byte order mark by default; the case that needs one puts
    // it in front by hand.
    QStringEncoder gb("GB18030"), u16("UTF-16LE");
    struct Case {
        QString name;
        QByteArray bytes;
        QString shown;
    };
    // Built as UTF-8 here and encoded as GB18030 in the list below, which fits the gbk named in
    // its header because GB18030 contains GBK. One picture names a local file and the other an
    // address on this machine, so both kinds of loading are covered.
    const QByteArray html = QStringLiteral("<html><head><meta charset=\"gbk\"></head><body><p><b>%1</b></p>"
                                           "<img src=\"file:///etc/hostname\"><img src=\"http://127.0.0.1:9/x.png\">"
                                           "<a href=\"http://example.invalid\">链接</a></body></html>").arg(text).toUtf8();
    // Two cases carry a byte order mark, EF BB BF for UTF-8 and FF FE for UTF-16LE. The plain and
    // the GB18030 text files have none, so their encoding has to be found from the bytes alone.
    const std::vector<Case> cases = {
        {QStringLiteral("须知.txt"), text.toUtf8(), text},
        {QStringLiteral("须知-bom.TXT"), QByteArray("\xEF\xBB\xBF") + text.toUtf8(), text},
        {QStringLiteral("须知-u16.txt"), QByteArray("\xFF\xFE") + QByteArray(u16.encode(text)), text},
        {QStringLiteral("须知-gb.txt"), QByteArray(gb.encode(text)), text},
        {QStringLiteral("须知.htm"), QByteArray(QStringEncoder("GB18030").encode(QString::fromUtf8(html))), text + "链接"},
    };
    // The type is whatever follows the last dot, so one file is stored with .TXT in capitals.
    for (const Case& c : cases) upload(c.name, "." + c.name.section('.', -1), c.bytes);
    for (const Case& c : cases) {
        viewFromManager<TFrm_Clt_PicFileDoc>(c.name, [&](TFrm_Clt_PicFileDoc& v) {
            // The pictures the HTML names stay empty places (U+FFFC).
            QString shown = v.dxRichEditControl1->toPlainText().trimmed();
            // Line breaks go as well, because the paragraph, the picture places and the link may
            // fall on separate lines; what is left is the bare text.
            shown.remove(QChar::ObjectReplacementCharacter).remove(QLatin1Char('\n'));
            EXPECT_EQ(shown, c.shown) << c.name.toStdString();
            if (c.name == QStringLiteral("须知.txt")) SaveShot(&v, QStringLiteral("Clt_PicFileDoc_txt"));
            if (c.name == QStringLiteral("须知.htm")) {
                // Shown again with every resource request recorded: asked for, never loaded.
                QStringList asked;
                // The recorder only notes the address and supplies no data. It refers to the local
                // list, so it has to be removed before that list goes out of scope.
                v.Document()->onResourceRequest = [&](int, const QUrl& url) { asked << url.toString(); };
                v.ToolButton5->trigger();
                ASSERT_TRUE(WaitFor([&] { return v.LoadsDone() >= 2 && Idle(&v); }));
                (void)v.Document()->size();  // lays the pictures out
                // The requests prove that the pictures really are in the document; without this,
                // the check for missing resources would also pass if the reader had dropped them.
                EXPECT_TRUE(asked.contains(QStringLiteral("file:///etc/hostname"))) << asked.join(' ').toStdString();
                EXPECT_TRUE(asked.contains(QStringLiteral("http://127.0.0.1:9/x.png"))) << asked.join(' ').toStdString();
                // Removed before the loop: resource() can ask again for something the document
                // does not hold, and the list could then grow while it is being read.
                v.Document()->onResourceRequest = nullptr;
                for (const QString& a : asked)
                    EXPECT_TRUE(v.Document()->resource(QTextDocument::ImageResource, QUrl(a)).isNull()) << a.toStdString();
            }
        });
    }
}

TEST_F(DocumentViewersE2E, AMissingStoredFileLeavesTheViewEmptyWithItsDetails) {
    const QString stored = upload(QStringLiteral("丢失.docx"), QStringLiteral(".docx"), "PK\x03\x04 short", QStringLiteral("已删"));
    // Only the file on disk goes; the attachment's record stays, so the manager still lists it and
    // the details can be shown.
    std::filesystem::remove(storedPath(stored));
    const QString txt = upload(QStringLiteral("刷新.txt"), QStringLiteral(".txt"), QStringLiteral("第一版").toUtf8());
    viewFromManager<TFrm_Clt_PicFileDoc>(QStringLiteral("丢失.docx"), [&](TFrm_Clt_PicFileDoc& v) {
        // The content is empty while the panel below still has name and remark, which come from
        // the record and not from the file.
        EXPECT_TRUE(v.dxRichEditControl1->toPlainText().isEmpty());
        EXPECT_TRUE(v.RichEdit1->toPlainText().contains(QStringLiteral("丢失.docx")));
        EXPECT_TRUE(v.RichEdit1->toPlainText().contains(QStringLiteral("已删")));
    });
    // 刷新 fetches the stored file again and replaces what was shown.
    viewFromManager<TFrm_Clt_PicFileDoc>(QStringLiteral("刷新.txt"), [&](TFrm_Clt_PicFileDoc& v) {
        EXPECT_EQ(v.dxRichEditControl1->toPlainText(), QStringLiteral("第一版"));
        {
            // The inner block closes the stream, so the new text is fully written before 刷新 asks
            // for it. The stored name stays the same and only the bytes change.
            std::ofstream out(storedPath(txt), std::ios::binary | std::ios::trunc);
            out << QStringLiteral("第二版").toStdString();
        }
        v.ToolButton5->trigger();
        ASSERT_TRUE(WaitFor([&] { return v.LoadsDone() >= 2 && Idle(&v); }));
        EXPECT_EQ(v.dxRichEditControl1->toPlainText(), QStringLiteral("第二版"));
    });
}

TEST_F(DocumentViewersE2E, HostileFilesGiveAnEmptyOrPartialView) {
    // A valid start in code page 936 with two characters of text, followed by 100000 groups that
    // are opened and never closed. A reader that called itself for each group would need a very
    // deep stack.
    QByteArray deep = "{\\rtf1\\ansi\\ansicpg936 " + QByteArray(QStringEncoder("GB18030").encode(QStringLiteral("开头")));
    for (int i = 0; i < 100000; ++i) deep += "{";
    const QByteArray pdf = Made(QStringLiteral("pdf"));
    struct Case {
        QString name;
        QByteArray bytes;
    };
    // The first third of a PDF lacks the tables at its end, the .doc really holds a PDF, and the
    // .docx is 3000 equal bytes with no zip signature.
    const std::vector<Case> cases = {
        {QStringLiteral("截断.pdf"), pdf.left(pdf.size() / 3)},
        {QStringLiteral("假的.doc"), pdf},
        {QStringLiteral("嵌套.rtf"), deep},
        {QStringLiteral("乱码.docx"), QByteArray(3000, '\x7f')},
    };
    for (const Case& c : cases) upload(c.name, "." + c.name.section('.', -1), c.bytes);
    viewFromManager<TFrm_Clt_PicFilePDF>(QStringLiteral("截断.pdf"), [](TFrm_Clt_PicFilePDF& v) {
        // Whether the rest can be opened is left open; what matters is that the document does not
        // stay in the loading state.
        EXPECT_NE(v.Document.status(), QPdfDocument::Status::Loading);
    });
    viewFromManager<TFrm_Clt_PicFileDoc>(QStringLiteral("假的.doc"), [](TFrm_Clt_PicFileDoc& v) {
        EXPECT_TRUE(v.dxRichEditControl1->toPlainText().isEmpty());
        // The view is empty because reading failed, and the viewer keeps the reason.
        EXPECT_FALSE(v.LastReadError().isEmpty());
    });
    viewFromManager<TFrm_Clt_PicFileDoc>(QStringLiteral("嵌套.rtf"), [](TFrm_Clt_PicFileDoc& v) {
        // Text read before the nesting began is kept, not thrown away with the rest.
        EXPECT_EQ(v.dxRichEditControl1->toPlainText(), QStringLiteral("开头"));
    });
    viewFromManager<TFrm_Clt_PicFileDoc>(QStringLiteral("乱码.docx"), [](TFrm_Clt_PicFileDoc& v) {
        EXPECT_TRUE(v.dxRichEditControl1->toPlainText().isEmpty());
        EXPECT_TRUE(v.RichEdit1->toPlainText().contains(QStringLiteral("乱码.docx")));
    });
}

// The workbook viewer through a stand-in reader (the file's lines are "sheet|cell,cell"): one
// read-only tab per sheet in order, the cells' texts; no reader, no viewer.
TEST_F(DocumentViewersE2E, WorkbooksShowOneReadOnlyTabPerSheet) {
    upload(QStringLiteral("收费表.xlsx"), QStringLiteral(".xlsx"),
           QStringLiteral("一月|门牌号,金额\n一月|A-101,35.5\n二月|门牌号,金额\n二月|B-202,40").toUtf8());
    // Filled by the reader below each time it is called, and compared at the end of the test.
    QStringList typesRead;
    // The reader holds a reference to typesRead, so it must be taken out again before this test
    // returns.
    RegisterExcelViewer([&](const QByteArray& bytes, const QString& type) -> std::optional<sheet::Workbook> {
        typesRead << type;
        sheet::Workbook book;
        for (const QString& line : QString::fromUtf8(bytes).split('\n')) {
            const QString name = line.section('|', 0, 0);
            // A new sheet starts when the name differs from the last one, so the lines of one
            // sheet have to stand together. The four lines here give 一月 and 二月 with two rows each.
            if (book.sheets.empty() || QString::fromStdString(book.sheets.back().name) != name) {
                book.sheets.emplace_back();
                book.sheets.back().name = name.toStdString();
            }
            std::vector<sheet::Cell> row;
            for (const QString& cell : line.section('|', 1).split(',')) row.push_back(sheet::Cell::Str(cell.toStdString(), cell == QStringLiteral("门牌号")));
            book.sheets.back().rows.push_back(row);
        }
        return book;
    });
    viewFromManager<TFrm_Clt_PicFileExcel>(QStringLiteral("收费表.xlsx"), [&](TFrm_Clt_PicFileExcel& v) {
        EXPECT_EQ(v.windowTitle(), QStringLiteral("浏览Excel文件"));
        // The whole file is far below 1024 bytes, which rounds up to 1K.
        CheckLayout(v, QStringLiteral("收费表.xlsx"), QString(), QStringLiteral("1K"));
        ASSERT_EQ(v.dxSpreadSheet1->count(), 2);
        EXPECT_EQ(v.dxSpreadSheet1->tabText(0), QStringLiteral("一月"));
        EXPECT_EQ(v.dxSpreadSheet1->tabText(1), QStringLiteral("二月"));
        auto* second = qobject_cast<QTableView*>(v.dxSpreadSheet1->widget(1));
        ASSERT_NE(second, nullptr);
        // The sheet's own heading line is ordinary row 0, so B-202 is in row 1. The view's column
        // headers are letters, and column 1 is B.
        EXPECT_EQ(second->model()->index(1, 0).data().toString(), QStringLiteral("B-202"));
        EXPECT_EQ(second->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("B"));
        EXPECT_EQ(second->editTriggers(), QAbstractItemView::NoEditTriggers);
        // Checked on the model as well as on the view: switched-off edit triggers alone would
        // still let code start an edit.
        EXPECT_FALSE(second->model()->flags(second->model()->index(0, 0)) & Qt::ItemIsEditable);
        SaveShot(&v, QStringLiteral("Clt_PicFileExcel"));
        v.ToolButton5->trigger();
        ASSERT_TRUE(WaitFor([&] { return v.LoadsDone() >= 2 && Idle(&v); }));
        // Still 2 after the second load: the tabs are replaced, not added to those already there.
        EXPECT_EQ(v.dxSpreadSheet1->count(), 2);
    });
    // Two entries, one for opening and one for 刷新. The type was uploaded in small letters and
    // reaches the reader in capitals.
    EXPECT_EQ(typesRead, (QStringList{QStringLiteral(".XLSX"), QStringLiteral(".XLSX")}));
    // Viewer and reader are static settings, so without these two lines the next test in the
    // process would still have them.
    TFrm_Clt_PicFile1::SetViewer(OpenAction::Excel, nullptr);
    TFrm_Clt_PicFileExcel::SetWorkbookReader(nullptr);
}

// The program's own reader behind the viewer: a real .xls and .xlsx, each stored under the
// other's name as well, since the content decides the format.
TEST_F(DocumentViewersE2E, RealWorkbooksShowTheirSheetsThroughTheProgramsReader) {
    sheet::Workbook book;
    book.sheets.resize(2);
    book.sheets[0].name = "一月";
    book.sheets[0].rows = {{sheet::Cell::Str("门牌号", true), sheet::Cell::Str("金额", true)},
                           {sheet::Cell::Str("A-101"), sheet::Cell::Num(35.5)}};
    book.sheets[1].name = "二月";
    book.sheets[1].rows = {{sheet::Cell::Str("门牌号", true), sheet::Cell::Str("金额", true)},
                           {sheet::Cell::Str("B-202"), sheet::Cell::Num(1234567.89)}};
    // The .xls is built in memory, while the .xlsx writer needs a path; that is why the file goes
    // through a temporary folder and is read back.
    std::string xls;
    ASSERT_TRUE(sheet::BuildXls(book, xls).ok());
    QTemporaryDir dir;
    const std::string xlsxPath = dir.filePath(QStringLiteral("book.xlsx")).toStdString();
    ASSERT_TRUE(sheet::WriteXlsx(book, xlsxPath).ok());
    std::ifstream in(xlsxPath, std::ios::binary);
    // The extra brackets around the first iterator matter: without them the line could be taken
    // for the declaration of a function.
    const std::string xlsx((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(xlsx.empty());

    // Registering a second time is allowed, SetUp having done it already.
    RegisterDocumentViewers();
    const struct {
        QString name, type;
        // A reference and not a copy, so xls and xlsx have to live as long as this list. The third
        // entry holds .xls bytes under an .xlsx name, which a reader going by the name would fail
        // to open.
        const std::string& bytes;
    } files[] = {{QStringLiteral("收费表.xls"), QStringLiteral(".xls"), xls},
                 {QStringLiteral("收费表.xlsx"), QStringLiteral(".xlsx"), xlsx},
                 {QStringLiteral("改名.xlsx"), QStringLiteral(".xlsx"), xls}};
    for (const auto& f : files) {
        SCOPED_TRACE(f.name.toStdString());
        upload(f.name, f.type, QByteArray::fromStdString(f.bytes));
        viewFromManager<TFrm_Clt_PicFileExcel>(f.name, [&](TFrm_Clt_PicFileExcel& v) {
            ASSERT_EQ(v.dxSpreadSheet1->count(), 2);
            EXPECT_EQ(v.dxSpreadSheet1->tabText(1), QStringLiteral("二月"));
            auto* second = qobject_cast<QTableView*>(v.dxSpreadSheet1->widget(1));
            ASSERT_NE(second, nullptr);
            EXPECT_EQ(second->model()->index(1, 0).data().toString(), QStringLiteral("B-202"));
            // All nine digits must show; a conversion with the usual six significant digits would
            // give 1.23457e+06.
            EXPECT_EQ(second->model()->index(1, 1).data().toString(), QStringLiteral("1234567.89"));
        });
    }
    TFrm_Clt_PicFile1::SetViewer(OpenAction::Excel, nullptr);
    TFrm_Clt_PicFileExcel::SetWorkbookReader(nullptr);
}

// Columns count from 0, and the letters have no sign for zero, so this is not plain base 26. One
// letter covers 0–25 and two letters the next 26 × 26 = 676 columns, 26–701, so 702 is the first
// with three. The cases stand on both sides of these borders.
TEST(SheetColumns, LettersAsASpreadsheetNamesThem) {
    const std::vector<std::pair<int, QString>> cases = {{0, "A"}, {25, "Z"}, {26, "AA"}, {51, "AZ"},
                                                        {52, "BA"}, {701, "ZZ"}, {702, "AAA"}};
    for (const auto& [column, letters] : cases) EXPECT_EQ(ColumnLetters(column), letters) << column;
}

namespace {
// The viewer's content step without a server, for inputs no upload can carry.
class PdfProbe : public TFrm_Clt_PicFilePDF {
public:
    using TFrm_Clt_PicFilePDF::ShowDocumentContent;
};
}  // namespace

TEST(PdfViewerInput, AFileOverTheLimitIsRefusedBeforeItIsParsedAndAbrokenOneLeavesNoDocument) {
    PdfProbe v;
    // A proper PDF header in front of 60 MiB of spaces, so the size is what gets the file refused
    // and not its first bytes.
    QByteArray big("%PDF-1.4\n");
    big += QByteArray(60 * 1024 * 1024, ' ');
    v.ShowDocumentContent(big);
    EXPECT_EQ(v.LastReadError(), qv::doc::TooLargeText());
    // Null means that no document was ever loaded: the refusal came before the bytes reached the
    // PDF reader.
    EXPECT_EQ(v.Document.status(), QPdfDocument::Status::Null);
    // The same viewer is used again with a small file that breaks off at its trailer, so it also
    // has to cope with content that follows a refusal.
    v.ShowDocumentContent(QByteArray("%PDF-1.4\n1 0 obj <</Type /Catalog /Pages 2 0 R>> endobj\ntrailer"));
    EXPECT_NE(v.Document.status(), QPdfDocument::Status::Ready);
    // Together with the line above, the document must have come to an end without being usable,
    // and must not still be waiting for data.
    EXPECT_NE(v.Document.status(), QPdfDocument::Status::Loading);
}
