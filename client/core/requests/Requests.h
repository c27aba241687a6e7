#pragma once
// The server request layer: every read and write is one POST of a JSON object
// to gBaseUrl + method path, answered by {"<any>":[{result members}]}.
//
// A request runs on its caller's thread and blocks it. None of these functions
// throws or shows anything: a failure gives the default text of the request
// (or a closed table) and the caller decides what to show.
#include <QString>
#include <nlohmann/json.hpp>
#include <functional>
#include <optional>
#include <string>

#include "client/core/http/HttpClient.h"
#include "common/protocol/Methods.h"

namespace qv {

class MemTable;
using Json = nlohmann::ordered_json;

// A JSON object whose members keep the order they were added in. Every value
// is a JSON string: numbers travel as their decimal text.
class RequestBody {
public:
    RequestBody() : json_(Json::object()) {}
    // "loginflag" "0", "accountid" gAccountId, "opid" gOperatorId.
    static RequestBody Envelope();
    RequestBody& add(const char* name, const QString& value);
    RequestBody& add(const char* name, const char* value);
    RequestBody& add(const char* name, int value);
    Json& json() { return json_; }
    const Json& json() const { return json_; }
    std::string text() const;  // UTF-8 JSON text

private:
    Json json_;
};

// The path part of a server method: its name and a slash ("AA_GetPackData/").
inline QString MethodPath(const char* name) { return QString::fromLatin1(name) + u'/'; }

// Posts to gBaseUrl + method and finds the result object: the reply must be a
// JSON object whose first member is an array whose element 0 is an object.
// Nothing when the server could not be reached or the reply has another shape.
std::optional<Json> PostRequest(HttpClient& http, const QString& method, const RequestBody& body,
                                const HttpHeaders& extraHeaders = {});
// Tests only: asked on the requesting thread before each request is posted;
// true fails the request as an unreachable server would (nothing is sent).
using RequestFailHook = std::function<bool(const QString& method, const Json& body)>;
void SetRequestFailHook(RequestFailHook hook);  // an empty hook ends it
// The same reading of a reply text (UTF-8; escaped and plain non-ASCII both read).
std::optional<Json> FindResultObject(const std::string& replyText);

// A result member as text (strings as they are, numbers as decimal text);
// nothing when the member is missing or of another kind.
std::optional<QString> ResultText(const Json& result, const char* member);
// A result member as a whole number (decimal text or JSON number); nothing otherwise.
std::optional<int> ResultInt(const Json& result, const char* member);
// Loads the Base64 "datacontent" member into dest. False (dest closed) when the
// member is missing or empty, or when the stream cannot be read.
bool LoadDatacontent(const Json& result, const char* member, MemTable& dest);

// The reply's "msg" (empty = done), or fallback when there is no reply or it
// has no "msg".
QString MessageOr(const std::optional<Json>& reply, const QString& fallback);
// Posts body to method and returns MessageOr of the reply: the one shape of
// every request that answers only with a message.
QString PostForMessage(HttpClient& http, const QString& method, const RequestBody& body, const QString& failText);
// "AA_GetFile/": the file of kind fileflag named fileuid, decoded; nothing
// when the server refused it, the reply has no content, or the content is
// empty or not Base64.
std::optional<std::string> PostGetFile(HttpClient& http, const QString& fileflag, const QString& fileuid);

// A read the server refused: a reply with a "msg" and no rows. The handler set here hears of it
// on the requesting thread (the program shows it in a box, so that no list stays empty without
// a word); a read given `refusal` hands the text to its caller instead. Nothing is told while
// no handler is set.
using ReadRefusalHandler = std::function<void(const QString& message)>;
void SetReadRefusalHandler(ReadRefusalHandler handler);  // an empty handler ends it
// The refusal of a read: into `refusal` when given, else to the handler.
void ReportReadRefusal(const QString& message, QString* refusal = nullptr);

// ---- the four generic table requests ----
// Reads a page of a table or view into dest ("AA_GetPackData/"). dest is closed
// and the paging counters zeroed before sending. A refusal goes to `refusal` when given
// (cleared first), else to the read refusal handler.
void GetPackData(MemTable& dest, HttpClient& http, int flag, const QString& tablename, const QString& fldname,
                 const QString& sort, int curpage, const QString& condition, QString* refusal = nullptr);
// Inserts one row ("AA_Insert1/"): the server's "msg" (empty = done) or
// "保存失败！". With reload > 0 and a new key, dest then holds the new row read
// from reloadTable.
QString InsertData(int reload, MemTable& dest, HttpClient& http, const QString& tbname, const QString& fldname,
                   const QString& fldcontent, const QString& condition, const QString& repeat, const QString& tbid,
                   int billflag, int billid, int referbillid, const QString& reloadTable);
// Updates the rows of condition ("AA_Update1/"): "msg" or "保存失败！". With
// reload > 0 and success, dest then holds those rows read from reloadTable.
QString UpdateData(int reload, MemTable& dest, HttpClient& http, const QString& tbname, const QString& fldcontent,
                   const QString& checkid, const QString& checkfld, const QString& condition,
                   const QString& reloadTable, const QString& sortField);
// Deletes the rows of condition ("AA_Delete1/"): "msg" or "删除失败！".
QString DeleteData(HttpClient& http, const QString& tbname, const QString& condition);

}  // namespace qv
