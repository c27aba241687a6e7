#pragma once
// The list window of the notice board and the notebook: the record list's
// buttons and grid over the rows of its view, with a page under the grid that
// shows the focused row's content, the two sharing the height equally. Only a
// row's author may change or delete it: 修改 refuses another author's row
// before the editor opens, and the delete job lists such rows instead of
// sending their deletes ("序号" + row number + "：该…信息不是由您所新增，不能删除！").
// With nothing ticked, 删除 deletes nothing.
#include <QTabWidget>
#include <vector>

#include "client/basedata/patterns/RecordList.h"
#include "client/core/jobs/JobDialog.h"
#include "client/platform/widgets/grid/GridColumnSpec.h"

namespace qv {

class AuthoredEditor;
class ContentView;

struct AuthoredListSpec {
    QString objectName;
    QString caption;      // "内部公告"
    ListSpec list;        // view, key, sort, module row, delete table
    std::vector<GridColumnSpec> columns;
    QString pageCaption;  // "公告内容"
    QString noun;         // "公告": the author rule's messages
};

class AuthoredList : public JobDialog {
    Q_OBJECT
public:
    AuthoredList(QWidget* owner, AuthoredListSpec spec);

    RecordList* List = nullptr;
    QTabWidget* PageControl1 = nullptr;
    QWidget* TabSheet1 = nullptr;  // the content page
    ContentView* cxRichEdit1 = nullptr;
    // The condition of every read, set when the window is shown.
    QString ListCondition;

    // The focused row's content into the page.
    void ShowFocusedContent();

protected:
    // The condition the reads send, built when the window is shown ("" = every row).
    virtual QString BuildListCondition() const { return {}; }
    // A new editor of the window's records, owned by the list.
    virtual AuthoredEditor* CreateEditor() = 0;

    void FirstShow() override;
    void resizeEvent(QResizeEvent* e) override;
    void done(int r) override;

private:
    void OpenEditor(int openMode);

    AuthoredListSpec spec_;
};

// One column of the fixed layouts.
GridColumnSpec FixedColumn(const char* field, const char* caption, int width, bool readOnly);

}  // namespace qv
