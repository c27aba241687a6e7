/*
 * Holds the registered manager and the menu actions that depend on it in function-local statics,
 * and checks the kind's right before calling the manager. Tracking an action sets its state at
 * once and a later registration updates it, so the two may happen in either order.
 */
#include "client/core/jobs/PicFiles.h"

#include <QAction>
#include <QPointer>
#include <algorithm>
#include <vector>

#include "client/core/jobs/WindowHelpers.h"
#include "client/core/rights/Rights.h"
#include "client/core/session/Globals.h"

namespace qv {

namespace {

PicFilesHook& Hook() {
    static PicFilesHook hook;
    return hook;
}

std::vector<QPointer<QAction>>& Actions() {
    static std::vector<QPointer<QAction>> actions;
    return actions;
}

}  // namespace

void SetPicFilesHook(PicFilesHook hook) {
    Hook() = std::move(hook);
    auto& acts = Actions();
    // A QPointer turns null when its action is destroyed; those entries must go before the loop
    // below dereferences them.
    acts.erase(std::remove_if(acts.begin(), acts.end(), [](const QPointer<QAction>& a) { return a.isNull(); }), acts.end());
    for (auto& a : acts) a->setEnabled(PicFilesAvailable());
}

bool PicFilesAvailable() { return static_cast<bool>(Hook()); }

QString PicFilesRight(int kind) {
    switch (kind) {
        case kPicOwner: return QStringLiteral("0101102");
        case kPicStaff: return QStringLiteral("0100502");
        default: return {};
    }
}

QString PicFilesRefusal(int kind) {
    const QString code = PicFilesRight(kind);
    return code.isEmpty() ? QString() : RightRefusalText(code, RefusalMenuPath::StaffDirectory);
}

void OpenPicFiles(int kind, int masterId, int detailId) {
    const QString code = PicFilesRight(kind);
    if (code.isEmpty()) return;
    // Checked before the hook, so a user without the right sees the refusal even while no manager
    // is registered.
    if (!HasRight({gRoleName, gRightDetail, gDepartmentId}, code)) {
        ShowHint(PicFilesRefusal(kind));
        return;
    }
    if (Hook()) Hook()(kind, masterId, detailId);
}

void TrackPicFilesAction(QAction* action) {
    if (!action) return;
    action->setEnabled(PicFilesAvailable());
    Actions().emplace_back(action);
}

}  // namespace qv
