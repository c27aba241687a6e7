#pragma once
// The picture viewer's logic without widgets: the pictures of the manager's table (rows with
// showflag 1, in the table's order; the table itself is never filtered or moved), the state of
// the four paging buttons, the details of a row and the fetch of the full-size picture.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "client/core/http/HttpClient.h"

namespace qv {

class MemTable;

// One picture row of the manager's table with the fields the viewer shows.
struct PictureRow {
    int picfileid = 0;
    int referbilltype = 0;
    QString filename;
    QString refercode;  // by_refercode
    QString refername;  // by_refername
    QString username;
    QString remark;
    QString filesize;
};

// The viewer's own filtered view of the table: its picture rows in order, and a position.
class PicturePages {
public:
    // Reads the rows with showflag 1 and stands on the one with picfileid (the first when none has it).
    void Load(const MemTable& table, int picfileid);

    int Count() const { return static_cast<int>(rows_.size()); }
    int No() const { return rows_.empty() ? 0 : pos_ + 1; }  // from 1; 0 without pictures
    const PictureRow* Current() const { return rows_.empty() ? nullptr : &rows_[static_cast<size_t>(pos_)]; }

    void First();
    void Prior();
    void Next();
    void Last();

private:
    std::vector<PictureRow> rows_;
    int pos_ = 0;
};

// Which paging buttons are enabled for a count and a position: none for at most one picture,
// 首张/上一张 off on the first, 下一张/尾张 off on the last.
struct PagingButtons {
    bool first = false, prior = false, next = false, last = false;
    bool operator==(const PagingButtons&) const = default;
};
PagingButtons PagingButtonsFor(int count, int no);

// "总张数：" + count and "当前张：" + no.
QString PictureCountText(int count);
QString PictureNoText(int no);

// The 14 lines of the details: label, value, empty line, for 编号, 名称, 图片名称, 备注 and 文件大小
// (no empty line after the last).
QStringList PictureDetailLines(const PictureRow& row);
// The labels among those lines.
bool IsPictureDetailLabel(const QString& line);

// What the view shows in place of a picture it cannot draw (EMF, WMF, a damaged file …).
QString UndrawablePictureText();

// "AA_GetFile/" of the stored name: the file's bytes; nothing when there is no readable reply, no
// or empty content, content over the picture limit (not decoded) or content that is not Base64.
std::optional<QByteArray> FetchStoredFile(HttpClient& http, const QString& storedName);

}  // namespace qv
