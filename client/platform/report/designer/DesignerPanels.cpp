/*
 * Fills the designer's two side panels, a tree of data set fields that can be dragged and a
 * function tree with two labels below it. Each tree item carries its data under item roles, and
 * lookups, drags and labels read those roles instead of the shown text. DataTree is refilled
 * through fill(), and a drag passes from mimeData to fieldMimeData, whose payload the canvas
 * recognises by kFieldMimeType. FunctionList is filled once in its constructor, and a change of
 * the current row updates the labels.
 */
#include "client/platform/report/designer/DesignerPanels.h"

#include <QHeaderView>
#include <QLabel>
#include <QMimeData>
#include <QVBoxLayout>

#include "client/platform/report/designer/DesignCanvas.h"
#include "client/platform/report/designer/ReportDesign.h"

namespace qv::report {

namespace {
// The first two roles belong to DataTree items, the other two to FunctionList items. The numbers
// overlap, which does no harm because the two trees share no items.
constexpr int kDataSetRole = Qt::UserRole;
constexpr int kFieldRole = Qt::UserRole + 1;
constexpr int kDeclarationRole = Qt::UserRole;
constexpr int kDescriptionRole = Qt::UserRole + 1;
}  // namespace

DataTree::DataTree(QWidget* parent) : QTreeWidget(parent) {
    setObjectName(QStringLiteral("dataTree"));
    setHeaderHidden(true);
    setDragEnabled(true);
    setDragDropMode(QAbstractItemView::DragOnly);
    setSelectionMode(QAbstractItemView::SingleSelection);
}

// Rebuilds the whole tree. clear() deletes the old items, so pointers obtained earlier from
// fieldItem() are invalid afterwards.
void DataTree::fill(const ReportDataSets& data) {
    clear();
    for (const DataSetFields& ds : DesignDataTree(data)) {
        auto* top = new QTreeWidgetItem(this, {ds.name});
        // Enabled but neither selectable nor draggable: a data set row just groups its fields.
        top->setFlags(Qt::ItemIsEnabled);
        if (ds.fields.isEmpty()) {
            auto* none = new QTreeWidgetItem(top, {QStringLiteral("（没有字段）")});
            // The placeholder row is greyed out and carries no field role, so fieldMimeData()
            // returns nullptr for it.
            none->setFlags(Qt::NoItemFlags);
        }
        for (const QString& f : ds.fields) {
            auto* item = new QTreeWidgetItem(top, {f});
            item->setData(0, kDataSetRole, ds.name);
            item->setData(0, kFieldRole, f);
            item->setToolTip(0, FieldExpression(ds.name, f));
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled);
        }
    }
    expandAll();
}

// Both names must match exactly, including case.
QTreeWidgetItem* DataTree::fieldItem(const QString& dataSet, const QString& field) const {
    for (int i = 0; i < topLevelItemCount(); ++i) {
        QTreeWidgetItem* top = topLevelItem(i);
        if (top->text(0) != dataSet) continue;
        for (int k = 0; k < top->childCount(); ++k)
            if (top->child(k)->data(0, kFieldRole).toString() == field) return top->child(k);
    }
    return nullptr;
}

QStringList DataTree::mimeTypes() const { return {QLatin1String(kFieldMimeType)}; }

QMimeData* DataTree::mimeData(const QList<QTreeWidgetItem*>& items) const {
    // Selection is single, so the first item is the whole drag. Returning nullptr makes Qt start
    // no drag.
    return items.isEmpty() ? nullptr : fieldMimeData(items.first());
}

QMimeData* DataTree::fieldMimeData(const QTreeWidgetItem* it) const {
    // Data set rows have no field role, and a missing role reads as an empty string.
    if (!it || it->data(0, kFieldRole).toString().isEmpty()) return nullptr;
    auto* mime = new QMimeData;
    // Data set and field are joined by a line break as UTF-8, for example "frxDBDataset1\nfield";
    // a receiver has to split at that break.
    mime->setData(QLatin1String(kFieldMimeType),
                  (it->data(0, kDataSetRole).toString() + QLatin1Char('\n') + it->data(0, kFieldRole).toString()).toUtf8());
    // The plain text form lets the field also be dropped where ordinary text is accepted, already
    // written as an expression.
    mime->setText(FieldExpression(it->data(0, kDataSetRole).toString(), it->data(0, kFieldRole).toString()));
    return mime;
}

FunctionList::FunctionList(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    tree_ = new QTreeWidget(this);
    tree_->setObjectName(QStringLiteral("functionTree"));
    tree_->setHeaderHidden(true);
    for (const FunctionCategory& c : DesignFunctionTree()) {
        auto* top = new QTreeWidgetItem(tree_, {c.name});
        top->setFlags(Qt::ItemIsEnabled);
        for (const FunctionInfo& f : c.functions) {
            auto* item = new QTreeWidgetItem(top, {f.declaration});
            item->setData(0, kDeclarationRole, f.declaration);
            item->setData(0, kDescriptionRole, f.description);
            // The bare name sits one role past the description, because the row shows the full
            // declaration; selectFunction() searches by this role.
            item->setData(0, kDescriptionRole + 1, f.name);
            item->setToolTip(0, f.declaration + QLatin1Char('\n') + f.description);
        }
    }
    tree_->expandAll();
    layout->addWidget(tree_, 1);
    declaration_ = new QLabel(this);
    declaration_->setObjectName(QStringLiteral("functionDeclaration"));
    declaration_->setWordWrap(true);
    declaration_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QFont bold = declaration_->font();
    bold.setBold(true);
    declaration_->setFont(bold);
    description_ = new QLabel(this);
    description_->setObjectName(QStringLiteral("functionDescription"));
    description_->setWordWrap(true);
    // Room for a declaration wrapped onto a second line.
    declaration_->setMinimumHeight(declaration_->fontMetrics().lineSpacing() * 2 + 4);
    // Top alignment keeps a one-line declaration at the upper edge of the space reserved for two.
    declaration_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    layout->addWidget(declaration_);
    layout->addWidget(description_);
    // Connected after the tree is filled, so building the rows does not call current().
    connect(tree_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) { current(item); });
}

bool FunctionList::selectFunction(const QString& name) {
    for (int i = 0; i < tree_->topLevelItemCount(); ++i)
        for (int k = 0; k < tree_->topLevelItem(i)->childCount(); ++k) {
            QTreeWidgetItem* item = tree_->topLevelItem(i)->child(k);
            if (item->data(0, kDescriptionRole + 1).toString() == name) {
                // Making the item current fires currentItemChanged, which fills the two labels
                // through current().
                tree_->setCurrentItem(item);
                tree_->scrollToItem(item);
                return true;
            }
        }
    return false;
}

// A null item, or a category row, which has neither role set, leaves both labels empty.
void FunctionList::current(QTreeWidgetItem* item) {
    declaration_->setText(item ? item->data(0, kDeclarationRole).toString() : QString());
    description_->setText(item ? item->data(0, kDescriptionRole).toString() : QString());
}

}  // namespace qv::report
