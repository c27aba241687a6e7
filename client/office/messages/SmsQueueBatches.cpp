/*
 * Splits a message list into request bodies that keep to a count and a byte limit, posts them in
 * order and words the result. The envelope is measured first but added last, once the counts are
 * known. Posting stops at the first failure, so the queued messages are the front part of the
 * list, and the remainder is total minus queued.
 */
#include "client/office/messages/SmsQueueBatches.h"

#include <string>

#include "common/protocol/Methods.h"

namespace qv {

namespace {

void AddEnvelope(RequestBody& b, int count, int referBillType, int accountId, int operatorId) {
    b.add("loginflag", "0").add("accountid", accountId).add("opid", operatorId);
    b.add("sndflag", "0").add("sndtbid", "0").add("sndcnt", count).add("billtype", "0").add("referbilltype", referBillType);
}

// The bytes a member adds to an object's text: "name":value and its comma.
size_t MemberBytes(const std::string& name, const Json& value) { return name.size() + 3 + value.dump().size() + 1; }

}  // namespace

std::vector<SmsBatch> SmsQueueBatches(const std::vector<Json>& messages, int referBillType, int accountId,
                                      int operatorId, const SmsBatchLimits& limits) {
    // The envelope as it is with the largest count a batch can have: its text only grows with it.
    RequestBody envelope;
    AddEnvelope(envelope, limits.maxMessages, referBillType, accountId, operatorId);
    const size_t envelopeBytes = envelope.text().size();

    std::vector<SmsBatch> batches;
    size_t bytes = 0;
    const auto member = [](int k, const Json& m) { return MemberBytes("snddata" + std::to_string(k), m); };
    for (size_t i = 0; i < messages.size(); ++i) {
        const int k = batches.empty() ? 0 : batches.back().count;
        // With the default limits 2500 short messages give batches of 1000, 1000 and 500, whose
        // first is 0, 1000 and 2000. A message put into a new batch gets no second size test,
        // which is how one above the byte limit ends up alone.
        if (batches.empty() || k >= limits.maxMessages || (k > 0 && bytes + member(k, messages[i]) > limits.maxBodyBytes)) {
            SmsBatch next;
            next.first = static_cast<int>(i);
            batches.push_back(std::move(next));
            bytes = envelopeBytes;
        }
        SmsBatch& b = batches.back();
        // The member's name counts too: snddata10 is a byte longer than snddata9, so b.count must
        // still be this message's own index here.
        bytes += member(b.count, messages[i]);
        b.body.json()["snddata" + std::to_string(b.count)] = messages[i];
        ++b.count;
    }
    for (SmsBatch& b : batches) AddEnvelope(b.body, b.count, referBillType, accountId, operatorId);
    return batches;
}

SmsQueueOutcome PostSmsBatches(HttpClient& http, const std::vector<SmsBatch>& batches,
                               const std::function<void(int queued, int total)>& progress) {
    SmsQueueOutcome out;
    // Summed before posting so that the first progress call already has the full total.
    for (const SmsBatch& b : batches) out.total += b.count;
    for (const SmsBatch& b : batches) {
        out.message = PostForMessage(http, MethodPath(method::kQueueSms), b.body, QStringLiteral("加入发送队列失败！"));
        if (!out.message.isEmpty()) break;
        out.queued += b.count;
        if (progress) progress(out.queued, out.total);
    }
    return out;
}

QString SmsQueueResultText(const SmsQueueOutcome& outcome) {
    if (outcome.message.isEmpty()) return QStringLiteral("加入发送队列成功！");
    if (outcome.queued == 0) return outcome.message;
    // With 1000 of 2500 queued the text names 1000 and 1500. The failure message is filled in
    // last, so a %1 inside it stays as it is.
    return QStringLiteral("已加入发送队列%1条短信，余下的%2条未加入：\r\n%3")
        .arg(outcome.queued)
        .arg(outcome.total - outcome.queued)
        .arg(outcome.message);
}

}  // namespace qv
