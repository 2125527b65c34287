/*
 * Swaps three hooks for the fixture's lifetime, so that raised errors run through shell::DEFERROR
 * while error boxes and quits are only recorded, and turns off the beep and redirects the work
 * folder until destruction.
 */
#include "support_program.h"

namespace shelltest {

ProgramErrorHandler::ProgramErrorHandler()
    : block_(platform::errorBlockHook(), [](platform::ERROR &e) { return shell::DEFERROR(e); }),
      box_(shell::errorBoxHook(),
           [this](const shell::ErrorBoxRequest &r) {
               errorBoxes.push_back(r);
               return r.breakCode;
           }),
      quit_(platform::quitHook(), [this](int) { ++quits; })
{
    beep_ = shell::SetBeep(false);
    shell::setWorkDir(logFolder.path());
}

ProgramErrorHandler::~ProgramErrorHandler()
{
    shell::setWorkDir(workDir_);
    shell::SetBeep(beep_);
}

} // namespace shelltest
