#pragma once
// 收款收据: the receipt entry frame. One receipt as a header form, a lines
// grid and a totals panel, with 新单, 保存 and 退出; the two host windows
// (收据开单 for new receipts, 修改单据 for a stored one) embed it, set
// EditMode, SaleId and ViewOnly and call InitBillForm.
//
// Three jobs fill it: the header (a stored receipt, or the new-receipt
// defaults and any hand-over source), the lines (the grid's columns from the
// layout "收据查询明细1", then the receipt's lines) and the label captions.
// Every line post runs the line computation, every post and delete the
// totals. 保存 checks the receipt and saves it on a job.
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <functional>
#include <memory>
#include <mutex>

#include "client/core/http/HttpClient.h"
#include "client/receipts/entry/BillChecks.h"
#include "client/receipts/logic/BillTotals.h"
#include "common/MemTable.h"

namespace qv {

class ActivityIndicator;
class DataGrid;
class DateBox;
class GridView;
class MemTableModel;
class PopupEdit;
class ServerTierSource;
class TFrm_AA_OneQuery;
class TFrm_AA_TwoQuery;
class TWaitSteps;
struct GridLayout;

class TFrm_SS_SaleInfo1 : public QFrame {
    Q_OBJECT
public:
    // The host window is the owner and parent.
    explicit TFrm_SS_SaleInfo1(QWidget* host);
    ~TFrm_SS_SaleInfo1() override;

    // ---- state ----
    int SaleId = 0;     // the receipt's key, 0 for a new one
    int Saved = 0;      // 1 once an edited receipt was saved
    int EditMode = 0;   // 0 new receipt, else a stored one
    int ViewOnly = 0;   // non-zero: 保存 stays disabled
    int AuditOnSave = 0;
    double ActualAmount = 0;
    bool HeaderReady = false;
    // The key every save attempt of this new receipt carries; a new one for each new or copied receipt.
    QString SaveKey;

    // Extension point for the copy and pre-fill of a hand-over source.
    // The header job calls the first with FDM_CopyData_M read, the lines job
    // the second with FDM_CopyData_D read (main thread, the source type as
    // argument). Unset: the source is read and closed, nothing is copied.
    using SourceCallback = std::function<void(TFrm_SS_SaleInfo1& frame, int sourceType)>;
    static void SetCopyCallbacks(SourceCallback fillHeader, SourceCallback copyLines);
    // The receipt entry's own callbacks: FillHeaderFromSource and CopySourceLines.
    static void UseOwnCopyCallbacks();

    // ---- copy, pre-fill and the text receipt (SS_SaleInfo1Copy.cpp) ----
    // The source row in FDM_CopyData_M into the header controls (kind 0 a
    // stored receipt, 1 to 3 an owner of a reminder); FDM_CopyData_M closed.
    void FillHeaderFromSource(int kind);
    // One posted line per row of FDM_CopyData_D; the first line current, FDM_CopyData_D closed.
    void CopySourceLines(int kind);
    // The receipt as plain text; ActualAmount takes the number in 本次实收.
    QString BillTextToClipboard();
    void N8Click();  // 导出收款信息到粘贴板

    // ---- header (GridPanel1) ----
    QWidget* GridPanel1 = nullptr;
    QLabel* LB_BillTitle = nullptr;
    ActivityIndicator* AID_Cmmon = nullptr;
    ActivityIndicator* AID_Label = nullptr;
    QLabel *Label2 = nullptr, *Label3 = nullptr, *Label4 = nullptr;  // 开单日期, 单据编号, 开单人
    DateBox* DateTimePicker1 = nullptr;
    QLineEdit* Edit1 = nullptr;   // 单据编号
    QLineEdit* EditOP = nullptr;  // 开单人
    QLabel* Label1 = nullptr;     // 门牌号
    PopupEdit* Box_House = nullptr;
    QLineEdit* Edit_Company = nullptr;  // 业主姓名
    QLineEdit* Edit5 = nullptr;         // 联系人
    QLineEdit* Edit3 = nullptr;         // 联系电话
    QLineEdit *Edit9 = nullptr, *Edit8 = nullptr, *Edit17 = nullptr, *Edit6 = nullptr;  // 物业状态, 面积, 单元, 楼层
    PopupEdit *Box_ZG = nullptr, *Box_KJ = nullptr, *Box_SKR = nullptr, *Box_YWY = nullptr;
    QLabel* Label18 = nullptr;  // 所属小区
    QLabel* Label8 = nullptr;   // 收款方式
    QLabel* Label17 = nullptr;  // 收费区间
    PopupEdit *Box_Department = nullptr, *Box_SKFS = nullptr, *Box_Section = nullptr;
    QComboBox* Edit2 = nullptr;  // 备注: a list with free text
    QFrame* PL_TwoQuery = nullptr;
    TFrm_AA_TwoQuery* Frm_AA_TwoQuery1 = nullptr;
    QFrame* PL_OneQuery = nullptr;
    TFrm_AA_OneQuery* Frm_AA_OneQuery1 = nullptr;

    // ---- lines ----
    QFrame* Panel7 = nullptr;
    QToolButton *SpBtAdd = nullptr, *SpBtDelete = nullptr, *SpdOperator = nullptr, *SpdBillCnt = nullptr;
    QLabel* Label28 = nullptr;
    DataGrid* cxGrid2 = nullptr;
    GridView* cxGDBTV_D1 = nullptr;
    QMenu* DetailPop1 = nullptr;
    QAction *N1 = nullptr, *N3 = nullptr, *N4 = nullptr, *N5 = nullptr, *N13 = nullptr, *N11 = nullptr, *N7 = nullptr,
            *N8 = nullptr;

    // ---- totals (GridPanel2) ----
    QWidget* GridPanel2 = nullptr;
    QLineEdit *Edit18 = nullptr, *Edit4 = nullptr, *Edit7 = nullptr, *Edit20 = nullptr;   // 当前欠款 押金余额 预交余额 项目金额
    QLineEdit *Edit19 = nullptr, *Edit10 = nullptr, *Edit11 = nullptr, *Edit12 = nullptr; // 补交欠款 滞纳金 总金额 预交抵扣
    QLineEdit *Edit13 = nullptr, *Edit14 = nullptr, *Edit15 = nullptr;                    // 优惠金额 本次应收 本次实收

    // ---- bottom bar ----
    QFrame* Panel8 = nullptr;
    QLabel* Label29 = nullptr;  // 打印样式
    QComboBox* BoxPrintStyle = nullptr;
    QFrame* Panel9 = nullptr;
    QPushButton *BitBtn4 = nullptr, *BitBtn1 = nullptr, *BitBtn3 = nullptr;  // 新单 保存 退出
    QCheckBox* CheckBox1 = nullptr;                                          // 打印单据

    // ---- tables and their clients ----
    MemTable FDM_Master1, FDM_Detail1, FDM_DefaultData, FDM_CopyData_M, FDM_CopyData_D;
    HttpClient NHP_Master1{kResponseTimeoutMs, kConnectTimeoutMs};
    HttpClient NHP_Detail1{kDetailResponseTimeoutMs, kConnectTimeoutMs};
    HttpClient NHP_DefaultData{kResponseTimeoutMs, kConnectTimeoutMs};
    HttpClient NHP_CopyData_M{kResponseTimeoutMs, kConnectTimeoutMs};
    HttpClient NHP_CopyData_D{kResponseTimeoutMs, kConnectTimeoutMs};
    HttpClient NHP_Edit1{kResponseTimeoutMs, kConnectTimeoutMs};

    // ---- start ----
    void InitBillForm();
    void StartLoadBillThread();
    void StartNewBillThread();
    void StartLinesThread();
    void StartLabelCfgThread();
    void ResetBillHeader(const QString& billCode);
    void FillBillHeader();
    // The lines grid held, the wait window on and the frame disabled (or all undone).
    void SetLinesBusy(bool on, const QString& text);
    void BuildLineColumns(const GridLayout& layout);

    // ---- buttons ----
    void BitBtn4Click();  // 新单
    void BitBtn1Click();  // 保存
    void BitBtn3Click();  // 退出
    void SpBtAddClick();
    void SpBtDeleteClick();
    void InsertLineClick();  // 插入一行
    void DeleteAllLinesClick();
    void BatchSelectClick();  // 批量选择收费项目
    void ExportLinesClick();
    void SpdBillCntClick();
    void Label28Click();

    // ---- validation and save ----
    // The check values of the controls as they stand.
    BillCheckValues CheckValues() const;
    void CheckAndSaveBill();
    void ShowHintSync(const QString& text);
    void CloseHostWindow();
    void PrintSavedBill();

    // ---- totals ----
    void RecalcTotals();
    void ApplyTotals(const BillTotals& t);
    TotalsInputs CurrentTotalsInputs() const;
    void AmountEditChanged(AmountEdit which, const QString& text);
    void AmountEditExit(QLineEdit* edit);

    // The control Enter moves to from `from` (nullptr: Enter is not walked there).
    QWidget* NextInEnterWalk(QWidget* from) const;
    // The lines can be changed (保存 enabled and not loading).
    bool LinesEditable() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void BuildHeader();
    void BuildLines();
    void BuildTotals();
    void BuildBottom();
    void BuildMenu();
    void ConnectPickers();
    void ConnectAmounts();
    void LockDown(bool locked);
    void ReadRemarks(int typeFlag, QStringList& out);
    void FillPrintStyles();
    QWidget* JobWindow() const;
    // A line still being edited posted; false (after showing why) when the post was refused.
    bool PostPendingLine();

    MemTableModel* model_ = nullptr;
    std::unique_ptr<TWaitSteps> steps_;
    HttpClient tierHttp_{kResponseTimeoutMs, kConnectTimeoutMs};
    MemTable tierTable_;
    std::mutex tierLock_;
    std::unique_ptr<ServerTierSource> tiers_;
    QStringList lineRemarks_;
    bool linesLoading_ = false;
    bool locked_ = false;
    bool settingAmount_ = false;
    // The totals follow the copied lines once both jobs of a pre-filled start have ended.
    int startGeneration_ = 0;
    int prefillJobsLeft_ = 0;
    void PrefillJobEnded(int generation);
};

}  // namespace qv
