#pragma once
// The attachment manager's logic without widgets: the condition of its list read, what every
// thumbnail carries, the rights of its commands, the thumbnail a row gets, how a double click
// opens a row, the edit condition of the checked rows and the delete walk.
#include <QByteArray>
#include <QImage>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

#include "client/import/attachments/AttachmentRows.h"

namespace qv {

// What a thumbnail carries about its row, so every command works from the thumbnail.
struct ThumbnailInfo {
    int picfileid = 0;
    int referbilltype = 0;
    int refermasterid = 0;
    int referdetailid = 0;
    QString filename;
    QString username;
    int showflag = 0;
    bool defaultflag = false;
    QString filetype;
};
ThumbnailInfo ThumbnailInfoOf(const Attachment& a);
// A JSON object of nine strings in a fixed order (defaultflag "-1" or "0").
QString ThumbnailInfoText(const ThumbnailInfo& info);
std::optional<ThumbnailInfo> ParseThumbnailInfo(const QString& text);

// The captions under and above a thumbnail.
QString ThumbInfoCaption(const QString& username);  // a space when empty
QString ThumbBottomCaption(const QString& remark);  // a space when empty
QString ThumbTopCaption(bool defaultflag);          // "【√】" or ""

// The read of the record's attachments; confidential rows are left out without "0102702".
QString PicFileListCondition(int kind, int masterId, int detailId, bool mayViewConfidential);
inline constexpr const char* kPicFileListView = "v_aa_picfilelist a";
inline constexpr const char* kPicFileListSort = "defaultflag desc,picfileid asc";

enum class PicFileOp { Add, Edit, Delete, Export };
// The right of a command for the kind ("" for another kind: nothing is checked).
QString PicFileOpRight(int kind, PicFileOp op);
QString PicFileOpRefusal(int kind, PicFileOp op);

// " picfileid=1 or picfileid=2 …" in the order given.
QString CheckedCondition(const std::vector<int>& picfileids);

// What a double click does with a row.
enum class OpenAction { Picture, Pdf, Excel, Document, Download };
OpenAction OpenActionFor(const ThumbnailInfo& info);

// The type icon of a file that is not a picture: folder + filetype + ".png", else
// folder + ".new.png", else "" (no thumbnail).
QString TypeIconPath(const QString& iconFolder, const QString& filetype);

// The outcome of one "AA_GetFile/" of a thumbnail.
struct ThumbnailFetch {
    bool stop = false;  // the loading ends here
    QByteArray image;   // the encoded picture (for other files their type's icon)
    QByteArray icon;    // the type's icon: shown for a picture the server has no small copy of
};
ThumbnailFetch ThumbnailFromReply(const std::optional<Json>& reply, const ThumbnailInfo& info, const QString& iconFolder);
// The thumbnail of a fetch, fitting `cell` × `cell`: the picture, else the type's icon (a
// picture the server could not make smaller, or that does not decode here, is still a row to
// open, download and delete); null only when neither can be drawn.
QImage ThumbnailPictureOf(const ThumbnailFetch& fetch, int cell);

// The name a save dialog proposes for a display name: its file-name part only, so a name
// with folders in it never points the dialog elsewhere.
QString DownloadSaveNameOf(const QString& username);

// One checked thumbnail as the delete walk sees it: its place in the view (from 1).
struct CheckedThumb {
    int position = 0;
    ThumbnailInfo info;
};
// Deletes from the last checked thumbnail to the first; `removed` gets the position of each
// thumbnail that was deleted. Returns one line per failed row in view order: "序号" + position +
// "：" + username + "：" + the server's text ("删除失败！" without a readable reply), CR LF.
QString DeleteCheckedFiles(const std::vector<CheckedThumb>& checked, const PostFn& post,
                                 const std::function<void(int position)>& removed);

}  // namespace qv
