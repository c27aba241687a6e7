/*
 * Describes the editable properties of objects, bands and pages as tables that pair a name with a
 * getter and a setter working on text. Small factories build the entries for numbers, integers,
 * flags, texts, colours and choices, each taking an accessor that returns a reference to the
 * field. An entry's bit mask says which object kinds or band types it applies to. The public
 * functions pick the table and the bit, and the shared templates List, Get and Set do the lookup
 * and the call. The tables are built once on first use and are not changed afterwards.
 */
#include "client/platform/report/ObjectProperties.h"

#include <cmath>
#include <functional>

namespace qv::report {

namespace {

// The enum value is used as a bit position, so the masks depend on the numbering of ObjectKind
// staying within the width of an unsigned.
constexpr unsigned Bit(ObjectKind k) { return 1u << static_cast<unsigned>(k); }
// Seven low bits, for kinds numbered 0 to 6. A kind numbered 7 would match no entry that uses kAll
// until this is widened.
constexpr unsigned kAll = 0x7Fu;
constexpr unsigned kFramed = Bit(ObjectKind::Text) | Bit(ObjectKind::RichText) | Bit(ObjectKind::Picture) |
                             Bit(ObjectKind::CheckBox) | Bit(ObjectKind::BarCode);
constexpr unsigned kTexts = Bit(ObjectKind::Text) | Bit(ObjectKind::RichText);
// Bar codes share the font entries with the text kinds, but not kTexts entries such as padding or
// autoHeight.
constexpr unsigned kFonted = kTexts | Bit(ObjectKind::BarCode);
constexpr unsigned kStroked = Bit(ObjectKind::Line) | Bit(ObjectKind::Shape) | Bit(ObjectKind::CheckBox);
constexpr unsigned kFilled = kFramed | Bit(ObjectKind::Shape);
constexpr unsigned kExpr = Bit(ObjectKind::Picture) | Bit(ObjectKind::CheckBox) | Bit(ObjectKind::BarCode);

// One property of an owner type (object, band or page).
template <class Owner>
struct Def {
    // Handed out as a copy by List; its name is also the key FindDef searches by.
    PropertyInfo info;
    unsigned mask;  // objects: the kinds it applies to; bands: band types
    // Gives the value in the text form that set accepts back.
    std::function<QString(const Owner&)> get;
    // Returns false for text it cannot accept and then leaves the owner unchanged.
    std::function<bool(Owner&, const QString&)> set;
};

// The accessor takes a non-const owner so that one lambda serves both reading and writing. The
// const_cast in the getter is there for that reason; the getter itself only reads through the
// reference.
template <class Owner, class Ref>
Def<Owner> Number(const char* name, const char* caption, unsigned mask, double lo, double hi, Ref ref) {
    return {{QLatin1String(name), QString::fromUtf8(caption), PropertyType::Number, {}, false},
            mask,
            [ref](const Owner& o) { return NumberText(ref(const_cast<Owner&>(o))); },
            [ref, lo, hi](Owner& o, const QString& v) {
                bool ok = false;
                const double d = v.trimmed().toDouble(&ok);
                if (!ok || !std::isfinite(d) || d < lo || d > hi) return false;
                ref(o) = d;
                return true;
            }};
}

// Same scheme as Number for whole numbers. toInt reports failure for "2.5" and for values that
// overflow an int, so both are refused rather than rounded or wrapped.
template <class Owner, class Ref>
Def<Owner> Integer(const char* name, const char* caption, unsigned mask, int lo, int hi, Ref ref) {
    return {{QLatin1String(name), QString::fromUtf8(caption), PropertyType::Integer, {}, false},
            mask,
            [ref](const Owner& o) { return QString::number(ref(const_cast<Owner&>(o))); },
            [ref, lo, hi](Owner& o, const QString& v) {
                bool ok = false;
                const int i = v.trimmed().toInt(&ok);
                if (!ok || i < lo || i > hi) return false;
                ref(o) = i;
                return true;
            }};
}

// Reads back as "1" or "0", while the setter also takes "true" and "false" in any letter case.
// Other words, and an empty text, are refused and keep the old value.
template <class Owner, class Ref>
Def<Owner> Flag(const char* name, const char* caption, unsigned mask, Ref ref) {
    return {{QLatin1String(name), QString::fromUtf8(caption), PropertyType::Bool, {}, false},
            mask,
            [ref](const Owner& o) { return ref(const_cast<Owner&>(o)) ? QStringLiteral("1") : QStringLiteral("0"); },
            [ref](Owner& o, const QString& v) {
                const QString t = v.trimmed().toLower();
                if (t == QLatin1String("1") || t == QLatin1String("true")) ref(o) = true;
                else if (t == QLatin1String("0") || t == QLatin1String("false")) ref(o) = false;
                else return false;
                return true;
            }};
}

// Accepts every string as it is, without trimming, because spaces can be part of the value. It
// therefore never reports Invalid. `content` is passed on in PropertyInfo for the entry whose
// value is stored as element text.
template <class Owner, class Ref>
Def<Owner> Text(const char* name, const char* caption, unsigned mask, Ref ref, bool content = false) {
    return {{QLatin1String(name), QString::fromUtf8(caption), PropertyType::Text, {}, content},
            mask,
            [ref](const Owner& o) { return ref(const_cast<Owner&>(o)); },
            [ref](Owner& o, const QString& v) {
                ref(o) = v;
                return true;
            }};
}

// An invalid QColor stands for "no colour". The getter writes it as "none" through ColorText and
// the setter turns "none" or a blank text back into it, so the value survives a round trip.
template <class Owner, class Ref>
Def<Owner> Color(const char* name, const char* caption, unsigned mask, Ref ref) {
    return {{QLatin1String(name), QString::fromUtf8(caption), PropertyType::Color, {}, false},
            mask,
            [ref](const Owner& o) { return ColorText(ref(const_cast<Owner&>(o))); },
            [ref](Owner& o, const QString& v) {
                const QString t = v.trimmed();
                if (t.isEmpty() || t.compare(QLatin1String("none"), Qt::CaseInsensitive) == 0) {
                    ref(o) = QColor();
                    return true;
                }
                // QColor parses the hex forms that ColorText produces as well as the standard
                // colour names such as "red". The check comes before the assignment, so a bad text
                // does not wipe the old colour.
                QColor c(t);
                if (!c.isValid()) return false;
                ref(o) = c;
                return true;
            }};
}

// An enumeration stored by the names in `names`, in the order of its values.
template <class Owner, class E, class Ref>
Def<Owner> Choice(const char* name, const char* caption, unsigned mask, QStringList names, Ref ref) {
    // The list is copied into the PropertyInfo for display and into both lambdas for conversion.
    // value() yields an empty string when the enum value lies outside the list, where plain
    // indexing would be out of bounds.
    return {{QLatin1String(name), QString::fromUtf8(caption), PropertyType::Choice, names, false},
            mask,
            [ref, names](const Owner& o) { return names.value(static_cast<int>(ref(const_cast<Owner&>(o)))); },
            [ref, names](Owner& o, const QString& v) {
                // The position in the list becomes the enum value. For hAlign, " Right " is
                // trimmed, matches "right" at index 2 and stores HAlign value 2, so reordering
                // either the list or the enum changes what existing names mean.
                for (int i = 0; i < names.size(); ++i)
                    if (names[i].compare(v.trimmed(), Qt::CaseInsensitive) == 0) {
                        ref(o) = static_cast<E>(i);
                        return true;
                    }
                return false;
            }};
}

// Shared by frameStyle and lineStyle; the order has to follow the LineStyle enumerators.
const QStringList kLineStyles = {QStringLiteral("solid"), QStringLiteral("dash"), QStringLiteral("dot")};

// Builds the accessor for a field, which may be nested as in font.size. The explicit auto& return
// type matters: without it the lambda would return a copy and the setters could not write to the
// owner. The macro is undefined again after the last table.
#define R(expr) [](auto& o) -> auto& { return o.expr; }

// The order of the entries is the order in which List returns them. A new property needs one line
// here: its name, a mask of the kinds that have it, and limits or choices where they apply. Names
// should be unique within a kind, since FindDef stops at the first match. Width and height accept
// negative values, unlike those of bands and pages.
const std::vector<Def<ReportObject>>& ObjectDefs() {
    using O = ReportObject;
    static const std::vector<Def<O>> defs = {
        Text<O>("name", "名称", kAll, R(name)),
        Number<O>("left", "左边距", kAll, -1000, 10000, R(left)),
        Number<O>("top", "上边距", kAll, -1000, 10000, R(top)),
        Number<O>("width", "宽度", kAll, -10000, 10000, R(width)),
        Number<O>("height", "高度", kAll, -10000, 10000, R(height)),
        Flag<O>("visible", "可见", kAll, R(visible)),
        Text<O>("text", "文本", kTexts, R(text), true),
        Text<O>("fontFamily", "字体", kFonted, R(font.family)),
        Number<O>("fontSize", "字号", kFonted, 1, 300, R(font.size)),
        Flag<O>("bold", "粗体", kFonted, R(font.bold)),
        Flag<O>("italic", "斜体", kFonted, R(font.italic)),
        Flag<O>("underline", "下划线", kFonted, R(font.underline)),
        Flag<O>("strikeOut", "删除线", kFonted, R(font.strikeOut)),
        Color<O>("color", "文字颜色", kFonted | Bit(ObjectKind::CheckBox), R(color)),
        Choice<O, HAlign>("hAlign", "水平对齐", Bit(ObjectKind::Text),
                          {QStringLiteral("left"), QStringLiteral("center"), QStringLiteral("right"),
                           QStringLiteral("justify")},
                          R(hAlign)),
        Choice<O, VAlign>("vAlign", "垂直对齐", Bit(ObjectKind::Text),
                          {QStringLiteral("top"), QStringLiteral("center"), QStringLiteral("bottom")}, R(vAlign)),
        Flag<O>("wordWrap", "自动换行", Bit(ObjectKind::Text), R(wordWrap)),
        Flag<O>("autoHeight", "自动高度", kTexts, R(autoHeight)),
        Flag<O>("clip", "裁剪", Bit(ObjectKind::Text), R(clip)),
        Flag<O>("allowExpressions", "允许表达式", kTexts, R(allowExpressions)),
        Choice<O, FormatKind>("formatKind", "格式类型", Bit(ObjectKind::Text),
                              {QStringLiteral("none"), QStringLiteral("number"), QStringLiteral("date")}, R(formatKind)),
        Text<O>("format", "显示格式", Bit(ObjectKind::Text), R(formatString)),
        Flag<O>("hideZeros", "隐藏零值", Bit(ObjectKind::Text), R(hideZeros)),
        Number<O>("padding", "内边距", kTexts, 0, 100, R(padding)),
        Flag<O>("frameLeft", "左框线", kFramed, R(frame.left)),
        Flag<O>("frameTop", "上框线", kFramed, R(frame.top)),
        Flag<O>("frameRight", "右框线", kFramed, R(frame.right)),
        Flag<O>("frameBottom", "下框线", kFramed, R(frame.bottom)),
        Number<O>("frameWidth", "框线宽度", kFramed, 0, 20, R(frame.width)),
        Color<O>("frameColor", "框线颜色", kFramed, R(frame.color)),
        Choice<O, LineStyle>("frameStyle", "框线样式", kFramed, kLineStyles, R(frame.style)),
        Color<O>("fill", "填充颜色", kFilled, R(fill)),
        Number<O>("lineWidth", "线宽", kStroked, 0, 20, R(lineWidth)),
        Color<O>("lineColor", "线条颜色", kStroked, R(lineColor)),
        Choice<O, LineStyle>("lineStyle", "线型", Bit(ObjectKind::Line) | Bit(ObjectKind::Shape), kLineStyles,
                             R(lineStyle)),
        Choice<O, ShapeKind>("shape", "形状", Bit(ObjectKind::Shape),
                             {QStringLiteral("rectangle"), QStringLiteral("roundRect"), QStringLiteral("ellipse")},
                             R(shape)),
        Text<O>("file", "图片文件", Bit(ObjectKind::Picture), R(pictureName)),
        Choice<O, PictureFit>("fit", "缩放方式", Bit(ObjectKind::Picture),
                              {QStringLiteral("stretch"), QStringLiteral("keepAspect"), QStringLiteral("center")},
                              R(fit)),
        Text<O>("expression", "表达式", kExpr, R(expression)),
        Flag<O>("checked", "选中", Bit(ObjectKind::CheckBox), R(checked)),
        Choice<O, CheckStyle>("checkStyle", "选中标记", Bit(ObjectKind::CheckBox),
                              {QStringLiteral("tick"), QStringLiteral("cross")}, R(checkStyle)),
        Text<O>("barType", "条码类型", Bit(ObjectKind::BarCode), R(barType)),
        Flag<O>("showText", "显示文字", Bit(ObjectKind::BarCode), R(showText)),
    };
    return defs;
}

// The counterpart of Bit for bands. Both start at bit 0, so a band mask must not be used in the
// object table.
constexpr unsigned BandBit(BandType t) { return 1u << static_cast<unsigned>(t); }
// Twelve low bits, for band types numbered 0 to 11; a thirteenth type would need a wider mask.
constexpr unsigned kAllBands = 0xFFFu;
constexpr unsigned kDataBands = BandBit(BandType::MasterData) | BandBit(BandType::DetailData);
constexpr unsigned kHeaders =
    BandBit(BandType::MasterHeader) | BandBit(BandType::DetailHeader) | BandBit(BandType::GroupHeader);
constexpr unsigned kPageBands = BandBit(BandType::PageHeader) | BandBit(BandType::PageFooter);

// Works like ObjectDefs, with band types in the masks. For example, "condition" exists for group
// headers alone, and "masterField", "detailField" and "minRows" for detail data alone, so asking
// another band for them counts as an unknown property.
const std::vector<Def<Band>>& BandDefs() {
    using B = Band;
    static const std::vector<Def<B>> defs = {
        Text<B>("name", "名称", kAllBands, R(name)),
        Number<B>("height", "高度", kAllBands, 0, 10000, R(height)),
        Flag<B>("visible", "可见", kAllBands, R(visible)),
        Text<B>("dataset", "数据集", kDataBands, R(dataSet)),
        Text<B>("condition", "分组条件", BandBit(BandType::GroupHeader), R(condition)),
        Flag<B>("startNewPage", "另起一页", BandBit(BandType::MasterData) | BandBit(BandType::GroupHeader),
                R(startNewPage)),
        Flag<B>("reprintOnNewPage", "换页时重印", kHeaders, R(reprintOnNewPage)),
        Flag<B>("printOnFirstPage", "首页打印", kPageBands, R(printOnFirstPage)),
        Flag<B>("printOnLastPage", "末页打印", kPageBands, R(printOnLastPage)),
        Text<B>("masterField", "主表字段", BandBit(BandType::DetailData), R(masterField)),
        Text<B>("detailField", "明细字段", BandBit(BandType::DetailData), R(detailField)),
        Integer<B>("minRows", "最少行数", BandBit(BandType::DetailData), 0, 1000, R(minRows)),
    };
    return defs;
}

// A page has no kinds, so each entry has mask 1 and the callers pass bit 1. Each setter writes
// just its own field: setting "paper" does not change width or height, and setting a size does not
// change the paper name.
const std::vector<Def<PageSettings>>& PageDefs() {
    using P = PageSettings;
    static const std::vector<Def<P>> defs = {
        Text<P>("paper", "纸张", 1, R(paperName)),
        Number<P>("width", "纸张宽度", 1, 10, 5000, R(width)),
        Number<P>("height", "纸张高度", 1, 10, 5000, R(height)),
        Number<P>("marginLeft", "左页边距", 1, 0, 1000, R(marginLeft)),
        Number<P>("marginTop", "上页边距", 1, 0, 1000, R(marginTop)),
        Number<P>("marginRight", "右页边距", 1, 0, 1000, R(marginRight)),
        Number<P>("marginBottom", "下页边距", 1, 0, 1000, R(marginBottom)),
    };
    return defs;
}

#undef R

// Ignores letter case in the name. Null covers both a name that is not in the table and one that
// does not apply to this kind. The returned pointer stays valid because it points into a static
// table that is not modified.
template <class Owner>
const Def<Owner>* FindDef(const std::vector<Def<Owner>>& defs, const QString& name, unsigned bit) {
    for (const auto& d : defs)
        if ((d.mask & bit) && d.info.name.compare(name, Qt::CaseInsensitive) == 0) return &d;
    return nullptr;
}

// Keeps the table's order and returns copies, so the caller may alter the result freely.
template <class Owner>
std::vector<PropertyInfo> List(const std::vector<Def<Owner>>& defs, unsigned bit) {
    std::vector<PropertyInfo> out;
    for (const auto& d : defs)
        if (d.mask & bit) out.push_back(d.info);
    return out;
}

// On failure `value` keeps what the caller had in it.
template <class Owner>
bool Get(const std::vector<Def<Owner>>& defs, unsigned bit, const Owner& o, const QString& name, QString& value) {
    const auto* d = FindDef(defs, name, bit);
    if (!d) return false;
    value = d->get(o);
    return true;
}

// Separates a wrong name from a wrong value. "fontSize" on a line gives Unknown, because lines are
// not in kFonted; "fontSize" set to "0" on a text gives Invalid, because the lower limit is 1. The
// owner is unchanged in both cases.
template <class Owner>
SetResult Set(const std::vector<Def<Owner>>& defs, unsigned bit, Owner& o, const QString& name, const QString& value) {
    const auto* d = FindDef(defs, name, bit);
    if (!d) return SetResult::Unknown;
    return d->set(o, value) ? SetResult::Ok : SetResult::Invalid;
}

}  // namespace

QString NumberText(double v) { return QString::number(v, 'g', 12); }

QString ColorText(const QColor& c) {
    if (!c.isValid()) return QStringLiteral("none");
    // Opaque colours take the short form. Red with alpha 128 is written "#80ff0000", with the
    // alpha first, and the QColor constructor in the setter reads it that way.
    return c.alpha() == 255 ? c.name(QColor::HexRgb) : c.name(QColor::HexArgb);
}

std::vector<PropertyInfo> ObjectPropertyList(ObjectKind kind) { return List(ObjectDefs(), Bit(kind)); }
// The object's own kind selects the entries. The kind is not itself a property, so it cannot be
// changed through these functions.
bool GetObjectProperty(const ReportObject& o, const QString& name, QString& value) {
    return Get(ObjectDefs(), Bit(o.kind), o, name, value);
}
SetResult SetObjectProperty(ReportObject& o, const QString& name, const QString& value) {
    return Set(ObjectDefs(), Bit(o.kind), o, name, value);
}

std::vector<PropertyInfo> BandPropertyList(BandType type) { return List(BandDefs(), BandBit(type)); }
// As for objects, b.type decides which names are known.
bool GetBandProperty(const Band& b, const QString& name, QString& value) {
    return Get(BandDefs(), BandBit(b.type), b, name, value);
}
SetResult SetBandProperty(Band& b, const QString& name, const QString& value) {
    return Set(BandDefs(), BandBit(b.type), b, name, value);
}

// The literal 1 here and below has to match the mask in PageDefs.
std::vector<PropertyInfo> PagePropertyList() { return List(PageDefs(), 1); }
bool GetPageProperty(const PageSettings& p, const QString& name, QString& value) {
    return Get(PageDefs(), 1, p, name, value);
}
SetResult SetPageProperty(PageSettings& p, const QString& name, const QString& value) {
    return Set(PageDefs(), 1, p, name, value);
}

}  // namespace qv::report
