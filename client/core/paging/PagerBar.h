#pragma once
// The bar under every paged list: PagerPanel with StatusBar1 and its three panels (rows, pages,
// page), then the five pager buttons 首页 上一页 下一页 尾页 全部. A window holds the widgets
// (inheriting PagerWidgets keeps their names on the window), builds them once and shows each
// read's outcome through ShowPagerState; which buttons are usable stays the window's rule.
#include <functional>

#include "client/core/paging/Pager.h"

class QFrame;
class QLabel;
class QObject;
class QStatusBar;
class QToolButton;
class QWidget;

namespace qv {

struct PagerWidgets {
    QFrame* PagerPanel = nullptr;
    QStatusBar* StatusBar1 = nullptr;
    QLabel* StatusPanels[3] = {nullptr, nullptr, nullptr};
    QToolButton* SpBtFirst = nullptr;
    QToolButton* SpBtPrior = nullptr;
    QToolButton* SpBtNext = nullptr;
    QToolButton* SpBtLast = nullptr;
    QToolButton* SpBtAll = nullptr;
};

// Builds the bar as a child of parent, the panels empty and every button disabled; a click of
// a button calls onPage with its request while context lives.
void BuildPagerBar(PagerWidgets& w, QWidget* parent, QObject* context, std::function<void(PageAction)> onPage);
// Which buttons are usable after a read, and the three panels' texts.
void ShowPagerState(const PagerWidgets& w, const PagerButtons& buttons, const PagerTexts& texts);

}  // namespace qv
