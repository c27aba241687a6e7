#pragma once
// The property list of the selection: the selected object's, band's or, with
// nothing selected, the page's properties under their captions. A value is
// taken when the cell is left; a refused value comes back as it was and the
// reason goes out through refused().
#include <QWidget>

#include "client/platform/report/designer/ReportDesign.h"

class QLabel;
class QTableWidget;
class QTableWidgetItem;

namespace qv::report {

class PropertyPanel : public QWidget {
    Q_OBJECT
public:
    explicit PropertyPanel(ReportDesign& design, QWidget* parent = nullptr);

    // Rebuilds the list from the design (after a selection change or an edit elsewhere).
    void refresh();
    QTableWidget* table() const { return table_; }
    // The row of a property by its name, or -1.
    int rowOf(const QString& name) const;

signals:
    void edited();  // at once; the list itself is rebuilt a moment later
    void refused(const QString& reason);

private:
    void itemChanged(QTableWidgetItem* item);
    void commit(const QString& name, const QString& value);

    ReportDesign& design_;
    QLabel* title_;
    QTableWidget* table_;
    bool updating_ = false;
};

}  // namespace qv::report
