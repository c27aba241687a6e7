#pragma once
// MemTable: the in-memory table behind every list, editor and picker of the
// client and behind every reply the server builds. Typed, named columns; a
// current row; edit/insert buffers with post and cancel; a change log of the
// rows that were inserted, modified or deleted since the last load or merge.
//
// A table is either closed (never loaded, or a load failed) or open (possibly
// with no rows). The distinction matters: callers treat a closed table as "no
// answer" and an open empty one as "nothing matched".
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "common/DateTime.h"

namespace qv {

enum class FieldType {
    Int16,
    Int32,
    Int64,
    Float,
    Currency,
    BCD,
    WideString,
    AnsiString,
    Memo,
    WideMemo,
    Date,
    Time,
    DateTime,
    TimeStamp,
    Boolean,
    Blob,
};

bool IsTextType(FieldType t);     // strings and memos
bool IsIntegerType(FieldType t);  // Int16/32/64
bool IsFloatType(FieldType t);    // Float, Currency, BCD
bool IsDateType(FieldType t);     // Date, Time, DateTime, TimeStamp
const char* FieldTypeName(FieldType t);  // the name in the dataset stream ("Int32", "WideString", …)
std::optional<FieldType> FieldTypeFromName(std::string_view name);

struct FieldDef {
    std::string name;
    FieldType type = FieldType::WideString;
    int size = 0;       // maximum length of text fields (0: no limit)
    int precision = 0;  // BCD
    int scale = 0;      // BCD, Currency
    bool readOnly = false;
    bool required = false;
};

struct Blob {
    std::string bytes;
    bool operator==(const Blob&) const = default;
};

// One stored value. Texts are UTF-8. Dates and times are DateTime; Time holds
// only the time of day.
using Value = std::variant<std::monostate, int64_t, double, bool, std::string, DateTime, Blob>;

inline bool IsNull(const Value& v) { return std::holds_alternative<std::monostate>(v); }

enum class RowState { Unchanged, Inserted, Modified, Deleted };
enum class TableState { Inactive, Browse, Edit, Insert };

class MemTable;

// Read and write access to one field of the current row (the edit buffer while
// editing). Conversions follow the text forms of TextForms.h.
class Field {
public:
    Field(MemTable* table, int index) : t_(table), i_(index) {}
    const FieldDef& def() const;
    const std::string& name() const { return def().name; }
    FieldType type() const { return def().type; }
    int index() const { return i_; }

    const Value& value() const;
    bool isNull() const { return IsNull(value()); }
    std::string asString() const;
    int64_t asInteger() const;
    double asFloat() const;
    bool asBoolean() const;
    DateTime asDateTime() const;
    std::string asBytes() const;  // blob bytes (or the text)

    void setValue(Value v);  // converted to the field's type; throws on a value that cannot be
    void setNull() { setValue(Value{}); }
    void setString(std::string_view s);  // parses by type; empty text sets null (non-text fields)
    void setInteger(int64_t v) { setValue(Value{v}); }
    void setFloat(double v) { setValue(Value{v}); }
    void setBoolean(bool v) { setValue(Value{v}); }
    void setDateTime(DateTime v) { setValue(Value{v}); }
    void setBytes(std::string bytes) { setValue(Value{Blob{std::move(bytes)}}); }

private:
    MemTable* t_;
    int i_;
};

class MemTableError : public std::exception {
public:
    explicit MemTableError(std::string msg) : msg_(std::move(msg)) {}
    const char* what() const noexcept override { return msg_.c_str(); }

private:
    std::string msg_;
};

// Observer of a table's rows (the item model uses it). Row numbers are
// positions in the visible view.
class MemTableListener {
public:
    virtual ~MemTableListener() = default;
    virtual void tableReset() {}                   // structure, load, filter, sort, close
    virtual void rowsInserted(int first, int last) {}
    virtual void rowsRemoved(int first, int last) {}
    virtual void rowChanged(int row) {}
    virtual void currentChanged(int row) {}
};

class MemTable {
public:
    struct Row {
        std::vector<Value> cur;
        std::unique_ptr<std::vector<Value>> orig;  // values as loaded, kept once the row is modified or deleted
        RowState state = RowState::Unchanged;
        uint64_t id = 0;   // stable identity within the table
        uint64_t seq = 0;  // order in the change log
    };

    MemTable();
    explicit MemTable(std::string name);
    ~MemTable();
    MemTable(const MemTable&) = delete;
    MemTable& operator=(const MemTable&) = delete;

    const std::string& name() const { return name_; }
    void setName(std::string n) { name_ = std::move(n); }

    // ---- structure ----
    void clearFields();  // closes the table
    int addField(FieldDef def);
    int addField(std::string name, FieldType type, int size = 0);
    int fieldCount() const { return static_cast<int>(fields_.size()); }
    const std::vector<FieldDef>& fieldDefs() const { return fields_; }
    const FieldDef& fieldDef(int i) const { return fields_.at(static_cast<size_t>(i)); }
    int fieldIndex(std::string_view name) const;  // case-insensitive; -1 when absent
    bool hasField(std::string_view name) const { return fieldIndex(name) >= 0; }
    void setReadOnly(std::string_view field, bool ro);

    // ---- state ----
    bool isOpen() const { return state_ != TableState::Inactive; }
    TableState state() const { return state_; }
    void open();   // opens the current structure with no rows
    void close();  // drops rows and the change log, keeps the structure
    void emptyTable();  // open, no rows, empty change log

    // ---- navigation over the visible view ----
    int recordCount() const { return static_cast<int>(view_.size()); }
    bool isEmpty() const { return view_.empty(); }
    int recNo() const { return cur_; }  // 0-based, -1 when there is no row
    bool bof() const { return bof_; }
    bool eof() const { return eof_; }
    void first();
    void last();
    void next();
    void prior();
    bool moveTo(int row);
    // Positions on the first visible row whose fields equal the values (texts
    // compared exactly, numbers by value). Returns false and stays put otherwise.
    bool locate(const std::vector<std::string>& fields, const std::vector<Value>& values);
    int findRow(const std::vector<std::string>& fields, const std::vector<Value>& values) const;

    // ---- field access on the current row ----
    Field field(std::string_view name);  // throws MemTableError for an unknown name
    Field field(int index);
    std::optional<Field> findField(std::string_view name);
    // Direct read of any visible row without moving the current row.
    const Value& valueAt(int row, int field) const;
    std::string textAt(int row, int field) const;
    RowState rowStateAt(int row) const;

    // ---- editing ----
    void append();  // new row at the end, Insert state
    void insert();  // new row before the current one, Insert state
    void edit();
    void post();    // runs beforePost (may throw to refuse), stores, runs afterPost
    void cancel();
    void remove();  // deletes the current row
    // Sets a value of a visible row directly (an in-place grid edit): edit, set, post.
    void setValueAt(int row, int field, Value v);

    std::function<void(MemTable&)> beforePost;
    std::function<void(MemTable&)> afterPost;

    // ---- change log ----
    bool logChanges() const { return logChanges_; }
    void setLogChanges(bool on) { logChanges_ = on; }
    bool hasChanges() const;
    int changeCount() const;
    void mergeChangeLog();  // accept: every row becomes unchanged, deleted rows are dropped
    void cancelUpdates();   // undo every pending change
    // Fills `dest` with this table's structure and its changed rows (inserted,
    // modified, deleted) in change-log order, each keeping its state and original values.
    void copyChangeLogTo(MemTable& dest) const;
    // Every stored row including deleted ones, in storage order (for the change log and the stream).
    const std::vector<std::unique_ptr<Row>>& allRows() const { return rows_; }

    // ---- view: filter and sort, without copying rows ----
    using RowFilter = std::function<bool(const MemTable&, const Row&)>;
    void setFilter(RowFilter f);
    void clearFilter() { setFilter(nullptr); }
    struct SortKey {
        int field;
        bool descending = false;
    };
    void setSort(std::vector<SortKey> keys);
    // "name asc,code desc" style; unknown fields are ignored.
    void setSortText(std::string_view sort);
    void clearSort() { setSort({}); }
    const std::vector<SortKey>& sortKeys() const { return sort_; }

    // ---- copying ----
    void copyStructureFrom(const MemTable& other);  // closes this table
    // Copies other's structure (when replacing) and visible rows as unchanged rows.
    void copyFrom(const MemTable& other, bool append = false);

    // ---- bulk loading (the dataset stream and the server) ----
    // Starts a load: drops rows and change log; the structure stays.
    void beginLoad();
    // Appends one stored row with the given state (values in field order; orig for modified/deleted).
    Row& loadRow(std::vector<Value> cur, RowState state = RowState::Unchanged,
                 std::unique_ptr<std::vector<Value>> orig = nullptr);
    // Ends a load: opens the table, rebuilds the view, positions on the first row.
    void endLoad();
    // Gives up a load: the table ends closed with no rows.
    void abortLoad();

    // ---- bookkeeping for views and listeners ----
    void addListener(MemTableListener* l);
    void removeListener(MemTableListener* l);
    // Suspends listener notifications; endUpdate sends one reset.
    void beginUpdate();
    void endUpdate();

    // Value conversion shared with Field (throws MemTableError when impossible).
    static Value Convert(const FieldDef& def, const Value& v);
    static std::string ValueText(const FieldDef& def, const Value& v);
    static int CompareValues(const Value& a, const Value& b);

private:
    friend class Field;
    const Value& currentValue(int field) const;
    void setCurrentValue(int field, Value v);
    void requireOpen() const;
    void requireBrowse() const;
    void rebuildView();
    void resetAfterViewChange(uint64_t keepId);
    bool rowVisible(const Row& r) const;
    void notifyReset();
    void notifyInserted(int row);
    void notifyRemoved(int row);
    void notifyChanged(int row);
    void setCurrent(int row);
    Row& newRow();

    std::string name_;
    std::vector<FieldDef> fields_;
    std::vector<std::unique_ptr<Row>> rows_;  // storage order, including deleted rows
    std::vector<Row*> view_;                  // visible rows in view order
    TableState state_ = TableState::Inactive;
    int cur_ = -1;
    bool bof_ = true, eof_ = true;
    bool logChanges_ = true;
    uint64_t nextId_ = 1;
    uint64_t nextSeq_ = 1;

    // Edit state: the row being edited or inserted, with its values before the edit.
    Row* editRow_ = nullptr;
    std::vector<Value> editBackup_;
    RowState editBackupState_ = RowState::Unchanged;
    bool editBackupHadOrig_ = false;

    RowFilter filter_;
    std::vector<SortKey> sort_;
    std::vector<MemTableListener*> listeners_;
    int updateDepth_ = 0;
};

}  // namespace qv
