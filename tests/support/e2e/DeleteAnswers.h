#pragma once
// 删除 of a list window with its rows ticked, answered as a user does: the
// question answered 是, then the list of the rows it refused read and closed.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QMessageBox>
#include <QTest>

#include "client/core/jobs/Clt_ShowBillInfo.h"
#include "tests/support/client/WindowWaits.h"

namespace qv::test {

// Clicks the delete button; the question's text goes to *question and the refused rows' text
// to *refusals as each is shown. The caller waits for *refusals and for its window to settle.
inline void DeleteAnsweringYes(QWidget* deleteButton, QString* question, QString* refusals) {
    OnNextModal([question, refusals](QWidget* m) {
        auto* box = qobject_cast<QMessageBox*>(m);
        if (!box) {
            ADD_FAILURE() << m->metaObject()->className();
            m->close();
            return;
        }
        *question = box->text();
        OnNextModal([refusals](QWidget* m2) {
            if (auto* info = qobject_cast<TFrm_Clt_ShowBillInfo*>(m2)) *refusals = info->Memo1->toPlainText();
            else ADD_FAILURE() << m2->metaObject()->className();
            m2->close();
        });
        box->button(QMessageBox::Yes)->click();
    });
    QTest::mouseClick(deleteButton, Qt::LeftButton);
}

}  // namespace qv::test
