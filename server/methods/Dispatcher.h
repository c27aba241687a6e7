#pragma once
// One request from body text to reply text: the method is looked up, the body parsed, the
// session checked (account set and operator must be the body's), then the handler runs.
// Every outcome is a reply object {"result":[{…}]} written in pure ASCII (\u escapes).
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "server/methods/MethodContext.h"

namespace qv::server {

struct DispatchResult {
    std::string body;                     // the reply text
    std::vector<std::string> setCookies;  // Set-Cookie header values
    // For the log (never a secret): who asked and what came of it.
    std::string accountId, opId;
    std::string outcome;                  // the reply's "msg" ("" = success or not shown)
    std::string internalError;            // an exception's text (log only, never sent)
};

class Dispatcher {
public:
    Dispatcher(Services& services, const MethodRegistry& registry) : services_(services), registry_(registry) {}

    using HeaderLookup = std::function<std::string(const std::string&)>;
    // The body is the dispatcher's: it is let go as soon as it is parsed. The request's
    // statements stop at its time ("query_timeout_seconds") and once `hungUp` (may be empty)
    // says that its client hung up, and the request is then refused.
    DispatchResult handle(const std::string& method, std::string body, const HeaderLookup& headers,
                          const std::string& clientAddress, std::function<bool()> hungUp = {});
    // The refusal that the head alone decides (an unknown method, the paused service, a method
    // that needs a session without a live one), given before any byte of the body is read;
    // nothing when the body must be read. handle() checks the same again with the body.
    std::optional<DispatchResult> refuseByHead(const std::string& method, const HeaderLookup& headers);

    // {"result":[object]} as ASCII text.
    static std::string ReplyText(const Json& object);
    // The same text, taking the object apart: a first member that is one long plain text (a
    // whole read's rows) becomes the reply's own buffer instead of being copied into another.
    static std::string ReplyText(Json&& object);
    // A reply that carries only a message.
    static std::string MessageReply(const std::string& msg);

private:
    Services& services_;
    const MethodRegistry& registry_;
};

}  // namespace qv::server
