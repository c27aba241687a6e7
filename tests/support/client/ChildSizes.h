#pragma once
// The sizes windows open at inside the main window's child area: child windows take the
// whole area, dialogs three quarters of it; both at least 835 x 500.
#include <QSize>
#include <QWidget>
#include <algorithm>

inline QSize FullSize(const QWidget* area) {
    return QSize(std::max(area->width(), 835), std::max(area->height(), 500));
}
inline QSize ChildSize(const QWidget* area) {
    return QSize(std::max(area->width() / 4 * 3, 835), std::max(area->height() / 4 * 3, 500));
}
