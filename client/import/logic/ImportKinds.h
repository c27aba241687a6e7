#pragma once
// The kinds of the import wizard, their mapping captions and templates, and the
// mapping of the system's fields to a sheet's columns. No widgets.
#include <QString>
#include <QStringList>
#include <vector>

#include "client/platform/spreadsheet/SheetData.h"

namespace qv::import {

inline constexpr int kOwnersKind = 0;
inline constexpr int kChargeItemsKind = 1;
inline constexpr int kReceiptsKind = 3;

struct KindInfo {
    int kind;
    QString entry;         // the kind box's entry ("业主资料")
    QString caption;       // the window caption ("导入业主资料")
    QString right;         // the right of the ribbon command
    QString templateFile;  // under gExeDir + "/Template/"
};

// Nothing for a kind the wizard does not know.
const KindInfo* FindKind(int kind);
// The system fields of a kind in mapping order; "*" marks a mandatory one.
QStringList MappingCaptions(int kind);
// The kinds the wizard can run.
bool RunAvailable(int kind);
// gExeDir + "/Template/" + the kind's template file ("" for an unknown kind).
QString TemplatePath(int kind);

// The kind's import template: one sheet whose heading row holds the captions
// (bold) and one sample row beneath them.
sheet::Workbook BuildImportTemplate(int kind);

struct MappingRow {
    QString caption;
    QString column;  // the chosen sheet column's name, "" when unmapped
};
using Mapping = std::vector<MappingRow>;

// The columns a mapping offers, by their heading names in column order: those with a
// heading or with text in any row. A sheet that has a formatted cell far to the right
// is as wide as that cell; the empty columns before it are not offered.
QStringList MappingColumns(const sheet::Sheet& sheet);

// A fresh mapping of the kind over the sheet's column names, each row set to
// the first column named like its caption with or without its "*".
Mapping BuildMapping(int kind, const QStringList& columns);
// The first mandatory row without a column, or -1.
int FirstMissingMandatory(const Mapping& mapping);

}  // namespace qv::import
