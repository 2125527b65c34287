#pragma once
// The system's open and save file dialogs as the framework and the class library know
// them: a dialog record filled by the caller, a hook procedure that hears the dialog's
// messages, and the framework's own open and save-as dialog classes on top. The dialog
// itself is Qt's file dialog (never the desktop's native one, so that it can be worked
// from a test), run modally. The dialog window handed around is the QFileDialog; the
// hook hears a child widget of it, as the system's hook dialog is a child of its dialog.
#include "platform/runtime/Value.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <cstdint>
#include <functional>

class QFileDialog;

namespace platform::gui {

// Window messages the hook hears.
enum : uint32_t {
    WM_DESTROY = 0x0002,
    WM_NOTIFY = 0x004E,
    WM_INITDIALOG = 0x0110,
};

// Notification codes of WM_NOTIFY from the file dialog.
enum : uint32_t {
    CDN_INITDONE = 0xFFFFFDA7,
    CDN_SELCHANGE = 0xFFFFFDA6,
    CDN_FOLDERCHANGE = 0xFFFFFDA5,
    CDN_SHAREVIOLATION = 0xFFFFFDA4,
    CDN_HELP = 0xFFFFFDA3,
    CDN_FILEOK = 0xFFFFFDA2,
    CDN_TYPECHANGE = 0xFFFFFDA1,
};

// The dialog record's flags.
enum : uint32_t {
    OFN_READONLY = 0x1,
    OFN_OVERWRITEPROMPT = 0x2,
    OFN_HIDEREADONLY = 0x4,
    OFN_NOCHANGEDIR = 0x8,
    OFN_SHOWHELP = 0x10,
    OFN_ENABLEHOOK = 0x20,
    OFN_ENABLETEMPLATE = 0x40,
    OFN_ALLOWMULTISELECT = 0x200,
    OFN_PATHMUSTEXIST = 0x800,
    OFN_FILEMUSTEXIST = 0x1000,
    OFN_EXPLORER = 0x80000,
};

// Identifiers of the dialog's controls whose captions can be replaced.
enum : int {
    IDOK = 1,
    IDCANCEL = 2,
    pshHelp = 0x040E,
    chx1 = 0x0410,
    stc1 = 0x0440,
    stc2 = 0x0441,
    stc3 = 0x0442,
    stc4 = 0x0443,
};

// The header a WM_NOTIFY's lParam points to.
struct NMHDR
{
    QWidget *hwndFrom = nullptr;
    uintptr_t idFrom = 0;
    uint32_t code = 0;
};

// The hook procedure: dialog window, message, wParam, lParam; its answer is the hook's.
using FileDialogHook = std::function<uintptr_t(QWidget *, uint32_t, uint64_t, int64_t)>;

// The dialog record. The file field carries the preset name in and the choice out: one
// full path, or for a multiple choice the folder and then each name, NUL-separated. It is
// not limited in length: a long path comes back whole. The filter is a double-NUL list
// of description, pattern pairs in the Windows code page.
struct OPENFILENAME
{
    uint32_t lStructSize = 76;
    QWidget *hwndOwner = nullptr;
    intptr_t hInstance = 0;
    const char *lpstrFilter = nullptr;
    uint32_t nFilterIndex = 0;
    QString lpstrFile;
    QString lpstrInitialDir;
    QString lpstrTitle;
    uint32_t Flags = 0;
    QString lpstrDefExt;
    // Handed to the hook with WM_INITDIALOG, as lParam points to the record.
    intptr_t lCustData = 0;
    FileDialogHook lpfnHook;
    // The template's name, or its number when lpTemplateName is empty.
    QString lpTemplateName;
    uint16_t templateOrdinal = 0;
};

// Runs the open or the save dialog with the record; true when the user confirmed a
// choice, which is then in lpstrFile (nFilterIndex and OFN_READONLY follow the dialog).
bool GetOpenFileName(OPENFILENAME &record);
bool GetSaveFileName(OPENFILENAME &record);

// Replaces the caption of one of the dialog's controls (the identifiers above); an
// empty text leaves the caption. False when the window is no such dialog or the
// identifier names no control of it.
bool setFileDialogControlText(QWidget *dialog, int id, const QString &text);

// One filter of Qt's file dialog from a description and a pattern list ("*.txt;*.doc"
// gives "Text (*.txt *.doc)"); "*.*" matches every file, as on the system.
QString qtNameFilter(const QString &description, const QString &patterns);

// The filter rules of the file dialog classes: one pattern and one description text give
// one filter, two arrays of the same non-zero length give one filter per pair; anything
// else leaves the list as it was (the answer then is false).
bool buildFilterList(ValueArray &list, const Value &patterns, const Value &descriptions);

// The framework's event: a message with its two parameters, as a window received it.
class EVENT : public QObject
{
    Q_OBJECT
public:
    EVENT(QWidget *hWnd, uint32_t message, uint64_t wParam, int64_t lParam)
        : hWnd_(hWnd), message_(message), wParam_(wParam), lParam_(lParam)
    {
    }
    Q_INVOKABLE QWidget *HWND() const { return hWnd_; }
    Q_INVOKABLE uint32_t MESSAGE() const { return message_; }
    Q_INVOKABLE uint64_t WPARAM() const { return wParam_; }
    Q_INVOKABLE int64_t LPARAM() const { return lParam_; }
    // For WM_NOTIFY, the header lParam points to; else null.
    const NMHDR *notifyHeader() const
    {
        return message_ == WM_NOTIFY && lParam_ ? reinterpret_cast<const NMHDR *>(lParam_) : nullptr;
    }

private:
    QPointer<QWidget> hWnd_;
    uint32_t message_;
    uint64_t wParam_;
    int64_t lParam_;
};

// The framework's reference to a dialog template in a module: by name or by number.
class RESOURCEID : public QObject
{
    Q_OBJECT
public:
    explicit RESOURCEID(const Value &id, intptr_t module = 0) : id_(id), module_(module) {}
    Q_INVOKABLE intptr_t HANDLE() const { return module_; }
    Q_INVOKABLE platform::Value ID() const { return id_; }
    Q_INVOKABLE QString ADDRESS() const { return id_.isText() ? id_.toText() : QString(); }

private:
    Value id_;
    intptr_t module_;
};

// The framework's open dialog. Every message of the dialog goes to DISPATCH with the
// dialog window itself; a subclass replaces DISPATCH to work on the dialog.
class OPENDIALOG : public QObject
{
    Q_OBJECT
public:
    explicit OPENDIALOG(QWidget *owner = nullptr, const QString &fileName = QString());

    // The owner window and the name placed in the file name box ("*.*" when empty).
    Q_INVOKABLE virtual void INIT(QWidget *owner, const QString &fileName);
    // The filter rules of buildFilterList; index is 1-based.
    Q_INVOKABLE virtual void SETFILTER(const platform::Value &patterns, const platform::Value &descriptions,
                                       int index = 1);
    // Runs the dialog; true when the user confirmed a choice.
    Q_INVOKABLE virtual bool SHOW();
    // NIL before a choice and after a cancel; one full path, or for several chosen
    // files an array of the folder and each name.
    Q_INVOKABLE platform::Value FILENAME() const;
    Q_INVOKABLE QString CAPTION() const { return caption_; }
    Q_INVOKABLE void setCAPTION(const QString &caption) { caption_ = caption; }
    Q_INVOKABLE QString INITIALDIRECTORY() const { return initialDirectory_; }
    Q_INVOKABLE void setINITIALDIRECTORY(const QString &folder) { initialDirectory_ = folder; }
    // ORs the flags in (on) or clears them.
    Q_INVOKABLE void SETSTYLE(uint32_t flags, bool on = true);
    Q_INVOKABLE uint32_t STYLE() const { return flags_; }
    // Hears every message of the shown dialog; the answer is the hook's.
    Q_INVOKABLE virtual platform::Value DISPATCH(platform::gui::EVENT *event, QWidget *dialog);

protected:
    virtual bool runDialog(OPENFILENAME &record) { return GetOpenFileName(record); }

    QPointer<QWidget> owner_;
    QString fileName_;
    QString caption_;
    QString initialDirectory_;
    ValueArray filters_;
    uint32_t filterIndex_ = 1;
    uint32_t flags_ = OFN_EXPLORER | OFN_ENABLEHOOK | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST;
    QStringList chosen_;
};

// The framework's save-as dialog: asks before a file is replaced.
class SAVEASDIALOG : public OPENDIALOG
{
    Q_OBJECT
public:
    explicit SAVEASDIALOG(QWidget *owner = nullptr, const QString &fileName = QString());

protected:
    bool runDialog(OPENFILENAME &record) override { return GetSaveFileName(record); }
};

} // namespace platform::gui
