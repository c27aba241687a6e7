/*
 * Encodes data with zint into an in-memory vector symbol and copies its rectangles, scaled to
 * millimetres, into the report's primitives. One table supplies both the type names offered to
 * callers and the lookup that RenderBarcode starts with. Every failure returns before the first
 * primitive is appended, which keeps the output untouched on error.
 */
#include "client/platform/report/BarcodeRender.h"

#include <zint.h>

#include <algorithm>
#include <memory>

#include "client/platform/report/TextBox.h"

namespace qv::report {

namespace {

struct TypeEntry {
    const char* name;
    int symbology;
};
// The row order is also the order BarcodeTypeNames returns.
constexpr TypeEntry kTypes[] = {
    {"Code128", BARCODE_CODE128},   {"Code39", BARCODE_CODE39},     {"Code93", BARCODE_CODE93},
    {"EAN13", BARCODE_EANX},        {"UPCA", BARCODE_UPCA},         {"ITF14", BARCODE_ITF14},
    {"Interleaved2of5", BARCODE_C25INTER}, {"Codabar", BARCODE_CODABAR}, {"GS1_128", BARCODE_GS1_128},
    {"QRCode", BARCODE_QRCODE},     {"DataMatrix", BARCODE_DATAMATRIX}, {"PDF417", BARCODE_PDF417},
    {"Aztec", BARCODE_AZTEC},
};

int Symbology(const QString& name) {
    for (const auto& t : kTypes)
        if (name.compare(QLatin1String(t.name), Qt::CaseInsensitive) == 0) return t.symbology;
    // Zero can stand for unknown because zint's symbology numbers start at 1.
    return 0;
}

// Lets unique_ptr free the symbol, with its vector data, on every return path.
struct SymbolDeleter {
    void operator()(zint_symbol* s) const { ZBarcode_Delete(s); }
};

}  // namespace

QStringList BarcodeTypeNames() {
    QStringList out;
    for (const auto& t : kTypes) out << QLatin1String(t.name);
    return out;
}

bool RenderBarcode(const QString& type, const QString& data, bool showText, const QRectF& box, const FontSpec& font,
                   const QColor& color, std::vector<Primitive>& out, QString& error) {
    const int symbology = Symbology(type);
    if (symbology == 0) {
        error = QStringLiteral("不认识的条码类型“%1”").arg(type);
        return false;
    }
    if (data.isEmpty()) return true;  // nothing to encode: an empty box
    std::unique_ptr<zint_symbol, SymbolDeleter> sym(ZBarcode_Create());
    if (!sym) {
        error = QStringLiteral("条码无法生成");
        return false;
    }
    sym->symbology = symbology;
    // Tells zint the input is UTF-8, matching the conversion below.
    sym->input_mode = UNICODE_MODE;
    sym->show_hrt = 0;  // the text is drawn by the report, in the object's font
    const QByteArray utf8 = data.toUtf8();
    const int rc = ZBarcode_Encode_and_Buffer_Vector(sym.get(), reinterpret_cast<const unsigned char*>(utf8.constData()),
                                                      static_cast<int>(utf8.size()), 0);
    // Codes below ZINT_ERROR are warnings, and the symbol is still drawn.
    if (rc >= ZINT_ERROR || !sym->vector) {
        error = QStringLiteral("条码数据“%1”不能用 %2 编码").arg(data, type);
        return false;
    }
    // Stretching the modules of these types unevenly would distort them, so they keep their
    // proportions and get no caption, even with showText set.
    const bool fixedRatio = ZBarcode_Cap(symbology, ZINT_CAP_FIXED_RATIO) != 0 ||
                            symbology == BARCODE_PDF417 || symbology == BARCODE_QRCODE;
    const bool withText = showText && !fixedRatio;
    // Zint's text can hold more than the input, such as the check digit it adds to a 12-digit
    // EAN-13.
    const QString caption = sym->text[0] ? QString::fromUtf8(reinterpret_cast<const char*>(sym->text)) : data;
    // Points become mm, with 1.3 for line height, capped at 40% of the box. A 10 pt font needs
    // about 4.6 mm, but in a 10 mm box it gets 4 and the bars 6.
    const double textH = withText ? std::min(box.height() * 0.4, font.size * 25.4 / 72.0 * 1.3) : 0;
    QRectF area = box.adjusted(0, 0, 0, -textH);
    const double vw = sym->vector->width, vh = sym->vector->height;
    // Guards the divisions below; a box without room is not an error and prints nothing.
    if (vw <= 0 || vh <= 0 || area.width() <= 0 || area.height() <= 0) return true;
    double sx = area.width() / vw, sy = area.height() / vh;
    if (fixedRatio) {
        // A 50 by 50 symbol in a 30 by 20 mm area has scales 0.6 and 0.4; using 0.4 gives 20 by
        // 20, centred with 5 mm free on the left and right.
        const double s = std::min(sx, sy);
        sx = sy = s;
        area = QRectF(area.center().x() - vw * s / 2, area.center().y() - vh * s / 2, vw * s, vh * s);
    }
    // The symbol owns this list, so the values are copied into shapes before it is freed.
    for (const zint_vector_rect* r = sym->vector->rectangles; r; r = r->next) {
        if (r->colour > 0 && r->colour != 7) continue;  // only the dark modules
        PShape bar;
        bar.rect = QRectF(area.left() + r->x * sx, area.top() + r->y * sy, r->width * sx, r->height * sy);
        bar.fill = color;
        out.push_back(bar);
    }
    if (withText) {
        PText t;
        // Fills exactly the strip cut from the bar area, across the full box width.
        t.rect = QRectF(box.left(), box.bottom() - textH, box.width(), textH);
        t.text = caption;
        t.font = font;
        t.color = color;
        t.hAlign = HAlign::Center;
        t.vAlign = VAlign::Center;
        t.wordWrap = false;
        t.padding = 0;
        out.push_back(t);
    }
    return true;
}

}  // namespace qv::report
