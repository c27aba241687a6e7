#include "client/core/paging/PagerBar.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QStatusBar>
#include <QToolButton>

namespace qv {

namespace {

QToolButton* PagerButton(QWidget* parent, const char* name, const QString& text) {
    auto* b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setText(text);
    b->setAutoRaise(true);
    b->setEnabled(false);
    b->setStyleSheet(QStringLiteral("QToolButton { color: #0000ff; } QToolButton:disabled { color: #a0a0a0; }"));
    return b;
}

}  // namespace

void BuildPagerBar(PagerWidgets& w, QWidget* parent, QObject* context, std::function<void(PageAction)> onPage) {
    w.PagerPanel = new QFrame(parent);
    w.PagerPanel->setObjectName(QStringLiteral("PagerPanel"));
    auto* lay = new QHBoxLayout(w.PagerPanel);
    lay->setContentsMargins(0, 0, 4, 0);
    lay->setSpacing(2);
    w.StatusBar1 = new QStatusBar(w.PagerPanel);
    w.StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    w.StatusBar1->setSizeGripEnabled(false);
    for (QLabel*& panel : w.StatusPanels) {
        panel = new QLabel(w.StatusBar1);
        panel->setFixedWidth(105);
        w.StatusBar1->addWidget(panel);
    }
    lay->addWidget(w.StatusBar1, 1);
    w.SpBtFirst = PagerButton(w.PagerPanel, "SpBtFirst", QStringLiteral("首页"));
    w.SpBtPrior = PagerButton(w.PagerPanel, "SpBtPrior", QStringLiteral("上一页"));
    w.SpBtNext = PagerButton(w.PagerPanel, "SpBtNext", QStringLiteral("下一页"));
    w.SpBtLast = PagerButton(w.PagerPanel, "SpBtLast", QStringLiteral("尾页"));
    w.SpBtAll = PagerButton(w.PagerPanel, "SpBtAll", QStringLiteral("全部"));
    const std::pair<QToolButton*, PageAction> buttons[] = {{w.SpBtFirst, PageAction::First},
                                                           {w.SpBtPrior, PageAction::Prior},
                                                           {w.SpBtNext, PageAction::Next},
                                                           {w.SpBtLast, PageAction::Last},
                                                           {w.SpBtAll, PageAction::All}};
    for (const auto& [b, action] : buttons) {
        lay->addWidget(b);
        QObject::connect(b, &QToolButton::clicked, context, [onPage, a = action] { onPage(a); });
    }
}

void ShowPagerState(const PagerWidgets& w, const PagerButtons& b, const PagerTexts& t) {
    w.SpBtFirst->setEnabled(b.first);
    w.SpBtPrior->setEnabled(b.prior);
    w.SpBtNext->setEnabled(b.next);
    w.SpBtLast->setEnabled(b.last);
    w.SpBtAll->setEnabled(b.all);
    w.StatusPanels[0]->setText(t.rows);
    w.StatusPanels[1]->setText(t.pages);
    w.StatusPanels[2]->setText(t.page);
}

}  // namespace qv
