/*
 * Holds one replaceable editor function and the controls that depend on it, so that registering or
 * removing the editor switches them all at once.
 */
#include "client/charging/batchpicker/GoodsSelEditorHook.h"

#include <QObject>
#include <QPointer>
#include <QVariant>
#include <algorithm>
#include <vector>

namespace qv {

namespace {

// Created on first use, so registration works even during another unit's static initialisation.
GoodsSelEditorHook& Hook() {
    static GoodsSelEditorHook hook;
    return hook;
}

// QPointer turns null when its object is deleted, so closed pickers leave no dangling entries.
std::vector<QPointer<QObject>>& Controls() {
    static std::vector<QPointer<QObject>> controls;
    return controls;
}

}  // namespace

void SetGoodsSelEditorHook(GoodsSelEditorHook hook) {
    // Stored first, because GoodsSelEditorAvailable below reads it.
    Hook() = std::move(hook);
    auto& c = Controls();
    c.erase(std::remove_if(c.begin(), c.end(), [](const QPointer<QObject>& o) { return o.isNull(); }), c.end());
    // Widgets and actions both carry "enabled".
    for (auto& o : c) o->setProperty("enabled", GoodsSelEditorAvailable());
}

bool GoodsSelEditorAvailable() { return static_cast<bool>(Hook()); }

bool OpenGoodsSelEditor(QWidget* owner, DataGrid* target, const GoodsSelEditorRequest& r) {
    if (!Hook()) return false;
    // A copy: the editor may register again while it is open.
    const GoodsSelEditorHook open = Hook();
    return open(owner, target, r);
}

void TrackGoodsSelEditorControl(QObject* control) {
    if (!control) return;
    control->setProperty("enabled", GoodsSelEditorAvailable());
    Controls().emplace_back(control);
}

}  // namespace qv
