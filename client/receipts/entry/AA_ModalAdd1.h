#pragma once
// 收据开单: the child window of the main window in which new receipts are
// entered, one after another, in the receipt entry frame. Pop_CopyData's
// item "复制单据" starts the frame again, so that it takes over a copy or a
// reminder handed over while the window is open.
#include <QMenu>
#include <QWidget>

namespace qv {

class TFrm_SS_SaleInfo1;

class TFrm_AA_ModalAdd1 : public QWidget {
    Q_OBJECT
public:
    explicit TFrm_AA_ModalAdd1(QWidget* mainWindow = nullptr);

    QMenu* Pop_CopyData = nullptr;
    QAction* N1 = nullptr;  // 复制单据
    TFrm_SS_SaleInfo1* SaleInfo = nullptr;

protected:
    void showEvent(QShowEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    bool event(QEvent* e) override;
};

}  // namespace qv
