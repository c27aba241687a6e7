#pragma once
// The print style window "打印配置": the three style types on the left, the
// styles of the selected type in the grid, and the buttons that design, add,
// retitle, import, export, restore, delete, preview and upload a style.
#include <QDialog>
#include <QPushButton>
#include <QTableWidget>
#include <QTreeWidget>
#include <vector>

#include "client/core/http/HttpClient.h"
#include "client/core/jobs/JobDialog.h"
#include "client/core/jobs/WaitSteps.h"
#include "client/platform/localdb/PrintCfg.h"

namespace qv {

class TFrm_PR_PrintCfgList : public JobDialog {
    Q_OBJECT
public:
    explicit TFrm_PR_PrintCfgList(QWidget* owner = nullptr);

    int StyleFlag1 = 0;
    int StyleFlag2 = 0;

    QTreeWidget* TreeView1;
    QTableWidget* cxGrid1;
    QPushButton *BitBtn1, *BitBtn2, *BitBtn8, *BitBtn10, *BitBtn4, *BitBtn9, *BitBtn7, *BitBtn6, *BitBtn5, *BitBtn3;
    HttpClient NHP_File1;
    TWaitSteps steps;  // the upload job

    const std::vector<PrintCfgRow>& Rows() const { return rows_; }
    void LoadStyles();

    // Tests answer the file dialogs of 导入样式 and 导出样式 ("" = cancelled).
    std::function<QString(bool save, const QString& suggested)> ChooseFile;

    void BitBtn1Click();   // 编辑样式
    void BitBtn2Click();   // 新增样式
    void BitBtn8Click();   // 修改抬头
    void BitBtn10Click();  // 导入样式
    void BitBtn4Click();   // 导出样式
    void BitBtn9Click();   // 恢复默认样式
    void BitBtn7Click();   // 删除样式
    void BitBtn6Click();   // 预览样式
    void BitBtn5Click();   // 上传样式

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    PrintCfgRow* focused();
    bool allowed(const char* right);
    void showRows();
    void openEditor(int mode, const QString& source, const QString& presetName);
    std::vector<PrintCfgRow> rows_;
};

// The ribbon's 打印配置: modal, three quarters of the main window.
void OpenPrintCfgList(QWidget* mainWindow);

}  // namespace qv
