#include "client/platform/widgets/QtChinese.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace qv {

void PrepareChineseSystemLocale() {
    // Dates and times only: numbers and the C library keep the desk's own settings.
    qputenv("LC_TIME", "zh_CN.UTF-8");
}

bool InstallQtChineseTexts() {
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::SimplifiedChineseScript, QLocale::China));
    static QTranslator* qt = nullptr;  // lives to the end of the process
    if (qt) return true;
    auto* t = new QTranslator(QCoreApplication::instance());
    // "qt_zh_CN" takes in qtbase and the other modules' dialogs.
    if (!t->load(QStringLiteral("qt_zh_CN"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete t;
        return false;
    }
    QCoreApplication::installTranslator(t);
    qt = t;
    return true;
}

}  // namespace qv
