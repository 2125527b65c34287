#pragma once
// The program's source manager: TWAIN's source-manager and data-source operations over
// SANE. Each SANE device is one data source; its user interface is a dialog of ours.
// One source manager serves the whole process: every session that opens it (the card
// editor's, the image library's) is one application of it.
#include <QString>
#include <memory>

#include "images/twain/SourceManagerLibrary.h"
#include "platform/runtime/Hook.h"

class QWidget;

namespace images::twain {

// The source manager over the SANE library named by saneLibraryPathHook() (libsane's
// own name when the hook is empty).
std::unique_ptr<SourceManagerLibrary> makeSaneSourceManagerLibrary();
// The same over the SANE library of that file; a file name without folder is looked up
// in the system's library folders.
std::unique_ptr<SourceManagerLibrary> makeSaneSourceManagerLibrary(const QString &libraryPath);

// Where the SANE library is looked for; tests point it at a file that is not there.
platform::Hook<QString> &saneLibraryPathHook();

// The window an enabled source shows now (its dialog, or the progress of a scan started
// without it), so a test can work it; null when no source shows one.
QWidget *saneSourceWindow();

} // namespace images::twain
