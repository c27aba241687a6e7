#pragma once
// The own-settings dialog's logic: the minutes text as the edit keeps it,
// the print ways in use, and the update of the operator's own staff row
// (idle-lock minutes and default print way).
#include <QString>

#include "client/core/http/HttpClient.h"

namespace qv {

class MemTable;

// The text of the minutes edit when it is left: a whole number that is not
// negative stays as typed ("007"); anything else becomes "0".
QString NormalizeIdleMinutesText(const QString& text);
// The minutes the save sends: the whole number of the text, 0 when there is none.
int IdleMinutesOf(const QString& text);

// aa_printway rows in use, by name: "printwayid,name".
void LoadPrintWays(MemTable& dest, HttpClient& http);

// "idlemin=N,printwayid=M", or "…,printwayid=null" for no print way (id 0 or less).
QString OwnSettingsSetList(int minutes, int printWayId);
// "AA_Update1/" on the operator's own aa_staff row, without a reload: the
// server's "msg" (empty = saved) or "保存失败！".
QString SaveOwnSettings(HttpClient& http, MemTable& scratch, int operatorId, int minutes, int printWayId);

}  // namespace qv
