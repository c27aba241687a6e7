#pragma once
// The notice editor (公告资料): title, validity period and content of one
// notice, added or changed by its author.
#include "client/office/records/AuthoredEditor.h"
#include "client/office/records/DateTimeBox.h"

namespace qv {

class TFrm_Clt_CallboardEdit1 : public AuthoredEditor {
    Q_OBJECT
public:
    explicit TFrm_Clt_CallboardEdit1(QWidget* owner = nullptr);

    QLabel* Label2 = nullptr;  // "起始时间："
    QLabel* Label4 = nullptr;  // "截止时间："
    DateTimeBox* StartOrder = nullptr;
    DateTimeBox* EndOrder = nullptr;

    // flag 0: title and content emptied, the update line hidden, the dates kept;
    // 1: the stored notice.
    void FillNoticeEditor(int flag);
    void ShowRecord(bool loaded) override { FillNoticeEditor(loaded ? 1 : 0); }

protected:
    Record RecordInfo() const override;
    bool CheckRecord() override;  // CheckAndSaveNotice's checks
    SaveRequest BuildSaveRequest() override;
};

}  // namespace qv
