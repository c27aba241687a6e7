/*
 * Names and captions a form and sets its font, which children without their own font inherit.
 */
#include "client/platform/widgets/FormFrame.h"

#include <QFont>
#include <QWidget>

namespace qv {

void SetUpForm(QWidget* form, const QString& objectName, const QString& caption) {
    form->setObjectName(objectName);
    form->setWindowTitle(caption);
    QFont f(QStringLiteral("Tahoma"));
    f.setPointSize(9);
    form->setFont(f);
}

}  // namespace qv
