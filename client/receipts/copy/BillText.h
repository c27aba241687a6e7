#pragma once
// The receipt as plain text for the clipboard: payee, owner, the lines in
// braces, the amount received, payment method, charging period and remark,
// between rules of hyphens and asterisks, lines ended by CR LF.
#include <QString>
#include <QStringList>
#include <vector>

namespace qv {

class MemTable;

struct BillTextHeader {
    QString companyName, companyTel, companyAddress;  // the account set's profile
    QString payee;      // 收款人
    QString house;      // 门牌号
    QString ownerName;  // 业主姓名
    QString linkman;    // 联系人
    QString phone;      // 联系电话
    QString chargeType; // 收款方式
    QString section;    // 收费区间
    QString remark;     // 备注
    double received = 0;  // 本次实收
};

struct BillTextLine {
    QString name;   // by_chargeitemname
    double qty = 0;
    int cycleFlag = -1;  // by_cycleflag: its unit name follows the quantity
    double amount = 0;
};

// The lines of the table in stored order.
std::vector<BillTextLine> BillTextLinesOf(const MemTable& lines);

// cycleNames: the twelve unit names by cycle flag; a flag outside them adds nothing.
QString BuildBillText(const BillTextHeader& header, const std::vector<BillTextLine>& lines,
                      const QStringList& cycleNames);

// The number an amount box holds; 0 for a text that is not one.
double AmountOfText(const QString& text);

}  // namespace qv
