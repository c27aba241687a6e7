/*
 * Runs the shared life of a document viewer: it lays out the window, puts the manager's table on
 * the attachment's row, fetches the file on a job thread and passes it to hooks that a derived
 * class fills in. A load goes from ReloadDocument through LoadDocumentJob and LoadDocument to
 * PrepareContent on the job thread, then back to the main thread for ShowDocumentContent and
 * ShowDocumentDetails. The table row is shared state: both the file type and the details come from
 * whatever row is current at that moment.
 */
#include "client/import/attachments/PicFileViewer.h"

#include <QHBoxLayout>
#include <QTextBlock>
#include <QTextCursor>
#include <QVBoxLayout>

#include "client/core/jobs/Closures.h"
#include "client/core/jobs/Jobs.h"
#include "client/core/jobs/WindowHelpers.h"
#include "client/core/requests/Requests.h"
#include "client/core/session/Globals.h"
#include "client/platform/widgets/DrawnIcons.h"

namespace qv {

// The wait step of the shared wait window, with the view's updates suspended meanwhile.
class TFrm_Clt_PicFileViewer::Steps : public TWaitSteps {
public:
    explicit Steps(TFrm_Clt_PicFileViewer* w) : TWaitSteps(w), w_(w) {}
    // Updates stop before the base class starts the waiting and resume before it ends it, so the
    // view can repaint as soon as the wait is over.
    void SetWaiting(bool on, const QString& text, int flag) override {
        w_->SuspendView(on);
        TWaitSteps::SetWaiting(on, text, flag);
    }

private:
    // Not owned: the viewer holds this object through steps_, so the pointer stays good for as
    // long as the steps exist.
    TFrm_Clt_PicFileViewer* w_;
};

TFrm_Clt_PicFileViewer::TFrm_Clt_PicFileViewer(QWidget* owner) : ChildSizeDialog(owner), steps_(std::make_unique<Steps>(this)) {
    setMinimumSize(835, 500);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    ToolBar1 = new QToolBar(this);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    ToolButton1 = ToolBar1->addAction(QStringLiteral("首张(&F)"));
    ToolButton2 = ToolBar1->addAction(QStringLiteral("上一张(&P)"));
    ToolButton3 = ToolBar1->addAction(QStringLiteral("下一张(&N)"));
    ToolButton6 = ToolBar1->addAction(QStringLiteral("尾张(&E)"));
    ToolButton7 = ToolBar1->addSeparator();
    // addSeparator returns a QAction too, so the separator is hidden in the same loop as the
    // paging buttons.
    for (QAction* a : {ToolButton1, ToolButton2, ToolButton3, ToolButton6, ToolButton7}) a->setVisible(false);
    ToolButton5 = ToolBar1->addAction(DrawnIcon(IconKind::Refresh), QStringLiteral("刷新"));
    ToolBar1->addSeparator();
    ToolButton4 = ToolBar1->addAction(DrawnIcon(IconKind::Exit), QStringLiteral("    退出    "));
    layout->addWidget(ToolBar1);

    body_ = new QHBoxLayout;
    body_->setContentsMargins(0, 0, 0, 0);
    body_->setSpacing(0);
    RichEdit1 = new QTextEdit(this);
    RichEdit1->setObjectName(QStringLiteral("RichEdit1"));
    RichEdit1->setReadOnly(true);
    RichEdit1->setFixedWidth(265);
    RichEdit1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    RichEdit1->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    body_->addWidget(RichEdit1);
    layout->addLayout(body_, 1);

    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setVisible(false);
    layout->addWidget(ProgressBar1);

    connect(ToolButton5, &QAction::triggered, this, &TFrm_Clt_PicFileViewer::ReloadDocument);
    connect(ToolButton4, &QAction::triggered, this, &QDialog::reject);
}

// Defaulted here and not in the header, because unique_ptr needs the complete Steps class to
// delete it and that class is defined only in this file.
TFrm_Clt_PicFileViewer::~TFrm_Clt_PicFileViewer() = default;

// The details panel has a fixed width of 265, so stretch 1 gives the view all the remaining width.
// Call it once: a second view would be added beside the first.
void TFrm_Clt_PicFileViewer::SetView(QWidget* view) {
    view_ = view;
    body_->addWidget(view, 1);
}

// Empty when the table is missing or closed, has no current row or lacks the column, so callers
// need no checks of their own.
QString TFrm_Clt_PicFileViewer::FileType() const {
    if (!FDM_Master1 || !FDM_Master1->isOpen() || FDM_Master1->recNo() < 0) return QString();
    const auto f = FDM_Master1->findField("filetype");
    return f ? QString::fromStdString(f->asString()) : QString();
}

// The locate has to come before the reload, because BeforeLoad and the details read the current
// row. It moves the cursor of the manager's own table.
void TFrm_Clt_PicFileViewer::Opening() {
    if (FDM_Master1 && FDM_Master1->isOpen())
        FDM_Master1->locate({"picfileid"}, {Value{static_cast<int64_t>(PicFileId)}});
    ReloadDocument();
}

void TFrm_Clt_PicFileViewer::Closing() { ClearView(); }

void TFrm_Clt_PicFileViewer::SuspendView(bool on) {
    if (view_) view_->setUpdatesEnabled(!on);
}

// The old content and error go first, so a failed fetch cannot leave the previous file on show.
// BeforeLoad runs before the job starts, so that the job finds what it needs already copied from
// the row.
void TFrm_Clt_PicFileViewer::ReloadDocument() {
    ClearView();
    lastReadError_.clear();
    BeforeLoad();
    StartJob(this, [this] { LoadDocumentJob(); });
}

void TFrm_Clt_PicFileViewer::SetViewerBusy(bool on, const QString& text) { steps_->SetWaiting(on, text, 1); }

// A reply with no bytes counts as a failure, the same as no reply, and the view then stays
// cleared.
std::optional<QByteArray> TFrm_Clt_PicFileViewer::LoadDocument() {
    const auto bytes = PostGetFile(NHP_File1, QStringLiteral("1"), StoredFileName);
    if (!bytes || bytes->empty()) return std::nullopt;
    return QByteArray::fromStdString(*bytes);
}

void TFrm_Clt_PicFileViewer::LoadDocumentJob() {
    RunLoadJob(*steps_, [this] {
        std::optional<QByteArray> bytes;
        try {
            bytes = LoadDocument();
            // Parsing happens here, off the main thread. If it throws, the bytes are dropped below
            // and ShowDocumentContent is not called with half-prepared content.
            if (bytes) PrepareContent(*bytes);
        } catch (...) {
            bytes.reset();  // every failure leaves the view empty
        }
        if (bytes) Synchronize([this, content = *bytes] { ShowDocumentContent(content); });
    }, gTextLoading, 1);
    // Runs after a failed fetch as well, so the details still appear beside an empty view. The
    // counter goes up last: whoever waits on LoadsDone finds the details already filled in.
    Synchronize([this] {
        ShowDocumentDetails();
        ++loadsDone_;
    });
}

void TFrm_Clt_PicFileViewer::ShowDocumentDetails() {
    auto field = [this](const char* name) -> QString {
        if (!FDM_Master1 || !FDM_Master1->isOpen() || FDM_Master1->recNo() < 0) return QString();
        const auto f = FDM_Master1->findField(name);
        return f ? QString::fromStdString(f->asString()) : QString();
    };
    const QStringList lines = {QStringLiteral("编号："),    field("by_refercode"), QString(),
                               QStringLiteral("名称："),    field("by_refername"), QString(),
                               QStringLiteral("文件名称："), field("username"),     QString(),
                               QStringLiteral("备注："),    field("remark"),       QString(),
                               QStringLiteral("文件大小："), field("filesize")};
    RichEdit1->clear();
    QTextCharFormat value;
    value.setForeground(QColor(Qt::red));
    value.setFontWeight(QFont::Bold);
    QFont f = RichEdit1->font();
    f.setPixelSize(13);
    f.setBold(true);
    value.setFont(f);
    // Copied from the value format after its font is set, so labels and values share the bold
    // 13-pixel font and differ only in colour.
    QTextCharFormat label = value;
    label.setForeground(RichEdit1->palette().color(QPalette::WindowText));
    QTextCursor c(RichEdit1->document());
    for (int i = 0; i < lines.size(); ++i) {
        // A new document already has one block, so the first line needs none; otherwise the panel
        // would begin with an empty line.
        if (i) c.insertBlock();
        // Every third line from the first is a label; the values keep the panel's red.
        c.insertText(lines[i], i % 3 == 0 ? label : value);
    }
    RichEdit1->setFocus();
    RichEdit1->moveCursor(QTextCursor::Start);
}

}  // namespace qv
