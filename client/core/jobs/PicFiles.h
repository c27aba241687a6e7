#pragma once
// 图文管理: the attachments of an owner (kind 0, right "0101102") or a staff
// member (kind 1, right "0100502"). The attachment manager comes with its own
// subsystem and registers itself here; until then the windows show their
// menu entry disabled. Main thread only.
#include <QString>
#include <functional>

class QAction;

namespace qv {

enum PicFileKind : int { kPicOwner = 0, kPicStaff = 1 };

// Shows the manager of the record modally.
using PicFilesHook = std::function<void(int kind, int masterId, int detailId)>;
void SetPicFilesHook(PicFilesHook hook);
bool PicFilesAvailable();

// The right of the kind ("" for an unknown kind) and its refusal text.
QString PicFilesRight(int kind);
QString PicFilesRefusal(int kind);

// Tests the kind's right (refused: the refusal through ShowHint, nothing else),
// then opens the registered manager; nothing while none is registered.
void OpenPicFiles(int kind, int masterId, int detailId);

// An entry of a window's menu that follows the registration: disabled while no
// manager is registered, enabled as soon as one registers.
void TrackPicFilesAction(QAction* action);

}  // namespace qv
