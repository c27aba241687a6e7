/*
 * Collects attachment rows in a table and uploads them for one record, either as new files or as
 * changed descriptions. RunAttachmentUpload sets the record, mode and list condition before exec,
 * since FirstShow arranges the buttons by the mode. Camera pictures and copied rows go into the
 * same table, which StartUpload hands to a job. The job records in AttachmentsChanged whether
 * anything was changed, and the caller gets that flag once the dialog has closed.
 */
#include "client/import/attachments/Clt_PicFile3.h"

#include <QFileInfo>
#include <QPointer>
#include <QPushButton>

#include "client/core/jobs/Closures.h"
#include "client/core/jobs/Jobs.h"
#include "client/core/jobs/WindowHelpers.h"
#include "client/core/text/TextUtils.h"
#include "client/import/attachments/AttachmentRows.h"
#include "client/platform/widgets/grid/DataGrid.h"

namespace qv {

namespace {
// One capture function shared by all dialogs. As a local static it is built on first use, so it
// exists whenever a registration or a dialog asks for it.
TFrm_Clt_PicFile3::CameraCapture& Camera() {
    static TFrm_Clt_PicFile3::CameraCapture c;
    return c;
}
}  // namespace

void TFrm_Clt_PicFile3::SetCameraCapture(CameraCapture capture) { Camera() = std::move(capture); }

TFrm_Clt_PicFile3::TFrm_Clt_PicFile3(QWidget* owner) : AttachmentListDialog(owner, true) {
    setObjectName(QStringLiteral("Frm_Clt_PicFile3"));
    setWindowTitle(QStringLiteral("编辑图文"));
    Label1->setText(QStringLiteral("    说明：可批量新增或修改") + QStringLiteral("业主") + QStringLiteral("图文！"));
    // A default only: RunAttachmentUpload overwrites it before the dialog is shown.
    ListCondition = QStringLiteral("picfileid<0");
    connect(SpeedButton1, &QToolButton::clicked, this, &TFrm_Clt_PicFile3::SpeedButton1Click);
    connect(SpeedButton3, &QToolButton::clicked, this, &TFrm_Clt_PicFile3::SpeedButton3Click);
    connect(BitBtn4, &QPushButton::clicked, this, &TFrm_Clt_PicFile3::StartUpload);
}

// The mode is turned into addMode_ and button visibility before the base class does its own first
// show.
void TFrm_Clt_PicFile3::FirstShow() {
    addMode_ = AttachmentMode == 0;
    for (QToolButton* b : {SpBtAdd, SpeedButton1, SpeedButton3, SpeedButton2, SpeedButton4}) b->setVisible(addMode_);
    SpeedButton1->setEnabled(static_cast<bool>(Camera()));
    AttachmentListDialog::FirstShow();
}

void TFrm_Clt_PicFile3::SpeedButton1Click() {
    if (!Camera() || !FDM_Master1.isOpen()) return;
    const QStringList paths = Camera()(this);
    for (const QString& path : paths) {
        // An empty path ends the whole list, while a missing or too large file below is only
        // skipped.
        if (path.isEmpty()) break;
        try {
            const QFileInfo info(path);
            // Sizes are whole kilobytes, rounded down: 1,572,864 bytes count as 1536 and 1000
            // bytes as 0.
            if (!info.isFile() || !IsFileSizeAllowed(static_cast<int>(info.size() / 1024))) continue;
            Attachment a;
            // Camera pictures keep the extension they were saved with.
            const QString ext = FileTypeOf(info.suffix());
            a.referbilltype = ReferKind;
            a.refermasterid = ReferMasterId;
            a.referdetailid = ReferDetailId;
            a.defaultflag = true;
            a.username = info.fileName();
            // The stored name is made from the extension, while username keeps the file's own
            // name.
            a.filename = StoredNameFor(ext);
            a.filetype = ext;
            a.showflag = 1;
            a.filesize = QString::number(info.size() / 1024) + u'K';
            a.filepath = path;
            FDM_Master1.append();
            SetAttachmentFields(FDM_Master1, a);
            FDM_Master1.post();
        } catch (...) {
            // Drops the half-filled row so that the next picture can be appended; one bad file
            // does not end the batch.
            if (FDM_Master1.state() == TableState::Insert) FDM_Master1.cancel();
        }
    }
}

void TFrm_Clt_PicFile3::SpeedButton3Click() {
    if (!FDM_Master1.isOpen() || FDM_Master1.isEmpty()) return;
    CopyCurrentRow(FDM_Master1);
}

void TFrm_Clt_PicFile3::StartUpload() {
    if (!FDM_Master1.isOpen() || FDM_Master1.isEmpty()) {
        ShowHint(QStringLiteral("请选择图文！"));
        return;
    }
    // Must come before the job starts, so that the row still being edited is part of what is
    // uploaded.
    PostEditedRow();
    StartJob(this, [this] { UploadJob(); });
}

// Mode and record are copied up front, and progress reaches the window through Synchronize.
// UploadAttachments gets its network call and its progress step as functions and so needs no
// knowledge of this dialog.
void TFrm_Clt_PicFile3::UploadJob() {
    const bool edit = AttachmentMode == 1;
    const AttachmentOwner owner{ReferKind, ReferMasterId, ReferDetailId};
    RunLoadJob(steps, [this, edit, owner] {
        Synchronize([this] { ShowProgress(0, FDM_Master1.recordCount()); });
        const bool changed = UploadAttachments(
            FDM_Master1, edit, owner,
            [this](const QString& method, const RequestBody& body) { return PostRequest(NHP_File1, method, body); },
            [this] { Synchronize([this] { ShowProgress(1); }); });
        Synchronize([this, changed] {
            // Only ever set, never cleared: a later save that changes nothing must not hide an
            // earlier one that did.
            if (changed) AttachmentsChanged = true;
            ShowProgress(2);
        });
    }, gTextSaving, 0);
}

bool RunAttachmentUpload(QWidget* owner, int kind, int masterId, int detailId, int mode, const QString& listCondition) {
    QPointer<TFrm_Clt_PicFile3> w = new TFrm_Clt_PicFile3(owner);
    w->ReferKind = kind;
    w->ReferMasterId = masterId;
    w->ReferDetailId = detailId;
    w->AttachmentMode = mode;
    w->ListCondition = listCondition;
    w->exec();
    // If the owner destroyed the dialog during exec, the pointer is null and the answer is false.
    const bool changed = w && w->AttachmentsChanged;
    delete w.data();
    return changed;
}

}  // namespace qv
