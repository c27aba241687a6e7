/*
 * Shows the properties of the selected object, or else of the selected band, or else of the page,
 * in a two-column table, and writes edits back to the design. refresh() rebuilds the table from
 * the design. Edits arrive through itemChanged() for text and check cells or through a combo box's
 * signal, and both end in commit(). commit() then schedules another refresh, so the table shows
 * what the design really holds. The updating_ flag is set while refresh() fills cells, so that its
 * own changes are not taken for edits.
 */
#include "client/platform/report/designer/PropertyPanel.h"

#include <QComboBox>
#include <QHash>
#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "client/platform/report/BarcodeRender.h"
#include "client/platform/report/ObjectProperties.h"

namespace qv::report {

namespace {

// The choice values are the file's words; the list shows them in Chinese.
QString ChoiceCaption(const QString& v) {
    // Built once, on the first call. Several properties share these words, so a word has one
    // caption wherever it occurs.
    static const QHash<QString, QString> names = {
        {QStringLiteral("left"), QStringLiteral("左对齐")},       {QStringLiteral("center"), QStringLiteral("居中")},
        {QStringLiteral("right"), QStringLiteral("右对齐")},      {QStringLiteral("justify"), QStringLiteral("两端对齐")},
        {QStringLiteral("top"), QStringLiteral("顶端")},          {QStringLiteral("bottom"), QStringLiteral("底端")},
        {QStringLiteral("solid"), QStringLiteral("实线")},        {QStringLiteral("dash"), QStringLiteral("虚线")},
        {QStringLiteral("dot"), QStringLiteral("点线")},          {QStringLiteral("rectangle"), QStringLiteral("矩形")},
        {QStringLiteral("roundRect"), QStringLiteral("圆角矩形")}, {QStringLiteral("ellipse"), QStringLiteral("椭圆")},
        {QStringLiteral("stretch"), QStringLiteral("拉伸填满")},  {QStringLiteral("keepAspect"), QStringLiteral("保持比例")},
        {QStringLiteral("none"), QStringLiteral("无")},           {QStringLiteral("number"), QStringLiteral("数字")},
        {QStringLiteral("date"), QStringLiteral("日期")},         {QStringLiteral("tick"), QStringLiteral("勾")},
        {QStringLiteral("cross"), QStringLiteral("叉")},
    };
    // A word without an entry, such as a data set name, is shown as it is.
    return names.value(v, v);
}

// Positions and sizes are edited in millimetres; the caption says so.
QString Caption(const PropertyInfo& info, bool object) {
    // These properties get the unit appended to their own caption, whether they belong to an
    // object, a band or the page.
    static const QStringList mm = {QStringLiteral("width"),      QStringLiteral("height"),     QStringLiteral("frameWidth"),
                                   QStringLiteral("lineWidth"),  QStringLiteral("padding"),    QStringLiteral("marginLeft"),
                                   QStringLiteral("marginTop"),  QStringLiteral("marginRight"), QStringLiteral("marginBottom")};
    // For an object, "left" and "top" get a fixed caption with the unit; elsewhere they keep the
    // caption from the property list.
    if (object && info.name == QLatin1String("left")) return QStringLiteral("左（毫米）");
    if (object && info.name == QLatin1String("top")) return QStringLiteral("上（毫米）");
    if (mm.contains(info.name)) return info.caption + QStringLiteral("（毫米）");
    return info.caption;
}

}  // namespace

PropertyPanel::PropertyPanel(ReportDesign& design, QWidget* parent) : QWidget(parent), design_(design) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    title_ = new QLabel(this);
    title_->setObjectName(QStringLiteral("propertyTitle"));
    layout->addWidget(title_);
    table_ = new QTableWidget(0, 2, this);
    table_->setObjectName(QStringLiteral("propertyTable"));
    table_->setHorizontalHeaderLabels({QStringLiteral("属性"), QStringLiteral("值")});
    table_->verticalHeader()->hide();
    table_->verticalHeader()->setDefaultSectionSize(22);
    table_->horizontalHeader()->setStretchLastSection(true);
    table_->setColumnWidth(0, 110);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                            QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked);
    layout->addWidget(table_);
    // Connected before the first refresh(), which is harmless because refresh() sets updating_
    // before it touches a cell.
    connect(table_, &QTableWidget::itemChanged, this, &PropertyPanel::itemChanged);
    refresh();
}

// Finds a row by the property name stored in the caption cell, not by the caption shown; -1 if the
// current selection has no such property.
int PropertyPanel::rowOf(const QString& name) const {
    for (int r = 0; r < table_->rowCount(); ++r)
        if (table_->item(r, 0) && table_->item(r, 0)->data(Qt::UserRole).toString() == name) return r;
    return -1;
}

// Rebuilds everything, so items, combo boxes and row numbers from before the call must not be
// kept. An object takes precedence over a band, and with neither selected the page is shown.
void PropertyPanel::refresh() {
    updating_ = true;
    std::vector<PropertyInfo> list;
    if (const ReportObject* o = design_.selectedObject()) {
        list = ObjectPropertyList(o->kind);
        title_->setText(QStringLiteral("%1 %2").arg(ObjectKindCaption(o->kind), o->name));
    } else if (const Band* b = design_.selectedBand()) {
        list = BandPropertyList(b->type);
        title_->setText(QStringLiteral("%1带 %2").arg(BandCaption(b->type), b->name));
    } else {
        list = PagePropertyList();
        title_->setText(QStringLiteral("页面"));
    }
    table_->setRowCount(0);  // drops the choice boxes of the previous selection too
    table_->setRowCount(static_cast<int>(list.size()));
    for (int r = 0; r < static_cast<int>(list.size()); ++r) {
        const PropertyInfo& info = list[r];
        QString value;
        design_.property(info.name, value);
        auto* caption = new QTableWidgetItem(Caption(info, design_.selectedObject() != nullptr));
        caption->setFlags(Qt::ItemIsEnabled);
        // The property's internal name travels with the row; rowOf() and itemChanged() read it
        // back from here.
        caption->setData(Qt::UserRole, info.name);
        caption->setToolTip(info.name);
        table_->setItem(r, 0, caption);
        QStringList choices = info.choices;
        // Bar code types come from the renderer's own list, replacing whatever choices the
        // property declares.
        if (info.name == QLatin1String("barType")) choices = BarcodeTypeNames();
        // Data set names are added after the property's own choices, which stay at the top.
        if (info.name == QLatin1String("dataset"))
            for (int i = 1; i <= kDataSetCount; ++i) choices << DataSetName(i);
        if (!choices.isEmpty()) {
            auto* box = new QComboBox(table_);
            // The box shows the caption but stores the file's word as item data, and that word is
            // what gets committed.
            for (const QString& c : choices) box->addItem(ChoiceCaption(c), c);
            int at = -1;
            // Case is ignored, so a stored "Center" selects the entry "center". The loop stops at
            // the first match.
            for (int i = 0; i < box->count() && at < 0; ++i)
                if (box->itemData(i).toString().compare(value, Qt::CaseInsensitive) == 0) at = i;
            // A value outside the list is added as an extra entry, so the box shows the real value
            // instead of a wrong choice. With three choices it becomes index 3, which count() - 1
            // then selects.
            if (at < 0) box->addItem(value, value);
            box->setCurrentIndex(at < 0 ? box->count() - 1 : at);
            // The handler outlives this loop and the local list that info refers to, so it needs
            // its own copy of the name.
            const QString name = info.name;
            connect(box, &QComboBox::currentIndexChanged, this, [this, name, box](int index) {
                if (!updating_) commit(name, box->itemData(index).toString());
            });
            // The item beneath the box holds the raw value and is not editable, so the box is the
            // way to change it.
            table_->setItem(r, 1, new QTableWidgetItem(value));
            table_->item(r, 1)->setFlags(Qt::ItemIsEnabled);
            // The table takes ownership of the box and deletes it when the rows are dropped.
            table_->setCellWidget(r, 1, box);
        } else if (info.type == PropertyType::Bool) {
            auto* item = new QTableWidgetItem;
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
            // "1" means checked; other values, including an empty one, show as unchecked.
            // itemChanged() writes the same "1" and "0" back.
            item->setCheckState(value == QLatin1String("1") ? Qt::Checked : Qt::Unchecked);
            table_->setItem(r, 1, item);
        } else {
            auto* item = new QTableWidgetItem(value);
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsEditable | Qt::ItemIsSelectable);
            table_->setItem(r, 1, item);
        }
    }
    // From here on cell changes count as user edits again.
    updating_ = false;
}

void PropertyPanel::itemChanged(QTableWidgetItem* item) {
    // The signal also fires for caption cells and while refresh() fills the table; neither is an
    // edit.
    if (updating_ || item->column() != 1) return;
    const QTableWidgetItem* caption = table_->item(item->row(), 0);
    if (!caption) return;
    const QString name = caption->data(Qt::UserRole).toString();
    // The checkable flag, set in refresh() just for Bool rows, decides whether the check state or
    // the text is the value.
    const QString value = item->flags() & Qt::ItemIsUserCheckable
                              ? QString(item->checkState() == Qt::Checked ? QStringLiteral("1") : QStringLiteral("0"))
                              : item->text();
    commit(name, value);
}

// Both edit paths end here. The design decides whether the value is accepted; edited() is emitted
// at once, while the rebuild waits for the event loop.
void PropertyPanel::commit(const QString& name, const QString& value) {
    const bool ok = design_.setProperty(name, value);
    // Copied now, because a handler of edited() or a later step could change the design's last
    // error before the delayed call runs.
    const QString reason = design_.lastError();
    if (ok) emit edited();
    // The list is rebuilt, and a refusal shown, after the editor that sent
    // the value has finished with its cell.
    QTimer::singleShot(0, this, [this, ok, reason] {
        // The rebuild comes first, so a refused value is already replaced by the design's current
        // one when refused() is handled.
        refresh();
        if (!ok) emit refused(reason);
    });
}

}  // namespace qv::report
