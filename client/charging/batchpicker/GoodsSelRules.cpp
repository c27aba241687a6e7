/*
 * Contains the picker's logic without its widgets: the SQL conditions for searching and listing,
 * the loading of pictures into fetched rows, and the copying of chosen items into receipt lines.
 * Items are matched by chargeitemid rather than by row number, and a failure while copying comes
 * back as text in PickOutcome instead of as an exception.
 */
#include "client/charging/batchpicker/GoodsSelRules.h"

#include <exception>

#include "client/core/text/TextUtils.h"
#include "common/MemTable.h"

namespace qv {

// "A1" is looked for in number, name, name code and remark. The outer brackets keep the "or" terms
// together when GoodsListCondition appends its "and" clauses.
QString GoodsSearchCondition(const QString& typed) {
    const QString t = QuoteSql(typed);
    if (t.isEmpty()) return QStringLiteral(" 1=1");
    return QStringLiteral(" (a.tablecode like '%") + t + QStringLiteral("%' or ") + QStringLiteral(" (a.name like '%") +
           t + QStringLiteral("%' or a.namecode like '%") + t + QStringLiteral("%') or") +
           QStringLiteral(" a.remark like '%") + t + QStringLiteral("%')");
}

// The parts are joined as they are, so query must not be empty and treeClause must be empty or
// bring its own leading " and". "1=1" with no tree clause gives "1=1 and a.useflag=0".
QString GoodsListCondition(const QString& query, const QString& treeClause) {
    // Items out of use are never offered.
    return query + treeClause + QStringLiteral(" and a.useflag=0");
}

int LoadItemPictures(MemTable& items, const PictureFetch& fetch) {
    if (!items.isOpen() || !items.hasField("picfile")) return 0;
    const int nameField = items.fieldIndex("by_filename");
    int loaded = 0;
    if (nameField >= 0) {
        for (int r = 0; r < items.recordCount(); ++r) {
            const std::string name = items.textAt(r, nameField);
            if (name.empty()) continue;
            try {
                // Fetched before the row enters edit, so a failed request leaves the row untouched
                // and there is nothing to cancel.
                const std::optional<std::string> bytes = fetch(QStringLiteral("s_") + QString::fromStdString(name));
                if (!bytes || bytes->empty()) continue;
                items.moveTo(r);
                items.edit();
                items.field("picfile").setBytes(*bytes);
                items.post();
                ++loaded;
            } catch (...) {
                // One item's picture is not worth the page: it stays without one.
                if (items.state() == TableState::Edit) items.cancel();
            }
        }
    }
    // moveTo has shifted the current record, so the table is put back on its first row.
    items.first();
    return loaded;
}

namespace {

// Looks at the lines as they are now, including those appended earlier in the same run, so a
// repeated key adds just one line. Letter case is ignored.
bool HasLineOf(const MemTable& lines, const std::string& chargeItemId) {
    const int f = lines.fieldIndex("chargeitemid");
    if (f < 0) return false;
    const QString key = QString::fromStdString(chargeItemId);
    for (int r = 0; r < lines.recordCount(); ++r)
        if (QString::fromStdString(lines.textAt(r, f)).compare(key, Qt::CaseInsensitive) == 0) return true;
    return false;
}

// Gives -1 both for an unknown key and for a missing key field; the caller then appends nothing.
int ItemRow(const MemTable& items, const QString& key) {
    const int f = items.fieldIndex("chargeitemid");
    if (f < 0) return -1;
    for (int r = 0; r < items.recordCount(); ++r)
        if (QString::fromStdString(items.textAt(r, f)).compare(key, Qt::CaseInsensitive) == 0) return r;
    return -1;
}

void AppendLine(const MemTable& items, int row, MemTable& lines, const QString& today) {
    auto item = [&](const char* field) { return items.textAt(row, items.fieldIndex(field)); };
    auto itemField = [&](const char* field) {
        // Thrown instead of reading with field index -1. The new line is already in insert state
        // by then, and AppendPickedItems cancels it.
        if (!items.hasField(field)) throw MemTableError(std::string("no field ") + field);
        return item(field);
    };
    lines.append();
    lines.field("chargeitemid").setString(itemField("chargeitemid"));
    lines.field("by_chargeitemno").setString(itemField("tablecode"));
    lines.field("by_chargeitemname").setString(itemField("name"));
    lines.field("by_chargeflag").setString(itemField("chargeflag"));
    lines.field("by_cycleflag").setString(itemField("cycleflag"));
    lines.field("startdate").setString(today.toStdString());
    lines.field("startqty").setString("0");
    lines.field("endqty").setString("0");
    lines.field("qty").setString("1");
    lines.field("price").setString(itemField("price"));
    lines.field("by_stepid").setString(itemField("stepid"));
    lines.field("by_gtflag").setString(itemField("gtflag"));
    lines.field("by_gtrate").setString(itemField("gtrate"));
    lines.field("by_dfrate").setString(itemField("dfrate"));
    lines.field("by_calcformula").setString(itemField("by_calcformula"));
    // Posting comes last so that the table's beforePost sees the complete line, with quantity 1
    // and the item's price, when it computes.
    lines.post();
}

}  // namespace

PickOutcome AppendPickedItems(const MemTable& items, const std::vector<QString>& tickedKeys, MemTable& lines,
                              const QString& today, const std::function<void(size_t i)>& untick) {
    PickOutcome out;
    // Runs from the last key to the first. The test comes before the decrement, so three keys give
    // i = 2, 1, 0, and an empty list never enters the loop despite the unsigned index.
    for (size_t i = tickedKeys.size(); i-- > 0;) {
        try {
            const int row = items.isOpen() && !items.isEmpty() ? ItemRow(items, tickedKeys[i]) : -1;
            if (row >= 0) {
                const std::string id = items.textAt(row, items.fieldIndex("chargeitemid"));
                if (!HasLineOf(lines, id)) {
                    AppendLine(items, row, lines, today);
                    ++out.appended;
                }
            }
            // Also reached for an item that already has a line or is no longer in the table: it is
            // unticked and counted as visited. Three keys with one duplicate give visited 3 and
            // appended 2.
            if (untick) untick(i);
            ++out.visited;
        } catch (const std::exception& e) {
            // Drops the half-filled line. Lines posted earlier in the run stay, and the break
            // leaves the remaining keys untouched.
            if (lines.state() == TableState::Insert || lines.state() == TableState::Edit) lines.cancel();
            out.error = QStringLiteral("操作失败：") + QString::fromUtf8(e.what()) + QStringLiteral("！");
            break;
        }
    }
    return out;
}

}  // namespace qv
