#pragma once
// The receipt import run: a receipt takes consecutive sheet rows. Its first
// row carries the header columns and in "*明细行数" the number of rows it
// takes; every row of it carries one line. Names become ids by look-ups, every
// line is computed as a hand-entered one, and the receipt is saved whole with
// "AA_EditBill/" or listed with its number and the reason it was not.
//
// What the run asks the server comes through ReceiptImportBackend, so the
// grouping and the request can be followed without one (the real backend is
// ServerReceiptImport).
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

#include "client/core/requests/Requests.h"
#include "client/import/logic/ImportKinds.h"
#include "client/import/logic/ImportRun.h"
#include "client/receipts/logic/BillTotals.h"
#include "common/MemTable.h"

namespace qv {
class TierSource;
}

namespace qv::import {

// The session values the run uses, taken once when it starts.
struct ReceiptImportSettings {
    int accountId = 0;          // gAccountId
    int operatorId = 0;         // gOperatorId: 开单人 and 收款人 when not found
    bool lowerToUpper = false;  // gLowerToUpper: house numbers looked up in upper case
    bool allowNegative = false; // gAllowNegativeAmount
    int smsSendType = 0;        // gSmsSendType: 1 queues the receipt's message after it was saved
    int amountDecimals = 2;     // gAmountDecimals
    int endDateOffsetDays = -1; // gEndDateOffsetDays
    QString amountUnit;         // gAmountUnit
    QString today;              // "yyyy-mm-dd": 开单日期 when the cell is empty

    static ReceiptImportSettings FromSession();
};

// Which name a look-up finds (the header captions that name a record).
enum class NameKind { Operator = 0, House = 1, Supervisor = 2, Accountant = 3, Cashier = 4, Salesperson = 5,
                      Area = 6, PaymentMethod = 7, ChargePeriod = 8 };

struct NameFound {
    int id = 0;          // 0: none
    double area = 0;     // a house's marea
    int floors = 0;      // a house's floors
};

struct ReceiptImportBackend {
    // The record of that name (a house by its house number); id 0 when there
    // is none. Throws std::runtime_error when the server could not be asked.
    std::function<NameFound(NameKind kind, const QString& text)> findName;
    // The charge item of that code into item (one row); false when there is
    // none. Throws as findName.
    std::function<bool(const QString& code, MemTable& item)> findChargeItem;
    // The line table's columns with no rows. Throws when they cannot be read.
    std::function<void(MemTable& lines)> loadEmptyLines;
    // The save request of one receipt.
    std::function<PostOutcome(const RequestBody& body)> save;
    // After a saved receipt when the settings say so (its id).
    std::function<void(int saleId)> queueMessage;
    // The tiers of tiered lines.
    TierSource* tiers = nullptr;
    // Called at the start of every receipt (the tiers read for one receipt are kept for it only).
    std::function<void()> receiptStarted;
};

// Messages a receipt can fail with that the run gives itself.
inline constexpr char16_t kNoHouse[] = u"门牌号不存在！";
inline constexpr char16_t kNoLines[] = u"收费明细为空！";
inline constexpr char16_t kNegativeTotal[] = u"总金额不能为负数！";
inline constexpr char16_t kBadRowCount[] = u"明细行数错误！";
inline constexpr char16_t kRowsMissing[] = u"明细行数大于剩余的行数！";
inline constexpr char16_t kNoChargeItem[] = u"收费编号不存在：";

// The receipt step of the run frame: one call per sheet row, then End().
class ReceiptImportRun final : public UnitStep {
public:
    ReceiptImportRun(const Mapping& mapping, const QStringList& columns, ReceiptImportSettings settings,
                     ReceiptImportBackend backend);

    void Row(const sheet::Row& row, const UnitResult& result) override;
    void End(const UnitResult& result) override;

    // The lines of the receipt being imported (FDM_Detail1).
    MemTable& Lines() { return lines_; }

private:
    void Open(const sheet::Row& row);
    void ReadHeader(const sheet::Row& row);
    void ReadLine(const sheet::Row& row);
    void AddLine(const QString& code, const QString& start, const QString& end, const double (&numbers)[4],
                 const QString& note);
    void Finish(const UnitResult& result);
    int Save();
    QString Cell(const sheet::Row& row, const QString& caption) const;
    bool Mapped(const QString& caption) const;
    void Fail(const QString& message);

    Mapping mapping_;
    QStringList columns_;
    ReceiptImportSettings settings_;
    ReceiptImportBackend backend_;
    MemTable lines_;
    MemTable item_;

    // The open receipt.
    int rowsLeft_ = 0;     // 0: none open
    int number_ = 0;       // receipts begun in this run, from 1
    int sheetRow_ = 1;     // the sheet row handed in last (1: the heading)
    int houseId_ = 0;
    double houseArea_ = 0;
    int houseFloors_ = 1;
    QString message_;      // why it fails; the first reason counts
    QString fields_, values_;
    QString billId_;
    BillTotals totals_;  // the lines' exact sum and that sum to the fen
};

// The texts of a cell as the run reads them: a date "yyyy-mm-dd" (with
// " hh:mm:ss" when it has a time of day), nothing when it is no date.
std::optional<QString> ImportDateText(const QString& text);

}  // namespace qv::import
