#pragma once
// Using the dictionary window as a clerk does: a kind clicked in the tree, an
// entry added through 新增 and 保存退出(&A).
#include <gtest/gtest.h>

#include <QTest>
#include <QToolButton>

#include "client/basedata/dictionaries/AA_BaseEdit1.h"
#include "client/basedata/dictionaries/AA_BaseList.h"
#include "client/core/jobs/Jobs.h"
#include "client/platform/widgets/TreeView.h"
#include "client/platform/widgets/grid/DataGrid.h"
#include "tests/support/client/WindowWaits.h"

namespace qv::test {

inline bool Idle(QWidget* w) { return w->isEnabled() && RunningJobCount(w) == 0; }

// A click on the kind's node in the tree; true once its entries are read.
inline bool ChooseKind(TFrm_AA_BaseList& w, const QString& kind) {
    QTreeWidgetItem* node = w.TreeView1->findNode([&](const QTreeWidgetItem* n) { return n->text(0) == kind; });
    if (!node) return false;
    const QRect r = w.TreeView1->visualItemRect(node);
    QTest::mouseClick(w.TreeView1->viewport(), Qt::LeftButton, {}, r.center());
    return WaitFor([&] { return w.KindName == kind && w.List->FDM_Master1.isOpen() && Idle(&w); });
}

inline QStringList EntryNames(TFrm_AA_BaseList& w) {
    QStringList out;
    DataGrid* g = w.List->cxGrid1;
    for (int r = 0; r < g->rowCount(); ++r) out << g->cellText(r, g->columnOfField(QStringLiteral("name")));
    return out;
}

// The editor that opened, once its load has ended; nullptr for another window.
inline TFrm_AA_BaseEdit1* ReadyEditor(QWidget* m) {
    auto* e = qobject_cast<TFrm_AA_BaseEdit1*>(m);
    if (e && !WaitFor([&] { return Idle(e); })) return nullptr;
    return e;
}

// Adds one entry through 新增 and 保存退出(&A); true once the editor has closed.
inline bool AddEntry(TFrm_AA_BaseList& w, const QString& name, bool isDefault = false) {
    bool done = false;
    OnNextModal([&](QWidget* m) {
        TFrm_AA_BaseEdit1* e = ReadyEditor(m);
        if (!e) return;
        TypeText(e->Edit1, name);
        if (isDefault) e->CheckBox2->setChecked(true);
        QTest::mouseClick(e->BitBtn2, Qt::LeftButton);
        done = WaitFor([&] { return !e->isVisible(); });
    });
    QTest::mouseClick(w.List->SpBtAdd, Qt::LeftButton);
    return done;
}

}  // namespace qv::test
