#pragma once
// Running one print job on a device, the same way for every job of the program (a card
// sheet, prayers four to a page), so that a job that stops part way leaves no printout
// behind. Qt's PDF writer empties the file it is given as soon as a job begins and,
// however the job goes on, writes a whole document into it when the job ends: a job
// stopped by the user's Cancel, a table it cannot read or a card it cannot draw would
// leave an empty or half printout that looks like a finished one, in place of the file
// printed there before. So a job printing to a file prints into a temporary file of its
// own, and only a job that printed every page copies its printout into the file chosen.
#include <QString>

#include <functional>

class QPainter;
class QPrinter;

namespace printing {

// Prints one job: begins the device, lets print draw every page, and ends the device.
// print returns false when the job stops (cancelled, or failed: it says why in failure).
// A job that stops, or a device that does not begin, leaves the file the device prints
// to as it was: no file where there was none, a file printed earlier unchanged. True
// when every page was printed and has gone where the device prints (its printer, or
// its file); false with failure saying why (empty when the job was cancelled).
bool runPrintJob(QPrinter &device, const std::function<bool(QPainter &)> &print, QString &failure);

} // namespace printing
