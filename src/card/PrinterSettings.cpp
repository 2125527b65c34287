/*
 * Holds the run's shared preferences and printer, and copies the printer choice between that
 * printer and the device of a print job. useSharedPrinter brings the choice to a job's device, and
 * keepAsSharedPrinter carries it back after a change.
 */
#include "card/PrinterSettings.h"

#include <QPrinter>

#include <memory>

namespace card {

PrintPreferences &printPreferences()
{
    static PrintPreferences prefs;
    return prefs;
}

QPrinter &sharedPrinter()
{
    static std::unique_ptr<QPrinter> printer;
    if (!printer)
        printer = std::make_unique<QPrinter>();
    return *printer;
}

namespace {

// The printer the device prints on: its output format, the printer's name (for a
// printer of the system) and the output file.
void copyPrinterChoice(const QPrinter &from, QPrinter &to)
{
    // Only the format, name and file are copied; page layout and copy count are not part of the
    // choice.
    to.setOutputFormat(from.outputFormat());
    if (from.outputFormat() == QPrinter::NativeFormat)
        to.setPrinterName(from.printerName());
    to.setOutputFileName(from.outputFileName());
}

} // namespace

void useSharedPrinter(QPrinter &device) { copyPrinterChoice(sharedPrinter(), device); }

void keepAsSharedPrinter(const QPrinter &device) { copyPrinterChoice(device, sharedPrinter()); }

bool canPrint(const QPrinter &device)
{
    if (!device.isValid())
        return false;
    // PDF output needs a file name and any other format a printer name, so each is tested for what
    // it depends on.
    if (device.outputFormat() == QPrinter::PdfFormat)
        return !device.outputFileName().isEmpty();
    return !device.printerName().isEmpty();
}

QString cannotOpenText(const QPrinter &device)
{
    return QStringLiteral("The printer \"%1\" cannot be opened for printing.")
        .arg(device.outputFormat() == QPrinter::PdfFormat ? device.outputFileName() : device.printerName());
}

} // namespace card
