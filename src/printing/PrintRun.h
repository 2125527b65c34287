#pragma once
// Running one print job on a device, the same way for every job of the program (a card
// sheet, prayers four to a page), so that a job that stops part way leaves no printout
// behind, and a printout that replaces another is a whole one. Qt's PDF writer empties
// the file it is given as soon as a job begins, writes a whole document into it when the
// job ends however the job went, and takes no notice of a write the disk refuses; its
// printer path hands the printer whatever it wrote, a cancelled job's half sheet too. So
// every job writes into a temporary file of its own, which goes where the user sent the
// job only once the job printed every page and the file is known to hold the whole PDF
// its writer closed: put in the chosen file's place in one step (it is written beside
// that file from the start), or handed to the printer's queue. Where the chosen file may
// be written but no file can take its place (a folder that takes no new file of this
// user's, another user's file in a shared folder with the sticky bit), the whole
// printout is then written into that file itself.
#include <QString>

#include <functional>

class QPainter;
class QPrinter;

namespace printing {

// Prints one job: begins the device, lets print draw every page, and ends the device.
// print returns false when the job stops (cancelled, or failed: it says why in failure).
// A job that stops, or a device that does not begin, leaves the file the device prints
// to as it was (no file where there was none, a file printed earlier unchanged) and
// sends nothing to a printer. True when every page was printed and has gone where the
// device prints (its printer, or its file); false with failure saying why (empty when
// the job was cancelled), which names the disk when the disk was what failed, and says
// whether the file printed there before is as it was or, written over in part, lost.
bool runPrintJob(QPrinter &device, const std::function<bool(QPainter &)> &print, QString &failure);

// The start of the names of a job's temporary files: in the system's temporary folder
// for a job to a printer, and (hidden) beside the chosen file for a job to a file. One a
// killed job left behind is removed by the next job that writes there.
QString printTempPrefix();
QString printTempPrefixBeside();

} // namespace printing
