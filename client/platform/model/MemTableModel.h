#pragma once
// A Qt item model over a MemTable, for grids. One row per visible row of the
// table, one column per field. A bulk load resets the model once.
#include <QAbstractTableModel>
#include <QString>

#include "common/MemTable.h"

namespace qv {

QString ToQString(const std::string& s);
std::string FromQString(const QString& s);
// The value as a QVariant of the natural Qt type (null → invalid QVariant).
QVariant ValueToVariant(const FieldDef& def, const Value& v);
Value VariantToValue(const QVariant& v);

class MemTableModel : public QAbstractTableModel, private MemTableListener {
    Q_OBJECT
public:
    explicit MemTableModel(MemTable* table, QObject* parent = nullptr);
    ~MemTableModel() override;

    MemTable* table() const { return table_; }
    // Detaches from the table (for a table that dies before the model).
    void detach();

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    int fieldIndex(const QString& name) const;
    // Error text of the last refused setData (beforePost or a bad value), empty when it worked.
    QString lastError() const { return lastError_; }

    // Role carrying the raw field value as a QVariant (dates as QDate/QDateTime).
    static constexpr int RawValueRole = Qt::UserRole + 1;

signals:
    void loaded();                 // the table was loaded, filtered, sorted or closed
    void rowAppended(int row);
    void rowPosted(int row);
    void rowDeleted(int row);
    void currentRowChanged(int row);

private:
    void tableReset() override;
    void rowsInserted(int first, int last) override;
    void rowsRemoved(int first, int last) override;
    void rowChanged(int row) override;
    void currentChanged(int row) override;

    MemTable* table_;
    QString lastError_;
};

}  // namespace qv
