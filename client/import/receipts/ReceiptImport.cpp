/*
 * Builds receipts from consecutive sheet rows and saves each with one request. The first row of a
 * receipt gives its row count and header, every row may add a charge line, and the last one
 * triggers the totals, the save and the result line. Row drives this by counting rowsLeft_ down to
 * zero, with End closing off a receipt the sheet cuts short. The steps share message_: the first
 * error put there stops further reading and saving, but the receipt's remaining rows are still
 * counted, so the next one starts at the right row.
 */
#include "client/import/receipts/ReceiptImport.h"

#include <QDate>
#include <exception>
#include <limits>

#include "client/core/requests/DetailSave.h"
#include "client/core/session/Globals.h"
#include "client/core/text/TextUtils.h"
#include "client/import/logic/ImportCells.h"
#include "client/platform/spreadsheet/SheetReader.h"
#include "client/receipts/logic/LineComputation.h"
#include "client/receipts/logic/ReceiptFields.h"
#include "common/TextForms.h"
#include "common/money/Amounts.h"

namespace qv::import {

namespace {

using L = ReceiptLine;

QString General(double v) { return QString::fromStdString(FormatGeneral(v)); }
// Text values in values_ go through this; ids and amounts are appended bare.
QString Quoted(const QString& text) { return u'\'' + QuoteSql(text) + u'\''; }

QString FormatError(const QString& caption, const QString& text) {
    return u'【' + caption + QStringLiteral("】格式错误：") + text;
}

// The header captions that name a record, with what they look up and the column they fill.
struct NamedColumn {
    const char16_t* caption;
    NameKind kind;
    const char* column;
};
// Used by the last branch of ReadHeader. A name not found here leaves its column out, whereas 开单人
// and 收款人 fall back to the current operator.
constexpr NamedColumn kNamed[] = {
    {u"主管", NameKind::Supervisor, "zgid"},         {u"会计", NameKind::Accountant, "kjid"},
    {u"业务员", NameKind::Salesperson, "ywyid"},     {u"所属小区", NameKind::Area, "departmentid"},
    {u"收款方式", NameKind::PaymentMethod, "chargetypeid"}, {u"收费区间", NameKind::ChargePeriod, "sectionid"},
};

// The item's value copied as text into the line's field (both when present).
void CopyText(const MemTable& item, const char* from, MemTable& lines, const char* to) {
    // A missing field on either side or an empty item leaves the line's field as it was, without
    // an error.
    const int f = item.fieldIndex(from);
    auto dest = lines.findField(to);
    if (f < 0 || !dest || item.recordCount() == 0) return;
    dest->setString(item.textAt(0, f));
}

void SetText(MemTable& lines, const char* field, const QString& text) {
    if (auto f = lines.findField(field)) f->setString(text.toStdString());
}

void SetNumber(MemTable& lines, const char* field, double v) {
    if (auto f = lines.findField(field)) f->setFloat(v);
}

}  // namespace

// Takes the session's globals once, today's date included, so a run that passes midnight keeps
// dating its receipts with the day it took here.
ReceiptImportSettings ReceiptImportSettings::FromSession() {
    ReceiptImportSettings s;
    s.accountId = gAccountId;
    s.operatorId = gOperatorId;
    s.lowerToUpper = gLowerToUpper;
    s.allowNegative = gAllowNegativeAmount;
    s.smsSendType = gSmsSendType;
    s.amountDecimals = gAmountDecimals;
    s.endDateOffsetDays = gEndDateOffsetDays;
    s.amountUnit = gAmountUnit;
    s.today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    return s;
}

// A time of exactly midnight is taken as no time, and only the date is written. Nothing is
// returned for text that is not a date.
std::optional<QString> ImportDateText(const QString& text) {
    const auto d = ParseDateTime(text.trimmed().toStdString());
    if (!d) return std::nullopt;
    return QString::fromStdString(d->timeOfDayMsecs() == 0 ? FormatDate(*d) : FormatDateTime(*d));
}

ReceiptImportRun::ReceiptImportRun(const Mapping& mapping, const QStringList& columns, ReceiptImportSettings settings,
                                   ReceiptImportBackend backend)
    : mapping_(mapping), columns_(columns), settings_(std::move(settings)), backend_(std::move(backend)) {
    // Runs at each lines_.post() and reads the house's area and floors at that moment, so the
    // header must have been read before the first line is added. It captures this, so the object
    // must stay where it is while the table can post, and backend_.tiers must be set.
    lines_.beforePost = [this](MemTable& t) {
        LineInputs in;
        in.areaText = General(houseArea_);
        in.floorText = QString::number(houseFloors_);
        in.amountDecimals = settings_.amountDecimals;
        in.endDateOffsetDays = settings_.endDateOffsetDays;
        in.amountUnit = settings_.amountUnit;
        ComputeReceiptLine(t, in, *backend_.tiers);
    };
}

// Tells whether the caption has a column chosen, whatever the cells in that column hold.
bool ReceiptImportRun::Mapped(const QString& caption) const {
    for (const MappingRow& m : mapping_)
        if (m.caption == caption) return !m.column.isEmpty();
    return false;
}

// An unmapped caption, an unknown column, a row that is too short and a blank cell all give "", so
// callers cannot tell them apart.
QString ReceiptImportRun::Cell(const sheet::Row& row, const QString& caption) const {
    for (const MappingRow& m : mapping_) {
        if (m.caption != caption || m.column.isEmpty()) continue;
        const qsizetype col = columns_.indexOf(m.column);
        if (col < 0 || col >= static_cast<qsizetype>(row.size())) return {};
        return QString::fromStdString(sheet::CellText(row[static_cast<size_t>(col)])).trimmed();
    }
    return {};
}

void ReceiptImportRun::Fail(const QString& message) {
    // The first failure is kept, since later ones often follow from it. An empty message changes
    // nothing, which lets Row pass on the precision check's result directly.
    if (message_.isEmpty()) message_ = message;
}

// With a count of 3, the first row opens the receipt and sets rowsLeft_ to 3; the three rows take
// it to 2, 1 and 0, and Finish runs in the third. The next row then finds 0 and opens a new
// receipt.
void ReceiptImportRun::Row(const sheet::Row& row, const UnitResult& result) {
    const bool first = rowsLeft_ == 0;
    ++sheetRow_;
    try {
        if (first) Open(row);
        // Comes after Open, which clears message_, and before the reading, so that a damaged code
        // or phone number is never looked up or stored.
        Fail(ImpreciseNumberRefusal(mapping_, columns_, row, sheetRow_));
        if (first && message_.isEmpty()) ReadHeader(row);
        if (message_.isEmpty()) ReadLine(row);
    } catch (const std::exception& e) {
        // A look-up that could not be made or a line that could not be computed
        // fails this receipt only.
        Fail(QString::fromUtf8(e.what()));
        // An exception can leave the appended line half edited; cancelling it returns the table to
        // browsing.
        if (lines_.isOpen() && lines_.state() != TableState::Browse) lines_.cancel();
    }
    if (--rowsLeft_ == 0) Finish(result);
}

void ReceiptImportRun::End(const UnitResult& result) {
    // Nothing is open when the last receipt ended with the sheet. Otherwise the incomplete receipt
    // is reported as failed without passing through Finish, so it is not saved.
    if (rowsLeft_ <= 0) return;
    rowsLeft_ = 0;
    result(true, number_, QString::fromUtf16(kRowsMissing));
}

// Resets what the previous receipt left behind, since the same object serves the whole sheet.
void ReceiptImportRun::Open(const sheet::Row& row) {
    ++number_;
    houseId_ = 0;
    houseArea_ = 0;
    houseFloors_ = 1;
    message_.clear();
    fields_.clear();
    values_.clear();
    billId_.clear();
    totals_ = {};
    // The count is read first: whatever fails later, the receipt's rows are known.
    const QString count = mapping_.empty() ? QString() : Cell(row, mapping_.front().caption);
    const auto n = ParseInt(count.toStdString());
    // The upper bound is tested before the cast to int. Text that is no number, zero, a negative
    // count or one beyond int all make a failed receipt of one row, and reading resumes with the
    // next row.
    if (n && *n > 0 && *n <= std::numeric_limits<int>::max()) {
        rowsLeft_ = static_cast<int>(*n);
    } else {
        rowsLeft_ = 1;  // a receipt of this one row
        Fail(QString::fromUtf16(kBadRowCount));
    }
    if (backend_.receiptStarted) backend_.receiptStarted();
    // Each receipt starts from a fresh empty line table, so lines of the one before cannot be
    // saved with it.
    lines_.close();
    backend_.loadEmptyLines(lines_);
    SetFieldsReadOnly(lines_, false);
    RememberLoadedAmounts(lines_);
}

// Fills fields_ and values_ side by side: every name appended has its value appended at the same
// place, each with a trailing comma. Save continues both lists and relies on that comma. Captions
// of line fields and 业主姓名 match no branch and add nothing.
void ReceiptImportRun::ReadHeader(const sheet::Row& row) {
    const int op = settings_.operatorId;
    for (const MappingRow& m : mapping_) {
        if (m.column.isEmpty()) continue;
        const QString& c = m.caption;
        const QString text = Cell(row, c);
        if (c == u"单据编号") {
            billId_ = text;
        } else if (c == u"开单日期") {
            // A blank cell takes today's date, but when the caption is not mapped billdate is not
            // sent at all.
            QString date = settings_.today;
            if (!text.isEmpty()) {
                const auto read = ImportDateText(text);
                if (!read) return Fail(FormatError(c, text));
                date = *read;
            }
            fields_ += QStringLiteral("billdate,");
            values_ += Quoted(date) + u',';
        } else if (c == u"开单人") {
            // A blank or unknown name gives id 0, which the value below replaces with the
            // session's operator.
            const int id = text.isEmpty() ? 0 : backend_.findName(NameKind::Operator, text).id;
            fields_ += QStringLiteral("opid,");
            values_ += QString::number(id != 0 ? id : op) + u',';
        } else if (c == u"*门牌号") {
            if (text.isEmpty()) continue;
            const NameFound h = backend_.findName(NameKind::House, settings_.lowerToUpper ? text.toUpper() : text);
            // An unknown house is not reported at once: houseId_ stays 0, ReadLine then adds no
            // lines and Finish gives the message.
            if (h.id == 0) continue;
            houseId_ = h.id;
            houseArea_ = h.area;
            houseFloors_ = h.floors;
            fields_ += QStringLiteral("houseid,");
            values_ += QString::number(h.id) + u',';
        } else if (c == u"联系人" || c == u"联系电话" || c == u"备注") {
            fields_ += c == u"联系人" ? QStringLiteral("linkman,") : c == u"联系电话" ? QStringLiteral("phone,")
                                                                                    : QStringLiteral("m_remark,");
            values_ += Quoted(text) + u',';
        } else if (c == u"收款人") {
            const int id = text.isEmpty() ? 0 : backend_.findName(NameKind::Cashier, text).id;
            fields_ += QStringLiteral("skrid,");
            values_ += QString::number(id != 0 ? id : op) + u',';
        } else {
            for (const NamedColumn& n : kNamed) {
                if (c != QStringView(n.caption)) continue;
                const int id = text.isEmpty() ? 0 : backend_.findName(n.kind, text).id;
                if (id == 0) break;
                fields_ += QString::fromLatin1(n.column) + u',';
                values_ += QString::number(id) + u',';
                break;
            }
        }
    }
}

// Reads and checks the dates and figures before looking at the code, so a malformed one fails the
// receipt even in a row that would add no line. 金额 is not read; the amount comes from the line
// computation.
void ReceiptImportRun::ReadLine(const sheet::Row& row) {
    const QString code = Cell(row, QStringLiteral("*收费编号"));
    QString dates[2];
    const QString dateCaptions[2] = {QStringLiteral("起始日期"), QStringLiteral("截止日期")};
    for (int i = 0; i < 2; ++i) {
        const QString text = Cell(row, dateCaptions[i]);
        if (text.isEmpty()) continue;
        const auto read = ImportDateText(text);
        if (!read) return Fail(FormatError(dateCaptions[i], text));
        dates[i] = *read;
    }
    // Order shared with the captions below and with AddLine's indexes: start reading, end reading,
    // quantity, price. A blank cell stays 0.
    double numbers[4] = {0, 0, 0, 0};
    const QString numberCaptions[4] = {QStringLiteral("起码"), QStringLiteral("止码"), QStringLiteral("数量"),
                                       QStringLiteral("单价")};
    for (int i = 0; i < 4; ++i) {
        const QString text = Cell(row, numberCaptions[i]);
        if (text.isEmpty()) continue;
        // The line computation takes it as the server will store it (StoredFigure), as it takes
        // a figure typed into the entry.
        const std::optional<double> read = ParseFloat(text.toStdString());
        if (!read || !StoredFigure(*read)) return Fail(FormatError(numberCaptions[i], text));
        numbers[i] = *read;
    }
    // A row without a code is skipped quietly; if no row adds a line, Finish fails the receipt.
    if (code.isEmpty() || houseId_ == 0) return;
    AddLine(code, dates[0], dates[1], numbers, Cell(row, QStringLiteral("说明")));
}

void ReceiptImportRun::AddLine(const QString& code, const QString& start, const QString& end,
                               const double (&numbers)[4], const QString& note) {
    // item_ is reused from line to line, so it is closed before the look-up fills it again.
    item_.close();
    if (!backend_.findChargeItem(code, item_)) return Fail(QString::fromUtf16(kNoChargeItem) + code);
    // Opens an edit that lasts until post. The item's settings and the row's figures must all be
    // in place by then, because beforePost computes from them.
    lines_.append();
    CopyText(item_, "chargeitemid", lines_, L::chargeitemid);
    CopyText(item_, "chargeflag", lines_, L::by_chargeflag);
    CopyText(item_, "cycleflag", lines_, L::by_cycleflag);
    // Dates missing from the sheet are not written, so the fields keep what append gave them.
    if (!start.isEmpty()) SetText(lines_, L::startdate, start);
    if (!end.isEmpty()) SetText(lines_, L::enddate, end);
    SetNumber(lines_, L::startqty, numbers[0]);
    SetNumber(lines_, L::endqty, numbers[1]);
    SetNumber(lines_, L::qty, numbers[2]);
    // The price is the sheet's, 0 when blank; the item's own price is not copied here.
    SetNumber(lines_, L::price, numbers[3]);
    CopyText(item_, "stepid", lines_, L::by_stepid);
    CopyText(item_, "gtflag", lines_, L::by_gtflag);
    CopyText(item_, "gtrate", lines_, L::by_gtrate);
    CopyText(item_, "dfrate", lines_, L::by_dfrate);
    CopyText(item_, "by_calcformula", lines_, L::by_calcformula);
    SetText(lines_, L::d_remark, note);
    lines_.post();  // computes the line
}

// Checks in order for an earlier error, the house, the lines and the sign of the total, and saves
// only when all pass. The result line is given either way, then the lines are closed.
void ReceiptImportRun::Finish(const UnitResult& result) {
    if (message_.isEmpty()) {
        if (houseId_ == 0) {
            message_ = QString::fromUtf16(kNoHouse);
        } else if (!lines_.isOpen() || lines_.isEmpty()) {
            message_ = QString::fromUtf16(kNoLines);
        } else {
            // The entry's own totals: the lines' exact sum, and that sum to the fen for the
            // amounts, the words and the digit columns, as the server checks them.
            totals_ = RecalcBillTotals(lines_, {});
            // A total of exactly zero passes; only one below zero needs the setting.
            if (!settings_.allowNegative && ParseFloat(totals_.total.toStdString()).value_or(0) < 0) message_ = QString::fromUtf16(kNegativeTotal);
        }
    }
    int saleId = 0;
    if (message_.isEmpty()) saleId = Save();
    const bool failed = !message_.isEmpty();
    // ResultLine already begins with these words, so the bare default message is dropped to avoid
    // saying it twice.
    result(failed, number_, message_ == u"导入失败！" ? QString() : message_);
    // A message needs a saved receipt with a positive id; without one from the reply the import
    // still counts as successful but queues nothing.
    if (!failed && saleId > 0 && settings_.smsSendType == 1 && backend_.queueMessage) backend_.queueMessage(saleId);
    lines_.close();
}

// Returns the new receipt's id, or 0, but success is told by message_ being empty afterwards.
// Finish must have set totals_ first.
int ReceiptImportRun::Save() {
    const QString& t = totals_.total;
    const double total = ParseFloat(t.toStdString()).value_or(0);
    fields_ += QStringLiteral("billsource,billtype,");
    values_ += QStringLiteral("0,0,");
    fields_ += QStringLiteral("xm_amt,t_amt,ys_amt,ss_amt,cnamt,");
    values_ += totals_.itemAmount + u',' + t + u',' + t + u',' + t + u',' + Quoted(QString::fromStdString(AmountInWords(total))) + u',';
    const auto digits = DigitColumnTexts(total, settings_.amountUnit);
    for (size_t p = 0; p < kDigitColumns.size(); ++p) {
        // The digit columns come last, so commas go only between them and both lists end without
        // one.
        if (p > 0) fields_ += u',', values_ += u',';
        fields_ += QString::fromLatin1(kDigitColumns[p]);
        values_ += Quoted(digits[p]);
    }
    // Failure is assumed until the reply says otherwise: an unreadable reply or one without msg
    // leaves this text, and an empty msg clears it.
    message_ = QStringLiteral("导入失败！");
    int saleId = 0;
    try {
        RequestBody body;
        body.add("loginflag", "0").add("accountid", settings_.accountId).add("opid", settings_.operatorId);
        body.add("modalflag", "1").add("billflag", "0").add("updateflag", "1").add("tbid", "0");
        body.add("masterpk", "saleid").add("masterfldname", fields_).add("masterfldcontent", values_);
        body.add("passflag", "0").add("tbcnt", "1").add("picfilecnt", "0").add("billid", billId_);
        // The buffers are not held by this object, so they are emptied before the detail is added
        // and again at the end, also after an exception, to keep one receipt's changes out of the
        // next request.
        ClearDeltaBuffers();
        AddDetailJson(lines_, body, 0, QString::fromLatin1(L::kTable), QString::fromLatin1(L::kKey));
        const PostOutcome out = backend_.save(body);
        if (!out.delivered) {
            message_ = out.error;
        } else if (const auto reply = FindResultObject(out.body)) {
            if (const auto msg = ResultText(*reply, "msg")) message_ = *msg;
            if (message_.isEmpty()) saleId = ResultInt(*reply, "tbid").value_or(0);
        }
    } catch (const std::exception& e) {
        message_ = QString::fromUtf8(e.what());
    }
    ClearDeltaBuffers();
    return saleId;
}

}  // namespace qv::import
