#pragma once
// The document model of a report template: the page, its bands in the order
// the designer shows them and the objects of each band. Geometry is in
// millimetres, band-relative for objects; font sizes are in points.
//
// Everything here is data: a template never carries code. Objects and bands
// are addressed by name (the print routine fills the text object "Title"), and
// every property is also reachable by its name through ObjectProperties.h, so
// the designer edits the same fields the template file stores.
//
// Pointers returned by the find functions stay valid until bands or objects
// are added or removed.
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QString>
#include <vector>

namespace qv::report {

inline constexpr int kTemplateVersion = 1;  // the format version this program writes and reads

enum class BandType {
    ReportTitle,    // once, at the top of the first page
    PageHeader,     // top of every page
    MasterHeader,   // before the first row of the master data band
    GroupHeader,    // when its condition changes between master rows
    MasterData,     // one per row of its data set (data set 1)
    DetailHeader,   // before the rows of the detail band that follows it
    DetailData,     // per master row, one per row of its data set (2 to 5)
    DetailFooter,   // after the rows of the detail band before it
    GroupFooter,    // closes the group headers, innermost first
    MasterFooter,   // after the last master row
    PageFooter,     // bottom of every page
    ReportSummary,  // once, after all data
};

enum class ObjectKind { Text, RichText, Line, Shape, Picture, CheckBox, BarCode };
enum class HAlign { Left, Center, Right, Justify };
enum class VAlign { Top, Center, Bottom };
enum class LineStyle { Solid, Dash, Dot };
enum class ShapeKind { Rectangle, RoundRect, Ellipse };
enum class PictureFit { Stretch, KeepAspect, Center };
enum class FormatKind { None, Number, Date };
enum class CheckStyle { Tick, Cross };
enum class Orientation { Portrait, Landscape };

struct FontSpec {
    QString family = QStringLiteral("宋体");
    double size = 9;  // points
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    bool operator==(const FontSpec&) const = default;
};

struct FrameSpec {
    bool left = false, top = false, right = false, bottom = false;
    double width = 0.2;  // mm
    QColor color = Qt::black;
    LineStyle style = LineStyle::Solid;
    bool any() const { return left || top || right || bottom; }
    bool operator==(const FrameSpec&) const = default;
};

struct ReportObject {
    ObjectKind kind = ObjectKind::Text;
    QString name;
    double left = 0, top = 0, width = 30, height = 5;  // mm within the band
    bool visible = true;
    FrameSpec frame;
    QColor fill;  // invalid: no fill

    // Text and rich text. A text holds literal parts and [expressions].
    QString text;
    FontSpec font;
    QColor color = Qt::black;
    HAlign hAlign = HAlign::Left;
    VAlign vAlign = VAlign::Top;
    bool wordWrap = true;
    bool autoHeight = false;        // grows (never shrinks) to fit its text
    bool clip = true;               // text outside the object is cut off
    bool allowExpressions = true;   // false: the text is printed as it is
    FormatKind formatKind = FormatKind::None;
    QString formatString;           // "0.00", "yyyy-mm-dd" …, for the expression values of the text
    bool hideZeros = false;         // a zero number prints as nothing
    double padding = 0.5;           // mm between the frame and the text

    // Line (from the top-left to the bottom-right corner of its box) and shape.
    double lineWidth = 0.2;  // mm
    QColor lineColor = Qt::black;
    LineStyle lineStyle = LineStyle::Solid;
    ShapeKind shape = ShapeKind::Rectangle;

    // Picture: embedded bytes, or a plain file name in the program's "Print"
    // folder, or (expression) a data field holding the picture's bytes.
    QString pictureName;
    QByteArray pictureData;  // the embedded file's bytes (PNG, JPEG, BMP, GIF)
    PictureFit fit = PictureFit::KeepAspect;
    QImage image;            // decoded at load time; not part of the file

    // Check box (expression: the condition), bar code (expression: the value),
    // picture (expression: the field with the bytes).
    QString expression;
    bool checked = false;  // check box without an expression
    CheckStyle checkStyle = CheckStyle::Tick;
    QString barType = QStringLiteral("Code128");
    bool showText = true;  // bar code: the human-readable text under the bars
};

struct Band {
    BandType type = BandType::MasterData;
    QString name;
    double height = 10;  // mm
    bool visible = true;
    QString dataSet;            // data bands: "frxDBDataset1" … "frxDBDataset5"
    QString condition;          // group header: the expression whose change starts a group
    bool startNewPage = false;  // master data, group header: each one on a new page
    bool reprintOnNewPage = false;  // master, detail and group headers: repeated after a page break
    bool printOnFirstPage = true;   // page header and footer
    bool printOnLastPage = true;
    QString masterField;  // detail data: only rows whose detailField equals the master row's masterField
    QString detailField;
    int minRows = 0;      // detail data: blank rows added up to this count
    std::vector<ReportObject> objects;
};

// The sheet as it is printed: a landscape sheet is wider than high.
struct PageSettings {
    QString paperName = QStringLiteral("A4");
    double width = 210, height = 297;  // mm
    double marginLeft = 10, marginTop = 10, marginRight = 10, marginBottom = 10;
    Orientation orientation() const { return width > height ? Orientation::Landscape : Orientation::Portrait; }
    // Turns the sheet: width and height change places when the orientation differs.
    void setOrientation(Orientation o);
    bool operator==(const PageSettings&) const = default;
};

struct ReportDocument {
    int version = kTemplateVersion;
    QString name;
    QString description;
    QString printer;  // the printer its prints go to; empty or "预设": the system's default
    PageSettings page;
    std::vector<Band> bands;

    bool isEmpty() const { return bands.empty(); }
    ReportObject* findObject(const QString& name);  // names compared without regard to case
    const ReportObject* findObject(const QString& name) const;
    Band* findBand(const QString& name);
    const Band* findBand(const QString& name) const;
    // The band that holds the object, or nullptr.
    Band* bandOf(const ReportObject* object);
    // prefix + the smallest number not used by any band or object ("Memo3").
    QString uniqueName(const QString& prefix) const;
};

const char* BandTypeName(BandType t);
bool BandTypeFromName(const QString& name, BandType& out);
const char* ObjectKindName(ObjectKind k);  // the XML element name
bool ObjectKindFromName(const QString& name, ObjectKind& out);
bool IsDataBand(BandType t);

}  // namespace qv::report
