/*
 * Converts an expression value to text, number, truth value or QVariant, and builds one from a
 * QVariant. Each conversion switches on the type tag and reads only the member that belongs to it;
 * the other members just hold their defaults.
 */
#include "client/platform/report/ExprValue.h"

#include <QDateTime>

#include "common/TextForms.h"

namespace qv::report {

QString ExprValue::toText() const {
    switch (type) {
    case Type::Null: return QString();
    case Type::Number: return QString::fromStdString(FormatGeneral(number));
    case Type::Text: return text;
    case Type::Bool: return boolean ? QStringLiteral("True") : QStringLiteral("False");
    case Type::Date:
        // A time of exactly midnight is left out even when dateOnly is not set.
        if (dateOnly || date.timeOfDayMsecs() == 0) return QString::fromStdString(FormatDate(date));
        return QString::fromStdString(FormatDateTime(date));
    }
    return QString();
}

double ExprValue::toNumber(bool* ok) const {
    bool good = true;
    double v = 0;
    switch (type) {
    case Type::Null: good = false; break;
    case Type::Number: v = number; break;
    case Type::Bool: v = boolean ? 1 : 0; break;
    // Milliseconds to days with the time as a fraction: 129600000 ms gives 1.5.
    case Type::Date: v = static_cast<double>(date.msecs) / 86400000.0; break;
    case Type::Text: {
        const auto parsed = ParseFloat(text.toStdString());
        good = parsed.has_value();
        v = parsed.value_or(0);
        break;
    }
    }
    // The caller may pass no flag, and then cannot tell a failed conversion from a real 0.
    if (ok) *ok = good;
    return v;
}

bool ExprValue::toBool() const {
    switch (type) {
    case Type::Null: return false;
    case Type::Bool: return boolean;
    case Type::Number: return number != 0;
    case Type::Date: return true;
    case Type::Text: {
        const auto b = ParseBool(text.trimmed().toStdString());
        // Text that ParseBool does not recognise counts as true unless it is empty.
        return b.value_or(!text.isEmpty());
    }
    }
    return false;
}

QVariant ExprValue::toVariant() const {
    switch (type) {
    case Type::Null: return QVariant();
    case Type::Number: return number;
    case Type::Text: return text;
    case Type::Bool: return boolean;
    // Dates leave as text, so a trip through FromVariant brings back a Text value, not a Date.
    case Type::Date: return toText();
    }
    return QVariant();
}

ExprValue ExprValue::FromVariant(const QVariant& v) {
    if (!v.isValid() || v.isNull()) return ExprValue();
    switch (v.typeId()) {
    case QMetaType::Bool: return Truth(v.toBool());
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    // Integers become doubles too, which are exact only up to 2^53.
    case QMetaType::Float: return Num(v.toDouble());
    default: return Str(v.toString());
    }
}

}  // namespace qv::report
