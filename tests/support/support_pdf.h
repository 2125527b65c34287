#pragma once
// Reading back what a print wrote to a PDF file, through poppler's tools: the page count
// and size, and a page as pixels, where a test finds what was printed and where.
#include <QImage>
#include <QRect>
#include <QSizeF>
#include <QString>
#include <QStringList>

namespace testsupport {

// The program of that name on the PATH; empty when it is not installed.
QString findTool(const char *name);
// Runs the program and returns what it wrote; empty when it failed.
QString runTool(const QString &program, const QStringList &args);
// Whether pdfinfo and pdftoppm are there (a test skips without them).
bool havePdfTools();

struct PdfInfo
{
    int pages = 0;
    QSizeF points; // the first page's size
};
PdfInfo pdfInfo(const QString &pdf);

// Page (1 = the first) rendered at dpi, as RGB32; null when it cannot be rendered.
QImage pdfPage(const QString &pdf, int page, int dpi);

// A pixel with something printed on it: anything that is not (nearly) white.
bool isInk(QRgb pixel);
// The bounding box of the ink on the image, or within the rectangle of it.
QRect inkExtent(const QImage &page);
QRect inkExtent(const QImage &page, const QRect &within);

} // namespace testsupport
