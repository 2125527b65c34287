#pragma once
// Formatting a drive, and the list of the system's drives. Linux names no drives by
// letter: as everywhere in the program, "C:\" stands for the root of the file system, and
// that is the one drive listed. No drive is ever formatted from here: the format step
// answers that the drive cannot be formatted, and says so to the user.
#include "platform/runtime/Value.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <cstdint>

namespace library {

// What the format step answers.
enum : uint32_t {
    SHFMT_ERROR = 0xFFFFFFFF,
    SHFMT_CANCEL = 0xFFFFFFFE,
    SHFMT_NOFORMAT = 0xFFFFFFFD,
};
// Format options.
enum : uint32_t { SHFMT_OPT_QUICK = 0, SHFMT_OPT_FULL = 1, SHFMT_OPT_SYSONLY = 2 };
// Drive types, as the system numbers them.
enum : int {
    DRIVE_UNKNOWN = 0, DRIVE_NO_ROOT_DIR = 1, DRIVE_REMOVABLE = 2, DRIVE_FIXED = 3,
    DRIVE_REMOTE = 4, DRIVE_CDROM = 5, DRIVE_RAMDISK = 6,
};

// One entry per drive: {root} when only names are asked for, else {root, type}.
platform::ValueArray GETLOGICALDRIVELIST(bool namesOnly);

class KIVFORMATDIALOG
{
public:
    // An owner that is a window is the parent of the dialog; anything else (nothing, a
    // number, an object without a window) leaves the active window. A drive that is not
    // a text is drive A.
    KIVFORMATDIALOG(const platform::Value &owner = platform::Value(), const platform::Value &drive = platform::Value());

    QString DRIVE;
    bool QUICKFORMAT = false;
    bool SYSTEM = false;

    // Formats the drive that DRIVE's first letter names, when it is a fixed or removable
    // one; false when there is no such drive or the format did not succeed.
    bool SHOW();
    // Whether a format succeeded.
    bool SUCCESS() const;
    uint32_t LASTRETURNCODE() const { return dwLastReturnCode_; }
    // The options a format would be asked for: quick wins over system files only.
    uint32_t formatOptions() const;
    QWidget *owner() const { return hwndOwner_; }

private:
    QPointer<QWidget> hwndOwner_;
    uint32_t dwLastReturnCode_ = 0;
    bool formatAsked_ = false;
};

} // namespace library
