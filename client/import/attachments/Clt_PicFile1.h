#pragma once
// 图文管理: the attachments of one owner or staff member as a sheet of thumbnails; adds and edits
// through the upload dialog, deletes the checked ones, opens or downloads the selected one.
#include <QListView>
#include <QStandardItemModel>
#include <QToolBar>
#include <functional>

#include "client/core/http/HttpClient.h"
#include "client/core/jobs/ChildSizeDialog.h"
#include "client/core/jobs/WaitSteps.h"
#include "client/import/attachments/PicFileSheet.h"
#include "common/MemTable.h"

class QMenu;

namespace qv {

class TFrm_Clt_PicFile1 : public ChildSizeDialog {
    Q_OBJECT
public:
    explicit TFrm_Clt_PicFile1(QWidget* owner = nullptr);
    ~TFrm_Clt_PicFile1() override;

    int ReferKind = 0;
    int ReferMasterId = 0;
    int ReferDetailId = 0;
    QString ListCondition;
    int ThumbCount = 0;
    QString DownloadName;
    QString DownloadSaveName;

    MemTable FDM_Master1;
    HttpClient NHP_Master1, NHP_File1;
    TWaitSteps steps;
    QToolBar* ToolBar1 = nullptr;
    QAction *ToolButton1 = nullptr, *ToolButton2 = nullptr, *ToolButton3 = nullptr, *ToolButton4 = nullptr;
    QListView* ImageEnMView1 = nullptr;
    QStandardItemModel Thumbs;
    QMenu* PopupMenu1 = nullptr;
    QAction *N1 = nullptr, *N2 = nullptr, *N3 = nullptr, *N4 = nullptr;  // 刷新, 全选, 全清, 导出图文

    // A viewer of a kind of row, shown modally over the manager with its attachment table.
    using Viewer = std::function<void(TFrm_Clt_PicFile1* manager, const ThumbnailInfo& info)>;
    static void SetViewer(OpenAction kind, Viewer viewer);

    void StartLoad();
    void LoadAttachmentsJob();  // job thread
    void ReadAttachmentList();
    void LoadThumbnails();
    void ResetThumbnailView(bool start);
    void AppendThumbnail(const QImage& picture, const ThumbnailInfo& info, const QString& remark);
    void OpenSelected();
    void ExportSelected();
    void StartDownloadThread();
    void DownloadJob();  // job thread
    void SaveDownloadedFile(const QByteArray& content);
    void AddClick();
    void EditClick();
    void ConfirmDeleteChecked();
    void DeleteJob();  // job thread
    void RemoveThumbnail(int position);
    void SetAllChecked(bool checked);

    // The thumbnails' rows in view order, and the checked ones with their position (from 1).
    std::vector<ThumbnailInfo> ThumbnailInfos() const;
    std::vector<CheckedThumb> CheckedThumbs() const;

protected:
    void Opening() override;
    void Closing() override;

private:
    bool Allowed(PicFileOp op) const;
    std::optional<ThumbnailInfo> SelectedInfo() const;
};

// Opens the manager modally for the record (the hook of 图文管理).
void RunPicFileManager(QWidget* owner, int kind, int masterId, int detailId);
// Registers it with 图文管理 of the owner and staff directories.
void RegisterPicFileManager();

}  // namespace qv
