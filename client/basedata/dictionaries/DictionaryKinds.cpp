/*
 * Holds the fixed table of dictionary kinds and answers lookups by the kind's Chinese name. That
 * name is the key for both functions, so it must be spelled the same wherever a kind is named.
 */
#include "client/basedata/dictionaries/DictionaryKinds.h"

namespace qv {

const std::vector<DictionaryKind>& DictionaryKinds() {
    // Built on the first call and kept until the program ends, so the pointers FindDictionaryKind
    // hands out into it stay valid.
    static const std::vector<DictionaryKind> kinds = {
        {QStringLiteral("物业状态"), QStringLiteral("aa_housestatus"), QStringLiteral("housestatusid"), QStringLiteral("状态"), {}, -1},
        {QStringLiteral("阶梯名称"), QStringLiteral("aa_step"), QStringLiteral("stepid"), QStringLiteral("名称"), {}, -1},
        {QStringLiteral("收费公式"), QStringLiteral("aa_calcformula"), QStringLiteral("calcformulaid"), QStringLiteral("公式"), {}, -1},
        {QStringLiteral("收款方式"), QStringLiteral("aa_chargetype"), QStringLiteral("chargetypeid"), QStringLiteral("方式"), {}, -1},
        {QStringLiteral("收费区间"), QStringLiteral("aa_section"), QStringLiteral("sectionid"), QStringLiteral("区间"), {}, -1},
        {QStringLiteral("收据备注"), QStringLiteral("aa_remark"), QStringLiteral("remarkid"), QStringLiteral("备注"), QStringLiteral("typeflag=0"), 0},
        {QStringLiteral("收据说明"), QStringLiteral("aa_remark"), QStringLiteral("remarkid"), QStringLiteral("说明"), QStringLiteral("typeflag=1"), 1},
        {QStringLiteral("常用短信"), QStringLiteral("aa_phrase"), QStringLiteral("phraseid"), QStringLiteral("短信"), {}, -1},
        {QStringLiteral("打印通道"), QStringLiteral("aa_printway"), QStringLiteral("printwayid"), QStringLiteral("通道"), {}, -1},
    };
    return kinds;
}

// Compares the whole name exactly; callers must be ready for nullptr.
const DictionaryKind* FindDictionaryKind(const QString& kindName) {
    for (const DictionaryKind& k : DictionaryKinds())
        if (k.kindName == kindName) return &k;
    return nullptr;
}

// The name is not checked against the table, so an unknown kind also gets 50.
int DictionaryNameLength(const QString& kindName) {
    return kindName == QStringLiteral("常用短信") || kindName == QStringLiteral("收据备注") ||
                   kindName == QStringLiteral("收据说明")
               ? 255
               : 50;
}

}  // namespace qv
