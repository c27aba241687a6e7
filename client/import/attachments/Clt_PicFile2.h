#pragma once
// 原始图片: the pictures of one owner or staff member at full size, one at a time, paged over
// the picture rows of the attachment manager's table (a view of its own: the manager's table is
// never filtered or moved), turned by quarter turns with Up and Down, and exported as shown.
#include <QLabel>
#include <QTextEdit>
#include <QToolBar>

#include "client/core/http/HttpClient.h"
#include "client/core/jobs/ChildSizeDialog.h"
#include "client/core/jobs/WaitSteps.h"
#include "client/import/attachments/PicturePaging.h"

class QGroupBox;
class QStatusBar;

namespace qv {

class MemTable;
class PictureView;

class TFrm_Clt_PicFile2 : public ChildSizeDialog {
    Q_OBJECT
public:
    explicit TFrm_Clt_PicFile2(QWidget* owner = nullptr);
    ~TFrm_Clt_PicFile2() override;

    MemTable* FDM_Master1 = nullptr;  // the manager's table, read only
    int PicFileId = 0;
    int ReferKind = 0;
    QString StoredFileName;
    int PictureCount = 0;
    int PictureNo = 0;

    HttpClient NHP_File1;
    TWaitSteps steps;
    PicturePages Pages;

    QToolBar* ToolBar1 = nullptr;
    QAction *SpBtFirst = nullptr, *SpBtPrior = nullptr, *SpBtNext = nullptr, *SpBtLast = nullptr;
    QAction *ToolButton5 = nullptr, *ToolButton4 = nullptr;  // 导出, 退出
    PictureView* ImageEnView1 = nullptr;
    QTextEdit* RichEdit1 = nullptr;
    QGroupBox *PL_QrInner = nullptr, *PL_QrShop = nullptr;  // 内部码, 购物链接: never filled
    QStatusBar* StatusBar1 = nullptr;
    QLabel *StatusCount = nullptr, *StatusNo = nullptr;

    void SpBtFirstClick();
    void SpBtPriorClick();
    void SpBtNextClick();
    void SpBtLastClick();
    void ToolButton5Click();  // 导出
    void StartLoad();
    void LoadPicture(const PictureRow& row, int maxSide);  // job thread
    void ShowPicture(const QImage& picture);
    void ShowPictureDetails();

protected:
    void Opening() override;
    void Closing() override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void ShowPosition();
};

// Opens the viewer over the manager for the row (the manager's double click on a picture).
void RunPictureViewer(QWidget* manager, MemTable* table, int kind, const QString& storedName, int picfileid);
// Registers it with the attachment manager.
void RegisterPictureViewer();

}  // namespace qv
