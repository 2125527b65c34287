#include "images/ScanSave.h"

#include "images/Kivtwain.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

#include "platform/runtime/FileSpec.h"
#include "platform/runtime/Files.h"
#include "platform/runtime/Settings.h"

namespace images {

QString imageFolder() { return platform::GetDefault() + QStringLiteral("assets\\"); }

bool makeImageFolder()
{
    const QString folder = platform::resolvePath(imageFolder());
    return QFileInfo(folder).isDir() || QDir().mkpath(folder);
}

platform::Hook<ScanFileDialog> &scanFileDialogHook()
{
    static platform::Hook<ScanFileDialog> hook;
    return hook;
}

QString askScanFileName(QWidget *owner)
{
    if (const ScanFileDialog &dialog = scanFileDialogHook().get())
        return dialog(owner);
    QFileDialog dialog(owner, QStringLiteral("Save scanned image as .BMP file"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(QStringLiteral("*.BMP"));
    // The picture goes into the image folder whatever folder is chosen: the dialog shows
    // that folder, so the names it lists and asks about are the ones a scan can replace.
    const QString folder = platform::resolvePath(imageFolder());
    if (QFileInfo(folder).isDir())
        dialog.setDirectory(folder);
    dialog.selectFile(QStringLiteral("*.BMP"));
    // Asking before a file is replaced is the dialog's; a name typed without an
    // extension is kept as typed.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, false);
    dialog.setDefaultSuffix(QString());
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().constFirst();
}

QString scanFileNameOf(const QString &chosenPath)
{
    const platform::FILESPEC spec(chosenPath);
    return spec.FILENAME().trimmed() + spec.EXTENSION();
}

QString twainErrorText(unsigned code)
{
    switch (code) {
    case 0: return QStringLiteral("Unable to load or open Source Manager");
    case 1: return QStringLiteral("Unable to open Datasource");
    case 2: return QStringLiteral("Unable to enable Datasource");
    case 3: return QStringLiteral("Capability set outside state 4 (SOURCE_OPEN)");
    case 5: return QStringLiteral("Capability set failed");
    case 100: return QStringLiteral("Cannot allocate memory in SetCapOneValue");
    case 101: return QStringLiteral("Error Locking bitmap into memory");
    case 102: return QStringLiteral("Error creating file");
    default: return QStringLiteral("!! Unknown Error !!");
    }
}

QString scanErrorText(KIVTWAIN *session, unsigned code)
{
    QString text = twainErrorText(code);
    // Asked while the source manager still holds the reason the open failed.
    if (code == 1 && session && session->CONDITIONCODE() == twain::TWCC_NODS)
        text += QStringLiteral("\n\nNo scanner was found. Check that the scanner is connected and switched on "
                               "(and that its driver is installed), then try again.");
    return text;
}

} // namespace images
