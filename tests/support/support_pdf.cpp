/*
 * Inspects a PDF by running pdfinfo and pdftoppm and reading their output. Both go through
 * findTool and runTool, where a failure becomes an empty string, so pdfInfo and pdfPage report it
 * as zero pages or a null image.
 */
#include "support_pdf.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

namespace testsupport {

QString findTool(const char *name) { return QStandardPaths::findExecutable(QLatin1String(name)); }

QString runTool(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    // Waits up to two minutes. A program that could not be started also ends here, since
    // waitForFinished then returns false.
    if (!p.waitForFinished(120000) || p.exitCode() != 0)
        return QString();
    return QString::fromLocal8Bit(p.readAllStandardOutput());
}

bool havePdfTools() { return !findTool("pdfinfo").isEmpty() && !findTool("pdftoppm").isEmpty(); }

PdfInfo pdfInfo(const QString &pdf)
{
    PdfInfo info;
    const QString out = runTool(findTool("pdfinfo"), {pdf});
    static const QRegularExpression pages(QStringLiteral("Pages:\\s+(\\d+)"));
    static const QRegularExpression size(QStringLiteral("Page size:\\s+([\\d.]+) x ([\\d.]+) pts"));
    // Each line is matched by itself, so a missing one leaves its default. "Page size: 595.28 x
    // 841.89 pts" gives a size of 595.28 by 841.89.
    if (const auto m = pages.match(out); m.hasMatch())
        info.pages = m.captured(1).toInt();
    if (const auto m = size.match(out); m.hasMatch())
        info.points = QSizeF(m.captured(1).toDouble(), m.captured(2).toDouble());
    return info;
}

QImage pdfPage(const QString &pdf, int page, int dpi)
{
    const QString prefix = pdf + QStringLiteral("-page%1-%2dpi").arg(page).arg(dpi);
    const QString number = QString::number(page);
    // With -singlefile the tool adds only .png to the prefix, without a page number: page 2 of
    // a.pdf at 150 dpi lands in a.pdf-page2-150dpi.png.
    runTool(findTool("pdftoppm"), {QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-png"), QStringLiteral("-f"), number,
                                   QStringLiteral("-l"), number, QStringLiteral("-singlefile"), pdf, prefix});
    return QImage(prefix + QStringLiteral(".png")).convertToFormat(QImage::Format_RGB32);
}

bool isInk(QRgb p) { return qRed(p) < 230 || qGreen(p) < 230 || qBlue(p) < 230; }

QRect inkExtent(const QImage &page) { return inkExtent(page, page.rect()); }

QRect inkExtent(const QImage &page, const QRect &within)
{
    QRect box;
    // Clipped so that no pixel outside the page is read; with no overlap the loops do not run and
    // the box stays null.
    const QRect area = within & page.rect();
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (isInk(page.pixel(x, y)))
                box |= QRect(x, y, 1, 1);
    return box;
}

} // namespace testsupport
