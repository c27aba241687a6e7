// The owner editor's date boxes under a real window manager (openbox on Xvfb, see
// CMakeLists.txt), typed into as a clerk types: a click into the box, the keys one by one
// through the X server (xdotool), then Tab, Enter or a click elsewhere. The date is kept, with or
// without its dashes, and saved; a text that is no date leaves the box empty; Delete and
// Backspace empty it; the calendar of an empty box opens on today's month.
#include <QCalendarWidget>
#include <QLineEdit>
#include <QTest>

#include "client/platform/widgets/DateBox.h"
#include "tests/e2e/client/basedata/owners/OwnerE2E.h"
#include "tests/support/client/QStringPrinter.h"
#include "tests/support/client/Screenshot.h"
#include "tests/support/client/WindowWaits.h"
#include "tests/support/client/XInput.h"

using namespace qv;
using namespace qv::test;

namespace {

class OwnerDates : public OwnerE2E {
protected:
    void SetUp() override {
        if (!UnderAWindowManager()) GTEST_SKIP() << "needs an X display with a window manager (xvfb-run with openbox)";
        ASSERT_FALSE(XTool("xdotool").isEmpty()) << "xdotool (scripts/setup installs it)";
        OwnerE2E::SetUp();
    }
    // The editor as a person has it: shown, active, its first page in front.
    static void ready(TFrm_AA_HouseEdit1& e) {
        ASSERT_TRUE(QTest::qWaitForWindowActive(&e, 30000));
        showPage(e, 0);
    }
};

bool HasFocus(const QWidget* w) {
    const QWidget* f = QApplication::focusWidget();
    return f && (f == w || w->isAncestorOf(f));
}

// Clicks into the box and waits until it has the focus.
void ClickInto(QWidget* box) {
    ASSERT_TRUE(XClick(*box));
    ASSERT_TRUE(WaitFor([&] { return HasFocus(box); })) << box->objectName().toStdString();
}

enum class Leave { ByTab, ByClick, ByEnter };

}  // namespace

TEST_F(OwnerDates, ADateTypedKeyByKeyIsKeptWhenTheBoxIsLeftAndSaved) {
    runEditor(0, [&](TFrm_AA_HouseEdit1& e) {
        ready(e);
        if (HasFatalFailure()) return;
        e.Edit1->setText(QStringLiteral("日期业主"));
        const struct {
            DateBox* box;
            const char* typed;
            Leave leave;
            const char* kept;  // "0000-00-00": the box is empty
        } cases[] = {
            {e.Edit_D5, "1980-12-27", Leave::ByTab, "1980-12-27"},
            {e.Edit_D1, "20210501", Leave::ByTab, "2021-05-01"},
            {e.Edit_D2, "2021-05-10", Leave::ByClick, "2021-05-10"},
            {e.Edit_D3, "20210630", Leave::ByClick, "2021-06-30"},
            {e.Edit_D6, "2026-1-5", Leave::ByEnter, "2026-01-05"},
            {e.Edit_D4, "2026-13-45", Leave::ByTab, "0000-00-00"},  // no month 13
            {e.Edit_D7, "20260230", Leave::ByClick, "0000-00-00"},  // no 30 February
            {e.Edit_D7, "12345", Leave::ByTab, "0000-00-00"},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.box->objectName().toStdString() + " " + c.typed);
            ASSERT_TRUE(c.box->isEmpty());
            ClickInto(c.box);
            if (HasFatalFailure()) return;
            ASSERT_TRUE(XType(QString::fromLatin1(c.typed)));
            EXPECT_TRUE(WaitFor([&] { return c.box->text() == QLatin1String(c.typed); }))
                << "the box shows " << c.box->text().toStdString();
            if (c.leave == Leave::ByTab) {
                ASSERT_TRUE(XKey(QStringLiteral("Tab")));
                EXPECT_TRUE(WaitFor([&] { return !HasFocus(c.box); })) << "Tab stayed in the box";
            } else if (c.leave == Leave::ByEnter) {
                ASSERT_TRUE(XKey(QStringLiteral("Return")));
                EXPECT_TRUE(WaitFor([&] { return !HasFocus(c.box); })) << "Enter stayed in the box";
            } else {
                ASSERT_TRUE(XClick(*e.Edit9));
                EXPECT_TRUE(WaitFor([&] { return HasFocus(e.Edit9); }));
            }
            EXPECT_EQ(c.box->dateText(), QLatin1String(c.kept));
            EXPECT_EQ(c.box->text().trimmed(), c.box->isEmpty() ? QString() : QLatin1String(c.kept));
        }
        SaveShot(&e, QStringLiteral("owner_editor_dates_typed"));

        // Delete or Backspace over the whole text empties a box; Tab then leaves it empty.
        for (const auto& [box, key] : {std::pair{e.Edit_D6, "Delete"}, std::pair{e.Edit_D3, "BackSpace"}}) {
            SCOPED_TRACE(key);
            ClickInto(box);
            if (HasFatalFailure()) return;
            ASSERT_TRUE(XKey(QStringLiteral("ctrl+a")));
            ASSERT_TRUE(XKey(QString::fromLatin1(key)));
            EXPECT_TRUE(WaitFor([&] { return box->isEmpty(); })) << box->dateText().toStdString();
            ASSERT_TRUE(XKey(QStringLiteral("Tab")));
            EXPECT_TRUE(WaitFor([&] { return !HasFocus(box); }));
            EXPECT_TRUE(box->isEmpty()) << box->dateText().toStdString();
        }

        ASSERT_TRUE(XClick(*e.BitBtn2));
        ASSERT_TRUE(WaitFor([&] { return !e.isVisible(); }, 60000));
    });
    EXPECT_EQ(q("SELECT ifnull(substr(birthday, 1, 10), '-') || '|' || ifnull(substr(rcvdate, 1, 10), '-') || '|' || "
                "ifnull(substr(zxstartdate, 1, 10), '-') || '|' || ifnull(substr(zxenddate, 1, 10), '-') || '|' || "
                "ifnull(substr(enterdate, 1, 10), '-') || '|' || ifnull(substr(htstartdate, 1, 10), '-') || '|' || "
                "ifnull(substr(htenddate, 1, 10), '-') FROM aa_house WHERE name = '日期业主'"),
              "1980-12-27|2021-05-01|2021-05-10|-|-|-|-");
}

// The calendar of an empty box, opened by its arrow, shows today's month; closed with Escape it
// leaves the box empty. Of a box with a date it shows that date.
TEST_F(OwnerDates, TheCalendarOfAnEmptyBoxOpensOnTodaysMonth) {
    runEditor(0, [&](TFrm_AA_HouseEdit1& e) {
        ready(e);
        if (HasFatalFailure()) return;
        DateBox* box = e.Edit_D4;
        QCalendarWidget* cal = box->calendarWidget();
        ASSERT_TRUE(cal);
        const QPoint arrow(box->width() - 8, box->height() / 2);
        const QDate today = QDate::currentDate();
        const struct {
            const char* dateText;
            QDate shown;
        } cases[] = {{"", today}, {"2021-05-31", QDate(2021, 5, 31)}};
        for (const auto& c : cases) {
            SCOPED_TRACE(c.dateText);
            box->setDateText(QString::fromLatin1(c.dateText));
            ASSERT_TRUE(XClick(*box, arrow));
            ASSERT_TRUE(WaitFor([&] { return cal->isVisible(); }));
            EXPECT_EQ(cal->yearShown(), c.shown.year());
            EXPECT_EQ(cal->monthShown(), c.shown.month());
            EXPECT_EQ(cal->selectedDate().toString(Qt::ISODate), c.shown.toString(Qt::ISODate));
            SaveShot(cal->window(), QStringLiteral("owner_editor_date_box_calendar_%1").arg(c.shown.toString("yyyyMM")));
            ASSERT_TRUE(XKey(QStringLiteral("Escape")));
            ASSERT_TRUE(WaitFor([&] { return !cal->isVisible(); }));
            EXPECT_EQ(box->dateText(), *c.dateText ? QString::fromLatin1(c.dateText) : DateBox::EmptyText());
        }
        e.BitBtn3Click();
    });
}
