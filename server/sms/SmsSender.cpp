/*
 * Runs the background thread that empties the message queue: run() repeats passes of
 * sendWaiting(), which lists the account sets and hands them one by one to sendAccount() to post a
 * batch and write the outcome back. The counts of handled messages travel back up and decide
 * whether run() waits or goes on. mutex_ guards just stopping_ and is not held during a post. Call
 * start() once; stopping_ is never set back, so a stopped sender does not send again.
 */
#include "server/sms/SmsSender.h"

#include <vector>

#include "common/TextForms.h"
#include "server/storage/Database.h"
#include "server/storage/Store.h"

namespace qv::server {

namespace {

// Messages taken from one account set per pass, so that no account set waits long for another.
constexpr int kBatch = 50;

struct Waiting {
    int64_t smsId = 0;
    std::string mobile, content;
};

}  // namespace

SmsSender::SmsSender(Store& store, SmsSenderOptions options, LogLine log)
    : store_(store), options_(std::move(options)), log_(std::move(log)) {}

SmsSender::~SmsSender() { stop(); }

Status SmsSender::start() {
    auto address = ParseGatewayAddress(options_.gatewayUrl);
    if (!address) return Status::Error("短信网关地址不正确（只能是http或https地址），短信不会发送");
    address_ = *address;
    // address_ is set before the thread exists, so the thread can read it without a lock.
    thread_ = std::thread([this] { run(); });
    return Status::Ok();
}

void SmsSender::stop() {
    {
        // Set under the lock, so that run() cannot test the flag, miss the change and then sleep
        // through the notification. The log callback runs on the thread joined below, so it must
        // not call stop().
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
}

void SmsSender::run() {
    for (;;) {
        int handled = 0;
        try {
            handled = sendWaiting();
        } catch (...) {
            if (log_) log_("短信发送出错，稍后重试");
        }
        std::unique_lock<std::mutex> lock(mutex_);
        if (stopping_) return;
        // A full batch may mean more are waiting: go on at once.
        if (handled == 0) wake_.wait_for(lock, options_.pollInterval, [this] { return stopping_; });
        if (stopping_) return;
    }
}

int SmsSender::sendWaiting() {
    std::vector<int64_t> accounts;
    {
        PooledConnection sys;
        if (Status s = store_.system().acquire(&sys); !s) return 0;
        Stmt q(*sys, "SELECT sysinfoid FROM xt_sysinfo WHERE useflag = 0 ORDER BY sysinfoid");
        while (q.step()) accounts.push_back(q.int64(0));
    }
    int handled = 0;
    for (int64_t id : accounts) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (stopping_) break;
        }
        handled += sendAccount(id);
    }
    return handled;
}

int SmsSender::sendAccount(int64_t accountId) {
    ConnectionPool* pool = nullptr;
    if (Status s = store_.account(accountId, &pool); !s) return 0;
    PooledConnection c;
    if (Status s = pool->acquire(&c); !s) return 0;

    std::vector<Waiting> waiting;
    {
        // The rows are read out in full, so the query is finished before the slow posts and the
        // updates begin. If one account set has 120 waiting, the passes take 50, 50 and 20.
        Stmt q(*c, "SELECT smsid, mobile, content FROM sm_sms WHERE billstate = 0 ORDER BY smsid LIMIT ?");
        q.bind(1, kBatch);
        while (q.step()) waiting.push_back({q.int64(0), q.text(1), q.text(2)});
    }
    if (waiting.empty()) return 0;

    GatewayMessage m;
    bool haveAccount = false;
    {
        Stmt cfg(*c, "SELECT webname, webpwd FROM oa_smsconfig ORDER BY smsconfigid DESC LIMIT 1");
        if (cfg.step()) {
            m.account = cfg.text(0);
            m.password = cfg.text(1);
            haveAccount = !m.account.empty();
        }
    }
    int sent = 0, failed = 0;
    for (const Waiting& w : waiting) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (stopping_) break;
        }
        bool ok = false;
        // Without a gateway account nothing is posted, yet the message still gets state 2 and
        // leaves the queue.
        if (haveAccount) {
            m.mobile = w.mobile;
            m.content = w.content;
            ok = PostToGateway(address_, m, options_.timeout) == GatewayResult::Sent;
        }
        Stmt mark(*c, "UPDATE sm_sms SET billstate = ?, senddate = ? WHERE smsid = ? AND billstate = 0");
        mark.bind(1, int64_t{ok ? 1 : 2}).bind(2, FormatDateTime(DateTime::now())).bind(3, w.smsId);
        // A message whose state cannot be written is not counted: a pass with nothing but such
        // messages returns 0, so run() waits instead of looping at once.
        if (Status s = mark.run(); !s) {
            if (log_) log_("短信状态无法写入：账套" + std::to_string(accountId) + "，短信" + std::to_string(w.smsId));
            continue;
        }
        ok ? ++sent : ++failed;
    }
    m.password.assign(m.password.size(), '\0');
    if (log_) {
        std::string line = "短信发送：账套" + std::to_string(accountId) + "，成功" + std::to_string(sent) + "条，失败" +
                           std::to_string(failed) + "条";
        if (!haveAccount && failed > 0) line += "（未设置短信账号）";
        log_(line);
    }
    return sent + failed;
}

}  // namespace qv::server
