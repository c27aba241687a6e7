#pragma once
// Draws a prepared page on any painter: the screen, a printer, a PDF writer
// or a picture. Only the scale differs between them.
#include <QImage>

#include "client/platform/report/PreparedReport.h"

class QPainter;

namespace qv::report {

// Draws the page with its top left corner at the painter's origin, at
// `dotsPerMm` device dots per millimetre. The background is not painted.
void DrawPage(QPainter& painter, const PreparedPage& page, double dotsPerMm);

// The page as a white picture at `dpi`.
QImage RenderPageImage(const PreparedPage& page, double dpi, QImage::Format format = QImage::Format_RGB32);

}  // namespace qv::report
