/*
 * Turns files chosen on this computer into table rows, sends those rows to the server and records
 * the outcome in each row's upstatus. AttachmentForFile builds the record that AddChosenFiles
 * appends; UploadAttachments and ImportAttachments later walk the table, read each file from its
 * filepath and post it. The table is the state these steps share: rows in state 0 or 2 are due for
 * sending, rows in state 1 are left alone. Both walks move the current row and finish on the
 * first.
 */
#include "client/import/attachments/AttachmentRows.h"

#include <QFileInfo>

#include "common/MemTable.h"
#include "common/protocol/Methods.h"
#include "client/core/text/TextUtils.h"

namespace qv {

namespace {

// The leading part of the text of at most `maxPoints` code points and `maxBytes` bytes of UTF-8.
QString CutText(const QString& text, int maxPoints, int maxBytes) {
    // Limits are counted in code points and UTF-8 bytes while `at` counts UTF-16 units, so a
    // surrogate pair moves `at` by 2 but is one point of 4 bytes and is never split. With a limit
    // of 20 bytes, seven three-byte characters (21 bytes) are cut to six (18).
    int points = 0, bytes = 0;
    qsizetype at = 0;
    while (at < text.size()) {
        const char16_t u = text.at(at).unicode();
        const bool pair = QChar::isHighSurrogate(u) && at + 1 < text.size() && QChar::isLowSurrogate(text.at(at + 1).unicode());
        const int n = pair ? 4 : u < 0x80 ? 1 : u < 0x800 ? 2 : 3;
        if (points + 1 > maxPoints || bytes + n > maxBytes) break;
        ++points;
        bytes += n;
        at += pair ? 2 : 1;
    }
    return text.left(at);
}

int UpstatusOfCurrent(const MemTable& t) {
    if (t.recNo() < 0) return kUploadWaiting;
    const int f = t.fieldIndex("upstatus");
    return f < 0 ? kUploadWaiting : QString::fromStdString(t.textAt(t.recNo(), f)).toInt();
}

void SetState(MemTable& t, int row, int state) {
    t.moveTo(row);
    t.edit();
    t.field("upstatus").setInteger(state);
    t.post();
}

bool Waiting(int upstatus) { return upstatus == kUploadWaiting || upstatus == kUploadFailed; }

}  // namespace

bool IsPictureExtension(const QString& lowerExtension) {
    // The empty test is needed because an empty text is found in every string, which would make
    // files without an extension pictures.
    return !lowerExtension.isEmpty() && QString::fromLatin1(kPictureExtensions).contains(lowerExtension);
}

QString FileTypeOf(const QString& suffix) {
    if (suffix.isEmpty()) return {};
    return CutText(u'.' + suffix, 20, INT32_MAX);
}

QString StoredExtensionOf(const QString& filetype) {
    const QString ext = filetype.startsWith(u'.') ? filetype.mid(1) : filetype;
    // A forbidden character drops the whole extension instead of being cut out: ".tar.gz" loses
    // its leading dot, still holds one, and gives "".
    for (const QChar c : ext)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F || c == u'.' || c == u'/' || c == u'\\' || c == u':') return {};
    const QString cut = CutText(ext, INT32_MAX, 20);
    return cut.isEmpty() ? QString() : u'.' + cut;
}

std::optional<Attachment> AttachmentForFile(const QString& path, int kind, const std::function<bool(int)>& sizeAllowed) {
    const QFileInfo info(path);
    if (!info.isFile()) return std::nullopt;
    // Whole kilobytes, rounded down: 358,900 bytes give 350 and the filesize "350K", and a file
    // under 1024 bytes gives "0K". The range test has to come before the cast to int.
    const qint64 kb = info.size() / 1024;
    if (kb > INT32_MAX || !sizeAllowed(static_cast<int>(kb))) return std::nullopt;
    Attachment a;
    const QString suffix = FileTypeOf(info.suffix().toLower());
    a.upstatus = kUploadWaiting;
    a.referbilltype = kind;
    a.username = info.fileName();
    a.filename = StoredNameFor(suffix);
    a.filetype = suffix;
    a.showflag = IsPictureExtension(suffix) ? 1 : 0;
    a.defaultflag = a.showflag == 1;
    a.filesize = QString::number(kb) + u'K';
    a.filepath = path;
    return a;
}

void AddChosenFiles(MemTable& t, const QStringList& files, int kind, const std::function<bool(int)>& sizeAllowed,
                    const std::function<void()>& step) {
    for (const QString& path : files) {
        try {
            if (auto a = AttachmentForFile(path, kind, sizeAllowed)) {
                t.append();
                SetAttachmentFields(t, *a);
                t.post();
            }
        } catch (...) {
            // A row left half filled by an exception is cancelled before the next file is
            // appended; the walk goes on and the step still counts.
            if (t.state() == TableState::Insert) t.cancel();
        }
        if (step) step();
    }
}

bool CopyCurrentRow(MemTable& t) {
    if (t.isEmpty() || t.recNo() < 0) return false;
    if (t.state() == TableState::Edit || t.state() == TableState::Insert) t.post();
    Attachment a = AttachmentAt(t, t.recNo());
    if (!QFileInfo(a.filepath).isFile()) return false;
    a.picfileid = 0;
    a.upstatus = kUploadWaiting;
    a.defaultflag = false;
    a.filename = StoredNameFor(a.filetype);
    t.append();
    SetAttachmentFields(t, a);
    t.post();
    return true;
}

bool MayRemoveCurrentRow(const MemTable& t) {
    return !t.isEmpty() && t.recNo() >= 0 && UpstatusOfCurrent(t) != kUploadDone;
}

void ClearNotUploaded(MemTable& t) {
    t.first();
    while (!t.isEmpty() && !t.eof()) {
        if (UpstatusOfCurrent(t) != kUploadDone) {
            // No next() after remove(): the loop relies on the following row taking the removed
            // one's place, and stepping on would skip it.
            t.remove();
            continue;
        }
        t.next();
    }
    t.first();
}

bool UploadAttachments(MemTable& t, bool editMode, const AttachmentOwner& owner, const PostFn& post,
                       const std::function<void()>& step) {
    bool changed = false;
    for (int row = 0; row < t.recordCount(); ++row) {
        const Attachment a = AttachmentAt(t, row);
        if (Waiting(a.upstatus)) {
            // `body` stays empty in add mode when the file is gone or has no data; nothing is
            // posted then and the row keeps its state, so a later walk tries it again.
            std::optional<RequestBody> body;
            if (editMode) {
                body = PostFileEditBody(a);
            } else if (QFileInfo(a.filepath).isFile()) {
                const QString data = ReadFileData(a.filepath);
                if (!data.isEmpty()) body = PostFileAddBody(a, owner, data, QDateTime::currentDateTime());
            }
            if (body) {
                const int state = ApplyUploadReply(post(MethodPath(method::kPostFile), *body), a.upstatus);
                if (state != a.upstatus) SetState(t, row, state);
                changed = changed || state == kUploadDone;
            }
        }
        if (step) step();
    }
    t.first();
    return changed;
}

QString MatchFieldOf(MatchMode mode) {
    return mode == MatchMode::Code || mode == MatchMode::CodeSeparator ? QStringLiteral("tablecode=")
                                                                         : QStringLiteral("name=");
}

bool UsesSeparator(MatchMode mode) { return mode == MatchMode::CodeSeparator || mode == MatchMode::NameSeparator; }

QString StripExtension(const QString& text) {
    const int dot = text.lastIndexOf(u'.');
    if (dot <= 0) return text;
    return text.left(dot);
}

QString MatchKeyOf(const QString& username, MatchMode mode, const QString& separator) {
    if (UsesSeparator(mode) && !separator.isEmpty()) {
        // The first separator counts: "A001-front-2.jpg" with "-" gives "A001". A name without the
        // separator falls through to the name minus its extension.
        const int at = username.indexOf(separator);
        if (at >= 0) return StripExtension(username.left(at));
    }
    return StripExtension(username);
}

void ImportAttachments(MemTable& t, int kind, MatchMode mode, const QString& separator, const PostFn& post,
                       const std::function<void()>& step) {
    for (int row = 0; row < t.recordCount(); ++row) {
        // Unlike the upload walk, no owner is passed: each body carries a match field and a key
        // from the row's username, such as "tablecode=" with "A001".
        const Attachment a = AttachmentAt(t, row);
        if (Waiting(a.upstatus) && QFileInfo(a.filepath).isFile()) {
            const QString data = ReadFileData(a.filepath);
            if (!data.isEmpty()) {
                const RequestBody body = InputFileBody(a, kind, data, MatchFieldOf(mode),
                                                       MatchKeyOf(a.username, mode, separator), QDateTime::currentDateTime());
                const int state = ApplyUploadReply(post(MethodPath(method::kInputFile), body), a.upstatus);
                if (state != a.upstatus) SetState(t, row, state);
            }
        }
        if (step) step();
    }
    t.first();
}

QString StoredNameFor(const QString& filetype) { return NewGuidString() + StoredExtensionOf(filetype); }

}  // namespace qv
