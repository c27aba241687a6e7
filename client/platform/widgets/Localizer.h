#pragma once
// The component-text localizer. When "Res_DevChs.ini" lies beside the
// program, the texts of this widget layer (section [Widgets]) and of Qt's
// standard dialogs (sections [Qt/<context>], keyed by Qt's source text) come
// from it, backed by Qt's own Chinese translations (qtbase_zh_CN.qm). Without
// the file, or with a file that does not read, the built-in texts stay.
//
// Widgets ask for their texts with WidgetText() and retranslate on
// QEvent::LanguageChange, which Qt sends when the localizer switches on or off.
#include <QObject>
#include <QString>
#include <memory>
#include <mutex>

#include "client/platform/widgets/IniTexts.h"
#include "common/Status.h"

class QTranslator;

namespace qv {

class Localizer {
public:
    static Localizer& instance();

    static QString fileName() { return QStringLiteral("Res_DevChs.ini"); }

    // Switches the localizer on when programDir + "/Res_DevChs.ini" exists and
    // reads; otherwise it stays (or becomes) off. Returns whether it is on.
    // Main thread; needs the application object.
    bool activate(const QString& programDir);
    // The same for an explicit file; the status says why it stays off.
    Status activateFile(const QString& iniPath);
    void deactivate();

    bool isActive() const;
    // Qt's own Chinese translations were found and installed with the file.
    bool qtTranslationsLoaded() const { return qtLoaded_; }
    // Locale of the texts while active (Chinese, PRC), 0 while off.
    int localeId() const { return isActive() ? 2052 : 0; }

    // The [Widgets] text of key while active, else builtIn. Any thread.
    QString text(const QString& key, const QString& builtIn) const;
    // The [Qt/<context>] text of a Qt source text, or a null QString.
    QString qtText(const char* context, const char* sourceText) const;

private:
    Localizer() = default;
    std::shared_ptr<const IniTexts> texts() const;

    mutable std::mutex lock_;
    std::shared_ptr<const IniTexts> texts_;
    QTranslator* iniTranslator_ = nullptr;
    QTranslator* qtTranslator_ = nullptr;
    bool qtLoaded_ = false;
};

// Shorthand for Localizer::instance().text().
QString WidgetText(const char* key, const char* builtIn);

}  // namespace qv
