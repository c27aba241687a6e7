/*
 * Copies the sample template into a temporary folder, binds two in-memory tables to a report
 * engine and drives a real designer window with mouse, key and drag events. SetUp leaves the
 * engine loaded but no window, so a test calls Open before it uses a helper that reaches for the
 * designer or the canvas. Bands and objects are looked up by name in the design's document and
 * turned into canvas pixels. Entries and FileBytes read the disk, which lets a test tell the
 * design in memory from the saved template.
 */
#pragma once
// The designer window on a copy of the sample receipt over fixture print
// tables, with the helpers its tests drive it by: points of the canvas in
// millimetres, dragging a field from the data tree, typing into the
// property list.
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QImage>
#include <QInputDialog>
#include <QRadioButton>
#include <QDragEnterEvent>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPointer>
#include <QScrollArea>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <csignal>
#include <sys/resource.h>

#include "client/platform/report/ReportExport.h"
#include "client/platform/report/designer/DesignCanvas.h"
#include "client/platform/report/designer/DesignerPanels.h"
#include "client/platform/report/designer/PropertyPanel.h"
#include "client/platform/report/designer/ReportDesigner.h"
#include "client/platform/report/preview/PageSetupDialog.h"
#include "client/platform/report/preview/ReportPreview.h"
#include "tests/client/platform/report/ReportFixtures.h"
#include "tests/support/client/BoxAnswer.h"
#include "tests/support/client/QStringPrinter.h"
#include "tests/support/client/Screenshot.h"
#include "tests/support/client/WindowWaits.h"

namespace qv::report::test {

// Calls `handle` once with the next modal window of type T (the test drives
// the designer, which is modal itself, so a plain "next modal" would be it).
template <class T>
inline void OnNextModalOf(std::function<void(T*)> handle) {
    // Polls every 20 ms, because a modal window can hold up the call that opens it; the timer has
    // to be armed before that call. The application owns it in case no such window comes.
    auto* timer = new QTimer(qApp);
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, [timer, handle] {
        if (auto* w = qobject_cast<T*>(QApplication::activeModalWidget())) {
            // Stopped before the handler runs, since the handler may itself run an event loop in
            // which another tick would call it again. The timer is inside its own signal here,
            // hence deleteLater.
            timer->stop();
            timer->deleteLater();
            handle(w);
        }
    });
    timer->start();
}

inline QString PdfText(const QString& file) {
    int rc = -1;
    // The "-" sends the text to standard output. A code that is never set stays -1 and fails the
    // check below.
    const QString out = RunTool(QStringLiteral("pdftotext"), {file, QStringLiteral("-")}, &rc);
    EXPECT_EQ(rc, 0) << "pdftotext failed";
    return out;
}

// Hidden and system files count too, so a leftover dot file of a save shows up.
inline QStringList Entries(const QString& dir) { return QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::System); }

struct DesignerFixture : ::testing::Test {
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        printDir = dir.filePath(QStringLiteral("Print"));
        ASSERT_TRUE(QDir().mkpath(printDir));
        file = printDir + QStringLiteral("/Sample_Receipt.fr3");
        ASSERT_TRUE(QFile::copy(QStringLiteral(QV_BIN_DIR "/Print_bak/Sample_Receipt.fr3"), file));
        // QFile::copy takes the source's permissions along, which may be read-only; the save needs
        // a writable file.
        QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
        Bill bill;
        bill.billcode = "SK0077";
        bill.owner = "赵六";
        bill.lines = {{"物业费", 3, 120, "一季度"}, {"水费", 12.5, 3.2}};
        FillBill(bill, master, detail);
        engine.bindTable(1, &master);
        engine.bindTable(2, &detail);
        ASSERT_TRUE(engine.loadFromFile(file, printDir).ok);
    }
    void TearDown() override {
        if (designer) designer->hide();
        // Gives the folder its write bit back whatever the test did, so that the temporary folder
        // can be removed.
        QFile::setPermissions(printDir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    void Open() {
        designer = std::make_unique<ReportDesigner>(engine);
        designer->resize(1400, 860);
        designer->show();
        // Exposure is enough for pictures, but keys go to the focus widget, which needs an active
        // window; so both are waited for.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(designer.get()));
        designer->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(designer.get()));
        canvas = designer->canvas();
    }

    int Band(const char* name) const {
        const auto& bands = designer->design().document().bands;
        for (int i = 0; i < static_cast<int>(bands.size()); ++i)
            if (bands[i].name == QLatin1String(name)) return i;
        ADD_FAILURE() << "no band " << name;
        return -1;
    }
    const ReportObject* Object(const char* name) const { return designer->design().document().findObject(QString::fromUtf8(name)); }
    // A point of the canvas at band-relative millimetres.
    QPoint At(const char* band, double xMm, double yMm) const {
        // Millimetres count from the left page margin, not from the body's edge. With a body at
        // 100 px, a margin of 10 mm and 4 px per mm, x0 is 140 and 20 mm lands on 220. The 0.5
        // rounds to the nearest pixel.
        const QRect body = canvas->bandBodyRect(Band(band));
        const double ppm = canvas->pixelsPerMm();
        const double x0 = body.left() + designer->design().document().page.marginLeft * ppm;
        return QPoint(static_cast<int>(x0 + xMm * ppm + 0.5), static_cast<int>(body.top() + yMm * ppm + 0.5));
    }
    QPoint CenterOf(const char* name) const {
        // Objects are matched by address, so this has to point into the same document the loops
        // walk. A null matches nothing and ends in the failure below.
        const ReportObject* o = Object(name);
        const auto& bands = designer->design().document().bands;
        for (int b = 0; b < static_cast<int>(bands.size()); ++b)
            for (int k = 0; k < static_cast<int>(bands[b].objects.size()); ++k)
                if (&bands[b].objects[k] == o) return canvas->objectRect(b, k).center();
        ADD_FAILURE() << "no object " << name;
        return {};
    }
    void Key(int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : designer.get(),
                        static_cast<Qt::Key>(key), mods);
    }
    // Drags a field of the data tree and drops it on the canvas.
    void DropField(const char* dataSet, const char* field, QPoint at) {
        QTreeWidgetItem* item = designer->dataTree()->fieldItem(QLatin1String(dataSet), QLatin1String(field));
        ASSERT_NE(item, nullptr) << field;
        std::unique_ptr<QMimeData> mime(designer->dataTree()->fieldMimeData(item));
        ASSERT_NE(mime, nullptr);
        QDragEnterEvent enter(at, Qt::CopyAction, mime.get(), Qt::LeftButton, {});
        // sendEvent delivers at once, so acceptance can be read on the next line. Enter, move and
        // drop come in the order of a real drag, and the mime data outlives all three.
        QApplication::sendEvent(canvas, &enter);
        ASSERT_TRUE(enter.isAccepted());
        QDragMoveEvent move(at, Qt::CopyAction, mime.get(), Qt::LeftButton, {});
        QApplication::sendEvent(canvas, &move);
        ASSERT_TRUE(move.isAccepted());
        QDropEvent drop(QPointF(at), Qt::CopyAction, mime.get(), Qt::LeftButton, {});
        QApplication::sendEvent(canvas, &drop);
    }
    // Types a value into the property list's cell, as a user does: the cell's
    // editor, the new text, Enter.
    void EditProperty(const QString& name, const QString& value) {
        QTableWidget* table = designer->properties()->table();
        const int row = designer->properties()->rowOf(name);
        ASSERT_GE(row, 0) << name.toStdString();
        QTableWidgetItem* cell = table->item(row, 1);
        table->scrollToItem(cell);
        DoubleClickAt(table->viewport(), table->visualItemRect(cell).center());
        QLineEdit* editor = nullptr;
        // A double click opens the editor as a child of the viewport, possibly later; a hidden
        // line edit does not count.
        ASSERT_TRUE(WaitFor([&] {
            editor = table->viewport()->findChild<QLineEdit*>();
            return editor && editor->isVisible();
        })) << "no editor opened for " << name.toStdString();
        editor->selectAll();
        TypeText(editor, value);
        QTest::keyClick(editor, Qt::Key_Return);
    }
    QString CellText(const QString& name) const {
        const int row = designer->properties()->rowOf(name);
        // A missing row and an empty cell both give an empty string.
        return row < 0 ? QString() : designer->properties()->table()->item(row, 1)->text();
    }
    QByteArray FileBytes() const {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // Members go in reverse order: the designer before the engine it works on, the engine before
    // the tables bound by address, the folder last.
    QTemporaryDir dir;
    QString printDir, file;
    MemTable master, detail;
    ReportEngine engine;
    std::unique_ptr<ReportDesigner> designer;
    DesignCanvas* canvas = nullptr;
};

}  // namespace qv::report::test
