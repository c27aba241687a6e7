/*
 * Publishes one loaded set of ini texts to two kinds of reader: widgets, which ask through text(),
 * and Qt itself, which asks through an installed translator. Switching on loads the file first,
 * tears down the previous state, publishes the texts and then installs the translators. Both
 * readers hold the texts by shared_ptr to const, so switching off never pulls them from under a
 * lookup in progress. The mutex guards texts_ alone.
 */
#include "client/platform/widgets/Localizer.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QTranslator>

namespace qv {

namespace {

// Answers Qt's own lookups from the [Qt/<context>] sections; anything it does
// not know falls through to the next translator (Qt's .qm file).
class IniTranslator : public QTranslator {
public:
    explicit IniTranslator(std::shared_ptr<const IniTexts> texts) : texts_(std::move(texts)) {}
    QString translate(const char* context, const char* sourceText, const char* disambiguation,
                      int n) const override {
        Q_UNUSED(disambiguation);
        Q_UNUSED(n);
        if (!context || !sourceText)
            return QString();
        const QString section = QStringLiteral("Qt/") + QString::fromUtf8(context);
        const QString key = QString::fromUtf8(sourceText);
        // A null QString makes Qt ask the next translator, so a key that is absent must end here
        // and not in value().
        if (!texts_->contains(section, key))
            return QString();
        return texts_->value(section, key);
    }
    // The base class counts as empty until a .qm file is loaded, and Qt sends no LanguageChange
    // when an empty translator is installed.
    bool isEmpty() const override { return false; }

private:
    std::shared_ptr<const IniTexts> texts_;
};

}  // namespace

Localizer& Localizer::instance() {
    static Localizer* self = new Localizer();  // lives to the end of the process
    return *self;
}

bool Localizer::activate(const QString& programDir) {
    const QString path = programDir + QLatin1Char('/') + fileName();
    if (!QFileInfo(path).isFile()) {
        deactivate();
        return false;
    }
    return activateFile(path).ok();
}

Status Localizer::activateFile(const QString& iniPath) {
    auto texts = std::make_shared<IniTexts>();
    Status st = texts->load(iniPath);
    if (!st) {
        // A broken file is ignored: the built-in texts stay.
        deactivate();
        return st;
    }
    // Runs only after a successful load and takes out the translators of an earlier activation,
    // which the assignments below would otherwise leave installed.
    deactivate();
    {
        // The texts are published before any translator goes in: installing one sends
        // LanguageChange, and widgets answer it by calling text() at once.
        std::lock_guard<std::mutex> g(lock_);
        texts_ = texts;
    }
    // Translators installed later are asked first: the file, then Qt's own.
    qtTranslator_ = new QTranslator();
    qtLoaded_ = qtTranslator_->load(QStringLiteral("qtbase_zh_CN"),
                                    QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    if (qtLoaded_) {
        QCoreApplication::installTranslator(qtTranslator_);
    } else {
        delete qtTranslator_;
        qtTranslator_ = nullptr;
    }
    iniTranslator_ = new IniTranslator(texts);
    QCoreApplication::installTranslator(iniTranslator_);
    return Status::Ok();
}

void Localizer::deactivate() {
    {
        // Cleared before the translators go, because removing one sends LanguageChange and the
        // widgets must then find the built-in texts.
        std::lock_guard<std::mutex> g(lock_);
        texts_.reset();
    }
    if (iniTranslator_) {
        QCoreApplication::removeTranslator(iniTranslator_);
        delete iniTranslator_;
        iniTranslator_ = nullptr;
    }
    if (qtTranslator_) {
        QCoreApplication::removeTranslator(qtTranslator_);
        delete qtTranslator_;
        qtTranslator_ = nullptr;
    }
    qtLoaded_ = false;
}

bool Localizer::isActive() const {
    std::lock_guard<std::mutex> g(lock_);
    return texts_ != nullptr;
}

std::shared_ptr<const IniTexts> Localizer::texts() const {
    std::lock_guard<std::mutex> g(lock_);
    return texts_;
}

QString Localizer::text(const QString& key, const QString& builtIn) const {
    // One snapshot serves both calls below, so a switch on another thread cannot come between
    // contains() and value().
    auto t = texts();
    if (!t || !t->contains(QStringLiteral("Widgets"), key))
        return builtIn;
    return t->value(QStringLiteral("Widgets"), key);
}

QString Localizer::qtText(const char* context, const char* sourceText) const {
    auto t = texts();
    if (!t)
        return QString();
    const QString section = QStringLiteral("Qt/") + QString::fromUtf8(context);
    return t->value(section, QString::fromUtf8(sourceText));
}

QString WidgetText(const char* key, const char* builtIn) {
    return Localizer::instance().text(QString::fromUtf8(key), QString::fromUtf8(builtIn));
}

}  // namespace qv
