#include "printing/PrinterSetup.h"

#include "printing/PrinterSettings.h"
#include "platform/runtime/MessageBox.h"

#include <QDateTime>
#include <QDir>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QPageLayout>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QWidget>

#include <optional>

namespace printing {

platform::Hook<PrinterSetup> &printerSetupHook()
{
    static platform::Hook<PrinterSetup> hook;
    return hook;
}

namespace {

// A file the user has just agreed to replace in the system's print dialog, which asks
// itself when an existing file is chosen: the next print to it, while nothing else
// wrote it, does not ask again.
struct AgreedFile
{
    QString path;
    QDateTime modified;
    qint64 size = -1;

    static AgreedFile of(const QFileInfo &file) { return {file.absoluteFilePath(), file.lastModified(), file.size()}; }
    bool operator==(const AgreedFile &) const = default;
};

std::optional<AgreedFile> &agreedFile()
{
    static std::optional<AgreedFile> agreed;
    return agreed;
}

} // namespace

bool openPrinterSetup(QWidget *owner, QPrinter &device)
{
    agreedFile().reset();
    if (const PrinterSetup &open = printerSetupHook().get()) {
        open(owner, device);
        printing::keepAsSharedPrinter(device);
        return true;
    }
    const printing::PrinterChoice before = printing::printerChoiceOf(device);
    const QPageLayout layout = device.pageLayout();
    QPrintDialog dialog(&device, owner);
    // Qt's dialog puts the device on the printer it selects first as soon as it is made,
    // so a device writing a PDF file would show (and, were the dialog cancelled, print
    // on) the system's printer, with the file name still set but greyed.
    printing::applyPrinterChoice(before, device);
    dialog.setWindowTitle(QStringLiteral("Print Setup"));
    // Confirming the set-up prints nothing yet.
    if (auto *buttons = dialog.findChild<QDialogButtonBox *>())
        if (QPushButton *ok = buttons->button(QDialogButtonBox::Ok))
            ok->setText(QStringLiteral("OK"));
    if (dialog.exec() != QDialog::Accepted) {
        printing::applyPrinterChoice(before, device);
        device.setPageLayout(layout);
        return false;
    }
    const printing::PrinterChoice chosen = printing::printerChoiceOf(device);
    printing::applyPrinterChoice(chosen, device);
    printing::keepAsSharedPrinter(device);
    if (chosen.toFile() && QFileInfo::exists(chosen.fileName))
        agreedFile() = AgreedFile::of(QFileInfo(chosen.fileName));
    return true;
}

bool mayReplaceOutputFile(QWidget *owner, const QPrinter &device)
{
    const printing::PrinterChoice choice = printing::printerChoiceOf(device);
    if (!choice.toFile() || choice.fileName.isEmpty())
        return true;
    const QFileInfo file(choice.fileName);
    if (!file.exists() || file.isDir())
        return true; // a folder: the job says it cannot write there
    if (agreedFile() == AgreedFile::of(file)) {
        agreedFile().reset();
        return true;
    }
    const QString caption = owner && !owner->window()->windowTitle().isEmpty() ? owner->window()->windowTitle()
                                                                               : QStringLiteral("Print");
    platform::TEXTBOX box(owner, caption,
                          QStringLiteral("The file \"%1\" already exists.\n\nReplace it with this printout?")
                              .arg(QDir::toNativeSeparators(file.absoluteFilePath())),
                          platform::MB_YESNO | platform::MB_ICONQUESTION | platform::MB_DEFBUTTON2);
    return box.SHOW() == platform::BOXREPLYYES;
}

} // namespace printing
