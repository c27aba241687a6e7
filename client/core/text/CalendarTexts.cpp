#include "client/core/text/CalendarTexts.h"

#include <cstdint>
#include <iterator>

namespace qv {

namespace {

// One entry per lunar year from the one that begins on 2000-02-05. Bits 16 to
// 19: the leap month (0 for none); the year has 12 months, 13 with the leap
// month, which follows the month it repeats. Month j (0-based, in calendar
// order) has 30 days when bit (count - 1 - j) is set, else 29. Taken from the
// published calendar tables.
constexpr uint32_t kLunarYears[] = {
    0xC96, 0x41A95, 0xD4A, 0xDA5, 0x20B55, 0x56A, 0x7155B, 0x25D, 0x92D, 0x5192B,  // 2000-2009
    0xA95, 0xB4A, 0x416AA, 0xAD5, 0x90AB5, 0x4BA, 0xA5B, 0x60A57, 0x52B, 0xA93,  // 2010-2019
    0x40E95, 0x6AA, 0xAD5, 0x209B5, 0x4B6, 0x614AE, 0xA4E, 0xD26, 0x51D26, 0xD53,  // 2020-2029
    0x5AA, 0x30D6A, 0x96D, 0xB095D, 0x4AD, 0xA4D, 0x61A4B, 0xD25, 0xD52, 0x51B54,  // 2030-2039
    0xB5A, 0x56D, 0x2095B, 0x49B, 0x71497, 0xA4B, 0xAA5, 0x516A5, 0x6D2, 0xADA,  // 2040-2049
    0x30AB6, 0x937, 0x8092F, 0x497, 0x64B, 0x60D4A, 0xEA5, 0x6B2, 0x4156C, 0xAAE,  // 2050-2059
    0x92E, 0x3192E, 0xC96, 0x71A95, 0xD4A, 0xDA5, 0x50B55, 0x56A, 0xA6D, 0x40A5D,  // 2060-2069
    0x52D, 0x8152B, 0xA95, 0xB4A, 0x616AA, 0xAD5, 0x55A, 0x414BA, 0xA5B, 0x52B,  // 2070-2079
    0x31527, 0x693, 0x70E53, 0x6AA, 0xAD5, 0x509B5, 0x4B6, 0xA57, 0x40A4E, 0xD16,  // 2080-2089
    0x81D26, 0xD52, 0xDAA, 0x60D6A, 0x56D, 0x4AE, 0x4149D, 0xA2D, 0xD15, 0x21B25,  // 2090-2099
    0xD52,  // 2100
};
constexpr int kLunarYearCount = static_cast<int>(std::size(kLunarYears));

const char16_t* const kStems[] = {u"甲", u"乙", u"丙", u"丁", u"戊", u"己", u"庚", u"辛", u"壬", u"癸"};
const char16_t* const kBranches[] = {u"子", u"丑", u"寅", u"卯", u"辰", u"巳",
                                     u"午", u"未", u"申", u"酉", u"戌", u"亥"};
const char16_t* const kAnimals[] = {u"鼠", u"牛", u"虎", u"兔", u"龙", u"蛇",
                                    u"马", u"羊", u"猴", u"鸡", u"狗", u"猪"};
const char16_t* const kMonths[] = {u"正", u"二", u"三", u"四", u"五", u"六",
                                   u"七", u"八", u"九", u"十", u"冬", u"腊"};
const char16_t* const kDays[] = {
    u"初一", u"初二", u"初三", u"初四", u"初五", u"初六", u"初七", u"初八", u"初九", u"初十",
    u"十一", u"十二", u"十三", u"十四", u"十五", u"十六", u"十七", u"十八", u"十九", u"二十",
    u"廿一", u"廿二", u"廿三", u"廿四", u"廿五", u"廿六", u"廿七", u"廿八", u"廿九", u"三十",
};

}  // namespace

QString WeekdayText(const QDate& date) {
    if (!date.isValid()) return {};
    static const char16_t* const kNames[] = {u"星期天", u"星期一", u"星期二", u"星期三",
                                             u"星期四", u"星期五", u"星期六"};
    return QString::fromUtf16(kNames[date.dayOfWeek() % 7]);  // Qt: 1 Monday … 7 Sunday
}

QString LunarDateText(const QDate& today) {
    if (!today.isValid()) return {};
    // A day before the table wraps around to a huge count and so lies beyond it.
    const auto days = static_cast<uint64_t>(QDate(2000, 2, 5).daysTo(today));
    uint64_t before = 0;  // days before the current month
    for (int y = 0; y < kLunarYearCount; ++y) {
        const uint32_t entry = kLunarYears[y];
        const int leap = static_cast<int>((entry >> 16) & 0xF);
        const int count = leap ? 13 : 12;
        for (int j = 0; j < count; ++j) {
            const uint64_t length = (entry >> (count - 1 - j)) & 1 ? 30 : 29;
            if (days < before + length) {
                const int month = leap != 0 && j >= leap ? j - 1 : j;
                QString text = QString::fromUtf16(kStems[(y + 6) % 10]) + QString::fromUtf16(kBranches[(y + 4) % 12]) +
                               u'(' + QString::fromUtf16(kAnimals[(y + 4) % 12]) + u')' + u'年';
                if (leap != 0 && j == leap) text += u'闰';
                text += QString::fromUtf16(kMonths[month]) + u'月' + QString::fromUtf16(kDays[days - before]);
                return text;
            }
            before += length;
        }
    }
    return {};
}

}  // namespace qv
