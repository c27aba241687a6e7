/*
 * Shows attachment rows in an editable grid and lets the user load, add, remove and clear them
 * before they are sent. One in-memory table is shared by the grid, the buttons and the jobs.
 * Loading and adding run as jobs through the wait steps, which learn the table and the grid in the
 * constructor, while progress updates go back to the main thread. The removing buttons first post
 * the row under edit, then ask the user.
 */
#include "client/import/attachments/AttachmentListDialog.h"

#include <QCloseEvent>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "client/core/jobs/Closures.h"
#include "client/core/jobs/Jobs.h"
#include "client/core/jobs/ChildWindow.h"
#include "client/core/jobs/WindowHelpers.h"
#include "client/core/requests/Requests.h"
#include "client/core/text/TextUtils.h"
#include "client/import/attachments/AttachmentRows.h"
#include "client/platform/model/MemTableModel.h"
#include "client/platform/widgets/ActivityIndicator.h"
#include "client/platform/widgets/DrawnIcons.h"
#include "client/platform/widgets/grid/DataGrid.h"
#include "client/platform/widgets/grid/GridHelpers.h"

namespace qv {

namespace {
// One chooser for the whole process, created on first use; while it is empty, the file dialog is
// asked instead.
std::function<QStringList()>& TestChooser() {
    static std::function<QStringList()> f;
    return f;
}

// The pictures of the three upload states: waiting, uploaded, failed.
std::vector<QPixmap> StateImages() {
    // The position is the index the state column refers to, so the order must match its values 0,
    // 1 and 2.
    return {DrawnStatusPixmap(QColor(0x90, 0x90, 0x90), QStringLiteral("…"), 18),
            DrawnStatusPixmap(QColor(0x2E, 0x9E, 0x4F), QStringLiteral("√"), 18),
            DrawnStatusPixmap(QColor(0xD0, 0x3A, 0x2F), QStringLiteral("×"), 18)};
}
}  // namespace

// The columns left editable (defaultflag, username, remark, bm) are the ones EditChangeList sends.
// Making another one editable needs a matching entry there, or the change stays in the grid.
std::vector<GridColumnSpec> AttachmentColumns() {
    auto col = [](const char* field, const char* caption, int width, EditorKind editor, bool readOnly) {
        GridColumnSpec c;
        c.field = QString::fromLatin1(field);
        c.caption = QString::fromUtf8(caption);
        c.width = width;
        c.editor = editor;
        c.readOnly = readOnly;
        return c;
    };
    GridColumnSpec state = col("upstatus", "状态", 40, EditorKind::ImageCombo, true);
    // Maps state value v to picture v, with no text beside it.
    for (int v = 0; v < 3; ++v) state.imageItems.push_back({QVariant(v), QString(), v});
    state.showDescriptions = false;
    std::vector<GridColumnSpec> cols = {state,
                                        col("defaultflag", "默认", 40, EditorKind::CheckBox, false),
                                        col("username", "名称", 160, EditorKind::Text, false),
                                        col("remark", "备注", 160, EditorKind::Text, false),
                                        col("filetype", "类型", 60, EditorKind::Text, true),
                                        col("filesize", "大小", 70, EditorKind::Text, true),
                                        col("filepath", "路径", 260, EditorKind::Text, true),
                                        col("bm", "保密", 40, EditorKind::CheckBox, false)};
    // The display order follows the list above, so moving an entry moves its column.
    for (size_t i = 0; i < cols.size(); ++i) cols[i].order = static_cast<int>(i);
    return cols;
}

void AttachmentListDialog::SetChosenFilesForTest(std::function<QStringList()> chooser) { TestChooser() = std::move(chooser); }

// Builds the widgets, binds the grid to the table and hands both to the wait steps. SpeedButton1,
// SpeedButton3 and BitBtn4 are created without a click handler here.
AttachmentListDialog::AttachmentListDialog(QWidget* owner, bool withCopyAndCamera)
    : JobDialog(owner), steps(this) {
    resize(835, 500);
    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    auto button = [this](const char* name, const char* text, IconKind icon) {
        return MakeIconButton(this, name, QString::fromUtf8(text), icon, 16);
    };
    SpBtAdd = button("SpBtAdd", "选择图文", IconKind::RecordAdd);
    if (withCopyAndCamera) {
        SpeedButton1 = button("SpeedButton1", "图像采集", IconKind::OwnerPictures);
        SpeedButton3 = button("SpeedButton3", "复制图文", IconKind::RecordEdit);
    }
    SpeedButton2 = button("SpeedButton2", "删除", IconKind::RecordDelete);
    SpeedButton4 = button("SpeedButton4", "清空", IconKind::Clear);
    BitBtn4 = new QPushButton(QStringLiteral("保存(&O)"), this);
    BitBtn4->setObjectName(QStringLiteral("BitBtn4"));
    // Keeps Enter in the dialog, for example after typing in a cell, from pressing the button.
    BitBtn4->setAutoDefault(false);
    BitBtn1 = new QPushButton(QStringLiteral("退出(&C)"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setAutoDefault(false);
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setFixedWidth(160);
    ProgressBar1->setVisible(false);
    Indicator = new ActivityIndicator(this);
    Indicator->setObjectName(QStringLiteral("Indicator"));
    Indicator->setVisible(false);

    cxGrid1 = new DataGrid(this);
    cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
    model_ = new MemTableModel(&FDM_Master1, this);
    cxGrid1->setSourceModel(model_);
    cxGrid1->setEditable(true);
    cxGrid1->setIndicatorWidth(35);
    cxGrid1->setFooterVisible(false);
    cxGrid1->setSortingEnabled(false);
    cxGrid1->setAutoColumnWidth(true);
    ApplyGridStyles(cxGrid1);
    cxGrid1->setImages(StateImages());
    cxGrid1->setColumns(AttachmentColumns());

    auto* top = new QHBoxLayout;
    top->setContentsMargins(8, 4, 8, 4);
    top->addWidget(Label1);
    top->addStretch(1);
    top->addWidget(Indicator);
    top->addWidget(ProgressBar1);
    TopRow = new QHBoxLayout;
    TopRow->setContentsMargins(8, 0, 8, 4);
    // Without withCopyAndCamera, SpeedButton1 and SpeedButton3 are still null and must be skipped.
    for (QToolButton* b : {SpBtAdd, SpeedButton1, SpeedButton3, SpeedButton2, SpeedButton4})
        if (b) TopRow->addWidget(b);
    TopRow->addStretch(1);
    auto* bottom = new QHBoxLayout;
    bottom->setContentsMargins(8, 4, 8, 8);
    bottom->addStretch(1);
    bottom->addWidget(BitBtn4);
    bottom->addWidget(BitBtn1);
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    lay->addLayout(top);
    lay->addLayout(TopRow);
    lay->addWidget(cxGrid1, 1);
    lay->addLayout(bottom);

    steps.addTable(&FDM_Master1, cxGrid1);
    steps.setSelectFirstRow([this] {
        if (cxGrid1->rowCount() > 0) SelectFirstGridRow(cxGrid1);
    });
    connect(SpBtAdd, &QToolButton::clicked, this, &AttachmentListDialog::SpBtAddClick);
    connect(SpeedButton2, &QToolButton::clicked, this, &AttachmentListDialog::SpeedButton2Click);
    connect(SpeedButton4, &QToolButton::clicked, this, &AttachmentListDialog::SpeedButton4Click);
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::close);
}

AttachmentListDialog::~AttachmentListDialog() {
    // Members are destroyed before the base class deletes the child widgets. The grid therefore
    // goes first, while FDM_Master1 still exists, and the model, which lives on as a child, is cut
    // off from the table.
    delete cxGrid1;
    model_->detach();
}

void AttachmentListDialog::FirstShow() {
    OpenAtChildSize(this);
    // Rows put into the table before the window was shown are kept, not replaced by a load.
    if (FDM_Master1.isOpen() && FDM_Master1.recordCount() > 0) return;
    StartLoadJob();
}

void AttachmentListDialog::resizeEvent(QResizeEvent* e) {
    JobDialog::resizeEvent(e);
    if (Shown()) KeepMinFormSize(this);
}

void AttachmentListDialog::closeEvent(QCloseEvent* e) {
    JobDialog::closeEvent(e);
    // A running job may still use the table, so it is closed only when none is left; a refused
    // close keeps the rows too.
    if (e->isAccepted() && RunningJobCount(this) == 0) FDM_Master1.close();
}

void AttachmentListDialog::StartLoadJob() {
    // The condition is copied on the caller's thread, so the job does not read ListCondition while
    // the window may be changing it.
    StartJob(this, [this, condition = ListCondition] { LoadRowsJob(condition); });
}

void AttachmentListDialog::LoadRowsJob(const QString& condition) {
    RunLoadJob(steps, [this, condition] {
        GetPackData(FDM_Master1, NHP_Master1, 0, QStringLiteral("aa_picfile a"), QStringLiteral("*"),
                    QStringLiteral("picfileid asc"), 1, condition);
        // The rows are edited here before they are sent.
        if (FDM_Master1.isOpen()) SetFieldsReadOnly(FDM_Master1, false);
    });
}

// Does nothing unless a row is being edited or inserted. Code that reads or removes rows calls it
// first, so that it works on the stored values.
void AttachmentListDialog::PostEditedRow() {
    if (FDM_Master1.state() == TableState::Edit || FDM_Master1.state() == TableState::Insert) FDM_Master1.post();
}

// Touches widgets, so the job calls it through Synchronize. A run starts with 0, advances with 1
// and ends with any other value.
void AttachmentListDialog::ShowProgress(int step, int maximum) {
    switch (step) {
    case 0:
        // Qt shows a busy bar for the range 0 to 0, hence a maximum of at least 1.
        ProgressBar1->setRange(0, std::max(maximum, 1));
        ProgressBar1->setValue(0);
        ProgressBar1->setVisible(true);
        Indicator->setVisible(true);
        Indicator->startAnimation();
        break;
    case 1: ProgressBar1->setValue(ProgressBar1->value() + 1); break;
    default:
        ProgressBar1->setVisible(false);
        ProgressBar1->setValue(0);
        Indicator->stopAnimation();
        Indicator->setVisible(false);
        break;
    }
}

void AttachmentListDialog::SpBtAddClick() {
    if (!FDM_Master1.isOpen()) return;
    // The first call returns the stored function, the second runs it. Cancelling the dialog gives
    // an empty list, and no job is started.
    const QStringList files = TestChooser() ? TestChooser()()
                                            : QFileDialog::getOpenFileNames(this, QStringLiteral("选择图文"));
    if (!files.isEmpty()) StartAddFilesThread(files);
}

void AttachmentListDialog::StartAddFilesThread(const QStringList& files) {
    // The list is copied into the job, which can outlast the click handler that chose the files.
    StartJob(this, [this, files] { AddFilesJob(files); });
}

void AttachmentListDialog::AddFilesJob(const QStringList& files) {
    // The table is held (no notifications, the grid still) while the job appends to it.
    RunLoadJob(steps, [this, files] {
        // The maximum is the number of files: with four files, one step fills a quarter of the
        // bar.
        Synchronize([this, n = static_cast<int>(files.size())] { ShowProgress(0, n); });
        // An exception ends the adding but not this job, so the last step still hides the bar and
        // stops the indicator.
        try {
            AddChosenFiles(FDM_Master1, files, ReferKind, IsFileSizeAllowed,
                           [this] { Synchronize([this] { ShowProgress(1); }); });
        } catch (...) {
        }
        Synchronize([this] { ShowProgress(2); });
    }, gTextLoading, 1);
}

void AttachmentListDialog::SpeedButton2Click() {
    // With addMode_ false, neither this button nor the clear button changes the rows.
    if (!addMode_ || !FDM_Master1.isOpen() || FDM_Master1.isEmpty()) return;
    // Posted before the check, so that it judges the row as stored. The edit stays posted even
    // when the user then answers no.
    PostEditedRow();
    if (!MayRemoveCurrentRow(FDM_Master1)) return;
    if (ShowQuestion(QStringLiteral("是否确定删除数据？"))) FDM_Master1.remove();
}

void AttachmentListDialog::SpeedButton4Click() {
    if (!addMode_ || !FDM_Master1.isOpen() || FDM_Master1.isEmpty()) return;
    PostEditedRow();
    // Unlike the single delete, this does not test the current row; ClearNotUploaded picks the
    // rows that go.
    if (ShowQuestion(QStringLiteral("是否确定清空数据？"))) ClearNotUploaded(FDM_Master1);
}

}  // namespace qv
