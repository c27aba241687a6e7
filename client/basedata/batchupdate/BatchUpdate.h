#pragma once
// The rules of a batch update without widgets: what the batch-update dialog
// offers in each mode, the one SET text written to every selected row, and
// how a row of the list shows the new value afterwards.
#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

namespace qv {

class MemTable;

// The dialog's modes: negative ones offer fixed entries, the others read a lookup table.
enum PatchMode : int {
    kPatchCycle = -10,      // charge items: cycleflag
    kPatchChargeFlag = -11, // charge items: useflag
    kPatchOwnerFlag = -12,  // owners: useflag
    kPatchFormula = 0,      // charge items: calcformulaid
    kPatchStep = 1,         // charge items: stepid
    kPatchStatus = 2,       // owners: housestatusid
    kPatchArea = 3,         // owners: departmentid
};

struct PatchEntry {
    QString text;
    int value = 0;
};

struct PatchModeSpec {
    bool known = false;
    QString label;                   // Label4
    std::vector<PatchEntry> entries; // the fixed entries (negative modes), or the empty entry first
    int selected = 0;                // index of the entry selected at the start
    QString table, keyField, showField;  // lookup modes
};

// cycleNames: the twelve names of the charge cycles (the session's CycleFlagNames).
PatchModeSpec PatchModeOf(int mode, const QStringList& cycleNames);
// The lookup read's condition: "useflag=0", for the areas with the own-area restriction.
QString PatchLookupCondition(int mode, const QString& ownArea);

// field=value (value 1 or more, or the flag columns useflag and cycleflag) or
// field=null, then the update stamp: ",updatetime='yyyy-mm-dd hh:mm:ss',updateopid=n".
QString BatchSetText(const QString& field, int value, const QString& now, int operatorId);

// After a row was updated: its display field takes the chosen text and the
// column the value (a boolean column as value != 0); fields the table lacks
// are left out. False when the row is not in the table.
bool RefreshUpdatedRow(MemTable& t, const QString& keyField, int64_t key, const QString& showField,
                       const QString& text, const QString& field, int value);

}  // namespace qv
