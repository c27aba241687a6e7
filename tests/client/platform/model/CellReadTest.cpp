// Lenient cell reads of server rows: missing fields, NULLs, and numbers and
// flags that arrive as text.
#include <gtest/gtest.h>

#include "client/platform/model/CellRead.h"
#include "common/MemTable.h"
#include "tests/support/client/QStringPrinter.h"

using namespace qv;

namespace {

// One row with the value in field "v".
void OneRow(MemTable& t, FieldType type, Value v) {
    // The field is defined before the table is opened, and the value is set between append and
    // post, which completes the record.
    t.addField(FieldDef{"v", type, 40});
    t.open();
    t.append();
    t.field("v").setValue(std::move(v));
    t.post();
}

}  // namespace

// Every value goes through all four readers, so each line also fixes the conversions to the other
// kinds. Fractions are cut, not rounded: 2.75 reads as 2. Flags depend on the stored type: the
// integer 42 is true, while the text "17" is false and the text "1" is true. Words and NULL give
// zero and false.
TEST(CellRead, EachKindOfStoredValue) {
    struct Case {
        const char* what;
        FieldType type;
        Value value;
        const char* text;
        int64_t whole;
        double number;
        bool flag;
    };
    const Case cases[] = {
        {"integer", FieldType::Int32, Value{int64_t{42}}, "42", 42, 42, true},
        {"zero", FieldType::Int32, Value{int64_t{0}}, "0", 0, 0, false},
        {"fraction is cut", FieldType::Float, Value{2.75}, "2.75", 2, 2.75, true},
        {"flag", FieldType::Boolean, Value{true}, "True", 1, 1, true},
        {"number as text", FieldType::WideString, Value{std::string("17")}, "17", 17, 17, false},
        {"fraction as text", FieldType::WideString, Value{std::string("3.5")}, "3.5", 3, 3.5, false},
        {"flag as text", FieldType::WideString, Value{std::string("1")}, "1", 1, 1, true},
        {"words", FieldType::WideString, Value{std::string("物业费")}, "物业费", 0, 0, false},
        {"NULL", FieldType::WideString, Value{}, "", 0, 0, false},
    };
    for (const Case& c : cases) {
        // The field type differs from case to case, so each gets a new table.
        MemTable t("t");
        OneRow(t, c.type, c.value);
        EXPECT_EQ(CellText(t, 0, "v"), QString::fromUtf8(c.text)) << c.what;
        EXPECT_EQ(CellInt(t, 0, "v"), c.whole) << c.what;
        EXPECT_DOUBLE_EQ(CellFloat(t, 0, "v"), c.number) << c.what;
        EXPECT_EQ(CellBool(t, 0, "v"), c.flag) << c.what;
    }
}

// CellText gives an empty string for NULL as well, so only CellTextOrNull can tell NULL from a
// stored empty text. It treats an unknown field like NULL.
TEST(CellRead, MissingFieldsRowsAndNullsAreToldApart) {
    MemTable empty("empty"), null("null");
    OneRow(empty, FieldType::WideString, Value{std::string()});
    OneRow(null, FieldType::WideString, Value{});
    EXPECT_EQ(CellTextOrNull(empty, 0, "v"), std::optional<QString>(QString()));
    EXPECT_EQ(CellTextOrNull(null, 0, "v"), std::nullopt);
    EXPECT_EQ(CellTextOrNull(empty, 0, "nosuch"), std::nullopt);
    // The table has one row, so index 1 is already past the end and reads as zero.
    EXPECT_EQ(CellInt(empty, 1, "v"), 0) << "beyond the last row";
    EXPECT_EQ(CellText(MemTable("closed"), 0, "v"), QString());
}
