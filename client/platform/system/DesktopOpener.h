#pragma once
// The desktop's own opener (xdg-open) as the handler of the files and
// addresses handed to QDesktopServices. Qt starts that opener and forgets it,
// so a desktop without a program for the file's type opened nothing and said
// nothing; here the opener's exit status is watched, and an item it could not
// open is reported when it ends. The opener may wait for the program it
// started; nothing waits for the opener.
#include <QObject>
#include <QString>
#include <QUrl>
#include <functional>

namespace qv {

class DesktopOpener : public QObject {
    Q_OBJECT
public:
    // Called on the main thread with each URL the opener could not open.
    using Failed = std::function<void(const QUrl& url)>;

    DesktopOpener(QString program, Failed failed, QObject* parent = nullptr);
    ~DesktopOpener() override;

    // The schemes it handles: files and folders, web and mail addresses.
    static QStringList Schemes();

public slots:
    // Starts the opener for the URL (QDesktopServices' handler slot).
    void open(const QUrl& url);

private:
    QString program_;
    Failed failed_;
};

// Makes the opener found on the path the desktop's handler for the schemes;
// nothing changes when there is none (QDesktopServices then says false itself).
// Returns the handler, owned by the application object, or nullptr.
DesktopOpener* InstallDesktopOpener(DesktopOpener::Failed failed);
void RemoveDesktopOpener();

}  // namespace qv
