#pragma once
// The composers' messages put into the send queue in requests the server takes:
// at most 1000 messages a request and a body under the smallest body limit a
// server can be set to (1 MB), in the list's order, one request after another
// until all are queued or one fails.
#include <QString>
#include <cstddef>
#include <functional>
#include <vector>

#include "client/core/http/HttpClient.h"
#include "client/core/requests/Requests.h"

namespace qv {

struct SmsBatchLimits {
    int maxMessages = 1000;
    size_t maxBodyBytes = 1000 * 1000;
};

// One request of the queue: the position of its first message in the whole list,
// how many it carries and its body ("snddata0" … then the envelope).
struct SmsBatch {
    int first = 0;
    int count = 0;
    RequestBody body;
};

// The messages ([referbillid, phone, linkman, content] each) as "AA_OA_Mysms/" requests in
// their order, each within the limits (a single message larger than the body limit goes
// alone, for the server to answer). The envelope takes the session's account set and operator.
std::vector<SmsBatch> SmsQueueBatches(const std::vector<Json>& messages, int referBillType, int accountId,
                                      int operatorId, const SmsBatchLimits& limits = {});

// How a queue went: the messages queued before the first refused or failed request, of all,
// and that request's message (empty when every message was queued).
struct SmsQueueOutcome {
    int queued = 0;
    int total = 0;
    QString message;
};

// Posts the batches one after another; `progress` gets the messages queued so far after each
// request the server took. Stops at the first request that was not taken.
SmsQueueOutcome PostSmsBatches(HttpClient& http, const std::vector<SmsBatch>& batches,
                               const std::function<void(int queued, int total)>& progress);

// What the composer shows: "加入发送队列成功！", the message of a queue that queued nothing
// (the server's text or "加入发送队列失败！"), or how many were queued and why the rest were not.
QString SmsQueueResultText(const SmsQueueOutcome& outcome);

}  // namespace qv
