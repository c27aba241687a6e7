#pragma once
// The attachment record as the upload dialog and the bulk import keep it, and their requests:
// "AA_PostFile/" add, edit and delete, "AA_GetFile/" of a stored file, "AA_InputFile/"; the
// file data as it travels (Base64 in lines of 76 characters); what a reply does to a row.
#include <QDateTime>
#include <QString>
#include <optional>
#include <string>

#include "client/core/requests/Requests.h"

namespace qv {

class MemTable;

// Upload states of a row in the client's tables (the server stores 0).
enum AttachmentState : int { kUploadWaiting = 0, kUploadDone = 1, kUploadFailed = 2 };

struct Attachment {
    int picfileid = 0;
    int referbilltype = 0;
    int refermasterid = 0;
    int referdetailid = 0;
    bool defaultflag = false;
    bool bm = false;
    QString username;  // display name (the file's name with its extension)
    QString filename;  // stored name: "{GUID}" + extension
    QString remark;
    QString filetype;  // ".jpg"
    QString filesize;  // "350K"
    QString filepath;  // where the file is on this computer
    int upstatus = kUploadWaiting;
    int showflag = 0;  // 1 picture
};

// The record the attachments of a dialog belong to.
struct AttachmentOwner {
    int kind = 0;  // 0 owner, 1 staff member
    int masterId = 0;
    int detailId = 0;
};

// The row `row` of a table read from "aa_picfile a"; and writing one back into the current row
// (which must be in edit or insert state).
Attachment AttachmentAt(const MemTable& t, int row);
void SetAttachmentFields(MemTable& t, const Attachment& a);

inline constexpr const char* kPostFileColumns =
    "opid,opdate,referbilltype,refermasterid,referdetailid,defaultflag,bm,username,filename,remark,filetype,filesize,"
    "filepath,upstatus,showflag";
inline constexpr const char* kInputFileColumns =
    "opid,opdate,referbilltype,defaultflag,bm,username,filename,remark,filetype,filesize,filepath,upstatus,showflag";

// The value list of an add: the operator, `now`, the owner's kind and ids, the row's flags and
// texts (through QuoteSql), 0, the row's showflag.
QString AddValueList(const Attachment& a, const AttachmentOwner& owner, const QDateTime& now);
// "defaultflag=…,bm=…,username='…',remark='…'".
QString EditChangeList(const Attachment& a);

RequestBody PostFileAddBody(const Attachment& a, const AttachmentOwner& owner, const QString& filedata,
                            const QDateTime& now);
RequestBody PostFileEditBody(const Attachment& a);
RequestBody PostFileDeleteBody(int picfileid, const QString& storedName);
// "AA_GetFile/" of a stored name (or "l_"/"s_" + stored name).
RequestBody GetAttachmentBody(const QString& fileuid);

// The bulk import's match: the field ("tablecode=" or "name=") and the key.
RequestBody InputFileBody(const Attachment& a, int kind, const QString& filedata, const QString& matchField,
                          const QString& matchKey, const QDateTime& now);

// The whole file as it travels; "" for a file of 0 bytes or one that cannot be read (no request
// is sent then).
QString ReadFileData(const QString& path);

// The row's state after a reply: failed for a non-empty "msg", uploaded for an empty one, the
// state as it was when there is no readable result.
int ApplyUploadReply(const std::optional<Json>& reply, int upstatus);
// The bytes of a fetched file; nothing for an empty text, an empty result or no reply.
std::optional<std::string> ReadFetchedFile(const std::optional<Json>& reply);

}  // namespace qv
