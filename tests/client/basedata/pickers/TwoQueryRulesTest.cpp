// What the code-and-name picker lists, searches and may add, by table.
#include <gtest/gtest.h>

#include <QStringList>

#include "client/basedata/pickers/TwoQueryRules.h"
#include "tests/support/client/QStringPrinter.h"

using namespace qv;

namespace {

// Flattens the column list of one table into a single string, so that one comparison covers order,
// field, caption, width and flags. A column becomes field:caption:width, followed by ":kinds" or
// ":cycles" when its flag is set, and columns are joined by one space. The cycle column of the
// charge items thus reads "cycleflag:收费周期:70:cycles".
QString Columns(const QString& table) {
    QStringList out;
    for (const TwoQueryColumn& c : TwoQueryColumns(table)) {
        QString s = c.field + u':' + c.caption + u':' + QString::number(c.width);
        if (c.chargeFlags) s += QStringLiteral(":kinds");
        if (c.cycleFlags) s += QStringLiteral(":cycles");
        out << s;
    }
    return out.join(u' ');
}

// Columns and popup widths are asked with the table name as a caller gives it, but the kind is
// asked with the base table derived from that name. A view, its plain table and a mixed-case
// spelling must therefore end at the same base.
TEST(TwoQueryKinds, TablesDecideColumnsWidthsAndBaseTable) {
    const QString owner = QStringLiteral("tablecode:门牌号:100 name:业主姓名:100 linkman:联系人:100 phone:联系电话:100 "
                                         "by_department:所属部门:100");
    const QString item = QStringLiteral("tablecode:收费编号:70 name:收费名称:120 chargeflag:收费类型:120:kinds "
                                        "cycleflag:收费周期:70:cycles price:单价:120");
    const QString staff = QStringLiteral("tablecode:员工编号:100 name:员工姓名:100 by_department:业务部门:100");
    const QString generic = QStringLiteral("name:名称:100 namecode:助记码:100");
    struct Case {
        const char* table;
        QString columns;
        int targetWidth, cellWidth;
        const char* base;
        TwoQueryKind kind;
    } cases[] = {
        {"v_aa_houselist", owner, 600, 600, "aa_house", TwoQueryKind::Owner},
        {"aa_house", owner, 600, 600, "aa_house", TwoQueryKind::Owner},
        {"V_AA_HouseList", owner, 600, 600, "aa_house", TwoQueryKind::Owner},
        {"v_aa_chargeitemlist", item, 400, 600, "aa_chargeitem", TwoQueryKind::ChargeItem},
        {"aa_chargeitem", item, 400, 600, "aa_chargeitem", TwoQueryKind::ChargeItem},
        {"v_aa_stafflist", staff, 400, 400, "aa_staff", TwoQueryKind::Staff},
        // The staff table itself: a staff member for the search and the pick, a plain table for the columns.
        {"aa_staff", generic, 300, 300, "aa_staff", TwoQueryKind::Staff},
        {"aa_company", generic, 300, 300, "aa_company", TwoQueryKind::Company},
        {"aa_goods", generic, 300, 300, "aa_goods", TwoQueryKind::Generic},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table);
        const QString table = QString::fromUtf8(c.table);
        EXPECT_EQ(Columns(table), c.columns);
        // The flag picks between two popup widths: false gives the target width, true the cell
        // width. In these rows they differ only for charge items, 400 against 600.
        EXPECT_EQ(TwoQueryPopupWidth(table, false), c.targetWidth);
        EXPECT_EQ(TwoQueryPopupWidth(table, true), c.cellWidth);
        const QString base = TwoQueryBaseTable(table);
        // Lower-cased first, because the case of the returned name is left open. The next check
        // passes the name on as returned, so TwoQueryKindOfBase has to accept that spelling.
        EXPECT_EQ(base.toLower(), QString::fromUtf8(c.base));
        EXPECT_EQ(TwoQueryKindOfBase(base), c.kind);
    }
}

// The condition is built from the raw typed text: O'B goes in with one quote and O''B must come
// out in each column. Houses, charge items and staff group name and namecode in an inner bracket
// before their further columns; companies and generic tables search just those two, without the
// inner bracket.
TEST(TwoQuerySearch, EachKindSearchesItsColumnsWithTheQuoteDoubled) {
    const QString t = QStringLiteral("O''B");
    // The space is at the front, so pieces chain with a bare " or" between them. For phone it
    // gives " a.phone like '%O''B%'".
    auto like = [&t](const char* col) { return QStringLiteral(" a.") + QLatin1String(col) + " like '%" + t + "%'"; };
    const QString nameOrCode = " ((a.name like '%" + t + "%' or a.namecode like '%" + t + "%') or";
    struct Case {
        const char* base;
        QString condition;
    } cases[] = {
        {"aa_house", nameOrCode + like("tablecode") + " or" + like("linkman") + " or" + like("phone") + " or" +
                         like("remark") + ")"},
        {"aa_chargeitem", nameOrCode + like("tablecode") + " or" + like("remark") + ")"},
        {"aa_staff", nameOrCode + like("tablecode") + " or" + like("phone") + " or" + like("adr") + " or" +
                         like("remark") + ")"},
        {"aa_company", " (a.name like '%" + t + "%' or" + like("namecode") + ")"},
        {"aa_goods", " (a.name like '%" + t + "%' or" + like("namecode") + ")"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.base);
        EXPECT_EQ(TwoQuerySearchCondition(QString::fromUtf8(c.base), QStringLiteral("O'B")), c.condition);
        // Empty text gives a condition that is true for any row rather than an empty string, so
        // further clauses can follow it with " and".
        EXPECT_EQ(TwoQuerySearchCondition(QString::fromUtf8(c.base), QString()), QStringLiteral(" 1=1"));
    }
    EXPECT_EQ(TwoQuerySearchCondition(QStringLiteral("aa_house"), QStringLiteral("A%_1")),
              QStringLiteral(" ((a.name like '%A%_1%' or a.namecode like '%A%_1%') or a.tablecode like '%A%_1%' or "
                             "a.linkman like '%A%_1%' or a.phone like '%A%_1%' or a.remark like '%A%_1%')"))
        << "% and _ keep their LIKE meaning";
}

// The clauses are chained in a fixed order: search condition, a.useflag=0, the extra condition if
// there is one, then the area. The area is taken for houses and staff, and left out for charge
// items and companies even when it is passed in.
TEST(TwoQueryRead, InUseExtraAndOwnAreaClauses) {
    const QString area = QStringLiteral("departmentid=4");
    struct Case {
        const char* base;
        const char* extra;
        QString dept;
        const char* expected;
    } cases[] = {
        {"aa_house", "", area, " 1=1 and a.useflag=0 and departmentid=4"},
        {"aa_house", "1=1", area, " 1=1 and a.useflag=0 and 1=1 and departmentid=4"},
        {"aa_staff", "zg_flag=1", area, " 1=1 and a.useflag=0 and zg_flag=1 and departmentid=4"},
        {"aa_staff", "(loginflag_p=1 or loginflag_m=1) ", {}, " 1=1 and a.useflag=0 and (loginflag_p=1 or loginflag_m=1) "},
        {"aa_chargeitem", "", area, " 1=1 and a.useflag=0"},
        {"aa_company", "", area, " 1=1 and a.useflag=0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.base);
        // An empty extra or area must add no dangling " and". The extra text goes in as it stands,
        // so the trailing space of the loginflag case survives into the result.
        EXPECT_EQ(TwoQueryReadCondition(QStringLiteral(" 1=1"), QString::fromUtf8(c.extra), QString::fromUtf8(c.base), c.dept),
                  QString::fromUtf8(c.expected));
    }
}

// The right codes are laid out like those of the rights matrix: 0100403 is group 01, row 004,
// column 03, and row 4 is 员工目录, the module its refusal names.
TEST(TwoQueryAdd, RightsRefusalsAndTheHiddenButton) {
    const QString prefix = QStringLiteral("操作被阻止！\r\n原因：您没有此项权限！\r\n建议：请联系管理员在基础数据->员工资料->");
    struct Case {
        const char* base;
        TwoQueryEditor editor;
        const char* right;
        QString refusal;
    } cases[] = {
        {"aa_house", TwoQueryEditor::Owner, "0101003", prefix + "业主目录中添加【新增】权限！"},
        {"aa_chargeitem", TwoQueryEditor::ChargeItem, "0100703", prefix + "收费项目中添加【新增】权限！"},
        {"aa_staff", TwoQueryEditor::Staff, "0100403", prefix + "员工目录中添加【新增】权限！"},
        {"aa_company", TwoQueryEditor::None, "", {}},
        {"aa_goods", TwoQueryEditor::None, "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.base);
        const TwoQueryAddRule r = TwoQueryAddRuleOf(QString::fromUtf8(c.base));
        EXPECT_EQ(r.editor, c.editor);
        EXPECT_EQ(r.right, QString::fromUtf8(c.right));
        // Tables without an editor have neither right nor refusal; a null QString compares equal
        // to an empty one, so either form passes.
        EXPECT_EQ(r.refusal, c.refusal);
    }
    EXPECT_TRUE(TwoQueryHidesAdd(QStringLiteral("loginflag=1")));
    // The whole text has to match: one trailing space after loginflag=1 is enough to keep the
    // button.
    for (const char* other : {"", "sk_flag=1", "loginflag=1 ", "(loginflag_p=1 or loginflag_m=1) "})
        EXPECT_FALSE(TwoQueryHidesAdd(QString::fromUtf8(other))) << other;
}

}  // namespace
