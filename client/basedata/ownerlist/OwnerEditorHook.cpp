/*
 * Holds the registered owner editor and the controls that depend on it. Controls may be tracked
 * before or after registration: tracking sets the current state, and each registration updates the
 * living controls.
 */
#include "client/basedata/ownerlist/OwnerEditorHook.h"

#include <QPointer>
#include <QWidget>
#include <algorithm>
#include <vector>

namespace qv {

namespace {

OwnerEditorHook& Hook() {
    static OwnerEditorHook hook;
    return hook;
}

std::vector<QPointer<QWidget>>& Controls() {
    static std::vector<QPointer<QWidget>> controls;
    return controls;
}

}  // namespace

void SetOwnerEditorHook(OwnerEditorHook hook) {
    Hook() = std::move(hook);
    auto& c = Controls();
    // QPointer turns null when its widget is deleted, so controls of closed windows are removed
    // here before the rest are touched.
    c.erase(std::remove_if(c.begin(), c.end(), [](const QPointer<QWidget>& w) { return w.isNull(); }), c.end());
    for (auto& w : c) w->setEnabled(OwnerEditorAvailable());
}

bool OwnerEditorAvailable() { return static_cast<bool>(Hook()); }

bool OpenOwnerEditor(QWidget* owner, DataGrid* target, int openMode, const OwnerPresets& presets) {
    if (!Hook()) return false;
    return Hook()(owner, target, openMode, presets);
}

void TrackOwnerEditorControl(QWidget* control) {
    if (!control) return;
    control->setEnabled(OwnerEditorAvailable());
    Controls().emplace_back(control);
}

}  // namespace qv
