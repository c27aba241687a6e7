/*
 * Holds the rules of the attachment list apart from its window: the record of a thumbnail and its
 * JSON text, captions, query conditions, right codes and the choice of viewer. A thumbnail passes
 * through two steps: ThumbnailFromReply collects the bytes of the picture and of the type's icon,
 * and ThumbnailPictureOf decodes the first of them that is usable. Deleting talks to the server
 * only through the function the caller passes in.
 */
#include "client/import/attachments/PicFileSheet.h"

#include <QFile>
#include <QFileInfo>

#include "client/core/rights/Rights.h"
#include "client/platform/imaging/PictureFiles.h"
#include "common/protocol/RightCodes.h"

namespace qv {

ThumbnailInfo ThumbnailInfoOf(const Attachment& a) {
    ThumbnailInfo t;
    t.picfileid = a.picfileid;
    t.referbilltype = a.referbilltype;
    t.refermasterid = a.refermasterid;
    t.referdetailid = a.referdetailid;
    t.filename = a.filename;
    t.username = a.username;
    t.showflag = a.showflag;
    t.defaultflag = a.defaultflag;
    t.filetype = a.filetype;
    return t;
}

// Numbers are written as strings and the default flag as "-1" or "0". ParseThumbnailInfo accepts
// nothing but strings, so the two functions have to change together.
QString ThumbnailInfoText(const ThumbnailInfo& info) {
    Json j = Json::object();
    j["picfileid"] = std::to_string(info.picfileid);
    j["referbilltype"] = std::to_string(info.referbilltype);
    j["refermasterid"] = std::to_string(info.refermasterid);
    j["referdetailid"] = std::to_string(info.referdetailid);
    j["filename"] = info.filename.toStdString();
    j["username"] = info.username.toStdString();
    j["showflag"] = std::to_string(info.showflag);
    j["defaultflag"] = info.defaultflag ? "-1" : "0";
    j["filetype"] = info.filetype.toStdString();
    return QString::fromStdString(j.dump());
}

std::optional<ThumbnailInfo> ParseThumbnailInfo(const QString& text) {
    // With exceptions switched off, malformed text gives a discarded value, which is not an object
    // and so ends in nullopt.
    const Json j = Json::parse(text.toStdString(), nullptr, false);
    if (!j.is_object()) return std::nullopt;
    auto str = [&j](const char* k) -> std::optional<QString> {
        const auto it = j.find(k);
        if (it == j.end() || !it->is_string()) return std::nullopt;
        return QString::fromStdString(it->get<std::string>());
    };
    // The whole string has to be an int: "12" is accepted, while "12x", an empty string or the
    // bare JSON number 12 is not.
    auto num = [&str](const char* k) -> std::optional<int> {
        const auto s = str(k);
        if (!s) return std::nullopt;
        bool ok = false;
        const int v = s->toInt(&ok);
        return ok ? std::optional<int>(v) : std::nullopt;
    };
    const auto id = num("picfileid"), kind = num("referbilltype"), master = num("refermasterid"),
               detail = num("referdetailid"), show = num("showflag"), def = num("defaultflag");
    const auto file = str("filename"), user = str("username"), type = str("filetype");
    // One missing or unreadable member rejects the whole record; members with other names are
    // ignored.
    if (!id || !kind || !master || !detail || !show || !def || !file || !user || !type) return std::nullopt;
    // The values are assigned by position, so their order has to follow the members of
    // ThumbnailInfo. Any number but 0 sets the default flag, "1" as well as "-1".
    return ThumbnailInfo{*id, *kind, *master, *detail, *file, *user, *show, *def != 0, *type};
}

QString ThumbInfoCaption(const QString& username) { return username.isEmpty() ? QStringLiteral(" ") : username; }
QString ThumbBottomCaption(const QString& remark) { return remark.isEmpty() ? QStringLiteral(" ") : remark; }
QString ThumbTopCaption(bool defaultflag) { return defaultflag ? QStringLiteral("【√】") : QString(); }

// Kind 1, master 7 and detail 0 give "referbilltype=1 and refermasterid=7 and referdetailid=0";
// without the right to confidential files " and bm=0" follows.
QString PicFileListCondition(int kind, int masterId, int detailId, bool mayViewConfidential) {
    QString c = QStringLiteral("referbilltype=%1 and refermasterid=%2 and referdetailid=%3")
                    .arg(kind)
                    .arg(masterId)
                    .arg(detailId);
    if (!mayViewConfidential) c += QStringLiteral(" and bm=0");
    return c;
}

// Any operation other than add, edit and delete is checked as an export. A kind other than 0 and 1
// has no right code and gives an empty string.
QString PicFileOpRight(int kind, PicFileOp op) {
    const int operation = op == PicFileOp::Add      ? rights::kInsert
                          : op == PicFileOp::Edit   ? rights::kUpdate
                          : op == PicFileOp::Delete ? rights::kDelete
                                                    : rights::kExport;
    if (kind == 0) return qv::RightCode(rights::kHousePictures, operation);
    if (kind == 1) return qv::RightCode(rights::kStaffPictures, operation);
    return QString();
}

QString PicFileOpRefusal(int kind, PicFileOp op) {
    return RightRefusalText(PicFileOpRight(kind, op), RefusalMenuPath::BaseData);
}

// The numbers 4 and 9 give " picfileid=4 or picfileid=9". The terms stand without brackets, so
// joining them to another condition with "and" needs brackets around them. An empty list gives an
// empty string, which restricts nothing.
QString CheckedCondition(const std::vector<int>& picfileids) {
    QString c;
    for (size_t i = 0; i < picfileids.size(); ++i)
        c += (i == 0 ? QStringLiteral(" picfileid=") : QStringLiteral(" or picfileid=")) + QString::number(picfileids[i]);
    return c;
}

OpenAction OpenActionFor(const ThumbnailInfo& info) {
    // The flag outranks the extension: a row with showflag 1 opens as a picture even if its type
    // is ".PDF".
    if (info.showflag == 1) return OpenAction::Picture;
    const QString ext = info.filetype.toUpper();
    if (ext == QLatin1String(".PDF")) return OpenAction::Pdf;
    if (ext == QLatin1String(".XLS") || ext == QLatin1String(".XLSX")) return OpenAction::Excel;
    for (const char* d : {".DOC", ".DOCX", ".RTF", ".TXT", ".HTM", ".HTML"})
        if (ext == QLatin1String(d)) return OpenAction::Document;
    return OpenAction::Download;
}

// The extension brings its own dot: ".PDF" in the folder "icons" looks for "icons/.pdf.png". If
// that is not a file, "icons/.new.png" is tried, and if that is missing too the result is empty.
QString TypeIconPath(const QString& iconFolder, const QString& filetype) {
    // Only a plain extension names an icon: a type with separators never reaches outside the folder.
    const bool plain = !filetype.contains(u'/') && !filetype.contains(u'\\') && !filetype.contains(QLatin1String(".."));
    const QString own = iconFolder + u'/' + filetype.toLower() + QStringLiteral(".png");
    if (plain && !filetype.isEmpty() && QFileInfo(own).isFile()) return own;
    const QString fallback = iconFolder + QStringLiteral("/.new.png");
    return QFileInfo(fallback).isFile() ? fallback : QString();
}

// stop is set only when there is no reply or no content member in it. A picture that cannot be
// read is no reason to stop: image stays empty and the icon takes its place in ThumbnailPictureOf.
ThumbnailFetch ThumbnailFromReply(const std::optional<Json>& reply, const ThumbnailInfo& info, const QString& iconFolder) {
    ThumbnailFetch f;
    if (!reply) {
        f.stop = true;
        return f;
    }
    if (!ResultText(*reply, "filecontent")) {
        f.stop = true;  // a reply without its content member is unreadable
        return f;
    }
    const QString icon = TypeIconPath(iconFolder, info.filetype);
    if (!icon.isEmpty()) {
        QFile file(icon);
        if (file.open(QIODevice::ReadOnly)) f.icon = file.readAll();
    }
    if (info.showflag == 1) {
        if (const auto bytes = ReadFetchedFile(reply)) f.image = QByteArray::fromStdString(*bytes);
        return f;
    }
    f.image = f.icon;
    return f;
}

QImage ThumbnailPictureOf(const ThumbnailFetch& fetch, int cell) {
    // Read defensively: a thumbnail the server sends is outside input like any picture.
    for (const QByteArray* bytes : {&fetch.image, &fetch.icon}) {
        if (bytes->isEmpty()) continue;
        QImage picture = DecodePicture(*bytes, 4 * cell);
        if (picture.isNull()) continue;
        // Pictures are only ever made smaller. With a cell of 100, a decoded 400 by 200 picture
        // becomes 100 by 50, and one of 60 by 40 stays as it is.
        if (picture.width() > cell || picture.height() > cell)
            picture = picture.scaled(cell, cell, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        return picture;
    }
    return {};
}

QString DownloadSaveNameOf(const QString& username) {
    QString name = username;
    name.replace(u'\\', u'/');
    // "C:\docs\a.txt" gives "a.txt". Without a separator lastIndexOf returns -1, so mid(0) keeps
    // the whole name; a name ending in a separator gives an empty string.
    return name.mid(name.lastIndexOf(u'/') + 1);
}

QString DeleteCheckedFiles(const std::vector<CheckedThumb>& checked, const PostFn& post,
                                 const std::function<void(int position)>& removed) {
    QStringList lines;
    // Runs from the last entry to the first: with positions in ascending order, removing one does
    // not shift those still to come. A failure does not end the loop, so with 1, 3 and 4 checked
    // and 3 refused, 4 and 1 are still removed.
    for (auto it = checked.rbegin(); it != checked.rend(); ++it) {
        const auto reply = post(MethodPath(method::kPostFile), PostFileDeleteBody(it->info.picfileid, it->info.filename));
        QString reason;
        if (!reply) {
            reason = QStringLiteral("删除失败！");
        } else {
            // An empty message counts as success; any other text is the reason for the refusal and
            // goes into the report.
            const QString msg = ResultText(*reply, "msg").value_or(QString());
            if (msg.isEmpty()) {
                if (removed) removed(it->position);
                continue;
            }
            reason = msg;
        }
        // Prepending undoes the backward walk, so the report follows the order of the list. It
        // stays empty when no deletion failed.
        lines.prepend(QStringLiteral("序号") + QString::number(it->position) + QStringLiteral("：") + it->info.username +
                      QStringLiteral("：") + reason + QStringLiteral("\r\n"));
    }
    return lines.join(QString());
}

}  // namespace qv
