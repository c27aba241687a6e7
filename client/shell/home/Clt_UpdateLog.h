#pragma once
// "升级日志": the upgrade notes shipped with this version, read-only, with the
// notice at the top in green, each version's heading in red and each release
// line in maroon, and web addresses as links. A child window of the main
// window; Esc closes it.
#include <QString>
#include <QWidget>

class QTextBrowser;

namespace qv {

class TFrm_Clt_UpdateLog : public QWidget {
    Q_OBJECT
public:
    explicit TFrm_Clt_UpdateLog(QWidget* owner = nullptr);

    // Reads the log file; false with the reason when it is missing or unreadable.
    bool LoadLogFile(const QString& path, QString* error);
    // The colours and links, once per window (on its first show).
    void ApplyColours();

    QTextBrowser* RichEdit1 = nullptr;

protected:
    void showEvent(QShowEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    bool coloured_ = false;
};

// The log of this version (gExeDir, gVersion) as a new child window, or null
// after showing the file error in the standard error box.
TFrm_Clt_UpdateLog* CreateUpdateLogWindowFor(QWidget* owner, const QString& path);

}  // namespace qv
