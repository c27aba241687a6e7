/*
 * Drives a MemTable through a MemTableModel in both directions: what the model signals and shows
 * when the table changes, and what reaches the table when a cell is edited through the model. Each
 * test builds its own table and hands the model a pointer to it, so the table is declared first
 * and outlives the model. After a bad number or a refused post, the old value must still be in the
 * table and lastError must give a reason.
 */
#include <gtest/gtest.h>

#include <QDate>
#include <QSignalSpy>

#include "common/DatasetStream.h"
#include "client/platform/model/MemTableModel.h"

using namespace qv;

namespace {
void MakeTable(MemTable& t) {
    t.clearFields();
    t.addField("id", FieldType::Int32);
    t.addField("name", FieldType::WideString, 40);
    t.addField("useflag", FieldType::Boolean);
    t.addField("billdate", FieldType::Date);
    t.addField("amount", FieldType::Float);
}
}  // namespace

TEST(MemTableModel, SignalsOnLoadAppendPostDelete) {
    MemTable t;
    MakeTable(t);
    MemTableModel m(&t);
    QSignalSpy resets(&m, &QAbstractItemModel::modelReset);
    QSignalSpy inserted(&m, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&m, &QAbstractItemModel::rowsRemoved);
    QSignalSpy changed(&m, &QAbstractItemModel::dataChanged);
    QSignalSpy loaded(&m, &MemTableModel::loaded);

    // a bulk load of 100 000 rows resets the model once and inserts nothing row by row
    t.beginLoad();
    for (int i = 0; i < 100000; ++i)
        t.loadRow({Value{int64_t(i)}, Value{std::string("业主")}, Value{false}, Value{}, Value{1.5}});
    t.endLoad();
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(loaded.count(), 1);
    EXPECT_EQ(inserted.count(), 0);
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(m.rowCount(), 100000);
    EXPECT_EQ(m.columnCount(), 5);

    t.append();
    EXPECT_EQ(inserted.count(), 1);
    // Argument 1 of rowsInserted is the first new row. Rows count from 0, so after 100000 loaded
    // rows the appended one is row 100000, and the signal comes at append, before post.
    EXPECT_EQ(inserted.at(0).at(1).toInt(), 100000);
    t.field("name").setString("新业主");
    t.post();
    EXPECT_GE(changed.count(), 1);
    EXPECT_EQ(m.data(m.index(100000, 1)).toString(), QStringLiteral("新业主"));

    t.remove();
    EXPECT_EQ(removed.count(), 1);
    EXPECT_EQ(m.rowCount(), 100000);

    t.close();
    EXPECT_EQ(m.rowCount(), 0);  // a closed table shows no rows
}

TEST(MemTableModel, RolesAndInPlaceEditing) {
    MemTable t;
    MakeTable(t);
    t.open();
    t.append();
    t.field("id").setInteger(1);
    t.field("useflag").setBoolean(true);
    t.field("billdate").setString("2021-06-26");
    t.field("amount").setFloat(1.0 / 3.0);
    t.post();
    MemTableModel m(&t);
    EXPECT_EQ(m.data(m.index(0, 2), Qt::CheckStateRole).toInt(), Qt::Checked);
    // The check state carries the whole value, so the display role stays empty and no text appears
    // beside the box.
    EXPECT_FALSE(m.data(m.index(0, 2), Qt::DisplayRole).isValid());
    EXPECT_EQ(m.data(m.index(0, 3)).toString(), QStringLiteral("2021-06-26"));
    EXPECT_EQ(m.data(m.index(0, 3), Qt::EditRole).toDate(), QDate(2021, 6, 26));
    // One third shows with 15 significant digits.
    EXPECT_EQ(m.data(m.index(0, 4)).toString(), QStringLiteral("0.333333333333333"));
    EXPECT_EQ(m.headerData(1, Qt::Horizontal).toString(), QStringLiteral("name"));

    EXPECT_TRUE(m.setData(m.index(0, 1), QStringLiteral("张三")));
    EXPECT_EQ(t.field("name").asString(), "张三");
    EXPECT_TRUE(m.setData(m.index(0, 2), Qt::Unchecked, Qt::CheckStateRole));
    EXPECT_FALSE(t.field("useflag").asBoolean());
    EXPECT_FALSE(m.setData(m.index(0, 0), QStringLiteral("abc")));  // not an integer
    EXPECT_FALSE(m.lastError().isEmpty());
    EXPECT_EQ(t.field("id").asInteger(), 1);
    // The failed edit must also be ended: the table is back in Browse, not left in the middle of
    // an edit.
    EXPECT_EQ(t.state(), TableState::Browse);

    t.setReadOnly("name", true);
    EXPECT_FALSE(m.setData(m.index(0, 1), QStringLiteral("李四")));
    EXPECT_FALSE(m.flags(m.index(0, 1)) & Qt::ItemIsEditable);
}

TEST(MemTableModel, RefusedPostKeepsTheOldValue) {
    MemTable t;
    MakeTable(t);
    t.open();
    t.append();
    t.field("amount").setFloat(1);
    t.post();
    // The hook refuses a row by throwing. setData turns that into false and puts the message in
    // lastError, so the exception does not reach the caller.
    t.beforePost = [](MemTable& x) {
        if (x.field("amount").asFloat() < 0) throw MemTableError("金额不能为负数");
    };
    MemTableModel m(&t);
    EXPECT_FALSE(m.setData(m.index(0, 4), -5.0));
    EXPECT_EQ(m.lastError(), QStringLiteral("金额不能为负数"));
    EXPECT_EQ(t.field("amount").asFloat(), 1);
}
