#pragma once
// The editor of a notice or a note: the record editor with a title of at
// most 50 characters, the plain-text content with its character count beside
// the content label, and the last-update line under the content. After a
// save the row as the server returned it goes into the list; when it could
// not be read back, nothing goes in and the list reads its rows again once
// the editor has closed (ListNeedsReload).
#include <QLabel>
#include <QLineEdit>

#include "client/basedata/patterns/RecordEditor.h"

namespace qv {

class ContentEdit;

class AuthoredEditor : public RecordEditor {
    Q_OBJECT
public:
    explicit AuthoredEditor(QWidget* owner);

    QLabel* Label1 = nullptr;        // "标题："
    QLineEdit* Edit1 = nullptr;      // title
    QLabel* Label3 = nullptr;        // "内容："
    QLabel* LB_CharCnt = nullptr;    // "字符数：0"
    ContentEdit* Memo1 = nullptr;    // content
    QLabel* LB_UpdateLog = nullptr;  // by_updateop + "最后更新于" + updatetime

    bool ListNeedsReload = false;

    void CopyToTargetView() override;

protected:
    // Title and content as stored (loaded) or empty, and the update line shown or hidden.
    void ShowTitleAndContent(bool loaded);
    // The empty-field checks of title and content, each focusing its control.
    bool CheckTitle();
    bool CheckContent();
    void FocusContent();
};

}  // namespace qv
