/*
 * Pages through the stored pictures of the attachment table and shows each one with its
 * description. Opening fills Pages; each paging step then moves Pages, refreshes the counters and
 * buttons, and starts a job for the row that is now current. The job thread fetches and decodes
 * the file and hands results to the window through Synchronize, so widgets and shared fields
 * change on the window's side only. The table, row id, kind and stored name must be set before
 * exec, because Opening reads the table and id at once.
 */
#include "client/import/attachments/Clt_PicFile2.h"

#include <QApplication>
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPointer>
#include <QStatusBar>
#include <QStyle>
#include <QTextCursor>
#include <QVBoxLayout>

#include "client/core/jobs/Closures.h"
#include "client/core/jobs/Jobs.h"
#include "client/core/jobs/WindowHelpers.h"
#include "client/core/rights/Rights.h"
#include "client/core/session/Globals.h"
#include "client/import/attachments/Clt_PicFile1.h"
#include "client/import/attachments/PicFileSheet.h"
#include "client/import/attachments/PictureView.h"
#include "client/platform/imaging/PictureFiles.h"
#include "client/platform/widgets/DrawnIcons.h"
#include "common/MemTable.h"

namespace qv {

namespace {

// The box starts hidden, which leaves its share of the side panel's height to the description
// between the two boxes.
QGroupBox* QrPanel(const QString& caption, QWidget* parent) {
    auto* box = new QGroupBox(caption, parent);
    box->setFixedHeight(160);
    box->hide();
    return box;
}

}  // namespace

// Widgets are parented to the dialog or to a panel inside it, so Qt deletes them with it and the
// destructor has only the event filter to undo.
TFrm_Clt_PicFile2::TFrm_Clt_PicFile2(QWidget* owner) : ChildSizeDialog(owner), steps(this) {
    setObjectName(QStringLiteral("Frm_Clt_PicFile2"));
    setWindowTitle(QStringLiteral("原始图片"));
    setMinimumSize(835, 500);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    ToolBar1 = new QToolBar(this);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    SpBtFirst = ToolBar1->addAction(style()->standardIcon(QStyle::SP_MediaSkipBackward), QStringLiteral("首张(&F)"));
    SpBtPrior = ToolBar1->addAction(style()->standardIcon(QStyle::SP_MediaSeekBackward), QStringLiteral("上一张(&P)"));
    SpBtNext = ToolBar1->addAction(style()->standardIcon(QStyle::SP_MediaSeekForward), QStringLiteral("下一张(&N)"));
    SpBtLast = ToolBar1->addAction(style()->standardIcon(QStyle::SP_MediaSkipForward), QStringLiteral("尾张(&E)"));
    ToolBar1->addSeparator();
    ToolButton5 = ToolBar1->addAction(style()->standardIcon(QStyle::SP_DialogSaveButton), QStringLiteral("导出"));
    ToolButton4 = ToolBar1->addAction(DrawnIcon(IconKind::Exit), QStringLiteral("    退出    "));
    layout->addWidget(ToolBar1);

    auto* body = new QHBoxLayout;
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(0);
    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("Panel1"));
    panel->setFixedWidth(230);
    panel->setAutoFillBackground(true);
    QPalette white = panel->palette();
    white.setColor(QPalette::Window, Qt::white);
    panel->setPalette(white);
    auto* side = new QVBoxLayout(panel);
    side->setContentsMargins(6, 6, 6, 6);
    PL_QrInner = QrPanel(QStringLiteral("内部码"), panel);
    side->addWidget(PL_QrInner);
    RichEdit1 = new QTextEdit(panel);
    RichEdit1->setObjectName(QStringLiteral("RichEdit1"));
    RichEdit1->setReadOnly(true);
    RichEdit1->setFrameShape(QFrame::NoFrame);
    RichEdit1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    side->addWidget(RichEdit1, 1);
    PL_QrShop = QrPanel(QStringLiteral("购物链接"), panel);
    side->addWidget(PL_QrShop);
    body->addWidget(panel);
    ImageEnView1 = new PictureView(this);
    ImageEnView1->setObjectName(QStringLiteral("ImageEnView1"));
    body->addWidget(ImageEnView1, 1);
    layout->addLayout(body, 1);

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setSizeGripEnabled(false);
    // Placeholder texts for one picture; ShowPosition replaces both when the window opens.
    StatusCount = new QLabel(PictureCountText(1), StatusBar1);
    StatusNo = new QLabel(PictureNoText(1), StatusBar1);
    StatusCount->setMinimumWidth(160);
    StatusBar1->addWidget(StatusCount);
    StatusBar1->addWidget(StatusNo, 1);
    layout->addWidget(StatusBar1);

    connect(SpBtFirst, &QAction::triggered, this, &TFrm_Clt_PicFile2::SpBtFirstClick);
    connect(SpBtPrior, &QAction::triggered, this, &TFrm_Clt_PicFile2::SpBtPriorClick);
    connect(SpBtNext, &QAction::triggered, this, &TFrm_Clt_PicFile2::SpBtNextClick);
    connect(SpBtLast, &QAction::triggered, this, &TFrm_Clt_PicFile2::SpBtLastClick);
    connect(ToolButton5, &QAction::triggered, this, &TFrm_Clt_PicFile2::ToolButton5Click);
    connect(ToolButton4, &QAction::triggered, this, &QDialog::reject);
    // The window sees every key first, whichever of its controls has the focus.
    qApp->installEventFilter(this);
}

// The filter sits on the application, not on this window, so it is taken off before the members
// that eventFilter reads are destroyed.
TFrm_Clt_PicFile2::~TFrm_Clt_PicFile2() { qApp->removeEventFilter(this); }

// Pages has to be loaded first: ShowPosition takes the count and number from it and StartLoad its
// current row. With a null table Pages stays as constructed.
void TFrm_Clt_PicFile2::Opening() {
    if (FDM_Master1) Pages.Load(*FDM_Master1, PicFileId);
    ShowPosition();
    StartLoad();
}

void TFrm_Clt_PicFile2::Closing() { ImageEnView1->Clear(); }

// Derives the counters and the paging buttons from Pages, so it must follow every move. The
// enabled states set here also limit the keyboard, since eventFilter tests them before it pages.
void TFrm_Clt_PicFile2::ShowPosition() {
    PictureCount = Pages.Count();
    PictureNo = Pages.No();
    StatusCount->setText(PictureCountText(PictureCount));
    StatusNo->setText(PictureNoText(PictureNo));
    const PagingButtons b = PagingButtonsFor(PictureCount, PictureNo);
    SpBtFirst->setEnabled(b.first);
    SpBtPrior->setEnabled(b.prior);
    SpBtNext->setEnabled(b.next);
    SpBtLast->setEnabled(b.last);
}

// The four paging handlers share one order: move Pages, show the position, then load. StartLoad
// reads Pages.Current(), so calling it before the move would load the old picture again.
void TFrm_Clt_PicFile2::SpBtFirstClick() {
    Pages.First();
    ShowPosition();
    StartLoad();
}

void TFrm_Clt_PicFile2::SpBtPriorClick() {
    Pages.Prior();
    ShowPosition();
    StartLoad();
}

void TFrm_Clt_PicFile2::SpBtNextClick() {
    Pages.Next();
    ShowPosition();
    StartLoad();
}

void TFrm_Clt_PicFile2::SpBtLastClick() {
    Pages.Last();
    ShowPosition();
    StartLoad();
}

// Runs on the window's side, where the view's size can be read, and passes the job everything it
// needs by value. A view 1200 wide and 700 high gives max(4096, 2400) = 4096; one 2560 wide gives
// 5120. Without a current row no job starts and the description is just emptied.
void TFrm_Clt_PicFile2::StartLoad() {
    const PictureRow* current = Pages.Current();
    if (!current) {
        ShowPictureDetails();
        return;
    }
    // A copy, because the job runs later and the pointer leads into Pages, which the next paging
    // step may move.
    const PictureRow row = *current;
    // Very large pictures are read scaled: twice the view is enough for the zoom.
    const int maxSide = std::max(4096, 2 * std::max(ImageEnView1->width(), ImageEnView1->height()));
    StartJob(this, [this, row, maxSide] {
        RunLoadJob(steps, [this, row, maxSide] { LoadPicture(row, maxSide); }, gTextLoading, 1);
        Synchronize([this] { ShowPictureDetails(); });
    });
}

// Updates the shared fields before the fetch, so they name the requested row even when the fetch
// fails. ToolButton5Click later chooses the export right by this ReferKind.
void TFrm_Clt_PicFile2::LoadPicture(const PictureRow& row, int maxSide) {
    Synchronize([this, row] {
        ReferKind = row.referbilltype;
        StoredFileName = row.filename;
    });
    // A failed or empty reply leaves the picture shown before.
    const auto bytes = FetchStoredFile(NHP_File1, row.filename);
    if (!bytes) return;
    // Decoding stays on the job thread so that a large picture does not block the window. A null
    // result is passed on as it is, and ShowPicture turns it into a notice.
    const QImage picture = DecodePicture(*bytes, maxSide);
    Synchronize([this, picture] { ShowPicture(picture); });
}

void TFrm_Clt_PicFile2::ShowPicture(const QImage& picture) {
    ImageEnView1->Clear();
    // A stored picture that cannot be drawn here is still one of the pictures counted: it says so.
    if (picture.isNull())
        ImageEnView1->ShowNotice(UndrawablePictureText());
    else
        ImageEnView1->SetPicture(picture);
}

// The text is cleared before the row is checked, so an empty page set leaves no description of an
// earlier picture behind.
void TFrm_Clt_PicFile2::ShowPictureDetails() {
    PL_QrInner->hide();
    PL_QrShop->hide();
    RichEdit1->clear();
    const PictureRow* row = Pages.Current();
    if (!row) return;
    QTextCharFormat value;
    value.setForeground(Qt::red);
    value.setFontWeight(QFont::Bold);
    // Copied from the value format, so labels stay bold too and differ in colour alone.
    QTextCharFormat label = value;
    label.setForeground(palette().color(QPalette::WindowText));
    QTextCursor cursor(RichEdit1->document());
    const QStringList lines = PictureDetailLines(*row);
    for (int i = 0; i < lines.size(); ++i) {
        // Blocks are inserted between lines only: three lines need two, and the text neither
        // begins nor ends with an empty paragraph.
        if (i > 0) cursor.insertBlock();
        cursor.insertText(lines.at(i), IsPictureDetailLabel(lines.at(i)) ? label : value);
    }
    // The text box may hold the focus without taking the arrow keys, because eventFilter handles
    // them first. Moving the cursor to the start shows a long description from its top.
    RichEdit1->setFocus();
    RichEdit1->moveCursor(QTextCursor::Start);
}

// Checks the right at the click, using the kind of the row last requested. An empty right name
// means that exporting this kind needs no right.
void TFrm_Clt_PicFile2::ToolButton5Click() {
    const QString right = PicFileOpRight(ReferKind, PicFileOp::Export);
    if (!right.isEmpty() && !HasRight({gRoleName, gRightDetail, gDepartmentId}, right)) {
        ShowHint(PicFileOpRefusal(ReferKind, PicFileOp::Export));
        return;
    }
    QFileDialog dialog(this);
    dialog.setObjectName(QStringLiteral("SaveDialog1"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
    // The typed name is only where the picture goes: its extension names the format.
    const QString path = dialog.selectedFiles().first();
    // Writes the picture held by the view, not the stored file. Success is silent; a failure is
    // shown with its reason.
    const Status s = WritePictureFile(ImageEnView1->Shown(), path);
    if (!s.ok()) ShowHint(QStringLiteral("保存失败！") + QString::fromStdString(s.message()));
}

// Installed on the application, this is called for the events of every object in its thread, so
// the first tests pass on whatever is not a key press for this window. Returning true consumes the
// key.
bool TFrm_Clt_PicFile2::eventFilter(QObject* watched, QEvent* e) {
    if (e->type() != QEvent::KeyPress || !isVisible() || !isEnabled()) return false;
    auto* w = qobject_cast<QWidget*>(watched);
    // A key may first reach a window object that is not a widget; it is passed on and handled when
    // it arrives at the widget. The modal test leaves the keys to a dialog opened above the
    // viewer, such as the one for saving.
    if (!w || w->window() != this || QApplication::activeModalWidget() != this) return false;
    switch (static_cast<QKeyEvent*>(e)->key()) {
    case Qt::Key_Left:
    case Qt::Key_PageUp:
        // On the first picture the key does nothing but is still consumed, so it does not move the
        // cursor in the description instead.
        if (SpBtPrior->isEnabled()) SpBtPriorClick();
        return true;
    case Qt::Key_Right:
    case Qt::Key_PageDown:
        if (SpBtNext->isEnabled()) SpBtNextClick();
        return true;
    case Qt::Key_Up:
        ImageEnView1->Rotate(-90);
        return true;
    case Qt::Key_Down:
        ImageEnView1->Rotate(90);
        return true;
    case Qt::Key_Escape:
        reject();
        return true;
    default:
        return false;
    }
}

// The viewer borrows the table, which must outlive exec. QPointer covers the case where the
// manager, as parent, destroys the viewer while exec runs: the pointer is then null and the delete
// does nothing.
void RunPictureViewer(QWidget* manager, MemTable* table, int kind, const QString& storedName, int picfileid) {
    QPointer<TFrm_Clt_PicFile2> w = new TFrm_Clt_PicFile2(manager);
    w->ReferKind = kind;
    w->StoredFileName = storedName;
    w->FDM_Master1 = table;
    w->PicFileId = picfileid;
    w->exec();
    delete w.data();
}

// The lambda captures nothing and takes the table from the manager it is given, so one
// registration serves every manager window. It must run before a picture is opened.
void RegisterPictureViewer() {
    TFrm_Clt_PicFile1::SetViewer(OpenAction::Picture, [](TFrm_Clt_PicFile1* manager, const ThumbnailInfo& info) {
        RunPictureViewer(manager, &manager->FDM_Master1, manager->ReferKind, info.filename, info.picfileid);
    });
}

}  // namespace qv
