// What the one-column picker reads and what its add button may open, by table.
#include <gtest/gtest.h>

#include "client/basedata/pickers/OneQueryRules.h"
#include "tests/support/client/QStringPrinter.h"

using namespace qv;

namespace {

// A table with a kind of its own gets a fixed key field and two captions. Any other table in the
// list keeps the key the caller passed and gets empty captions, so a caller has to cope with
// captions that are empty.
TEST(OneQueryKind, TheDictionaryKindsByTableAndEveryOtherTableWithTheCallersKey) {
    struct Case {
        const char* table;
        const char* callerKey;
        const char* kindKey;
        const char* shortCaption;
        const char* longCaption;
    } cases[] = {
        {"aa_housestatus", "housestatusid", "housestatusid", "状态", "物业状态"},
        {"aa_step", "stepid", "stepid", "名称", "阶梯名称"},
        {"aa_chargetype", "chargetypeid", "chargetypeid", "方式", "收款方式"},
        {"aa_calcformula", "calcformulaid", "calcformulaid", "公式", "收费公式"},
        {"aa_section", "sectionid", "sectionid", "区间", "收费区间"},
        {"aa_phrase", "phraseid", "phraseid", "短信", "常用短信"},
        {"aa_printway", "printwayid", "printwayid", "通道", "打印通道"},
        {"AA_ChargeType", "chargetypeid", "chargetypeid", "方式", "收款方式"},  // names compare without case
        // The kind's own key wins over a caller that names another.
        {"aa_section", "id", "sectionid", "区间", "收费区间"},
        {"aa_department", "departmentid", "departmentid", "", ""},
        // Two kinds share the remark table: no kind of its own.
        {"aa_remark", "remarkid", "remarkid", "", ""},
        {"aa_company", "companyid", "companyid", "", ""},
    };
    for (const Case& c : cases) {
        // The trace adds the table name to a failure, since the loop runs the same three checks
        // for each row.
        SCOPED_TRACE(c.table);
        const OneQueryKind k = OneQueryKindOf(QString::fromUtf8(c.table), QString::fromUtf8(c.callerKey));
        EXPECT_EQ(k.kindKeyField, QString::fromUtf8(c.kindKey));
        EXPECT_EQ(k.shortCaption, QString::fromUtf8(c.shortCaption));
        EXPECT_EQ(k.longCaption, QString::fromUtf8(c.longCaption));
    }
}

// The typed text goes into two LIKE patterns, one for the name and one for the code, inside
// brackets so that conditions added later with "and" apply to both. Empty input gives " 1=1",
// which lets those additions follow without a special case. In x' or '1'='1 each of the four
// quotes is doubled, so the whole text stays inside the literal.
TEST(OneQueryConditions, TheSearchOverNameAndCodeWithQuotesDoubled) {
    struct Case {
        const char* typed;
        const char* condition;
    } cases[] = {
        {"", " 1=1"},
        {"现金", " (a.name like '%现金%' or a.namecode like '%现金%')"},
        {"O'Hara", " (a.name like '%O''Hara%' or a.namecode like '%O''Hara%')"},
        {"'", " (a.name like '%''%' or a.namecode like '%''%')"},
        {"x' or '1'='1", " (a.name like '%x'' or ''1''=''1%' or a.namecode like '%x'' or ''1''=''1%')"},
        // The typed LIKE signs keep their meaning.
        {"5%_", " (a.name like '%5%_%' or a.namecode like '%5%_%')"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // The comparison is exact, down to the leading space that each condition starts with.
        EXPECT_EQ(OneQuerySearchCondition(QString::fromUtf8(c.typed)), QString::fromUtf8(c.condition));
    }
    // The first read, before anything is typed, uses the same condition as an empty search.
    EXPECT_EQ(OneQueryStartCondition(), QStringLiteral(" 1=1"));
}

// The parts follow in a fixed order: the search, a.useflag=0, the extra condition, the own area.
// The extra condition and the own area come in bare, and the function adds the " and " before
// each. The own area is used only for aa_department and aa_staff, compared without case; for other
// tables it is dropped even when it is given.
TEST(OneQueryConditions, EveryReadTakesEntriesInUseTheExtraConditionAndTheOwnAreaOfAreasAndStaff) {
    // This is the form OneQuerySearchCondition returns for the typed text 区, so these rows show
    // the second step working on the result of the first.
    const char* search = " (a.name like '%区%' or a.namecode like '%区%')";
    struct Case {
        const char* condition;
        const char* extra;
        const char* baseTable;
        const char* ownArea;
        const char* sent;
    } cases[] = {
        {" 1=1", "", "aa_chargetype", "", " 1=1 and a.useflag=0"},
        // A restricted operator sees every dictionary entry, only his own area and staff.
        {" 1=1", "", "aa_chargetype", "departmentid=7", " 1=1 and a.useflag=0"},
        {" 1=1", "", "aa_department", "departmentid=7", " 1=1 and a.useflag=0 and departmentid=7"},
        {" 1=1", "", "AA_DEPARTMENT", "departmentid=7", " 1=1 and a.useflag=0 and departmentid=7"},
        {" 1=1", "", "aa_department", "", " 1=1 and a.useflag=0"},
        {" 1=1", "sk_flag=1", "aa_staff", "departmentid=7", " 1=1 and a.useflag=0 and sk_flag=1 and departmentid=7"},
        // A view of staff is no base table of its own here.
        {" 1=1", "", "v_aa_stafflist", "departmentid=7", " 1=1 and a.useflag=0"},
        {search, "", "aa_department", "departmentid=7",
         " (a.name like '%区%' or a.namecode like '%区%') and a.useflag=0 and departmentid=7"},
        {search, "typeflag=0", "aa_remark", "", " (a.name like '%区%' or a.namecode like '%区%') and a.useflag=0 and typeflag=0"},
    };
    for (const Case& c : cases) {
        // Rows that differ only in the extra condition or the own area share the same trace; for
        // those, the expected text in the failure message tells them apart.
        SCOPED_TRACE(std::string(c.baseTable) + " / " + c.condition);
        EXPECT_EQ(OneQueryReadCondition(QString::fromUtf8(c.condition), QString::fromUtf8(c.extra),
                                        QString::fromUtf8(c.baseTable), QString::fromUtf8(c.ownArea)),
                  QString::fromUtf8(c.sent));
    }
}

// Three things depend on the table: which editor opens, which right it needs and what is said when
// that right is missing. Areas have an editor and a right of their own, and the dictionary tables
// share one set.
TEST(OneQueryAddButton, TheEditorRightAndRefusalByTable) {
    // The two refusals differ only in the catalogue they name, 系统字典 here and 小区目录 below, so a
    // mix-up of the two rules shows in the text as well as in the right.
    const QString dictionaryRefusal = QStringLiteral(
        "操作被阻止！\r\n原因：您没有此项权限！\r\n建议：请联系管理员在基础数据->员工资料->系统字典中添加【新增】权限！");
    const QString areaRefusal = QStringLiteral(
        "操作被阻止！\r\n原因：您没有此项权限！\r\n建议：请联系管理员在基础数据->员工资料->小区目录中添加【新增】权限！");
    struct Case {
        const char* table;
        OneQueryEditor editor;
        const char* right;
        QString refusal;
    } cases[] = {
        {"aa_department", OneQueryEditor::Area, "0100303", areaRefusal},
        {"aa_chargetype", OneQueryEditor::Dictionary, "0100103", dictionaryRefusal},
        {"aa_housestatus", OneQueryEditor::Dictionary, "0100103", dictionaryRefusal},
        {"aa_calcformula", OneQueryEditor::Dictionary, "0100103", dictionaryRefusal},
        {"aa_step", OneQueryEditor::Dictionary, "0100103", dictionaryRefusal},
        {"aa_section", OneQueryEditor::Dictionary, "0100103", dictionaryRefusal},
        {"aa_phrase", OneQueryEditor::Dictionary, "0100103", dictionaryRefusal},
        {"aa_printway", OneQueryEditor::Dictionary, "0100103", dictionaryRefusal},
        // No editor knows which of its two kinds a new remark would be, nor what a company or an unknown table needs.
        {"aa_remark", OneQueryEditor::None, "", {}},
        {"aa_company", OneQueryEditor::None, "", {}},
        {"aa_staff", OneQueryEditor::None, "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table);
        const OneQueryAddRule r = OneQueryAddRuleOf(QString::fromUtf8(c.table));
        // Where no editor fits, right and refusal are both empty. Callers have to look at the
        // editor first, since an empty right says nothing about whether the operator may add.
        EXPECT_EQ(r.editor, c.editor);
        EXPECT_EQ(r.right, QString::fromLatin1(c.right));
        EXPECT_EQ(r.refusal, c.refusal);
    }
}

}  // namespace
