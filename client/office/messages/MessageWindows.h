#pragma once
// The ribbon's modal message commands 短信参数设置 and 发送短信 (the ribbon has
// checked their rights).
class QWidget;

namespace qv {

void OpenSmsCfg(QWidget* mainWindow);
void OpenSmsSend(QWidget* mainWindow);

}  // namespace qv
