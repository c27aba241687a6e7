#pragma once
// The rules of the print style catalogue: the three style types of the receipt
// family, their template file names and samples, the numbering of a new style
// and where its template lives. Reading and writing rows is PrintCfg.h's.
#include <QString>
#include <optional>

#include "client/platform/localdb/PrintCfg.h"

namespace qv {

inline constexpr int kReceiptFamily = 0;  // flag1: the only family this client prints
inline constexpr int kStyleTypeCount = 3;  // flag2: 0 收据, 1 收押金, 2 退押金

// "收据", "收押金", "退押金"; empty for any other type.
QString StyleTypeName(int flag2);
// "ss_receipt" / "ss_deposit_s" / "ss_deposit_t" + curno + ".fr3"; empty
// outside the receipt family's three types.
QString StyleFileName(int flag1, int flag2, int curno);
// "Sample_Receipt.fr3" / "Sample_Deposit_S.fr3" / "Sample_Deposit_T.fr3".
QString SampleFileName(int flag1, int flag2);

// gExeDir + "/Print" and gExeDir + "/Print_bak".
QString PrintFolder();
QString SampleFolder();
// The template's path under "Print", or nothing when the row's file name is
// not a plain name (such a row is treated as one whose file is missing).
std::optional<QString> TemplatePath(const QString& printFile);
// The path of the type's sample, or nothing outside the three types.
std::optional<QString> SamplePath(int flag1, int flag2);
// True when the row's template is a plain name and exists as a file.
bool TemplateExists(const QString& printFile);

// The next running number of a family and type: the largest + 1, 1 for the first.
Status NextStyleNumber(LocalDbConnection& conn, int flag1, int flag2, int& curno);

}  // namespace qv
