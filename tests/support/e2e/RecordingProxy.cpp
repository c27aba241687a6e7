/*
 * Forwards each request that reaches front_ to the real server and hands back its status, body and
 * cookies. hold() and release() share held_ and heldPart_ with the handler under m_, and a
 * matching request blocks before it is forwarded, so the server sees nothing of it until
 * release().
 */
#include "tests/support/e2e/RecordingProxy.h"

namespace qv::test {

RecordingProxy::RecordingProxy(int serverPort) : serverPort_(serverPort) {
    front_.on("/", [this](const httplib::Request& req, httplib::Response& res) {
        {
            std::unique_lock l(m_);
            // The slashes make the name match whole: PR_Print is not found in "/PR_PrintAll/". An
            // empty heldPart_ is found in every body.
            if (!held_.empty() && req.path.find("/" + held_ + "/") != std::string::npos &&
                req.body.find(heldPart_) != std::string::npos) {
                waiting_.fetch_add(1, std::memory_order_relaxed);
                // Only an empty held_ ends the wait, so a second hold() for another method leaves
                // these requests waiting.
                cv_.wait(l, [&] { return held_.empty(); });
                waiting_.fetch_sub(1, std::memory_order_relaxed);
            }
        }
        httplib::Client back("127.0.0.1", serverPort_);
        back.set_read_timeout(30, 0);
        httplib::Headers headers;
        for (const char* h : {"Cookie", "DSAuthUser", "DSAuthPassword", "Accept", "Accept-Language"})
            if (req.has_header(h)) headers.emplace(h, req.get_header_value(h));
        auto r = back.Post(req.path, headers, req.body, "application/json;UTF-8;");
        if (!r) {
            res.status = 502;
            return;
        }
        res.status = r->status;
        for (const auto& [k, v] : r->headers)
            if (k == "Set-Cookie") res.headers.emplace(k, v);
        res.set_content(r->body, "application/json");
    });
}

// A request still held would otherwise block its handler for good.
RecordingProxy::~RecordingProxy() { release(); }

void RecordingProxy::hold(const std::string& method, const std::string& bodyPart) {
    std::lock_guard l(m_);
    held_ = method;
    heldPart_ = bodyPart;
}

void RecordingProxy::release() {
    {
        std::lock_guard l(m_);
        held_.clear();
    }
    cv_.notify_all();
}

std::vector<std::string> RecordingProxy::bodies(const std::string& method) const {
    std::vector<std::string> out;
    for (const RecordedRequest& r : front_.requests())
        if (r.path.find("/" + method + "/") != std::string::npos) out.push_back(r.body);
    return out;
}

}  // namespace qv::test
