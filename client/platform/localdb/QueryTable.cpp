/*
 * Copies a query result into a table in two stages: the query's record gives the fields and their
 * types, then each row is converted by those same types. The structure is built before any row is
 * fetched, so an empty result still yields a table with all its columns. The rows go in between
 * beginLoad and endLoad, and an exception on the way ends in abortLoad and an error Status.
 */
#include "client/platform/localdb/QueryTable.h"

#include <QSqlField>
#include <QSqlRecord>
#include <QVariant>

#include "client/platform/localdb/LocalDbSql.h"

namespace qv {

namespace {

// The type comes from the column's description, not from its values. Types not listed, dates among
// them, become text.
FieldType TypeOf(const QSqlField& f) {
    switch (f.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
        return FieldType::Int32;
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return FieldType::Int64;
    case QMetaType::Double:
    case QMetaType::Float:
        return FieldType::Float;
    case QMetaType::Bool:
        return FieldType::Boolean;
    case QMetaType::QByteArray:
        return FieldType::Blob;
    default:
        return FieldType::WideString;
    }
}

// A NULL gives an empty Value whatever the field type, so it stays distinct from 0, false and
// empty text.
Value ValueOf(FieldType t, const QVariant& v) {
    if (v.isNull())
        return Value{};
    switch (t) {
    case FieldType::Int32:
    case FieldType::Int64:
        return Value{static_cast<int64_t>(v.toLongLong())};
    case FieldType::Float:
        return Value{v.toDouble()};
    case FieldType::Boolean:
        return Value{v.toLongLong() != 0};
    case FieldType::Blob: {
        const QByteArray b = v.toByteArray();
        // The size is passed along because a blob may contain zero bytes, which would end a plain
        // C string early.
        return Value{Blob{std::string(b.constData(), static_cast<size_t>(b.size()))}};
    }
    default:
        return Value{v.toString().toStdString()};
    }
}

}  // namespace

Status CopyQueryToTable(const QString& tableName, QSqlQuery& query, MemTable& table) {
    table.clearFields();
    table.setName(tableName.toStdString());
    const QSqlRecord rec = query.record();
    std::vector<FieldType> types;
    for (int i = 0; i < rec.count(); ++i) {
        const QSqlField f = rec.field(i);
        types.push_back(TypeOf(f));
        table.addField(f.name().toStdString(), types.back());
    }
    try {
        table.beginLoad();
        while (query.next()) {
            std::vector<Value> row;
            row.reserve(types.size());
            for (int i = 0; i < static_cast<int>(types.size()); ++i)
                row.push_back(ValueOf(types[static_cast<size_t>(i)], query.value(i)));
            table.loadRow(std::move(row));
        }
        table.endLoad();
    } catch (const std::exception& e) {
        table.abortLoad();
        return Status::Error(std::string("读取本地数据失败：") + e.what());
    }
    return Status::Ok();
}

}  // namespace qv
