/*
 * Fills message templates from server records and queues the automatic message of a receipt.
 * Filling reads one record, copies it out and, for receipts, may read the lines as a second step.
 * Queuing first reads the receipt's phone and message count, then fills the default template and
 * posts the result. The work tables and clients are shared through Clt_DM1, so their locks are
 * taken one after another and not nested. Failures show only in what is returned.
 */
#include "client/core/messages/SmsTemplates.h"

#include "client/core/session/Clt_DM2.h"
#include "client/core/session/Globals.h"
#include "client/platform/model/MemTableModel.h"
#include "client/core/requests/Requests.h"
#include "client/core/messages/SmsFill.h"
#include "common/TextForms.h"
#include "client/core/text/TextUtils.h"

namespace qv {

SmsSettings SmsSettings::FromSession() {
    SmsSettings s;
    s.sendType = gSmsSendType;
    s.defaultTemplet = gSmsDefaultTemplet;
    // Pointers let one loop copy six separate globals. The index is one less than the number in
    // the name: templets[0] is gSmsTemplet1.
    const QString* session[6] = {&gSmsTemplet1, &gSmsTemplet2, &gSmsTemplet3, &gSmsTemplet4, &gSmsTemplet5, &gSmsTemplet6};
    for (int i = 0; i < 6; ++i) s.templets[i] = *session[i];
    return s;
}

// Reads the session afresh at each call, unlike the functions below, which work on texts or
// settings handed to them.
QString SM_GetSmsTemplate(int index) { return SmsSettings::FromSession().templ(index); }

QString SM_ReplaceSmsTemplate(int type, int id, const QString& templ, const QString& lineFormat) {
    return SM_ReplaceSmsTemplateRecord(type, id, templ, lineFormat).text;
}

SmsFilled SM_ReplaceSmsTemplateRecord(int type, int id, const QString& templ, const QString& lineFormat) {
    // The early returns hand this back as it stands: the template unchanged and no record.
    SmsFilled out{templ, std::nullopt};
    QString quiet;  // the filler shows nothing of a refused read
    const auto source = SmsRecordSourceFor(type, id);
    if (!source || !Clt_DM1) return out;
    QString text = templ;
    try {
        {
            // The inner braces release this lock before the line read takes the other one.
            SharedPairLock lock(Clt_DM1->Lock_SmsTmplate1);
            MemTable& rec = Clt_DM1->FDM_SmsTmplate1;
            GetPackData(rec, Clt_DM1->NHP_SmsTmplate1, 0, source->table, QStringLiteral("*"), source->sort, 1,
                        source->condition, &quiet);
            if (!rec.isOpen() || rec.isEmpty()) return out;
            text = FillSmsPlaceholders(text, SmsRecordPlaceholders(type), rec, 0);
            // Keys are in lower case, so lookups must be too. If two field names differ only in
            // case, the later field's text stays.
            SmsRecordRow row;
            for (int f = 0; f < rec.fieldCount(); ++f)
                row.insert(QString::fromStdString(rec.fieldDef(f).name).toLower(), ToQString(rec.textAt(0, f)));
            out.record = std::move(row);
        }
        // The lines are requested only when the text still asks for them. Because they go in last,
        // the inserted text is not searched for receipt placeholders.
        if (type >= 1 && type <= 3 && text.contains(SmsDetailPlaceholder())) {
            SharedPairLock lock(Clt_DM1->Lock_SmsTmplate2);
            MemTable& lines = Clt_DM1->FDM_SmsTmplate2;
            GetPackData(lines, Clt_DM1->NHP_SmsTmplate2, 0, QStringLiteral("v_ss_saledetail a"), QStringLiteral("*"),
                        QStringLiteral("by_chargeitemno asc"), 1, QStringLiteral("saleid=") + QString::number(id), &quiet);
            // Without lines the placeholder stays as written.
            if (lines.isOpen() && !lines.isEmpty())
                text.replace(SmsDetailPlaceholder(), BuildSmsDetailText(lines, lineFormat));
        }
    } catch (...) {
        // A failed read leaves what was filled so far; nothing is shown.
    }
    // Also reached after an exception. If only the line read threw, the text keeps the record's
    // values with the detail placeholder still in it, and out.record is set.
    out.text = text;
    return out;
}

// The trigger serves twice: as the message type for the filler, where 1 and 2 both select a
// receipt, and as "referbilltype" in the request.
BillSmsResult SM_AddBillSmsQueue(int trigger, int saleId, const SmsSettings& sms, QString* serverMessage) {
    if (!Clt_DM1) return BillSmsResult::Failed;
    try {
        QString quiet;  // the automatic message shows nothing, also of a refused read
        QString mobile, linkman;
        int64_t count = 0;
        {
            // Phone, contact and count are copied out inside this block, because the filler called
            // below takes the same lock and loads another result into the same table.
            SharedPairLock lock(Clt_DM1->Lock_SmsTmplate1);
            MemTable& rec = Clt_DM1->FDM_SmsTmplate1;
            GetPackData(rec, Clt_DM1->NHP_SmsTmplate1, 0, QStringLiteral("ss_sale a"),
                        QStringLiteral("saleid,phone,linkman,dj_smsqty"), QStringLiteral("saleid desc"), 1,
                        QStringLiteral("saleid=") + QString::number(saleId), &quiet);
            if (!rec.isOpen() || rec.isEmpty()) return BillSmsResult::NotQueued;
            const int fPhone = rec.fieldIndex("phone"), fLink = rec.fieldIndex("linkman");
            const int fCount = rec.fieldIndex("dj_smsqty");
            // A missing linkman column only means an empty contact, but without the phone or the
            // count nothing can be decided.
            if (fPhone < 0 || fCount < 0) return BillSmsResult::Failed;
            mobile = CheckMobileNo(ToQString(rec.textAt(0, fPhone)));
            if (fLink >= 0) linkman = ToQString(rec.textAt(0, fLink));
            // The count may arrive as a whole number, a decimal or text. Text that does not parse
            // counts as 1, so in doubt no message is queued; a null leaves the starting 0 and lets
            // it through.
            const Value& v = rec.valueAt(0, fCount);
            if (auto n = std::get_if<int64_t>(&v)) count = *n;
            else if (auto d = std::get_if<double>(&v)) count = static_cast<int64_t>(*d);
            else if (auto s = std::get_if<std::string>(&v)) count = ParseInt(*s).value_or(1);
        }
        if (mobile.isEmpty() || count != 0) return BillSmsResult::NotQueued;
        const QString text = SM_ReplaceSmsTemplate(trigger, saleId, sms.templ(sms.defaultTemplet), sms.lineFormat());
        // Taken only after the text is ready, so the sending client is not held during the reads.
        SharedPairLock lock(Clt_DM1->Lock_SendSms);
        const QString msg = PostForMessage(Clt_DM1->NHP_SendSms, MethodPath(method::kQueueSms),
                                           BuildBillSmsRequest(saleId, mobile, linkman, text, trigger),
                                           QStringLiteral("加入发送队列失败！"));
        if (serverMessage) *serverMessage = msg;
        return msg.isEmpty() ? BillSmsResult::Queued : BillSmsResult::Failed;
    } catch (...) {
        return BillSmsResult::Failed;
    }
}

}  // namespace qv
