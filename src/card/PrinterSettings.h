#pragma once
// What every print of the program shares for the whole run: the printer the user chose
// with its set-up (the shell's "Setup printer options" and every print job use this one
// device, so a choice made in one place holds in the other), and the three printing
// preferences the shell reads from sysset.dbf at start-up and the preferences dialog
// changes.
class QPrinter;

namespace card {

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

} // namespace card
