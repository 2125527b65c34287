// "&Print Prayers": the print prayers dialog, modal, gone once it closes.
#include "shell/ShellWindow.h"

#include "editor/DialogDriver.h"
#include "printing/PrintPrayers.h"

namespace shell {

void STANDARDSHELLWINDOW::OPENPRINTPRAYERS()
{
    printing::PRINTPRAYERSDLG dialog(this);
    editor::runDialog(dialog);
}

} // namespace shell
