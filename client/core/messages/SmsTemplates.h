#pragma once
// Text-message templates and the automatic message of a receipt. The client
// never sends messages itself: it fills a template with one record's data and
// hands the text to the server's queue ("AA_OA_Mysms/").
//
// These run on the caller's thread (a job, or the thread that prints) with the
// data module's text-message tables and clients, each under its lock, and with
// the message settings the caller copied (SmsSettings) rather than the session's:
// 系统设置 and 短信设置 write those on the main thread while jobs run.
#include <QHash>
#include <QString>
#include <optional>

namespace qv {

// The message settings a job uses, copied from the session on the main thread before it starts.
struct SmsSettings {
    int sendType = 0;        // gSmsSendType: 1 queues a receipt's message after its save, 2 after its print
    int defaultTemplet = 0;  // gSmsDefaultTemplet
    QString templets[6];     // gSmsTemplet1 … gSmsTemplet6
    static SmsSettings FromSession();
    QString templ(int index) const { return index >= 0 && index < 6 ? templets[index] : QString(); }
    QString lineFormat() const { return templets[1]; }  // a receipt line in "<收费明细>"
};

// 0 to 5: gSmsTemplet1 … gSmsTemplet6; any other index an empty text.
QString SM_GetSmsTemplate(int index);

// The template filled from one record: types 1 to 3 a receipt (its lines
// fill "<收费明细>" with lineFormat (gSmsTemplet2), joined by "、"), 5 a
// charge reminder, 6 a contract, 7 a birthday and 8 an owner reminder. Other
// types, a failed read and a read without rows give the template unchanged.
QString SM_ReplaceSmsTemplate(int type, int id, const QString& templ, const QString& lineFormat);

// One record as it was read: field name in lower case -> its text.
using SmsRecordRow = QHash<QString, QString>;
struct SmsFilled {
    QString text;
    std::optional<SmsRecordRow> record;  // nothing when the record was not read
};
// SM_ReplaceSmsTemplate, handing back also the record the template was filled
// from, copied while its table is held, so a caller never reads the shared
// table itself.
SmsFilled SM_ReplaceSmsTemplateRecord(int type, int id, const QString& templ, const QString& lineFormat);

// What SM_AddBillSmsQueue did (its callers ignore it; it never shows anything).
enum class BillSmsResult {
    Queued,        // the server took the message
    NotQueued,     // no mobile number, or the receipt already had a message
    Failed,        // no reply, or the server's message (msg) was not empty
};

// Queues the automatic message of a receipt after it was saved (trigger 1) or
// printed (trigger 2), with the default template, when its phone holds a
// mobile number and no message has been queued for it yet ("dj_smsqty" 0);
// the template is the default one of `sms`.
BillSmsResult SM_AddBillSmsQueue(int trigger, int saleId, const SmsSettings& sms, QString* serverMessage = nullptr);

}  // namespace qv
