// The content viewer and editor of notices and notes: the text is shown as
// typed (markup included), its web and mail addresses become links, and a
// click on one hands exactly that address over; nothing else is followed.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>

#include "client/office/records/ContentEdit.h"
#include "client/office/records/ContentView.h"
#include "client/office/records/DateTimeBox.h"
#include "tests/support/client/QStringPrinter.h"

using namespace qv;

namespace {

// The centre of the character at a position of the view's text.
QPoint CharCentre(QTextEdit* view, int position) {
    QTextCursor c(view->document());
    c.setPosition(position);
    const QRect r = view->cursorRect(c);
    // cursorRect gives the caret in front of the character, in viewport coordinates. Three pixels
    // to its right lies on the character itself, and the point can go straight to anchorAt or to a
    // click on the viewport.
    return QPoint(r.right() + 3, r.center().y());
}

// The same for the plain text editor, which shares no base class with QTextEdit that offers
// cursorRect.
QPoint CharCentre(QPlainTextEdit* edit, int position) {
    QTextCursor c(edit->document());
    c.setPosition(position);
    const QRect r = edit->cursorRect(c);
    return QPoint(r.right() + 3, r.center().y());
}

TEST(ContentView, AddressesBecomeLinksAndMarkupStaysText) {
    ContentView v;
    v.resize(500, 200);
    QStringList opened;
    // Records each address handed over, so the test can compare the clicks with the list and
    // nothing is opened.
    v.OpenAddress = [&](const QString& a) {
        opened << a;
        return true;
    };
    const QString text = QStringLiteral("<b>通知</b>\r\n详见 https://example.cn/a?b=1&c=2 或 file:///etc/passwd");
    v.setContent(text);
    v.show();
    // The character positions and clicks below depend on a laid-out, visible widget, so the test
    // stops if the window never appears.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&v));
    // content() gives back the text exactly as set, with its \r\n, while the document shows one
    // \n.
    EXPECT_EQ(v.content(), text);
    EXPECT_EQ(v.toPlainText(), QStringLiteral("<b>通知</b>\n详见 https://example.cn/a?b=1&c=2 或 file:///etc/passwd"));
    // Positions are taken from the document's own text. In content() the \r\n takes two places for
    // one block break, so every index after the first line would be one too high.
    const QString shown = v.document()->toRawText();
    const int link = static_cast<int>(shown.indexOf(QStringLiteral("https://")));
    const int file = static_cast<int>(shown.indexOf(QStringLiteral("file:")));
    EXPECT_EQ(v.anchorAt(CharCentre(&v, link + 4)), QStringLiteral("https://example.cn/a?b=1&c=2"));
    EXPECT_EQ(v.anchorAt(CharCentre(&v, file + 4)), QString()) << "a file address is no link";
    EXPECT_EQ(v.anchorAt(CharCentre(&v, 1)), QString()) << "markup is no link";

    QTest::mouseClick(v.viewport(), Qt::LeftButton, {}, CharCentre(&v, link + 4));
    QTest::mouseClick(v.viewport(), Qt::LeftButton, {}, CharCentre(&v, file + 4));
    // One entry after two clicks: the click on the file address handed nothing over.
    EXPECT_EQ(opened, QStringList{QStringLiteral("https://example.cn/a?b=1&c=2")});
    EXPECT_TRUE(v.isReadOnly());
}

TEST(ContentEdit, KeepsTheTextAsTypedAndOpensALinkOnlyWithCtrl) {
    ContentEdit e;
    e.resize(500, 200);
    QStringList opened;
    e.OpenAddress = [&](const QString& a) {
        opened << a;
        return true;
    };
    // QPlainTextEdit::toPlainText turns a no-break space into an ordinary one. With it in the
    // text, the test shows that content() keeps the character, and also that the mail address ends
    // before it.
    const QString nbsp = QString(QChar(0x00A0));
    e.setContent(QStringLiteral("第一行\r\n见 mailto:office@example.cn") + nbsp + QStringLiteral("止"));
    e.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&e));
    EXPECT_EQ(e.content(), QStringLiteral("第一行\n见 mailto:office@example.cn") + nbsp + QStringLiteral("止"));
    // The editor's content has one \n per block break, so an index into it is also a cursor
    // position in the document.
    const int at = static_cast<int>(e.content().indexOf(QStringLiteral("mailto")));
    EXPECT_EQ(e.linkAt(at + 3), QStringLiteral("mailto:office@example.cn"));
    EXPECT_EQ(e.linkAt(1), QString());
    QTest::mouseClick(e.viewport(), Qt::LeftButton, {}, CharCentre(&e, at + 3));
    EXPECT_TRUE(opened.isEmpty()) << "a plain click places the caret";
    QTest::mouseClick(e.viewport(), Qt::LeftButton, Qt::ControlModifier, CharCentre(&e, at + 3));
    EXPECT_EQ(opened, QStringList{QStringLiteral("mailto:office@example.cn")});
}

TEST(DateTimeBox, EmptyClearAndNow) {
    DateTimeBox b;
    EXPECT_TRUE(b.isEmpty());
    EXPECT_EQ(b.text(), QString());
    b.setText(QStringLiteral("2021-06-26"));
    EXPECT_EQ(b.text(), QStringLiteral("2021-06-26 00:00:00"));
    b.setText(QStringLiteral("2021-06-26 08:30:15"));
    EXPECT_EQ(b.text(), QStringLiteral("2021-06-26 08:30:15"));
    QTest::mouseClick(b.clearButton(), Qt::LeftButton);
    EXPECT_TRUE(b.isEmpty());
    EXPECT_EQ(b.text(), QString());
    QTest::mouseClick(b.nowButton(), Qt::LeftButton);
    const QDateTime shown = QDateTime::fromString(b.text(), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    ASSERT_TRUE(shown.isValid()) << b.text().toStdString();
    // The button takes the current time, so only closeness can be checked; five minutes leave room
    // for a slow run.
    EXPECT_LE(std::abs(shown.secsTo(QDateTime::currentDateTime())), 5 * 60) << "the client's clock";
    // The box still holds the time from the button here, so being empty afterwards shows that
    // unreadable text clears the old value.
    b.setText(QStringLiteral("不是日期"));
    EXPECT_TRUE(b.isEmpty());
}

TEST(DateTimeBox, ADateAndTimeTypedIntoTheBoxFillsIt) {
    struct Case {
        const char* name;
        const char* before;  // "" an empty box
        const char* typed;
        const char* shown;
    } cases[] = {
        {"into the empty box", "", "2026-12-20 18:00:00", "2026-12-20 18:00:00"},
        {"only the date into the empty box", "", "2026-12-20", "2026-12-20 00:00:00"},
        {"one-digit parts", "", "2026-1-5 8:05", "2026-01-05 08:05:00"},
        {"over a full box, all of it selected", "2021-06-26 08:30:15", "2026-12-20 18:00:00", "2026-12-20 18:00:00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget window;
        // The window owns the box and destroys it at the end of each case, so every case starts
        // with a fresh one.
        auto* b = new DateTimeBox(&window);
        b->setText(QString::fromUtf8(c.before));
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        b->setFocus();
        // A real click puts the caret into one part of the date, as a user would. Selecting
        // everything afterwards makes the typed keys replace the whole value and not just that
        // part.
        QTest::mouseClick(b->edit(), Qt::LeftButton, {}, QPoint(8, b->edit()->height() / 2));
        b->edit()->selectAll();
        QTest::keyClicks(b->edit(), QString::fromUtf8(c.typed));
        EXPECT_EQ(b->text(), QString::fromUtf8(c.shown));
    }
}

}  // namespace
