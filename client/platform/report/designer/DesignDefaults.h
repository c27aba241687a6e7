#pragma once
// What the designer offers before anything is edited: the defaults of a new
// template and of new objects, the captions of bands and object kinds, the
// data tree of the five data sets and the function list.
#include <QString>
#include <QStringList>
#include <vector>

#include "client/platform/report/ReportData.h"
#include "client/platform/report/ReportFunctions.h"
#include "client/platform/report/ReportModel.h"

namespace qv::report {

// Defaults of a new template and of new objects.
inline constexpr const char* kTemplateExtension = "fr3";
PageSettings DefaultDesignPage();  // A4 portrait, margins 10 mm
FontSpec DefaultDesignFont();      // Arial 10 pt
// A new template: the default page with one master data band over data set 1.
ReportDocument NewDesignDocument();
// A new object of the kind with the default font and size.
ReportObject NewDesignObject(ObjectKind kind);

// The band's caption in the designer ("主数据").
QString BandCaption(BandType type);
// The object kind's caption ("文本", "条码" …).
QString ObjectKindCaption(ObjectKind kind);
// The kind in names: "Text", "BarCode" … (new objects are named after it, texts "Memo1").
QString ObjectKindTag(ObjectKind kind);
// The text a dropped field becomes: [frxDBDataset1."field"].
QString FieldExpression(const QString& dataSet, const QString& field);

// The data tree: the five data sets with the fields of their tables.
struct DataSetFields {
    QString name;  // "frxDBDataset1"
    QStringList fields;
};
std::vector<DataSetFields> DesignDataTree(const ReportDataSets& data);

// The function list: categories in order, each with its functions.
struct FunctionCategory {
    QString name;
    std::vector<FunctionInfo> functions;
};
std::vector<FunctionCategory> DesignFunctionTree();

}  // namespace qv::report
