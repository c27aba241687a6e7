#pragma once
// The side panels of the designer: the data tree (the five data sets with
// their fields, dragged into a band as [frxDBDataset1."field"]) and the
// function list (categories, then functions; the selected one's declaration
// and description below).
#include <QTreeWidget>

#include "client/platform/report/ReportData.h"

class QLabel;

namespace qv::report {

class DataTree : public QTreeWidget {
    Q_OBJECT
public:
    explicit DataTree(QWidget* parent = nullptr);
    void fill(const ReportDataSets& data);
    // The item of a field, or nullptr.
    QTreeWidgetItem* fieldItem(const QString& dataSet, const QString& field) const;
    // What dragging the item carries (nullptr for a data set's own row).
    QMimeData* fieldMimeData(const QTreeWidgetItem* item) const;

protected:
    QMimeData* mimeData(const QList<QTreeWidgetItem*>& items) const override;
    QStringList mimeTypes() const override;
};

class FunctionList : public QWidget {
    Q_OBJECT
public:
    explicit FunctionList(QWidget* parent = nullptr);
    QTreeWidget* tree() const { return tree_; }
    QLabel* declaration() const { return declaration_; }
    QLabel* description() const { return description_; }
    // Selects the function by name (for looking at one); false when it is not listed.
    bool selectFunction(const QString& name);

private:
    void current(QTreeWidgetItem* item);
    QTreeWidget* tree_;
    QLabel* declaration_;
    QLabel* description_;
};

}  // namespace qv::report
