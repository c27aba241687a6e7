/*
 * Turns a failed query into a Status and a nullable column into an optional, so that readers can
 * tell a NULL from empty text or zero.
 */
#include "client/platform/localdb/LocalDbSql.h"

#include <QSqlError>
#include <QVariant>

namespace qv {

Status QueryError(const QSqlQuery& q, const char* prefix) {
    return Status::Error((QString::fromUtf8(prefix) + q.lastError().text()).toStdString());
}

std::optional<QString> NullableText(const QVariant& v) {
    if (v.isNull())
        return std::nullopt;
    return v.toString();
}

std::optional<int> NullableInt(const QVariant& v) {
    if (v.isNull())
        return std::nullopt;
    return v.toInt();
}

}  // namespace qv
