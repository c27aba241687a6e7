#pragma once
// 编辑图文: prepares a batch of attachments for one owner or staff member and uploads it (add
// mode), or changes the descriptions of stored attachments (edit mode). Rows keep their upload
// state, so failed rows are sent again by the next save. The attachment manager opens it.
#include <functional>

#include "client/import/attachments/AttachmentListDialog.h"

namespace qv {

class TFrm_Clt_PicFile3 : public AttachmentListDialog {
    Q_OBJECT
public:
    explicit TFrm_Clt_PicFile3(QWidget* owner = nullptr);

    int ReferMasterId = 0;
    int ReferDetailId = 0;
    int AttachmentMode = 0;  // 0 add, 1 edit
    bool AttachmentsChanged = false;

    void SpeedButton1Click();  // 图像采集
    void SpeedButton3Click();  // 复制图文
    void StartUpload();        // 保存(&O)
    void UploadJob();          // job thread

    // The camera window: shows itself modally over the dialog and gives the paths of the pictures
    // it saved ("图像采集" stays disabled until one registers).
    using CameraCapture = std::function<QStringList(QWidget* owner)>;
    static void SetCameraCapture(CameraCapture capture);

protected:
    void FirstShow() override;
};

// Opens the dialog modally for the record; true when it uploaded anything.
bool RunAttachmentUpload(QWidget* owner, int kind, int masterId, int detailId, int mode, const QString& listCondition);

}  // namespace qv
