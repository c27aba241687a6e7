/*
 * Runs the modal designer window around one ReportDesign, which the canvas, the property list and
 * the toolbar share. Toolbar steps go through runStep(), which reports a refusal or refreshes the
 * views; edits made in the canvas or the property list come back as signals. The design is a
 * working copy: the engine receives it for saving and for preview, and on closing gets back the
 * document last saved. saved_, file_ and the design's saved revision therefore move together in
 * save().
 */
#include "client/platform/report/designer/ReportDesigner.h"

#include <QAction>
#include <QCloseEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QScrollArea>
#include <QSplitter>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "client/platform/report/ObjectProperties.h"
#include "client/platform/report/Papers.h"
#include "client/platform/report/PictureSource.h"
#include "client/platform/report/designer/DesignCanvas.h"
#include "client/platform/report/designer/DesignerPanels.h"
#include "client/platform/report/designer/PropertyPanel.h"
#include "client/platform/report/preview/PageSetupDialog.h"
#include "client/platform/report/preview/ReportPreview.h"

namespace qv::report {

namespace {

// A template without a file has no print folder, and loadPicture() then reads no picture files.
QString PrintFolderOf(const QString& file) { return file.isEmpty() ? QString() : QFileInfo(file).absolutePath(); }

// Stands in when no chooser_ is set. Cancelling gives an empty string, which the callers take as a
// reason to stop.
QString DefaultChooser(QWidget* parent, ReportDesigner::FileQuestion q) {
    if (q == ReportDesigner::FileQuestion::OpenPicture)
        return QFileDialog::getOpenFileName(parent, QStringLiteral("嵌入图片"), QString(),
                                            QStringLiteral("图片 (*.png *.jpg *.jpeg *.bmp *.gif)"));
    return QFileDialog::getSaveFileName(parent, QStringLiteral("保存模板"), QString(),
                                        QStringLiteral("报表模板 (*.%1)").arg(QLatin1String(kTemplateExtension)));
}

}  // namespace

// design_ and saved_ both start as copies of the engine's document: the first is edited, the
// second is kept for closing without saving.
ReportDesigner::ReportDesigner(ReportEngine& engine, QWidget* parent)
    : QDialog(parent),
      engine_(engine),
      design_(engine.document(), PrintFolderOf(engine.fileName())),
      saved_(engine.document()),
      file_(engine.fileName()) {
    setObjectName(QStringLiteral("frxDesigner1"));
    setModal(true);
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    resize(1280, 800);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(4);
    // The toolbar may come before the canvas because its handlers use canvas_ when triggered, not
    // now. It must come before afterEdit(), which needs undo_, redo_ and paste_.
    buildToolBar(layout);

    auto* split = new QSplitter(Qt::Horizontal, this);
    scroll_ = new QScrollArea(split);
    scroll_->setObjectName(QStringLiteral("designScroll"));
    scroll_->setBackgroundRole(QPalette::Dark);
    // Created without a parent because setWidget() hands it over to the scroll area.
    canvas_ = new DesignCanvas(design_);
    canvas_->setObjectName(QStringLiteral("designCanvas"));
    scroll_->setWidget(canvas_);
    scroll_->setWidgetResizable(false);

    auto* side = new QSplitter(Qt::Vertical, split);
    properties_ = new PropertyPanel(design_, side);
    tabs_ = new QTabWidget(side);
    tabs_->setObjectName(QStringLiteral("sideTabs"));
    dataTree_ = new DataTree(tabs_);
    dataTree_->fill(engine_.dataSets());
    tabs_->addTab(dataTree_, QStringLiteral("数据"));
    functions_ = new FunctionList(tabs_);
    tabs_->addTab(functions_, QStringLiteral("函数"));
    side->setStretchFactor(0, 3);
    side->setStretchFactor(1, 2);
    split->setStretchFactor(0, 1);
    split->setSizes({900, 360});
    layout->addWidget(split, 1);

    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("designStatus"));
    layout->addWidget(status_);

    connect(canvas_, &DesignCanvas::selectionChanged, this, &ReportDesigner::selectionChanged);
    connect(canvas_, &DesignCanvas::edited, this, &ReportDesigner::afterEdit);
    connect(canvas_, &DesignCanvas::refused, this, &ReportDesigner::refused);
    connect(canvas_, &DesignCanvas::textEditRequested, this, &ReportDesigner::editText);
    // The property list rebuilds itself shortly after this signal, so this handler leaves out the
    // refresh() that afterEdit() would do and updates just the canvas and the actions.
    connect(properties_, &PropertyPanel::edited, this, [this] {
        canvas_->documentChanged();
        updateActions();
    });
    connect(properties_, &PropertyPanel::refused, this, &ReportDesigner::refused);
    // Fills the list, the title, the status line and the enabled states for the first time, so it
    // has to follow the creation of all these widgets.
    afterEdit();
    canvas_->setFocus();
}

ReportDesigner::~ReportDesigner() = default;

QAction* ReportDesigner::makeAction(const QString& name, const QString& text, const QKeySequence& keys,
                                   std::function<void()> run) {
    auto* a = new QAction(text, this);
    a->setObjectName(name);
    if (!keys.isEmpty()) {
        a->setShortcut(keys);
        a->setShortcutContext(Qt::WindowShortcut);
        a->setToolTip(QStringLiteral("%1（%2）").arg(text, keys.toString(QKeySequence::NativeText)));
    }
    connect(a, &QAction::triggered, this, std::move(run));
    // A shortcut works through a widget that holds its action. Adding it to the dialog covers the
    // whole window, wherever else the action is shown.
    QDialog::addAction(a);
    return a;
}

void ReportDesigner::buildToolBar(QVBoxLayout* layout) {
    auto* bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("designToolBar"));
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    bar->addAction(makeAction(QStringLiteral("saveDesign"), QStringLiteral("保存"), QKeySequence::Save, [this] { save(); }));
    bar->addAction(makeAction(QStringLiteral("previewDesign"), QStringLiteral("预览"), QKeySequence(Qt::CTRL | Qt::Key_P),
                             [this] { preview(); }));
    bar->addAction(makeAction(QStringLiteral("pageSetup"), QStringLiteral("页面设置"), {}, [this] { pageSetup(); }));
    bar->addSeparator();
    undo_ = makeAction(QStringLiteral("undo"), QStringLiteral("撤销"), QKeySequence::Undo,
                      [this] { runStep(design_.undo()); });
    redo_ = makeAction(QStringLiteral("redo"), QStringLiteral("重做"), QKeySequence(Qt::CTRL | Qt::Key_Y),
                      [this] { runStep(design_.redo()); });
    bar->addAction(undo_);
    bar->addAction(redo_);
    // Copying does not change the document, so it bypasses runStep() and the canvas is not told.
    // afterEdit() is still needed to enable pasting.
    bar->addAction(makeAction(QStringLiteral("copyObject"), QStringLiteral("复制"), QKeySequence::Copy, [this] {
        if (!design_.copySelected()) refused(design_.lastError());
        else afterEdit();
    }));
    // Called without a band, paste() takes the selected one, or else the band copied from.
    paste_ = makeAction(QStringLiteral("pasteObject"), QStringLiteral("粘贴"), QKeySequence::Paste,
                       [this] { runStep(design_.paste()); });
    bar->addAction(paste_);
    bar->addAction(makeAction(QStringLiteral("deleteSelected"), QStringLiteral("删除"), {},
                             [this] { runStep(design_.deleteSelected()); }));
    bar->addSeparator();
    const ObjectKind kinds[] = {ObjectKind::Text,     ObjectKind::RichText, ObjectKind::Line,   ObjectKind::Shape,
                                ObjectKind::Picture,  ObjectKind::CheckBox, ObjectKind::BarCode};
    // These buttons add nothing themselves; they tell the canvas which kind to place. k is
    // captured by value because the handler runs long after the loop.
    for (ObjectKind k : kinds)
        bar->addAction(makeAction(QStringLiteral("add") + ObjectKindTag(k), ObjectKindCaption(k), {},
                                 [this, k] {
                                     canvas_->setPlacing(k);
                                     canvas_->setFocus();
                                     showStatus(QStringLiteral("在数据带中单击放置%1").arg(ObjectKindCaption(k)));
                                 }));
    auto* bands = new QMenu(this);
    // Counts from 0 to ReportSummary, so the menu relies on BandType having no gaps and ending
    // there; a type added after it would get no entry.
    for (int t = 0; t <= static_cast<int>(BandType::ReportSummary); ++t) {
        const auto type = static_cast<BandType>(t);
        QAction* a = makeAction(QStringLiteral("addBand") + QLatin1String(BandTypeName(type)), BandCaption(type), {},
                               [this, type] { runStep(design_.addBand(type)); });
        bands->addAction(a);
    }
    auto* bandButton = new QToolButton(bar);
    bandButton->setObjectName(QStringLiteral("addBandButton"));
    bandButton->setText(QStringLiteral("添加数据带"));
    bandButton->setMenu(bands);
    bandButton->setPopupMode(QToolButton::InstantPopup);
    bar->addWidget(bandButton);
    bar->addAction(makeAction(QStringLiteral("embedPicture"), QStringLiteral("嵌入图片"), {}, [this] { embedPicture(); }));
    bar->addSeparator();
    // Asks nothing first, since undo brings the old design back. file_ stays, so the next save
    // goes to the same path.
    bar->addAction(makeAction(QStringLiteral("newDesign"), QStringLiteral("新建"), {},
                             [this] { runStep(design_.newDocument()); }));
    bar->addAction(makeAction(QStringLiteral("closeDesigner"), QStringLiteral("关闭"), {}, [this] { reject(); }));
    layout->addWidget(bar);
}

// Takes the result of a step that has already run. After a refusal the views are left as they are,
// and a failure without a reason passes silently.
void ReportDesigner::runStep(bool ok) {
    if (!ok) {
        if (!design_.lastError().isEmpty()) refused(design_.lastError());
        return;
    }
    canvas_->documentChanged();
    afterEdit();
}

// The status text is set first because the message box blocks; it then remains after the box is
// closed.
void ReportDesigner::refused(const QString& reason) {
    showStatus(reason);
    QMessageBox::warning(this, QStringLiteral("提示"), reason);
}

void ReportDesigner::afterEdit() {
    properties_->refresh();
    updateActions();
}

// Ends by clearing the status message, so a caller that wants to show one must do so afterwards.
void ReportDesigner::updateActions() {
    undo_->setEnabled(design_.canUndo());
    redo_->setEnabled(design_.canRedo());
    paste_->setEnabled(design_.canPaste());
    updateTitle();
    showStatus(QString());
}

// Undo, redo, paste and the title do not depend on the selection, so the list and the status line
// are enough.
void ReportDesigner::selectionChanged() {
    properties_->refresh();
    showStatus(QString());
}

void ReportDesigner::updateTitle() {
    const QString name = file_.isEmpty() ? QStringLiteral("未命名") : QFileInfo(file_).fileName();
    setWindowTitle(QStringLiteral("报表设计 - %1%2").arg(name, design_.isModified() ? QStringLiteral(" *") : QString()));
}

// The position or size of the selection stays in view, with the message behind it; an empty
// message leaves just the former.
void ReportDesigner::showStatus(const QString& message) {
    message_ = message;
    QString where;
    // The texts go into one arg() call, which fills the places in a single pass, so a "%2" inside
    // an object's name is not taken for a place.
    if (const ReportObject* o = design_.selectedObject())
        where = QStringLiteral("%1  左 %2  上 %3  宽 %4  高 %5（毫米）")
                    .arg(o->name, NumberText(o->left), NumberText(o->top), NumberText(o->width), NumberText(o->height));
    else if (const Band* b = design_.selectedBand())
        where = QStringLiteral("%1  高 %2（毫米）").arg(b->name, NumberText(b->height));
    else {
        const PageSettings& p = design_.document().page;
        where = QStringLiteral("纸张 %1  %2 × %3 毫米").arg(PaperNameOf(p.width, p.height), NumberText(p.width), NumberText(p.height));
    }
    status_->setText(message.isEmpty() ? where : where + QStringLiteral("    ") + message);
}

QString ReportDesigner::statusText() const { return status_->text(); }

bool ReportDesigner::save() {
    QString path = file_;
    if (path.isEmpty()) {
        path = chooser_ ? chooser_(FileQuestion::SaveTemplate) : DefaultChooser(this, FileQuestion::SaveTemplate);
        if (path.isEmpty()) return false;
        // Only a name without a suffix gets the template extension: "invoice" is extended, while
        // "invoice.v2" already counts as having one and is kept.
        if (QFileInfo(path).suffix().isEmpty()) path += QLatin1Char('.') + QLatin1String(kTemplateExtension);
    }
    // The engine writes its own document, so it must be given the current design first.
    engine_.setDocument(design_.document());
    const ReportStatus s = engine_.saveToFile(path);
    // On failure file_, saved_ and the saved revision keep their values, so the design still
    // counts as modified and closing asks again.
    if (!s) {
        showStatus(QStringLiteral("保存失败"));
        QMessageBox::warning(this, QStringLiteral("保存"), QStringLiteral("模板保存失败：%1\n设计未关闭，原文件未改动。").arg(s.text()));
        return false;
    }
    file_ = path;
    // From here on, closing without saving returns to this state.
    saved_ = design_.document();
    design_.markSaved();
    updateTitle();
    showStatus(QStringLiteral("已保存到 %1").arg(QFileInfo(path).fileName()));
    return true;
}

// Previews the design as it stands, saved or not. The engine keeps that document afterwards until
// a save or reject() replaces it.
void ReportDesigner::preview() {
    engine_.setDocument(design_.document());
    if (!engine_.prepare()) {
        refused(QStringLiteral("无法预览：%1").arg(engine_.lastError()));
        return;
    }
    ShowReportPreview(engine_, this);
}

void ReportDesigner::pageSetup() {
    PageSetupDialog dialog(design_.document().page, this);
    if (dialog.exec() != QDialog::Accepted) return;
    // Accepting the dialog with nothing changed adds no undo step, as setPage() compares first.
    runStep(design_.setPage(dialog.settings()));
}

void ReportDesigner::editText() {
    const ReportObject* o = design_.selectedObject();
    if (!o) return;
    QInputDialog dialog(this);
    dialog.setObjectName(QStringLiteral("textEditDialog"));
    dialog.setWindowTitle(QStringLiteral("编辑文本"));
    dialog.setLabelText(QStringLiteral("%1 的文本（[ ] 中是表达式，如 [frxDBDataset1.\"billcode\"]）：").arg(o->name));
    dialog.setOption(QInputDialog::UsePlainTextEditForTextInput);
    dialog.setTextValue(o->text);
    dialog.resize(520, 260);
    if (dialog.exec() != QDialog::Accepted) return;
    // Goes through setProperty(), so the text gets the same checks and undo step as one typed in
    // the property list.
    runStep(design_.setProperty(QStringLiteral("text"), dialog.textValue()));
}

void ReportDesigner::embedPicture() {
    const ReportObject* o = design_.selectedObject();
    // Tested before the file is asked for, so that nobody picks a file in vain.
    if (!o || o->kind != ObjectKind::Picture) {
        refused(QStringLiteral("请先选中一个图片对象"));
        return;
    }
    const QString path = chooser_ ? chooser_(FileQuestion::OpenPicture) : DefaultChooser(this, FileQuestion::OpenPicture);
    if (path.isEmpty()) return;
    QFile f(path);
    // The size is tested before reading, so an oversized file is not loaded into memory. A file of
    // exactly kMaxPictureBytes passes.
    if (QFileInfo(path).size() > kMaxPictureBytes || !f.open(QIODevice::ReadOnly)) {
        refused(QStringLiteral("图片文件“%1”无法读取").arg(QFileInfo(path).fileName()));
        return;
    }
    runStep(design_.embedPicture(f.readAll()));
}

// True means the window may close. Answering Yes returns the result of save(), so a cancelled file
// choice or a failed write keeps the window open with the edits intact.
bool ReportDesigner::confirmClose() {
    if (!design_.isModified()) return true;
    const auto answer = QMessageBox::question(this, QStringLiteral("询问"), QStringLiteral("模板已修改，是否保存？"),
                                              QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    if (answer == QMessageBox::Cancel) return false;
    if (answer == QMessageBox::Yes) return save();
    return true;
}

// The question and the file dialog run their own event loops, in which another close request can
// arrive; closing_ makes that one return at once instead of asking twice.
void ReportDesigner::reject() {
    if (closing_) return;
    closing_ = true;
    const bool ok = confirmClose();
    closing_ = false;
    if (!ok) return;
    // Takes unsaved edits that a preview or a failed save left in the engine back out. After a
    // successful save, saved_ is the new design.
    engine_.setDocument(saved_);
    QDialog::reject();
}

void ReportDesigner::closeEvent(QCloseEvent* e) {
    // Ignored first because reject() decides: it hides the window itself once the user agrees, and
    // otherwise the window stays.
    e->ignore();
    reject();
}

// Blocks until the designer is closed. The designer works on the engine by reference, so the
// caller's engine then holds the last saved document.
int ShowReportDesigner(ReportEngine& engine, QWidget* owner) {
    ReportDesigner designer(engine, owner);
    return designer.exec();
}

// True means the template was loaded and the designer shown, not that anything was saved.
bool DesignReport(QWidget* owner, ReportEngine& engine, const QString& file) {
    const ReportStatus s = engine.loadFromFile(file, PrintFolderOf(file));
    if (!s) {
        QMessageBox::warning(owner, QStringLiteral("提示"), s.text());
        return false;
    }
    ShowReportDesigner(engine, owner);
    return true;
}

}  // namespace qv::report
