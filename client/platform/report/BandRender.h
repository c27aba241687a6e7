#pragma once
// One band instance: the band's objects evaluated against the current rows
// and turned into primitives, with texts grown to fit and the band stretched
// around them. Coordinates are mm from the band's top left corner.
#include <QString>
#include <functional>
#include <memory>
#include <vector>

#include "client/platform/report/PreparedReport.h"
#include "client/platform/report/ReportData.h"
#include "client/platform/report/TextTemplate.h"

namespace qv::report {

struct CompiledObject {
    const ReportObject* object = nullptr;
    TextTemplate text;                // text and rich text
    std::unique_ptr<ExprNode> expr;   // check box, bar code, picture field
    QString exprError;
    ValueFormat format;
};

struct CompiledBand {
    const Band* band = nullptr;
    int index = -1;     // position in the document
    int dataSet = 0;    // data bands: 1 to 5, 0 for none (one row)
    std::vector<CompiledObject> objects;
    std::unique_ptr<ExprNode> condition;  // group header
    QString conditionError;
};

// Compiles the band's texts and expressions (parse errors are kept and make
// the object print nothing).
CompiledBand CompileBand(const Band& band, int index);

struct BandInstance {
    double height = 0;
    std::vector<Primitive> items;
};

using WarningSink = std::function<void(const QString&)>;

// The picture bytes of a data field, for picture objects bound to one.
class PictureFieldSource {
public:
    virtual ~PictureFieldSource() = default;
    virtual QByteArray pictureBytes(const ExprNode& field) = 0;
};

// `blank`: a filler row of a detail band (its minimum rows): frames, fills,
// lines and shapes only, no texts, marks or pictures.
BandInstance RenderBand(const CompiledBand& band, EvalContext& ctx, PictureFieldSource& pictures, const WarningSink& warn,
                        bool blank = false);

}  // namespace qv::report
