#include "client/core/oplog/OpLogLogic.h"

namespace qv {

QString OpLogCondition(int recordId, int logFlag) {
    return QStringLiteral("billid=") + QString::number(recordId) + QStringLiteral(" and logflag=") +
           QString::number(logFlag);
}

std::vector<GridColumnSpec> OpLogColumns() {
    auto col = [](const char* field, const QString& caption, int width) {
        GridColumnSpec c;
        c.field = QString::fromLatin1(field);
        c.caption = caption;
        c.width = width;
        c.readOnly = true;
        return c;
    };
    std::vector<GridColumnSpec> cols;
    GridColumnSpec source = col("loginflag", QStringLiteral("类型"), 90);
    source.editor = EditorKind::ImageCombo;
    source.imageItems = {{QVariant(0), QStringLiteral("电脑端"), 0}, {QVariant(1), QStringLiteral("手机端"), 1}};
    cols.push_back(source);
    cols.push_back(col("by_op", QStringLiteral("操作员"), 90));
    cols.push_back(col("opdate", QStringLiteral("操作时间"), 150));
    cols.push_back(col("billcode", QStringLiteral("单据编号"), 150));
    cols.push_back(col("opcontent", QStringLiteral("事件"), 400));
    for (size_t i = 0; i < cols.size(); ++i) cols[i].order = static_cast<int>(i);
    return cols;
}

}  // namespace qv
