/*
 * Reads a receipt's line table into plain records, and formats such records together with header
 * values into one block of text. The reader resolves its columns by name once and settles missing
 * columns and mixed number types, so the formatter only has to join strings. Neither function
 * keeps state or changes its input. The text is built strictly from top to bottom, so the order of
 * the statements is the order of the output.
 */
#include "client/receipts/copy/BillText.h"

#include "client/receipts/logic/ReceiptFields.h"
#include "common/MemTable.h"
#include "common/TextForms.h"
#include "common/money/Amounts.h"

namespace qv {

namespace {

const QString kEnd = QStringLiteral("\r\n");

QString Money(double v) { return QString::fromStdString(FormatFixed(v, 2)); }

}  // namespace

std::vector<BillTextLine> BillTextLinesOf(const MemTable& lines) {
    std::vector<BillTextLine> out;
    if (!lines.isOpen()) return out;
    const int name = lines.fieldIndex("by_chargeitemname"), qty = lines.fieldIndex("qty"),
              cycle = lines.fieldIndex("by_cycleflag"), amt = lines.fieldIndex("amt");
    // A missing column (index below 0), a null and a text that does not parse all count as 0, so
    // one bad cell does not stop the rest of the table.
    auto number = [&lines](int row, int f) -> double {
        if (f < 0) return 0;
        const Value& v = lines.valueAt(row, f);
        if (const auto* d = std::get_if<double>(&v)) return *d;
        if (const auto* i = std::get_if<int64_t>(&v)) return static_cast<double>(*i);
        if (const auto* s = std::get_if<std::string>(&v)) return ParseFloat(*s).value_or(0);
        return 0;
    };
    for (int r = 0; r < lines.recordCount(); ++r) {
        BillTextLine l;
        if (name >= 0) l.name = QString::fromStdString(lines.textAt(r, name));
        l.qty = number(r, qty);
        // The null test has to come before number(), which would turn a null into 0. Flag 0 is
        // valid and picks the first unit name, while -1 picks none.
        l.cycleFlag = cycle >= 0 && !IsNull(lines.valueAt(r, cycle)) ? static_cast<int>(number(r, cycle)) : -1;
        l.amount = number(r, amt);
        out.push_back(l);
    }
    return out;
}

QString BuildBillText(const BillTextHeader& h, const std::vector<BillTextLine>& lines, const QStringList& cycleNames) {
    const QString hyphens(50, u'-');
    const QString rule(50, u'*');
    QString t;
    t += hyphens + kEnd + rule + kEnd;
    t += QStringLiteral("【收款单位】:") + h.companyName + kEnd;
    t += QStringLiteral("【收款人姓名】:") + h.payee + kEnd;
    t += QStringLiteral("【收款人电话】:") + h.companyTel + kEnd;
    t += QStringLiteral("【收款人地址】:") + h.companyAddress + kEnd;
    t += rule + kEnd;
    t += QStringLiteral("【门牌号】：") + h.house + kEnd;
    t += QStringLiteral("【业主姓名】：") + h.ownerName + kEnd;
    t += QStringLiteral("【联系人】：") + h.linkman + kEnd;
    t += QStringLiteral("【电话】：") + h.phone + kEnd;
    t += rule + kEnd;
    t += QStringLiteral("【收款明细】：") + kEnd + u'{' + kEnd;
    int n = 0;
    for (const BillTextLine& l : lines) {
        // The flag is checked against the list as well as against 12, because at() must not get an
        // index past the end: flag 3 with a list of three names fails 3 < 3 and gives an empty
        // unit.
        const QString unit = l.cycleFlag >= 0 && l.cycleFlag < 12 && l.cycleFlag < cycleNames.size()
                                 ? cycleNames.at(l.cycleFlag)
                                 : QString();
        t += QStringLiteral("      #") + QString::number(++n) + u'、' + l.name + QStringLiteral(" X ") +
             QString::fromStdString(FormatGeneral(l.qty)) + unit + QStringLiteral(" ￥") + Money(l.amount) + u';' +
             kEnd;
    }
    t += u'}' + kEnd;
    t += rule + kEnd + kEnd;
    // This amount comes from the header, not from a sum over the lines, so it can differ from what
    // the lines add up to.
    t += QStringLiteral("【收款金额】：￥") + Money(h.received) + kEnd + kEnd;
    t += rule + kEnd + kEnd;
    t += QStringLiteral("【收款方式】：") + h.chargeType + kEnd + kEnd;
    t += rule + kEnd + kEnd;
    t += QStringLiteral("【收费区间】：") + h.section + kEnd + kEnd;
    t += rule + kEnd + kEnd;
    t += QStringLiteral("【备注】：") + h.remark + kEnd + kEnd;
    t += rule + kEnd;
    // The closing hyphens get no line end, so the text does not finish with an empty line.
    t += hyphens;
    return t;
}

double AmountOfText(const QString& text) { return ParseFloat(text.trimmed().toStdString()).value_or(0); }

}  // namespace qv
