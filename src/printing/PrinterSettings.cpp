#include "printing/PrinterSettings.h"

#include <QPrinter>

#include <memory>

namespace printing {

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

PrinterChoice printerChoiceOf(const QPrinter &device)
{
    if (!device.outputFileName().isEmpty())
        return {QString(), device.outputFileName()};
    if (device.outputFormat() == QPrinter::NativeFormat)
        return {device.printerName(), QString()};
    return {};
}

void applyPrinterChoice(const PrinterChoice &choice, QPrinter &device)
{
    // Qt's setters move the device as they go: an empty file name puts it on the system's
    // default printer, an empty printer name makes it a PDF writer, a file name carries
    // over into the other engine. Hence this order, and the check of where it ended.
    if (!choice.toFile()) {
        device.setOutputFileName(QString());
        device.setPrinterName(choice.printerName);
        if (device.outputFormat() == QPrinter::NativeFormat && device.printerName() == choice.printerName)
            return;
        // A name the system does not know: Qt kept the device where it was.
        device.setPrinterName(QString());
        return;
    }
    device.setPrinterName(QString());
    device.setOutputFormat(QPrinter::PdfFormat);
    device.setOutputFileName(choice.fileName);
    if (choice.fileName.isEmpty())
        device.setPrinterName(QString());
}

void useSharedPrinter(QPrinter &device) { applyPrinterChoice(printerChoiceOf(sharedPrinter()), device); }

void keepAsSharedPrinter(const QPrinter &device) { applyPrinterChoice(printerChoiceOf(device), sharedPrinter()); }

bool canPrint(const QPrinter &device)
{
    if (!device.isValid())
        return false;
    if (device.outputFormat() == QPrinter::PdfFormat)
        return !device.outputFileName().isEmpty();
    return !device.printerName().isEmpty();
}

QString cannotOpenText(const QPrinter &device)
{
    return QStringLiteral("The printer \"%1\" cannot be opened for printing.")
        .arg(device.outputFormat() == QPrinter::PdfFormat ? device.outputFileName() : device.printerName());
}

} // namespace printing
