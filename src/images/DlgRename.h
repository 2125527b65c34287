#pragma once
// DLGRENAME: "Rename file", the small dialog the image library opens for its "&Rename"
// button. It shows one file's name with its extension, takes a new name and renames the
// file within its folder: the new name is used as typed (trimmed), so no extension is
// added and none is kept unless typed.
//
// A name can never take the file out of its folder nor put it in another file's place:
// a name holding a folder separator or a NUL, naming the folder itself or its parent,
// or naming a file already there (letter case aside, as the program finds files) is
// refused with the warning "Invalid or duplicate file name.", and the rename itself
// never replaces a file that appeared meanwhile.
#include <QDialog>
#include <QString>

#include <optional>

#include "platform/runtime/FileSpec.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace images {

class DLGRENAME : public QDialog
{
    Q_OBJECT
public:
    // Without a file there is nothing to rename: "&Rename" then only warns.
    DLGRENAME(QWidget *owner, const std::optional<platform::FILESPEC> &file);

    QLineEdit *SINGLELINEEDIT1; // the new name
    QLabel *FIXEDTEXT1;         // "New name"
    QPushButton *PUSHBUTTON1;   // "&Rename"
    QPushButton *PUSHBUTTON2;   // "&Cancel"

    std::optional<platform::FILESPEC> OFILESPEC;
    QString CNEWNAME; // the name last tried, trimmed

    void BUTTONCLICK(QPushButton *button);

private:
    bool renameFile();
};

// Whether a name names a file of its own inside a folder: not empty, not "." or "..",
// no folder separator of either kind, no NUL.
bool isPlainFileName(const QString &name);

// Renames from to to (same folder) without ever replacing a file at to, also one that
// appears meanwhile; a symbolic link is renamed as itself, never followed. False with
// errno set when the system refuses.
bool renameNoReplace(const QString &from, const QString &to);

} // namespace images
