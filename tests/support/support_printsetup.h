#pragma once
// Working the system's print dialog that the printer set-up opens ("Print Setup"), as a
// user would: what it shows when it opens, choosing a printer or a file, OK or Cancel,
// and the question Qt asks itself when the file chosen exists.
#include "printing/PrinterSettings.h"

#include <QMessageBox>
#include <QString>

#include <functional>
#include <memory>

class QPrintDialog;
class QTimer;

namespace testsupport {

// The program's printer as it was before the test, back when the test ends.
struct KeepProgramPrinter
{
    printing::PrinterChoice choice = printing::printerChoiceOf(printing::sharedPrinter());
    ~KeepProgramPrinter() { printing::applyPrinterChoice(choice, printing::sharedPrinter()); }
};

// What the dialog showed as it opened: the printer selected ("Print to File (PDF)" for a
// file), the output file's field and whether it could be typed in.
struct SetupShown
{
    bool opened = false;
    QString printer;
    QString file;
    bool fileEnabled = false;
};

// Works each system print dialog opening while it stands: notes what it shows, then
// runs `work` on it. A dialog the work leaves open is cancelled after 20 seconds, so a
// fault fails instead of hanging.
class PrintSetupScript
{
public:
    explicit PrintSetupScript(std::function<void(QPrintDialog &)> work);
    ~PrintSetupScript();
    PrintSetupScript(const PrintSetupScript &) = delete;
    PrintSetupScript &operator=(const PrintSetupScript &) = delete;

    SetupShown shown;   // the last dialog's
    int opened = 0;

private:
    std::function<void(QPrintDialog &)> work_;
    std::unique_ptr<QTimer> timer_;
    QPrintDialog *seen_ = nullptr;
};

// The label the dialog gives its file entry among the printers.
QString printToFileLabel();

// Selects the printer by its name in the dialog's list (the file entry: printToFileLabel()).
void selectPrinter(QPrintDialog &dialog, const QString &name);
// Selects the file entry and types the file's name.
void selectFile(QPrintDialog &dialog, const QString &path);
// Presses OK, or Cancel.
void pressOk(QPrintDialog &dialog);
void pressCancel(QPrintDialog &dialog);

// Answers the next Qt message box that opens (the dialog's own question about an
// existing file) with the button; the box's text goes to *text when given.
void answerNextQtBox(QMessageBox::StandardButton button, QString *text = nullptr);

} // namespace testsupport
