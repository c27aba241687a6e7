#pragma once
// Small helpers shared by the readers of the local databases.
#include <QSqlQuery>
#include <QString>
#include <optional>

#include "common/Status.h"

namespace qv {

// Status::Error(prefix + the driver's text of the query's last error).
Status QueryError(const QSqlQuery& q, const char* prefix);
// A nullable text column: a NULL value reads as nullopt.
std::optional<QString> NullableText(const QVariant& v);
std::optional<int> NullableInt(const QVariant& v);

}  // namespace qv
