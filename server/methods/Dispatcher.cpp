/*
 * Carries a request through its checks to its handler and writes the reply text, and also holds
 * the accessors through which handlers read the body. handle() finds the method, checks the
 * service state, parses the body, starts the time budget, admits the session and only then calls
 * the handler, so a handler of a protected method finds its account, connection and operator ready
 * in the context. Refusals, exceptions and stopped requests all end in the same reply shape. Body
 * parts can be moved out of the context once, and a later read of a taken part throws.
 */
#include "server/methods/Dispatcher.h"

#include "common/protocol/Methods.h"
#include "server/methods/BodyParse.h"
#include "server/methods/ReadRights.h"
#include "server/session/Cookies.h"
#include "server/storage/RequestBudget.h"
#include "common/TextForms.h"
#include <algorithm>
#include <chrono>
#include <stdexcept>
#include <iterator>
#include <utility>

namespace qv::server {

namespace {

// The SessionOldOpId methods send the logged-in operator as "oldopid", so that member is the one
// compared with the session.
const char* IdentityMember(Access a) { return a == Access::SessionOldOpId ? "oldopid" : "opid"; }

// Checks the session of a protected method and opens the account set for the handler.
// Ok when the request may run, else the refusal.
Status Admit(MethodContext& ctx, Access access) {
    std::optional<Session> session = ctx.services.sessions.find(ctx.token);
    if (!session) return Status::Error(kSessionExpired);
    auto account = ctx.integer("accountid");
    auto op = ctx.integer(IdentityMember(access));
    // A live token is not enough: the body must name the same account set and operator as the
    // session. With session operator 3, a body with opid 4 is answered as an expired session.
    if (!account || !op || *account != session->accountId || *op != session->opId)
        return Status::Error(kSessionExpired);
    // A session whose account set cannot be opened is ended here, so the client has to log in
    // again.
    if (Status s = ctx.services.store.account(session->accountId, &ctx.account); !s) {
        ctx.services.sessions.end(ctx.token, "account");
        return s;
    }
    // The connection has to be there before the operator is loaded through it, and it stays in the
    // context for the handler.
    if (Status s = ctx.account->acquire(&ctx.db); !s) return s;
    bool found = false;
    if (Status s = LoadOperatorCached(*ctx.account, *ctx.db, session->opId, &ctx.op, &found); !s) return s;
    // Checked on each protected request, not just at login, so an operator who lost the right to
    // log in is turned away here and the operator's sessions end.
    if (!found || !ctx.op.inService || !ctx.op.desktopLogin) {
        ctx.services.sessions.endOperator(session->accountId, session->opId, "operator");
        return Status::Error("该操作员已离职或不允许登陆，请重新登录！");
    }
    // Set last: handle() installs the operator's read gate only when a session is present.
    ctx.session = session;
    return Status::Ok();
}

}  // namespace

namespace {

// Compact output with non-ASCII escaped. The replace handler matters because the default one
// throws on invalid UTF-8.
std::string Dumped(const Json& value) { return value.dump(-1, ' ', true, Json::error_handler_t::replace); }

// A text the way the library writes it (ASCII, \u escapes, bad UTF-8 replaced). Printable ASCII
// without quote or backslash (the base64 of every dataset) it writes unchanged, so that is
// copied at once instead of character by character.
bool PlainText(const std::string& text) {
    return std::all_of(text.begin(), text.end(), [](char ch) {
        const auto c = static_cast<unsigned char>(ch);
        // DEL (0x7f) is left out too, as the library escapes it in ASCII mode.
        return c >= 0x20 && c < 0x7f && c != '"' && c != '\\';
    });
}

void AppendText(std::string& out, const std::string& text) {
    if (!PlainText(text)) {
        out += Dumped(Json(text));
        return;
    }
    out += '"';
    out += text;
    out += '"';
}

}  // namespace

std::string Dispatcher::ReplyText(const Json& object) {
    std::string out = "{\"result\":[{";
    if (object.is_object()) {
        // An estimate to save reallocations, not a limit: 4 per member for the key's quotes, colon
        // and comma, 2 for a text's quotes, 16 for any other value. Escapes can make the text
        // longer, and the string then simply grows.
        size_t bytes = 32;
        for (const auto& [key, value] : object.items())
            bytes += key.size() + 4 + (value.is_string() ? value.get_ref<const std::string&>().size() + 2 : 16);
        out.reserve(bytes);
        bool first = true;
        for (const auto& [key, value] : object.items()) {
            if (!first) out += ',';
            first = false;
            AppendText(out, key);
            out += ':';
            if (value.is_string()) AppendText(out, value.get_ref<const std::string&>());
            else out += Dumped(value);
        }
    }
    out += "}]}";
    return out;
}

std::string Dispatcher::ReplyText(Json&& object) {
    constexpr size_t kLong = 64 * 1024;  // shorter texts are copied as they are
    if (!object.is_object() || object.empty()) return ReplyText(static_cast<const Json&>(object));
    auto first = object.begin();
    if (!first.value().is_string()) return ReplyText(static_cast<const Json&>(object));
    std::string& text = first.value().get_ref<std::string&>();
    // The text goes out without escaping on this path, so anything that is not plain must take the
    // copying one.
    if (text.size() < kLong || !PlainText(text)) return ReplyText(static_cast<const Json&>(object));
    std::string head = "{\"result\":[{";
    AppendText(head, first.key());
    head += ":\"";
    // Head and tail are both complete before the text is moved, since they are built from the same
    // object.
    std::string tail = "\"";
    for (auto it = std::next(first); it != object.end(); ++it) {
        tail += ',';
        AppendText(tail, it.key());
        tail += ':';
        if (it.value().is_string()) AppendText(tail, it.value().get_ref<const std::string&>());
        else tail += Dumped(it.value());
    }
    tail += "}]}";
    std::string out = std::move(text);
    // In place when the text left room for its wrapping (the dataset writer does).
    out.reserve(out.size() + head.size() + tail.size());
    // For a first member "datacontent" of 100000 characters and no others, the head has 27
    // characters and the tail 4, so the reply has 100031. The insert shifts the text within its
    // buffer, and the reserve before it keeps both steps from reallocating.
    out.insert(0, head);
    out += tail;
    return out;
}

std::string Dispatcher::MessageReply(const std::string& msg) {
    Json o = Json::object();
    o["msg"] = msg;
    return ReplyText(o);
}

namespace {

// Logs the message as the outcome and sends it as "msg".
void Refuse(DispatchResult& result, const std::string& method, const std::string& msg) {
    result.outcome = msg;
    Json o = Json::object();
    // The login dialog shows a refusal's text only when "myresult" comes first.
    if (method == qv::method::kLoginUser) o["myresult"] = "2";
    o["msg"] = msg;
    result.body = Dispatcher::ReplyText(o);
}

}  // namespace

// The checks run from general to specific, and the first that fails gives the message. The link
// method is exempt from the pause, so it still gets through while the service is stopped. Only the
// token is looked up here; whether it belongs to the operator named in the body is left to Admit.
std::optional<DispatchResult> Dispatcher::refuseByHead(const std::string& method, const HeaderLookup& headers) {
    DispatchResult result;
    const MethodInfo* info = registry_.find(method);
    if (!info) {
        Refuse(result, method, "服务器不支持该请求：" + method + "！");
    } else if (method != qv::method::kLinkSrv && services_.store.settings().number("srv_status") == 0) {
        Refuse(result, method, "服务器已暂停服务，请稍后再试！");
    } else if (info->access != Access::Public &&
               !services_.sessions.find(CookieValue(headers("Cookie"), kSessionCookie))) {
        Refuse(result, method, kSessionExpired);
    } else {
        return std::nullopt;
    }
    return result;
}

DispatchResult Dispatcher::handle(const std::string& method, std::string body, const HeaderLookup& headers,
                                  const std::string& clientAddress, std::function<bool()> hungUp) {
    DispatchResult result;
    auto refuse = [&](const std::string& msg) {
        Refuse(result, method, msg);
        return result;
    };
    const MethodInfo* info = registry_.find(method);
    if (!info) return refuse("服务器不支持该请求：" + method + "！");
    if (method != qv::method::kLinkSrv && services_.store.settings().number("srv_status") == 0)
        return refuse("服务器已暂停服务，请稍后再试！");

    Json parsed;
    if (!ParseBody(body, &parsed) || !parsed.is_object()) return refuse("请求内容不是有效的JSON数据！");
    // The text is done with once parsed: a large upload is held once, not twice, while it runs.
    std::string().swap(body);

    MethodContext ctx(services_, std::move(parsed));
    ctx.method = method;
    ctx.token = CookieValue(headers("Cookie"), kSessionCookie);
    ctx.clientAddress = clientAddress;
    ctx.header = headers;
    // Declared after the context: the connection goes back to its pool outside the budget.
    const auto seconds = std::clamp<int64_t>(services_.store.settings().number("query_timeout_seconds"), 1, 86400);
    RequestBudget budget(RequestBudget::Clock::now() + std::chrono::seconds(seconds), std::move(hungUp));
    const RequestBudgetScope budgetScope(&budget);
    // A stopped request is refused whatever its handler answered: its rows would be partial,
    // and its write was rolled back.
    auto stopped = [&] {
        // Fills the shared result. For a client that hung up, only the logged outcome is replaced
        // afterwards; the body keeps the general text.
        refuse(kTooCostlyText);
        if (budget.stopped() == RequestBudget::Stop::Cancelled) result.outcome = kClientGoneText;
        return result;
    };
    // Taken before admission, so the log also names who asked when the session is refused. These
    // are the body's claims, not yet checked against the session.
    result.accountId = ctx.str("accountid");
    result.opId = ctx.str(info->access == Access::SessionOldOpId ? "oldopid" : "opid");
    // A body without the usual operator member may still carry "newopid", which then serves the
    // log.
    if (result.opId.empty()) result.opId = ctx.str("newopid");
    if (info->access != Access::Public) {
        // A budget that runs out during admission shows up as a failed statement, so its own
        // refusal takes precedence over that error.
        if (Status refusal = Admit(ctx, info->access); !refusal)
            return budget.stopped() != RequestBudget::Stop::None ? stopped() : refuse(refusal.message());
    }
    // Every statement the request prepares from what it sent reads only what its operator may.
    sql::ReadGateScope gate(ctx.session ? OperatorReadGate(ctx.op) : nullptr);
    try {
        info->handler(ctx);
    } catch (const std::exception& e) {
        // A stopped statement can surface as an exception, so the budget is asked first; otherwise
        // a timeout would be logged as an internal error.
        if (budget.stopped() != RequestBudget::Stop::None) return stopped();
        // The exception's text is kept for the log, and the client gets only the general message.
        result.internalError = e.what();
        return refuse("服务器处理请求时出错，请稍后重试！");
    }
    if (budget.stopped() != RequestBudget::Stop::None) {
        // Cookies the handler set are still sent, although its reply is replaced.
        result.setCookies = std::move(ctx.setCookies);
        return stopped();
    }
    // The outcome has to be read before ReplyText takes the reply apart. With quietLog set, a
    // non-empty message is logged as a placeholder instead of its words.
    if (ctx.reply.contains("msg") && ctx.reply["msg"].is_string() && !ctx.quietLog)
        result.outcome = ctx.reply["msg"].get<std::string>();
    else if (ctx.quietLog)
        result.outcome = ctx.reply.value("msg", std::string()).empty() ? "" : "（内容未记录）";
    result.setCookies = std::move(ctx.setCookies);
    result.body = ReplyText(std::move(ctx.reply));
    return result;
}

// ---------------------------------------------------------------- context and registry

std::string MemberText(const Json& body, const char* member) {
    if (!body.is_object()) return {};
    auto it = body.find(member);
    if (it == body.end() || it->is_null()) return {};
    if (it->is_string()) return it->get<std::string>();
    // Integers come before the general number test, which they would pass as well: 12 gives "12",
    // true gives "1", and an array or object gives its JSON text. Absent and null both give an
    // empty text.
    if (it->is_number_integer()) return std::to_string(it->get<int64_t>());
    if (it->is_number()) return FormatGeneral(it->get<double>());
    if (it->is_boolean()) return it->get<bool>() ? "1" : "0";
    return it->dump();
}

const Json& MethodContext::readable(const char* member) const {
    // The logic_error thrown by these accessors marks a handler's mistake in order; handle()
    // catches it and answers with the general error.
    if (bodyTaken_) throw std::logic_error(std::string("request body read after it was taken: ") + member);
    if (taken_.count(member)) throw std::logic_error(std::string("request member read after it was taken: ") + member);
    return body_;
}

const Json& MethodContext::body() const {
    // Stricter than readable(): the whole body is given out only while no member has been taken,
    // as a taken one may be empty by then.
    if (bodyTaken_ || !taken_.empty()) throw std::logic_error("request body read after a part of it was taken");
    return body_;
}

std::string MethodContext::take(const char* member) {
    readable(member);
    // Marked even when the member is absent or not a text, so a second take of the same name
    // throws in readable(). Only a text is moved; other values are converted as MemberText does.
    taken_.insert(member);
    if (body_.is_object())
        if (auto it = body_.find(member); it != body_.end() && it->is_string()) return std::move(it->get_ref<std::string&>());
    return MemberText(body_, member);
}

Json MethodContext::takeBody() {
    if (bodyTaken_ || !taken_.empty()) throw std::logic_error("request body taken after a part of it was taken");
    bodyTaken_ = true;
    return std::move(body_);
}

std::optional<int64_t> MemberInteger(const Json& body, const char* member) {
    if (!body.is_object()) return std::nullopt;
    auto it = body.find(member);
    if (it == body.end()) return std::nullopt;
    if (it->is_number_integer()) return it->get<int64_t>();
    if (it->is_string()) return ParseInt(it->get<std::string>());
    // Fractions, booleans and null give nothing rather than a rounded value, so 3.0 is refused
    // while 3 and "3" are read as 3.
    return std::nullopt;
}

std::optional<UpdateFlag> MemberUpdateFlag(const Json& body) {
    const std::optional<int64_t> n = MemberInteger(body, "updateflag");
    // The range check comes before the cast, so only 0, 1 and 2 can become an UpdateFlag.
    if (!n || *n < 0 || *n > 2) return std::nullopt;
    return static_cast<UpdateFlag>(*n);
}

const MethodInfo* MethodRegistry::find(const std::string& name) const {
    auto it = methods_.find(name);
    // Points into the registry, so the registry must outlive its use; null means the method is
    // unknown.
    return it == methods_.end() ? nullptr : &it->second;
}

std::vector<std::string> MethodRegistry::names() const {
    std::vector<std::string> out;
    for (const auto& [name, m] : methods_) out.push_back(name);
    return out;
}

// A method is reachable only if one of these calls adds it; any other name is refused as
// unsupported.
MethodRegistry MethodRegistry::Standard() {
    MethodRegistry r;
    RegisterConnectMethods(r);
    RegisterLoginMethods(r);
    RegisterReadMethods(r);
    RegisterPrintDataMethods(r);
    RegisterWriteMethods(r);
    RegisterTreeMethods(r);
    RegisterGridLayoutMethods(r);
    RegisterSmsQueueMethods(r);
    RegisterSystemSettingsMethods(r);
    RegisterMaintenanceMethods(r);
    RegisterFileMethods(r);
    RegisterPrintStyleMethods(r);
    RegisterWarnMethods(r);
    RegisterEditMulitMethods(r);
    RegisterInputDataMethods(r);
    RegisterReceiptMethods(r);
    RegisterAttachmentMethods(r);
    return r;
}

}  // namespace qv::server
