#pragma once
// The notice view (公告信息): one notice read-only, opened from the home
// page's notice links; each opening counts in the notice's view counter. The
// read and the counter run at the same time, each with its own client and
// table; only the read disables the window. It needs no right of its own.
#include <QFrame>
#include <QLabel>

#include "client/core/http/HttpClient.h"
#include "client/core/jobs/JobDialog.h"
#include "client/core/jobs/WaitSteps.h"
#include "common/MemTable.h"

namespace qv {

class ActivityIndicator;
class ContentView;

class TFrm_Clt_CallboardQuery1 : public JobDialog {
    Q_OBJECT
public:
    explicit TFrm_Clt_CallboardQuery1(QWidget* owner = nullptr);

    QString NoticeIdText;  // set by the opener; only a whole number is taken

    MemTable FDM_Master1;  // the notice as read
    HttpClient NHP_Master1{30000, 5000};
    MemTable FDM_Edit1;    // the counter request's (never re-read)
    HttpClient NHP_Edit1{30000, 5000};
    TWaitSteps steps;

    QFrame* Panel1 = nullptr;  // the white band
    QLabel* LB_Title = nullptr;
    QLabel* LB_Viewcnt = nullptr;
    ActivityIndicator* AID_Tree = nullptr;
    ContentView* cxRichEdit1 = nullptr;

    // Main thread: the read notice into the band and the content.
    void ShowNoticeDetails();

protected:
    void FirstShow() override;
    void resizeEvent(QResizeEvent* e) override;
    void done(int r) override;

private:
    void StartReadJob(int id);
    void StartCountJob(int id);  // CountNoticeView
};

// The home page's notice link: the view for that notice, modal, owned by the page.
void OpenNoticeView(QWidget* owner, const QString& noticeIdText);

}  // namespace qv
