/*
 * Sends the tests' requests over one libcurl handle per client and turns the answers into Reply
 * objects. The table and login methods build a JSON body and pass it through post to postRaw,
 * which performs the transfer and unpacks the first object of the answer. A successful login
 * stores the account and operator ids that later bodies carry, and the handle keeps the cookies
 * between requests, so the order of calls on a client matters. LoadDataset then decodes a reply's
 * datacontent into a MemTable.
 */
#include "tests/e2e/server/QvClient.h"

#include <chrono>
#include <mutex>
#include <thread>

#include "common/DatasetStream.h"

namespace qv::test {

namespace {
// libcurl may deliver a body in several pieces, so each is appended. Returning any other number
// than the bytes received would make libcurl abort the transfer.
size_t Collect(char* p, size_t size, size_t n, void* user) {
    static_cast<std::string*>(user)->append(p, size * n);
    return size * n;
}
// Global libcurl setup must run once before handles are used, even when several threads create
// clients.
std::once_flag gCurlInit;
}  // namespace

// A missing member gives "<missing>", so a test cannot mistake it for an empty text. Other values
// come as JSON text: 5 gives "5" and null gives "null".
std::string Reply::str(const char* member) const {
    if (!result.is_object() || !result.contains(member)) return "<missing>";
    const Json& v = result[member];
    return v.is_string() ? v.get<std::string>() : v.dump();
}

QvClient::QvClient(std::string baseUrl) : base_(std::move(baseUrl)) {
    std::call_once(gCurlInit, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    curl_ = curl_easy_init();
    // Keeps libcurl from using signals for its timeouts, which is needed when clients run in
    // several threads.
    curl_easy_setopt(curl_, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl_, CURLOPT_COOKIEFILE, "");  // cookie engine on, nothing loaded
    curl_easy_setopt(curl_, CURLOPT_CONNECTTIMEOUT_MS, 5000L);
    curl_easy_setopt(curl_, CURLOPT_TIMEOUT_MS, 60000L);
    curl_easy_setopt(curl_, CURLOPT_TCP_NODELAY, 1L);
}

QvClient::~QvClient() { curl_easy_cleanup(curl_); }

Reply QvClient::postRaw(const std::string& path, const std::string& body, const std::vector<std::string>& headers) {
    Reply r;
    std::string url = base_ + path;
    curl_slist* list = nullptr;
    list = curl_slist_append(list, "Accept: application/json;");
    list = curl_slist_append(list, "Accept-Charset: UTF-8");
    list = curl_slist_append(list, "Accept-Language: zh-CN");
    list = curl_slist_append(list, "Content-Type: application/json;UTF-8;");
    // A header without a value removes the one libcurl would add itself, so larger bodies do not
    // wait for a "100 Continue".
    list = curl_slist_append(list, "Expect:");
    for (const auto& h : headers) list = curl_slist_append(list, h.c_str());
    curl_easy_setopt(curl_, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl_, CURLOPT_POST, 1L);
    // libcurl keeps this pointer without copying the data, so body has to live until the transfer
    // is done. The explicit size lets it contain zero bytes.
    curl_easy_setopt(curl_, CURLOPT_POSTFIELDS, body.data());
    curl_easy_setopt(curl_, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    curl_easy_setopt(curl_, CURLOPT_HTTPHEADER, list);
    curl_easy_setopt(curl_, CURLOPT_WRITEFUNCTION, Collect);
    curl_easy_setopt(curl_, CURLOPT_WRITEDATA, &r.raw);
    CURLcode rc = curl_easy_perform(curl_);
    curl_slist_free_all(list);
    if (rc != CURLE_OK) {
        // The error text replaces whatever part of the body had arrived; status and result are not
        // filled in.
        r.raw = std::string("curl: ") + curl_easy_strerror(rc);
        return r;
    }
    curl_easy_getinfo(curl_, CURLINFO_RESPONSE_CODE, &r.status);
    if (!parseReplies) return r;
    // The unsigned type matters: with a signed char, bytes above 0x7F would be negative and never
    // found.
    for (unsigned char c : r.raw)
        if (c > 0x7F) r.ascii = false;
    // Parses without exceptions, so a broken answer just leaves result unset. The first member is
    // taken whatever its name: {"x":[{"msg":""}]} gives {"msg":""}.
    Json j = Json::parse(r.raw, nullptr, false);
    if (j.is_object() && !j.empty() && j.begin()->is_array() && !j.begin()->empty() && (*j.begin())[0].is_object())
        r.result = (*j.begin())[0];
    return r;
}

Reply QvClient::post(const std::string& method, const Json& body, const std::vector<std::string>& headers) {
    return postRaw(method + "/", body.dump(), headers);
}

Reply QvClient::link(const std::string& accessCode, const std::string& user, const std::string& password) {
    Json b;
    b["loginflag"] = "0";
    b["cltpwd"] = accessCode;
    return post("AA_LinkSrv", b, {"DSAuthUser: " + user, "DSAuthPassword: " + password});
}

Reply QvClient::loginWhenFree(int accountId, int opId, const std::string& pwd) {
    Reply r = login(accountId, opId, pwd);
    // Retries on exactly this busy message, up to 200 times with 20 ms pauses, so about 4 seconds
    // plus the requests. After that the last busy reply is returned.
    for (int retry = 0; retry < 200 && r.str("msg") == "登录的人太多，服务器正忙，请稍后再试！"; ++retry) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        r = login(accountId, opId, pwd);
    }
    return r;
}

Reply QvClient::login(int accountId, int opId, const std::string& pwd, int status, int oldOp) {
    Json b;
    b["loginflag"] = "0";
    b["accountid"] = std::to_string(accountId);
    b["loginguid"] = guid;
    b["loginstatus"] = std::to_string(status);
    // A negative oldOp means no change of operator, so opId is sent as both; 0 is sent as it is.
    b["oldopid"] = std::to_string(oldOp >= 0 ? oldOp : opId);
    b["newopid"] = std::to_string(opId);
    b["pwd"] = pwd;
    b["loginclt"] = "127.0.0.1[127.0.0.1]:6222";
    b["loginmachine"] = "PC@test@eth0@Linux@22.2(Build2021062601)";
    Reply r = post("XT_LoginUser", b);
    // A refused login leaves the previous ids in place, and later requests go on using them.
    if (r.ok() && r.str("myresult") == "0") {
        account = accountId;
        op = opId;
    }
    return r;
}

// Uses the login method with status -1. The account and op members are kept, so later requests
// still name them.
Reply QvClient::logout() {
    Json b;
    b["loginflag"] = "0";
    b["accountid"] = std::to_string(account);
    b["loginguid"] = guid;
    b["loginstatus"] = "-1";
    b["oldopid"] = std::to_string(op);
    b["newopid"] = std::to_string(op);
    b["pwd"] = "";
    b["loginclt"] = "x";
    b["loginmachine"] = "y";
    return post("XT_LoginUser", b);
}

namespace {
// Local twin of the Envelope in MethodBodies; including that header here would make the calls
// below ambiguous.
Json Envelope(const QvClient& c) {
    Json b;
    b["loginflag"] = "0";
    b["accountid"] = std::to_string(c.account);
    b["opid"] = std::to_string(c.op);
    return b;
}
}  // namespace

Reply QvClient::read(const std::string& table, const std::string& fields, const std::string& condition,
                     const std::string& sort, int flag, int page) {
    Json b = Envelope(*this);
    b["flag"] = std::to_string(flag);
    b["tablename"] = table;
    b["fldname"] = fields;
    b["sort"] = sort;
    b["curpage"] = std::to_string(page);
    b["condition"] = condition;
    return post("AA_GetPackData", b);
}

// Field list, values and condition are sent as given, so the caller quotes the texts in them.
Reply QvClient::insert(const std::string& table, const std::string& fields, const std::string& values,
                       const std::string& condition, const std::string& repeat, const std::string& key, int billflag,
                       int billid) {
    Json b = Envelope(*this);
    b["tbname"] = table;
    b["fldname"] = fields;
    b["fldcontent"] = values;
    b["condition"] = condition;
    b["repeat"] = repeat;
    b["tbid"] = key;
    b["billflag"] = std::to_string(billflag);
    b["billid"] = std::to_string(billid);
    b["referbillid"] = "0";
    return post("AA_Insert1", b);
}

Reply QvClient::update(const std::string& table, const std::string& set, const std::string& checkid,
                       const std::string& checkfld, const std::string& condition) {
    Json b = Envelope(*this);
    b["tbname"] = table;
    b["fldcontent"] = set;
    b["checkid"] = checkid;
    b["checkfld"] = checkfld;
    b["condition"] = condition;
    return post("AA_Update1", b);
}

Reply QvClient::remove(const std::string& table, const std::string& condition) {
    Json b = Envelope(*this);
    b["tbname"] = table;
    b["condition"] = condition;
    return post("AA_Delete1", b);
}

std::vector<std::string> QvClient::cookies() {
    std::vector<std::string> out;
    curl_slist* list = nullptr;
    curl_easy_getinfo(curl_, CURLINFO_COOKIELIST, &list);
    // The texts are copied before the list, which the caller of libcurl owns, is freed. Each is a
    // cookie line that setCookie accepts.
    for (curl_slist* p = list; p; p = p->next) out.emplace_back(p->data);
    curl_slist_free_all(list);
    return out;
}

void QvClient::setCookie(const std::string& netscapeLine) {
    curl_easy_setopt(curl_, CURLOPT_COOKIELIST, netscapeLine.c_str());
}

void QvClient::setLocalAddress(const std::string& address) {
    // The "host!" prefix makes libcurl take the text as an address or host name, not as an
    // interface name.
    curl_easy_setopt(curl_, CURLOPT_INTERFACE, ("host!" + address).c_str());
}

// "ALL" is libcurl's command for erasing every cookie the handle holds.
void QvClient::clearCookies() { curl_easy_setopt(curl_, CURLOPT_COOKIELIST, "ALL"); }

// False covers a failed reply, a missing or non-text datacontent, an empty one and one that does
// not decode. The presence check comes first because reading a missing member of a const Json is
// undefined.
bool LoadDataset(const Reply& r, MemTable& table) {
    if (!r.ok() || !r.result.contains("datacontent") || !r.result["datacontent"].is_string()) return false;
    const std::string content = r.result["datacontent"].get<std::string>();
    if (content.empty()) return false;
    return DecodeDatacontent(content, table).ok();
}

std::vector<std::string> ColumnNames(const MemTable& t) {
    std::vector<std::string> out;
    for (const auto& f : t.fieldDefs()) out.push_back(f.name);
    return out;
}

}  // namespace qv::test
