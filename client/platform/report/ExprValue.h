#pragma once
// A value of a report expression: nothing, a number, a text, a truth value or
// a date (with or without its time of day).
#include <QString>
#include <QVariant>

#include "common/DateTime.h"

namespace qv::report {

struct ExprValue {
    enum class Type { Null, Number, Text, Bool, Date };
    Type type = Type::Null;
    double number = 0;
    QString text;
    bool boolean = false;
    DateTime date;
    bool dateOnly = false;  // a date field: printed without its time

    static ExprValue Num(double v) {
        ExprValue x;
        x.type = Type::Number;
        x.number = v;
        return x;
    }
    static ExprValue Str(QString v) {
        ExprValue x;
        x.type = Type::Text;
        x.text = std::move(v);
        return x;
    }
    static ExprValue Truth(bool v) {
        ExprValue x;
        x.type = Type::Bool;
        x.boolean = v;
        return x;
    }
    static ExprValue When(DateTime v, bool onlyDate) {
        ExprValue x;
        x.type = Type::Date;
        x.date = v;
        x.dateOnly = onlyDate;
        return x;
    }

    bool isNull() const { return type == Type::Null; }
    // The default text: numbers in the general form ("12.5"), dates
    // "yyyy-mm-dd" (plus " hh:mm:ss" when they have a time), True/False.
    QString toText() const;
    // Numbers from numbers, truth values (1/0), dates (days) and number texts;
    // nothing and other texts give `ok` false (and 0).
    double toNumber(bool* ok = nullptr) const;
    bool toBool() const;
    QVariant toVariant() const;
    static ExprValue FromVariant(const QVariant& v);
};

}  // namespace qv::report
