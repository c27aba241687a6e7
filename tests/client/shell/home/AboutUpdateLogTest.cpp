// The about dialog's texts and links, and the upgrade log's colours and links.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QMessageBox>
#include <QTest>
#include <QTextBrowser>
#include <QTextCursor>

#include "client/shell/home/About.h"
#include "client/shell/home/AboutLogic.h"
#include "client/shell/home/Clt_UpdateLog.h"
#include "client/core/session/Globals.h"
#include "tests/client/shell/home/HomeTestSupport.h"
#include "tests/support/client/WindowWaits.h"

using namespace qv;

namespace {

// Checks the about dialog and the upgrade log from two sides: first the plain functions that give
// the texts and the colour runs, then the windows that show them. UpdateLogSpans is run on a built
// text and on the log of the source tree, and the window test shows that same log with one address
// line added and reads the formats back from the document. Both window tests work in a
// ProgramFolder of their own, which gExeDir points at while the object lives. Addresses the dialog
// would open go through OpenAddress, which the test replaces by a recorder.
const QString kShippedLog = QStringLiteral(QV_SOURCE_DIR "/resources/WQ_updatelog22.2.txt");

// An unreadable file gives the same empty string as an empty one, so the test of the shipped log
// asserts on isEmpty before it looks at any run.
QString ReadUtf8(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// pos counts characters from 0 as indexOf on the plain text does, so a found index can be passed
// as it is. For 171 the cursor goes to 172.
QTextCharFormat FormatAt(QTextBrowser* e, int pos) {
    QTextCursor c(e->document());
    c.setPosition(pos + 1);  // the format of the character before the cursor
    return c.charFormat();
}

}  // namespace

TEST(AboutTexts, VersionLineAndLogName) {
    EXPECT_EQ(AboutVersionText(22.2, 2021062601, 3, 12), QStringLiteral("V22.2(Build2021062601)[A3-S12]"));
    // A whole version number keeps one decimal, 23 becoming V23.0, and a zero database version is
    // still written out.
    EXPECT_EQ(AboutVersionText(23, 2023010101, 0, 1), QStringLiteral("V23.0(Build2023010101)[A0-S1]"));
    EXPECT_EQ(UpdateLogFileName(22.2), QStringLiteral("WQ_updatelog22.2.txt"));
    EXPECT_EQ(UpdateLogPath(QStringLiteral("/opt/q"), 22.2), QStringLiteral("/opt/q/WQ_updatelog22.2.txt"));
}

TEST(UpdateLogSpans, HeadingsReleaseLinesAndTheNotice) {
    const QColor green(0, 128, 0), red(255, 0, 0), maroon(128, 0, 0);
    // The line is 171 + 83 + 1 = 255 characters long, so the first heading line starts at 255 and
    // the whole-word heading at 267, after the 11 characters and the line end of the "AV1.2" line.
    const QString head = QString(171, u'a') + QString(83, u'g') + u'\n';
    const QString text = head + QStringLiteral("AV1.2 升级内容：\nV1.2 升级内容：\n1、修改\nV1.2 升级内容：\nV1.0 正式版发布！\n1、首次发布\n");
    const int heading = text.indexOf(QStringLiteral("\nV1.2")) + 1;  // the first place it stands as whole words
    const std::vector<LogSpan> spans = UpdateLogSpans(text);
    const std::vector<LogSpan> expected = {
        {171, 83, green, false},
        {heading, 13, red, true},  // the line "AV1.2 升级内容：" itself is found where it stands
        {heading, 13, red, true},
        {heading, 13, red, true},  // the identical later line colours the first again: it stays plain
        {static_cast<int>(text.indexOf(QStringLiteral("V1.0"))), 14, maroon, true},
    };
    ASSERT_EQ(spans.size(), expected.size());
    EXPECT_EQ(spans[0], expected[0]);
    // Only the start is compared here, against 255: expected[1] carries the whole-word place 267
    // and serves to keep the count and the indexes in step.
    EXPECT_EQ(spans[1].start, text.indexOf(QStringLiteral("AV1.2")));
    EXPECT_EQ(spans[2], expected[2]);
    EXPECT_EQ(spans[3], expected[3]);
    EXPECT_EQ(spans[4], expected[4]);

    // A text shorter than the notice's offset has no green part; runs stop at the end.
    EXPECT_TRUE(UpdateLogSpans(QStringLiteral("短文本")).empty());
    // The notice would run from 171 for 83 characters; 180 characters leave 180 - 171 = 9 of them.
    const auto cut = UpdateLogSpans(QString(180, u'x'));
    ASSERT_EQ(cut.size(), 1u);
    EXPECT_EQ(cut[0].length, 9);
    // The "ab" at index 1 has a letter before it and is passed over; the one at 4 stands alone.
    EXPECT_EQ(FindWholeWords(QStringLiteral("xab ab"), QStringLiteral("ab")), 4);
    EXPECT_EQ(FindWholeWords(QStringLiteral("abc"), QStringLiteral("ab")), -1);
}

TEST(UpdateLogSpans, TheShippedLogColoursWhatItMeans) {
    const QString text = ReadUtf8(kShippedLog);
    ASSERT_FALSE(text.isEmpty());
    const std::vector<LogSpan> spans = UpdateLogSpans(text);
    ASSERT_FALSE(spans.empty());
    // The green run has a fixed place and length, so text added to or taken from the log ahead of
    // the notice moves it out of the run and fails these two checks.
    EXPECT_TRUE(text.mid(spans[0].start, spans[0].length).startsWith(QStringLiteral("温馨提示：")));
    EXPECT_TRUE(text.mid(spans[0].start, spans[0].length).endsWith(QStringLiteral("。")));
    int headings = 0, releases = 0;
    for (size_t i = 1; i < spans.size(); ++i) {
        const QString run = text.mid(spans[i].start, spans[i].length);
        // The length tells the two kinds of run apart: 13 for a heading, otherwise a release line.
        // A heading run has to end with its label, so a heading in the log must be exactly 13
        // characters long.
        if (spans[i].length == 13) {
            ++headings;
            EXPECT_TRUE(run.endsWith(QStringLiteral("升级内容："))) << run.toStdString();
        } else {
            ++releases;
            EXPECT_TRUE(run.endsWith(QStringLiteral("正式版发布！"))) << run.toStdString();
        }
    }
    EXPECT_GE(headings, 3);
    EXPECT_EQ(releases, 1);
    // Every place the label stands in the log must have brought a run; the label inside an
    // uncoloured line would make the counts differ.
    EXPECT_EQ(text.count(QStringLiteral("升级内容：")), headings) << "each version heading once";
}

TEST(UpdateLogWindow, ColoursLinksAndAMissingFile) {
    hometest::ProgramFolder folder;
    const QString path = folder.path(QStringLiteral("log.txt"));
    {
        // The inner block closes the file, which flushes it before the window reads it.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(ReadUtf8(kShippedLog).toUtf8() + "\n详情见 https://example.com/notes。\n");
    }
    TFrm_Clt_UpdateLog* w = CreateUpdateLogWindowFor(nullptr, path);
    ASSERT_TRUE(w);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("升级日志"));
    w->show();
    const QString text = w->RichEdit1->toPlainText();
    EXPECT_EQ(FormatAt(w->RichEdit1, 171).foreground().color(), QColor(0, 128, 0));
    // The label is the last 5 of a heading's 13 characters, so the heading starts 8 before it.
    const int heading = text.indexOf(QStringLiteral("升级内容：")) - 8;
    EXPECT_EQ(FormatAt(w->RichEdit1, heading).foreground().color(), QColor(255, 0, 0));
    EXPECT_EQ(FormatAt(w->RichEdit1, heading).fontWeight(), QFont::Bold);
    const int url = text.indexOf(QStringLiteral("https://example.com/notes"));
    EXPECT_EQ(FormatAt(w->RichEdit1, url).anchorHref(), QStringLiteral("https://example.com/notes"));
    // The address has 25 characters, so url + 25 is the full stop that follows it.
    EXPECT_FALSE(FormatAt(w->RichEdit1, url + 25).isAnchor()) << "the full stop after the address is no part of it";
    EXPECT_TRUE(w->RichEdit1->isReadOnly());
    EXPECT_EQ(w->RichEdit1->textCursor().position(), 0);
    delete w;

    QString error;
    // Set before the call, because the message box comes up inside CreateUpdateLogWindowFor and
    // has to be closed for the call to return.
    OnNextModal([&](QWidget* m) {
        if (auto* box = qobject_cast<QMessageBox*>(m)) error = box->text();
        m->close();
    });
    EXPECT_EQ(CreateUpdateLogWindowFor(nullptr, folder.path(QStringLiteral("WQ_updatelog9.9.txt"))), nullptr);
    EXPECT_TRUE(error.contains(QStringLiteral("WQ_updatelog9.9.txt"))) << error.toStdString();
}

TEST(AboutDialog, TextsAndLinks) {
    hometest::ProgramFolder folder;
    {
        QFile ini(folder.path(QStringLiteral("config.ini")));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write("[Other]\nmakerphone=0571-88886666\nmakerqq=800012345\n");
    }
    // The address is a global that later tests in this process see too. From here to the restoring
    // last line the test uses only EXPECT: a failed ASSERT would return early and leave the
    // changed value behind.
    const QString savedUrl = gMakerWebUrl;
    gMakerWebUrl = QStringLiteral("https://example.com");
    gServerActDbVersion = 3;
    gServerSysDbVersion = 12;
    TFrm_About about;
    QStringList opened;
    about.OpenAddress = [&](const QString& u) {
        opened << u;
        return true;
    };
    about.show();
    EXPECT_EQ(about.size(), QSize(534, 355));
    EXPECT_EQ(about.windowTitle(), QStringLiteral("关于我们"));
    EXPECT_EQ(about.LB_Ver->text(),
              AboutVersionText(gVersion, gClientBuild, 3, 12));
    EXPECT_EQ(about.LB_CopyRight_L->text(), gFooterTextLong);
    EXPECT_TRUE(about.LB_CopyRight_L->font().bold());
    EXPECT_EQ(about.LB_Phone->text(), QStringLiteral("0571-88886666"));
    EXPECT_EQ(about.LB_QQ->toolTip(), QStringLiteral("点击联系我们"));
    EXPECT_EQ(about.LB_OfficialURL->toolTip(), QStringLiteral("访问官方网站"));

    QTest::mouseClick(about.LB_OfficialURL, Qt::LeftButton);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("https://example.com"));
    QTest::mouseClick(about.LB_QQ, Qt::LeftButton);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("800012345"));
    // One click does two things: the plain number 800012345 goes to the clipboard, while the
    // address opened carries it as its uin value.
    EXPECT_EQ(opened, (QStringList{"https://example.com", "https://wpa.qq.com/msgrd?v=3&uin=800012345&site=qq&menu=yes"}));

    // Without an address nothing is opened; the text is still copied.
    gMakerWebUrl.clear();
    TFrm_About bare;
    // The copied function still writes to the same opened list, so the list is cleared before the
    // next step.
    bare.OpenAddress = about.OpenAddress;
    bare.show();
    EXPECT_TRUE(bare.LB_QQ->isVisible()) << "set in config.ini";
    EXPECT_FALSE(bare.LB_OfficialURL->isVisible()) << "no address: the row is left out";
    opened.clear();
    // The label is hidden and cannot be clicked, so its handler is called directly.
    bare.LB_OfficialURLClick();
    EXPECT_TRUE(opened.isEmpty());
    gMakerWebUrl = savedUrl;
}
