/*
 * Copies picked rows into the host's tables: one charge item or company into the current line, an
 * owner's values into a struct, or an owner's fixed items into a whole new set of lines. Each line
 * goes through the same steps, into edit or append state, then the fields, then post, because the
 * host may compute or refuse at the post. Source and line fields often differ in name, so the
 * pairs are written out one by one.
 */
#include "client/basedata/pickers/TwoQueryPick.h"

#include "client/platform/model/CellRead.h"
#include "common/MemTable.h"

namespace qv {

namespace {

// A text into a field of the current row; a field the table lacks is left out.
void Put(MemTable& t, const char* field, const QString& text) {
    if (std::optional<Field> f = t.findField(field)) f->setString(text.toStdString());
}

// A negative row stands for no picked row and gives an empty text, so the writers below clear the
// item's fields instead of keeping those of the former item.
QString Text(const MemTable& t, int row, const char* field) { return row < 0 ? QString() : CellText(t, row, field); }

void EditCurrentOrAppend(MemTable& lines) {
    if (lines.isEmpty())
        lines.append();
    else if (lines.state() == TableState::Browse)
        lines.edit();
}

// The table tells its grid of the rebuild once, however it ends.
struct HeldUpdates {
    // Tied to the scope, so endUpdate also runs when a post throws out of the rebuild.
    explicit HeldUpdates(MemTable& t) : t_(t) { t_.beginUpdate(); }
    ~HeldUpdates() { t_.endUpdate(); }
    MemTable& t_;
};

int LineOfChargeItem(const MemTable& lines, const QString& chargeItemId) {
    // Gives the first match, or -1 when no line has the item; ids that differ only in case count
    // as the same.
    for (int r = 0; r < lines.recordCount(); ++r)
        if (CellText(lines, r, line::chargeitemid).compare(chargeItemId, Qt::CaseInsensitive) == 0) return r;
    return -1;
}

}  // namespace

void WriteChargeItemLine(MemTable& lines, const MemTable& items, int row, const QString& today) {
    // The row has to be in edit or insert state before the first Put; a row the host is already
    // editing is used as it stands.
    EditCurrentOrAppend(lines);
    Put(lines, line::chargeitemid, Text(items, row, "chargeitemid"));
    Put(lines, line::by_chargeitemno, Text(items, row, "tablecode"));
    Put(lines, line::by_chargeitemname, Text(items, row, "name"));
    Put(lines, line::by_chargeflag, Text(items, row, "chargeflag"));
    Put(lines, line::by_cycleflag, Text(items, row, "cycleflag"));
    Put(lines, line::startdate, today);
    // Start and end readings are both 0 with quantity 1, whatever the line held before, so
    // readings of a former item do not stay behind.
    Put(lines, line::startqty, QStringLiteral("0"));
    Put(lines, line::endqty, QStringLiteral("0"));
    Put(lines, line::qty, QStringLiteral("1"));
    Put(lines, line::price, Text(items, row, "price"));
    Put(lines, line::by_stepid, Text(items, row, "stepid"));
    Put(lines, line::by_gtflag, Text(items, row, "gtflag"));
    Put(lines, line::by_gtrate, Text(items, row, "gtrate"));
    Put(lines, line::by_dfrate, Text(items, row, "dfrate"));
    Put(lines, line::by_calcformula, Text(items, row, "by_calcformula"));
    lines.post();
}

void WriteCompanyLine(MemTable& lines, const MemTable& companies, int row) {
    EditCurrentOrAppend(lines);
    // Without a picked row the id becomes 0 and the name empty, which clears the line's company.
    if (std::optional<Field> f = lines.findField("companyid"))
        f->setInteger(row < 0 ? 0 : CellInt(companies, row, "companyid"));
    Put(lines, "kh_name", Text(companies, row, "name"));
    lines.post();
}

OwnerPick OwnerPickOf(const MemTable& owners, int row) {
    OwnerPick p;
    // With no row or a closed table the caller gets the defaults: ids 0 and empty texts.
    if (row < 0 || !owners.isOpen()) return p;
    p.houseNo = CellText(owners, row, "tablecode");
    p.houseId = static_cast<int>(CellInt(owners, row, "houseid"));
    p.name = CellText(owners, row, "name");
    p.linkman = CellText(owners, row, "linkman");
    p.phone = CellText(owners, row, "phone");
    p.departmentId = static_cast<int>(CellInt(owners, row, "departmentid"));
    p.department = CellText(owners, row, "by_department");
    // The order is that of OwnerPick::info, and the loop runs over its size, so a value added to
    // one has to be added to the other.
    const char* info[] = {"by_housestatus", "marea", "units", "floors", "qkamt", "yjamt", "ysamt"};
    for (size_t i = 0; i < p.info.size(); ++i) p.info[i] = CellText(owners, row, info[i]);
    return p;
}

void RebuildOwnerLines(MemTable& lines, const MemTable& fixedItems) {
    HeldUpdates held(lines);
    // An unfinished edit or insert is dropped first, so the deleting starts from posted rows only.
    if (lines.state() != TableState::Browse) lines.cancel();
    lines.first();
    while (!lines.isEmpty()) lines.remove();
    if (!fixedItems.isOpen()) return;
    for (int r = 0; r < fixedItems.recordCount(); ++r) {
        const QString id = CellText(fixedItems, r, "chargeitemid");
        // Looks among the lines made so far, the old ones being gone. Items A with 1, B with 1 and
        // A with 2 give two lines: A with 3 and B with 1.
        const int found = LineOfChargeItem(lines, id);
        if (found >= 0) {
            lines.moveTo(found);
            lines.edit();
            const double sum = CellFloat(lines, found, line::qty) + CellFloat(fixedItems, r, "qty");
            if (std::optional<Field> q = lines.findField(line::qty)) q->setFloat(sum);
            // The edit is cancelled before the exception goes on, so the line keeps the quantity
            // it had and the table is not left in edit state.
            try {
                lines.post();
            } catch (...) {
                lines.cancel();
                throw;
            }
            continue;
        }
        lines.append();
        Put(lines, line::chargeitemid, id);
        Put(lines, line::by_chargeitemno, CellText(fixedItems, r, "by_chargeitemno"));
        Put(lines, line::by_chargeitemname, CellText(fixedItems, r, "by_chargeitemname"));
        Put(lines, line::d_remark, CellText(fixedItems, r, "remark"));
        Put(lines, line::by_chargeflag, CellText(fixedItems, r, "by_chargeflag"));
        Put(lines, line::by_cycleflag, CellText(fixedItems, r, "by_cycleflag"));
        const QString end = CellText(fixedItems, r, "enddate");
        const QString start = CellText(fixedItems, r, "startdate");
        // The next charge starts on the day the last one ended, from its last reading.
        if (!end.isEmpty()) {
            Put(lines, line::startdate, end);
            Put(lines, line::enddate, end);
        } else if (!start.isEmpty()) {
            Put(lines, line::startdate, start);
        }
        const QString reading = CellText(fixedItems, r, "endqty");
        // With a last end reading of 120 both fields become 120, so the new line starts with no
        // consumption between them.
        Put(lines, line::startqty, reading);
        Put(lines, line::endqty, reading);
        Put(lines, line::qty, CellText(fixedItems, r, "qty"));
        Put(lines, line::price, CellText(fixedItems, r, "price"));
        // These fields bear the same name in both tables, so one name serves for reading and
        // writing.
        for (const char* f : {line::by_stepid, line::by_gtflag, line::by_gtrate, line::by_dfrate, line::by_calcformula})
            Put(lines, f, CellText(fixedItems, r, f));
        try {
            lines.post();
        } catch (...) {
            // The refused line goes; those posted before stay.
            lines.cancel();
            throw;
        }
    }
}

}  // namespace qv
