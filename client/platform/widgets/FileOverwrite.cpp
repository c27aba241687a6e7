/*
 * Asks a modal question and returns true only for Yes; Escape counts as No.
 */
#include "client/platform/widgets/FileOverwrite.h"

#include <QMessageBox>

namespace qv {

bool ConfirmFileOverwrite(QWidget* parent) {
    return QMessageBox::question(parent, QStringLiteral("询问"), QStringLiteral("文件名已存在，是否覆盖？"),
                                 QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes;
}

}  // namespace qv
