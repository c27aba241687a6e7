// Sending to typed numbers against the real server: the numbers box's usable
// lines are queued with the one content, the phrase box fills the content,
// text files of the usual encodings fill the numbers box, and the checks
// before sending answer in the dialog's words.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QListView>
#include <QProgressBar>
#include <QPushButton>
#include <QTextEdit>
#include <QToolButton>

#include "client/office/messages/Clt_SM_Send1.h"
#include "client/office/messages/MessageWindows.h"
#include "tests/e2e/client/office/messages/MessagesE2e.h"
#include "tests/support/client/OpenAnswer.h"

using namespace qv;
using namespace qv::test;

namespace {

// The tests fill the numbers and content boxes of the send dialog, press its send button and
// compare both the message box and the rows queued in sm_sms. SetUp adds the phrases first, since
// withDialog waits for the phrase box to fill before it runs the test's lambda. send clicks, waits
// for the answer and for the dialog to be idle, and returns the text of the box. Several sends can
// therefore follow each other in one dialog, with the boxes keeping their text in between unless
// the test changes it. Requests are made to fail through a global hook, which each test clears
// again before going on.
class TypedNumbersE2e : public MessagesE2e {
protected:
    void SetUp() override {
        // The base fixture comes first, because the insert below needs its server.
        MessagesE2e::SetUp();
        // The third phrase has useflag 1 and must not be offered; the first test checks the list
        // against the other two.
        ASSERT_EQ(server->exec("INSERT INTO aa_phrase(name, namecode, defaultflag, useflag) VALUES"
                               "('物业费催缴通知', 'WYF', 0, 0), ('停电通知', 'TD', 0, 0), ('已停用的短语', 'TY', 0, 1)"),
                  "");
    }
    // Opens 发送短信 as the ribbon does and lets `use` work with it once its phrases are read.
    void withDialog(const std::function<void(TFrm_Clt_SM_Send1&)>& use) {
        bool ran = false;
        OnNextModal([&](QWidget* m) {
            auto* dlg = qobject_cast<TFrm_Clt_SM_Send1*>(m);
            ASSERT_NE(dlg, nullptr);
            // The box is empty until the phrases arrive, so a count above zero together with idle
            // means that the read is done.
            EXPECT_TRUE(WaitFor([&] { return dlg->BoxPhrase->count() > 0 && idle(dlg); }));
            use(*dlg);
            // Esc closes the dialog, which lets OpenSmsSend return.
            QTest::keyClick(dlg, Qt::Key_Escape);
            ran = true;
        });
        OpenSmsSend(nullptr);
        EXPECT_TRUE(ran);
    }
    // 发送(&S) clicked; the text of the box it shows.
    static QString send(TFrm_Clt_SM_Send1& d) {
        BoxAnswer box;
        box.expect();
        QTest::mouseClick(d.BitBtn4, Qt::LeftButton);
        // The answer may come only after requests have run, so the click is followed by a wait for
        // the box.
        EXPECT_TRUE(WaitFor([&] { return box.seen; }));
        // A caller may send again or change the hook straight away, so the dialog has to be
        // finished with this send.
        EXPECT_TRUE(WaitFor([&] { return idle(&d); }));
        return box.text;
    }
    static void typeLines(QTextEdit* e, const QStringList& lines) {
        e->setFocus();
        for (int i = 0; i < lines.size(); ++i) {
            // Return goes between lines and not before the first, so the box gets no blank line at
            // its top. Text already in the box is not cleared.
            if (i) QTest::keyClick(e, Qt::Key_Return);
            TypeText(e, lines[i]);
        }
    }
    QString writeFile(const char* name, const QByteArray& bytes) {
        QFile f(path(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        // The file is closed when f goes out of scope, so its bytes are on disk before the caller
        // opens it.
        return f.fileName();
    }
};

TEST_F(TypedNumbersE2e, TheUsableLinesAreQueuedWithTheOneContent) {
    withDialog([&](TFrm_Clt_SM_Send1& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("发送短信(严禁使用本软件发送非法短信)"));
        EXPECT_EQ(d.size(), QSize(829, 468));
        EXPECT_TRUE(d.RichEdit1->hasFocus()) << "the numbers box has the focus once the phrases are read";
        QStringList items;
        for (int i = 0; i < d.BoxPhrase->count(); ++i) items << d.BoxPhrase->itemText(i);
        // The blank entry leads, 停电通知 comes before 物业费催缴通知 although it was inserted after it, and
        // the phrase with useflag 1 is missing.
        EXPECT_EQ(items, (QStringList{"", "停电通知", "物业费催缴通知"}));
        EXPECT_EQ(d.SpeedButton1->text(), QStringLiteral("导入客户"));
        EXPECT_EQ(d.SpeedButton2->text(), QStringLiteral("清空号码"));
        EXPECT_EQ(d.SpeedButton4->text(), QStringLiteral("导入文本"));
        EXPECT_EQ(d.LB_CharCnt->text(), QStringLiteral("0"));

        // Of these five lines three are queued. The spaces in 133 1234 5679 are dropped, giving
        // 13312345679; the number starting with 123 and the blank line are skipped; the repeated
        // first line is queued a second time, as duplicates are not merged.
        typeLines(d.RichEdit1, {QStringLiteral("13312345678,林先生"), QStringLiteral("133 1234 5679"),
                                QStringLiteral("12312345678,不用"), QString(), QStringLiteral("13312345678,林先生")});
        // Choosing a phrase replaces the content; the counter counts the box's own text.
        d.BoxPhrase->setFocus();
        // From the blank entry the first Down picks 停电通知 and the second 物业费催缴通知. The content then
        // holds the second phrase alone.
        QTest::keyClick(d.BoxPhrase, Qt::Key_Down);
        QTest::keyClick(d.BoxPhrase, Qt::Key_Down);
        EXPECT_EQ(d.RichEdit2->toPlainText(), QStringLiteral("物业费催缴通知"));
        d.RichEdit2->setFocus();
        // The typed text must follow the phrase, so the cursor is moved behind it.
        d.RichEdit2->moveCursor(QTextCursor::End);
        QTest::keyClick(d.RichEdit2, Qt::Key_Return);
        TypeText(d.RichEdit2, QStringLiteral("请于月底前缴纳 "));
        // 7 characters of the phrase, 1 line break, 7 typed characters and 1 trailing space make
        // 16. The queued content has 14, because the line break and the trailing space are left
        // out of it.
        EXPECT_EQ(d.LB_CharCnt->text(), QString::number(QStringLiteral("物业费催缴通知\n请于月底前缴纳 ").size()));
        d.BoxPhrase->showPopup();
        SaveShot(&d, QStringLiteral("clt_sm_send1"));
        SaveShot(d.BoxPhrase->view()->window(), QStringLiteral("clt_sm_send1_phrases"));
        d.BoxPhrase->hidePopup();
        EXPECT_EQ(send(d), QStringLiteral("加入发送队列成功！"));
        // Kept for another send.
        EXPECT_FALSE(d.RichEdit1->toPlainText().isEmpty());
    });
    // The inner query orders by smsid, so the rows are joined in the order they were queued.
    // Messages to typed numbers carry bill type 4 and bill id 0.
    EXPECT_EQ(scalar("SELECT group_concat(mobile || ':' || linkman || ':' || content || ':' || referbilltype || ':' || "
                     "referbillid, '|') FROM (SELECT * FROM sm_sms ORDER BY smsid)"),
              "13312345678:林先生:物业费催缴通知请于月底前缴纳:4:0|13312345679::物业费催缴通知请于月底前缴纳:4:0|"
              "13312345678:林先生:物业费催缴通知请于月底前缴纳:4:0");
}

// The numbers 13300000000 … one a line, as pasted into the box.
QString NumberLines(int count) {
    QStringList lines;
    // The index is padded to eight digits so that each number has eleven: 1499 gives
    // 13300001499,联系人1499.
    for (int i = 0; i < count; ++i) lines << QStringLiteral("133%1,联系人%2").arg(i, 8, 10, QLatin1Char('0')).arg(i);
    return lines.join(u'\n');
}

TEST_F(TypedNumbersE2e, ManyNumbersAndLongTextsAreQueuedInRequestsTheServerTakes) {
    withDialog([&](TFrm_Clt_SM_Send1& d) {
        std::vector<int> shown;
        // Collects each value the bar takes during a send, since the bar is hidden again by the
        // time send returns.
        QObject::connect(d.ProgressBar1, &QProgressBar::valueChanged, &d, [&](int v) {
            shown.push_back(v);
            if (v == 1000) SaveShot(&d, QStringLiteral("clt_sm_send1_progress"));
        });
        EXPECT_FALSE(d.ProgressBar1->isVisible());
        // More than one request may carry.
        d.RichEdit1->setPlainText(NumberLines(1500));
        TypeText(d.RichEdit2, QStringLiteral("物业费催缴通知"));
        EXPECT_EQ(send(d), QStringLiteral("加入发送队列成功！"));
        EXPECT_EQ(d.ProgressBar1->maximum(), 1500);
        // 1500 numbers go as one request of 1000 and one of 500, and the bar moves after each.
        EXPECT_EQ(shown, (std::vector<int>{0, 1000, 1500}));
        EXPECT_FALSE(d.ProgressBar1->isVisible()) << "the bar goes with the send";
        // Texts of 1 000 characters: 1 000 of them are some 3 MB, more than one body may carry.
        d.RichEdit1->setPlainText(NumberLines(1000));
        // The character takes three bytes in UTF-8, so 1000 messages of 1000 characters come to
        // 3,000,000 bytes of content.
        d.RichEdit2->setPlainText(QString(1000, QChar(0x8D39)));
        EXPECT_EQ(send(d), QStringLiteral("加入发送队列成功！"));
    });
    // 1500 short messages from the first send and 1000 long ones from the second.
    EXPECT_EQ(scalar("SELECT count(*) FROM sm_sms WHERE referbilltype = 4"), "2500");
    // The second send reuses the first 1000 numbers, so the distinct count stays at 1500.
    EXPECT_EQ(scalar("SELECT count(DISTINCT mobile) FROM sm_sms"), "1500");
    // The long texts arrived whole, not cut to fit a request.
    EXPECT_EQ(scalar("SELECT count(*) FROM sm_sms WHERE length(content) = 1000"), "1000");
    EXPECT_EQ(scalar("SELECT linkman FROM sm_sms WHERE mobile = '13300001499'"), "联系人1499");
}

TEST_F(TypedNumbersE2e, ARequestThatFailsHalfWaySaysHowManyWereQueuedAndLeavesTheRestInTheBox) {
    withDialog([&](TFrm_Clt_SM_Send1& d) {
        // The extra first line is no number. It makes 1501 lines, of which 1500 can be queued.
        d.RichEdit1->setPlainText(QStringLiteral("不是号码\n") + NumberLines(1500));
        TypeText(d.RichEdit2, QStringLiteral("通知"));
        int requests = 0;
        SetRequestFailHook([&](const QString& method, const Json&) {
            // The prefix is tested first, so other requests do not raise the counter. The second
            // queueing request fails, after 1000 numbers have gone in.
            return method.startsWith("AA_OA_Mysms") && ++requests == 2;
        });
        EXPECT_EQ(send(d), QStringLiteral("已加入发送队列1000条短信，余下的500条未加入：\r\n加入发送队列失败！"));
        // The resend below needs a working server, and the hook refers to the local counter.
        SetRequestFailHook({});
        // The box keeps what was not queued: the line that is no number and the last 500.
        const QStringList left = d.RichEdit1->toPlainText().split(u'\n');
        // The unusable line plus the 500 unqueued ones. ASSERT stops here if the count is wrong,
        // before the lines are read by index.
        ASSERT_EQ(left.size(), 501);
        EXPECT_EQ(left.front(), QStringLiteral("不是号码"));
        EXPECT_EQ(left[1], QStringLiteral("13300001000,联系人1000"));
        EXPECT_EQ(left.back(), QStringLiteral("13300001499,联系人1499"));
        // Sent again, the rest goes: every number once.
        EXPECT_EQ(send(d), QStringLiteral("加入发送队列成功！"));
    });
    // The total equals the distinct count, so the resend neither repeated one of the first 1000
    // numbers nor lost one of the last 500.
    EXPECT_EQ(scalar("SELECT count(*) FROM sm_sms"), "1500");
    EXPECT_EQ(scalar("SELECT count(DISTINCT mobile) FROM sm_sms"), "1500");
}

TEST_F(TypedNumbersE2e, TheChecksBeforeSendingAnswerInTheDialogsWords) {
    withDialog([&](TFrm_Clt_SM_Send1& d) {
        EXPECT_EQ(send(d), QStringLiteral("手机号码不能为空，请重新输入！"));
        EXPECT_EQ(d.focusWidget(), d.RichEdit1);
        // One line has a wrong prefix and the other just ten digits. The box is no longer empty,
        // yet the next answer is about the content: that check comes before the numbers are
        // judged.
        typeLines(d.RichEdit1, {QStringLiteral("12312345678"), QStringLiteral("1331234567")});
        EXPECT_EQ(send(d), QStringLiteral("发送内容不能为空，请重新输入！"));
        EXPECT_EQ(d.focusWidget(), d.RichEdit2);
        TypeText(d.RichEdit2, QStringLiteral("内容"));
        // With both boxes filled the numbers themselves are judged, and neither line is usable.
        EXPECT_EQ(send(d), QStringLiteral("请输入正确的接收手机号码！"));
        QTest::mouseClick(d.SpeedButton2, Qt::LeftButton);
        QTest::mouseClick(d.SpeedButton3, Qt::LeftButton);
        EXPECT_EQ(d.RichEdit1->toPlainText(), QString());
        EXPECT_EQ(d.RichEdit2->toPlainText(), QString());
        EXPECT_EQ(d.LB_CharCnt->text(), QStringLiteral("0"));
        // A failed request keeps the lines for another try.
        typeLines(d.RichEdit1, {QStringLiteral("13312345678")});
        TypeText(d.RichEdit2, QStringLiteral("内容"));
        // Here each queueing request fails, so nothing is queued and the answer has no counts,
        // unlike after a send that fails half way.
        SetRequestFailHook([](const QString& method, const Json&) { return method.startsWith("AA_OA_Mysms"); });
        EXPECT_EQ(send(d), QStringLiteral("加入发送队列失败！"));
        SetRequestFailHook({});
        EXPECT_EQ(d.RichEdit1->toPlainText(), QStringLiteral("13312345678"));
    });
    EXPECT_EQ(scalar("SELECT count(*) FROM sm_sms"), "0");

    // This operator's single right opens the window but does not allow 新增, so the refusal comes at
    // the send.
    NewStaff s{"viewer", "只读", "", "Viewer-pw-1", {"0102002"}, true, false, 0};
    ASSERT_GT(server->addStaff(s), 0);
    // An empty string from loginAs means that the login succeeded.
    ASSERT_EQ(server->loginAs(QStringLiteral("viewer"), QStringLiteral("Viewer-pw-1")), QString());
    withDialog([&](TFrm_Clt_SM_Send1& d) {
        typeLines(d.RichEdit1, {QStringLiteral("13312345678")});
        TypeText(d.RichEdit2, QStringLiteral("内容"));
        EXPECT_EQ(send(d), QStringLiteral("操作被阻止！\r\n原因：您没有此项权限！\r\n"
                                          "建议：请联系管理员在员工目录->员工资料->发送短信中添加【新增】权限！"));
    });
    EXPECT_EQ(scalar("SELECT count(*) FROM sm_sms"), "0");
}

TEST_F(TypedNumbersE2e, TextFilesOfTheUsualEncodingsFillTheNumbersBox) {
    const QString text = QStringLiteral("13312345678,林先生\r\n13912345678,张三");
    QByteArray utf16;
    // The byte order mark FF FE announces UTF-16 with the low byte first.
    utf16.append('\xFF').append('\xFE');
    // Each character is written low byte first: 林, U+6797, becomes 97 67.
    for (QChar c : text) utf16.append(static_cast<char>(c.unicode() & 0xFF)).append(static_cast<char>(c.unicode() >> 8));
    // 林 C1D6, 先 CFC8, 生 C9FA, 张 D5C5, 三 C8FD.
    const QByteArray gb = QByteArray("13312345678,\xC1\xD6\xCF\xC8\xC9\xFA\r\n13912345678,\xD5\xC5\xC8\xFD");
    // All four files hold the same two lines, so one expected text serves for each encoding.
    const std::pair<const char*, QByteArray> files[] = {
        {"utf8.txt", text.toUtf8()},
        {"utf8bom.txt", QByteArray("\xEF\xBB\xBF") + text.toUtf8()},
        {"utf16le.txt", utf16},
        {"gb18030.TXT", gb},
    };
    withDialog([&](TFrm_Clt_SM_Send1& d) {
        // The first through the file dialog, typed into its name box as the user does (the
        // dialog may still be reading its folder when it shows).
        QStringList filters;
        // Notes the filters while the file dialog is open, as they cannot be read from it after it
        // has closed.
        OnNextModal([&](QWidget* m) {
            if (auto* fd = qobject_cast<QFileDialog*>(m)) filters = fd->nameFilters();
        });
        ASSERT_TRUE(qv::test::ChooseFileThrough(d.SpeedButton4, writeFile(files[0].first, files[0].second)));
        EXPECT_EQ(filters, QStringList{TFrm_Clt_SM_Send1::TextFileFilter()});
        // The CR LF of the file counts as one line break in the box.
        EXPECT_EQ(d.RichEdit1->toPlainText(), QStringLiteral("13312345678,林先生\n13912345678,张三"));
        for (const auto& [name, bytes] : files) {
            SCOPED_TRACE(name);
            // Emptied each time, because text left from the previous file would satisfy the same
            // comparison.
            d.RichEdit1->clear();
            EXPECT_TRUE(d.ImportNumbersFile(writeFile(name, bytes)));
            EXPECT_EQ(d.RichEdit1->toPlainText(), QStringLiteral("13312345678,林先生\n13912345678,张三"));
        }
        // Too large: refused, and the box keeps what it had.
        BoxAnswer box;
        box.expect();
        // 3 MB of digits, above the 2 MB that the message names.
        EXPECT_FALSE(d.ImportNumbersFile(writeFile("big.txt", QByteArray(3 * 1024 * 1024, '1'))));
        EXPECT_EQ(box.text, QStringLiteral("文本文件过大，请选择不超过2MB的文件！"));
        EXPECT_EQ(d.RichEdit1->toPlainText(), QStringLiteral("13312345678,林先生\n13912345678,张三"));
        // The box still holds the lines of the last file read, the GB18030 one, and those are what
        // is sent.
        TypeText(d.RichEdit2, QStringLiteral("通知"));
        EXPECT_EQ(send(d), QStringLiteral("加入发送队列成功！"));
    });
    EXPECT_EQ(scalar("SELECT group_concat(mobile || ':' || linkman, '|') FROM (SELECT * FROM sm_sms ORDER BY smsid)"),
              "13312345678:林先生|13912345678:张三");
}

}  // namespace
