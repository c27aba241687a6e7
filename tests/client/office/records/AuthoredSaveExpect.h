#pragma once
// The checks the notice's and the note's save tests share: an update of one record of its
// table with the SET list and title test given, and the insert of a new record.
#include <gtest/gtest.h>

#include "client/office/records/AuthoredSave.h"
#include "tests/support/client/QStringPrinter.h"

namespace qv::test {

inline void ExpectAuthoredUpdate(const SaveRequest& r, const AuthoredTable& t, int id, const QString& set,
                                 const QString& titleTest) {
    ASSERT_EQ(r.kind, SaveRequest::Kind::Update);
    const QString row = t.keyField + u'=' + QString::number(id);
    EXPECT_EQ(r.update.tbname, t.table);
    EXPECT_EQ(r.update.fldcontent, set);
    EXPECT_EQ(r.update.checkid, row);
    EXPECT_EQ(r.update.checkfld, titleTest);
    EXPECT_EQ(r.update.condition, row);
    EXPECT_EQ(r.update.reloadTable, t.view);
    EXPECT_EQ(r.update.sortField, t.keyField);
}

inline void ExpectAuthoredInsert(const SaveRequest& r, const AuthoredTable& t, const QString& fields,
                                 const QString& values, const QString& titleTest) {
    ASSERT_EQ(r.kind, SaveRequest::Kind::Insert);
    EXPECT_EQ(r.insert.tbname, t.table);
    EXPECT_EQ(r.insert.fldname, fields);
    EXPECT_EQ(r.insert.fldcontent, values);
    EXPECT_EQ(r.insert.condition, titleTest);
    EXPECT_EQ(r.insert.repeat, QStringLiteral("标题"));
    EXPECT_EQ(r.insert.tbid, t.keyField);
    EXPECT_EQ(r.insert.reloadTable, t.view);
}

}  // namespace qv::test
