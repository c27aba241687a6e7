/*
 * Hosts the receipt entry frame in a child window and creates it at the first show rather than in
 * the constructor. From then on the same frame is reused: the menu action starts it again instead
 * of building another. Escape is routed through the frame's own way of closing, and activation and
 * an accepted close are passed on to the window helpers.
 */
#include "client/receipts/entry/AA_ModalAdd1.h"

#include <QKeyEvent>
#include <QVBoxLayout>

#include "client/core/jobs/ChildWindow.h"
#include "client/core/jobs/WindowHelpers.h"
#include "client/core/session/Globals.h"
#include "client/receipts/entry/SS_SaleInfo1.h"

namespace qv {

TFrm_AA_ModalAdd1::TFrm_AA_ModalAdd1(QWidget* mainWindow) : QWidget(mainWindow) {
    setObjectName(QStringLiteral("Frm_AA_ModalAdd1"));
    // The page strip and the ribbon find the window by this caption from the start.
    setWindowTitle(QStringLiteral("收据开单"));
    QFont f(QStringLiteral("Tahoma"));
    f.setPixelSize(12);
    setFont(f);
    Pop_CopyData = new QMenu(this);
    Pop_CopyData->setObjectName(QStringLiteral("Pop_CopyData"));
    N1 = Pop_CopyData->addAction(QStringLiteral("复制单据"));
    N1->setObjectName(QStringLiteral("N1"));
    // Before the first show there is no frame and the action does nothing; the first show starts
    // the frame itself.
    connect(N1, &QAction::triggered, this, [this] {
        if (SaleInfo) SaleInfo->InitBillForm();
    });
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    if (gMainClientWidth > 0 && gMainClientHeight > 0)
        resize(gMainClientWidth, gMainClientHeight);
    else
        resize(1000, 640);
}

void TFrm_AA_ModalAdd1::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    // A window can be shown more than once; this keeps the existing frame and what has been typed
    // into it.
    if (SaleInfo) return;
    setWindowTitle(QStringLiteral("收据开单"));
    SaleInfo = new TFrm_SS_SaleInfo1(this);
    layout()->addWidget(SaleInfo);
    // The mode has to be set before InitBillForm, which reads it to choose between a new receipt
    // and a stored one.
    SaleInfo->EditMode = 0;
    SaleInfo->SaleId = 0;
    SaleInfo->InitBillForm();
}

void TFrm_AA_ModalAdd1::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    EnsureMinChildSize(this);
}

void TFrm_AA_ModalAdd1::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier) {
        if (SaleInfo)
            SaleInfo->CloseHostWindow();
        else
            close();
        return;
    }
    QWidget::keyPressEvent(e);
}

bool TFrm_AA_ModalAdd1::event(QEvent* e) {
    if (e->type() == QEvent::WindowActivate) ChildWindowActivated(this);
    const bool handled = QWidget::event(e);
    // The base class handles the event first, because that decides whether the close is accepted.
    // A refused close leaves the tab alone.
    if (e->type() == QEvent::Close && e->isAccepted()) SelectOrCloseTab(false, windowTitle());
    return handled;
}

}  // namespace qv
