#pragma once
// The calendar texts of the status bar: the weekday name and the date in the
// Chinese lunar calendar.
#include <QDate>
#include <QString>

namespace qv {

// "星期天" … "星期六"; empty for an invalid date.
QString WeekdayText(const QDate& date);

// The lunar date, such as "丙午(马)年冬月初七", of a day in the lunar years
// 2000 to 2100 (2000-02-05 to 2101-01-28); empty outside them.
QString LunarDateText(const QDate& today = QDate::currentDate());

}  // namespace qv
