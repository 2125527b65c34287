#pragma once
// The system's open and save file dialogs with a hook of the object's own: every message
// of the dialog reaches the object as an event (its creation, its initialisation, its Help
// button, its closing), so that a subclass can work on the dialog. The open and save
// classes, and the framework's own open and save-as dialogs extended here, can replace the
// captions of the dialog's buttons and labels, for instance with another language's.
//
// The hook finds its object from the dialog it is called for, so several of these dialogs
// can be open at once (one opened from another's hook), each hearing its own messages.
// A chosen path or a multiple choice comes back whole, however long.
#include "platform/gui/FileDialogs.h"
#include "platform/runtime/Value.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <memory>

namespace library {

using platform::gui::EVENT;
using platform::gui::RESOURCEID;

// Window styles; a window's style is kept in its property "windowStyle".
enum : uint32_t {
    WS_CHILD = 0x40000000,
    WS_VISIBLE = 0x10000000,
    WS_CLIPSIBLINGS = 0x04000000,
    DS_3DLOOK = 0x4,
    DS_CONTROL = 0x400,
};
constexpr int GWL_STYLE = -16;
// The message that replaces a control's caption in a file dialog.
constexpr uint32_t CDM_SETCONTROLTEXT = 0x0468;

// The hook procedure of every KIVSTANDARDFILEDIALOG: hands the message to the dialog's
// object as an EVENT and answers 1 when its dispatcher answered TRUE, else 0.
uintptr_t FILEDIALOGHOOKPROC(QWidget *dialog, uint32_t message, uint64_t wParam, int64_t lParam);
// Replaces the caption of the file dialog's control with that identifier.
bool SETFILEDIALOGCONTROLTEXT(QWidget *dialog, int id, const QString &text);
// ORs the bits into the window's style and answers the new style.
uint32_t ADDWINDOWSTYLE(QWidget *window, uint32_t style);

class KIVSTANDARDFILEDIALOG : public QObject
{
    Q_OBJECT
public:
    // INIT(owner, fileName).
    explicit KIVSTANDARDFILEDIALOG(const platform::Value &owner = {}, const platform::Value &fileName = {});
    ~KIVSTANDARDFILEDIALOG() override;

    // The owner window (a window object, or an object whose HANDLE answers one) and the
    // name for the file name box ("*.*" when not given); the flags start as Help button,
    // Explorer style and hook.
    Q_INVOKABLE virtual QObject *INIT(const platform::Value &owner = {}, const platform::Value &fileName = {});
    // Two texts (one filter) or two arrays of the same length (one filter a pair) replace
    // the filter list; anything else keeps it. The 1-based index is taken in either case.
    Q_INVOKABLE virtual QObject *SETFILTER(const platform::Value &patterns, const platform::Value &descriptions,
                                           const platform::Value &index = {});
    // ORs the style into the flags (on) or clears its bits; 0x80000000 or more raises the
    // runtime's numeric overflow error and changes nothing.
    Q_INVOKABLE virtual QObject *SETSTYLE(double style, bool on = true);
    // NIL when nothing was chosen, the full path of one file, or an array of the folder
    // and each name of several.
    Q_INVOKABLE virtual platform::Value FILENAME() const;
    Q_INVOKABLE virtual void setFILENAME(const QString &name) { cFileName_ = name; }
    Q_INVOKABLE virtual QString INITIALDIRECTORY() const { return cInitialDirectory_; }
    // Takes only a text; answers the folder kept.
    Q_INVOKABLE virtual platform::Value setINITIALDIRECTORY(const platform::Value &folder);
    // Nothing here; the open and save classes run the dialog.
    Q_INVOKABLE virtual platform::Value SHOW();

    // The hooks the dispatcher calls. A subclass may also define DESTROY or ONCLOSE
    // (Q_INVOKABLE, with these two parameters) to hear the dialog close.
    Q_INVOKABLE virtual platform::Value INITDLG(platform::gui::EVENT *event, QWidget *dialog);
    Q_INVOKABLE virtual platform::Value ENDINITDLG(platform::gui::EVENT *event, QWidget *dialog);
    Q_INVOKABLE virtual platform::Value DISPATCH(platform::gui::EVENT *event, QWidget *dialog);
    Q_INVOKABLE virtual platform::Value HELP();
    Q_INVOKABLE virtual bool KIVDISPATCH(platform::gui::EVENT *event, QWidget *dialog);

    // The flags the dialog is shown with.
    uint32_t flags() const { return dwFlags_; }
    // The dialog record while the dialog is shown, else null.
    const platform::gui::OPENFILENAME *record() const { return record_.get(); }

    // The late-bound entries by name (a missing number 0, a missing text empty).
    virtual platform::Value send(const QString &name, const platform::ValueArray &args = {}, bool *known = nullptr);
    virtual platform::Value assign(const QString &name, const platform::ValueArray &args, bool *known = nullptr);

    // A dialog template by name or number; CAPTION the title (blanks: the system's);
    // DEFEXT the extension added to a name typed without one.
    QPointer<RESOURCEID> RESOURCEDLG;
    QString CAPTION;
    QString DEFEXT;

protected:
    // Fills the dialog record; false when it could not be made.
    Q_INVOKABLE virtual bool FILLSTRUCT();
    Q_INVOKABLE virtual void FREESTRUCT();
    // Fills the record, runs the system's dialog through `run` and frees the record.
    bool showWith(bool (*run)(platform::gui::OPENFILENAME &));

    std::unique_ptr<platform::gui::OPENFILENAME> record_;
    std::unique_ptr<char[]> filterBlock_;
    platform::ValueArray aSelection_;
    platform::ValueArray aFilterList_;
    uint16_t wFilterIndex_ = 0;
    uint32_t dwFlags_ = 0;
    QString cInitialDirectory_;
    QPointer<QWidget> hwndOwner_;
    QString cFileName_;
};

// The captions a caller may put on the dialog's controls; empty ones leave the system's.
struct KivFileDialogTexts
{
    QString LISTBOXTEXT;
    QString OKTEXT;
    QString CANCELTEXT;
    QString HELPTEXT;
    QString COMBODRIVETEXT;
    QString EDITTEXT;
    QString COMBOFILTERSTEXT;

    // Puts the non-empty texts on the dialog, the read-only box's last when given.
    void setCaptions(QWidget *target, const QString *checkText) const;
    // Reads or sets a text by name (checkText null: the class has none).
    platform::Value sendText(const QString &name, const QString *checkText, bool *known) const;
    platform::Value assignText(const QString &name, const platform::Value &value, QString *checkText, bool *known);
};

class KIVOPENDIALOG : public KIVSTANDARDFILEDIALOG, public KivFileDialogTexts
{
    Q_OBJECT
public:
    using KIVSTANDARDFILEDIALOG::KIVSTANDARDFILEDIALOG;
    QString CHECKTEXT;

    // Runs the open dialog; TRUE when the user chose.
    platform::Value SHOW() override;
    platform::Value INITDLG(platform::gui::EVENT *event, QWidget *dialog) override;
    platform::Value send(const QString &name, const platform::ValueArray &args = {}, bool *known = nullptr) override;
    platform::Value assign(const QString &name, const platform::ValueArray &args, bool *known = nullptr) override;
};

class KIVSAVEDIALOG : public KIVSTANDARDFILEDIALOG, public KivFileDialogTexts
{
    Q_OBJECT
public:
    // INIT, then the read-only box hidden.
    explicit KIVSAVEDIALOG(const platform::Value &owner = {}, const platform::Value &fileName = {});
    QObject *INIT(const platform::Value &owner = {}, const platform::Value &fileName = {}) override;

    // Runs the save dialog; TRUE when the user chose.
    platform::Value SHOW() override;
    platform::Value INITDLG(platform::gui::EVENT *event, QWidget *dialog) override;
    platform::Value send(const QString &name, const platform::ValueArray &args = {}, bool *known = nullptr) override;
    platform::Value assign(const QString &name, const platform::ValueArray &args, bool *known = nullptr) override;
};

// The framework's open dialog with its captions replaced when the dialog starts.
class KIVOPENDIALOGEX : public platform::gui::OPENDIALOG, public KivFileDialogTexts
{
    Q_OBJECT
public:
    using OPENDIALOG::OPENDIALOG;
    QString CHECKTEXT;
    // Sets the captions on WM_INITDIALOG; answers 0 for every message.
    platform::Value DISPATCH(platform::gui::EVENT *event, QWidget *dialog) override;
};

class KIVSAVEASDIALOGEX : public platform::gui::SAVEASDIALOG, public KivFileDialogTexts
{
    Q_OBJECT
public:
    using SAVEASDIALOG::SAVEASDIALOG;
    platform::Value DISPATCH(platform::gui::EVENT *event, QWidget *dialog) override;
};

} // namespace library
