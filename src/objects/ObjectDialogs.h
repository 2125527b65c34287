#pragma once
// Three small helpers over the standard dialogs and windows: the save question the
// prayer windows ask before leaving a changed prayer, the picture-file chooser, and the
// lookup of a window's numbered edit field.
#include "platform/runtime/Hook.h"

#include <QList>
#include <QString>

#include <functional>

class QObject;
class QWidget;

namespace objects {

// "Changes have been made." / "Save those changes?" with Yes and No and the question
// icon (through the message box seam); true for Yes.
bool SAVEIT(QWidget *owner);

// What the file-open dialog is asked for.
struct OpenFileRequest
{
    struct Filter
    {
        QString description;
        QString patterns; // ';'-separated, "*.bmp;*.jpg"
    };
    QWidget *owner = nullptr;
    QString caption;       // the dialog's title; empty: the platform's own
    QString fileName;      // the initial file name
    QString folder;        // where it opens: the default folder
    QList<Filter> filters;
    int selectedFilter = 0; // index into filters
};

// Answers the file-open dialog instead of the user (tests); returns the chosen path or
// an empty text for Cancel. Without a handler the user answers a QFileDialog.
using OpenFileHandler = std::function<QString(const OpenFileRequest &)>;
platform::Hook<OpenFileHandler> &openFileHook();

// Shows the file-open dialog as asked (or lets the handler answer); the chosen path, or
// an empty text for Cancel.
QString OPENFILE(const OpenFileRequest &request);

// Lets the user pick a picture file, opening on "All Pictures" (the four kinds the
// imaging layer reads: BMP, JPG, PCX, TIF); returns the chosen path, or an empty text
// when the user cancels. Patterns match whatever the case of the file's extension.
QString GETIMAGEFILE(QWidget *owner);

// The window's edit field number n (1 to 10): its child named "OEDIT1" .. "OEDIT10";
// nullptr for any other n (the window is not looked at) or when it has no such child.
QObject *_GETFIELDOBJ(QObject *window, int n);

} // namespace objects
