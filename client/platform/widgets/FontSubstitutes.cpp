#include "client/platform/widgets/FontSubstitutes.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <utility>
#include <vector>

namespace qv {

namespace {

// Candidates in order of preference. Where a Windows face name (宋体, 楷体)
// stands for Chinese text, the CJK face comes before Latin-only ones, or the
// text would fall back glyph by glyph.
const std::vector<std::pair<QString, QStringList>>& Table() {
    static const std::vector<std::pair<QString, QStringList>> table = {
        {QStringLiteral("Tahoma"), {QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("DejaVu Sans")}},
        {QStringLiteral("Arial"),
         {QStringLiteral("Liberation Sans"), QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("DejaVu Sans")}},
        {QStringLiteral("宋体"), {QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("DejaVu Sans")}},
        {QStringLiteral("SimSun"), {QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("DejaVu Sans")}},
        {QStringLiteral("新宋体"), {QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("DejaVu Sans")}},
        {QStringLiteral("楷体"),
         {QStringLiteral("AR PL UKai CN"), QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("DejaVu Sans")}},
        {QStringLiteral("KaiTi"),
         {QStringLiteral("AR PL UKai CN"), QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("DejaVu Sans")}},
        {QStringLiteral("黑体"), {QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("DejaVu Sans")}},
        {QStringLiteral("Microsoft YaHei UI"), {QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("DejaVu Sans")}},
        {QStringLiteral("Microsoft YaHei"), {QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("DejaVu Sans")}},
        {QStringLiteral("微软雅黑"), {QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("DejaVu Sans")}},
        {QStringLiteral("MS Sans Serif"), {QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("DejaVu Sans")}},
    };
    return table;
}

// The family as the font database lists it, or nothing when no installed face has that name.
// The database lists a face by its name in the desktop's language (文泉驿微米黑 under a
// Chinese locale) and knows its other names only as aliases.
QString InstalledFamily(const QString& name) {
    if (!QFontDatabase::hasFamily(name)) return {};
    return QFontInfo(QFont(name)).family();
}

}  // namespace

QMap<QString, QStringList> InstallFontSubstitutes() {
    QMap<QString, QStringList> applied;
    for (const auto& [name, candidates] : Table()) {
        QStringList found;
        for (const QString& c : candidates) {
            const QString family = InstalledFamily(c);
            if (!family.isEmpty() && !found.contains(family)) found << family;
        }
        if (found.isEmpty())
            continue;
        // A real font of that name (a Windows machine with the font) wins.
        if (QFontDatabase::hasFamily(name))
            continue;
        QFont::removeSubstitutions(name);
        QFont::insertSubstitutions(name, found);
        applied.insert(name, found);
    }
    return applied;
}

}  // namespace qv
