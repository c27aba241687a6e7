#pragma once
// Every property of the page, a band and an object under the name the
// template file gives it (its XML attribute), with a caption for the
// designer's property list. The template reader and writer go through these
// tables, so a designer that sets "fontSize" of "Title" edits exactly what
// the file stores.
#include <QString>
#include <QStringList>
#include <vector>

#include "client/platform/report/ReportModel.h"

namespace qv::report {

enum class PropertyType { Text, Number, Integer, Bool, Color, Choice };

struct PropertyInfo {
    QString name;     // attribute name, e.g. "fontSize"
    QString caption;  // shown by the designer, e.g. "字号"
    PropertyType type = PropertyType::Text;
    QStringList choices;  // Choice: the allowed values
    bool content = false;  // stored as the element's text, not as an attribute
};

enum class SetResult { Ok, Unknown, Invalid };

// Objects: the properties that apply to a kind, in the designer's order.
std::vector<PropertyInfo> ObjectPropertyList(ObjectKind kind);
bool GetObjectProperty(const ReportObject& o, const QString& name, QString& value);
SetResult SetObjectProperty(ReportObject& o, const QString& name, const QString& value);

std::vector<PropertyInfo> BandPropertyList(BandType type);
bool GetBandProperty(const Band& b, const QString& name, QString& value);
SetResult SetBandProperty(Band& b, const QString& name, const QString& value);

std::vector<PropertyInfo> PagePropertyList();
bool GetPageProperty(const PageSettings& p, const QString& name, QString& value);
SetResult SetPageProperty(PageSettings& p, const QString& name, const QString& value);

// Text forms shared with the template file.
QString NumberText(double v);
QString ColorText(const QColor& c);  // "#rrggbb", "#aarrggbb" or "none"

}  // namespace qv::report
