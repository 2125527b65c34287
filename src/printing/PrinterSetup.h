#pragma once
// The printer set-up every print dialog of the program opens ("&Setup", the shell's
// printer set-up), and the question before a print replaces a file.
#include "platform/runtime/Hook.h"

#include <functional>

class QPrinter;
class QWidget;

namespace printing {

// Works the printer set-up for the device instead of the user; without one the
// system's print dialog asks.
using PrinterSetup = std::function<void(QWidget *owner, QPrinter &device)>;
platform::Hook<PrinterSetup> &printerSetupHook();

// The printer set-up over owner, captioned "Print Setup": it shows where the device
// prints (the printer, or the PDF file) and a choice confirmed there goes to the device
// and becomes the program's printer. Cancelled, the device stays as it was. True when
// the user confirmed a choice (always, when the hook works the set-up).
bool openPrinterSetup(QWidget *owner, QPrinter &device);

// Asked before a job writes its device's PDF file: when the file exists, whether to
// replace it (No is the default, and keeps the file). True when the job may go on.
bool mayReplaceOutputFile(QWidget *owner, const QPrinter &device);

} // namespace printing
