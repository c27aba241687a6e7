/*
 * Round-trips MemTables through the Base64 text of EncodeDatacontent and DecodeDatacontent, and
 * works on the JSON beneath through WriteDatasetJson and ReadDatasetJson. A table is built by
 * MakeAllTypes or the shared four-column fixture, filled, written, read into a second table and
 * compared, change states included. DatacontentWriter, which takes rows one at a time, is held to
 * the same bytes as the whole-table encoder. Damaged input must give a failed Status and a closed
 * target that the next read can still fill.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>

#include "common/Base64.h"
#include "common/DatasetStream.h"
#include "tests/common/Fixtures.h"
#include "common/TextForms.h"

using namespace qv;

namespace {

// The order of the sixteen columns has to match SampleRow, whose values are paired with them by
// position, and the bare index v[6] used below for "wide". A new column needs a value there and a
// longer null row in the first test.
void MakeAllTypes(MemTable& t) {
    t.clearFields();
    t.setName("alltypes");
    t.addField("id", FieldType::Int32);
    t.addField("i16", FieldType::Int16);
    t.addField("i64", FieldType::Int64);
    t.addField("f", FieldType::Float);
    // Scale and precision are set on a FieldDef because the short addField calls carry just a
    // name, a type and a size. Four decimals hold the sample 12345.6789 exactly, as the two of
    // "bcd" hold -0.01.
    FieldDef cur{"money", FieldType::Currency};
    cur.scale = 4;
    t.addField(cur);
    FieldDef bcd{"bcd", FieldType::BCD};
    bcd.precision = 18;
    bcd.scale = 2;
    t.addField(bcd);
    t.addField("wide", FieldType::WideString, 100);
    t.addField("ansi", FieldType::AnsiString, 20);
    t.addField("memo", FieldType::Memo);
    t.addField("wmemo", FieldType::WideMemo);
    t.addField("d", FieldType::Date);
    t.addField("tm", FieldType::Time);
    t.addField("dt", FieldType::DateTime);
    t.addField("ts", FieldType::TimeStamp);
    t.addField("b", FieldType::Boolean);
    t.addField("pic", FieldType::Blob);
    t.open();
}

std::vector<Value> SampleRow(int64_t id) {
    std::string blob;
    // 300 bytes run through all 256 byte values and then 0 to 43 again, so the blob has zero
    // bytes, quotes and sequences that are not valid UTF-8.
    for (int i = 0; i < 300; ++i) blob.push_back(static_cast<char>(i & 0xff));
    // Several values sit where a careless conversion would show. -32768 is the lowest 16-bit
    // integer, and 9007199254740993 is 2^53 + 1, which would come back as 9007199254740992 after a
    // pass through a double. The time is in milliseconds from midnight: 13:05:09 gives 47109 *
    // 1000 = 47109000. The first text needs JSON escapes for its quotes, backslash, line feed and
    // tab.
    return {Value{id},
            Value{int64_t(-32768)},
            Value{int64_t(9007199254740993LL)},
            Value{1.0 / 3.0},
            Value{12345.6789},
            Value{-0.01},
            Value{std::string("业主 \"张三\"\\ 😀 O'Neil\n\t")},
            Value{std::string("A101")},
            Value{std::string("多行\r\n文本")},
            Value{std::string("宽备注")},
            Value{DateTime::fromParts(2021, 6, 26)},
            Value{DateTime{((13 * 60LL + 5) * 60 + 9) * 1000}},
            Value{DateTime::fromParts(1999, 12, 31, 23, 59, 59, 123)},
            Value{DateTime::fromParts(2024, 2, 29, 0, 0, 1)},
            Value{true},
            Value{Blob{blob}}};
}

}  // namespace

TEST(DatasetStream, EveryTypeAndRowStateRoundTrips) {
    MemTable t;
    MakeAllTypes(t);
    t.beginLoad();
    t.loadRow(SampleRow(1));
    t.loadRow(SampleRow(2));
    t.loadRow(SampleRow(3));
    std::vector<Value> nulls(16);
    nulls[0] = int64_t(4);
    t.loadRow(nulls);  // every other column null
    t.endLoad();
    // modified, deleted, inserted
    t.moveTo(0);
    t.edit();
    t.field("wide").setString("改过的名字");
    // The sum is 0.30000000000000004, so a writer that kept 15 digits would return 0.3 and fail
    // the exact comparison below.
    t.field("f").setFloat(0.1 + 0.2);
    t.post();
    t.moveTo(1);
    t.remove();
    t.append();
    t.field("id").setInteger(5);
    t.field("d").setString("2026-12-15");
    t.post();

    MemTable back;
    Status st = DecodeDatacontent(EncodeDatacontent(t), back);
    ASSERT_TRUE(st.ok()) << st.message();
    EXPECT_EQ(back.name(), "alltypes");
    ExpectSameTables(t, back);
    EXPECT_EQ(back.recordCount(), 4);  // the deleted row is not visible
    // Row 0 was modified, row 1 deleted and one row inserted, which makes three changes. Five rows
    // are stored: the four loaded ones and the inserted one.
    EXPECT_EQ(back.changeCount(), 3);
    EXPECT_EQ(back.recNo(), 0);  // positioned on the first row after a load
}

TEST(DatasetStream, EmptyResultKeepsItsColumns) {
    MemTable t;
    MakeLineTable(t);
    MemTable back;
    ASSERT_TRUE(DecodeDatacontent(EncodeDatacontent(t), back).ok());
    EXPECT_TRUE(back.isOpen());
    EXPECT_EQ(back.recordCount(), 0);
    // Stops the test on a wrong count, because the next lines index column 1.
    ASSERT_EQ(back.fieldCount(), 4);
    EXPECT_EQ(back.fieldDef(1).name, "name");
    EXPECT_EQ(back.fieldDef(1).size, 50);
    // callers append to a table read with a condition that matches nothing
    back.append();
    back.field("name").setString("新行");
    back.post();
    EXPECT_EQ(back.changeCount(), 1);
}

TEST(DatasetStream, RowsWrittenAsTheyComeAreTheTablesText) {
    // Every type, nulls, no rows, and enough rows to pass several blocks of the encoder.
    for (int rows : {0, 1, 3, 2000}) {
        SCOPED_TRACE(rows);
        MemTable t;
        MakeAllTypes(t);
        t.beginLoad();
        // The writer takes its columns from the table's definitions, so the table has to be set up
        // before this line.
        DatacontentWriter w(t.fieldDefs(), t.name());
        for (int i = 0; i < rows; ++i) {
            std::vector<Value> v = SampleRow(i);
            if (i % 3 == 1) v[6] = Value{};  // a null in the middle of a row
            // A row shorter than the column list stands for nulls in the missing places, and
            // addRow and loadRow must read it alike. This line has to follow the one above: row 7
            // meets both conditions, and writing v[6] after the cut to four values would go past
            // the end.
            if (i % 5 == 2) v.resize(4);      // the rest null
            // The writer reads the values first, since the loadRow call below moves the vector
            // away.
            w.addRow(v.data(), v.size());
            t.loadRow(std::move(v));
        }
        t.endLoad();
        EXPECT_EQ(w.rows(), rows);
        const std::string streamed = w.finish();
        // Compares the encoded text itself and not just the decoded rows, so the two ways of
        // writing cannot drift apart in member order or number form.
        EXPECT_EQ(streamed, EncodeDatacontent(t));
        MemTable back;
        ASSERT_TRUE(DecodeDatacontent(streamed, back).ok());
        ExpectSameTables(t, back);
    }
}

TEST(DatasetStream, LayoutFollowsTheStorageFormat) {
    MemTable t;
    MakeLineTable(t);
    AddLine(t, 7, "水费", 2);
    // The appended row is a pending insert until this call makes it an unchanged one, so the entry
    // checked below is that of a row without changes.
    t.mergeChangeLog();
    // ordered_json keeps members in the order they were written. The plain json type sorts its
    // keys, capitals first, so "class" would no longer lead the column object and the order checks
    // would mean nothing.
    const auto j = nlohmann::ordered_json::parse(WriteDatasetJson(t));
    const auto& fdbs = j.at("FDBS");
    EXPECT_EQ(j.begin().key(), "FDBS");
    EXPECT_EQ(fdbs.at("Version"), 15);
    const auto& table = fdbs.at("Manager").at("TableList").at(0);
    EXPECT_EQ(table.at("class"), "Table");
    const auto& col = table.at("ColumnList").at(1);
    EXPECT_EQ(col.begin().key(), "class");
    EXPECT_EQ(col.at("Name"), "name");
    EXPECT_EQ(col.at("DataType"), "WideString");
    EXPECT_EQ(col.at("Size"), 50);
    const auto& row = table.at("RowList").at(0);
    EXPECT_EQ(row.at("RowID"), 0);
    EXPECT_EQ(row.at("Original").at("name"), "水费");
    EXPECT_FALSE(row.at("Original").contains("billdate"));  // nulls are left out
}

TEST(DatasetStream, ReadsAPeersStream) {
    // As another writer of the layout produces it: extra members, compact dates, no nulls written.
    const char* json = R"({"FDBS":{"Version":15,"Manager":{"UpdatesRegistry":true,"TableList":[{"class":"Table",
      "Name":"EmployeeTable","SourceName":"EMPLOYEE","SourceID":1,"TabID":0,"ColumnList":[
      {"class":"Column","Name":"EMP_NO","DataType":"Int32","Searchable":true,"AllowNull":true},
      {"class":"Column","Name":"FIRST_NAME","DataType":"AnsiString","Size":15},
      {"class":"Column","Name":"HIRE_DATE","DataType":"DateTime"},
      {"class":"Column","Name":"SALARY","DataType":"FmtBCD","Precision":18,"Scale":2}],
      "ConstraintList":[],"ViewList":[],"RowList":[{"RowID":0,"Original":{"EMP_NO":2,"FIRST_NAME":"Robert",
      "HIRE_DATE":"20071229T000000","SALARY":105900}}]}],"RelationList":[],"UpdatesJournal":{"Changes":[]}}}})";
    MemTable t;
    ASSERT_TRUE(ReadDatasetJson(json, t).ok());
    EXPECT_EQ(t.recordCount(), 1);
    // A DateTime at midnight prints without its time, so 20071229T000000 becomes 2007-12-29.
    EXPECT_EQ(t.field("HIRE_DATE").asString(), "2007-12-29");
    // The number is taken at face value: Scale 2 does not turn 105900 into 1059.00.
    EXPECT_EQ(t.field("SALARY").asFloat(), 105900);
    EXPECT_EQ(t.fieldDef(1).size, 15);
}

TEST(DatasetStream, BadInputLeavesTheTableClosed) {
    MemTable good;
    MakeLineTable(good);
    AddLine(good, 1, "a", 1);
    good.mergeChangeLog();
    const std::string valid = WriteDatasetJson(good);

    // Makes one damaged copy of the valid text by changing the first match of a pattern. A pattern
    // that is not found fails the test, as the case would otherwise feed in a good document. The
    // patterns rely on the writer putting no space after a colon, and "saledetailid":1 finds the
    // row's value because the column list has that name only as a value of "Name".
    auto replace = [&](const std::string& from, const std::string& to) {
        std::string s = valid;
        auto p = s.find(from);
        EXPECT_NE(p, std::string::npos) << from;
        if (p != std::string::npos) s.replace(p, from.size(), to);
        return s;
    };
    struct Case {
        const char* what;
        std::string json;
    } cases[] = {
        {"truncated", valid.substr(0, valid.size() / 2)},
        {"not json", "hello"},
        {"not an object", "[1,2,3]"},
        {"no FDBS", R"({"X":{}})"},
        {"no table list", R"({"FDBS":{"Version":15,"Manager":{}}})"},
        {"empty table list", R"({"FDBS":{"Version":15,"Manager":{"TableList":[]}}})"},
        {"missing column list", replace("\"ColumnList\"", "\"Columns\"")},
        {"unknown type", replace("\"DataType\":\"Double\"", "\"DataType\":\"Quaternion\"")},
        {"text in an integer column", replace("\"saledetailid\":1", "\"saledetailid\":\"one\"")},
        {"fraction in an integer column", replace("\"saledetailid\":1", "\"saledetailid\":1.5")},
        {"bad date", replace("\"Original\":{", "\"Original\":{\"billdate\":\"20210230\",")},
        {"unknown field in a row", replace("\"Original\":{", "\"Original\":{\"ghost\":1,")},
        {"object as a value", replace("\"saledetailid\":1", "\"saledetailid\":{\"a\":1}")},
        {"array as a value", replace("\"saledetailid\":1", "\"saledetailid\":[1]")},
        {"row values not an object", replace("\"Original\":{\"saledetailid\":1,", "\"Original\":[1],\"x\":{")},
        {"row not an object", replace("\"RowList\":[{", "\"RowList\":[7,{")},
        {"unknown row state", replace("\"RowID\":0", "\"RowID\":0,\"RowState\":\"Lost\"")},
    };
    for (const auto& c : cases) {
        MemTable t;
        MakeLineTable(t);
        // The target starts open with a row of its own, so the checks below show that a failed
        // read drops the old contents as well as the half-read new ones.
        AddLine(t, 99, "old", 1);
        Status st = ReadDatasetJson(c.json, t);
        EXPECT_FALSE(st.ok()) << c.what;
        EXPECT_FALSE(st.message().empty()) << c.what;
        EXPECT_FALSE(t.isOpen()) << c.what;
        EXPECT_EQ(t.recordCount(), 0) << c.what;
        // the table is usable again after a failure
        EXPECT_TRUE(ReadDatasetJson(valid, t).ok()) << c.what;
        EXPECT_EQ(t.recordCount(), 1) << c.what;
    }
}

TEST(DatasetStream, BadBase64AndEmptyContent) {
    MemTable t;
    MakeLineTable(t);
    EXPECT_FALSE(DecodeDatacontent("@@@@", t).ok());
    EXPECT_FALSE(t.isOpen());
    // The failed decode closed the table. It is reopened so that the next closed check tests the
    // empty text and not the earlier failure.
    MakeLineTable(t);
    EXPECT_FALSE(DecodeDatacontent("", t).ok());
    EXPECT_FALSE(t.isOpen());
    // line breaks inside the Base64 text are fine
    MemTable src;
    MakeLineTable(src);
    AddLine(src, 1, "甲", 1);
    std::string b64 = EncodeDatacontent(src);
    // Breaks the text into lines of 76 characters. The step is 78 because each insertion adds two
    // characters: the breaks go in at 76, then 154, and so on, while size() grows with them.
    for (size_t i = 76; i < b64.size(); i += 78) b64.insert(i, "\r\n");
    ASSERT_TRUE(DecodeDatacontent(b64, t).ok());
    EXPECT_EQ(t.field("name").asString(), "甲");
}
