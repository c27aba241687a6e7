#pragma once
// The nine dictionary kinds, in the order the dictionary window lists them.
// Every kind is a table of one shape (a key, name, namecode, defaultflag,
// useflag); receipt remarks and receipt notes share aa_remark and are told
// apart by typeflag.
#include <QString>
#include <vector>

namespace qv {

struct DictionaryKind {
    QString kindName;       // "物业状态"
    QString tableName;      // "aa_housestatus"
    QString keyField;       // "housestatusid"
    QString fieldCaption;   // "状态": the entry's name in the editor's label, caption and message
    QString kindCondition;  // "typeflag=0" for the remarks, "typeflag=1" for the notes, else ""
    int typeFlag = -1;      // aa_remark only: 0 remark, 1 note
};

const std::vector<DictionaryKind>& DictionaryKinds();
// The kind of that name; nullptr for another text.
const DictionaryKind* FindDictionaryKind(const QString& kindName);

// The longest name and code the editor takes: 255 for the two remark kinds and
// the message phrases, else 50.
int DictionaryNameLength(const QString& kindName);

inline const char* const kFormulaTable = "aa_calcformula";

}  // namespace qv
