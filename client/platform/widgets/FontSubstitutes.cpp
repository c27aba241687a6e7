#include "client/platform/widgets/FontSubstitutes.h"

#include <QFont>
#include <QFontDatabase>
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

}  // namespace

QMap<QString, QStringList> InstallFontSubstitutes() {
    const QStringList installed = QFontDatabase::families();
    QMap<QString, QStringList> applied;
    for (const auto& [name, candidates] : Table()) {
        QStringList found;
        for (const QString& c : candidates) {
            if (installed.contains(c, Qt::CaseInsensitive))
                found << c;
        }
        if (found.isEmpty())
            continue;
        // A real font of that name (a Windows machine with the font) wins.
        if (installed.contains(name, Qt::CaseInsensitive))
            continue;
        QFont::removeSubstitutions(name);
        QFont::insertSubstitutions(name, found);
        applied.insert(name, found);
    }
    return applied;
}

}  // namespace qv
