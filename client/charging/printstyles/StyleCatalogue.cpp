/*
 * Turns a family and type into names and paths, and picks the number of a new style. The three
 * tables share flag2 as their index, so flag2 is checked before a table is read. Unknown types and
 * file names that are not plain give an empty result, which callers must test before they touch
 * the disk.
 */
#include "client/charging/printstyles/StyleCatalogue.h"

#include <QDir>
#include <QFileInfo>

#include "client/core/session/Globals.h"

namespace qv {

namespace {
const char* const kTypeNames[kStyleTypeCount] = {"收据", "收押金", "退押金"};
const char* const kFileStems[kStyleTypeCount] = {"ss_receipt", "ss_deposit_s", "ss_deposit_t"};
const char* const kSamples[kStyleTypeCount] = {"Sample_Receipt.fr3", "Sample_Deposit_S.fr3", "Sample_Deposit_T.fr3"};

bool KnownType(int flag1, int flag2) { return flag1 == kReceiptFamily && flag2 >= 0 && flag2 < kStyleTypeCount; }
}  // namespace

QString StyleTypeName(int flag2) {
    return flag2 >= 0 && flag2 < kStyleTypeCount ? QString::fromUtf8(kTypeNames[flag2]) : QString();
}

// Flags 0 and 1 with curno 4 give "ss_deposit_s4.fr3". The running number keeps the files of one
// type apart.
QString StyleFileName(int flag1, int flag2, int curno) {
    if (!KnownType(flag1, flag2)) return {};
    return QString::fromLatin1(kFileStems[flag2]) + QString::number(curno) + QStringLiteral(".fr3");
}

QString SampleFileName(int flag1, int flag2) {
    return KnownType(flag1, flag2) ? QString::fromLatin1(kSamples[flag2]) : QString();
}

QString PrintFolder() { return gExeDir + QStringLiteral("/Print"); }
QString SampleFolder() { return gExeDir + QStringLiteral("/Print_bak"); }

std::optional<QString> TemplatePath(const QString& printFile) {
    if (!IsPlainPrintFileName(printFile)) return std::nullopt;
    return QDir(PrintFolder()).filePath(printFile);
}

std::optional<QString> SamplePath(int flag1, int flag2) {
    const QString name = SampleFileName(flag1, flag2);
    if (name.isEmpty()) return std::nullopt;
    return QDir(SampleFolder()).filePath(name);
}

bool TemplateExists(const QString& printFile) {
    const auto path = TemplatePath(printFile);
    return path && QFileInfo(*path).isFile();
}

// A largest number of 7 gives 8. curno is written even when the query fails, so test the Status
// first. Nothing is reserved here, and deleting the highest style frees its number for the next
// one.
Status NextStyleNumber(LocalDbConnection& conn, int flag1, int flag2, int& curno) {
    int max = 0;
    Status s = MaxPrintCfgCurno(conn, flag1, flag2, max);
    curno = max + 1;
    return s;
}

}  // namespace qv
