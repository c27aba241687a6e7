/*
 * Translates between attachment rows, the request bodies for the server and its replies. A row is
 * read into an Attachment, whose values become SQL-style text lists inside an envelope; editflag
 * tells adding (0), editing (1) and deleting (2) apart. Replies go the other way, into an upload
 * state or the bytes of a file. Order is the contract of the value lists: each value must stand
 * where its column stands in the list of names sent beside it.
 */
#include "client/import/attachments/AttachmentRequests.h"

#include <QFile>

#include "common/Base64.h"
#include "common/MemTable.h"
#include "common/TextForms.h"
#include "common/protocol/Methods.h"
#include "client/core/session/Globals.h"
#include "client/core/text/TextUtils.h"

namespace qv {

namespace {

// True is written as -1, not as 1.
QString Flag(bool on) { return on ? QStringLiteral("-1") : QStringLiteral("0"); }
// A quote inside the text cannot end the literal: O'Neil becomes 'O''Neil'.
QString Text(const QString& s) { return u'\'' + QuoteSql(s) + u'\''; }
QString Num(int n) { return QString::number(n); }

// Goes through the field's text, so a missing field, an empty value and anything but a whole
// number give 0.
int IntOf(const MemTable& t, int row, const char* name) {
    const int f = t.fieldIndex(name);
    if (f < 0) return 0;
    const std::string text = t.textAt(row, f);
    bool ok = false;
    const int v = QString::fromStdString(text).toInt(&ok);
    return ok ? v : 0;
}
QString TextOf(const MemTable& t, int row, const char* name) {
    const int f = t.fieldIndex(name);
    return f < 0 ? QString() : QString::fromStdString(t.textAt(row, f));
}
bool BoolOf(const MemTable& t, int row, const char* name) {
    const int f = t.fieldIndex(name);
    if (f < 0) return false;
    // Text that ParseBool does not recognise counts as false.
    return ParseBool(t.textAt(row, f)).value_or(false);
}

// The texts of the value lists, in the order both column lists name them.
QString TailValues(const Attachment& a) {
    // With defaultflag true and bm false the list starts -1,0 and goes on with the quoted texts;
    // filesize is a text too. A column added to the lists needs its value at the same position
    // here.
    return Flag(a.defaultflag) + u',' + Flag(a.bm) + u',' + Text(a.username) + u',' + Text(a.filename) + u',' +
           Text(a.remark) + u',' + Text(a.filetype) + u',' + Text(a.filesize) + u',' + Text(a.filepath) + QStringLiteral(",0,") +
           Num(a.showflag);
}

// MM is the month, mm the minute and HH the 24-hour clock; the quotes are part of the result.
QString Stamp(const QDateTime& now) { return u'\'' + now.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + u'\''; }

}  // namespace

// Columns the table lacks come back as 0, false or an empty text.
Attachment AttachmentAt(const MemTable& t, int row) {
    Attachment a;
    a.picfileid = IntOf(t, row, "picfileid");
    a.referbilltype = IntOf(t, row, "referbilltype");
    a.refermasterid = IntOf(t, row, "refermasterid");
    a.referdetailid = IntOf(t, row, "referdetailid");
    a.defaultflag = BoolOf(t, row, "defaultflag");
    a.bm = BoolOf(t, row, "bm");
    a.username = TextOf(t, row, "username");
    a.filename = TextOf(t, row, "filename");
    a.remark = TextOf(t, row, "remark");
    a.filetype = TextOf(t, row, "filetype");
    a.filesize = TextOf(t, row, "filesize");
    a.filepath = TextOf(t, row, "filepath");
    a.upstatus = IntOf(t, row, "upstatus");
    a.showflag = IntOf(t, row, "showflag");
    return a;
}

void SetAttachmentFields(MemTable& t, const Attachment& a) {
    auto set = [&](const char* name, auto apply) {
        // Fields the table lacks are skipped. picfileid is not written at all, so filling a row
        // from another row's Attachment leaves the target's key alone.
        if (auto f = t.findField(name)) apply(*f);
    };
    set("referbilltype", [&](Field f) { f.setInteger(a.referbilltype); });
    set("refermasterid", [&](Field f) { f.setInteger(a.refermasterid); });
    set("referdetailid", [&](Field f) { f.setInteger(a.referdetailid); });
    set("defaultflag", [&](Field f) { f.setBoolean(a.defaultflag); });
    set("bm", [&](Field f) { f.setBoolean(a.bm); });
    set("username", [&](Field f) { f.setString(a.username.toStdString()); });
    set("filename", [&](Field f) { f.setString(a.filename.toStdString()); });
    set("remark", [&](Field f) { f.setString(a.remark.toStdString()); });
    set("filetype", [&](Field f) { f.setString(a.filetype.toStdString()); });
    set("filesize", [&](Field f) { f.setString(a.filesize.toStdString()); });
    set("filepath", [&](Field f) { f.setString(a.filepath.toStdString()); });
    set("upstatus", [&](Field f) { f.setInteger(a.upstatus); });
    set("showflag", [&](Field f) { f.setInteger(a.showflag); });
}

QString AddValueList(const Attachment& a, const AttachmentOwner& owner, const QDateTime& now) {
    // The ids come from the owner, not from referbilltype, refermasterid and referdetailid in the
    // attachment, which may differ.
    return Num(gOperatorId) + u',' + Stamp(now) + u',' + Num(owner.kind) + u',' + Num(owner.masterId) + u',' +
           Num(owner.detailId) + u',' + TailValues(a);
}

QString EditChangeList(const Attachment& a) {
    // Assignments instead of bare values. With only defaultflag set, the result is
    // defaultflag=-1,bm=0,username='',remark=''.
    return QStringLiteral("defaultflag=") + Flag(a.defaultflag) + QStringLiteral(",bm=") + Flag(a.bm) +
           QStringLiteral(",username=") + Text(a.username) + QStringLiteral(",remark=") + Text(a.remark);
}

RequestBody PostFileAddBody(const Attachment& a, const AttachmentOwner& owner, const QString& filedata,
                            const QDateTime& now) {
    RequestBody b = RequestBody::Envelope();
    b.add("editflag", "0").add("fileflag", a.showflag).add("filedata", filedata).add("filename", a.filename);
    // A new record has no key yet, so tbid is 0.
    b.add("fldname", kPostFileColumns).add("fldcontent", AddValueList(a, owner, now)).add("tbid", "0");
    return b;
}

RequestBody PostFileEditBody(const Attachment& a) {
    RequestBody b = RequestBody::Envelope();
    // An edit sends no file content, only the changed fields; tbid names the record, so the
    // attachment must carry its picfileid.
    b.add("editflag", "1").add("fileflag", a.showflag).add("filedata", "").add("filename", a.filename);
    b.add("fldname", kPostFileColumns).add("fldcontent", EditChangeList(a)).add("tbid", a.picfileid);
    return b;
}

RequestBody PostFileDeleteBody(int picfileid, const QString& storedName) {
    RequestBody b = RequestBody::Envelope();
    // The key and the stored name are enough here, so both field lists stay empty.
    b.add("editflag", "2").add("fileflag", "2").add("filedata", "").add("filename", storedName);
    b.add("fldname", "").add("fldcontent", "").add("tbid", picfileid);
    return b;
}

RequestBody GetAttachmentBody(const QString& fileuid) {
    RequestBody b = RequestBody::Envelope();
    b.add("fileflag", "1").add("fileuid", fileuid);
    return b;
}

RequestBody InputFileBody(const Attachment& a, int kind, const QString& filedata, const QString& matchField,
                          const QString& matchKey, const QDateTime& now) {
    RequestBody b = RequestBody::Envelope();
    b.add("editflag", "0").add("fileflag", a.showflag).add("filedata", filedata).add("filename", a.filename);
    // This list has no master or detail id between kind and the tail; the match field and key
    // below are sent instead.
    b.add("fldname", kInputFileColumns)
        .add("fldcontent", Num(gOperatorId) + u',' + Stamp(now) + u',' + Num(kind) + u',' + TailValues(a))
        .add("tbid", "0");
    // matchField must bring its own comparison: "code=" with the key A'1 gives code='A''1'.
    // checkuser carries the key unchanged.
    b.add("checkcontent", matchField + u'\'' + QuoteSql(matchKey) + u'\'').add("addflag", "1").add("checkuser", matchKey);
    return b;
}

QString ReadFileData(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    const QByteArray bytes = f.readAll();
    // An unopenable file, a read error and an empty file all end in an empty text, so callers
    // cannot tell them apart.
    if (f.error() != QFileDevice::NoError || bytes.isEmpty()) return {};
    // Base64 is pure ASCII, so the Latin-1 conversion loses nothing. The view only points into
    // bytes, which must stay alive during the call.
    return QString::fromLatin1(Base64EncodeLines(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size()))));
}

int ApplyUploadReply(const std::optional<Json>& reply, int upstatus) {
    // Silence proves neither success nor failure, so the row keeps its present state.
    if (!reply) return upstatus;
    // A result without "msg" is no answer either.
    const auto msg = ResultText(*reply, "msg");
    if (!msg) return upstatus;
    // msg is the error text: empty means uploaded, anything else failed.
    return msg->isEmpty() ? kUploadDone : kUploadFailed;
}

// A returned value holds at least one byte: a missing reply, missing or empty content, undecodable
// Base64 and zero decoded bytes all give nothing.
std::optional<std::string> ReadFetchedFile(const std::optional<Json>& reply) {
    if (!reply) return std::nullopt;
    const auto content = ResultText(*reply, "filecontent");
    if (!content || content->isEmpty()) return std::nullopt;
    auto bytes = Base64Decode(content->toStdString());
    if (!bytes || bytes->empty()) return std::nullopt;
    return bytes;
}

}  // namespace qv
