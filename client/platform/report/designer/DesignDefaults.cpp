/*
 * Supplies the designer's starting values: default page, font, new document and new objects, the
 * captions and tags for bands and object kinds, and the lists behind the data tree and the
 * function list. The functions keep no state and build their result on each call, so a caller may
 * change what it gets. NewDesignDocument and NewDesignObject build on the page and font defaults
 * here. The two tree functions regroup what the data sets and function tables report into the form
 * the side panels show.
 */
#include "client/platform/report/designer/DesignDefaults.h"

#include <algorithm>

namespace qv::report {

PageSettings DefaultDesignPage() {
    PageSettings p;
    p.paperName = QStringLiteral("A4");
    p.width = 210;
    p.height = 297;
    p.marginLeft = p.marginTop = p.marginRight = p.marginBottom = 10;
    return p;
}

FontSpec DefaultDesignFont() {
    FontSpec f;
    f.family = QStringLiteral("Arial");
    f.size = 10;
    return f;
}

// The one band is bound to DataSetName(1), the same name the data tree gives its first data set,
// so fields dragged from there match the band's data.
ReportDocument NewDesignDocument() {
    ReportDocument d;
    d.page = DefaultDesignPage();
    Band b;
    b.type = BandType::MasterData;
    b.name = QStringLiteral("MasterData1");
    b.height = 10;
    b.dataSet = DataSetName(1);
    d.bands.push_back(b);
    return d;
}

// Fills in kind, font and size. Position and name keep the ReportObject defaults, so the caller
// has to set them.
ReportObject NewDesignObject(ObjectKind kind) {
    ReportObject o;
    o.kind = kind;
    o.font = DefaultDesignFont();
    switch (kind) {
    case ObjectKind::Line:
        o.width = 30;
        // Zero height makes the line horizontal, 30 wide.
        o.height = 0;
        break;
    case ObjectKind::Shape:
    case ObjectKind::Picture:
        o.width = 20;
        o.height = 20;
        break;
    case ObjectKind::CheckBox:
        o.width = 5;
        o.height = 5;
        break;
    case ObjectKind::BarCode:
        o.width = 40;
        o.height = 15;
        break;
    // Text and RichText land here, as would a kind added later without a case of its own.
    default:
        o.width = 30;
        o.height = 5;
        break;
    }
    return o;
}

QString BandCaption(BandType type) {
    switch (type) {
    case BandType::ReportTitle: return QStringLiteral("报表标题");
    case BandType::PageHeader: return QStringLiteral("页眉");
    case BandType::MasterHeader: return QStringLiteral("主表头");
    case BandType::GroupHeader: return QStringLiteral("分组头");
    case BandType::MasterData: return QStringLiteral("主数据");
    case BandType::DetailHeader: return QStringLiteral("明细表头");
    case BandType::DetailData: return QStringLiteral("明细数据");
    case BandType::DetailFooter: return QStringLiteral("明细表尾");
    case BandType::GroupFooter: return QStringLiteral("分组尾");
    case BandType::MasterFooter: return QStringLiteral("主表尾");
    case BandType::PageFooter: return QStringLiteral("页脚");
    case BandType::ReportSummary: return QStringLiteral("报表汇总");
    }
    // Reached for a value outside the cases above; the caller gets an empty caption.
    return QString();
}

QString ObjectKindCaption(ObjectKind kind) {
    switch (kind) {
    case ObjectKind::Text: return QStringLiteral("文本");
    case ObjectKind::RichText: return QStringLiteral("富文本");
    case ObjectKind::Line: return QStringLiteral("线条");
    case ObjectKind::Shape: return QStringLiteral("图形");
    case ObjectKind::Picture: return QStringLiteral("图片");
    case ObjectKind::CheckBox: return QStringLiteral("复选框");
    case ObjectKind::BarCode: return QStringLiteral("条码");
    }
    return QString();
}

// Unlike ObjectKindCaption, these words go into object names, so changing one changes how new
// objects are named.
QString ObjectKindTag(ObjectKind kind) {
    switch (kind) {
    case ObjectKind::Text: return QStringLiteral("Text");
    case ObjectKind::RichText: return QStringLiteral("RichText");
    case ObjectKind::Line: return QStringLiteral("Line");
    case ObjectKind::Shape: return QStringLiteral("Shape");
    case ObjectKind::Picture: return QStringLiteral("Picture");
    case ObjectKind::CheckBox: return QStringLiteral("CheckBox");
    case ObjectKind::BarCode: return QStringLiteral("BarCode");
    }
    return QString();
}


QString FieldExpression(const QString& dataSet, const QString& field) {
    // The two-argument arg() replaces both places in one pass, so a "%2" inside a data set name is
    // left alone. With "frxDBDataset1" and "field" the result is [frxDBDataset1."field"].
    return QStringLiteral("[%1.\"%2\"]").arg(dataSet, field);
}

std::vector<DataSetFields> DesignDataTree(const ReportDataSets& data) {
    std::vector<DataSetFields> out;
    // Data sets are counted from 1, up to and including kDataSetCount.
    for (int i = 1; i <= kDataSetCount; ++i) out.push_back({DataSetName(i), data.fieldNames(i)});
    return out;
}

// Categories appear in the order their first function is met, and functions keep their order
// within a category.
std::vector<FunctionCategory> DesignFunctionTree() {
    std::vector<FunctionCategory> out;
    auto add = [&out](const FunctionInfo& f) {
        auto it = std::find_if(out.begin(), out.end(), [&f](const FunctionCategory& c) { return c.name == f.category; });
        if (it == out.end()) out.push_back({f.category, {f}});
        else it->functions.push_back(f);
    };
    // Built-in functions go first, so their categories lead; a user function naming an existing
    // category joins it at the end.
    for (const auto& f : BuiltinFunctions()) add(f);
    for (const auto& f : UserFunctions()) add(f);
    return out;
}

}  // namespace qv::report
