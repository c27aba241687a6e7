// Qt's own dialogs speak Chinese once the program set its locale and Qt's
// translations: the file dialog's columns, the print, colour and font dialogs,
// a message box's buttons.
#include <gtest/gtest.h>

#include <QApplication>
#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QFontDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>
#include <functional>

#include "client/platform/widgets/QtChinese.h"
#include "tests/support/client/QStringPrinter.h"
#include "tests/support/client/Screenshot.h"
#include "tests/support/client/WindowWaits.h"

namespace {

// Shares the one-time installation of the Chinese texts and the helpers that collect a dialog's
// visible texts.
class QtChinese : public ::testing::Test {
protected:
    // Runs once, before any dialog of the suite is built, since Qt's dialogs fetch their
    // translated texts while they are being constructed.
    static void SetUpTestSuite() { ASSERT_TRUE(qv::InstallQtChineseTexts()); }

    // Every text a person reads on the dialog: buttons, labels, group titles, the window title.
    static QStringList Texts(QWidget* d) {
        QStringList out{d->windowTitle()};
        // isVisibleTo(d) asks whether the widget would show when the dialog does, so parts that
        // are explicitly hidden are left out.
        for (auto* b : d->findChildren<QAbstractButton*>())
            if (b->isVisibleTo(d) && !b->text().isEmpty()) out << b->text();
        for (auto* l : d->findChildren<QLabel*>())
            if (l->isVisibleTo(d) && !l->text().isEmpty()) out << l->text();
        return out;
    }
    // Compares whole strings, not parts of them: a text with a mnemonic has to be given with it,
    // as in "字体(&F)".
    static bool HasText(QWidget* d, const QString& text) { return Texts(d).contains(text); }
    static void Show(QWidget* d, const char* shot) {
        d->show();
        // Lets the pending layout and paint events run, so the picture shows the finished dialog.
        QApplication::processEvents();
        qv::test::SaveShot(d, QString::fromLatin1(shot));
    }
};

TEST_F(QtChinese, TheFileDialogShowsChineseColumns) {
    QTemporaryDir dir;
    QFile f(dir.filePath(QStringLiteral("收据.xlsx")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("x");
    f.close();
    QFileDialog d(nullptr, QStringLiteral("导出"), dir.path());
    // The test reads Qt's own child widgets and model, which a native dialog does not offer.
    d.setOption(QFileDialog::DontUseNativeDialog);
    d.setViewMode(QFileDialog::Detail);
    Show(&d, "qt_file_dialog_zh");
    auto* model = d.findChild<QFileSystemModel*>();
    ASSERT_TRUE(model);
    // QFileSystemModel reads directories in a background thread, so the row turns up some time
    // after the dialog is shown.
    ASSERT_TRUE(WaitFor([&] { return model->index(f.fileName()).isValid(); }));
    const QModelIndex file = model->index(f.fileName());
    // Column 3 is the modification date. It can arrive later than the name, so a valid index alone
    // does not mean the row is complete.
    ASSERT_TRUE(WaitFor([&] { return !model->data(file.siblingAtColumn(3)).toString().isEmpty(); }));
    QStringList headers;
    for (int c = 0; c < 4; ++c) headers << model->headerData(c, Qt::Horizontal).toString();
    EXPECT_EQ(headers, (QStringList{QStringLiteral("名称"), QStringLiteral("体积"), QStringLiteral("类型"),
                                    QStringLiteral("修改日期")}));
    EXPECT_TRUE(HasText(&d, QStringLiteral("取消"))) << Texts(&d).join(u'|').toStdString();
    d.reject();
}

TEST_F(QtChinese, TheFileDialogsCellsShowChineseTypesKilobytesAndWholeDates) {
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("收据")));
    QFile f(dir.filePath(QStringLiteral("号码.txt")));
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    // 24064 / 1024 = 23.5, a size that shows both the unit and the decimal place.
    f.write(QByteArray(24064, '1'));  // 23.5 KB
    // A December date, so an English month name would show up as the "Dec" searched for below.
    const QDateTime when(QDate(2026, 12, 17), QTime(14, 35, 52));
    // Qt can set a file's time only while the file is open, so this comes before close().
    ASSERT_TRUE(f.setFileTime(when, QFileDevice::FileModificationTime));
    f.close();
    QFileDialog d(nullptr, QStringLiteral("导入文本"), dir.path());
    d.setOption(QFileDialog::DontUseNativeDialog);
    d.setViewMode(QFileDialog::Detail);
    d.resize(760, 420);
    d.show();
    auto* view = d.findChild<QTreeView*>(QStringLiteral("treeView"));
    ASSERT_TRUE(view);
    // The cells as the view shows them, by the name in the first column.
    const auto cells = [view](const QString& name) {
        QStringList out;
        // The model is a tree of the file system; the rows of the directory on show lie under the
        // view's root index.
        const QModelIndex root = view->rootIndex();
        for (int r = 0; r < view->model()->rowCount(root); ++r) {
            // A name that is not listed yet gives an empty list, and one matching row gives four
            // texts. That is why the waits below test for a size of 4 before they use at(3).
            if (view->model()->index(r, 0, root).data().toString() != name) continue;
            for (int c = 0; c < 4; ++c) out << view->model()->index(r, c, root).data().toString();
        }
        return out;
    };
    ASSERT_TRUE(WaitFor([&] { return cells(QStringLiteral("号码.txt")).size() == 4 && cells(QStringLiteral("收据")).size() == 4; }));
    // The row can be there before its date is, so the date is waited for separately.
    ASSERT_TRUE(WaitFor([&] { return !cells(QStringLiteral("号码.txt")).at(3).isEmpty(); }));
    QApplication::processEvents();
    qv::test::SaveShot(&d, QStringLiteral("qt_file_dialog_cells_zh"));
    // Read once more after the waits, because the earlier calls only looked at passing states.
    const QStringList folder = cells(QStringLiteral("收据")), file = cells(QStringLiteral("号码.txt"));
    EXPECT_EQ(folder[2], QStringLiteral("文件夹"));
    EXPECT_EQ(folder[1], QString());
    EXPECT_EQ(file[1], QStringLiteral("23.5 KB"));
    EXPECT_EQ(file[3], QStringLiteral("2026-12-17 14:35:52"));
    // Checks all eight cells for leftovers of Qt's English texts: binary units such as KiB, month
    // names and the folder type.
    for (const QString& cell : file + folder) {
        EXPECT_FALSE(cell.contains(QStringLiteral("iB"))) << cell.toStdString();
        EXPECT_FALSE(cell.contains(QStringLiteral("Dec"))) << cell.toStdString();
        EXPECT_FALSE(cell.contains(QStringLiteral("Folder"))) << cell.toStdString();
    }
    // The date and the size are drawn whole, with room beside them.
    const QFontMetrics fm = view->fontMetrics();
    // The column must be wider than the drawn text by more than 8 pixels, measured in the view's
    // own font.
    EXPECT_GT(view->header()->sectionSize(3), fm.horizontalAdvance(file[3]) + 8);
    EXPECT_GT(view->header()->sectionSize(1), fm.horizontalAdvance(file[1]) + 8);
    d.reject();
}

// However the client opens a file dialog (an object of its own, the static questions), it opens
// wide enough for every column of its list, the date whole, and lists its filters by their own
// texts ("Excel文件(*.xls,*.xlsx)") without Qt's copy of the patterns after them; the filter and
// the name proposed stay chosen.
TEST_F(QtChinese, EveryFileDialogShowsItsColumnsWholeAndItsFiltersByTheirTexts) {
    QTemporaryDir dir;
    QFile f(dir.filePath(QStringLiteral("SK-20261217-0001.xlsx")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("x");
    f.close();
    // The first brackets belong to the label and use commas; the last ones are the pattern list Qt
    // reads, separated by spaces. Only the label may appear in the combo box.
    const QString excel = QStringLiteral("Excel文件(*.xls,*.xlsx) (*.xls *.xlsx)");
    const QString text = QStringLiteral("文本文件(*.txt,*TXT) (*.txt *TXT)");
    // Qt splits filters at ";;", so the Excel filter has index 0 and the text filter index 1, the
    // numbers the cases expect as chosen.
    const QString filters = excel + QStringLiteral(";;") + text;
    // What was seen while the dialog was up, kept because the dialog is gone when the checks run.
    // Empty items mean that it was never looked at.
    struct Seen {
        QStringList items;
        int chosen = -1;
        QString typed;
        int columnsRight = 0, viewportWidth = 0;
        QSize size;
    };
    const auto look = [](QFileDialog* d, Seen& seen, const char* shot) {
        auto* view = d->findChild<QTreeView*>(QStringLiteral("treeView"));
        auto* combo = d->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
        auto* name = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        // Leaves items empty when a part is not found, which the assertion in the loop below
        // reports as a failure.
        if (!view || !combo || !name) return;
        d->setViewMode(QFileDialog::Detail);
        // Switching to the detail view changes the layout; the widths are measured only after
        // those events have run.
        QApplication::processEvents();
        for (int i = 0; i < combo->count(); ++i) seen.items << combo->itemText(i);
        seen.chosen = qv::ChosenFilterIndex(*d);
        seen.typed = name->text();
        // Left edge of the last column plus its width, in viewport coordinates. A column starting
        // at 500 and 140 wide ends at 640, and fits if the viewport is at least that wide.
        seen.columnsRight = view->header()->sectionViewportPosition(3) + view->header()->sectionSize(3);
        seen.viewportWidth = view->viewport()->width();
        seen.size = d->size();
        qv::test::SaveShot(d, QString::fromLatin1(shot));
    };
    // The static questions: the dialog is looked at when it is up, then cancelled.
    const auto lookAtNext = [&look](Seen& seen, const char* shot) {
        // A static question blocks until its dialog closes and never hands out the dialog, so the
        // callback has to be set up before the call.
        OnNextModal([&look, &seen, shot](QWidget* w) {
            auto* d = qobject_cast<QFileDialog*>(w);
            if (!d) return;
            look(d, seen, shot);
            // Ends the dialog's modal loop; without it the static call would not return.
            d->reject();
        });
    };
    // One way of opening a dialog, with the filter index and file name it should propose. open
    // returns after its dialog has closed, with Seen filled in.
    struct Case {
        const char* name;
        std::function<void(Seen&)> open;
        int chosen;
        QString typed;
    };
    const Case cases[] = {
        {"an object of the client's own",
         [&](Seen& seen) {
             QFileDialog d(nullptr, QStringLiteral("另存为"), dir.path(), filters);
             d.setOption(QFileDialog::DontUseNativeDialog);
             d.setAcceptMode(QFileDialog::AcceptSave);
             d.selectNameFilter(text);
             d.selectFile(QStringLiteral("号码.txt"));
             // exec() blocks, so the look is queued beforehand and runs as soon as the dialog's
             // event loop turns.
             QTimer::singleShot(0, &d, [&] {
                 look(&d, seen, "qt_file_dialog_object");
                 d.reject();
             });
             d.exec();
         },
         1, QStringLiteral("号码.txt")},
        {"the static open question",
         [&](Seen& seen) {
             lookAtNext(seen, "qt_file_dialog_open");
             // Given only a directory and no filter, so the first filter is chosen and the name
             // field stays empty.
             QFileDialog::getOpenFileName(nullptr, QStringLiteral("选择图文"), dir.path(), filters, nullptr,
                                          QFileDialog::DontUseNativeDialog);
         },
         0, QString()},
        {"the static save question",
         [&](Seen& seen) {
             lookAtNext(seen, "qt_file_dialog_save");
             // Goes in as the filter to preselect, hence index 1 in the result.
             QString chosen = text;
             // The last part of the path is the proposed file name, so the name field should read
             // "收据.txt".
             QFileDialog::getSaveFileName(nullptr, QStringLiteral("导出为PDF 文件"), dir.filePath(QStringLiteral("收据.txt")),
                                          filters, &chosen,
                                          QFileDialog::DontUseNativeDialog | QFileDialog::DontConfirmOverwrite);
         },
         1, QStringLiteral("收据.txt")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Seen seen;
        c.open(seen);
        ASSERT_FALSE(seen.items.isEmpty()) << "the dialog was not seen";
        EXPECT_EQ(seen.items, (QStringList{QStringLiteral("Excel文件(*.xls,*.xlsx)"), QStringLiteral("文本文件(*.txt,*TXT)")}));
        EXPECT_EQ(seen.chosen, c.chosen);
        EXPECT_EQ(seen.typed, c.typed);
        EXPECT_LE(seen.columnsRight, seen.viewportWidth) << "the list's last column is cut; dialog " << seen.size.width();
    }
}

TEST_F(QtChinese, ThePrintColourAndFontDialogsAndTheMessageBoxButtonsAreChinese) {
    QPrinter printer;
    // PDF output uses Qt's own generator, so the printer object is not tied to an installed
    // device.
    printer.setOutputFormat(QPrinter::PdfFormat);
    QPrintDialog print(&printer);
    Show(&print, "qt_print_dialog_zh");
    EXPECT_TRUE(HasText(&print, QStringLiteral("打印"))) << Texts(&print).join(u'|').toStdString();
    EXPECT_TRUE(HasText(&print, QStringLiteral("取消")));
    print.reject();

    QColorDialog colour;
    colour.setOption(QColorDialog::DontUseNativeDialog);
    Show(&colour, "qt_colour_dialog_zh");
    EXPECT_TRUE(HasText(&colour, QStringLiteral("基本颜色(&B)"))) << Texts(&colour).join(u'|').toStdString();
    EXPECT_TRUE(HasText(&colour, QStringLiteral("确定")));
    colour.reject();

    QFontDialog font;
    font.setOption(QFontDialog::DontUseNativeDialog);
    Show(&font, "qt_font_dialog_zh");
    EXPECT_TRUE(HasText(&font, QStringLiteral("字体(&F)"))) << Texts(&font).join(u'|').toStdString();
    EXPECT_TRUE(HasText(&font, QStringLiteral("确定")));
    font.reject();

    // The box is never shown: its standard buttons and their texts exist once it is constructed.
    QMessageBox box(QMessageBox::Question, QStringLiteral("询问"), QStringLiteral("是否确定删除？"),
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    QStringList buttons;
    for (QAbstractButton* b : box.buttons()) buttons << b->text();
    // The order of the buttons follows the platform's dialog layout, so both lists are sorted and
    // only the texts are compared.
    buttons.sort();
    QStringList expected{QStringLiteral("是(&Y)"), QStringLiteral("否(&N)"), QStringLiteral("取消")};
    expected.sort();
    EXPECT_EQ(buttons, expected);
}

}  // namespace
