/*
 * Builds two small widgets whose actions run as jobs: each passes closures to StartJob, and
 * RunLoadJob, RunMultiRowJob or RunSaveJob decides when they run around the window's own
 * TWaitSteps. In the list window a load fills FDM_Master, which the model presents in the grid,
 * while a delete goes to the server and then removes the local row by its key. The editor just
 * counts which closures ran, so a test can tell which path a SaveEnd took. Counters and flags
 * shared with a job are atomics; failureText is a plain string, so read it once the delete job has
 * ended.
 */
#pragma once
// A plain list window and a record editor built on the job helpers the way the
// client's windows use them: their own HTTP client and tables, a grid over
// MemTableModel, and load, save and delete jobs.
#include <QLineEdit>
#include <QTableView>
#include <QVBoxLayout>
#include <QWidget>
#include <atomic>

#include "client/core/jobs/Closures.h"
#include "client/core/session/Globals.h"
#include "client/core/http/HttpClient.h"
#include "client/core/jobs/Jobs.h"
#include "common/MemTable.h"
#include "client/platform/model/MemTableModel.h"
#include "client/core/requests/Requests.h"
#include "client/core/jobs/WaitSteps.h"

class TestListWindow : public QWidget {
public:
    explicit TestListWindow(int responseTimeoutMs = qv::kResponseTimeoutMs)
        : NHP_Master(responseTimeoutMs), steps(this) {
        setWindowTitle(QStringLiteral("小区目录"));
        resize(600, 400);
        grid = new QTableView(this);
        grid->setSelectionBehavior(QAbstractItemView::SelectRows);
        grid->setSelectionMode(QAbstractItemView::ExtendedSelection);
        model = new qv::MemTableModel(&FDM_Master, this);
        grid->setModel(model);
        auto* lay = new QVBoxLayout(this);
        lay->addWidget(grid);
        steps.addGrid(grid);
    }
    // The model is a child object that ~QWidget deletes after the members are gone, so it outlives
    // FDM_Master. Detaching here happens while both still exist.
    ~TestListWindow() override { model->detach(); }

    QString table = QStringLiteral("aa_department");
    QString key = QStringLiteral("departmentid");
    QString condition;

    void StartLoadJob() {
        qv::StartJob(this, [this] { LoadJob(); });
    }
    // Reads table, key and condition through this while the job runs, so set them before starting
    // it. With the defaults the sort text is "departmentid asc".
    void LoadJob() {
        qv::RunLoadJob(steps, [this] {
            qv::GetPackData(FDM_Master, NHP_Master, 0, table, QStringLiteral("*"), key + QStringLiteral(" asc"), 1,
                            condition);
            // Reset first, so a value other than -1 shows that the synchronized step ran after
            // this load.
            pagesSeenInStep = -1;
            qv::Synchronize([this] {
                pagesSeenInStep = qv::gPageCount;  // the main thread sees this job's counter
                filled = true;
            });
        });
    }

    // Deletes the selected rows (copied from the grid before the job starts).
    void StartDeleteJob() {
        // The job gets its own copy of the rows, so a selection changed while it runs does not
        // alter what is deleted.
        const std::vector<qv::SelectedRow> rows = qv::SelectedRowsOf(grid, key);
        qv::StartJob(this, [this, rows] {
            qv::MultiRowJobSteps s;
            s.request = [this](const qv::SelectedRow& r) {
                // A row with key 5 gives the condition "departmentid=5".
                return qv::DeleteData(NHP_Master, table, key + u'=' + QString::number(r.key));
            };
            s.onSuccess = [this](const qv::SelectedRow& r) { qv::RemoveRowByKey(FDM_Master, key, r.key); };
            failureText = qv::RunMultiRowJob(steps, qv::gTextDeleting, rows, s);
        });
    }

    void selectRows(std::initializer_list<int> viewRows) {
        grid->clearSelection();
        // Selecting column 0 with the Rows flag extends to the whole row, and Select adds to the
        // rows already chosen in this loop.
        for (int r : viewRows)
            grid->selectionModel()->select(model->index(r, 0),
                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }

    qv::MemTable FDM_Master;
    qv::HttpClient NHP_Master;
    qv::TWaitSteps steps;
    QTableView* grid = nullptr;
    qv::MemTableModel* model = nullptr;
    std::atomic<bool> filled{false};
    std::atomic<int> pagesSeenInStep{-1};
    QString failureText;
};

// A record editor: one edit, a save routine the test gives, and the standard save job.
class TestEditor : public QWidget {
public:
    TestEditor() : steps(this) {
        setWindowTitle(QStringLiteral("小区资料"));
        edit = new QLineEdit(QStringLiteral("东区"), this);
        other = new QLineEdit(this);
        auto* lay = new QVBoxLayout(this);
        lay->addWidget(edit);
        lay->addWidget(other);
        steps.setFirstEdit(edit);
    }

    // Copied into the steps when the job runs, not when StartSaveJob is called, so set it
    // beforehand and leave it alone until the job ends.
    std::function<QString()> save;
    std::atomic<int> carried{0}, closed{0}, prepared{0};

    void StartSaveJob(qv::SaveEnd end) {
        qv::StartJob(this, [this, end] {
            qv::SaveJobSteps s;
            s.save = save;
            s.carryIntoList = [this] { ++carried; };
            s.closeEditor = [this] {
                ++closed;
                // Closing merely hides a widget that lacks WA_DeleteOnClose, so the test can still
                // read the counters afterwards.
                close();
            };
            s.prepareNext = [this] { ++prepared; };
            qv::RunSaveJob(steps, end, s);
        });
    }

    qv::TWaitSteps steps;
    QLineEdit* edit = nullptr;
    QLineEdit* other = nullptr;
};
