#pragma once
// What a server method sees of its request, and the registry that maps method names to
// handlers. Each family of methods registers itself from its own file.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "server/storage/ConnectionPool.h"
#include "server/session/LoginThrottle.h"
#include "server/methods/Rights.h"
#include "server/session/SessionManager.h"
#include "server/storage/Store.h"

namespace qv::server {

using Json = nlohmann::ordered_json;

// The shared parts of the server every handler may use.
struct Services {
    Store& store;
    SessionManager& sessions;
    LoginThrottle& throttle;
};

// A member of a request body as text: strings as they are, numbers in their decimal form, ""
// when absent; and one that must be a whole number (decimal text or JSON number).
std::string MemberText(const Json& body, const char* member);
std::optional<int64_t> MemberInteger(const Json& body, const char* member);

// The save methods' "updateflag": the master row inserted, updated, or left as it is while only
// its detail rows change.
enum class UpdateFlag { DetailsOnly = 0, Insert = 1, Update = 2 };
// The member as a whole number 0, 1 or 2 (MemberInteger); nothing for any other value.
std::optional<UpdateFlag> MemberUpdateFlag(const Json& body);

// Texts of the session refusal and of other common replies.
inline constexpr const char* kSessionExpired = "登录已失效，请重新登录！";
inline constexpr const char* kHashingBusy = "登录的人太多，服务器正忙，请稍后再试！";

struct MethodContext {
    MethodContext(Services& s, Json& b) : services(s), body(b), ownBody_(b) {}
    Services& services;
    const Json& body;
    std::string method;
    std::string token;          // session cookie of the request ("" when none)
    std::string clientAddress;  // peer address, for the records
    std::function<std::string(const std::string&)> header;  // request header by name ("" when absent)

    // Filled by the dispatcher for methods that need a session.
    std::optional<Session> session;
    ConnectionPool* account = nullptr;
    PooledConnection db;  // a connection of the session's account set
    OperatorInfo op;

    Json reply = Json::object();         // the result object
    std::vector<std::string> setCookies;  // Set-Cookie values
    bool quietLog = false;                // leave the reply's "msg" out of the log (secrets near)

    std::string str(const char* member) const { return MemberText(body, member); }
    bool has(const char* member) const { return body.is_object() && body.contains(member); }
    std::optional<int64_t> integer(const char* member) const { return MemberInteger(body, member); }
    // A text member moved out of the body (which then holds "" there): a file's Base64 is
    // decoded where it stands instead of in a copy. Anything but a string is MemberText's.
    std::string take(const char* member);
    // The body for a handler that moves its large members out as it reads them.
    Json& ownBody() { return ownBody_; }

    void msg(const std::string& text) { reply["msg"] = text; }

private:
    Json& ownBody_;
};

enum class Access {
    Public,            // no session (connection test, login lists, login itself, company profile)
    Session,           // a live session whose account set and operator are "accountid"/"opid"
    SessionOldOpId,    // the same with the operator in "oldopid" (the password change)
};

using Handler = std::function<void(MethodContext&)>;

struct MethodInfo {
    std::string name;  // "AA_GetPackData" (the path without its slash)
    Access access = Access::Session;
    Handler handler;
};

class MethodRegistry {
public:
    void add(MethodInfo m) { methods_[m.name] = std::move(m); }
    const MethodInfo* find(const std::string& name) const;
    std::vector<std::string> names() const;

    // Every method of this server.
    static MethodRegistry Standard();

private:
    std::map<std::string, MethodInfo> methods_;
};

// Families (one file each).
void RegisterConnectMethods(MethodRegistry& r);
void RegisterLoginMethods(MethodRegistry& r);
void RegisterReadMethods(MethodRegistry& r);
void RegisterPrintDataMethods(MethodRegistry& r);
void RegisterWriteMethods(MethodRegistry& r);
void RegisterTreeMethods(MethodRegistry& r);
void RegisterGridLayoutMethods(MethodRegistry& r);
void RegisterSmsQueueMethods(MethodRegistry& r);
void RegisterSystemSettingsMethods(MethodRegistry& r);
void RegisterMaintenanceMethods(MethodRegistry& r);
void RegisterFileMethods(MethodRegistry& r);
void RegisterPrintStyleMethods(MethodRegistry& r);
void RegisterWarnMethods(MethodRegistry& r);
void RegisterEditMulitMethods(MethodRegistry& r);
void RegisterInputDataMethods(MethodRegistry& r);
void RegisterReceiptMethods(MethodRegistry& r);
void RegisterAttachmentMethods(MethodRegistry& r);

}  // namespace qv::server
