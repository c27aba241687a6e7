/*
 * Copies the picture rows out of the manager's table into a list with its own position, so paging
 * never moves the table's cursor. The free functions turn a count, a position or a row into button
 * states and texts, and FetchStoredFile gets the bytes of a stored file. PicturePages counts its
 * position from 0 inside but reports it from 1, which is what PagingButtonsFor expects.
 */
#include "client/import/attachments/PicturePaging.h"

#include "client/core/requests/Requests.h"
#include "client/import/attachments/AttachmentRequests.h"
#include "client/platform/imaging/PictureFiles.h"
#include "common/Base64.h"
#include "common/MemTable.h"

namespace qv {

namespace {

QString TextOf(const MemTable& t, int row, const char* field) {
    const int f = t.fieldIndex(field);
    return f < 0 ? QString() : QString::fromStdString(t.textAt(row, f));
}

// A missing column, empty text or text that is no int gives 0, so a row without a readable
// showflag is not taken for a picture.
int IntOf(const MemTable& t, int row, const char* field) {
    bool ok = false;
    const int n = TextOf(t, row, field).trimmed().toInt(&ok);
    return ok ? n : 0;
}

}  // namespace

void PicturePages::Load(const MemTable& table, int picfileid) {
    rows_.clear();
    pos_ = 0;
    if (!table.isOpen()) return;
    for (int row = 0; row < table.recordCount(); ++row) {
        if (IntOf(table, row, "showflag") != 1) continue;
        PictureRow r;
        r.picfileid = IntOf(table, row, "picfileid");
        r.referbilltype = IntOf(table, row, "referbilltype");
        r.filename = TextOf(table, row, "filename");
        r.refercode = TextOf(table, row, "by_refercode");
        r.refername = TextOf(table, row, "by_refername");
        r.username = TextOf(table, row, "username");
        r.remark = TextOf(table, row, "remark");
        r.filesize = TextOf(table, row, "filesize");
        // Read before the push_back, so the size is the index this row is about to get. With
        // showflags 1, 0, 1 and the third row wanted, pos_ becomes 1 and No() gives 2.
        if (r.picfileid == picfileid) pos_ = static_cast<int>(rows_.size());
        rows_.push_back(std::move(r));
    }
}

void PicturePages::First() { pos_ = 0; }
void PicturePages::Prior() {
    if (pos_ > 0) --pos_;
}
// Without pictures the test is 0 + 1 < 0, so the position stays at 0.
void PicturePages::Next() {
    if (pos_ + 1 < Count()) ++pos_;
}
// Count() - 1 would be -1 for an empty list; pos_ must stay a valid index or 0.
void PicturePages::Last() { pos_ = Count() > 0 ? Count() - 1 : 0; }

// `no` counts from 1. For three pictures, 1 leaves only next and last enabled, 2 enables all four
// and 3 leaves only first and prior.
PagingButtons PagingButtonsFor(int count, int no) {
    if (count <= 1) return {};
    PagingButtons b{true, true, true, true};
    if (no <= 1) b.first = b.prior = false;
    if (no >= count) b.next = b.last = false;
    return b;
}

QString PictureCountText(int count) { return QStringLiteral("总张数：") + QString::number(count); }
QString PictureNoText(int no) { return QStringLiteral("当前张：") + QString::number(no); }

QStringList PictureDetailLines(const PictureRow& row) {
    return {QStringLiteral("编号："),     row.refercode, QString(),
            QStringLiteral("名称："),     row.refername, QString(),
            QStringLiteral("图片名称："), row.username,  QString(),
            QStringLiteral("备注："),     row.remark,    QString(),
            QStringLiteral("文件大小："), row.filesize};
}

bool IsPictureDetailLabel(const QString& line) {
    static const QStringList labels{QStringLiteral("编号："), QStringLiteral("名称："), QStringLiteral("图片名称："),
                                    QStringLiteral("备注："), QStringLiteral("文件大小：")};
    return labels.contains(line);
}

QString UndrawablePictureText() { return QStringLiteral("无法显示该图片：格式不受支持或文件已损坏。"); }

std::optional<QByteArray> FetchStoredFile(HttpClient& http, const QString& storedName) {
    const auto reply = PostRequest(http, MethodPath(method::kGetFile), GetAttachmentBody(storedName));
    if (!reply) return std::nullopt;
    const auto it = reply->find("filecontent");
    if (it == reply->end() || !it->is_string()) return std::nullopt;
    const std::string& text = it->get_ref<const std::string&>();
    // The limit is checked on the encoded text, before the decoder allocates memory for the
    // result.
    if (text.empty() || !Base64WithinPictureLimit(static_cast<qsizetype>(text.size()))) return std::nullopt;
    const auto bytes = Base64Decode(text);
    if (!bytes || bytes->empty()) return std::nullopt;
    return QByteArray::fromStdString(*bytes);
}

}  // namespace qv
