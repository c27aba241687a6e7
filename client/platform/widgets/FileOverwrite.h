#pragma once
// The one question before a save replaces a file that exists: "文件名已存在，是否覆盖？"
// (询问, 是 and 否, 否 by default). The save dialogs are told not to ask themselves.
class QWidget;

namespace qv {

// True when the user chose to replace the file.
bool ConfirmFileOverwrite(QWidget* parent);

}  // namespace qv
