// In-place editing: one editor per editor kind, each cell posted on its own,
// Enter moving to the next cell, appending at the end of a line grid, popups.
#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QComboBox>
#include <QCalendarWidget>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QSignalSpy>
#include <QTest>

#include "client/platform/widgets/grid/DataGrid.h"
#include "client/platform/widgets/grid/GridEditors.h"
#include "tests/client/platform/widgets/grid/GridFixture.h"
#include "client/platform/widgets/grid/GridModel.h"
#include "client/platform/widgets/grid/GridView.h"
#include "tests/client/platform/widgets/grid/GridWidgetHelpers.h"

using namespace qv;
using gridtest::OpenEditor;
using gridtest::PressEnter;

namespace {

// Drives a grid over an in-memory table through its cell editors and checks what reaches the
// table. A test opens a cell with edit(), changes the editor, presses Enter and then compares the
// table's value, the row state and the focused cell. Enter also opens the next editor where there
// is one, so several tests walk along a row and fetch that editor with OpenEditor(). Refusals are
// read from one spy on editFailed, whose count grows through a whole test.
struct Editing : ::testing::Test {
    gridtest::GridWithTable f;
    // A pointer because the spy needs the finished grid and is made in SetUp(). TearDown() deletes
    // it while the grid still exists.
    QSignalSpy* failed = nullptr;
    void SetUp() override {
        f.grid->setEditable(true);
        failed = new QSignalSpy(f.grid.get(), &DataGrid::editFailed);
    }
    void TearDown() override { delete failed; }
    // Opens a cell and returns its editor as W, or null when the editor is missing or of another
    // class. ASSERT_ macros need a function returning void, so failures are only noted here and
    // the caller must assert on the result before using it.
    template <typename W>
    W* edit(int row, int col) {
        EXPECT_TRUE(f.grid->editCell(row, col));
        QApplication::processEvents();
        auto* w = qobject_cast<W*>(OpenEditor(*f.grid));
        EXPECT_NE(w, nullptr) << "editor of column " << col;
        return w;
    }
};

}  // namespace

TEST_F(Editing, TextPostsAndEnterMovesToTheNextCell) {
    auto* e = edit<QLineEdit>(0, 0);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->text().toStdString(), "0101");
    EXPECT_EQ(e->maxLength(), 20) << "the field's size";
    e->setText("0199");
    PressEnter(e);
    EXPECT_EQ(f.table.textAt(0, 0), "0199");
    // Browse together with a Modified row shows that the cell was posted by itself, without
    // waiting for the focus to leave the row.
    EXPECT_EQ(f.table.state(), TableState::Browse);
    EXPECT_EQ(f.table.rowStateAt(0), RowState::Modified);
    EXPECT_EQ(f.grid->focusedColumn(), 1);
    auto* next = qobject_cast<QLineEdit*>(OpenEditor(*f.grid));
    ASSERT_TRUE(next) << "the next cell's editor is open";
    EXPECT_EQ(next->text().toStdString(), "张三");
    PressEnter(next);  // unchanged: nothing posted, no change logged
    EXPECT_EQ(f.table.rowStateAt(0), RowState::Modified);
    EXPECT_EQ(f.grid->focusedColumn(), 2);
}

TEST_F(Editing, ImageComboCurrencyDateComboAndCalculator) {
    auto* combo = edit<QComboBox>(1, 2);
    ASSERT_TRUE(combo);
    EXPECT_EQ(combo->count(), 3);
    EXPECT_EQ(combo->currentText().toStdString(), "计量性收费");
    combo->setCurrentIndex(2);
    PressEnter(combo);
    // The table holds the item's number while the grid shows its caption: picking index 2 stores 2
    // and the cell reads 一次性收费.
    EXPECT_EQ(std::get<int64_t>(f.table.valueAt(1, 2)), 2);
    EXPECT_EQ(f.grid->cellText(1, 2).toStdString(), "一次性收费");

    auto* money = qobject_cast<QLineEdit*>(OpenEditor(*f.grid));  // Enter went on to 金额
    ASSERT_TRUE(money);
    EXPECT_EQ(money->text().toStdString(), "80.00");
    // Sent as key clicks because setText() skips the input checks that typed characters go
    // through. The later setText("99.99") only needs a valid number in place.
    QTest::keyClicks(money, "abc");
    EXPECT_EQ(money->text().toStdString(), "80.00") << "a currency cell takes numbers only";
    money->setText("99.99");
    PressEnter(money);
    EXPECT_DOUBLE_EQ(std::get<double>(f.table.valueAt(1, 3)), 99.99);

    auto* date = qobject_cast<GridDateEdit*>(OpenEditor(*f.grid));
    ASSERT_TRUE(date);
    EXPECT_EQ(date->lineEdit()->text().toStdString(), "2021-06-02");
    date->setDate(QDate(2021, 7, 1));
    PressEnter(date);
    EXPECT_EQ(f.table.textAt(1, 4), "2021-07-01");

    // A row without a date shows a blank editor and passing through it leaves it blank.
    auto* blank = edit<GridDateEdit>(5, 4);
    ASSERT_TRUE(blank);
    // Trimmed so that a blank made of spaces passes as well.
    EXPECT_EQ(blank->lineEdit()->text().trimmed().toStdString(), "");
    PressEnter(blank);
    EXPECT_TRUE(IsNull(f.table.valueAt(5, 4)));

    auto* remark = edit<QComboBox>(0, 6);
    ASSERT_TRUE(remark);
    EXPECT_TRUE(remark->isEditable());
    EXPECT_EQ(remark->count(), 2);
    remark->setEditText("部分缴纳");
    PressEnter(remark);
    EXPECT_EQ(f.table.textAt(0, 6), "部分缴纳");

    auto* calc = qobject_cast<CalcEdit*>(OpenEditor(*f.grid));  // on to 数量
    ASSERT_TRUE(calc);
    // The column keeps the result, not the expression: 2*3+1 is stored as the number 7.
    calc->lineEdit()->setText("2*3+1");
    PressEnter(calc->lineEdit());
    EXPECT_EQ(std::get<double>(f.table.valueAt(0, 7)), 7);
    auto* calc2 = edit<CalcEdit>(2, 7);
    ASSERT_TRUE(calc2);
    // The second operand is missing, so there is no result to store; the cell must still hold the
    // 1 it had before.
    calc2->lineEdit()->setText("2+");
    PressEnter(calc2->lineEdit());
    ASSERT_GE(failed->count(), 1);
    EXPECT_EQ(failed->last()[0].toString().left(4).toStdString(), "公式错误");
    EXPECT_EQ(std::get<double>(f.table.valueAt(2, 7)), 1) << "a wrong expression changes nothing";
}

// A date typed into a cell, blank or not, is kept on Enter; a text that is
// no date is refused with a message and the cell keeps its date; emptied, the
// cell has none.
TEST_F(Editing, ATypedDateIsKeptOnEnter) {
    // The cases share one table and run in order. Row 1 gets 2026-12-21 from the second case, and
    // the two refused cases further down expect to find that date still there, so moving or
    // dropping a case changes what later ones must expect.
    struct Case {
        int row;
        const char* typed;
        const char* stored;  // "null" for none
        bool refused;
    } cases[] = {
        {5, "2026-12-20", "2026-12-20", false},  // a blank cell
        {1, "2026-12-21", "2026-12-21", false},
        {5, "2026-1-5", "2026-01-05", false},
        {5, "2026/2/28", "2026-02-28", false},
        {5, "20261231", "2026-12-31", false},
        {1, "2026-02-30", "2026-12-21", true},
        {1, "明天", "2026-12-21", true},
        {1, "", "null", false},
    };
    f.grid->setShowEditErrors(false);  // the message is counted, not shown
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        auto* d = edit<GridDateEdit>(c.row, 4);
        ASSERT_TRUE(d);
        // Empties the editor first, so the typed text replaces the old date instead of being added
        // to it. For the case with an empty text this is the whole edit.
        d->lineEdit()->selectAll();
        d->lineEdit()->del();
        const QString typed = QString::fromUtf8(c.typed);
        // Key clicks stand for plain ASCII characters only, so 明天 has to be inserted as a whole.
        bool ascii = true;
        for (QChar ch : typed) ascii = ascii && ch.unicode() < 0x80;
        if (ascii)
            QTest::keyClicks(d->lineEdit(), typed);
        else
            d->lineEdit()->insert(typed);  // as an input method puts it
        // The spy is never cleared between cases, so a refusal shows as growth over this count and
        // not as a count above zero.
        const qsizetype before = failed->count();
        PressEnter(d->lineEdit());
        const Value& v = f.table.valueAt(c.row, 4);
        EXPECT_EQ(IsNull(v) ? std::string("null") : f.table.textAt(c.row, 4), c.stored);
        EXPECT_EQ(failed->count() > before, c.refused);
        if (c.refused) {
            EXPECT_TRUE(failed->last().at(0).toString().contains(QStringLiteral("不是有效的日期")));
        }
        // Ends whatever editing Enter left behind, so the next case opens its cell afresh.
        f.grid->finishEditing();
    }
}

// The calendar opens at the cell's date, or at today for a cell without one;
// a day clicked there is the cell's text.
TEST_F(Editing, TheCalendarOpensAtTheCellsDateOrToday) {
    auto* d = edit<GridDateEdit>(1, 4);
    ASSERT_TRUE(d);
    QTest::keyClick(d->lineEdit(), Qt::Key_F4);
    ASSERT_TRUE(d->calendarVisible());
    EXPECT_EQ(d->calendar()->yearShown(), 2021);
    EXPECT_EQ(d->calendar()->monthShown(), 6);
    EXPECT_EQ(d->calendar()->selectedDate(), QDate(2021, 6, 2));
    // Emitting the signal stands in for a mouse click on the 15th, which would need the position
    // of that day inside the calendar.
    emit d->calendar()->clicked(QDate(2021, 6, 15));
    EXPECT_FALSE(d->calendarVisible());
    EXPECT_EQ(d->lineEdit()->text().toStdString(), "2021-06-15");
    PressEnter(d->lineEdit());
    EXPECT_EQ(f.table.textAt(1, 4), "2021-06-15");
    f.grid->finishEditing();

    auto* blank = edit<GridDateEdit>(5, 4);
    ASSERT_TRUE(blank);
    blank->showCalendar();
    ASSERT_TRUE(blank->calendarVisible());
    EXPECT_EQ(blank->calendar()->yearShown(), QDate::currentDate().year());
    EXPECT_EQ(blank->calendar()->monthShown(), QDate::currentDate().month());
    // Hides the widget that holds the calendar, which closes it without a day being chosen. The
    // Enter that follows must then leave the cell null and not store today.
    blank->calendar()->parentWidget()->hide();
    PressEnter(blank->lineEdit());
    EXPECT_TRUE(IsNull(f.table.valueAt(5, 4))) << "opening the calendar alone picks nothing";
}

TEST_F(Editing, CheckBoxTogglesWithAClickAndImagesShowTheirPicture) {
    // View columns are one higher than grid columns, because the view's column 0 is not a data
    // column. View column 6 is therefore grid column 5, the check box, which is also column 5 of
    // the table.
    const QRect cell = gridtest::CellRect(*f.grid, 1, 6);
    QTest::mouseClick(f.grid->view()->viewport(), Qt::LeftButton, {}, cell.center());
    EXPECT_TRUE(std::get<bool>(f.table.valueAt(1, 5)));
    QTest::mouseClick(f.grid->view()->viewport(), Qt::LeftButton, {}, cell.center());
    EXPECT_FALSE(std::get<bool>(f.table.valueAt(1, 5)));
    // Passes when editCell() refuses, and also when it accepts but opens no editor; either way the
    // user gets no editor.
    EXPECT_FALSE(f.grid->editCell(1, 5) && OpenEditor(*f.grid)) << "a check box has no editor";

    MemTable pics;
    pics.addField("photo", FieldType::Blob);
    // An odd size on purpose for the check: 8 by 6 cannot be mistaken for the 24 by 24 picture
    // used further down.
    QImage red(8, 6, QImage::Format_RGB32);
    red.fill(Qt::red);
    QByteArray png;
    QBuffer buf(&png);
    buf.open(QIODevice::WriteOnly);
    red.save(&buf, "PNG");
    pics.beginLoad();
    // The length is passed along because PNG data holds zero bytes, and a string built from the
    // pointer alone would stop at the first one.
    pics.loadRow({Value{Blob{std::string(png.constData(), static_cast<size_t>(png.size()))}}});
    pics.loadRow({Value{}});
    pics.endLoad();
    MemTableModel pm(&pics);
    DataGrid g;
    g.setSourceModel(&pm);
    GridColumnSpec c;
    c.field = "photo";
    c.caption = "照片";
    c.editor = EditorKind::Image;
    g.setColumns({c});
    g.setEditable(true);
    // View column 1 is the grid's first data column. The row with a picture decorates its cell at
    // the picture's own size, and the null row below gives no decoration at all.
    const QPixmap shown = g.gridModel()->indexOfViewRow(0, 1).data(Qt::DecorationRole).value<QPixmap>();
    EXPECT_EQ(shown.size(), QSize(8, 6));
    EXPECT_TRUE(g.gridModel()->indexOfViewRow(1, 1).data(Qt::DecorationRole).isNull());
    // Holds even though the whole grid was made editable above: an image column is not open to
    // editing.
    EXPECT_FALSE(g.gridModel()->flags(g.gridModel()->indexOfViewRow(0, 1)) & Qt::ItemIsEditable);

    // An image combo item with a picture from the grid's image list.
    auto cols = gridtest::LineColumns();
    // Only the item for value 1 gets a picture, the first in the grid's list. Row 1 holds that
    // value and shows the picture beside its caption; row 0 holds another value and shows none.
    cols[2].imageItems[1].imageIndex = 0;
    f.grid->setColumns(cols);
    QPixmap status(24, 24);
    status.fill(Qt::blue);
    f.grid->setImages({status});
    const QModelIndex kind = f.grid->gridModel()->indexOfViewRow(1, 3);  // value 1
    EXPECT_EQ(kind.data(Qt::DecorationRole).value<QPixmap>().size(), QSize(24, 24));
    EXPECT_EQ(kind.data().toString().toStdString(), "计量性收费");
    EXPECT_TRUE(f.grid->gridModel()->indexOfViewRow(0, 3).data(Qt::DecorationRole).isNull());
}

TEST_F(Editing, PopupOpensTheWindowsControlAndThePickMovesOn) {
    auto* pe = edit<GridPopupEdit>(0, 8);
    ASSERT_TRUE(pe);
    // Asks for the popup before any control is registered, which must end in a message. The same
    // editor is used again below, once a picker is there.
    emit pe->openRequested();
    ASSERT_GE(failed->count(), 1) << "no popup control yet: said so";
    EXPECT_NE(failed->last()[0].toString().indexOf("没有可用的下拉选择"), -1);

    auto* picker = new QListWidget;
    picker->addItems({"SF001", "SF002"});
    picker->resize(200, 120);
    f.grid->setPopupControl(1, picker);
    QSignalSpy opening(f.grid.get(), &DataGrid::popupOpening);
    // F4 in the editor asks for the popup too. The signal carries the column, the row and the
    // control, in that order: 8, 0 and the picker.
    QTest::keyClick(pe->lineEdit(), Qt::Key_F4);
    ASSERT_EQ(opening.count(), 1);
    EXPECT_EQ(opening[0][0].toInt(), 8);
    EXPECT_EQ(opening[0][1].toInt(), 0);
    EXPECT_EQ(opening[0][2].value<QWidget*>(), picker);
    EXPECT_TRUE(f.grid->popupVisible());
    // The picker writes the row itself, then hands the focus back.
    f.table.edit();
    // field() writes to the table's current record, so the pick lands in row 0 only if the table
    // stands on the row whose popup is open.
    f.table.field("by_chargeitemno").setString("SF002");
    f.table.post();
    // Moving on has to close the popup first. The editor behind it still holds the old text, and
    // posting that now would undo the pick.
    f.grid->focusNextCell();
    QApplication::processEvents();
    EXPECT_FALSE(f.grid->popupVisible());
    EXPECT_EQ(f.grid->cellText(0, 8).toStdString(), "SF002");
    EXPECT_EQ(f.table.textAt(0, 8), "SF002") << "closing the popup editor writes nothing over the pick";
    EXPECT_EQ(f.grid->focusedRow(), 1) << "the popup column is the last one: on to the next row";
}

TEST_F(Editing, EnterAfterTheLastCellAppendsALine) {
    std::vector<GridColumnSpec> cols = gridtest::LineColumns();
    cols.resize(4);  // 门牌号 … 金额
    cols[2].readOnly = true;
    f.grid->setColumns(cols);
    f.grid->setAllowAppend(true);
    // Fills qty, which is column 7 of the table and not among the four columns left in the grid.
    // The value 1.0 checked in row 6 can therefore come only from this function.
    f.grid->newRowDefaults = [](MemTable& t) { t.field("qty").setFloat(1); };
    QSignalSpy appended(f.grid.get(), &DataGrid::rowAppended);
    auto* money = edit<QLineEdit>(5, 3);
    ASSERT_TRUE(money);
    money->setText("12.5");
    // One Enter does three things here: it posts 12.5 to row 5, adds row 6, and opens the first
    // cell of that row.
    PressEnter(money);
    ASSERT_EQ(appended.count(), 1);
    EXPECT_EQ(f.table.recordCount(), 7);
    EXPECT_EQ(f.table.rowStateAt(6), RowState::Inserted);
    EXPECT_EQ(std::get<double>(f.table.valueAt(6, 7)), 1.0);
    EXPECT_DOUBLE_EQ(std::get<double>(f.table.valueAt(5, 3)), 12.5);
    EXPECT_EQ(f.grid->focusedRow(), 6);
    EXPECT_EQ(f.grid->focusedColumn(), 0);
    auto* first = qobject_cast<QLineEdit*>(OpenEditor(*f.grid));
    ASSERT_TRUE(first) << "the new line's first cell is being edited";
    first->setText("0201");
    PressEnter(first);
    EXPECT_EQ(f.table.textAt(6, 0), "0201");
    EXPECT_EQ(f.grid->focusedColumn(), 1);
    auto* name = qobject_cast<QLineEdit*>(OpenEditor(*f.grid));
    ASSERT_TRUE(name);
    PressEnter(name);
    EXPECT_EQ(f.grid->focusedColumn(), 3) << "the read-only column is skipped";

    // A refused new line is taken back and said why.
    f.table.beforePost = [](MemTable& t) {
        if (t.field("houseno").isNull()) throw MemTableError("请选择门牌号");
    };
    // The defaults fill qty only, so houseno is null, the hook throws while the new line is being
    // posted, and appendRow() returns false. The count stays at 7 because the half-made line is
    // removed again.
    EXPECT_FALSE(f.grid->appendRow());
    EXPECT_EQ(f.table.recordCount(), 7);
    EXPECT_EQ(failed->last()[0].toString().toStdString(), "请选择门牌号");
    f.grid->setAllowAppend(false);
    // The hook is cleared as well, so that the setting alone decides whether the Enter below adds
    // a line.
    f.table.beforePost = nullptr;
    auto* last = edit<QLineEdit>(6, 3);
    ASSERT_TRUE(last);
    PressEnter(last);
    EXPECT_EQ(f.table.recordCount(), 7) << "a grid that does not append stays on its last cell";
}

// Escape on a line just appended and not yet changed takes it away, from its
// editor or from the grid; once a value changed, or on any other line, the
// line stays.
TEST_F(Editing, EscapeTakesAnUntouchedAppendedLineAway) {
    f.grid->setAllowAppend(true);
    f.grid->newRowDefaults = [](MemTable& t) { t.field("qty").setFloat(1); };
    QSignalSpy cancelled(f.grid.get(), &DataGrid::newRowCancelled);
    const int rows = f.table.recordCount();
    // Taken before anything is appended: a line added and then cancelled must leave the log at
    // this size, not as an insert followed by a delete.
    const int changes = f.table.changeCount();
    auto escape = [](QWidget* w) {
        QTest::keyClick(w, Qt::Key_Escape);
        QApplication::processEvents();
    };
    // From the editor of its first cell.
    ASSERT_TRUE(f.grid->appendRow());
    // appendRow() has put the focus on the new line, so focusedRow() names it.
    ASSERT_TRUE(f.grid->editCell(f.grid->focusedRow(), 0));
    QApplication::processEvents();
    QWidget* editor = OpenEditor(*f.grid);
    ASSERT_TRUE(editor);
    escape(editor);
    EXPECT_EQ(f.table.recordCount(), rows);
    EXPECT_EQ(cancelled.count(), 1);
    // From the grid.
    ASSERT_TRUE(f.grid->appendRow());
    escape(f.grid->view());
    EXPECT_EQ(f.table.recordCount(), rows);
    EXPECT_EQ(f.table.changeCount(), changes) << "nothing left in the change log";
    // A value changed: the line stays.
    ASSERT_TRUE(f.grid->appendRow());
    // Written straight to the table, with no editor involved, and still counted as a change by the
    // user's line. The qty set by the defaults does not count, or the two lines above would have
    // stayed.
    f.table.setValueAt(f.table.recNo(), 0, Value{std::string("0301")});
    escape(f.grid->view());
    EXPECT_EQ(f.table.recordCount(), rows + 1);
    // Another line: nothing happens.
    f.grid->setFocusedRow(0, 0);
    escape(f.grid->view());
    EXPECT_EQ(f.table.recordCount(), rows + 1);
    // Still the two removals from above: an Escape that leaves the line in place sends no signal.
    EXPECT_EQ(cancelled.count(), 2);
}
