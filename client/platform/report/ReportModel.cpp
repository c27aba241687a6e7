/*
 * Finds and names the parts of a report document, and translates band types and object kinds to
 * and from their names in text. Searches walk the bands in order, then the objects of a band, and
 * stop at the first match. One table per enum serves both directions, so a name that was written
 * reads back as the same value.
 */
#include "client/platform/report/ReportModel.h"

#include <QSet>
#include <algorithm>
#include <utility>

namespace qv::report {

namespace {

struct BandTypeEntry {
    BandType type;
    const char* name;
};
// A band type without a row here gets an empty name from BandTypeName and cannot be recognised by
// BandTypeFromName.
constexpr BandTypeEntry kBandTypes[] = {
    {BandType::ReportTitle, "ReportTitle"},   {BandType::PageHeader, "PageHeader"},
    {BandType::MasterHeader, "MasterHeader"}, {BandType::GroupHeader, "GroupHeader"},
    {BandType::MasterData, "MasterData"},     {BandType::DetailHeader, "DetailHeader"},
    {BandType::DetailData, "DetailData"},     {BandType::DetailFooter, "DetailFooter"},
    {BandType::GroupFooter, "GroupFooter"},   {BandType::MasterFooter, "MasterFooter"},
    {BandType::PageFooter, "PageFooter"},     {BandType::ReportSummary, "ReportSummary"},
};

struct KindEntry {
    ObjectKind kind;
    const char* name;
};
constexpr KindEntry kKinds[] = {
    {ObjectKind::Text, "text"},         {ObjectKind::RichText, "richtext"}, {ObjectKind::Line, "line"},
    {ObjectKind::Shape, "shape"},       {ObjectKind::Picture, "picture"},   {ObjectKind::CheckBox, "checkbox"},
    {ObjectKind::BarCode, "barcode"},
};

}  // namespace

// Orientation is derived from the sizes, not stored: 210 x 297 set to Landscape becomes 297 x 210,
// and a second call changes nothing.
void PageSettings::setOrientation(Orientation o) {
    if (o != orientation()) std::swap(width, height);
}

ReportObject* ReportDocument::findObject(const QString& n) {
    for (Band& b : bands)
        for (ReportObject& o : b.objects)
            if (o.name.compare(n, Qt::CaseInsensitive) == 0) return &o;
    return nullptr;
}

// Casting const away is sound because the search itself changes nothing.
const ReportObject* ReportDocument::findObject(const QString& n) const {
    return const_cast<ReportDocument*>(this)->findObject(n);
}

Band* ReportDocument::findBand(const QString& n) {
    for (Band& b : bands)
        if (b.name.compare(n, Qt::CaseInsensitive) == 0) return &b;
    return nullptr;
}

const Band* ReportDocument::findBand(const QString& n) const { return const_cast<ReportDocument*>(this)->findBand(n); }

// Matches by address, not by name, so a copy of an object belongs to no band and gives nullptr.
Band* ReportDocument::bandOf(const ReportObject* object) {
    for (Band& b : bands)
        for (const ReportObject& o : b.objects)
            if (&o == object) return &b;
    return nullptr;
}

// Bands and objects share one set of names, in lower case because the find functions ignore case.
// With "Memo1" and "memo3" in use, the prefix "Memo" gives "Memo2".
QString ReportDocument::uniqueName(const QString& prefix) const {
    QSet<QString> used;
    for (const Band& b : bands) {
        used.insert(b.name.toLower());
        for (const ReportObject& o : b.objects) used.insert(o.name.toLower());
    }
    for (int i = 1;; ++i) {
        const QString candidate = prefix + QString::number(i);
        if (!used.contains(candidate.toLower())) return candidate;
    }
}

const char* BandTypeName(BandType t) {
    for (const auto& e : kBandTypes)
        if (e.type == t) return e.name;
    return "";
}

// On an unknown name out keeps its old value, so callers must test the result before using it.
bool BandTypeFromName(const QString& name, BandType& out) {
    for (const auto& e : kBandTypes)
        if (name.compare(QLatin1String(e.name), Qt::CaseInsensitive) == 0) {
            out = e.type;
            return true;
        }
    return false;
}

const char* ObjectKindName(ObjectKind k) {
    for (const auto& e : kKinds)
        if (e.kind == k) return e.name;
    return "";
}

bool ObjectKindFromName(const QString& name, ObjectKind& out) {
    for (const auto& e : kKinds)
        if (name.compare(QLatin1String(e.name), Qt::CaseInsensitive) == 0) {
            out = e.kind;
            return true;
        }
    return false;
}

bool IsDataBand(BandType t) { return t == BandType::MasterData || t == BandType::DetailData; }

}  // namespace qv::report
