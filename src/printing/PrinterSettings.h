#pragma once
// What every print of the program shares for the whole run: the printer the user chose
// with its set-up (the shell's "Setup printer options" and every print job use this one
// device, so a choice made in one place holds in the other), and the three printing
// preferences the shell reads from sysset.dbf at start-up and the preferences dialog
// changes.
#include <QString>

class QPrinter;

namespace printing {

struct PrintPreferences
{
    bool LPMFEDGE = true;  // manual feed: edge justified (else centred)
    bool LRITEDGE = true;  // landscape: the right edge leaves the printer first
    bool LPSETSIZ = false; // tell the printer the sheet's paper size
    bool operator==(const PrintPreferences &) const = default;
};

// The preferences in force, from start-up to the end of the program.
PrintPreferences &printPreferences();

// The program's printer, made when first asked for: making one asks the print system
// for its printers, which a program that never prints need not wait for.
QPrinter &sharedPrinter();

// Where a device's pages go: a printer of the system by its name, or a PDF file. Qt
// keeps this in three settings of a QPrinter (output format, printer name, file name)
// that can contradict each other: a device of the system's printer that still carries a
// file name writes the file, while the print dialog shows the printer. A choice is never
// both, so what the set-up shows is where the job prints.
struct PrinterChoice
{
    QString printerName; // a printer of the system; empty when printing to a file
    QString fileName;    // a PDF file; empty when printing on a printer
    bool toFile() const { return printerName.isEmpty(); }
    bool operator==(const PrinterChoice &) const = default;
};

// Where the device's pages go now (a file name wins: Qt writes it whatever the format).
PrinterChoice printerChoiceOf(const QPrinter &device);
// Points the device at the choice and nowhere else. A printer the system no longer has
// leaves the device with nowhere to print (canPrint false), never on another printer.
void applyPrinterChoice(const PrinterChoice &choice, QPrinter &device);

// A print job prints on a device of its own, so a paper size set for its sheet stays
// with that job. The device starts on the program's printer (the same printer of the
// system, or the same PDF file); a printer the user then chooses in a printer set-up is
// kept as the program's printer from then on.
void useSharedPrinter(QPrinter &device);
void keepAsSharedPrinter(const QPrinter &device);

// Whether the device can print: a printer of the system, or a PDF file named.
bool canPrint(const QPrinter &device);
// The failure of a device that does not start printing, naming its printer or file.
QString cannotOpenText(const QPrinter &device);

} // namespace printing
