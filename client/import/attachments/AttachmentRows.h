#pragma once
// The rows of the upload dialog and the bulk import: rows made of chosen files, copies, removal
// of rows not yet uploaded, the walk that sends the waiting and failed rows, and the bulk
// import's match key taken from a display name.
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "client/import/attachments/AttachmentRequests.h"

namespace qv {

class MemTable;

// Extensions counted as pictures: a plain substring test against this text (".jp" counts).
inline constexpr const char* kPictureExtensions = "*.png_old;*.gif;*.png;*.jpg;*.jpeg;*.bmp;*.ico;*.emf;*.wmf;*.tif;*.tiff";
bool IsPictureExtension(const QString& lowerExtension);

// The filetype of a file's extension (without its dot): "." + the extension, cut to the
// column's 20 characters; "" without an extension.
QString FileTypeOf(const QString& suffix);
// The extension a stored name gets for a filetype, by the server's rule for stored names: 1 to
// 20 bytes of UTF-8 after the dot, cut to fit; none for an extension with ".", "/", "\", ":"
// or control characters.
QString StoredExtensionOf(const QString& filetype);
// A new stored file name of that type: a GUID and the stored extension.
QString StoredNameFor(const QString& filetype);

// The row of a chosen file: nothing when the file is over the size limit or cannot be read.
// `sizeAllowed` takes the size in whole kilobytes.
std::optional<Attachment> AttachmentForFile(const QString& path, int kind, const std::function<bool(int)>& sizeAllowed);

// Appends the rows of the chosen files in their order; `step` after each file (taken or not).
void AddChosenFiles(MemTable& t, const QStringList& files, int kind, const std::function<bool(int)>& sizeAllowed,
                    const std::function<void()>& step = {});

// Duplicates the current row when its file still exists, with a stored name of its own (a copy
// never shares the stored file of its source), waiting and not default. False when nothing was
// copied.
bool CopyCurrentRow(MemTable& t);
// Whether "删除" may remove the current row (it is not uploaded).
bool MayRemoveCurrentRow(const MemTable& t);
// Removes every row not yet uploaded.
void ClearNotUploaded(MemTable& t);

// What the send walk posts and how: `post` sends a body to a method path and gives the
// reply's result object (nothing without a readable reply).
using PostFn = std::function<std::optional<Json>(const QString& method, const RequestBody& body)>;

// The upload dialog's walk: every row in state 0 or 2 is sent (add mode: the file, skipped when
// it is gone or empty; edit mode: the change list) and gets the state of its reply. True when
// any row was uploaded.
bool UploadAttachments(MemTable& t, bool editMode, const AttachmentOwner& owner, const PostFn& post,
                       const std::function<void()>& step = {});

// The bulk import's match modes, in the order of the match list.
enum class MatchMode { Code, Name, CodeSeparator, NameSeparator };
QString MatchFieldOf(MatchMode mode);  // "tablecode=" or "name="
bool UsesSeparator(MatchMode mode);
// The text without its extension (the part from the last "."), or the whole text when nothing
// would be left.
QString StripExtension(const QString& text);
QString MatchKeyOf(const QString& username, MatchMode mode, const QString& separator);

// The bulk import's walk: every row in state 0 or 2 with its file is sent with "AA_InputFile/".
void ImportAttachments(MemTable& t, int kind, MatchMode mode, const QString& separator, const PostFn& post,
                       const std::function<void()>& step = {});

}  // namespace qv
