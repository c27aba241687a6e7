#pragma once
// 导入业主图文: attaches many files to the owners their names carry. Files are listed as in the
// upload dialog; each is sent with the match rule chosen when the import starts, and keeps its
// upload state so failed files can be sent again.
#include <QComboBox>
#include <QLineEdit>

#include "client/import/attachments/AttachmentListDialog.h"
#include "client/import/attachments/AttachmentRows.h"

namespace qv {

class TFrm_Clt_InputFile1 : public AttachmentListDialog {
    Q_OBJECT
public:
    explicit TFrm_Clt_InputFile1(QWidget* owner = nullptr);

    QLabel* Label2 = nullptr;  // 匹配方式：
    QComboBox* BoxPrintStyle1 = nullptr;
    QLabel* Label3 = nullptr;  // 分隔符：
    QLineEdit* Edit1 = nullptr;
    QLabel* Label4 = nullptr;  // 新增样品时图片名称作为： (hidden)
    QComboBox* BoxPrintStyle2 = nullptr;

    MatchMode SelectedMode() const;
    void StartImport();  // 保存(&O)
    void AttachmentImportJob(MatchMode mode, const QString& separator);  // job thread
};

// Opens the window modally for owners (the ribbon's 业主图文).
void RunAttachmentImport(QWidget* mainWindow);

}  // namespace qv
