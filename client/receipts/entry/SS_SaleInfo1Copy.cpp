// The receipt entry started from a source: a stored receipt copied, or an
// owner of a reminder with his fixed charge items; and the text receipt.
#include <QClipboard>
#include <QGuiApplication>

#include "client/core/session/Globals.h"
#include "client/core/jobs/WindowHelpers.h"
#include "client/platform/widgets/PopupEdit.h"
#include "client/receipts/copy/BillText.h"
#include "client/receipts/copy/SourceHeader.h"
#include "client/receipts/copy/SourceLines.h"
#include "client/receipts/entry/SS_SaleInfo1.h"

namespace qv {

// Both lambdas get the frame as an argument and capture nothing, so they hold no pointer to one
// particular frame.
void TFrm_SS_SaleInfo1::UseOwnCopyCallbacks() {
    SetCopyCallbacks([](TFrm_SS_SaleInfo1& f, int kind) { f.FillHeaderFromSource(kind); },
                     [](TFrm_SS_SaleInfo1& f, int kind) { f.CopySourceLines(kind); });
}

// Turns the source record into a header and closes FDM_CopyData_M before looking at the result, so
// the table is closed even when nothing was found. An absent value leaves its editor as it was, so
// whatever the frame showed there before survives the copy.
void TFrm_SS_SaleInfo1::FillHeaderFromSource(int kind) {
    const std::optional<SourceHeader> h = HeaderFromSource(FDM_CopyData_M, kind);
    FDM_CopyData_M.close();
    if (!h) return;
    auto setChoice = [](PopupEdit* box, const std::optional<Choice>& c) {
        if (c) box->setChoice(c->text, c->id);
    };
    auto setText = [](QLineEdit* edit, const std::optional<QString>& t) {
        if (t) edit->setText(*t);
    };
    setChoice(Box_House, h->house);
    setText(Edit_Company, h->ownerName);
    setText(Edit5, h->linkman);
    setText(Edit3, h->phone);
    setText(Edit9, h->housestatus);
    setText(Edit8, h->area);
    setText(Edit17, h->units);
    setText(Edit6, h->floors);
    setChoice(Box_ZG, h->supervisor);
    setChoice(Box_KJ, h->accountant);
    setChoice(Box_SKR, h->cashier);
    setChoice(Box_YWY, h->salesperson);
    setChoice(Box_Department, h->department);
    setChoice(Box_SKFS, h->chargeType);
    setChoice(Box_Section, h->section);
    if (h->remark) Edit2->setEditText(*h->remark);
    // The copied amounts are taken as they stand; the totals follow the lines afterwards.
    settingAmount_ = true;
    setText(Edit18, h->arrears);
    setText(Edit4, h->deposit);
    setText(Edit7, h->prepaid);
    if (h->amounts) {
        // The order here must match the order of h->amounts: entry 0 goes to Edit20 and entry 7 to
        // Edit15. The loop runs to the size of amounts, so that may not exceed these eight
        // editors.
        QLineEdit* const edits[] = {Edit20, Edit19, Edit10, Edit11, Edit12, Edit13, Edit14, Edit15};
        for (size_t i = 0; i < h->amounts->size(); ++i) edits[i]->setText((*h->amounts)[i]);
    }
    settingAmount_ = false;
}

void TFrm_SS_SaleInfo1::CopySourceLines(int kind) { CopySourceRows(FDM_CopyData_D, FDM_Detail1, kind); }

// Takes the header from what the editors show now, unsaved changes included, and the lines from
// FDM_Detail1. It only returns the text; N8Click puts it on the clipboard.
QString TFrm_SS_SaleInfo1::BillTextToClipboard() {
    BillTextHeader h;
    h.companyName = gCompanyName;
    h.companyTel = gCompanyTel;
    h.companyAddress = gCompanyAddress;
    h.payee = Box_SKR->text();
    h.house = Box_House->text();
    h.ownerName = Edit_Company->text();
    h.linkman = Edit5->text();
    h.phone = Edit3->text();
    h.chargeType = Box_SKFS->text();
    h.section = Box_Section->text();
    h.remark = Edit2->currentText();
    h.received = AmountOfText(Edit15->text());
    // Building the text also overwrites the member ActualAmount with the amount parsed from
    // Edit15.
    ActualAmount = h.received;
    return BuildBillText(h, BillTextLinesOf(FDM_Detail1), CycleFlagNames);
}

void TFrm_SS_SaleInfo1::N8Click() {
    QGuiApplication::clipboard()->setText(BillTextToClipboard());
    ShowHint(QStringLiteral("导出成功！"));
}

}  // namespace qv
