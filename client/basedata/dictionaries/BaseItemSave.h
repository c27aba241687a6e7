#pragma once
// The save request of a dictionary entry: an insert with the kind's type flag
// and duplicate test, or an update of the changed fields only. An update never
// changes the type flag: an entry stays a remark or a note for good.
#include <QString>

#include "client/basedata/patterns/SaveRequest.h"

namespace qv {

class MemTable;

struct BaseItemForm {
    QString name, namecode;
    bool isDefault = false;  // defaultflag
    bool disabled = false;   // useflag
    bool operator==(const BaseItemForm&) const = default;
};

struct BaseItemTarget {
    QString kindName, tableName, nameField = QStringLiteral("name"), keyField, fieldCaption;
};

BaseItemForm LoadedBaseItem(const MemTable& t);

// saveAction 0 or 1 inserts, 2 updates entry editId; an unchanged entry sends nothing.
SaveRequest BuildBaseItemSave(const BaseItemTarget& kind, int saveAction, const BaseItemForm& form,
                              const BaseItemForm& loaded, int editId);

}  // namespace qv
