/*
 * Shows an engine's prepared report in a window with paging, zoom, search, page setup, export and
 * printing. Paging commands meet in goToPage(), which scrolls and then calls setCurrent(), while
 * scrolling by hand goes through scrolled() to the same setCurrent(). The navigating_ flag keeps
 * the scroll bar and the page box from answering changes made by the code itself. Prints and
 * exports share one counter, and setMaxPrints() compares it with the limit to enable or disable
 * both commands.
 */
#include "client/platform/report/preview/ReportPreview.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QSpinBox>
#include <QStandardPaths>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "client/platform/report/ReportExport.h"
#include "client/platform/report/preview/PageSetupDialog.h"
#include "client/platform/report/preview/PreviewCanvas.h"
#include "client/platform/report/preview/ReportPrinting.h"
#include "client/platform/widgets/DrawnIcons.h"
#include "client/platform/widgets/FileOverwrite.h"

namespace qv::report {

namespace {

// Must stay ascending: zooming in takes the first larger step, zooming out the last smaller one.
constexpr int kZoomSteps[] = {25, 50, 75, 100, 150, 200, 300, 400};

struct KindInfo {
    const char* caption;
    const char* suffix;
    const char* filter;
};

// The suffix also names the menu actions, completes the suggested file name and is checked against
// the name the user chose. The texts are UTF-8, so captions and filters need fromUtf8().
KindInfo Info(ReportPreview::ExportKind k) {
    switch (k) {
    case ReportPreview::ExportKind::Pdf: return {"PDF 文件", "pdf", "PDF 文件 (*.pdf)"};
    case ReportPreview::ExportKind::Jpeg: return {"JPEG 图像", "jpg", "JPEG 图像 (*.jpg *.jpeg)"};
    case ReportPreview::ExportKind::Bmp: return {"BMP 图像", "bmp", "BMP 图像 (*.bmp)"};
    case ReportPreview::ExportKind::Gif: return {"GIF 图像", "gif", "GIF 图像 (*.gif)"};
    }
    return {"", "", ""};
}

// The object name matters beyond styling: setMaxPrints() finds the print action by it.
QAction* AddAction(QToolBar* bar, const char* name, const QString& text, QStyle::StandardPixmap icon,
                   const QKeySequence& key = {}) {
    QAction* a = bar->addAction(bar->style()->standardIcon(icon), text);
    a->setObjectName(QLatin1String(name));
    if (!key.isEmpty()) {
        a->setShortcut(key);
        a->setToolTip(text + QStringLiteral("（") + key.toString(QKeySequence::NativeText) + QStringLiteral("）"));
    }
    return a;
}

}  // namespace

ReportPreview::ReportPreview(ReportEngine& engine, QWidget* parent) : QDialog(parent), engine_(engine) {
    setObjectName(QStringLiteral("ReportPreview"));
    setDocumentName(engine.document().name);
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    resize(1100, 760);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The bars come first because later steps fill the page box and the zoom box that are created
    // there.
    buildToolBar(layout);
    buildFindBar(layout);

    scroll_ = new QScrollArea(this);
    scroll_->setObjectName(QStringLiteral("pages"));
    scroll_->setBackgroundRole(QPalette::Dark);
    scroll_->setWidgetResizable(false);
    scroll_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    // The viewport is passed as parent because the canvas watches its parent's size and centres
    // the pages in its width.
    canvas_ = new PreviewCanvas(scroll_->viewport());
    scroll_->setWidget(canvas_);
    // The canvas keeps this address, so the engine's prepared report must stay alive as long as
    // the window uses it.
    canvas_->setReport(&engine_.prepared());
    layout->addWidget(scroll_, 1);
    connect(scroll_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { scrolled(); });

    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("status"));
    status_->setContentsMargins(8, 3, 8, 3);
    layout->addWidget(status_);

    // The file dialog does not ask about overwriting, because exportChosen() may still add a
    // suffix and asks about the final name.
    chooser_ = [this](ExportKind kind, const QString& suggested) {
        const KindInfo info = Info(kind);
        return QFileDialog::getSaveFileName(this, QStringLiteral("导出为") + QString::fromUtf8(info.caption), suggested,
                                            QString::fromUtf8(info.filter), nullptr, QFileDialog::DontConfirmOverwrite);
    };
    // Raising the minimum to 1 moves the box from 0 to 1 and fires valueChanged, which runs
    // goToPage(0). Canvas, scroll area and status label must therefore exist by now. Without pages
    // the range is 0 to 1.
    pageBox_->setRange(pageCount() > 0 ? 1 : 0, std::max(1, pageCount()));
    pageTotal_->setText(QStringLiteral(" / %1 ").arg(pageCount()));
    applyFit();
    showStatus();
}

ReportPreview::~ReportPreview() = default;

void ReportPreview::buildToolBar(QVBoxLayout* layout) {
    auto* bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("previewTools"));
    bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    layout->addWidget(bar);

    QAction* print = AddAction(bar, "print", QStringLiteral("打印"), QStyle::SP_DialogSaveButton, QKeySequence::Print);
    print->setIcon(DrawnIcon(IconKind::PrintSettings));
    connect(print, &QAction::triggered, this, [this] {
        const ReportStatus s = printReport(true);
        if (!s) QMessageBox::warning(this, QStringLiteral("打印"), s.text());
    });

    auto* exportButton = new QToolButton(bar);
    exportButton->setObjectName(QStringLiteral("export"));
    exportButton->setText(QStringLiteral("导出"));
    exportButton->setIcon(style()->standardIcon(QStyle::SP_DriveFDIcon));
    exportButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    exportButton->setPopupMode(QToolButton::InstantPopup);
    auto* menu = new QMenu(exportButton);
    for (ExportKind k : {ExportKind::Pdf, ExportKind::Jpeg, ExportKind::Bmp, ExportKind::Gif}) {
        QAction* a = menu->addAction(QString::fromUtf8(Info(k).caption) + QStringLiteral("..."));
        a->setObjectName(QStringLiteral("export_") + QLatin1String(Info(k).suffix));
        connect(a, &QAction::triggered, this, [this, k] { exportChosen(k); });
    }
    exportButton->setMenu(menu);
    bar->addWidget(exportButton);
    bar->addSeparator();

    QAction* find = AddAction(bar, "find", QStringLiteral("查找"), QStyle::SP_FileDialogContentsView, QKeySequence::Find);
    connect(find, &QAction::triggered, this, [this] {
        findBar_->show();
        findText_->setFocus();
        findText_->selectAll();
    });
    bar->addSeparator();

    zoomBox_ = new QComboBox(bar);
    zoomBox_->setObjectName(QStringLiteral("zoom"));
    // Negative data marks the two fit modes for zoomChosen(); the other entries carry their
    // percentage. setFit() relies on these two being at index 0 and 1.
    zoomBox_->addItem(QStringLiteral("页宽"), -1);
    zoomBox_->addItem(QStringLiteral("整页"), -2);
    for (int z : kZoomSteps) zoomBox_->addItem(QStringLiteral("%1%").arg(z), z);
    zoomBox_->setMinimumContentsLength(6);
    connect(zoomBox_, &QComboBox::activated, this, &ReportPreview::zoomChosen);
    bar->addWidget(zoomBox_);
    QAction* zoomOut = AddAction(bar, "zoomOut", QStringLiteral("缩小"), QStyle::SP_ArrowDown, QKeySequence::ZoomOut);
    QAction* zoomIn = AddAction(bar, "zoomIn", QStringLiteral("放大"), QStyle::SP_ArrowUp, QKeySequence::ZoomIn);
    // The zoom is rounded to a whole percent first, so a fitted zoom of 1.22 counts as 122 and
    // goes on to 150. From the largest step upwards nothing happens.
    connect(zoomIn, &QAction::triggered, this, [this] {
        const int now = static_cast<int>(zoom() * 100 + 0.5);
        for (int z : kZoomSteps)
            if (z > now) return setZoomPercent(z);
    });
    // Searches from the top end down: 122 goes to 100, and at 25 or less nothing happens.
    connect(zoomOut, &QAction::triggered, this, [this] {
        const int now = static_cast<int>(zoom() * 100 + 0.5);
        for (int i = static_cast<int>(std::size(kZoomSteps)) - 1; i >= 0; --i)
            if (kZoomSteps[i] < now) return setZoomPercent(kZoomSteps[i]);
    });
    bar->addSeparator();

    QAction* setup = AddAction(bar, "pageSetup", QStringLiteral("页面设置"), QStyle::SP_FileDialogDetailedView);
    connect(setup, &QAction::triggered, this, &ReportPreview::pageSetupChosen);
    bar->addSeparator();

    QAction* first = AddAction(bar, "firstPage", QStringLiteral("首页"), QStyle::SP_MediaSkipBackward, Qt::CTRL | Qt::Key_Home);
    QAction* prior = AddAction(bar, "priorPage", QStringLiteral("上一页"), QStyle::SP_MediaSeekBackward, Qt::Key_PageUp);
    pageBox_ = new QSpinBox(bar);
    pageBox_->setObjectName(QStringLiteral("pageNumber"));
    // A typed number takes effect only when the entry is finished; otherwise typing 12 would jump
    // to page 1 on the way.
    pageBox_->setKeyboardTracking(false);
    bar->addWidget(pageBox_);
    pageTotal_ = new QLabel(bar);
    bar->addWidget(pageTotal_);
    QAction* next = AddAction(bar, "nextPage", QStringLiteral("下一页"), QStyle::SP_MediaSeekForward, Qt::Key_PageDown);
    QAction* last = AddAction(bar, "lastPage", QStringLiteral("末页"), QStyle::SP_MediaSkipForward, Qt::CTRL | Qt::Key_End);
    connect(first, &QAction::triggered, this, [this] { goToPage(0); });
    // No check for the first or last page is needed here, since goToPage() clamps its argument.
    connect(prior, &QAction::triggered, this, [this] { goToPage(current_ - 1); });
    connect(next, &QAction::triggered, this, [this] { goToPage(current_ + 1); });
    connect(last, &QAction::triggered, this, [this] { goToPage(pageCount() - 1); });
    connect(pageBox_, &QSpinBox::valueChanged, this, [this](int v) {
        // setCurrent() writes the box under navigating_, so only a change made in the box itself
        // scrolls the view.
        if (!navigating_) goToPage(v - 1);
    });
    bar->addSeparator();

    QAction* close = AddAction(bar, "closePreview", QStringLiteral("关闭"), QStyle::SP_DialogCloseButton);
    connect(close, &QAction::triggered, this, &QDialog::reject);
}

void ReportPreview::buildFindBar(QVBoxLayout* layout) {
    findBar_ = new QWidget(this);
    findBar_->setObjectName(QStringLiteral("findBar"));
    auto* row = new QHBoxLayout(findBar_);
    row->setContentsMargins(8, 4, 8, 4);
    row->addWidget(new QLabel(QStringLiteral("查找内容："), findBar_));
    findText_ = new QLineEdit(findBar_);
    findText_->setObjectName(QStringLiteral("findText"));
    row->addWidget(findText_, 1);
    findCase_ = new QCheckBox(QStringLiteral("区分大小写"), findBar_);
    findCase_->setObjectName(QStringLiteral("findCase"));
    row->addWidget(findCase_);
    auto* go = new QPushButton(QStringLiteral("查找下一个"), findBar_);
    go->setObjectName(QStringLiteral("findNext"));
    row->addWidget(go);
    auto* hide = new QPushButton(QStringLiteral("关闭"), findBar_);
    hide->setObjectName(QStringLiteral("findClose"));
    row->addWidget(hide);
    layout->addWidget(findBar_);
    findBar_->hide();
    auto run = [this] { findNext(findText_->text(), findCase_->isChecked()); };
    connect(go, &QPushButton::clicked, this, run);
    connect(findText_, &QLineEdit::returnPressed, this, run);
    // Closing the bar removes the highlight but keeps found_, so a later search on the same page
    // goes on from the last hit.
    connect(hide, &QPushButton::clicked, this, [this] {
        findBar_->hide();
        canvas_->setHighlight({});
    });
}

int ReportPreview::pageCount() const { return engine_.prepared().pageCount(); }

double ReportPreview::zoom() const { return canvas_->zoom(); }

// Takes a zero-based page. The scroll bar may stop short of a page near the end, and scrolled()
// could then pick its neighbour; the flag prevents that, and the requested page is set explicitly
// afterwards.
void ReportPreview::goToPage(int page) {
    if (pageCount() == 0) return;
    page = std::clamp(page, 0, pageCount() - 1);
    navigating_ = true;
    scroll_->verticalScrollBar()->setValue(canvas_->pageRect(page).top() - 8);
    navigating_ = false;
    setCurrent(page);
}

// Expects a valid page, as both callers provide. The box and the status line are refreshed even
// for the same page, but the signal goes out only on a real change.
void ReportPreview::setCurrent(int page) {
    const bool changed = page != current_;
    current_ = page;
    navigating_ = true;
    pageBox_->setValue(page + 1);
    navigating_ = false;
    showStatus(message_);
    if (changed) emit currentPageChanged(page);
}

// The page lying a third of the way down the view counts as current. With a view 600 high scrolled
// to 950, the test point is 1150, which belongs to a page whose top is at 1155.
void ReportPreview::scrolled() {
    if (navigating_ || pageCount() == 0) return;
    QScrollBar* bar = scroll_->verticalScrollBar();
    int page = canvas_->pageAt(bar->value() + scroll_->viewport()->height() / 3);
    // At the very bottom the last page is taken, even if it is too short to reach the test point.
    // The check for a maximum above 0 leaves out the case where everything fits without scrolling.
    if (bar->maximum() > 0 && bar->value() >= bar->maximum()) page = canvas_->pageAt(canvas_->height());
    setCurrent(page);
}

void ReportPreview::setZoomPercent(int percent) {
    // Leaving the fit mode comes first, so that later resizing keeps the chosen percentage.
    fit_ = Fit::None;
    const int index = zoomBox_->findData(percent);
    zoomBox_->setCurrentIndex(index);
    if (index < 0) zoomBox_->setEditText(QStringLiteral("%1%").arg(percent));
    canvas_->setZoom(percent / 100.0);
    // The page tops move with the zoom, so the current page has to be scrolled to again.
    goToPage(current_);
    showStatus();
}

void ReportPreview::setFit(Fit fit) {
    fit_ = fit;
    if (fit != Fit::None) zoomBox_->setCurrentIndex(fit == Fit::Width ? 0 : 1);
    applyFit();
}

void ReportPreview::zoomChosen(int index) {
    const int v = zoomBox_->itemData(index).toInt();
    if (v == -1) setFit(Fit::Width);
    else if (v == -2) setFit(Fit::Page);
    else setZoomPercent(v);
}

void ReportPreview::applyFit() {
    // A visible scroll bar is already missing from the viewport's width. A hidden one is
    // subtracted here, since it would take its share once the pages no longer fit: a view of 1000
    // with a bar of 16 is fitted as 984.
    const QSize view = scroll_->viewport()->size();
    // The vertical scroll bar is there whenever more than one page is shown.
    const int bar = scroll_->verticalScrollBar()->isVisible() ? 0 : scroll_->verticalScrollBar()->sizeHint().width();
    if (fit_ == Fit::Width) canvas_->setZoom(canvas_->zoomForWidth(view.width() - bar, current_));
    else if (fit_ == Fit::Page) canvas_->setZoom(canvas_->zoomForPage(view, current_));
    // setZoom() returns early when the zoom is unchanged, so the pages are centred again here in
    // any case.
    canvas_->updateLayout();
    goToPage(current_);
    showStatus();
}

// In a fit mode the new size gives a new zoom; with a fixed percentage the pages are only centred
// again.
void ReportPreview::resizeEvent(QResizeEvent* e) {
    QDialog::resizeEvent(e);
    if (fit_ != Fit::None) applyFit();
    else canvas_->updateLayout();
}

void ReportPreview::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // The fit made in the constructor came before the layout had given the viewport its final
    // size, so it is repeated on showing.
    applyFit();
}

// Searches from the current page. The item of the last hit is passed along only while its page is
// still current; after paging elsewhere, or after a miss, the item is -1. An empty text returns
// false and leaves the highlight as it is.
bool ReportPreview::findNext(const QString& text, bool caseSensitive) {
    if (text.isEmpty()) return false;
    int fromPage = current_, fromItem = -1;
    if (found_.found() && found_.page == current_) fromItem = found_.item;
    const FindHit hit = engine_.prepared().find(text, fromPage, fromItem, caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive);
    found_ = hit;
    canvas_->setHighlight(hit);
    if (!hit.found()) {
        showStatus(QStringLiteral("未找到“%1”").arg(text));
        return false;
    }
    goToPage(hit.page);
    const QRect page = canvas_->pageRect(hit.page);
    // Hits are measured in millimetres on their page, so this has to be the same scale as the
    // canvas uses: at 100 % a point 100 mm across lies 378 pixels from the page's left edge.
    const double ppm = 96.0 / 25.4 * canvas_->zoom();
    // goToPage() shows only the top of the page; this scrolls on to a hit further down, aiming for
    // 50 pixels of room at the sides and 80 above and below.
    scroll_->ensureVisible(page.left() + static_cast<int>(hit.rect.center().x() * ppm),
                           page.top() + static_cast<int>(hit.rect.center().y() * ppm), 50, 80);
    showStatus(QStringLiteral("找到“%1”").arg(text));
    return true;
}

// The name is also the title of an exported PDF and the suggested file name of an export.
void ReportPreview::setDocumentName(const QString& name) {
    name_ = name;
    setWindowTitle(name.isEmpty() ? QStringLiteral("打印预览") : QStringLiteral("打印预览 - ") + name);
}

// Refuses before anything is written once the limit is used up. The outcome goes both to the
// status line and to the caller, and showing a message box is left to exportChosen().
ReportStatus ReportPreview::exportTo(ExportKind kind, const QString& path) {
    if (maxPrints_ > 0 && prints_ >= maxPrints_)
        return ReportStatus::Error(QStringLiteral("系统设置不允许重复打印！"));
    const int n = pageCount();
    std::unique_ptr<QProgressDialog> progress;
    // The progress window appears only for more than three pages and a visible preview. Without it
    // the callback always returns true, so the export cannot be cancelled.
    if (n > 3 && isVisible()) {
        progress = std::make_unique<QProgressDialog>(QStringLiteral("正在导出，请稍候……"), QStringLiteral("取消"), 0, n, this);
        progress->setWindowTitle(QStringLiteral("导出"));
        progress->setWindowModality(Qt::WindowModal);
        progress->setMinimumDuration(300);
    }
    ExportProgress step = [&](int done, int total) {
        if (!progress) return true;
        progress->setMaximum(total);
        progress->setValue(done);
        // Lets the cancel button's click be handled while the export loop holds the thread.
        QCoreApplication::processEvents();
        return !progress->wasCanceled();
    };
    ReportStatus s;
    if (kind == ExportKind::Pdf) {
        PdfExportOptions o;
        o.title = name_.isEmpty() ? engine_.document().name : name_;
        o.subject = engine_.document().name;
        s = ExportPdf(engine_.prepared(), path, o, step);
    } else {
        ImageExportOptions o;
        o.format = kind == ExportKind::Jpeg ? ImageFormat::Jpeg : kind == ExportKind::Bmp ? ImageFormat::Bmp : ImageFormat::Gif;
        s = ExportImages(engine_.prepared(), path, o, step);
    }
    // An export counts only if it succeeded and a limit is set, whereas printReport() counts
    // whatever was sent. Calling setMaxPrints() with the same limit refreshes the buttons.
    if (s && maxPrints_ > 0) {
        ++prints_;
        setMaxPrints(maxPrints_);
    }
    showStatus(s ? QStringLiteral("已导出到 %1").arg(QFileInfo(path).fileName()) : s.text());
    return s;
}

void ReportPreview::exportChosen(ExportKind kind) {
    const KindInfo info = Info(kind);
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QString base = name_.isEmpty() ? QStringLiteral("报表") : name_;
    QString path = chooser_ ? chooser_(kind, QDir(dir).filePath(base + QLatin1Char('.') + QLatin1String(info.suffix))) : QString();
    if (path.isEmpty()) return;
    // A name without the expected suffix gets it appended, not replaced: "list.v2" exported as PDF
    // becomes "list.v2.pdf". For JPEG both "jpg" and "jpeg" are accepted, in upper or lower case.
    const QString suffix = QFileInfo(path).suffix().toLower();
    const bool known = suffix == QLatin1String(info.suffix) || (kind == ExportKind::Jpeg && suffix == QLatin1String("jpeg"));
    if (!known) path += QLatin1Char('.') + QLatin1String(info.suffix);
    // Asked here, of the name the file gets: the dialog saw the name before its suffix.
    if (QFileInfo::exists(path) && !ConfirmFileOverwrite(this)) return;
    const ReportStatus s = exportTo(kind, path);
    if (!s) QMessageBox::warning(this, QStringLiteral("导出"), s.text());
}

// A value of 0 or less means no limit. With a limit of 2, the second print or export makes 2 < 2
// false and turns both commands off.
void ReportPreview::setMaxPrints(int maxPrints) {
    maxPrints_ = maxPrints;
    const bool more = maxPrints_ <= 0 || prints_ < maxPrints_;
    if (auto* print = findChild<QAction*>(QStringLiteral("print"))) print->setEnabled(more);
    if (auto* exportButton = findChild<QToolButton*>(QStringLiteral("export"))) exportButton->setEnabled(more);
}

ReportStatus ReportPreview::printReport(bool showDialog) {
    if (maxPrints_ > 0 && prints_ >= maxPrints_)
        return ReportStatus::Error(QStringLiteral("系统设置不允许重复打印！"));
    PrintOptions o;
    o.showDialog = showDialog;
    o.parent = this;
    o.documentName = engine_.document().name;
    o.printerName = engine_.document().printer;
    // The count depends on this flag and not on the returned status, so a call that sends nothing
    // uses up no print.
    bool sent = false;
    o.sent = &sent;
    const ReportStatus s = PrintReport(engine_.prepared(), o);
    if (sent) {
        ++prints_;
        setMaxPrints(maxPrints_);  // the limit reached turns 打印 off
        showStatus(QStringLiteral("已送往打印机"));
    }
    return s;
}

// The document and the prepared pages both take the settings, to stay in step. The canvas follows
// only then, because it reads the page sizes from the prepared report, and the fit comes last, as
// it needs the new sizes.
void ReportPreview::applyPageSettings(const PageSettings& settings) {
    engine_.document().page = settings;
    engine_.prepared().applyPageSettings(settings);
    canvas_->pagesChanged();
    applyFit();
}

// The dialog starts from the page being viewed, or from the document when there are no pages. The
// accepted settings go to the document and the prepared report, not just to that page.
void ReportPreview::pageSetupChosen() {
    const PageSettings current = pageCount() > 0 ? engine_.prepared().pages[static_cast<size_t>(current_)].page
                                                 : engine_.document().page;
    PageSetupDialog dialog(current, this);
    if (dialog.exec() == QDialog::Accepted) applyPageSettings(dialog.settings());
}

// The message is stored so that setCurrent() can show it again with a new page number. The zoom is
// rounded, so 1.2196 reads as 122 %.
void ReportPreview::showStatus(const QString& message) {
    message_ = message;
    QString text = pageCount() == 0 ? QStringLiteral("没有页面")
                                    : QStringLiteral("第 %1 页 / 共 %2 页").arg(current_ + 1).arg(pageCount());
    text += QStringLiteral("    缩放 %1%").arg(static_cast<int>(canvas_->zoom() * 100 + 0.5));
    if (!message.isEmpty()) text += QStringLiteral("    ") + message;
    status_->setText(text);
}

QString ReportPreview::statusText() const { return status_->text(); }

// Runs the preview modally. An empty name keeps the title taken from the document. `prints` may be
// null; otherwise it is overwritten, not added to, with this window's count after closing.
int ShowReportPreview(ReportEngine& engine, QWidget* parent, int* prints, int maxPrints, const QString& name) {
    ReportPreview preview(engine, parent);
    preview.setMaxPrints(maxPrints);
    if (!name.isEmpty()) preview.setDocumentName(name);
    const int result = preview.exec();
    if (prints) *prints = preview.printCount();
    return result;
}

}  // namespace qv::report
