// The owner editor's checks before a save, in their order, and the repairs
// of area, unit and floor by the plain-decimal rule.
#include <gtest/gtest.h>

#include "client/basedata/owners/OwnerChecks.h"
#include "common/MemTable.h"

using namespace qv;

namespace {

// Both repairs trim blanks and accept digits with an optional minus and a point that has digits on
// both sides; a plus sign, an exponent, a comma or full-width digits are refused. They differ in
// the fallback, 0 for an area and 1 for a count, and in negatives: -5 becomes 0 as an area but
// stays -5 as a count.
TEST(OwnerRepairs, OnlyPlainDecimalsStayAndNegativeAreasBecomeZero) {
    const struct {
        const char* typed;
        const char* area;
        const char* count;
    } cases[] = {
        {"120.5", "120.5", "120.5"}, {" 12 ", "12", "12"}, {"0", "0", "0"},     {"-5", "0", "-5"},
        {"-0.5", "0", "-0.5"},       {"", "0", "1"},       {"   ", "0", "1"},    {"abc", "0", "1"},
        {"12abc", "0", "1"},         {"nan", "0", "1"},    {"inf", "0", "1"},   {"-inf", "0", "1"},
        {"1e5", "0", "1"},           {"0x10", "0", "1"},   {"1,5", "0", "1"},   {"+5", "0", "1"},
        {".5", "0", "1"},            {"5.", "0", "1"},     {"3;drop", "0", "1"}, {"１２", "0", "1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(RepairedArea(QString::fromUtf8(c.typed)), QString::fromUtf8(c.area));
        EXPECT_EQ(RepairedCount(QString::fromUtf8(c.typed)), QString::fromUtf8(c.count));
    }
}

// Builds one row for each entry. A null entry leaves the charge item unset, so the row has a null
// there, which is a different case from the text "0" or a blank. The key is never set, as the
// check does not need it.
void Items(MemTable& t, const std::vector<const char*>& chargeItems) {
    t.addField("housechargeitemid", FieldType::Int32);
    t.addField("chargeitemid", FieldType::WideString, 20);
    t.open();
    for (const char* c : chargeItems) {
        t.append();
        if (c) t.field("chargeitemid").setString(c);
        t.post();
    }
}

// The order is name, house number, repairs, items. The house number is required only on an update,
// since a new owner may be saved without one. Row numbers in the item message count from 1: in the
// third table the null stands in the last of three rows, hence 第(3)行. Null, 0 and blanks all count
// as a missing charge item.
TEST(OwnerChecks, TheFirstFailingCheckInTheEditorsOrderStops) {
    MemTable good, third, zero, blank;
    Items(good, {"3", "4"});
    Items(third, {"3", "4", nullptr});
    Items(zero, {"3", "0"});
    Items(blank, {" ", "4"});
    MemTable none;  // the items could not be read: nothing to refuse
    struct Case {
        const char* what;
        bool updating;
        const char *name, *houseNo;
        const MemTable& items;
        OwnerCheck::Stop stop;
        const char* message;
        bool repaired;
    } cases[] = {
        {"all fine, insert without number", false, "王五", "", good, OwnerCheck::Stop::None, "", true},
        {"all fine, update", true, "王五", "A1", good, OwnerCheck::Stop::None, "", true},
        {"name of blanks", false, "  ", "A1", good, OwnerCheck::Stop::Name, "业务姓名不能为空！", false},
        {"name before the number", true, "", "", third, OwnerCheck::Stop::Name, "业务姓名不能为空！", false},
        {"number of blanks on an update", true, "王五", " ", good, OwnerCheck::Stop::HouseNo, "门牌号不能为空！", false},
        {"a third item without its charge item", false, "王五", "", third, OwnerCheck::Stop::Item,
         "请删除第(3)行，收费编号或收费名称为空的固定收费项目！", true},
        {"charge item 0", true, "王五", "A1", zero, OwnerCheck::Stop::Item,
         "请删除第(2)行，收费编号或收费名称为空的固定收费项目！", true},
        {"charge item of blanks", false, "王五", "", blank, OwnerCheck::Stop::Item,
         "请删除第(1)行，收费编号或收费名称为空的固定收费项目！", true},
        {"no item table", false, "王五", "", none, OwnerCheck::Stop::None, "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The area "abc" and the empty unit need a repair and the floor "3" does not, so the
        // expected 0, 1 and 3 show both fallbacks and a value left alone.
        const OwnerCheck r = CheckOwner(c.updating, QString::fromUtf8(c.name), QString::fromUtf8(c.houseNo),
                                        QStringLiteral("abc"), QStringLiteral(""), QStringLiteral("3"), c.items);
        EXPECT_EQ(r.stop, c.stop);
        EXPECT_EQ(r.message, QString::fromUtf8(c.message));
        EXPECT_EQ(r.repaired, c.repaired) << "the repairs come after the name and number checks";
        // When the name or number check stops the save, the repaired values are not looked at,
        // because the repairs have not run by then.
        if (c.repaired) {
            EXPECT_EQ(r.marea, QStringLiteral("0"));
            EXPECT_EQ(r.units, QStringLiteral("1"));
            EXPECT_EQ(r.floors, QStringLiteral("3"));
        }
    }
}

}  // namespace
