// "&Print Prayers": the print prayers dialog, modal, gone once it closes.
#include "shell/ShellWindow.h"

#include "platform/gui/ModalDialog.h"
#include "printing/PrintPrayers.h"

namespace shell {

void STANDARDSHELLWINDOW::OPENPRINTPRAYERS()
{
    printing::PRINTPRAYERSDLG dialog(this);
    platform::gui::runModal(dialog);
}

} // namespace shell
