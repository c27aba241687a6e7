#pragma once
// What a server method sees of its request, and the registry that maps method names to
// handlers. Each family of methods registers itself from its own file.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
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

// A request as its handler sees it. The context owns the body: a handler reads its members
// here, and one that moves large members out (take(), takeBody()) cannot read them afterwards by
// mistake, as an emptied value: such a read throws, which the dispatcher answers as a fault.
struct MethodContext {
    MethodContext(Services& s, Json b) : services(s), body_(std::move(b)) {}
    Services& services;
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

    // The whole body, while it was not taken.
    const Json& body() const;
    std::string str(const char* member) const { return MemberText(readable(member), member); }
    bool has(const char* member) const {
        const Json& b = readable(member);
        return b.is_object() && b.contains(member);
    }
    std::optional<int64_t> integer(const char* member) const { return MemberInteger(readable(member), member); }
    // A text member moved out of the body: a file's Base64 is decoded where it stands instead of
    // in a copy. Anything but a string is MemberText's. Taken once.
    std::string take(const char* member);
    // The whole body, for a handler that moves its large members out as it reads them.
    Json takeBody();

    void msg(const std::string& text) { reply["msg"] = text; }

private:
    // The body for a read of `member`; throws std::logic_error once it or the body was taken.
    const Json& readable(const char* member) const;
    Json body_;
    std::set<std::string> taken_;
    bool bodyTaken_ = false;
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
