#pragma once
// Number and date display formats of report texts, in the pattern forms the
// template authors know:
//   numbers  "0.00", "#,##0.00", "0.##", "0", "¥#,##0.00;-¥#,##0.00;零"
//            (sections positive;negative;zero, '0' a digit, '#' an optional
//            digit, ',' thousands separators, quoted or other text as is);
//            rounding goes through the money helpers (halves away from zero).
//   dates    "yyyy-mm-dd", "yyyy年m月d日", "hh:nn:ss", "yyyy-mm-dd hh:mm"
//            (yyyy yy mm m dd d, hh h, nn n or mm after an hour, ss s, zzz,
//            dddd 星期一 ddd 周一, quoted text as is).
#include <QString>

#include "common/DateTime.h"

namespace qv::report {

QString FormatNumberPattern(const QString& pattern, double value);
QString FormatDatePattern(const QString& pattern, const DateTime& value);

}  // namespace qv::report
