#pragma once
// The message windows joined to the program: 短信参数设置 and 发送短信 on the
// ribbon, the bulk composer behind the receipt query's 发送短信 and the
// reminder lists' 发送提醒短信. Called once by the shell's wiring.
class QWidget;

namespace qv {

void RegisterMessageWindows();

// The ribbon's modal commands (the ribbon has checked their rights).
void OpenSmsCfg(QWidget* mainWindow);
void OpenSmsSend(QWidget* mainWindow);

}  // namespace qv
