/*
 * Leads the user through an import in three pages: choosing file and sheet, matching system fields
 * to sheet columns, and the lists of imported and failed entries. The workbook is read on a job
 * thread, first for the sheet names and again when going on, and the chosen sheet is then kept in
 * held_ for the mapping and the run. The run is a job too: it works on session values taken
 * beforehand and reaches the window through Synchronize. Its result lines gather in pendingLines_
 * and become list items when the run ends. FirstShow needs ImportKind to be set before the window
 * opens.
 */
#include "client/import/wizard/Clt_InputData1.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPointer>
#include <QVBoxLayout>

#include "client/core/errorlog/ErrorLog.h"
#include "client/core/jobs/DesktopOpenBoxes.h"
#include "client/core/jobs/Closures.h"
#include "client/core/jobs/WaitSteps.h"
#include "client/core/jobs/WindowHelpers.h"
#include "client/core/session/Globals.h"
#include "client/import/logic/ImportRun.h"
#include "client/import/receipts/ServerReceiptImport.h"
#include "client/platform/spreadsheet/SheetReader.h"
#include "client/platform/system/HeapUse.h"

namespace qv {

namespace {

// A label that acts as a link: the "#" target is never opened, it only makes Qt emit
// linkActivated, which the constructor connects. The text is escaped so that characters such as &
// or < show as themselves instead of being read as markup.
QLabel* LinkLabel(const QString& text, const QString& name) {
    auto* l = new QLabel(QStringLiteral("<a href=\"#\" style=\"color:blue\">%1</a>").arg(text.toHtmlEscaped()));
    l->setObjectName(name);
    l->setCursor(Qt::PointingHandCursor);
    l->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    return l;
}

// The custom context menu policy makes the list emit customContextMenuRequested instead of
// handling the right click itself; the constructor answers that signal with PopupMenu1.
QTreeWidget* ResultList(const QString& name, const QString& title) {
    auto* v = new QTreeWidget;
    v->setObjectName(name);
    v->setColumnCount(1);
    v->setHeaderLabels({title});
    v->setColumnWidth(0, 270);
    v->setRootIsDecorated(false);
    v->setSelectionBehavior(QAbstractItemView::SelectRows);
    v->setEditTriggers(QAbstractItemView::NoEditTriggers);
    v->setToolTip(QStringLiteral("单击右键操作更多......"));
    v->setContextMenuPolicy(Qt::CustomContextMenu);
    return v;
}

const QString kFileError = QStringLiteral("您要导入的文件错误，请重新选择！详细信息：");

}  // namespace

// Builds the three pages and the button row in code and wires their signals. The pages are tabs of
// PageControl1, of which ShowPage leaves one visible, so they share one caption.
TFrm_Clt_InputData1::TFrm_Clt_InputData1(QWidget* owner) : JobDialog(owner), NHP_Edit1(kResponseTimeoutMs) {
    setObjectName(QStringLiteral("TFrm_Clt_InputData1"));
    setWindowTitle(QStringLiteral("导入数据"));
    auto* root = new QVBoxLayout(this);
    Label1 = new QLabel(QStringLiteral("    说明：通过Excel文件数据快速导入到系统中！"));
    Label1->setObjectName(QStringLiteral("Label1"));
    QFont bold = Label1->font();
    bold.setBold(true);
    Label1->setFont(bold);
    root->addWidget(Label1);

    PageControl1 = new QTabWidget;
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    root->addWidget(PageControl1, 1);
    const QString pageCaption = QStringLiteral("请操作......");

    TabSheet1 = new QWidget;
    TabSheet1->setObjectName(QStringLiteral("TabSheet1"));
    auto* p1 = new QGridLayout(TabSheet1);
    Label3 = new QLabel(QStringLiteral("1、请选择导入类别："));
    Box_InputFlag = new QComboBox;
    Box_InputFlag->setObjectName(QStringLiteral("Box_InputFlag"));
    Label4 = new QLabel(QStringLiteral("2、请选择文件："));
    Edit1 = new QLineEdit;
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setReadOnly(true);
    SpeedButton1 = new QToolButton;
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setText(QStringLiteral("选择文件"));
    Label5 = LinkLabel(QStringLiteral("查看导入模板"), QStringLiteral("Label5"));
    Label5->setToolTip(QStringLiteral("查看导入模板"));
    Label6 = new QLabel(QStringLiteral("3、请选择工作表："));
    Box_Sheet = new QComboBox;
    Box_Sheet->setObjectName(QStringLiteral("Box_Sheet"));
    p1->addWidget(Label3, 0, 0, 1, 3);
    p1->addWidget(Box_InputFlag, 1, 0, 1, 2);
    p1->addWidget(Label4, 2, 0, 1, 3);
    p1->addWidget(Edit1, 3, 0);
    p1->addWidget(SpeedButton1, 3, 1);
    p1->addWidget(Label5, 3, 2);
    p1->addWidget(Label6, 4, 0, 1, 3);
    p1->addWidget(Box_Sheet, 5, 0, 1, 2);
    p1->setRowStretch(6, 1);
    p1->setColumnStretch(0, 1);
    PageControl1->addTab(TabSheet1, pageCaption);

    TabSheet2 = new QWidget;
    TabSheet2->setObjectName(QStringLiteral("TabSheet2"));
    auto* p2 = new QVBoxLayout(TabSheet2);
    auto* p2Head = new QHBoxLayout;
    Label7 = new QLabel(QStringLiteral("请选择系统和文件字段进行匹配："));
    Label8 = new QLabel(QStringLiteral("(带*号的为必选字段)"));
    Label8->setObjectName(QStringLiteral("Label8"));
    Label8->setStyleSheet(QStringLiteral("color: red"));
    p2Head->addWidget(Label7);
    p2Head->addWidget(Label8);
    p2Head->addStretch(1);
    p2->addLayout(p2Head);
    ValueListEditor1 = new QTableWidget(0, 2);
    ValueListEditor1->setObjectName(QStringLiteral("ValueListEditor1"));
    ValueListEditor1->setHorizontalHeaderLabels({QStringLiteral("系统字段"), QStringLiteral("文件字段")});
    ValueListEditor1->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    ValueListEditor1->setColumnWidth(0, 160);
    ValueListEditor1->verticalHeader()->hide();
    ValueListEditor1->setSelectionBehavior(QAbstractItemView::SelectRows);
    ValueListEditor1->setSelectionMode(QAbstractItemView::SingleSelection);
    // The table is watched as well as the boxes in it, so Delete and Backspace also work while a
    // row rather than its box has the focus.
    ValueListEditor1->installEventFilter(this);
    p2->addWidget(ValueListEditor1, 1);
    PageControl1->addTab(TabSheet2, pageCaption);

    TabSheet3 = new QWidget;
    TabSheet3->setObjectName(QStringLiteral("TabSheet3"));
    auto* p3 = new QGridLayout(TabSheet3);
    Label9 = new QLabel(QStringLiteral("以下成功导入的单据："));
    Label10 = new QLabel(QStringLiteral("以下由于错误未成功导入的单据："));
    ListView3 = ResultList(QStringLiteral("ListView3"), QStringLiteral("成功信息"));
    ListView2 = ResultList(QStringLiteral("ListView2"), QStringLiteral("错误信息"));
    p3->addWidget(Label9, 0, 0);
    p3->addWidget(Label10, 0, 1);
    p3->addWidget(ListView3, 1, 0);
    p3->addWidget(ListView2, 1, 1);
    PageControl1->addTab(TabSheet3, pageCaption);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    N1 = PopupMenu1->addAction(QStringLiteral("导出成功信息(Txt)"));
    N1->setObjectName(QStringLiteral("N1"));
    PopupMenu1->addSeparator();
    N2 = PopupMenu1->addAction(QStringLiteral("导出错误信息(Txt)"));
    N2->setObjectName(QStringLiteral("N2"));
    // Both lists share one menu, and its two entries name the list they export, so it does not
    // matter which list was clicked. The position arrives in viewport coordinates and is therefore
    // mapped from the viewport.
    for (QTreeWidget* list : {ListView3, ListView2})
        connect(list, &QWidget::customContextMenuRequested, this,
                [this, list](const QPoint& at) { PopupMenu1->popup(list->viewport()->mapToGlobal(at)); });
    connect(N1, &QAction::triggered, this, &TFrm_Clt_InputData1::N1Click);
    connect(N2, &QAction::triggered, this, &TFrm_Clt_InputData1::N2Click);

    auto* bottom = new QHBoxLayout;
    LB_OfficialURL = LinkLabel(gMakerWebUrl, QStringLiteral("LB_OfficialURL"));
    ProgressBar1 = new QProgressBar;
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->hide();
    BitBtn1 = new QPushButton(QStringLiteral("上一步(&P)"));
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setEnabled(false);
    BitBtn2 = new QPushButton(QStringLiteral("下一步(&N)"));
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    BitBtn4 = new QPushButton(QStringLiteral("退出(&C)"));
    BitBtn4->setObjectName(QStringLiteral("BitBtn4"));
    // Push buttons in a QDialog are auto-default, so Enter could press one of them; switching that
    // off keeps Enter from moving the wizard on or closing it.
    for (QPushButton* b : {BitBtn1, BitBtn2, BitBtn4}) b->setAutoDefault(false);
    bottom->addWidget(LB_OfficialURL);
    bottom->addWidget(ProgressBar1, 1);
    bottom->addStretch();
    bottom->addWidget(BitBtn1);
    bottom->addWidget(BitBtn2);
    bottom->addWidget(BitBtn4);
    root->addLayout(bottom);

    connect(SpeedButton1, &QToolButton::clicked, this, &TFrm_Clt_InputData1::SpeedButton1Click);
    connect(Label5, &QLabel::linkActivated, this, [this] { Label5Click(); });
    connect(LB_OfficialURL, &QLabel::linkActivated, this, [this] { LB_OfficialURLClick(); });
    connect(BitBtn1, &QPushButton::clicked, this, &TFrm_Clt_InputData1::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &TFrm_Clt_InputData1::BitBtn2Click);
    connect(BitBtn4, &QPushButton::clicked, this, &QDialog::reject);
    // Clearing the box reports index -1. Ignoring it keeps the ImportKind set by the caller alive
    // through the clear() in FirstShow.
    connect(Box_InputFlag, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (i >= 0) ImportKind = Box_InputFlag->itemData(i).toInt();
    });
}

// Offers only the kind the wizard was opened for. With an unknown kind nothing is added, findData
// returns -1 and the box stays without a selection, while ImportKind keeps its value.
void TFrm_Clt_InputData1::FirstShow() {
    SetChildFormSize(this);
    Box_InputFlag->clear();
    if (const import::KindInfo* k = import::FindKind(ImportKind)) {
        Box_InputFlag->addItem(k->entry, k->kind);
        setWindowTitle(k->caption);
    }
    Box_InputFlag->setCurrentIndex(Box_InputFlag->findData(ImportKind));
    ShowPage(0);
}

void TFrm_Clt_InputData1::resizeEvent(QResizeEvent* e) {
    JobDialog::resizeEvent(e);
    EnsureMinFormSize(this);
}

// Hiding the other tabs leaves the buttons as the way between pages. A hidden page keeps its
// widgets and their contents, so the mapping is still there when the user comes back from the
// results.
void TFrm_Clt_InputData1::ShowPage(int page) {
    for (int i = 0; i < PageControl1->count(); ++i) PageControl1->setTabVisible(i, i == page);
    PageControl1->setCurrentIndex(page);
}

void TFrm_Clt_InputData1::SpeedButton1Click() {
    QFileDialog dialog(this, QStringLiteral("选择文件"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilter(QStringLiteral("Excel文件(*.xls,*.xlsx) (*.xls *.xlsx)"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
    ChooseFile(dialog.selectedFiles().first());
}

namespace {

// The workbook read on a job thread: a large one takes seconds, and the window stays drawn
// behind its wait window meanwhile. done runs on the main thread while the window lives.
void ReadOnJob(TFrm_Clt_InputData1* w, const QString& path,
               std::function<void(std::shared_ptr<sheet::ReadResult>)> done) {
    // The path and the read limits are worked out before the job starts, so the job thread has its
    // own copies and does not read gExeDir.
    const std::string file = path.toStdString();
    const sheet::ReadLimits limits = sheet::ImportReadLimits((gExeDir + QStringLiteral("/config.ini")).toStdString());
    StartJob(w, [w, file, limits, done = std::move(done)] {
        Synchronize([w] { SetDialogWaiting(w, true, gTextLoading); });
        // The result starts out as the out-of-memory failure. If ReadWorkbook throws bad_alloc the
        // assignment does not happen, and done receives this failure like any other unreadable
        // file.
        auto read = std::make_shared<sheet::ReadResult>(sheet::ReadFailure{"内存不足，工作簿过大"});
        try {
            *read = sheet::ReadWorkbook(file, limits);
        } catch (const std::bad_alloc&) {
        }
        // The waiting state ends before done is called, because done shows hints and moves the
        // focus in this window.
        Synchronize([w, read, done] {
            SetDialogWaiting(w, false, QString());
            done(read);
        });
    });
}

}  // namespace

// Shows the path and fills the sheet box from the workbook. The old sheets are dropped before
// reading, so after a failed read the path stays visible but book_ is empty, and BitBtn2Click
// refuses to go on.
void TFrm_Clt_InputData1::ChooseFile(const QString& path) {
    if (!QFileInfo(path).isFile()) {
        ShowHint(QStringLiteral("您要导入的文件不存在，请重新选择！"));
        Edit1->setFocus();
        return;
    }
    Edit1->setText(path);
    Box_Sheet->clear();
    book_.reset();
    ReadOnJob(this, path, [this](std::shared_ptr<sheet::ReadResult> r) {
        if (!sheet::IsRead(*r)) {
            ShowHint(kFileError + QString::fromStdString(std::get<sheet::ReadFailure>(*r).reason));
            return;
        }
        // Page 1 needs the sheets' names only: their cells are read again when going on.
        book_ = std::make_unique<sheet::Workbook>(std::move(std::get<sheet::Workbook>(*r)));
        for (auto& s : book_->sheets) {
            // Entries are added in the workbook's order, one for each sheet, because BitBtn2Click
            // uses the box index as the index into the sheets. The shown text may differ from the
            // sheet's name, as backquotes are removed.
            Box_Sheet->addItem(QString::fromStdString(s.name).remove(QChar(0x60)));
            s.rows = {};
        }
        if (Box_Sheet->count() > 0) Box_Sheet->setCurrentIndex(0);
        Box_Sheet->setFocus();
    });
}

void TFrm_Clt_InputData1::Label5Click() {
    const QString path = import::TemplatePath(ImportKind);
    if (path.isEmpty() || !QFileInfo(path).isFile()) {
        ShowHint(QStringLiteral("导入模板不存在！"));
        return;
    }
    OpenOnDesktop(DesktopItem::File, path, this);
}

void TFrm_Clt_InputData1::LB_OfficialURLClick() { OpenOnDesktop(DesktopItem::WebAddress, gMakerWebUrl, this); }

// Gives null when the row has no combo box or does not exist; callers test for it.
QComboBox* TFrm_Clt_InputData1::MappingBox(int row) const {
    return qobject_cast<QComboBox*>(ValueListEditor1->cellWidget(row, 1));
}

import::Mapping TFrm_Clt_InputData1::CurrentMapping() const {
    import::Mapping m;
    // One entry per table row, in the table's order. An empty column text means that the field is
    // not matched to a column.
    for (int r = 0; r < ValueListEditor1->rowCount(); ++r)
        m.push_back({ValueListEditor1->item(r, 0)->text(), MappingBox(r) ? MappingBox(r)->currentText() : QString()});
    return m;
}

// Rebuilds the table from held_, which must be set before the call. Choices made earlier are
// replaced by what BuildMapping proposes for the new sheet.
void TFrm_Clt_InputData1::FillMapping() {
    const QStringList offered = import::MappingColumns(*held_);
    const import::Mapping m = import::BuildMapping(ImportKind, offered);
    ValueListEditor1->clearContents();
    ValueListEditor1->setRowCount(static_cast<int>(m.size()));
    for (int r = 0; r < static_cast<int>(m.size()); ++r) {
        auto* key = new QTableWidgetItem(m[static_cast<size_t>(r)].caption);
        // Leaving out the editable flag keeps the captions fixed; CurrentMapping reads them back
        // as the fields' names.
        key->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        ValueListEditor1->setItem(r, 0, key);
        auto* box = new QComboBox;
        box->setObjectName(QStringLiteral("MappingBox%1").arg(r));
        box->setMaxVisibleItems(20);
        // A list of 20 rows in every style (some styles open a list as tall as the screen).
        box->setStyleSheet(QStringLiteral("QComboBox { combobox-popup: 0; }"));
        box->addItem(QString());
        box->addItems(offered);
        // Entry 0 is the blank one, so the offered column i sits at i + 1. A proposed column that
        // is not in the list gives -1, which max turns into 0, the blank entry.
        box->setCurrentIndex(std::max(0, box->findText(m[static_cast<size_t>(r)].column)));
        box->installEventFilter(this);
        ValueListEditor1->setCellWidget(r, 1, box);
    }
}

// Delete or Backspace sets a field back to unmatched. A key pressed in a combo box acts on the row
// of that box, even if another row is current; a key pressed in the table acts on the current row.
// Without a row or a box the event goes on to the base class.
bool TFrm_Clt_InputData1::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Backspace || key == Qt::Key_Delete) {
            int row = ValueListEditor1->currentRow();
            for (int r = 0; r < ValueListEditor1->rowCount(); ++r)
                if (MappingBox(r) == watched) row = r;
            if (QComboBox* box = row >= 0 ? MappingBox(row) : nullptr) {
                box->setCurrentIndex(0);
                return true;
            }
        }
    }
    return JobDialog::eventFilter(watched, event);
}

// Moves on from the first or the second page. On the first page the change of page happens in the
// callback of the read, so a failed read leaves the user where they were.
void TFrm_Clt_InputData1::BitBtn2Click() {
    if (PageControl1->currentIndex() == 0) {
        if (Edit1->text().isEmpty()) {
            ShowHint(QStringLiteral("请选择您要导入的文件！"));
            Edit1->setFocus();
            return;
        }
        if (!QFileInfo(Edit1->text()).isFile()) {
            ShowHint(QStringLiteral("您要导入的文件不存在，请重新选择！"));
            Edit1->setFocus();
            return;
        }
        if (Box_Sheet->currentText().isEmpty() || !book_) {
            ShowHint(QStringLiteral("请选择您要导入的工作表！"));
            Box_Sheet->setFocus();
            return;
        }
        // The sheet is read again from the file as it is now, and held for the run.
        const int index = Box_Sheet->currentIndex();
        ReadOnJob(this, Edit1->text(), [this, index](std::shared_ptr<sheet::ReadResult> r) {
            if (!sheet::IsRead(*r)) {
                ShowHint(kFileError + QString::fromStdString(std::get<sheet::ReadFailure>(*r).reason));
                return;
            }
            auto& sheets = std::get<sheet::Workbook>(*r).sheets;
            // The file may have changed since the box was filled. If the third sheet was chosen
            // (index 2) and the file now has two sheets, the size is 2 and the import stops here
            // with a hint.
            if (index < 0 || index >= static_cast<int>(sheets.size())) {
                ShowHint(kFileError + QStringLiteral("工作表不存在"));
                return;
            }
            // Only the chosen sheet is moved out; the rest of the workbook goes with the read
            // result. held_ must be set before the headings are read and FillMapping runs, since
            // both use it.
            held_ = std::make_unique<sheet::Sheet>(std::move(sheets[static_cast<size_t>(index)]));
            columns_.clear();
            for (const auto& n : sheet::HeadingNames(*held_)) columns_ << QString::fromStdString(n);
            FillMapping();
            ShowPage(1);
            BitBtn1->setEnabled(true);
            BitBtn2->setEnabled(true);
        });
        return;
    }
    if (PageControl1->currentIndex() == 1) {
        // The result is the position of a mandatory field without a column, so any value from 0 up
        // blocks the start.
        if (import::FirstMissingMandatory(CurrentMapping()) >= 0) {
            ShowHint(QStringLiteral("带*号的为必选字段，请重新选择！"));
            return;
        }
        // A second run after going back starts with empty lists and shows its own lines only.
        ListView3->clear();
        ListView2->clear();
        ShowPage(2);
        BitBtn1->setEnabled(true);
        // Next stays off on the result page; going back turns it on again, which allows another
        // run with a changed mapping.
        BitBtn2->setEnabled(false);
        StartImportThread();
    }
}

// Goes back one page without discarding anything. From the results to the mapping the same held_
// sheet is used again, so changes in the file are picked up only by going back to the first page
// and on from there.
void TFrm_Clt_InputData1::BitBtn1Click() {
    if (PageControl1->currentIndex() == 2) {
        ShowPage(1);
        BitBtn1->setEnabled(true);
        BitBtn2->setEnabled(true);
    } else if (PageControl1->currentIndex() == 1) {
        ShowPage(0);
        BitBtn1->setEnabled(false);
        BitBtn2->setEnabled(true);
    }
}

// Collects the globals the run needs into one value, so the run works with the same account,
// operator and settings from start to end.
ImportSession ImportSession::Take() {
    return {gBaseUrl, gExeDir, gAccountId, gOperatorId, import::ReceiptImportSettings::FromSession(),
            SmsSettings::FromSession()};
}

void TFrm_Clt_InputData1::StartImportThread() {
    // Take() is evaluated while the lambda is created, so the globals are read before the job
    // starts and not on its thread.
    StartJob(this, [this, session = ImportSession::Take()] { ImportJob(session); });
}

// The body of the import job. It turns the waiting state on, sets up the hooks, lets RunDataImport
// go through the sheet and turns the waiting state off again. Work on the window inside the hooks
// is passed through Synchronize because widgets belong to the main thread.
void TFrm_Clt_InputData1::ImportJob(const ImportSession& session) {
    Synchronize([this] { ShowImportWait(true, gTextSaving); });
    const int kind = ImportKind;
    const import::Mapping mapping = CurrentMapping();  // the window is disabled meanwhile
    // Everything thrown by the run ends in the empty handler below, so the last Synchronize is
    // still reached: the window leaves its waiting state and the lines gathered so far are shown.
    try {
        import::RunHooks hooks;
        const std::string url = (session.baseUrl + QStringLiteral("AA_InputData/")).toStdString();
        hooks.post = [this, url](const RequestBody& body) { return import::PostImportRow(NHP_Edit1, url, body); };
        hooks.progress = [this](int step, int count) { Synchronize([this, step, count] { StepImportProgress(step, count); }); };
        hooks.addBatch = [this](const import::RunBatch& batch) {
            // The batch is captured by reference, which relies on Synchronize returning only after
            // the lambda has run.
            Synchronize([this, &batch] {
                AddLines(batch);
                // The bar advances by the sheet rows of the batch, not by its lines: a receipt can
                // take several rows.
                StepImportProgress(1, batch.rows);
            });
        };
        const QString dir = session.exeDir;
        const int account = session.accountId, op = session.operatorId;
        hooks.logFailure = [dir, account, op](const QString& line) {
            WriteErrorLog(dir, 0, account, op, QStringLiteral("C_10000"), line);
        };
        // Receipts: gathered from several rows each, computed here and saved whole.
        std::unique_ptr<import::ServerReceiptImport> server;
        // Declared after server and so destroyed before it, because the run holds a backend whose
        // callbacks point into server.
        std::unique_ptr<import::ReceiptImportRun> receipts;
        if (kind == import::kReceiptsKind) {
            // Receipts are saved through the same client that posts the rows of other kinds, so
            // its response timeout applies to both.
            server = std::make_unique<import::ServerReceiptImport>(NHP_Edit1, session.sms);
            receipts = std::make_unique<import::ReceiptImportRun>(mapping, columns_, session.receipts,
                                                                  server->Backend());
            // A plain pointer: receipts stays the owner and must live until RunDataImport returns.
            // For other kinds units is left as it was.
            hooks.units = receipts.get();
        }
        import::RunDataImport(kind, *held_, mapping, hooks);
    } catch (...) {
    }
    // A large run leaves the heap's free blocks behind; they go back to the system.
    ReturnFreeHeap();
    Synchronize([this] { ShowImportWait(false, QString()); });
}

// Marks the start and the end of a run. At the end the items are added while the lists' updates
// are still off, so they are drawn together once updates return. At the start any lines left over
// are dropped.
void TFrm_Clt_InputData1::ShowImportWait(bool on, const QString& text) {
    if (!on) ShowRunLines();
    pendingLines_.clear();
    for (QTreeWidget* list : {ListView3, ListView2}) list->setUpdatesEnabled(!on);
    SetDialogWaiting(this, on, text);
}

// Step 0 starts the bar with count as its maximum, step 1 adds count to its value, and any other
// step resets and hides it. With 0/100 followed by three calls of 1/20 the bar stands at 60 of
// 100.
void TFrm_Clt_InputData1::StepImportProgress(int step, int count) {
    if (step == 0) {
        ProgressBar1->setRange(0, count);
        ProgressBar1->setValue(0);
        ProgressBar1->show();
    } else if (step == 1) {
        ProgressBar1->setValue(ProgressBar1->value() + count);
    } else {
        ProgressBar1->setValue(0);
        ProgressBar1->hide();
    }
}

// Copies the lines, since the batch belongs to the run and is only lent for the call.
void TFrm_Clt_InputData1::AddLines(const import::RunBatch& batch) {
    pendingLines_.insert(pendingLines_.end(), batch.lines.begin(), batch.lines.end());
}

void TFrm_Clt_InputData1::ShowRunLines() {
    // The lists do not repaint during the run, so their items are made once it has ended: made
    // a few at a time between the frames the home page draws meanwhile, each would keep a freed
    // frame's place in the heap from being given back.
    QList<QTreeWidgetItem*> done, failed;
    // The first member of a line decides the list: true goes to the failures in ListView2, false
    // to ListView3. The order of the run is kept within each list.
    for (const auto& [isFailure, line] : pendingLines_)
        (isFailure ? failed : done).append(new QTreeWidgetItem(QStringList{line}));
    // The items are created without a parent; the lists take ownership of them here.
    ListView3->addTopLevelItems(done);
    ListView2->addTopLevelItems(failed);
    pendingLines_ = {};
}

// Writes one UTF-8 line per entry, ended by CR LF, into the program's folder and opens the file.
// An empty list writes nothing and gives no message. The file names are fixed, so a later export
// uses the same file again.
void TFrm_Clt_InputData1::ExportList(QTreeWidget* list, const QString& fileName) {
    if (list->topLevelItemCount() == 0) return;
    QString text;
    for (int i = 0; i < list->topLevelItemCount(); ++i) text += list->topLevelItem(i)->text(0) + QStringLiteral("\r\n");
    const QString path = gExeDir + u'/' + fileName;
    if (Status s = sheet::WriteFileAtomically(path.toStdString(), text.toUtf8().toStdString()); !s) {
        ShowHint(QStringLiteral("导出失败：") + QString::fromStdString(s.message()));
        return;
    }
    OpenOnDesktop(DesktopItem::File, path, this);
}

void TFrm_Clt_InputData1::N1Click() { ExportList(ListView3, QStringLiteral("InSuccessInfo.txt")); }
void TFrm_Clt_InputData1::N2Click() { ExportList(ListView2, QStringLiteral("InErrorInfo.txt")); }

// Runs the wizard modally and deletes it afterwards. As a child of the main window it could be
// destroyed with it during exec(); the QPointer is then null and the delete does nothing.
// ImportKind has to be set before exec(), as FirstShow reads it.
void RunDataImportWizard(QWidget* mainWindow, int kind) {
    QPointer<TFrm_Clt_InputData1> w = new TFrm_Clt_InputData1(mainWindow);
    w->ImportKind = kind;
    w->exec();
    delete w.data();
    // The workbook the wizard held goes back to the system with it.
    ReturnFreeHeap();
}

}  // namespace qv
