/*
 * Shows the stored attachments of one record as a grid of thumbnails and lets the user add, edit,
 * delete, open or download them. Opening sets the list condition and starts a job that reads the
 * list into FDM_Master1, then fetches thumbnails row by row and hands them through Synchronize to
 * the window, where they become items of Thumbs. The commands on existing attachments work from
 * Thumbs, as each item carries its record's info as text. Edit and delete take the checked items,
 * open and download the current one.
 */
#include "client/import/attachments/Clt_PicFile1.h"

#include <QApplication>
#include <QFileDialog>
#include <QKeySequence>
#include <QMenu>
#include <QPixmap>
#include <QPointer>
#include <QVBoxLayout>
#include <map>

#include "client/core/jobs/Closures.h"
#include "client/core/jobs/Clt_ShowBillInfo.h"
#include "client/core/jobs/Jobs.h"
#include "client/core/jobs/PicFiles.h"
#include "client/core/jobs/WindowHelpers.h"
#include "client/core/rights/Rights.h"
#include "client/core/session/Globals.h"
#include "client/import/attachments/Clt_PicFile3.h"
#include "client/import/attachments/ThumbnailDelegate.h"
#include "client/platform/spreadsheet/SheetData.h"
#include "client/platform/widgets/DrawnIcons.h"

namespace qv {

namespace {
// A function-local static is built on first use, so viewers can be registered before any window
// exists; the map is shared by all windows of this class.
std::map<OpenAction, TFrm_Clt_PicFile1::Viewer>& Viewers() {
    static std::map<OpenAction, TFrm_Clt_PicFile1::Viewer> v;
    return v;
}
}  // namespace

void TFrm_Clt_PicFile1::SetViewer(OpenAction kind, Viewer viewer) { Viewers()[kind] = std::move(viewer); }

TFrm_Clt_PicFile1::TFrm_Clt_PicFile1(QWidget* owner) : ChildSizeDialog(owner), steps(this) {
    setObjectName(QStringLiteral("Frm_Clt_PicFile1"));
    setWindowTitle(QStringLiteral("图文管理"));
    setMinimumSize(835, 500);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    ToolBar1 = new QToolBar(this);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // The main window's tool-bar pictures 0 to 3: add, edit, delete, exit.
    ToolButton1 = ToolBar1->addAction(DrawnIcon(IconKind::RecordAdd), QStringLiteral("新增"));
    ToolButton2 = ToolBar1->addAction(DrawnIcon(IconKind::RecordEdit), QStringLiteral("修改"));
    ToolButton3 = ToolBar1->addAction(DrawnIcon(IconKind::RecordDelete), QStringLiteral("删除"));
    ToolButton4 = ToolBar1->addAction(DrawnIcon(IconKind::Exit), QStringLiteral("    退出    "));
    layout->addWidget(ToolBar1);

    ImageEnMView1 = new QListView(this);
    ImageEnMView1->setObjectName(QStringLiteral("ImageEnMView1"));
    ImageEnMView1->setViewMode(QListView::IconMode);
    ImageEnMView1->setResizeMode(QListView::Adjust);
    ImageEnMView1->setMovement(QListView::Static);
    // The view may take one item's size for all of them, so the delegate has to give the same size
    // for every item.
    ImageEnMView1->setUniformItemSizes(true);
    ImageEnMView1->setSelectionMode(QAbstractItemView::SingleSelection);
    ImageEnMView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ImageEnMView1->setItemDelegate(new ThumbnailDelegate(ImageEnMView1));
    ImageEnMView1->setModel(&Thumbs);
    ImageEnMView1->setToolTip(QStringLiteral("单击右键更多操作......"));
    ImageEnMView1->setStyleSheet(QStringLiteral("QListView { background: #eef2f7; }"));
    ImageEnMView1->setContextMenuPolicy(Qt::CustomContextMenu);
    layout->addWidget(ImageEnMView1, 1);

    PopupMenu1 = new QMenu(this);
    N1 = PopupMenu1->addAction(QStringLiteral("刷新"));
    N1->setShortcut(QKeySequence(Qt::Key_F5));
    N2 = PopupMenu1->addAction(QStringLiteral("全选"));
    N3 = PopupMenu1->addAction(QStringLiteral("全清"));
    N4 = PopupMenu1->addAction(QStringLiteral("导出图文"));
    addAction(N1);  // F5 works without the menu open

    connect(ToolButton1, &QAction::triggered, this, &TFrm_Clt_PicFile1::AddClick);
    connect(ToolButton2, &QAction::triggered, this, &TFrm_Clt_PicFile1::EditClick);
    connect(ToolButton3, &QAction::triggered, this, &TFrm_Clt_PicFile1::ConfirmDeleteChecked);
    connect(ToolButton4, &QAction::triggered, this, &QDialog::reject);
    connect(N1, &QAction::triggered, this, &TFrm_Clt_PicFile1::StartLoad);
    connect(N2, &QAction::triggered, this, [this] { SetAllChecked(true); });
    connect(N3, &QAction::triggered, this, [this] { SetAllChecked(false); });
    connect(N4, &QAction::triggered, this, &TFrm_Clt_PicFile1::ExportSelected);
    connect(ImageEnMView1, &QListView::customContextMenuRequested, this,
            [this](const QPoint& at) { PopupMenu1->popup(ImageEnMView1->viewport()->mapToGlobal(at)); });
    connect(ImageEnMView1, &QListView::doubleClicked, this, [this] { OpenSelected(); });
    steps.addTable(&FDM_Master1, ImageEnMView1);
}

TFrm_Clt_PicFile1::~TFrm_Clt_PicFile1() = default;

void TFrm_Clt_PicFile1::Opening() {
    // The condition must be ready before StartLoad(), because the job reads it; the result of the
    // rights check is passed into it.
    ListCondition = PicFileListCondition(ReferKind, ReferMasterId, ReferDetailId,
                                         HasRight({gRoleName, gRightDetail, gDepartmentId}, QStringLiteral("0102702")));
    StartLoad();
}

void TFrm_Clt_PicFile1::Closing() {
    Thumbs.clear();
    FDM_Master1.close();
}

// An operation with an empty right code needs no right. A refusal shows its own hint here, so
// callers just return.
bool TFrm_Clt_PicFile1::Allowed(PicFileOp op) const {
    const QString code = PicFileOpRight(ReferKind, op);
    if (code.isEmpty() || HasRight({gRoleName, gRightDetail, gDepartmentId}, code)) return true;
    ShowHint(PicFileOpRefusal(ReferKind, op));
    return false;
}

void TFrm_Clt_PicFile1::StartLoad() {
    StartJob(this, [this] { LoadAttachmentsJob(); });
}

void TFrm_Clt_PicFile1::LoadAttachmentsJob() {
    RunLoadJob(steps, [this] {
        ReadAttachmentList();
        LoadThumbnails();
    });
}

void TFrm_Clt_PicFile1::ReadAttachmentList() {
    GetPackData(FDM_Master1, NHP_Master1, 0, QString::fromLatin1(kPicFileListView), QStringLiteral("*"),
                QString::fromLatin1(kPicFileListSort), 1, ListCondition);
}

// Makes one request for each row, for "l_" + the stored name, and appends the pictures in list
// order. The view's painting is held off from the first Synchronize to the last.
void TFrm_Clt_PicFile1::LoadThumbnails() {
    ThumbCount = 0;
    Synchronize([this] { ResetThumbnailView(true); });
    const QString iconFolder = gExeDir + QStringLiteral("/Filetype");
    try {
        const int rows = FDM_Master1.isOpen() ? FDM_Master1.recordCount() : 0;
        for (int row = 0; row < rows; ++row) {
            const Attachment a = AttachmentAt(FDM_Master1, row);
            const ThumbnailInfo info = ThumbnailInfoOf(a);
            const auto reply = PostRequest(NHP_File1, MethodPath(method::kGetFile), GetAttachmentBody(QStringLiteral("l_") + a.filename));
            const ThumbnailFetch fetch = ThumbnailFromReply(reply, info, iconFolder);
            // A stop ends the walk for the remaining rows too; thumbnails already appended stay
            // and the view is still restored below.
            if (fetch.stop) break;
            const QString remark = a.remark;
            // The job prepares a QImage; the QPixmap is made in AppendThumbnail(), since pixmaps
            // belong to the window's thread.
            const QImage picture = ThumbnailPictureOf(fetch, kThumbCell);
            Synchronize([this, picture, info, remark] { AppendThumbnail(picture, info, remark); });
        }
    } catch (...) {
        // The thumbnails appended so far stay.
    }
    // Stands after the catch so that it runs on a stop or an exception too; without it the view's
    // updates would stay off and the grid would not repaint.
    Synchronize([this] { ResetThumbnailView(false); });
}

void TFrm_Clt_PicFile1::ResetThumbnailView(bool start) {
    if (start) {
        ImageEnMView1->setUpdatesEnabled(false);
        ImageEnMView1->clearSelection();
        Thumbs.clear();
        return;
    }
    // Makes the first thumbnail current, so open and download have a target without a click.
    if (Thumbs.rowCount() > 0) ImageEnMView1->setCurrentIndex(Thumbs.index(0, 0));
    ImageEnMView1->setUpdatesEnabled(true);
}

void TFrm_Clt_PicFile1::AppendThumbnail(const QImage& picture, const ThumbnailInfo& info, const QString& remark) {
    // A null picture adds no item, so an item's place in the grid can differ from its table row.
    // Commands therefore use the info text stored in the item, not the table row.
    if (picture.isNull()) return;
    const QPixmap pix = QPixmap::fromImage(picture);
    auto* item = new QStandardItem;
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    item->setData(pix, Qt::DecorationRole);
    item->setData(ThumbInfoCaption(info.username), Qt::DisplayRole);
    item->setData(ThumbBottomCaption(remark), kThumbBottomRole);
    item->setData(ThumbTopCaption(info.defaultflag), kThumbTopRole);
    item->setData(ThumbnailInfoText(info), kThumbInfoRole);
    item->setCheckState(Qt::Unchecked);
    Thumbs.appendRow(item);
    ++ThumbCount;
}

std::vector<ThumbnailInfo> TFrm_Clt_PicFile1::ThumbnailInfos() const {
    std::vector<ThumbnailInfo> out;
    for (int i = 0; i < Thumbs.rowCount(); ++i)
        if (auto info = ParseThumbnailInfo(Thumbs.item(i)->data(kThumbInfoRole).toString())) out.push_back(*info);
    return out;
}

std::vector<CheckedThumb> TFrm_Clt_PicFile1::CheckedThumbs() const {
    std::vector<CheckedThumb> out;
    for (int i = 0; i < Thumbs.rowCount(); ++i) {
        const QStandardItem* item = Thumbs.item(i);
        if (item->checkState() != Qt::Checked) continue;
        // Positions count from 1: the third item (row 2) gives position 3, and RemoveThumbnail()
        // subtracts the 1 again. The position stays right when an earlier item fails to parse,
        // since it comes from the row.
        if (auto info = ParseThumbnailInfo(item->data(kThumbInfoRole).toString())) out.push_back({i + 1, *info});
    }
    return out;
}

std::optional<ThumbnailInfo> TFrm_Clt_PicFile1::SelectedInfo() const {
    if (Thumbs.rowCount() == 0) return std::nullopt;
    const QModelIndex at = ImageEnMView1->currentIndex();
    if (!at.isValid()) return std::nullopt;
    return ParseThumbnailInfo(at.data(kThumbInfoRole).toString());
}

void TFrm_Clt_PicFile1::SetAllChecked(bool checked) {
    for (int i = 0; i < Thumbs.rowCount(); ++i) Thumbs.item(i)->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

void TFrm_Clt_PicFile1::OpenSelected() {
    const auto info = SelectedInfo();
    if (!info) return;
    const OpenAction action = OpenActionFor(*info);
    // A registered viewer takes the item and ends the call. With none for the action, or an empty
    // one, the code goes on to the download offer.
    if (action != OpenAction::Download) {
        const auto it = Viewers().find(action);
        if (it != Viewers().end() && it->second) {
            it->second(this, *info);
            return;
        }
    }
    // Without its viewer a row can only be looked at after a download.
    if (!Allowed(PicFileOp::Export)) return;
    // The names go into members before the job starts; DownloadJob() and SaveDownloadedFile() read
    // them later.
    DownloadName = info->filename;
    DownloadSaveName = DownloadSaveNameOf(info->username);
    if (ShowQuestion(QStringLiteral("该文档需下载后浏览，是否继续？"))) StartDownloadThread();
}

void TFrm_Clt_PicFile1::ExportSelected() {
    // Uses the current thumbnail even when others are checked, so one call downloads one file.
    const auto info = SelectedInfo();
    if (!info) return;
    if (!Allowed(PicFileOp::Export)) return;
    DownloadName = info->filename;
    DownloadSaveName = DownloadSaveNameOf(info->username);
    if (ShowQuestion(QStringLiteral("是否确定下载图文？"))) StartDownloadThread();
}

void TFrm_Clt_PicFile1::StartDownloadThread() {
    StartJob(this, [this] { DownloadJob(); });
}

void TFrm_Clt_PicFile1::DownloadJob() {
    const QString name = DownloadName;
    RunLoadJob(steps, [this, name] {
        const auto bytes = PostGetFile(NHP_File1, QStringLiteral("1"), name);
        // No reply and an empty file both end here without a save dialog.
        if (!bytes || bytes->empty()) return;
        Synchronize([this, content = QByteArray::fromStdString(*bytes)] {
            // Waiting is switched off before the save dialog opens, as that dialog can stay open
            // for as long as the user likes.
            steps.SetWaiting(false, QString(), 1);
            SaveDownloadedFile(content);
        });
    }, gTextLoading, 1);
}

void TFrm_Clt_PicFile1::SaveDownloadedFile(const QByteArray& content) {
    QFileDialog dialog(this);
    dialog.setObjectName(QStringLiteral("SaveDialog1"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.selectFile(DownloadSaveName);
    // Cancelling drops the downloaded bytes; nothing has been written yet.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
    const QString path = dialog.selectedFiles().first();
    const Status s = sheet::WriteFileAtomically(path.toStdString(), content.toStdString());
    if (!s.ok()) ShowHint(QStringLiteral("保存失败！") + QString::fromStdString(s.message()));
}

void TFrm_Clt_PicFile1::AddClick() {
    if (!Allowed(PicFileOp::Add)) return;
    if (RunAttachmentUpload(this, ReferKind, ReferMasterId, ReferDetailId, 0, QStringLiteral("picfileid<0"))) StartLoad();
}

void TFrm_Clt_PicFile1::EditClick() {
    if (!Allowed(PicFileOp::Edit)) return;
    // The picfileids of the checked items become the upload dialog's list condition; the argument
    // before it is 1 here where AddClick() passes 0.
    std::vector<int> ids;
    for (const CheckedThumb& c : CheckedThumbs()) ids.push_back(c.info.picfileid);
    if (ids.empty()) {
        ShowHint(QStringLiteral("请选勾选！"));
        return;
    }
    if (RunAttachmentUpload(this, ReferKind, ReferMasterId, ReferDetailId, 1, CheckedCondition(ids))) StartLoad();
}

void TFrm_Clt_PicFile1::ConfirmDeleteChecked() {
    if (!Allowed(PicFileOp::Delete)) return;
    // Only tests that something is checked; DeleteJob() collects the marks itself after the
    // question is answered.
    if (CheckedThumbs().empty()) {
        ShowHint(QStringLiteral("请选勾选！"));
        return;
    }
    if (ShowQuestion(QStringLiteral("是否确定删除数据？"))) StartJob(this, [this] { DeleteJob(); });
}

void TFrm_Clt_PicFile1::DeleteJob() {
    // The list is taken once, before any item is removed, so its positions all refer to the same
    // grid.
    const std::vector<CheckedThumb> checked = CheckedThumbs();
    RunLoadJob(steps, [this, checked] {
        const QString failures = DeleteCheckedFiles(
            checked, [this](const QString& m, const RequestBody& b) { return PostRequest(NHP_File1, m, b); },
            [this](int position) { Synchronize([this, position] { RemoveThumbnail(position); }); });
        // Failures are gathered over the whole walk and shown once, after waiting has been
        // switched off.
        Synchronize([this, failures] {
            steps.SetWaiting(false, QString(), 1);
            ShowFailedRecords(this, failures);
        });
    }, gTextDeleting, 1);
}

void TFrm_Clt_PicFile1::RemoveThumbnail(int position) {
    // Positions are those of the walk's start; the walk goes from the last, so earlier ones still hold.
    if (position >= 1 && position <= Thumbs.rowCount()) Thumbs.removeRow(position - 1);
}

void RunPicFileManager(QWidget* owner, int kind, int masterId, int detailId) {
    QPointer<TFrm_Clt_PicFile1> w = new TFrm_Clt_PicFile1(owner);
    // Opening() builds the list condition from these three, so they must be set before exec().
    w->ReferKind = kind;
    w->ReferMasterId = masterId;
    w->ReferDetailId = detailId;
    w->exec();
    delete w.data();
}

void RegisterPicFileManager() {
    // activeWindow() is read at the time of the call, not at registration; when no window of the
    // program is active it gives null and the manager gets no parent.
    SetPicFilesHook([](int kind, int masterId, int detailId) {
        RunPicFileManager(QApplication::activeWindow(), kind, masterId, detailId);
    });
}

}  // namespace qv
