#pragma once
// The print style window "打印配置": the three style types on the left, the
// styles of the selected type in the grid, and the buttons that design, add,
// retitle, import, export, restore, delete, preview and upload a style.
#include <QDialog>
#include <QPushButton>
#include <vector>

#include "client/core/http/HttpClient.h"
#include "client/core/jobs/JobDialog.h"
#include "client/core/jobs/WaitSteps.h"
#include "client/platform/localdb/PrintCfg.h"
#include "common/MemTable.h"

namespace qv {

class DataGrid;
class MemTableModel;
class TreeView;

class TFrm_PR_PrintCfgList : public JobDialog {
    Q_OBJECT
public:
    explicit TFrm_PR_PrintCfgList(QWidget* owner = nullptr);
    ~TFrm_PR_PrintCfgList() override;

    int StyleFlag1 = 0;
    int StyleFlag2 = 0;

    TreeView* TreeView1;
    DataGrid* cxGrid1;
    QPushButton *BitBtn1, *BitBtn2, *BitBtn8, *BitBtn10, *BitBtn4, *BitBtn9, *BitBtn7, *BitBtn6, *BitBtn5, *BitBtn3;
    HttpClient NHP_File1;
    TWaitSteps steps;  // the load and upload jobs

    const std::vector<PrintCfgRow>& Rows() const { return rows_; }
    // The load job: the selected type's styles read on a worker with a connection of its own.
    void LoadStyles();
    // The type node clicked: its flags, then the load job.
    void TreeView1Click();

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
    // The type nodes, the first one selected, and the load job.
    void FirstShow() override;

private:
    PrintCfgRow* focused();
    bool allowed(const char* right);
    // The rows into the grid; `focus` becomes the focused row (-1: the one focused before).
    void showRows(int focus = -1);
    void openEditor(int mode, const QString& source, const QString& presetName);
    // After the designer: the type node of the styles shown is selected again.
    void reselectTypeNode();
    std::vector<PrintCfgRow> rows_;
    MemTable FDM_Print;  // what the grid shows of rows_, row for row
    MemTableModel* model_ = nullptr;
};

// The ribbon's 打印配置: modal, three quarters of the main window.
void OpenPrintCfgList(QWidget* mainWindow);

}  // namespace qv
