/*
 * Saves the style editor's input to the catalogue, either as a new row with its own template file
 * or as a change to an existing row. A new style is checked and numbered first, then its file is
 * copied, then its row is inserted; the file is removed again if the insert fails. The caller's
 * row objects change only after the database has accepted the write.
 */
#include "client/charging/printstyles/StyleSave.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "client/charging/printstyles/StyleCatalogue.h"

namespace qv {

namespace {

const QString kDuplicate = QStringLiteral("样式名称重复！");

// True when the name is free within the family and type.
bool NameIsFree(LocalDbConnection& conn, const QString& name, int flag1, int flag2, QString* error) {
    // A failed query also returns false. The text in error is what tells it from a name already in
    // use.
    int count = 0;
    Status s = CountPrintCfgName(conn, name, flag1, flag2, count);
    if (!s) *error = QString::fromStdString(s.message());
    return s && count == 0;
}

// Copies over a leftover file of the same name; false leaves no partial target.
bool CopyTemplate(const QString& source, const QString& target) {
    // QFile::copy does not overwrite, so a leftover target has to be removed first. A folder that
    // could not be created shows up as a failed copy.
    QDir().mkpath(QFileInfo(target).absolutePath());
    if (QFileInfo::exists(target) && !QFile::remove(target)) return false;
    if (QFile::copy(source, target)) return true;
    QFile::remove(target);
    return false;
}

// The columns take no NULL text.
QString Text(const QString& s) { return s.isNull() ? QStringLiteral("") : s; }

}  // namespace

StyleSaveOutcome SaveNewStyle(LocalDbConnection& conn, int flag1, int flag2, const QString& sourceFile,
                              const StyleInput& in, PrintCfgRow* saved) {
    if (in.stylename.isEmpty()) return {QStringLiteral("样式名称不能为空！"), StyleSaveFocus::Name};
    int curno = 0;
    if (Status s = NextStyleNumber(conn, flag1, flag2, curno); !s) return {QString::fromStdString(s.message())};
    const QString fileName = StyleFileName(flag1, flag2, curno);
    const auto target = TemplatePath(fileName);
    const auto sample = SamplePath(flag1, flag2);
    // An imported file takes precedence over the type's sample.
    const QString source = !sourceFile.isEmpty() ? sourceFile : sample.value_or(QString());
    if (source.isEmpty() || !QFileInfo(source).isFile()) return {QStringLiteral("模板报表文件不存在或丢失！")};
    QString error;
    if (!NameIsFree(conn, in.stylename, flag1, flag2, &error))
        return {error.isEmpty() ? kDuplicate : error, StyleSaveFocus::Name};
    if (!target || !CopyTemplate(source, *target)) return {QStringLiteral("保存失败！")};
    PrintCfgRow row;
    row.stylename = in.stylename;
    row.defaultStyle = in.defaultStyle;
    row.defaultName = StyleTypeName(flag2);
    row.mydefineName = Text(in.mydefineName);
    row.remark = Text(in.remark);
    row.printFile = fileName;
    row.curno = curno;
    row.flag1 = flag1;
    row.flag2 = flag2;
    // StyleInput has no quantity, so a new style starts with 2.
    row.qty = 2;
    if (Status s = InsertPrintCfg(conn, row); !s) {
        QFile::remove(*target);  // no template without its row
        return {QString::fromStdString(s.message())};
    }
    if (saved) *saved = row;
    return {};
}

StyleSaveOutcome SaveEditedStyle(LocalDbConnection& conn, PrintCfgRow& row, const StyleInput& in) {
    if (in.stylename.isEmpty()) return {QStringLiteral("样式名称不能为空！"), StyleSaveFocus::Name};
    QString error;
    // The name is looked up only when it changed: an unchanged name would find this very row,
    // count 1 and be refused as a duplicate.
    if (in.stylename != row.stylename && !NameIsFree(conn, in.stylename, row.flag1, row.flag2, &error))
        return {error.isEmpty() ? kDuplicate : error, StyleSaveFocus::Name};
    // The copy carries the file name, number, flags and quantity through unchanged.
    PrintCfgRow changed = row;
    changed.stylename = in.stylename;
    changed.defaultStyle = in.defaultStyle;
    changed.mydefineName = Text(in.mydefineName);
    changed.remark = Text(in.remark);
    if (Status s = UpdatePrintCfg(conn, changed); !s) return {QString::fromStdString(s.message())};
    row = changed;
    return {};
}

}  // namespace qv
