// Writes pictures of the helper windows filled with sample rows into the
// folder given as the first argument (default: the current folder).
#include <QApplication>
#include <QDir>
#include <QTest>

#include "client/core/layouts/Clt_GridCfg.h"
#include "client/core/oplog/Clt_OpLog.h"
#include "client/core/staffpicker/Clt_StaffSelect1.h"
#include "client/platform/widgets/grid/DataGrid.h"
#include "client/platform/widgets/grid/GridHelpers.h"
#include "client/core/layouts/GridLayouts.h"
#include "tests/support/client/ListTestServer.h"
#include "client/core/http/HttpClient.h"
#include "client/core/jobs/Jobs.h"
#include "client/platform/model/MemTableModel.h"
#include "tests/support/client/WindowWaits.h"

using namespace qv;
using namespace helpers;

namespace {

// Starts a fake application server loaded with sample tables, shows each helper window against it
// and saves a grab of the widget as a PNG. The tables are registered before the windows are shown,
// because the windows read them from the server. The column editor and the log are grabbed once
// their background jobs have ended, while the picker and the last grid get a fixed wait. The last
// picture takes its rows from memory.
void Save(QWidget* w, const QString& dir, const char* name) {
    w->grab().save(QDir(dir).filePath(QString::fromLatin1(name)));
}

// Waits until the window has no running job, then lets the event loop run another 100 ms, so
// queued updates and repaints are handled before the grab.
void Settle(QWidget* w) {
    WaitFor([w] { return RunningJobCount(w) == 0; });
    QTest::qWait(100);
}

}  // namespace

int main(int argc, char** argv) {
    // Has to come before QApplication is built, because the platform plugin is chosen in its
    // constructor. A value already in the environment wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    HttpClient::GlobalInit();
    QApplication app(argc, argv);
    InitGlobalTexts();
    // The folder has to exist already: neither QDir::filePath nor QPixmap::save creates it.
    const QString dir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
    LocalGridDb db;
    EnsureDataModule();
    // Declared ahead of the windows, so it is destroyed after them and can answer for as long as
    // they live.
    FakeAppServer server;
    server.table("aa_stafflvcfg", ServerLayout(7, "业主目录主项", {}));
    server.table("aa_department", {{{"departmentid", FieldType::Int32}, {"name", FieldType::WideString}},
                                   {{"4", "东区花园"}, {"6", "西区公寓"}, {"8", "商业街"}}});
    server.table("v_aa_stafflist", {{{"tablecode", FieldType::WideString},
                                     {"name", FieldType::WideString},
                                     {"by_department", FieldType::WideString},
                                     {"namecode", FieldType::WideString},
                                     {"staffid", FieldType::Int32}},
                                    {{"001", "张三", "东区花园", "ZS", "21"},
                                     {"002", "李四", "西区公寓", "LS", "22"},
                                     {"003", "王五", "东区花园", "WW", "23"},
                                     {"004", "赵六", "商业街", "ZL", "24"}}});
    server.table("v_xt_log", {{{"logid", FieldType::Int32},
                               {"loginflag", FieldType::Int32},
                               {"by_op", FieldType::WideString},
                               {"opdate", FieldType::DateTime},
                               {"billcode", FieldType::WideString},
                               {"opcontent", FieldType::WideString}},
                              {{"3", "0", "管理员", "2021-06-26 09:00:00", "SK-20210626-0001", "新增收据，实收168.50元"},
                               {"8", "1", "张三", "2021-06-26 10:30:12", "SK-20210626-0001", "审核收据"},
                               {"9", "0", "管理员", "2021-06-27 08:15:40", "SK-20210626-0001", "打印收据"}}});

    TFrm_Clt_GridCfg editor;
    editor.GridName = QStringLiteral("业主目录主项");
    editor.show();
    Settle(&editor);
    Save(&editor, dir, "grid_cfg.png");

    TFrm_Clt_StaffSelect1 picker;
    picker.SelectMode = 2;
    picker.show();
    // Row 1 is ticked straight after show(), with no wait for jobs, so the list has to be filled
    // by the time show() returns.
    picker.ListView1->topLevelItem(1)->setCheckState(0, Qt::Checked);
    picker.TreeView1->selectNode(picker.TreeView1->topLevelItem(0));
    QTest::qWait(100);
    Save(&picker, dir, "staff_select.png");

    gMainClientWidth = 1200;
    gMainClientHeight = 760;
    TFrm_Clt_OpLog log;
    // RecordId and LogFlag form the condition of the log's read, so they are set before show()
    // starts it.
    log.RecordId = 5;
    log.LogFlag = 2;
    log.show();
    Settle(&log);
    Save(&log, dir, "op_log.png");

    // A list grid built from the default layout of the owner directory.
    QWidget list;
    list.resize(1100, 300);
    // The grid is a stack child of another stack widget. Declared second, it is destroyed first
    // and leaves its parent; in the other order the parent would delete it as well.
    DataGrid grid(&list);
    grid.resize(1100, 300);
    MemTable rows;
    Fill(rows, {{{"houseid", FieldType::Int32}, {"tablecode", FieldType::WideString}, {"name", FieldType::WideString},
                 {"phone", FieldType::WideString}, {"qkamt", FieldType::Float}, {"yjamt", FieldType::Float}},
                {{"1", "A101", "王五", "13800138000", "120.5", "500"}, {"2", "A102", "赵六", "0571-88886666", "0", "300"}}});
    MemTableModel model(&rows);
    grid.setSourceModel(&model);
    ApplyGridStyles(&grid);
    GridLayout layout = ReadGridLayout(QStringLiteral("业主目录主项"), QStringLiteral("houseid"), false);
    grid.setColumns(layout.columns);
    grid.setFooterVisible(true);
    list.show();
    QTest::qWait(100);
    Save(&list, dir, "owner_list_defaults.png");
    // Rows and model are declared after the grid and so go away before it; the model is detached
    // while all three still exist.
    model.detach();
    return 0;
}
