#pragma once
// The print style catalogue of this workstation: table printcfg of
// "cltprintcfg.mdb". One row per style; the template file lives in "Print".
#include <QString>
#include <optional>
#include <vector>

#include "client/platform/localdb/LocalDb.h"

namespace qv {

struct PrintCfgRow {
    int recId = 0;  // given by the database on insert
    QString stylename;
    QString defaultName;   // "收据", "收押金" or "退押金"
    QString mydefineName;
    QString printFile;     // file name in "Print", without a path
    QString remark;
    bool defaultStyle = false;  // stored as -1 (yes) / 0 (no)
    int curno = 0;
    int flag1 = 0;
    int flag2 = 0;
    int qty = 2;
    std::optional<QString> postop;        // empty until uploaded
    std::optional<QString> postdatetime;  // the server's text of the upload time
    std::optional<int> postaccountid;
    bool operator==(const PrintCfgRow&) const = default;
};

// Styles of one type, default styles first, then by curno.
Status ReadPrintCfgByType(LocalDbConnection& conn, int flag1, int flag2, std::vector<PrintCfgRow>& rows);
// The pick list of the receipt windows: family 0, types 0 to 2, default styles
// first, then by type and curno.
Status ReadPrintCfgPickList(LocalDbConnection& conn, std::vector<PrintCfgRow>& rows);
Status ReadPrintCfgById(LocalDbConnection& conn, int recId, std::optional<PrintCfgRow>& row);
Status ReadPrintCfgByFile(LocalDbConnection& conn, const QString& printFile, std::optional<PrintCfgRow>& row);
// Rows of the family and type carrying exactly this name.
Status CountPrintCfgName(LocalDbConnection& conn, const QString& stylename, int flag1, int flag2, int& count);
// Largest curno of the family and type; 0 when there is none.
Status MaxPrintCfgCurno(LocalDbConnection& conn, int flag1, int flag2, int& maxCurno);

// Appends the row; row.recId receives the new key.
Status InsertPrintCfg(LocalDbConnection& conn, PrintCfgRow& row);
// Writes every column of the row with row.recId; an unknown key is an error.
Status UpdatePrintCfg(LocalDbConnection& conn, const PrintCfgRow& row);
Status DeletePrintCfg(LocalDbConnection& conn, int recId);

// A file name without any folder: not empty, no "/", "\\" or ":", no "..",
// not starting with ".", no control characters, at most 200 bytes. The
// server's template names and the local "Print" files are only ever these.
bool IsPlainPrintFileName(const QString& name);

}  // namespace qv
