#include "client/platform/widgets/QtChinese.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QLocale>
#include <clocale>
#include <QScreen>
#include <QTranslator>
#include <QTreeView>
#include <algorithm>

namespace qv {

namespace {

// The few texts Qt's Chinese catalogue lacks (the file icon provider's type names, which
// moved to a class of their own in Qt 6).
class MissingQtTexts : public QTranslator {
public:
    using QTranslator::QTranslator;
    bool isEmpty() const override { return false; }
    QString translate(const char* context, const char* source, const char* disambiguation, int n) const override {
        Q_UNUSED(disambiguation);
        Q_UNUSED(n);
        if (qstrcmp(context, "QAbstractFileIconProvider") != 0 && qstrcmp(context, "QFileSystemModel") != 0) return {};
        if (qstrcmp(source, "Folder") == 0 || qstrcmp(source, "File Folder") == 0) return QStringLiteral("文件夹");
        if (qstrcmp(source, "Drive") == 0) return QStringLiteral("驱动器");
        return {};
    }
};

// Bytes below a kilobyte, then KB, MB, GB and TB of 1024 with one decimal, as the desktop writes them.
QString SizeText(qint64 bytes) {
    static const char* const units[] = {"KB", "MB", "GB", "TB"};
    if (bytes < 1024) return QString::number(bytes) + QStringLiteral(" 字节");
    double v = static_cast<double>(bytes);
    int unit = -1;
    while (v >= 1024 && unit < 3) {
        v /= 1024;
        ++unit;
    }
    return QString::number(v, 'f', 1) + u' ' + QLatin1String(units[unit]);
}

QString TimeText(const QDateTime& when) {
    return when.isValid() ? when.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) : QString();
}

// The cells of the file dialog's views: sizes in KB and MB, times as yyyy-mm-dd hh:mm:ss
// (Qt's own model writes "23.5 KiB" and the system locale's short date with an English month).
class FileDialogCells : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;
    QVariant data(const QModelIndex& index, int role) const override;
};

QVariant FileDialogCells::data(const QModelIndex& index, int role) const {
    auto* files = qobject_cast<QFileSystemModel*>(sourceModel());
    if (!files || role != Qt::DisplayRole || !index.isValid()) return QIdentityProxyModel::data(index, role);
    const QModelIndex source = mapToSource(index);
    const QFileInfo info = files->fileInfo(source);
    switch (index.column()) {
        case 1: return info.isDir() ? QVariant(QString()) : QVariant(SizeText(info.size()));
        case 3: return TimeText(files->lastModified(source));
        default: return QIdentityProxyModel::data(index, role);
    }
}

// Every widget file dialog, when it is first shown, gets the cells above and a date column
// wide enough for its full text.
class FileDialogWatcher : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (e->type() == QEvent::Show) {
            auto* dialog = qobject_cast<QFileDialog*>(watched);
            if (dialog && !dialog->proxyModel()) PrepareFileDialog(dialog);
        }
        return QObject::eventFilter(watched, e);
    }
};

// The filters' own texts alone ("Excel文件(*.xls,*.xlsx)", not followed by Qt's copy of the
// patterns); the filter and the name chosen before stay chosen. (Qt's selectNameFilter does not
// find a filter by its whole text once the details are hidden: the list is set by its place.)
void ShowFilterTextsAlone(QFileDialog* dialog) {
    if (dialog->testOption(QFileDialog::HideNameFilterDetails)) return;
    auto* combo = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
    if (!combo) return;
    const qsizetype chosen = dialog->nameFilters().indexOf(dialog->selectedNameFilter());
    auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    const QString typed = name ? name->text() : QString();
    dialog->setOption(QFileDialog::HideNameFilterDetails, true);
    if (chosen > 0 && chosen < combo->count()) {
        combo->setCurrentIndex(static_cast<int>(chosen));
        emit combo->activated(static_cast<int>(chosen));  // the list shows that filter's files again
    }
    if (name && name->text() != typed) name->setText(typed);
}

// The dialog wide enough for every column of its list, within the screen.
void WidenForColumns(QFileDialog* dialog, QTreeView* view) {
    const int columns = view->header()->length();
    const int frame = view->width() - view->viewport()->width();
    const int needed = dialog->width() + columns + frame - view->width();
    if (needed <= dialog->width()) return;
    const QScreen* screen = dialog->screen();
    const int room = screen ? screen->availableGeometry().width() - 40 : needed;
    dialog->resize(std::min(needed, std::max(room, dialog->width())), dialog->height());
}

}  // namespace

void PrepareFileDialog(QFileDialog* dialog) {
    auto* view = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
    if (!view) return;  // a native dialog: the desktop draws it
    dialog->setProxyModel(new FileDialogCells(dialog));
    ShowFilterTextsAlone(dialog);
    QHeaderView* header = view->header();
    const QFontMetrics fm = view->fontMetrics();
    const int pad = 3 * fm.horizontalAdvance(u'0');
    const int icon = view->iconSize().isValid() ? view->iconSize().width() : 16;
    header->resizeSection(0, std::max(header->sectionSize(0),
                                      fm.horizontalAdvance(QStringLiteral("SK-20261217-0001 收据.xlsx")) + icon + pad));
    header->resizeSection(1, fm.horizontalAdvance(QStringLiteral("1023.9 KB")) + pad);
    header->resizeSection(2, fm.horizontalAdvance(QStringLiteral("Microsoft Excel 工作表")) + pad);
    header->resizeSection(3, fm.horizontalAdvance(QStringLiteral("0000-00-00 00:00:00")) + pad);
    WidenForColumns(dialog, view);
}

int ChosenFilterIndex(const QFileDialog& dialog) {
    const auto* combo = dialog.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
    if (combo && combo->count() == dialog.nameFilters().size()) return combo->currentIndex();
    return static_cast<int>(dialog.nameFilters().indexOf(dialog.selectedNameFilter()));
}

void PrepareChineseSystemLocale() {
    // Dates and times only: the program writes its numbers the same under every locale.
    qputenv("LC_TIME", "zh_CN.UTF-8");
}

void KeepCNumberConventions() { std::setlocale(LC_NUMERIC, "C"); }

bool InstallQtChineseTexts() {
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::SimplifiedChineseScript, QLocale::China));
    static QTranslator* qt = nullptr;  // lives to the end of the process
    if (qt) return true;
    static bool watching = false;
    if (!watching) {
        QCoreApplication::instance()->installEventFilter(new FileDialogWatcher(QCoreApplication::instance()));
        watching = true;
    }
    auto* t = new QTranslator(QCoreApplication::instance());
    // "qt_zh_CN" takes in qtbase and the other modules' dialogs.
    if (!t->load(QStringLiteral("qt_zh_CN"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete t;
        return false;
    }
    QCoreApplication::installTranslator(t);
    QCoreApplication::installTranslator(new MissingQtTexts(QCoreApplication::instance()));
    qt = t;
    return true;
}

}  // namespace qv
