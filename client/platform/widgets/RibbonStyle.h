#pragma once
// Look of the ribbon: the blue office colour scheme and its fonts.
#include <QFont>
#include <QString>

namespace qv {

QString RibbonStyleSheet();
// Tabs, group captions and the application button: "Microsoft YaHei UI" 12 px.
QFont RibbonCaptionFont(bool bold = false);
// Button captions: bold Tahoma 12 px.
QFont RibbonButtonFont();

}  // namespace qv
