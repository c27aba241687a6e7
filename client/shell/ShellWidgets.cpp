/*
 * Provides a label that emits a click signal, and two factories that connect it to a hint or to
 * the browser.
 */
#include "ShellWidgets.h"

#include <QMouseEvent>

#include "DesktopOpen.h"
#include "Globals.h"
#include "WindowHelpers.h"

namespace qv {

ClickLabel::ClickLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {}

void ClickLabel::mouseReleaseEvent(QMouseEvent* e) {
    // Qt delivers the release to the label that was pressed even when the mouse has moved away, so
    // the position test lets a user cancel by dragging off.
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) emit clicked();
    QLabel::mouseReleaseEvent(e);
}

ClickLabel* MakeCopyrightLabel(QWidget* parent) {
    auto* l = new ClickLabel(gFooterText, parent);
    l->setObjectName(QStringLiteral("LB_CopyRight_S"));
    l->setStyleSheet(QStringLiteral("color: grey;"));
    l->setAlignment(Qt::AlignCenter);
    // Reads the long text at click time, while the label keeps the short text it was created with.
    QObject::connect(l, &ClickLabel::clicked, l, [] { ShowHint(gFooterTextLong); });
    return l;
}

ClickLabel* MakeOfficialUrlLabel(QWidget* parent) {
    auto* l = new ClickLabel(gMakerWebUrl, parent);
    l->setObjectName(QStringLiteral("LB_OfficialURL"));
    l->setAlignment(Qt::AlignCenter);
    // Text that is not a web address is still displayed, but without link styling or a click
    // handler.
    if (IsWebAddress(gMakerWebUrl)) {
        l->setStyleSheet(QStringLiteral("color: blue; text-decoration: underline;"));
        l->setCursor(Qt::PointingHandCursor);
        l->setToolTip(QStringLiteral("点击打开官方网站"));
        QObject::connect(l, &ClickLabel::clicked, l, [] { OpenWebAddress(gMakerWebUrl); });
    }
    return l;
}

}  // namespace qv
