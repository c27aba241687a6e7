#pragma once
// The rules of the tiers of a tier scheme (aa_stepitem) without widgets: the
// repair of the three numbers, the range check, the save request of the tier
// editor, the condition of the tier list and the nodes of the scheme tree.
#include <QString>
#include <optional>
#include <vector>

#include "client/basedata/patterns/ListCondition.h"
#include "client/basedata/patterns/SaveRequest.h"
#include "client/core/trees/MyRec.h"

namespace qv {

class MemTable;

// The text of a start, end or price edit as it is sent: trimmed when it is a
// plain number of at least 0 (decimals kept as typed), else "0".
QString RepairTierNumber(const QString& text);
// Start above end, both texts already repaired; equal values are fine.
bool StartAboveEnd(const QString& start, const QString& end);

struct StepItemForm {
    QString startqty = QStringLiteral("0");
    QString endqty = QStringLiteral("0");
    QString price = QStringLiteral("0");
    QString remark;
    bool disabled = false;  // useflag 1
    bool operator==(const StepItemForm&) const = default;
};

// The tier of the current row of a loaded record (the new-tier values without one).
StepItemForm LoadedStepItem(const MemTable& t);

// saveAction 0 or 1 inserts a tier of scheme stepId, 2 updates tier editId
// with the changed fields only; an unchanged tier sends nothing. The numbers
// are written as the form holds them: repair them first.
SaveRequest BuildStepItemSave(int saveAction, int stepId, const StepItemForm& form, const StepItemForm& loaded,
                              int editId);

// The tier list's condition: the query, the status, then the selected scheme
// (" and a.stepid=N"), or " and a.stepid=0" with no scheme selected.
QString StepItemCondition(const QString& query, StatusFilter status, std::optional<int> stepId);

// One node record per scheme row ("stepid", "name") in row order; none for a
// closed table.
std::vector<MyRec> StepNodes(const MemTable& steps);

}  // namespace qv
