/*
 * Opens on one notice and starts two jobs from FirstShow, one reading it and one raising its view
 * counter. The read job fills FDM_Master1 off the main thread, then ShowNoticeDetails copies the
 * row into the labels and the content view through Synchronize. NoticeIdText is looked at once, in
 * FirstShow, so it has to be set before exec(). The tables are members of the window, so closing
 * has to respect jobs that still run.
 */
#include "client/office/callboard/Clt_CallboardQuery1.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

#include "client/basedata/patterns/SaveRequest.h"
#include "client/core/jobs/Jobs.h"
#include "client/core/jobs/ChildWindow.h"
#include "client/core/jobs/WindowHelpers.h"
#include "client/core/requests/Requests.h"
#include "client/office/callboard/NoticeViewText.h"
#include "client/office/records/ContentView.h"
#include "client/platform/widgets/ActivityIndicator.h"
#include "client/platform/widgets/FormFrame.h"

namespace qv {

TFrm_Clt_CallboardQuery1::TFrm_Clt_CallboardQuery1(QWidget* owner)
    : JobDialog(owner, SizableDialogFlags()),
      steps(this) {
    SetUpForm(this, QStringLiteral("Frm_Clt_CallboardQuery1"), QStringLiteral("公告信息"));

    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    // Without this a child widget does not paint its own palette background, and the white set
    // below would not show.
    Panel1->setAutoFillBackground(true);
    QPalette pal = Panel1->palette();
    pal.setColor(QPalette::Window, Qt::white);
    Panel1->setPalette(pal);
    AID_Tree = new ActivityIndicator(Panel1);
    AID_Tree->setObjectName(QStringLiteral("AID_Tree"));
    AID_Tree->setFixedSize(24, 24);
    AID_Tree->setVisible(false);
    LB_Title = new QLabel(Panel1);
    LB_Title->setObjectName(QStringLiteral("LB_Title"));
    LB_Title->setAlignment(Qt::AlignCenter);
    LB_Title->setWordWrap(true);
    // QLabel guesses the format by default; plain text keeps a title holding markup as the
    // characters typed.
    LB_Title->setTextFormat(Qt::PlainText);
    QFont tf(QStringLiteral("宋体"));
    tf.setPointSize(15);
    tf.setBold(true);
    LB_Title->setFont(tf);
    LB_Viewcnt = new QLabel(Panel1);
    LB_Viewcnt->setObjectName(QStringLiteral("LB_Viewcnt"));
    LB_Viewcnt->setAlignment(Qt::AlignCenter);
    LB_Viewcnt->setTextFormat(Qt::PlainText);
    LB_Viewcnt->setStyleSheet(QStringLiteral("color: #808080;"));

    auto* titleRow = new QHBoxLayout;
    titleRow->addWidget(AID_Tree, 0, Qt::AlignLeft | Qt::AlignVCenter);
    titleRow->addWidget(LB_Title, 1);
    // As wide as the indicator, so that the title stays centred in the band.
    titleRow->addSpacing(24);
    auto* band = new QVBoxLayout(Panel1);
    band->setContentsMargins(10, 12, 10, 8);
    band->setSpacing(8);
    band->addLayout(titleRow);
    band->addWidget(LB_Viewcnt);

    cxRichEdit1 = new ContentView(this);
    cxRichEdit1->setObjectName(QStringLiteral("cxRichEdit1"));

    StackOverBody(this, Panel1, cxRichEdit1);
    resize(835, 500);
}

void TFrm_Clt_CallboardQuery1::FirstShow() {
    OpenAtChildSize(this);
    CentreOnScreen();
    // Only a number ever reaches the conditions; any other text sends nothing.
    const std::optional<int> id = ParseNoticeId(NoticeIdText);
    if (!id) return;
    StartReadJob(*id);
    StartCountJob(*id);
}

// The condition is on the key, so the table gets one row or none. If the read throws, the
// Synchronize after it is skipped and the labels stay empty.
void TFrm_Clt_CallboardQuery1::StartReadJob(int id) {
    StartJob(this, [this, id] {
        RunLoadJob(
            steps,
            [this, id] {
                GetPackData(FDM_Master1, NHP_Master1, 0, QStringLiteral("v_oa_callboard"), QStringLiteral("*"),
                            QStringLiteral("callboardid desc"), 1, NoticeCondition(id));
                Synchronize([this] { ShowNoticeDetails(); });
            },
            gTextLoading, 1);
    });
}

// Shows its activity on AID_Tree alone.
void TFrm_Clt_CallboardQuery1::StartCountJob(int id) {
    StartJob(this, [this, id] {
        try {
            Synchronize([this] { steps.SetBusy(AID_Tree, true); });
            const UpdateRequest r = NoticeCounterRequest(id);
            // The reply does not matter: the notice is shown all the same.
            UpdateData(0, FDM_Edit1, NHP_Edit1, r.tbname, r.fldcontent, r.checkid, r.checkfld, r.condition,
                       r.reloadTable, r.sortField);
        } catch (...) {
        }
        // In a try of its own, so that the indicator is switched off even after the request threw,
        // and a throw from this step does not leave the job either.
        try {
            Synchronize([this] { steps.SetBusy(AID_Tree, false); });
        } catch (...) {
        }
    });
}

void TFrm_Clt_CallboardQuery1::ShowNoticeDetails() {
    // A failed read or an id of no notice leaves everything empty.
    if (!FDM_Master1.isOpen() || FDM_Master1.recNo() < 0) return;
    // Read once for two uses: NoticeInfoLine counts its characters and the view shows the same
    // text.
    const QString content = LoadedText(FDM_Master1, "content");
    LB_Title->setText(LoadedText(FDM_Master1, "title"));
    LB_Viewcnt->setText(NoticeInfoLine(LoadedText(FDM_Master1, "by_op"), LoadedText(FDM_Master1, "opdate"),
                                       LoadedText(FDM_Master1, "viewcnt"), content));
    cxRichEdit1->setContent(content);
}

void TFrm_Clt_CallboardQuery1::resizeEvent(QResizeEvent* e) {
    JobDialog::resizeEvent(e);
    // The minimum size is applied only once the form has been shown; resizes before that pass
    // through untouched.
    if (Shown()) KeepMinFormSize(this);
}

void TFrm_Clt_CallboardQuery1::done(int r) {
    JobDialog::done(r);
    // A running read job may still be writing FDM_Master1 on its own thread, so the table is
    // closed here only when no job is left. Otherwise it stays open until the window is destroyed.
    if (RunningJobCount(this) == 0) FDM_Master1.close();
}

void OpenNoticeView(QWidget* owner, const QString& noticeIdText) {
    // The QPointer turns null if the owner destroys the window during exec(), which makes the
    // delete below harmless.
    QPointer<TFrm_Clt_CallboardQuery1> w = new TFrm_Clt_CallboardQuery1(owner);
    w->NoticeIdText = noticeIdText;
    w->exec();
    delete w.data();
}

}  // namespace qv
