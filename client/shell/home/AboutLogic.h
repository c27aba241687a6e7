#pragma once
// The texts of the about dialog and the upgrade log without a screen: the
// version line, the maker's contact settings, the log file's name and which
// parts of the log are coloured.
#include <QColor>
#include <QString>
#include <vector>

namespace qv {

// "V" + version text + "(Build" + build + ")" + "[A" + account-set database
// version + "-S" + system database version + "]": V22.2(Build2021062601)[A3-S12].
QString AboutVersionText(double version, int clientBuild, int actDbVersion, int sysDbVersion);

// The maker's contacts: settings of the installation, read from config.ini
// section "Other" ("makerphone", "makerqq", "makerqqlink" with "%1" for the
// number, "aboutbanner" a picture file in the program folder). A missing
// setting keeps the default.
struct MakerContacts {
    QString phone;
    QString qq;
    QString qqLinkPattern = QStringLiteral("https://wpa.qq.com/msgrd?v=3&uin=%1&site=qq&menu=yes");
    QString bannerFile;  // empty: the drawn banner
    QString qqLink() const;  // the pattern with the number, "" without a number
};
MakerContacts LoadMakerContacts(const QString& iniPath);

// gExeDir + "/WQ_updatelog" + version text + ".txt".
QString UpdateLogFileName(double version);
QString UpdateLogPath(const QString& programDir, double version);

// One coloured run of the log text (character offsets, line breaks count one).
struct LogSpan {
    int start = 0;
    int length = 0;
    QColor color;
    bool bold = false;
    bool operator==(const LogSpan&) const = default;
};

// The runs the log viewer colours, in order: the 83 characters from offset
// 171 green; then for each line with "升级内容：" 13 characters red and bold,
// or with "正式版发布！" 14 characters maroon and bold, from the first place
// in the whole text where the line stands as whole words. Runs are cut at the
// text's end; a run that would start beyond it is left out.
std::vector<LogSpan> UpdateLogSpans(const QString& text);

// The first position from `from` where `what` stands with no letter, digit or
// "_" right before or after it; -1 when nowhere.
int FindWholeWords(const QString& text, const QString& what, int from = 0);

// The web addresses in the text (http://, https://, www.), as offset and length.
std::vector<std::pair<int, int>> FindWebAddresses(const QString& text);

}  // namespace qv
