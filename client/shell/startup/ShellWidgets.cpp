/*
 * Builds the shared parts of the start-up dialogs. BuildSideDialogFrame comes first, as it creates
 * the panel and the column; the field grid, button row and footer are then appended to that
 * column, so the order of calls is the order on the screen. The widgets are children of the dialog
 * or its panel and are freed with them.
 */
#include "client/shell/startup/ShellWidgets.h"

#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "client/shell/startup/ShellPictures.h"

#include "client/core/session/Globals.h"
#include "client/core/jobs/DesktopOpenBoxes.h"
#include "client/core/jobs/WindowHelpers.h"

namespace qv {

ClickLabel::ClickLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {}

// Accepting the press makes the label the mouse grabber, so the release arrives here even when the
// pointer has left the label.
void ClickLabel::mousePressEvent(QMouseEvent* e) { e->accept(); }

void ClickLabel::mouseReleaseEvent(QMouseEvent* e) {
    // Press, slide off and release is no click. A slot must not delete the label directly, because
    // the base handler still runs on it afterwards.
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) emit clicked();
    QLabel::mouseReleaseEvent(e);
}

ClickLabel* MakeCopyrightLabel(QWidget* parent) {
    auto* l = new ClickLabel(gFooterText, parent);
    l->setObjectName(QStringLiteral("LB_CopyRight_S"));
    l->setStyleSheet(QStringLiteral("color: grey;"));
    l->setAlignment(Qt::AlignCenter);
    // The short text was copied when the label was made; the long one is read at each click.
    QObject::connect(l, &ClickLabel::clicked, l, [] { ShowHint(gFooterTextLong); });
    return l;
}

ClickLabel* MakeOfficialUrlLabel(QWidget* parent) {
    auto* l = new ClickLabel(gMakerWebUrl, parent);
    l->setObjectName(QStringLiteral("LB_OfficialURL"));
    l->setAlignment(Qt::AlignCenter);
    // A text that fails this test is still shown, but plain: no link colours, no hand cursor and
    // no click action.
    if (IsWebAddress(gMakerWebUrl)) {
        l->setStyleSheet(QStringLiteral("color: blue; text-decoration: underline;"));
        l->setCursor(Qt::PointingHandCursor);
        l->setToolTip(QStringLiteral("点击打开官方网站"));
        QObject::connect(l, &ClickLabel::clicked, l, [l] { OpenOnDesktop(DesktopItem::WebAddress, gMakerWebUrl, l->window()); });
    }
    return l;
}

SideDialogFrame BuildSideDialogFrame(QDialog* dialog) {
    constexpr int kWidth = 680, kHeight = 518, kPictureWidth = 388;
    SideDialogFrame f;
    dialog->setFixedSize(kWidth, kHeight);
    auto* row = new QHBoxLayout(dialog);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    f.picture = new QLabel(dialog);
    f.picture->setObjectName(QStringLiteral("Image1"));
    f.picture->setFixedSize(kPictureWidth, kHeight);
    f.picture->setPixmap(DialogSidePicture(QSize(kPictureWidth, kHeight)));
    row->addWidget(f.picture);

    f.panel = new QWidget(dialog);
    f.panel->setObjectName(QStringLiteral("GridPanel1"));
    // The panel takes what the picture leaves, 680 - 388 = 292 pixels; the side margins of 18
    // leave 256 for the column, enough for the logo's 220.
    row->addWidget(f.panel, 1);
    f.column = new QVBoxLayout(f.panel);
    f.column->setContentsMargins(18, 8, 18, 10);
    f.column->setSpacing(8);

    f.topButton = new QToolButton(f.panel);
    f.topButton->setObjectName(QStringLiteral("SpeedButton1"));
    f.topButton->setAutoRaise(true);
    f.column->addWidget(f.topButton, 0, Qt::AlignLeft);

    f.logo = new QLabel(f.panel);
    f.logo->setObjectName(QStringLiteral("Image2"));
    f.logo->setPixmap(DialogLogoPicture(QSize(220, 56)));
    f.logo->setAlignment(Qt::AlignCenter);
    f.column->addWidget(f.logo);
    return f;
}

QGridLayout* AddFieldGrid(QVBoxLayout* column, int spacingAbove, int rowSpacing) {
    column->addSpacing(spacingAbove);
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(rowSpacing);
    // The grid is created without a parent; adding it here hands it to the column.
    column->addLayout(grid);
    return grid;
}

// Both out pointers are written and read back at once, so neither may be null.
void AddButtonRow(QVBoxLayout* column, QWidget* panel, const QString& okText, QPushButton** ok, QPushButton** cancel) {
    auto* buttons = new QHBoxLayout;
    *ok = new QPushButton(okText, panel);
    (*ok)->setObjectName(QStringLiteral("BitBtn1"));
    *cancel = new QPushButton(QStringLiteral("取消(&C)"), panel);
    (*cancel)->setObjectName(QStringLiteral("BitBtn2"));
    for (QPushButton* b : {*ok, *cancel}) {
        b->setMinimumSize(110, 32);
        buttons->addWidget(b);
    }
    // Enter in the dialog's last input presses this button once; left to the dialog, the
    // default would be whichever button follows the focus at the first show (取消 when
    // that is the OK button itself).
    (*ok)->setDefault(true);
    column->addLayout(buttons);
}

namespace {

const char* const kStarMask = "QLineEdit { lineedit-password-character: 42; }";

// The box takes its mask character when its style changes; a dialog with a style sheet
// of its own polishes its boxes at the first show without telling them, so the mask is
// set again once the box is shown.
class StarMaskKeeper : public QObject {
public:
    using QObject::QObject;

protected:
    // The cast relies on MakePasswordBox installing this filter on line edits alone. Returning
    // false lets the show event go on to the box.
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (e->type() == QEvent::Show) static_cast<QLineEdit*>(watched)->setStyleSheet(QString::fromLatin1(kStarMask));
        return false;
    }
};

}  // namespace

// Replaces any style sheet the box already had. Each call adds another keeper, so one call per box
// is enough.
void MakePasswordBox(QLineEdit* edit) {
    edit->setEchoMode(QLineEdit::Password);
    // The style's own mask character is a dot.
    edit->setStyleSheet(QString::fromLatin1(kStarMask));
    // As a child of the box, the keeper lives exactly as long as the box it watches.
    edit->installEventFilter(new StarMaskKeeper(edit));
}

void AddDialogFooter(QVBoxLayout* column, QWidget* panel, ClickLabel** copyright, ClickLabel** officialUrl) {
    // The stretch takes the free height and pushes the two labels down; whatever is added to the
    // column later lands below the footer.
    column->addStretch(1);
    *copyright = MakeCopyrightLabel(panel);
    *officialUrl = MakeOfficialUrlLabel(panel);
    column->addWidget(*copyright);
    column->addWidget(*officialUrl);
}

}  // namespace qv
