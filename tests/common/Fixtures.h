/*
 * Sets up a small four-column table, appends rows to it and compares two tables. MakeLineTable has
 * to run before AddLine, since it opens the table that rows are appended to. ExpectSameTables
 * walks the stored rows, deleted ones included, and not just the visible ones.
 */
#pragma once
#include <gtest/gtest.h>

#include "common/MemTable.h"

// A small receipt-line-like table used by several tests.
inline void MakeLineTable(qv::MemTable& t) {
    t.clearFields();
    t.addField("saledetailid", qv::FieldType::Int32);
    t.addField("name", qv::FieldType::WideString, 50);
    t.addField("qty", qv::FieldType::Float);
    t.addField("billdate", qv::FieldType::Date);
    t.open();
}

// Leaves "billdate" null and the row pending as an insert; call mergeChangeLog afterwards where a
// test needs unchanged rows.
inline void AddLine(qv::MemTable& t, int id, const char* name, double qty) {
    t.append();
    t.field("saledetailid").setInteger(id);
    t.field("name").setString(name);
    t.field("qty").setFloat(qty);
    t.post();
}

// Same columns (name, type, size) and the same stored rows, states and original values.
inline void ExpectSameTables(const qv::MemTable& a, const qv::MemTable& b) {
    // A failed ASSERT leaves only this helper, and the calling test runs on.
    ASSERT_EQ(a.fieldCount(), b.fieldCount());
    for (int i = 0; i < a.fieldCount(); ++i) {
        EXPECT_EQ(a.fieldDef(i).name, b.fieldDef(i).name);
        EXPECT_EQ(a.fieldDef(i).type, b.fieldDef(i).type) << a.fieldDef(i).name;
        EXPECT_EQ(a.fieldDef(i).size, b.fieldDef(i).size) << a.fieldDef(i).name;
    }
    ASSERT_EQ(a.allRows().size(), b.allRows().size());
    for (size_t r = 0; r < a.allRows().size(); ++r) {
        const auto& x = *a.allRows()[r];
        const auto& y = *b.allRows()[r];
        EXPECT_EQ(x.state, y.state) << "row " << r;
        EXPECT_EQ(x.cur, y.cur) << "row " << r;
        ASSERT_EQ(x.orig != nullptr, y.orig != nullptr) << "row " << r;
        if (x.orig) {
            EXPECT_EQ(*x.orig, *y.orig) << "row " << r;
        }
    }
}
