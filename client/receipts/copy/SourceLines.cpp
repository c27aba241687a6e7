#include "client/receipts/copy/SourceLines.h"

#include <array>

#include "client/receipts/copy/SourceHeader.h"
#include "client/receipts/logic/LineComputation.h"
#include "common/MemTable.h"
#include "common/TextForms.h"

namespace qv {

namespace {

constexpr std::array<std::string_view, 6> kSkipped = {"saleid",   "saledetailid", "housechargeitemid",
                                                      "remark",   "sf_smsqty",    "sf_smsdate"};

// The source column a line field takes its value from: an owner's item
// continues from its last end date and end reading.
int SourceColumnFor(const MemTable& source, std::string_view name, int kind, int ownColumn) {
    if (!IsHouseSourceKind(kind)) return ownColumn;
    if (EqualsIgnoreCase(name, "startdate") || EqualsIgnoreCase(name, "enddate")) return source.fieldIndex("enddate");
    if (EqualsIgnoreCase(name, "startqty") || EqualsIgnoreCase(name, "endqty")) return source.fieldIndex("endqty");
    return ownColumn;
}

std::optional<DateTime> AsDateTime(const Value& v) {
    if (const auto* d = std::get_if<DateTime>(&v)) return *d;
    if (const auto* s = std::get_if<std::string>(&v)) return ParseDateTime(*s);
    return std::nullopt;
}

// The value a line field of `type` takes from the source's value.
Value LineValue(FieldType type, MemTable& source, int column) {
    if (column < 0) return Value{};
    Field src = source.field(column);
    const Value& v = src.value();
    if (IsNull(v)) return Value{};
    if (IsTextType(type)) return Value{src.asString()};
    switch (type) {
        case FieldType::Date:
        case FieldType::TimeStamp: {
            const std::optional<DateTime> d = AsDateTime(v);
            return d ? Value{d->datePart()} : Value{};
        }
        case FieldType::DateTime:
        case FieldType::Time: {
            const std::optional<DateTime> d = AsDateTime(v);
            if (!d) return Value{};
            return Value{DateTime{d->msecs - d->msec()}};
        }
        case FieldType::Boolean: return Value{src.asBoolean()};
        case FieldType::Blob: return v;
        default: return Value{src.asFloat()};
    }
}

}  // namespace

bool IsSkippedSourceColumn(std::string_view name) {
    for (std::string_view s : kSkipped)
        if (EqualsIgnoreCase(name, s)) return true;
    return false;
}

int CopySourceRows(MemTable& source, MemTable& lines, int kind) {
    int posted = 0;
    if (source.isOpen() && lines.isOpen()) {
        for (source.first(); !source.eof(); source.next()) {
            try {
                lines.append();
                for (int c = 0; c < source.fieldCount(); ++c) {
                    const std::string& name = source.fieldDef(c).name;
                    if (IsSkippedSourceColumn(name)) continue;
                    const int target = lines.fieldIndex(name);
                    if (target < 0) continue;
                    const FieldType type = lines.fieldDef(target).type;
                    lines.field(target).setValue(LineValue(type, source, SourceColumnFor(source, name, kind, c)));
                }
                // A stored receipt's amount was apportioned when it was saved: the post keeps it.
                if (kind == kCopiedReceipt) KeepAmountAsStored(lines);
                lines.post();
                ++posted;
            } catch (...) {
                // The rest of the source is not copied; the lines posted so far stay.
                if (lines.state() != TableState::Browse) lines.cancel();
                break;
            }
        }
        if (!lines.isEmpty()) lines.first();
    }
    source.close();
    return posted;
}

}  // namespace qv
