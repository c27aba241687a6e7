#pragma once
// What every form of the system starts with, in one place.
#include <QString>
#include <Qt>

class QWidget;

namespace qv {

// The form's object name, its caption and the forms' font, Tahoma 9.
void SetUpForm(QWidget* form, const QString& objectName, const QString& caption);

// A list window opened as a dialog: caption, system menu, close and maximise boxes.
inline constexpr Qt::WindowFlags kListDialogFlags = Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                                                    Qt::WindowCloseButtonHint | Qt::WindowMaximizeButtonHint;

}  // namespace qv
