/*
 * Turns stored layout rows into the column descriptions a grid is built from, along with the field
 * list and the group field. BuildGridLayout reads each row by column name through RowReader, which
 * hides missing columns, nulls and differing value types behind defaults. ApplyStandardItems is a
 * separate later step: it needs finished columns, because it picks value lists by their field name
 * and editor kind.
 */
#include "client/core/layouts/GridColumnBuilder.h"

#include <QStringList>

#include "client/core/session/Globals.h"
#include "common/MemTable.h"
#include "client/platform/model/MemTableModel.h"
#include "common/TextForms.h"

namespace qv {

namespace {

// Layout columns are read by name; a column the table lacks reads as its default.
struct RowReader {
    // Held by reference, so a reader is valid only while the table exists and row is a valid
    // index.
    const MemTable& t;
    int row;

    // A missing column and a null value both give nullptr, so callers need one check for the two
    // cases.
    const Value* value(const char* name) const {
        const int f = t.fieldIndex(name);
        if (f < 0) return nullptr;
        const Value& v = t.valueAt(row, f);
        return IsNull(v) ? nullptr : &v;
    }
    QString text(const char* name) const {
        const int f = t.fieldIndex(name);
        return f < 0 ? QString() : ToQString(t.textAt(row, f));
    }
    // Accepts whichever type the column arrived in: 90, 90.7 and the text "90" all give 90. Null
    // or text that is not a number gives the fallback.
    int integer(const char* name, int fallback = 0) const {
        const Value* v = value(name);
        if (!v) return fallback;
        if (auto n = std::get_if<int64_t>(v)) return static_cast<int>(*n);
        if (auto d = std::get_if<double>(v)) return static_cast<int>(*d);
        if (auto b = std::get_if<bool>(v)) return *b ? 1 : 0;
        if (auto s = std::get_if<std::string>(v)) return static_cast<int>(ParseInt(*s).value_or(fallback));
        return fallback;
    }
    bool flag(const char* name) const {
        const Value* v = value(name);
        if (!v) return false;
        if (auto b = std::get_if<bool>(v)) return *b;
        if (auto s = std::get_if<std::string>(v)) {
            // Text is tried as a boolean word first and then as a number, where anything but 0 is
            // true; unreadable text is false.
            if (auto b = ParseBool(*s)) return *b;
            return ParseInt(*s).value_or(0) != 0;
        }
        return integer(name) != 0;
    }
};

SummarySpec Summary(int kindCode, int positionCode, const QString& format) {
    return SummarySpec{FooterKindFromCode(kindCode), FooterPositionFromCode(positionCode), format};
}

// Skips empty names, so the list never gets a doubled or trailing comma from a row without a
// second field.
void AppendField(QString& list, const QString& field) {
    if (field.isEmpty()) return;
    if (!list.isEmpty()) list += u',';
    list += field;
}

// An item's value is its position in the list, so reordering the names changes which stored code
// shows which text. Image -1 stands for none.
std::vector<ImageComboItem> NamedItems(const QStringList& names) {
    std::vector<ImageComboItem> items;
    for (int i = 0; i < names.size(); ++i) items.push_back({QVariant(i), names.at(i), -1});
    return items;
}

}  // namespace

GridLayout BuildGridLayout(const MemTable& rows, const QString& keyFields, bool grouping) {
    GridLayout out;
    out.fieldList = keyFields;
    // Lets the caller tell a closed table from an open one that has no rows; both give no columns.
    out.rowsRead = rows.isOpen();
    if (!rows.isOpen()) return out;
    bool summarySoFar = false;
    bool firstHasOwnSummary = false;
    for (int r = 0; r < rows.recordCount(); ++r) {
        const RowReader row{rows, r};
        // Without an m_showflag column every row is shown; where the column exists, a null in it
        // hides the row.
        if (rows.fieldIndex("m_showflag") >= 0 && !row.flag("m_showflag")) continue;
        GridColumnSpec c;
        c.field = row.text("s_truecolname");
        c.caption = row.text("m_colcaption");
        c.width = row.integer("m_colwidth", 100);
        // Numbered by shown columns, not by rows: if the second of three rows is hidden, the
        // others get 0 and 1.
        c.order = static_cast<int>(out.columns.size());
        c.readOnly = row.flag("d_readonly");
        c.editor = EditorKindFromCode(row.integer("d_colproperties"));
        const QString format = row.text("d_coldisplayformat");
        if (c.editor == EditorKind::Currency) {
            c.decimals = row.integer("d_decimalplaces", 2);
            c.displayFormat = format;
        }
        if (c.editor == EditorKind::Popup) c.popupIndex = row.integer("d_popupcontrolflag");
        if (row.flag("d_groupfooter")) {
            c.groupSummary = Summary(row.integer("d_groupfooterkind"), row.integer("d_groupfooterposition"), format);
            summarySoFar = true;
        }
        if (row.flag("d_footer")) {
            c.footer = Summary(row.integer("d_totalfooterkind"), row.integer("d_totalfooterposition"), format);
            summarySoFar = true;
        }
        // Runs only while no column has been stored, so it records whether the first shown column
        // has a group or total summary. Summaries of later columns no longer affect it.
        if (out.columns.empty()) firstHasOwnSummary = summarySoFar;
        // The first shown column marked for grouping wins; later marks are ignored.
        if (out.groupField.isEmpty() && row.flag("d_group")) out.groupField = c.field;
        // With key "id", field "name" and second field "by_name" the list becomes
        // "id,name,by_name".
        AppendField(out.fieldList, c.field);
        AppendField(out.fieldList, row.text("s_bycolname"));
        // The move empties c, so everything that reads c.field has to come before it.
        out.columns.push_back(std::move(c));
    }
    if (!out.columns.empty() && !firstHasOwnSummary) ApplyFirstColumnCaptions(out.columns, grouping);
    return out;
}

void ApplyStandardItems(std::vector<GridColumnSpec>& columns, int billStateImage0, int printImage0) {
    for (GridColumnSpec& c : columns) {
        // Only image combo columns get a list; the same field shown with another editor is left as
        // it is.
        if (c.editor != EditorKind::ImageCombo) continue;
        const QString f = c.field.toLower();
        if (f == QLatin1String("chargeflag") || f == QLatin1String("by_chargeflag")) {
            c.imageItems = NamedItems(ChargeFlagNames);
        } else if (f == QLatin1String("cycleflag") || f == QLatin1String("by_cycleflag")) {
            c.imageItems = NamedItems(CycleFlagNames);
        } else if (f == QLatin1String("gtflag") || f == QLatin1String("by_gtflag")) {
            c.imageItems = NamedItems(GtFlagNames);
        } else if (f == QLatin1String("billstate")) {
            const QStringList states{QStringLiteral("待审核"), QStringLiteral("已审核"), QStringLiteral("已作废")};
            c.imageItems = NamedItems(states);
            // The three states use consecutive images: a first index of 5 gives 5, 6 and 7, while
            // a negative one gives -1 for all.
            for (int i = 0; i < 3; ++i) c.imageItems[static_cast<size_t>(i)].imageIndex = billStateImage0 < 0 ? -1 : billStateImage0 + i;
        } else if (f == QLatin1String("printqty")) {
            // Only the value 0 has an entry here; other quantities have no text of their own in
            // the list.
            c.imageItems = {{QVariant(0), QStringLiteral("待打印"), printImage0 < 0 ? -1 : printImage0}};
        } else {
            // An unknown field keeps its items and skips the showDescriptions line below.
            continue;
        }
        c.showDescriptions = true;
    }
}

}  // namespace qv
