#include "tests/support/e2e/RecordingProxy.h"

namespace qv::test {

RecordingProxy::RecordingProxy(int serverPort) : serverPort_(serverPort) {
    front_.on("/", [this](const httplib::Request& req, httplib::Response& res) {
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

std::vector<std::string> RecordingProxy::bodies(const std::string& method) const {
    std::vector<std::string> out;
    for (const RecordedRequest& r : front_.requests())
        if (r.path.find("/" + method + "/") != std::string::npos) out.push_back(r.body);
    return out;
}

}  // namespace qv::test
