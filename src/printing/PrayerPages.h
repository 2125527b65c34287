#pragma once
// The printer job that prints prayers four to a page: every prayer of the prayer table
// in name order, or the prayers selected in the print dialog's list in list order. Each
// prayer's text goes through the dialog's preview into a picture that is played into
// one of four fixed cells of 3.75 x 4.75 inches: two in the upper row at the top of the
// printable area, two in the lower row ending 1/4 inch above its bottom, the right
// column 4.25 inches from its left edge.
#include <QObject>
#include <QRect>
#include <QString>
#include <QStringList>

class QPainter;
class QPrinter;

namespace data {
class VLPRAYERS;
}

namespace printing {

class PRINTPRAYERSDLG;
class THISLISTVIEW;

// Cell 1 (upper left) to 4 (lower right) of a page whose printable area is height
// pixels high, at dpiX x dpiY dots per inch; every product truncated to whole pixels.
QRect prayerCell(int cell, int dpiX, int dpiY, int height);

// Puts the server on the prayer of that title (trimmed): by the title index, or from the
// top of the table when the index is not open. False, at the end, when there is none.
bool findPrayer(data::VLPRAYERS &server, const QString &name);

class PPPRINTER : public QObject
{
    Q_OBJECT
public:
    PPPRINTER(const QString &name, QPrinter &device, PRINTPRAYERSDLG &dialog, THISLISTVIEW &list, bool selected);

    // The device can print: a printer of the system, or a PDF file named.
    bool IsValid() const;
    // Prints every page; false when the printer could not be opened, refused a page or
    // the prayers could not be read (failure() says what). A job that stops leaves the
    // file it prints to as it was (runPrintJob).
    bool Start();
    QString failure() const { return failure_; }
    // The prayers printed only as far as a cell holds, by name, in printing order.
    QStringList cutShort() const { return cutShort_; }
    int pages() const { return pages_; }

private:
    bool PRINTEREXPOSE(QPainter &painter);
    void printInto(QPainter &painter, const QRect &cell, const QString &name, const QString &text);

    QPrinter &device_;
    PRINTPRAYERSDLG &ODLG;
    THISLISTVIEW &OLISTVIEW;
    bool LSELECTED;
    QString CPRAYERTEXT;
    QString failure_;
    QStringList cutShort_;
    int pages_ = 0;
};

} // namespace printing
