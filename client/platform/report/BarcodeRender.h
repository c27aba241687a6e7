#pragma once
// Bar codes through libzint, as vector bars: crisp on paper and in PDF.
#include <QString>
#include <QStringList>
#include <vector>

#include "client/platform/report/PreparedReport.h"

namespace qv::report {

// The bar code types a template may name ("Code128", "EAN13", "QRCode" …).
QStringList BarcodeTypeNames();

// Appends the bars (and the text under them) of `data` fitted into `box`
// (mm). Returns false with `error` set when the type is unknown or the data
// cannot be encoded with it; nothing is appended then.
bool RenderBarcode(const QString& type, const QString& data, bool showText, const QRectF& box, const FontSpec& font,
                   const QColor& color, std::vector<Primitive>& out, QString& error);

}  // namespace qv::report
