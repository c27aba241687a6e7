#pragma once
// Fonts and text boxes, measured and drawn the same way on every output.
//
// The drawing code works in "layout units" of 1/1200 inch: fonts get their
// pixel size in these units, so a text is broken into the same lines when
// it is measured for auto height, shown on screen at any zoom, printed or
// written to PDF; each back end only scales the painter.
#include <QFont>
#include <QString>

#include "client/platform/report/PreparedReport.h"

class QPainter;

namespace qv::report {

inline constexpr double kUnitsPerInch = 1200.0;
inline constexpr double kUnitsPerMm = kUnitsPerInch / 25.4;

// Chinese text falls back to this face whatever the template names, so a
// PDF carries extractable Chinese text (see the font mapping of the client).
inline constexpr const char* kReportCjkFamily = "WenQuanYi Micro Hei";

QFont ReportFont(const FontSpec& spec);  // pixel size in layout units

// Height in mm the text needs inside a box `widthMm` wide (padding included).
double MeasureTextHeight(const QString& text, const FontSpec& font, double widthMm, bool wordWrap, double paddingMm);

// Draws the text item; the painter is in layout units.
void DrawTextItem(QPainter& p, const PText& t);
void DrawRichTextItem(QPainter& p, const PRichText& t);
double MeasureRichTextHeight(const QString& html, const FontSpec& font, double widthMm, double paddingMm);

// The rich text's HTML with pictures and outside references taken out:
// a template's rich text may format, never load anything.
QString SanitizeRichText(const QString& html);

}  // namespace qv::report
