#pragma once
// One HTTP(S) GET with libcurl for the updater: time-outs, redirects only to
// http and https, a byte limit, progress and cancelling.
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

namespace qv::upgrade {

struct FetchOptions {
    int connectTimeoutMs = 5000;
    // Whole transfer for small files; for downloads (stallTimeout) the longest
    // time without a single byte arriving, so a big file on a slow line is fine.
    int responseTimeoutMs = 30000;
    bool stallTimeout = false;
    std::uint64_t maxBytes = 0;  // more than this aborts
    std::function<void(std::uint64_t received)> progress;
    const std::atomic<bool>* cancel = nullptr;
};

struct FetchResult {
    bool ok = false;
    bool tooLarge = false;
    bool cancelled = false;
    std::string effectiveUrl;  // after redirects
    std::string error;
};

// Passes the body to sink chunk by chunk; sink returns false to stop (a write error).
FetchResult HttpGet(const std::string& url, const FetchOptions& options,
                    const std::function<bool(const char*, std::size_t)>& sink);

bool IsHttpUrl(const std::string& url);

}  // namespace qv::upgrade
