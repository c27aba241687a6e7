#pragma once
// The sender behind the message queue: one background thread that takes the
// waiting messages ("sm_sms" state 0) of every account set in use, oldest
// first, and posts them one at a time to the gateway of the server setting
// "sms_gateway_url" with the account set's gateway account. A 2xx answer
// marks a message sent (1), anything else failed (2); both set "senddate".
// Nothing runs while the setting is empty. The log gets counts only: never a
// password or a message text.
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "common/Status.h"
#include "server/sms/GatewayPost.h"

namespace qv::server {

class Store;

struct SmsSenderOptions {
    std::string gatewayUrl;
    std::chrono::seconds timeout{10};
    std::chrono::milliseconds pollInterval{1000};
};

class SmsSender {
public:
    using LogLine = std::function<void(const std::string& line)>;
    SmsSender(Store& store, SmsSenderOptions options, LogLine log);
    ~SmsSender();
    SmsSender(const SmsSender&) = delete;
    SmsSender& operator=(const SmsSender&) = delete;

    // Starts the thread; an error (and nothing started) for an address that is not http(s).
    Status start();
    // Ends the thread after the message being posted, if any.
    void stop();

private:
    void run();
    // One pass over every account set; the number of messages handled.
    int sendWaiting();
    int sendAccount(int64_t accountId);

    Store& store_;
    SmsSenderOptions options_;
    LogLine log_;
    GatewayAddress address_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace qv::server
