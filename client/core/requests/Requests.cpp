#include "client/core/requests/Requests.h"

#include <memory>
#include <mutex>
#include <string_view>
#include <utility>

#include "client/core/requests/ReplyReader.h"
#include "common/Base64.h"
#include "common/DatasetStream.h"
#include "client/core/session/Globals.h"
#include "common/MemTable.h"
#include "common/TextForms.h"

namespace qv {

namespace {

// A hook any thread may call while the main thread sets it: a caller keeps the one it took.
template <typename F>
class HookSlot {
public:
    void set(F f) {
        auto h = f ? std::make_shared<const F>(std::move(f)) : nullptr;
        std::lock_guard<std::mutex> lock(lock_);
        hook_ = std::move(h);
    }
    std::shared_ptr<const F> get() const {
        std::lock_guard<std::mutex> lock(lock_);
        return hook_;
    }

private:
    mutable std::mutex lock_;
    std::shared_ptr<const F> hook_;
};

HookSlot<RequestFailHook> g_failHook;
HookSlot<ReadRefusalHandler> g_refusalHandler;

std::string Utf8(const QString& s) {
    const QByteArray b = s.toUtf8();
    return std::string(b.constData(), static_cast<size_t>(b.size()));
}

}  // namespace

RequestBody RequestBody::Envelope() {
    RequestBody b;
    b.add("loginflag", "0").add("accountid", gAccountId).add("opid", gOperatorId);
    return b;
}

RequestBody& RequestBody::add(const char* name, const QString& value) {
    json_[name] = Utf8(value);
    return *this;
}

RequestBody& RequestBody::add(const char* name, const char* value) {
    json_[name] = std::string(value);
    return *this;
}

RequestBody& RequestBody::add(const char* name, int value) {
    json_[name] = std::to_string(value);
    return *this;
}

std::string RequestBody::text() const { return json_.dump(); }

std::optional<Json> FindResultObject(const std::string& replyText) { return ReadResultObject(replyText); }

namespace {

// The reply's text; nothing when the hook fails the request or the server was not reached.
std::optional<std::string> PostForText(HttpClient& http, const QString& method, const RequestBody& body,
                                       const HttpHeaders& extraHeaders) {
    if (const auto hook = g_failHook.get(); hook && (*hook)(method, body.json())) return std::nullopt;
    HttpResponse r = http.post(Utf8(gBaseUrl + method), body.text(), extraHeaders);
    if (!r.ok) return std::nullopt;
    return std::move(r.body);
}

}  // namespace

std::optional<Json> PostRequest(HttpClient& http, const QString& method, const RequestBody& body,
                                const HttpHeaders& extraHeaders) {
    try {
        const auto text = PostForText(http, method, body, extraHeaders);
        if (!text) return std::nullopt;
        return FindResultObject(*text);
    } catch (...) {
        return std::nullopt;
    }
}

void SetReadRefusalHandler(ReadRefusalHandler handler) { g_refusalHandler.set(std::move(handler)); }

void ReportReadRefusal(const QString& message, QString* refusal) {
    if (refusal) {
        *refusal = message;
        return;
    }
    if (const auto h = g_refusalHandler.get()) (*h)(message);
}

void SetRequestFailHook(RequestFailHook hook) { g_failHook.set(std::move(hook)); }

std::optional<QString> ResultText(const Json& result, const char* member) {
    auto it = result.find(member);
    if (it == result.end()) return std::nullopt;
    if (it->is_string()) return QString::fromStdString(it->get<std::string>());
    if (it->is_number_integer()) return QString::number(it->get<int64_t>());
    if (it->is_number_unsigned()) return QString::number(it->get<uint64_t>());
    if (it->is_number_float()) return QString::fromStdString(FormatGeneral(it->get<double>()));
    return std::nullopt;
}

std::optional<int> ResultInt(const Json& result, const char* member) {
    auto it = result.find(member);
    if (it == result.end()) return std::nullopt;
    int64_t v = 0;
    if (it->is_number_integer()) {
        v = it->get<int64_t>();
    } else if (it->is_number_unsigned()) {
        v = static_cast<int64_t>(it->get<uint64_t>());
    } else if (it->is_string()) {
        auto parsed = ParseInt(it->get<std::string>());
        if (!parsed) return std::nullopt;
        v = *parsed;
    } else {
        return std::nullopt;
    }
    if (v < INT32_MIN || v > INT32_MAX) return std::nullopt;
    return static_cast<int>(v);
}

QString MessageOr(const std::optional<Json>& reply, const QString& fallback) {
    if (!reply) return fallback;
    return ResultText(*reply, "msg").value_or(fallback);
}

QString PostForMessage(HttpClient& http, const QString& method, const RequestBody& body, const QString& failText) {
    try {
        return MessageOr(PostRequest(http, method, body), failText);
    } catch (...) {
        return failText;
    }
}

std::optional<std::string> PostGetFile(HttpClient& http, const QString& fileflag, const QString& fileuid) {
    try {
        RequestBody body = RequestBody::Envelope();
        body.add("fileflag", fileflag).add("fileuid", fileuid);
        const auto reply = PostRequest(http, MethodPath(method::kGetFile), body);
        if (!reply) return std::nullopt;
        const auto content = ResultText(*reply, "filecontent");
        if (!content || content->isEmpty()) return std::nullopt;
        std::optional<std::string> bytes = Base64Decode(content->toStdString());
        if (!bytes || bytes->empty()) return std::nullopt;
        return bytes;
    } catch (...) {
        return std::nullopt;
    }
}

bool LoadDatacontent(const Json& result, const char* member, MemTable& dest) {
    auto it = result.find(member);
    if (it == result.end() || !it->is_string()) return false;
    const std::string& text = it->get_ref<const std::string&>();
    if (text.empty()) return false;  // no table: the caller shows an empty list
    return DecodeDatacontent(text, dest).ok();
}

void GetPackData(MemTable& dest, HttpClient& http, int flag, const QString& tablename, const QString& fldname,
                 const QString& sort, int curpage, const QString& condition, QString* refusal) {
    if (refusal) refusal->clear();
    dest.close();
    gPageCount = 0;
    gRowCount = 0;
    try {
        RequestBody body = RequestBody::Envelope();
        body.add("flag", flag)
            .add("tablename", tablename)
            .add("fldname", fldname)
            .add("sort", sort)
            .add("curpage", curpage)
            .add("condition", condition);
        // The rows are decoded straight out of the reply's text, which a whole read makes large.
        const auto text = PostForText(http, MethodPath(method::kGetPackData), body, {});
        if (!text) return;
        std::string_view content;
        const auto result = ReadResultObject(*text, "datacontent", &content);
        if (!result) return;
        if (content.empty() && ResultText(*result, "datacontent").value_or(QString()).isEmpty()) {
            // No rows with a text: the server said why.
            if (const QString msg = ResultText(*result, "msg").value_or(QString()); !msg.isEmpty())
                ReportReadRefusal(msg, refusal);
            return;
        }
        if (content.empty() ? !LoadDatacontent(*result, "datacontent", dest) : !DecodeDatacontent(content, dest).ok())
            return;
        const auto pages = ResultInt(*result, "datapage");
        if (!pages) return;
        gPageCount = *pages;
        const auto rows = ResultInt(*result, "datacount");
        if (!rows) return;
        gRowCount = *rows;
    } catch (...) {
        // As every request: a failure leaves what was read so far.
    }
}

QString InsertData(int reload, MemTable& dest, HttpClient& http, const QString& tbname, const QString& fldname,
                   const QString& fldcontent, const QString& condition, const QString& repeat, const QString& tbid,
                   int billflag, int billid, int referbillid, const QString& reloadTable) {
    QString msg = QStringLiteral("保存失败！");
    int newKey = 0;
    try {
        RequestBody body = RequestBody::Envelope();
        body.add("tbname", tbname)
            .add("fldname", fldname)
            .add("fldcontent", fldcontent)
            .add("condition", condition)
            .add("repeat", repeat)
            .add("tbid", tbid)
            .add("billflag", billflag)
            .add("billid", billid)
            .add("referbillid", referbillid);
        const auto result = PostRequest(http, MethodPath(method::kInsert1), body);
        if (result) {
            if (auto m = ResultText(*result, "msg")) {
                msg = *m;
                if (auto key = ResultInt(*result, "mytbid")) newKey = *key;
            }
        }
    } catch (...) {
    }
    if (newKey > 0 && reload > 0)
        GetPackData(dest, http, 0, reloadTable, QStringLiteral("*"), tbid + QStringLiteral(" asc"), 1,
                    tbid + u'=' + QString::number(newKey));
    return msg;
}

QString UpdateData(int reload, MemTable& dest, HttpClient& http, const QString& tbname, const QString& fldcontent,
                   const QString& checkid, const QString& checkfld, const QString& condition,
                   const QString& reloadTable, const QString& sortField) {
    RequestBody body = RequestBody::Envelope();
    body.add("tbname", tbname)
        .add("fldcontent", fldcontent)
        .add("checkid", checkid)
        .add("checkfld", checkfld)
        .add("condition", condition);
    const QString msg = PostForMessage(http, MethodPath(method::kUpdate1), body, QStringLiteral("保存失败！"));
    if (msg.isEmpty() && reload > 0)
        GetPackData(dest, http, 0, reloadTable, QStringLiteral("*"), sortField + QStringLiteral(" asc"), 1, condition);
    return msg;
}

QString DeleteData(HttpClient& http, const QString& tbname, const QString& condition) {
    RequestBody body = RequestBody::Envelope();
    body.add("tbname", tbname).add("condition", condition);
    return PostForMessage(http, MethodPath(method::kDelete1), body, QStringLiteral("删除失败！"));
}

}  // namespace qv
