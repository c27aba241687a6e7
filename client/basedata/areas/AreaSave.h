#pragma once
// The save request of a residential area (aa_department): an insert of every
// field, or an update of the changed ones only.
#include <QString>

#include "client/basedata/patterns/SaveRequest.h"

namespace qv {

class MemTable;

struct AreaForm {
    QString name{}, namecode{}, controller{}, billmark{}, remark{};
    bool disabled = false;  // useflag 1
    bool operator==(const AreaForm&) const = default;
};

// The area of the current row of a loaded record (empty without one).
AreaForm LoadedArea(const MemTable& t);

// saveAction 0 or 1 inserts, 2 updates the area editId; an update of an
// unchanged area sends nothing.
SaveRequest BuildAreaSave(int saveAction, const AreaForm& form, const AreaForm& loaded, int editId);

}  // namespace qv
