/*
 * Answers a request to format a drive by checking the wanted letter against the drive list and
 * then refusing. SHOW matches DRIVE against the entries of GETLOGICALDRIVELIST, records the
 * refusal, warns the user and returns what SUCCESS makes of the stored code. A letter with no
 * match ends SHOW early, without a warning and with the stored code untouched.
 */
#include "classlib/system/KivFormatDialog.h"

#include "platform/runtime/MessageBox.h"

#include <QApplication>
#include <QFileInfo>

namespace library {

using platform::Value;
using platform::ValueArray;

platform::ValueArray GETLOGICALDRIVELIST(bool namesOnly)
{
    ValueArray drives;
    const QString root = QStringLiteral("C:\\");
    ValueArray entry{Value(root)};
    if (!namesOnly)
        entry.push_back(Value(double(QFileInfo(QStringLiteral("/")).isDir() ? DRIVE_FIXED : DRIVE_NO_ROOT_DIR)));
    drives.push_back(Value(entry));
    return drives;
}

KIVFORMATDIALOG::KIVFORMATDIALOG(const Value &owner, const Value &drive)
{
    hwndOwner_ = qobject_cast<QWidget *>(owner.toObject());
    if (!hwndOwner_)
        hwndOwner_ = QApplication::activeWindow();
    DRIVE = drive.isText() ? drive.toText() : QStringLiteral("A");
}

uint32_t KIVFORMATDIALOG::formatOptions() const
{
    if (QUICKFORMAT)
        return SHFMT_OPT_QUICK;
    return SYSTEM ? SHFMT_OPT_SYSONLY : SHFMT_OPT_FULL;
}

bool KIVFORMATDIALOG::SHOW()
{
    const ValueArray drives = GETLOGICALDRIVELIST(false);
    const QString letter = DRIVE.left(1).toUpper();
    // An empty letter must stop here, because startsWith would match it with every entry.
    if (letter.trimmed().isEmpty())
        return false;
    bool found = false;
    for (const Value &drive : drives) {
        const ValueArray entry = drive.toArray();
        if (entry.size() < 2 || !entry[0].toText().toUpper().startsWith(letter))
            continue;
        const int type = int(entry[1].toNumber());
        if (type == DRIVE_REMOVABLE || type == DRIVE_FIXED) {
            found = true;
            break;
        }
    }
    // The default drive A ends here, as the list holds only C:\.
    if (!found)
        return false;
    // Formatting a disk from a card program would wipe the very folder its data lives in;
    // the step always answers that the drive cannot be formatted.
    formatAsked_ = true;
    dwLastReturnCode_ = SHFMT_NOFORMAT;
    platform::WARNINGBOX(hwndOwner_, QStringLiteral("Format"),
                         QStringLiteral("Drive %1: cannot be formatted.").arg(letter))
        .SHOW();
    return SUCCESS();
}

bool KIVFORMATDIALOG::SUCCESS() const
{
    // The return code starts at 0, which would pass the test below, so a dialog not yet shown
    // needs this flag.
    if (!formatAsked_)
        return false;
    const uint32_t code = dwLastReturnCode_;
    return code != SHFMT_ERROR && code != SHFMT_CANCEL && code != SHFMT_NOFORMAT && (code >> 16) == 0;
}

} // namespace library
