/*
 * Saves the detail rows that a client sends along with a master record, in two phases.
 * PrepareDetailChanges parses the posted text against the catalog without a connection and yields
 * typed columns, values and conditions. ApplyDetailChanges then checks these against the stored
 * rows and writes edits, deletes and inserts, in this order. The MasterDetailPair supplies the
 * rules for both. Each phase stops at its first error, and no transaction is opened here, so the
 * caller must hold one to undo rows written before a failure.
 */
#include "server/methods/MasterDetailRows.h"

#include "common/TextForms.h"
#include "server/methods/ValueCoercion.h"
#include "server/methods/WriteSupport.h"

namespace qv::server {

namespace {

// The result of find is dereferenced unchecked: pair.detail must name a table of the account
// catalog.
const TableDef& DetailDef(const MasterDetailPair& pair) { return *Catalog::Account().find(pair.detail); }

TableUse DetailUse(const MasterDetailPair& pair) {
    TableUse t;
    t.def = &DetailDef(pair);
    return t;
}

// The columns the row decides; the key, the master reference and the server's columns are
// left to the server.
bool RowDecides(const MasterDetailPair& pair, const TableDef& def, const ColumnDef& c) {
    // Names are compared without regard to case, but the set is searched with the lower-case name,
    // so serverDetailColumns must hold lower-case entries.
    return !c.key && !EqualsIgnoreCase(c.name, def.key()) && !EqualsIgnoreCase(c.name, pair.ownerColumn) &&
           !pair.serverDetailColumns.count(ToLowerAscii(c.name));
}

std::string ServerColumnText(const std::string& column) { return "字段【" + column + "】由服务器设定，不能修改！"; }

// Names and values are two separate lists paired by position, so their counts must agree before
// any pair is read.
Status PrepareInsert(const MasterDetailPair& pair, const DetailInsert& row, DetailChanges::Insert* out) {
    const TableDef& def = DetailDef(pair);
    // row.key holds the name of the key column, not a key value; the new row gets no key from the
    // client.
    if (!EqualsIgnoreCase(Trim(row.key), def.key()))
        return Status::Error("明细行的主键字段【" + row.key + "】不正确！");
    std::vector<std::string> names;
    if (Status s = sql::ParseColumnList(row.columns, &names); !s) return s;
    std::vector<sql::SqlValue> raw;
    if (Status s = sql::ParseValueList(row.values, false, &raw); !s) return s;
    if (raw.size() != names.size()) return Status::Error("明细行的字段与数据的个数不一致！");
    for (size_t i = 0; i < names.size(); ++i) {
        const ColumnDef* c = def.visibleColumn(names[i]);
        if (!c) return Status::Error("字段【" + names[i] + "】不存在！");
        if (!RowDecides(pair, def, *c)) {
            const bool keyOrOwner =
                c->key || EqualsIgnoreCase(c->name, def.key()) || EqualsIgnoreCase(c->name, pair.ownerColumn);
            // Only the key and the master reference can be refused, and only if the pair asks for
            // it. Any other server column is dropped without a word, with its value.
            if (pair.refuseKeysInInserts && keyOrOwner) return Status::Error(ServerColumnText(c->name));
            continue;
        }
        sql::SqlValue v;
        if (Status s = CoerceForColumn(*c, raw[i], &v); !s) return s;
        out->cols.push_back(c);
        out->values.push_back(std::move(v));
    }
    // Only translated here. The test runs in ApplyDetailChanges, when the edits and deletes of the
    // same save are already done.
    if (Status s = TranslateCondition(row.duplicateTest, DetailUse(pair), Catalog::Account(), &out->test); !s)
        return s;
    out->caption = row.caption;
    return Status::Ok();
}

Status PrepareEdit(const MasterDetailPair& pair, const DetailEdit& row, DetailChanges::Edit* out) {
    const TableDef& def = DetailDef(pair);
    if (Status s = ParseRowKey(row.row, def.key(), &out->id); !s) return s;
    // The second condition is optional, but if given it must name the same row: 12 in the first
    // and 13 in the second is refused.
    if (!Trim(row.row2).empty()) {
        int64_t again = 0;
        if (Status s = ParseRowKey(row.row2, def.key(), &again); !s) return s;
        if (again != out->id) return Status::Error("明细行的条件不一致：" + row.row + " / " + row.row2);
    }
    sql::SetList set;
    if (Status s = sql::ParseSetList(row.set, &set); !s) return s;
    for (const auto& item : set.items) {
        const ColumnDef* c = def.visibleColumn(item.column);
        if (!c) return Status::Error("字段【" + item.column + "】不存在！");
        // The value is later laid over the stored row for the checks, which needs a constant and
        // not a step relative to the old value.
        if (item.increment) return Status::Error("字段【" + item.column + "】只能设为常量！");
        sql::SqlValue v;
        if (Status s = CoerceForColumn(*c, item.value, &v); !s) return s;
        if (c->key || EqualsIgnoreCase(c->name, def.key())) {
            // The client sends only the columns after the key; a key that names another row moves nothing.
            if (ValueText(v) != std::to_string(out->id)) return Status::Error(ServerColumnText(c->name));
            continue;
        }
        if (EqualsIgnoreCase(c->name, pair.ownerColumn)) {
            // Kept apart from the columns to write: the open master is not known in this phase, so
            // ApplyDetailChanges compares it and the update never contains it.
            out->setsOwner = true;
            out->owner = v;
            continue;
        }
        if (!RowDecides(pair, def, *c)) continue;
        out->cols.push_back(c);
        out->values.push_back(std::move(v));
    }
    if (Status s = TranslateCondition(row.duplicateTest, DetailUse(pair), Catalog::Account(), &out->test); !s)
        return s;
    // The row's own condition, handed to the duplicate test so that the edited row does not count
    // as its own duplicate.
    if (Status s = TranslateCondition(row.row, DetailUse(pair), Catalog::Account(), &out->self); !s)
        return s;
    return Status::Ok();
}

// The column's declared type decides the value's type. OwnerOf relies on this: it accepts an
// int64_t only.
sql::SqlValue StoredValue(Stmt& s, int i, const ColumnDef& c) {
    if (s.isNull(i)) return {};
    if (c.type == FieldType::Boolean || IsIntegerType(c.type)) return s.int64(i);
    if (IsFloatType(c.type)) return s.real(i);
    return s.text(i);
}

// The stored row of the key; *found false when there is none.
Status LoadStoredRow(Connection& c, const TableDef& def, int64_t id, DetailRowValues* out, bool* found) {
    std::string cols;
    // Selected in catalog order, so that result column i belongs to def.columns[i] below.
    for (const auto& col : def.columns) cols += (cols.empty() ? "" : ", ") + sql::SqlIdent(col.name);
    Stmt s(c, "SELECT " + cols + " FROM " + def.name + " WHERE " + sql::SqlIdent(def.key()) + " = ?");
    if (!s.ok()) return Status::Error(s.error());
    s.bind(1, id);
    *found = s.step();
    // A step without a row means either no such key or a failed read; only the error text tells
    // them apart.
    if (!*found) return s.error().empty() ? Status::Ok() : Status::Error(s.error());
    for (size_t i = 0; i < def.columns.size(); ++i)
        (*out)[def.columns[i].name] = StoredValue(s, static_cast<int>(i), def.columns[i]);
    return Status::Ok();
}

int64_t OwnerOf(const MasterDetailPair& pair, const DetailRowValues& row) {
    auto it = row.find(ToLowerAscii(pair.ownerColumn));
    const int64_t* v = it == row.end() ? nullptr : std::get_if<int64_t>(&it->second);
    // 0 stands for a missing, null or non-integer owner. It cannot pass for the open master,
    // because edits and existing deletes are refused before the comparison when openOwner is not
    // positive.
    return v ? *v : 0;
}

std::string ForeignRowText(const MasterDetailPair& pair, const std::string& key, int64_t id) {
    return pair.detailCaption + "（" + key + "=" + std::to_string(id) + "）不属于当前" + pair.masterCaption +
           "，不能修改或删除！";
}

// The extra check is optional; a pair without one accepts the row.
Status CheckRow(Connection& c, const MasterDetailPair& pair, const DetailRowValues& row) {
    return pair.checkDetail ? pair.checkDetail(c, row) : Status::Ok();
}

// Whether the master already has a row with the row's value of the held-once column.
Status HeldAlready(Connection& c, const MasterDetailPair& pair, const DetailRowValues& row, int64_t owner, bool* held) {
    const TableDef& def = DetailDef(pair);
    auto it = row.find(ToLowerAscii(pair.detailHeldOnce));
    *held = false;
    // A row that does not carry the column cannot be held already. A null matches nothing either,
    // since "= NULL" is not true in SQL.
    if (it == row.end()) return Status::Ok();
    Stmt s(c, "SELECT 1 FROM " + def.name + " WHERE " + sql::SqlIdent(pair.ownerColumn) + " = ? AND " +
                  sql::SqlIdent(pair.detailHeldOnce) + " = ? LIMIT 1");
    if (!s.ok()) return Status::Error(s.error());
    s.bind(1, owner);
    s.bind(2, it->second);
    *held = s.step();
    return s.error().empty() ? Status::Ok() : Status::Error(s.error());
}

}  // namespace

// Two inserts and one delete give "新增2条，删除1条", no changes give an empty text. These are the
// requested changes: an insert skipped as held or a delete of a row already gone is still counted.
std::string DetailChanges::summary() const {
    std::string out;
    auto part = [&](const char* what, size_t n) {
        if (n == 0) return;
        out += (out.empty() ? "" : "，") + std::string(what) + std::to_string(n) + "条";
    };
    part("新增", inserts.size());
    part("修改", edits.size());
    part("删除", deletes.size());
    return out;
}

// Uses up the block: each insert and edit is emptied once it is parsed, so the text and its parsed
// form are not both kept for a large save. After an error the block is partly emptied and *out
// incomplete, so neither may be used further.
Status PrepareDetailChanges(const MasterDetailPair& pair, DetailBlock& block, DetailChanges* out) {
    *out = {};
    if (!EqualsIgnoreCase(block.table, pair.detail))
        return Status::Error("明细表【" + block.table + "】与保存的" + pair.masterCaption + "资料不符！");
    if (!pair.detailEdits && !block.edits.empty())
        return Status::Error(pair.detailCaption + "只能新增或删除，不能修改！");
    out->inserts.reserve(block.inserts.size());
    for (auto& row : block.inserts) {
        DetailChanges::Insert ins;
        if (Status e = PrepareInsert(pair, row, &ins); !e) return e;
        out->inserts.push_back(std::move(ins));
        row = {};
    }
    out->edits.reserve(block.edits.size());
    for (auto& row : block.edits) {
        DetailChanges::Edit ed;
        if (Status e = PrepareEdit(pair, row, &ed); !e) return e;
        out->edits.push_back(std::move(ed));
        row = {};
    }
    const std::string key = DetailDef(pair).key();
    for (const auto& row : block.deletes) {
        int64_t id = 0;
        if (Status s = ParseRowKey(row, key, &id); !s) return s;
        out->deletes.push_back(id);
    }
    return Status::Ok();
}

// openOwner is the saved master that edited and deleted rows must belong to, newOwner the one that
// inserted rows are given.
Status ApplyDetailChanges(Connection& c, const MasterDetailPair& pair, const DetailChanges& changes,
                          int64_t newOwner, int64_t openOwner) {
    const TableDef& def = DetailDef(pair);
    const TableUse use = DetailUse(pair);
    // Deletes are checked row by row: a row gone already is no error even without an open master
    // (an editor sends its recorded deletes again with every later save).
    if (openOwner <= 0 && !changes.edits.empty())
        return Status::Error(pair.detailCaption + "的修改或删除只能针对已保存的" + pair.masterCaption + "！");

    for (const auto& ed : changes.edits) {
        DetailRowValues row;
        bool found = false;
        if (Status s = LoadStoredRow(c, def, ed.id, &row, &found); !s) return s;
        if (!found)
            return Status::Error("要修改的" + pair.detailCaption + "不存在（可能已被删除），请重新打开后再保存！");
        // The key comes from the client, so the stored row, not the request, decides which master
        // it belongs to.
        if (OwnerOf(pair, row) != openOwner) return Status::Error(ForeignRowText(pair, def.key(), ed.id));
        if (ed.setsOwner) {
            // A null, a non-integer or another master's id is refused: an edit cannot move a row
            // to a different master.
            const int64_t* owner = std::get_if<int64_t>(&ed.owner);
            if (!owner || *owner != openOwner) return Status::Error(ServerColumnText(pair.ownerColumn));
        }
        // The new values go over the stored ones, so the pair's check sees the whole row as it
        // will be, not just the changed columns.
        for (size_t i = 0; i < ed.cols.size(); ++i) row[ed.cols[i]->name] = ed.values[i];
        if (Status e = CheckRow(c, pair, row); !e) return e;
        bool dup = false;
        if (Status s = AnyRowMatches(c, use, ed.test, ed.self, &dup); !s) return s;
        if (dup) return Status::Error(DuplicateText("", ed.test, ed.cols, ed.values));
        // An edit left without columns, say one that only repeats its key, has still passed the
        // checks but needs no UPDATE.
        if (ed.cols.empty()) continue;
        std::string assignments;
        for (const ColumnDef* col : ed.cols) assignments += (assignments.empty() ? "" : ", ") + sql::SqlIdent(col->name) + " = ?";
        const sql::AuthConfig cfg = sql::AuthConfig::ForWrite(sql::AuthConfig::Action::Update, ToLowerAscii(def.name), {});
        if (Status s = RunForKeys(c, "UPDATE " + def.name + " SET " + assignments, def, {ed.id}, ed.values, cfg); !s)
            return s;
    }

    // Collected first and deleted together after the loop, so one foreign row stops the save
    // before any of the deletes runs.
    std::vector<int64_t> present;
    for (int64_t id : changes.deletes) {
        DetailRowValues row;
        bool found = false;
        if (Status s = LoadStoredRow(c, def, id, &row, &found); !s) return s;
        if (!found) continue;  // gone already: what the client wanted
        if (openOwner <= 0)
            return Status::Error(pair.detailCaption + "的修改或删除只能针对已保存的" + pair.masterCaption + "！");
        if (OwnerOf(pair, row) != openOwner) return Status::Error(ForeignRowText(pair, def.key(), id));
        present.push_back(id);
    }
    if (!present.empty()) {
        const sql::AuthConfig cfg = sql::AuthConfig::ForWrite(sql::AuthConfig::Action::Delete, ToLowerAscii(def.name), {});
        if (Status s = RunForKeys(c, "DELETE FROM " + def.name, def, present, {}, cfg); !s) return s;
    }

    // Dereferenced below without a test: the pair's owner column must exist in the detail table.
    const ColumnDef* ownerCol = def.column(pair.ownerColumn);
    for (const auto& ins : changes.inserts) {
        DetailRowValues row;
        for (size_t i = 0; i < ins.cols.size(); ++i) row[ins.cols[i]->name] = ins.values[i];
        // Set before the check, as PrepareInsert drops any owner the client sent.
        row[ownerCol->name] = newOwner;
        if (Status e = CheckRow(c, pair, row); !e) return e;
        if (!pair.detailHeldOnce.empty()) {
            bool held = false;
            if (Status s = HeldAlready(c, pair, row, newOwner, &held); !s) return s;
            // Skipped, not an error, and tested before the duplicate test so that it raises no
            // message. Rows are inserted one at a time, so of two new rows with the same value the
            // second is skipped as well.
            if (held) continue;
        }
        bool dup = false;
        if (Status s = AnyRowMatches(c, use, ins.test, {}, &dup); !s) return s;
        if (dup) return Status::Error(DuplicateText(ins.caption, ins.test, ins.cols, ins.values));
        std::vector<const ColumnDef*> cols = ins.cols;
        std::vector<sql::SqlValue> values = ins.values;
        // ins.cols cannot contain this column already, because RowDecides excludes it; otherwise
        // the INSERT would name it twice.
        cols.push_back(ownerCol);
        values.emplace_back(newOwner);
        if (Status s = InsertValues(c, def, cols, values); !s) return s;
    }
    return Status::Ok();
}

}  // namespace qv::server
