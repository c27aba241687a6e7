/*
 * Runs two functions that turn a date into Chinese text through tables of cases: one gives the
 * weekday, the other the lunar date with its year name and animal. The date is added to each
 * failure message, because all cases of a table share one check. An invalid date gives an empty
 * text in both.
 */
#include <gtest/gtest.h>

#include "tests/support/client/QStringPrinter.h"

#include "client/core/text/CalendarTexts.h"

namespace {

TEST(WeekdayText, Names) {
    struct Case {
        QDate date;
        const char16_t* name;
    } cases[] = {
        {QDate(2000, 2, 5), u"星期六"},   {QDate(2026, 12, 13), u"星期天"}, {QDate(2026, 12, 14), u"星期一"},
        {QDate(2026, 12, 15), u"星期二"}, {QDate(2026, 12, 16), u"星期三"}, {QDate(2026, 12, 17), u"星期四"},
        {QDate(2026, 12, 18), u"星期五"}, {QDate(), u""},
    };
    for (const auto& c : cases) EXPECT_EQ(qv::WeekdayText(c.date), QString::fromUtf16(c.name)) << c.date.toString().toStdString();
}

// The covered range runs from 2000-02-05 to 2101-01-28, and the days just outside give an empty
// text. The year name changes at lunar new year, not in January: 2027-02-05 is still 丙午 and the
// next day is 丁未. A leap month is marked with 闰.
TEST(LunarDateText, Dates) {
    struct Case {
        QDate date;
        const char16_t* text;
    } cases[] = {
        {QDate(2000, 2, 5), u"庚辰(龙)年正月初一"},
        {QDate(2001, 5, 23), u"辛巳(蛇)年闰四月初一"},
        {QDate(2004, 3, 21), u"甲申(猴)年闰二月初一"},
        {QDate(2020, 6, 21), u"庚子(鼠)年五月初一"},
        {QDate(2020, 7, 21), u"庚子(鼠)年六月初一"},   // 五月 of 2020 has 30 days
        {QDate(2020, 10, 1), u"庚子(鼠)年八月十五"},
        {QDate(2021, 2, 11), u"庚子(鼠)年腊月三十"},
        // Beyond the lunar year 2020, from the published calendar.
        {QDate(2021, 2, 12), u"辛丑(牛)年正月初一"},
        {QDate(2023, 3, 22), u"癸卯(兔)年闰二月初一"},
        {QDate(2025, 7, 25), u"乙巳(蛇)年闰六月初一"},
        {QDate(2026, 2, 17), u"丙午(马)年正月初一"},
        {QDate(2026, 12, 15), u"丙午(马)年冬月初七"},
        {QDate(2027, 2, 5), u"丙午(马)年腊月廿九"},
        {QDate(2027, 2, 6), u"丁未(羊)年正月初一"},
        {QDate(2033, 12, 22), u"癸丑(牛)年闰冬月初一"},
        {QDate(2050, 1, 23), u"庚午(马)年正月初一"},
        {QDate(2061, 8, 1), u"辛巳(蛇)年六月十六"},
        {QDate(2100, 2, 9), u"庚申(猴)年正月初一"},
        {QDate(2101, 1, 28), u"庚申(猴)年腊月廿九"},
        // Outside the table.
        {QDate(2000, 2, 4), u""},
        {QDate(1900, 1, 31), u""},
        {QDate(2101, 1, 29), u""},
        {QDate(), u""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(qv::LunarDateText(c.date), QString::fromUtf16(c.text)) << c.date.toString(Qt::ISODate).toStdString();
}

}  // namespace
