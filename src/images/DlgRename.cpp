/*
 * Asks for a new name for one file and renames it inside its own folder without replacing another
 * entry. The rename button stores the trimmed text in CNEWNAME and runs renameFile, which checks
 * the name, the file and the folder's entries before renameNoReplace touches the disk. The dialog
 * ends with 1 on success and 0 on cancel. A refusal shows a warning and leaves it open, so
 * CNEWNAME may hold a rejected name until the result is 1.
 */
#include "images/DlgRename.h"

#include "platform/runtime/DialogUnits.h"
#include "platform/runtime/MessageBox.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

using platform::dialogButton;
using platform::dialogUnits;

namespace images {

bool isPlainFileName(const QString &name)
{
    // The dot names hold no separator, so the character test below would let them through.
    if (name.isEmpty() || name == u"." || name == u"..")
        return false;
    // A backslash is refused although the file system may allow it; a null character would cut the
    // path short in the system calls.
    return !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) && !name.contains(QChar(0));
}

bool renameNoReplace(const QString &from, const QString &to)
{
    const QByteArray f = QFile::encodeName(from), t = QFile::encodeName(to);
    // The existence test and the rename are one step here, so a file created after the folder was
    // listed is still not overwritten.
    if (::renameat2(AT_FDCWD, f.constData(), AT_FDCWD, t.constData(), RENAME_NOREPLACE) == 0)
        return true;
    // Only these two codes lead to the fallback; others, such as EEXIST for a taken name, are
    // final.
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // A file system that cannot rename without replacing: a second name (refused where
    // one exists; a link is linked as itself), then the old name goes.
    if (::linkat(AT_FDCWD, f.constData(), AT_FDCWD, t.constData(), 0) != 0)
        return false;
    if (::unlink(f.constData()) != 0) {
        // Removing the second name can change errno, and the caller should see why the first
        // unlink failed.
        const int saved = errno;
        ::unlink(t.constData());
        errno = saved;
        return false;
    }
    return true;
}

namespace {

// Another entry of the folder under that name, letter case aside: the program finds its
// files without regard to case, so two such names could not be told apart.
bool takenByAnother(const QString &folder, const QString &name, const QString &self)
{
    const QStringList entries = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        // Skipping the file itself permits a change of case: "Dove.bmp" may become "dove.bmp",
        // unless a separate "DOVE.BMP" exists.
        if (entry != self && entry.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

} // namespace

DLGRENAME::DLGRENAME(QWidget *owner, const std::optional<platform::FILESPEC> &file) : QDialog(owner)
{
    setModal(true);
    setObjectName(QStringLiteral("DLGRENAME"));
    setWindowTitle(QStringLiteral("Rename file"));
    setFixedSize(dialogUnits(*this, 0, 0, 263, 55).size());
    SINGLELINEEDIT1 = new QLineEdit(this);
    SINGLELINEEDIT1->setObjectName(QStringLiteral("SINGLELINEEDIT1"));
    SINGLELINEEDIT1->setGeometry(dialogUnits(*this, 52, 10, 201, 13));
    FIXEDTEXT1 = new QLabel(QStringLiteral("New name"), this);
    FIXEDTEXT1->setObjectName(QStringLiteral("FIXEDTEXT1"));
    FIXEDTEXT1->setGeometry(dialogUnits(*this, 10, 12, 38, 10));
    FIXEDTEXT1->setBuddy(SINGLELINEEDIT1);
    PUSHBUTTON1 = dialogButton(this, QStringLiteral("&Rename"), dialogUnits(*this, 75, 33, 50, 14));
    PUSHBUTTON1->setObjectName(QStringLiteral("PUSHBUTTON1"));
    PUSHBUTTON2 = dialogButton(this, QStringLiteral("&Cancel"), dialogUnits(*this, 139, 33, 50, 14));
    PUSHBUTTON2->setObjectName(QStringLiteral("PUSHBUTTON2"));
    setTabOrder(SINGLELINEEDIT1, PUSHBUTTON1);
    setTabOrder(PUSHBUTTON1, PUSHBUTTON2);
    // Enter renames; Escape cancels.
    PUSHBUTTON1->setDefault(true);
    platform::fitToText(*this);

    OFILESPEC = file;
    if (OFILESPEC)
        SINGLELINEEDIT1->setText(OFILESPEC->FILENAME() + OFILESPEC->EXTENSION());
    SINGLELINEEDIT1->selectAll();
    SINGLELINEEDIT1->setFocus(Qt::OtherFocusReason);
    for (QPushButton *b : {PUSHBUTTON1, PUSHBUTTON2})
        connect(b, &QPushButton::clicked, this, [this, b] { BUTTONCLICK(b); });
}

void DLGRENAME::BUTTONCLICK(QPushButton *button)
{
    if (button == PUSHBUTTON2) {
        done(0);
        return;
    }
    if (button != PUSHBUTTON1)
        return;
    CNEWNAME = SINGLELINEEDIT1->text().trimmed();
    if (renameFile()) {
        done(1);
        return;
    }
    platform::WARNINGBOX box(this, QStringLiteral("Error renaming file"), QStringLiteral("Invalid or duplicate file name."));
    box.SHOW();
    box.DESTROY();
    SINGLELINEEDIT1->setFocus(Qt::OtherFocusReason);
}

bool DLGRENAME::renameFile()
{
    if (!OFILESPEC || !isPlainFileName(CNEWNAME))
        return false;
    const QFileInfo from(OFILESPEC->FULLPATH());
    const QString folder = from.absolutePath();
    const QString self = from.fileName();
    // The file must still be there as itself; a link put in its place is not renamed.
    if (!from.exists() || from.isSymLink())
        return false;
    // An unchanged name counts as success, with nothing touched on disk.
    if (CNEWNAME == self)
        return true;
    // Catches names differing only in case, which an exact comparison by the file system would
    // accept.
    if (takenByAnother(folder, CNEWNAME, self))
        return false;
    return renameNoReplace(from.absoluteFilePath(), folder + QLatin1Char('/') + CNEWNAME);
}

} // namespace images
