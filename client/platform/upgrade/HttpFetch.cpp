/*
 * Downloads one address with a blocking libcurl call and hands the body to the caller's sink as it
 * arrives. HttpGet keeps a Transfer on its stack and gives curl its address, so both callbacks
 * share the byte count and the stop reasons with it. A callback can merely tell curl to abort; the
 * flag it sets first is what lets HttpGet choose the right error text afterwards.
 */
#include "client/platform/upgrade/HttpFetch.h"

#include <curl/curl.h>

#include <mutex>

namespace qv::upgrade {
namespace {

struct Transfer {
    const FetchOptions* options;
    const std::function<bool(const char*, std::size_t)>* sink;
    std::uint64_t received = 0;
    // No real count equals UINT64_MAX, so the first progress call reports even 0 bytes.
    std::uint64_t reported = UINT64_MAX;
    bool tooLarge = false;
    bool sinkFailed = false;
    bool cancelled = false;
};

bool Cancelled(const Transfer& t) { return t.options->cancel && t.options->cancel->load(); }

// Returning less than len makes curl abort the transfer. The limit is tested before the sink runs:
// with maxBytes 100 and 90 received, a 20-byte chunk is refused whole and the sink keeps its 90
// bytes. With the default maxBytes of 0 the first non-empty chunk is refused, so callers must set
// a limit.
size_t OnData(char* data, size_t size, size_t n, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const std::size_t len = size * n;
    if (Cancelled(*t)) {
        t->cancelled = true;
        return 0;
    }
    if (t->received + len > t->options->maxBytes) {
        t->tooLarge = true;
        return 0;
    }
    if (!(*t->sink)(data, len)) {
        t->sinkFailed = true;
        return 0;
    }
    t->received += len;
    return len;
}

// curl also calls this while no data arrives, so cancelling works on a stalled line; a non-zero
// result aborts.
int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    auto* t = static_cast<Transfer*>(user);
    if (Cancelled(*t)) {
        t->cancelled = true;
        return 1;
    }
    if (t->options->progress && t->received != t->reported) {
        t->reported = t->received;
        t->options->progress(t->received);
    }
    return 0;
}

std::string Describe(CURLcode rc, long httpCode, const char* detail) {
    std::string why;
    switch (rc) {
        case CURLE_COULDNT_RESOLVE_HOST: why = "无法解析升级服务器地址"; break;
        case CURLE_COULDNT_CONNECT: why = "无法连接升级服务器"; break;
        case CURLE_OPERATION_TIMEDOUT: why = "升级服务器响应超时"; break;
        case CURLE_UNSUPPORTED_PROTOCOL: why = "升级地址只能使用 http 或 https"; break;
        case CURLE_TOO_MANY_REDIRECTS: why = "升级服务器的重定向次数过多"; break;
        case CURLE_HTTP_RETURNED_ERROR: return "升级服务器返回错误：HTTP " + std::to_string(httpCode);
        default: why = "下载失败"; break;
    }
    if (detail && *detail) why += std::string("（") + detail + "）";
    return why;
}

}  // namespace

bool IsHttpUrl(const std::string& url) {
    std::string lower;
    for (char c : url.substr(0, 8)) lower += char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return lower.rfind("http://", 0) == 0 || lower.rfind("https://", 0) == 0;
}

FetchResult HttpGet(const std::string& url, const FetchOptions& options,
                    const std::function<bool(const char*, std::size_t)>& sink) {
    FetchResult out;
    if (!IsHttpUrl(url)) {
        out.error = "升级地址只能使用 http 或 https：" + url;
        return out;
    }
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    CURL* c = curl_easy_init();
    if (!c) {
        out.error = "无法创建网络连接";
        return out;
    }
    Transfer t{&options, &sink};
    char errbuf[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errbuf);
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    // IsHttpUrl saw just the first address; this holds redirect targets to the same two protocols.
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(c, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(c, CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, long(options.connectTimeoutMs));
    if (options.stallTimeout) {
        curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
        // Whole seconds, rounded up: 1500 ms gives 2, and 1 ms gives 1 rather than 0, which would
        // switch the check off.
        curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, long((options.responseTimeoutMs + 999) / 1000));
    } else {
        curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, long(options.responseTimeoutMs));
    }
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, OnData);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &t);
    // curl calls OnProgress only while NOPROGRESS is 0.
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, OnProgress);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &t);
    curl_easy_setopt(c, CURLOPT_USERAGENT, "quorvel-upgrade");

    const CURLcode rc = curl_easy_perform(c);
    long httpCode = 0;
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &httpCode);
    const char* effective = nullptr;
    // The address belongs to the handle, so it is copied before the cleanup below.
    if (curl_easy_getinfo(c, CURLINFO_EFFECTIVE_URL, &effective) == CURLE_OK && effective) out.effectiveUrl = effective;
    curl_easy_cleanup(c);

    out.tooLarge = t.tooLarge;
    out.cancelled = t.cancelled;
    // The flags come before rc, because curl reports a refused chunk merely as a general write
    // error.
    if (t.cancelled) {
        out.error = "下载已取消";
    } else if (t.tooLarge) {
        out.error = "下载的文件超过了允许的大小";
    } else if (t.sinkFailed) {
        out.error = "写入下载文件失败";
    } else if (rc != CURLE_OK) {
        out.error = Describe(rc, httpCode, errbuf);
    } else if (httpCode < 200 || httpCode > 299) {
        out.error = "升级服务器返回错误：HTTP " + std::to_string(httpCode);
    } else {
        out.ok = true;
        // The last chunk may have come after the last OnProgress call, so the final count is
        // reported here if still due.
        if (options.progress && t.received != t.reported) options.progress(t.received);
    }
    return out;
}

}  // namespace qv::upgrade
