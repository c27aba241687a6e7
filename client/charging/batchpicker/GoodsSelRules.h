#pragma once
// The rules of the batch charge item picker without widgets: the search and
// list conditions, the pictures of a page of items, and the appending of the
// ticked items to a receipt's lines table.
//
// The lines table is the receipt entry's line table (one row per receipt
// line, the fields of a "v_ss_saledetail" read); the picker writes these
// fields of each new line, all as text: chargeitemid, by_chargeitemno,
// by_chargeitemname, by_chargeflag, by_cycleflag, startdate, startqty,
// endqty, qty, price, by_stepid, by_gtflag, by_gtrate, by_dfrate,
// by_calcformula, and posts it, so the table's beforePost (the line
// computation) runs for every line.
#include <QString>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace qv {

class MemTable;

// The search box's condition: " 1=1" for an empty text, else the code, the
// name, the mnemonic code or the remark contains the text (quotes doubled).
QString GoodsSearchCondition(const QString& typed);
// What the list read sends: the query, the category clause, and only items in use.
QString GoodsListCondition(const QString& query, const QString& treeClause);

// The file of an item's picture ("s_" + by_filename) as the server sends it;
// nothing when it has none. May throw.
using PictureFetch = std::function<std::optional<std::string>(const QString& fileuid)>;
// Fills picfile of every row with a by_filename from fetch; a row whose fetch
// fails or throws keeps no picture and the next row follows. Nothing without
// a picfile column. The first row is current afterwards. Returns the rows
// that got a picture.
int LoadItemPictures(MemTable& items, const PictureFetch& fetch);

struct PickOutcome {
    int appended = 0;  // new lines
    int visited = 0;   // ticked rows walked (each unticked)
    QString error;     // "操作失败：" + message + "！" when the walk stopped, else ""
};

// Walks the ticked items from the last ticked to the first: each item (found
// by its chargeitemid among items) that is not yet among the lines becomes a
// new line starting `today` with readings 0 and 0 and quantity 1, posted at
// once; then untick(i) for the i-th ticked key, whether or not a line came of
// it. An exception (a field the lines lack, a line the computation refuses)
// stops the walk at that row; its line is dropped, the lines before stay.
PickOutcome AppendPickedItems(const MemTable& items, const std::vector<QString>& tickedKeys, MemTable& lines,
                              const QString& today, const std::function<void(size_t i)>& untick);

}  // namespace qv
