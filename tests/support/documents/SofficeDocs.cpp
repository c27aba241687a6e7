/*
 * Names the texts a converted fixture must show and finds the converted file below
 * QV_DOC_FIXTURES, where "doc" stands for doc/fixture.doc.
 */
#include "tests/support/documents/SofficeDocs.h"

#include <QFileInfo>

namespace qvtest {

QStringList FixtureTexts() {
    return {QStringLiteral("物业管理通知"), QStringLiteral("水费"), QStringLiteral("结算"),
            QStringLiteral("门牌号"), QStringLiteral("A-101"), QStringLiteral("公告栏")};
}

QString SofficeFixture(const QString& ext) {
    const QString path = QStringLiteral(QV_DOC_FIXTURES "/") + ext + QStringLiteral("/fixture.") + ext;
    return QFileInfo::exists(path) ? path : QString();
}

}  // namespace qvtest
