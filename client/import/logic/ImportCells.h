#pragma once
// What a sheet cell must be before its row is imported: a number cell bound for a
// field that keeps a text (an ID number, a phone number, a code) must still hold
// every digit it was typed with. A spreadsheet keeps a number as a double, exact
// to 15 significant digits only: 110101199003074513 typed as a number is held as
// 110101199003074512 and shown as 110101199003074510, a wrong ID number that looks
// right. Such a row is refused with the cell named, never stored. No widgets.
#include <QString>
#include <QStringList>

#include "client/import/logic/ImportKinds.h"
#include "client/platform/spreadsheet/SheetData.h"

namespace qv::import {

// The captions whose fields take a date, and those that take a number; every
// other field keeps the cell's text.
bool IsDateCaption(const QString& caption);
bool IsNumberCaption(const QString& caption);

// The significant digits of a number as it is held (the shortest text that reads back to it).
int SignificantDigits(double value);

// The refusal of the row (sheet row number rowNo, 1-based as the spreadsheet program
// counts): the first mapped cell bound for a text field that is a number of more than
// 15 significant digits or of more than 15 digits before its point, with its cell address
// and how to mend it. "" when there is none.
QString ImpreciseNumberRefusal(const Mapping& mapping, const QStringList& columns, const sheet::Row& row, int rowNo);

}  // namespace qv::import
