/*
 * Shows the about dialog: a banner above the version and the maker's contacts. The constructor
 * loads the contacts first, because the banner choice, the label texts and the visibility of the
 * rows depend on them. The footer and version texts are filled in on each show instead. A click on
 * either link label copies its text to the clipboard and then tries to open an address through
 * OpenAddress.
 */
#include "client/shell/home/About.h"

#include <QApplication>
#include <QClipboard>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QVBoxLayout>

#include "client/core/jobs/DesktopOpenBoxes.h"
#include "client/platform/widgets/FontSubstitutes.h"
#include "client/core/session/Globals.h"

namespace qv {

AboutLinkLabel::AboutLinkLabel(QWidget* parent) : QLabel(parent) {
    setCursor(Qt::PointingHandCursor);
    setStyleSheet(QStringLiteral("color: #0000ff; text-decoration: underline;"));
}

void AboutLinkLabel::mouseReleaseEvent(QMouseEvent* e) {
    QLabel::mouseReleaseEvent(e);
    // Emitted last, after the base class is done with the event, and only if the left button is
    // released inside the label.
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) emit clicked();
}

// Paints in layers from back to front: sky, buildings, receipt, tick, text. The receipt and the
// text have fixed pixel positions, while the sky and the buildings scale with the size.
QPixmap AboutBannerPicture(const QSize& size) {
    QPixmap pm(size);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, size.width(), size.height());
    sky.setColorAt(0.0, QColor(16, 70, 150));
    sky.setColorAt(1.0, QColor(70, 150, 220));
    p.fillRect(pm.rect(), sky);
    // Roofs of a residential quarter along the bottom.
    p.setPen(Qt::NoPen);
    const double base = size.height();
    const double widths[] = {46, 60, 38, 70, 52, 44, 64};
    const double heights[] = {0.34, 0.52, 0.28, 0.44, 0.60, 0.38, 0.48};
    double x = size.width() * 0.42;
    // Buildings start at 42% of the width and follow with gaps of 6 until the right edge is
    // passed; the last one may be cut off there. Sizes repeat after seven buildings and the
    // opacity steps 38, 52, 66 after three, so neighbours differ.
    for (int i = 0; x < size.width(); ++i) {
        const double w = widths[i % 7], h = size.height() * heights[i % 7];
        p.setBrush(QColor(255, 255, 255, 38 + (i % 3) * 14));
        p.drawRect(QRectF(x, base - h, w, h));
        p.setBrush(QColor(255, 230, 150, 120));
        // Windows keep a margin to the walls, the roof and the ground. In a banner 190 high the
        // third building is 38 wide and 53.2 high, which leaves room for two rows of two.
        for (double wy = base - h + 10; wy < base - 12; wy += 16)
            for (double wx = x + 8; wx < x + w - 10; wx += 14) p.drawRect(QRectF(wx, wy, 6, 8));
        x += w + 6;
    }
    // A receipt with a tick: what the program is for.
    QPainterPath paper;
    paper.addRoundedRect(QRectF(36, 40, 86, 108), 8, 8);
    p.setBrush(QColor(255, 255, 255, 235));
    p.drawPath(paper);
    p.setBrush(QColor(30, 110, 200));
    // Four bars stand for lines of print, with tops at 58, 74, 90 and 106; the last is shorter,
    // like the end of a paragraph.
    for (int i = 0; i < 4; ++i) p.drawRect(QRectF(50, 58 + i * 16, i == 3 ? 36 : 58, 5));
    QPen tick(QColor(0, 160, 80), 8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(tick);
    p.drawPolyline(QPolygonF({QPointF(90, 124), QPointF(102, 136), QPointF(126, 108)}));

    // Replaces the thick green pen of the tick, which would otherwise colour the text as well.
    p.setPen(Qt::white);
    QFont title(QString::fromLatin1(kCjkFontFamily));
    title.setPixelSize(34);
    title.setBold(true);
    p.setFont(title);
    p.drawText(QRectF(146, 44, size.width() - 150, 44), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Quorvel"));
    QFont sub(QString::fromLatin1(kCjkFontFamily));
    sub.setPixelSize(20);
    p.setFont(sub);
    p.drawText(QRectF(148, 92, size.width() - 150, 30), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("物业收费收据管理系统"));
    return pm;
}

TFrm_About::TFrm_About(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                         Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("Frm_About"));
    setWindowTitle(QStringLiteral("关于我们"));
    setFixedSize(534, 355);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    Contacts = LoadMakerContacts(gExeDir + QStringLiteral("/config.ini"));
    // The click handlers open addresses through this member and check it first, so with an empty
    // function they only copy to the clipboard.
    OpenAddress = [this](const QString& url) { return OpenOnDesktop(DesktopItem::WebAddress, url, this); };

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setFixedSize(534, 190);
    Image1->setScaledContents(true);
    QPixmap banner;
    if (!Contacts.bannerFile.isEmpty()) banner.load(gExeDir + u'/' + Contacts.bannerFile);
    // A banner file that is missing or unreadable leaves the pixmap null, and so does an unset
    // name; the drawn picture takes its place in each case.
    Image1->setPixmap(banner.isNull() ? AboutBannerPicture(Image1->size()) : banner);

    LB_CopyRight_L = new QLabel(this);
    LB_CopyRight_L->setObjectName(QStringLiteral("LB_CopyRight_L"));
    QFont bold = LB_CopyRight_L->font();
    bold.setBold(true);
    LB_CopyRight_L->setFont(bold);
    LB_Ver = new QLabel(this);
    LB_Ver->setObjectName(QStringLiteral("LB_Ver"));
    LB_Phone = new QLabel(this);
    LB_Phone->setObjectName(QStringLiteral("LB_Phone"));
    LB_Phone->setText(Contacts.phone);
    LB_QQ = new AboutLinkLabel(this);
    LB_QQ->setObjectName(QStringLiteral("LB_QQ"));
    LB_QQ->setText(Contacts.qq);
    LB_QQ->setToolTip(QStringLiteral("点击联系我们"));
    LB_OfficialURL = new AboutLinkLabel(this);
    LB_OfficialURL->setObjectName(QStringLiteral("LB_OfficialURL"));
    LB_OfficialURL->setText(gMakerWebUrl);
    LB_OfficialURL->setToolTip(QStringLiteral("访问官方网站"));

    auto* rows = new QGridLayout;
    rows->setContentsMargins(40, 14, 40, 18);
    rows->setHorizontalSpacing(6);
    rows->setVerticalSpacing(9);
    rows->addWidget(LB_CopyRight_L, 0, 0, 1, 2);
    const auto caption = [this](const char* text) {
        auto* l = new QLabel(QString::fromUtf8(text), this);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        return l;
    };
    rows->addWidget(caption("版本："), 1, 0);
    rows->addWidget(LB_Ver, 1, 1);
    // A contact the installation has not set is left out rather than shown blank.
    const auto contact = [&](const char* text, QLabel* value, int row, Qt::Alignment align) {
        QLabel* c = caption(text);
        rows->addWidget(c, row, 0);
        rows->addWidget(value, row, 1, align);
        // Judged once, from the text the label has now, so the labels must be filled before this
        // call; text set later would not bring the row back. Hidden widgets take no space in the
        // layout, and the stretch on row 5 absorbs the height left over.
        const bool known = !value->text().isEmpty();
        c->setVisible(known);
        value->setVisible(known);
    };
    contact("联系电话：", LB_Phone, 2, {});
    contact("QQ：", LB_QQ, 3, Qt::AlignLeft);
    contact("官方网站：", LB_OfficialURL, 4, Qt::AlignLeft);
    rows->setColumnStretch(1, 1);
    rows->setRowStretch(5, 1);

    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    lay->addWidget(Image1);
    lay->addLayout(rows, 1);

    connect(LB_OfficialURL, &AboutLinkLabel::clicked, this, &TFrm_About::LB_OfficialURLClick);
    connect(LB_QQ, &AboutLinkLabel::clicked, this, &TFrm_About::LB_QQClick);
}

void TFrm_About::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // These globals are read again on each show, so versions that became known after the dialog
    // was built still appear.
    LB_CopyRight_L->setText(gFooterTextLong);
    LB_Ver->setText(AboutVersionText(gVersion, gClientBuild, gServerActDbVersion, gServerSysDbVersion));
    // Centres within the screen area not taken by the taskbar. With 1920 by 1040 available at the
    // origin, the centre 959,519 less the dialog's own 266,177 puts it at 693,342.
    if (QScreen* s = screen()) move(s->availableGeometry().center() - rect().center());
}

void TFrm_About::LB_OfficialURLClick() {
    // Copied before the opening is tried, so the user has the address even if no browser starts.
    QGuiApplication::clipboard()->setText(LB_OfficialURL->text());
    if (!gMakerWebUrl.isEmpty() && OpenAddress) OpenAddress(gMakerWebUrl);
}

void TFrm_About::LB_QQClick() {
    QGuiApplication::clipboard()->setText(LB_QQ->text());
    // An empty link means there is nothing to open, and the click then ends with the copied text.
    const QString link = Contacts.qqLink();
    if (!link.isEmpty() && OpenAddress) OpenAddress(link);
}

}  // namespace qv
