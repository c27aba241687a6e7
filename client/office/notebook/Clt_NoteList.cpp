/*
 * Configures the general authored-record list for notes: the table, columns and captions come from
 * a spec passed to the base constructor, and two overrides supply the row filter and the editor.
 * OpenNoteList runs the window modally and disposes of it afterwards.
 */
#include "client/office/notebook/Clt_NoteList.h"

#include <QPointer>

#include "client/core/session/Globals.h"
#include "client/office/notebook/Clt_NoteEdit1.h"
#include "client/office/notebook/NoteSave.h"

namespace qv {

namespace {

AuthoredListSpec NoteListSpec() {
    AuthoredListSpec s;
    s.objectName = QStringLiteral("Frm_Clt_NoteList");
    s.caption = QStringLiteral("记事本");
    s.list.table = QStringLiteral("v_oa_note");
    s.list.keyField = QStringLiteral("noteid");
    s.list.sort = QStringLiteral("noteid desc");
    // Rows are listed from the view v_oa_note but deleted from the table oa_note; both use the key
    // noteid.
    s.list.deleteTable = QStringLiteral("oa_note");
    s.list.moduleRow = 22;
    s.list.ownAreaOnly = false;
    s.columns = {FixedColumn("title", "标题", 200, false), FixedColumn("opdate", "记事时间", 150, true),
                 FixedColumn("by_op", "记事人", 80, true), FixedColumn("updatetime", "更新时间", 145, false),
                 FixedColumn("by_updateop", "更新人", 90, false)};
    s.pageCaption = QStringLiteral("记事内容");
    s.noun = QStringLiteral("记事");
    return s;
}

}  // namespace

TFrm_Clt_NoteList::TFrm_Clt_NoteList(QWidget* owner) : AuthoredList(owner, NoteListSpec()) {}

QString TFrm_Clt_NoteList::BuildListCondition() const { return NoteVisibilityCondition(gOperatorId); }

AuthoredEditor* TFrm_Clt_NoteList::CreateEditor() { return new TFrm_Clt_NoteEdit1(this); }

void OpenNoteList(QWidget* mainWindow) {
    // The main window owns the list and could destroy it while exec runs its event loop. The
    // QPointer is then null and the delete does nothing, instead of freeing the window twice.
    QPointer<TFrm_Clt_NoteList> w = new TFrm_Clt_NoteList(mainWindow);
    w->exec();
    delete w.data();
}

}  // namespace qv
