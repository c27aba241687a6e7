/*
 * Shows the upgrade log in a read-only text browser inside a child window.
 * CreateUpdateLogWindowFor builds the window and loads the file before anything is shown; the
 * first show event then runs ApplyColours, which lays formats over the ranges computed in
 * AboutLogic. The coloured_ flag links the two steps: a load clears it and colouring sets it. Text
 * loaded into a window that is already visible therefore stays plain until the next show or a
 * direct call of ApplyColours.
 */
#include "client/shell/home/Clt_UpdateLog.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QKeyEvent>
#include <QMessageBox>
#include <QScrollBar>
#include <QStringDecoder>
#include <QTextBrowser>
#include <QTextCursor>
#include <QVBoxLayout>

#include "client/shell/home/AboutLogic.h"
#include "common/text/GbkText.h"
#include "client/core/session/Globals.h"
#include "client/core/jobs/ChildWindow.h"
#include "client/core/jobs/DesktopOpenBoxes.h"
#include "client/core/jobs/WindowHelpers.h"

namespace qv {

namespace {

// The file is UTF-8; one edited with an old Windows tool is GBK.
QString DecodeLogText(const QByteArray& bytes) {
    QByteArray b = bytes;
    // The byte order mark goes before either decoding, because GBK would read its three bytes as
    // text.
    if (b.startsWith("\xEF\xBB\xBF")) b.remove(0, 3);
    // Stateless makes a sequence cut off at the end of the data count as an error instead of being
    // kept for a next call.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(b);
    // The decoder does its work when its result is turned into a QString, so hasError means
    // something only after the assignment above.
    if (utf8.hasError()) text = QString::fromStdString(GbkToUtf8(b.toStdString()));
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    return text;
}

}  // namespace

TFrm_Clt_UpdateLog::TFrm_Clt_UpdateLog(QWidget* owner) : QWidget(owner) {
    setObjectName(QStringLiteral("Frm_Clt_UpdateLog"));
    setWindowTitle(QStringLiteral("升级日志"));
    // Width and height fall back separately, each when its global is not positive yet.
    resize(gMainClientWidth > 0 ? gMainClientWidth : 835, gMainClientHeight > 0 ? gMainClientHeight : 500);
    RichEdit1 = new QTextBrowser(this);
    RichEdit1->setObjectName(QStringLiteral("RichEdit1"));
    RichEdit1->setReadOnly(true);
    // With links left on, the browser would try to load a clicked address as its own document in
    // place of the log.
    RichEdit1->setOpenLinks(false);
    RichEdit1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    RichEdit1->setLineWrapMode(QTextEdit::WidgetWidth);
    connect(RichEdit1, &QTextBrowser::anchorClicked, this, [this](const QUrl& url) {
        QString address = url.toString();
        if (address.startsWith(QLatin1String("www."))) address.prepend(QLatin1String("http://"));
        OpenOnDesktop(DesktopItem::WebAddress, address, this);
    });
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->addWidget(RichEdit1);
}

// The shown text is replaced only after the whole file has been read, so a failure leaves the old
// text and its colours alone. The error pointer may be null.
bool TFrm_Clt_UpdateLog::LoadLogFile(const QString& path, QString* error) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        if (error) *error = QStringLiteral("无法打开文件“%1”：%2").arg(path, f.errorString());
        return false;
    }
    const QByteArray bytes = f.readAll();
    // readAll has no failure result of its own and returns what it got; the file's error state
    // tells a broken read from a complete one.
    if (f.error() != QFileDevice::NoError) {
        if (error) *error = QStringLiteral("读取文件“%1”失败：%2").arg(path, f.errorString());
        return false;
    }
    RichEdit1->setPlainText(DecodeLogText(bytes));
    coloured_ = false;
    return true;
}

void TFrm_Clt_UpdateLog::ApplyColours() {
    if (coloured_) return;
    coloured_ = true;
    RichEdit1->setUpdatesEnabled(false);
    // The text is taken back from the document, not from the file, so that its offsets agree with
    // cursor positions, where a paragraph break counts as one.
    const QString text = RichEdit1->toPlainText();
    QTextCursor c(RichEdit1->document());
    // The edit block groups the format changes into one, so the document is not laid out again
    // after each run.
    c.beginEditBlock();
    for (const LogSpan& s : UpdateLogSpans(text)) {
        c.setPosition(s.start);
        c.setPosition(s.start + s.length, QTextCursor::KeepAnchor);
        QTextCharFormat f;
        f.setForeground(s.color);
        if (s.bold) f.setFontWeight(QFont::Bold);
        c.mergeCharFormat(f);
    }
    // Links come after the coloured runs: where they overlap, the blue replaces the run's colour,
    // while merging keeps its bold.
    for (const auto& [start, length] : FindWebAddresses(text)) {
        c.setPosition(start);
        c.setPosition(start + length, QTextCursor::KeepAnchor);
        QTextCharFormat f;
        f.setAnchor(true);
        f.setAnchorHref(text.mid(start, length));
        f.setForeground(QColor(0, 0, 255));
        f.setFontUnderline(true);
        c.mergeCharFormat(f);
    }
    c.endEditBlock();
    RichEdit1->setUpdatesEnabled(true);
    RichEdit1->setFocus();
    QTextCursor home(RichEdit1->document());
    home.setPosition(0);
    RichEdit1->setTextCursor(home);
}

void TFrm_Clt_UpdateLog::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    ApplyColours();
}

void TFrm_Clt_UpdateLog::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    EnsureMinChildSize(this);
}

void TFrm_Clt_UpdateLog::closeEvent(QCloseEvent* e) {
    QWidget::closeEvent(e);
    // A close that was refused leaves the window open, so its tab must stay too.
    if (e->isAccepted()) SelectOrCloseTab(false, windowTitle());
}

void TFrm_Clt_UpdateLog::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Escape) {
        CloseChildWindow(this);
        return;
    }
    QWidget::keyPressEvent(e);
}

TFrm_Clt_UpdateLog* CreateUpdateLogWindowFor(QWidget* owner, const QString& path) {
    auto* w = new TFrm_Clt_UpdateLog(owner);
    QString error;
    if (!w->LoadLogFile(path, &error)) {
        // The window goes before the message box opens, so no unloaded child hangs on the owner
        // while the box waits.
        delete w;
        QMessageBox::critical(QApplication::activeWindow(), QStringLiteral("错误"), error);
        return nullptr;
    }
    return w;
}

}  // namespace qv
