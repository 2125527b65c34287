/*
 * Runs the system's open and save file dialogs for an object and turns the dialog's messages into
 * calls on that object's overridable methods. SHOW goes through showWith, which fills a dialog
 * record, runs the dialog and frees the record, leaving the chosen names for FILENAME. While the
 * dialog is up, the hook procedure maps the dialog to its object and passes messages to
 * KIVDISPATCH, which calls INITDLG, ENDINITDLG, DISPATCH, HELP and the close hooks. Two file-wide
 * containers, the list of shown objects and the dialog map, tie hook calls to live objects. The
 * late-bound send and assign reach the same methods and fields by name, and a table of caption
 * texts serves the classes that relabel controls.
 */
#include "classlib/system/KivFileDialog.h"

#include "classlib/files/KivConfigFile.h"
#include "platform/runtime/Error.h"

#include <QHash>
#include <QList>
#include <QMetaMethod>
#include <QMetaObject>
#include <QVariant>

#include <cmath>
#include <new>

namespace library {

using platform::Value;
using platform::ValueArray;
namespace gui = platform::gui;

namespace {

constexpr uint32_t GenNumericOverflow = 4;
const char *const kStyleProperty = "windowStyle";

// The objects between filling their dialog record and freeing it: the only ones a
// record handed to the hook may name.
QList<KIVSTANDARDFILEDIALOG *> &shownObjects()
{
    static QList<KIVSTANDARDFILEDIALOG *> objects;
    return objects;
}

// Which object each open dialog belongs to, by the dialog the hook is called for.
QHash<QWidget *, QPointer<KIVSTANDARDFILEDIALOG>> &dialogObjects()
{
    // The QPointer values turn null when their object is destroyed, so a stale entry is found
    // empty rather than dangling until FREESTRUCT sweeps it out.
    static QHash<QWidget *, QPointer<KIVSTANDARDFILEDIALOG>> map;
    return map;
}

// The runtime's emptiness test for texts: blanks only count as empty.
bool emptyText(const QString &text) { return text.trimmed().isEmpty(); }

// The names of a NUL-separated choice, up to the first empty one.
ValueArray splitChoice(const QString &text)
{
    // A multiple choice such as folder, NUL, a.txt, NUL, b.txt, NUL, NUL gives three names:
    // folder, a.txt and b.txt. One path gives a single name, and an empty text gives none, which
    // FILENAME answers as NIL.
    ValueArray names;
    for (const QString &part : text.split(QChar(0))) {
        if (part.isEmpty())
            break;
        names.emplace_back(part);
    }
    return names;
}

// Both callers ignore the answer and leave by their own return, so neither goes on with the number
// that did not fit.
bool raiseOverflow(const char *operation)
{
    platform::ERROR e = platform::makeError(QStringLiteral("BASE"), GenNumericOverflow, QString::fromLatin1(operation),
                                            QStringLiteral("Numeric overflow"));
    return platform::raiseError(e);
}

// An index past the end gives an empty Value, so the late-bound entries can read arguments the
// caller left out.
Value arg(const ValueArray &args, std::size_t i) { return i < args.size() ? args[i] : Value(); }

// Null when the argument is missing or is an object of another class.
template<class T>
T *objectArg(const ValueArray &args, std::size_t i)
{
    return qobject_cast<T *>(arg(args, i).toObject());
}

// A subclass's DESTROY or ONCLOSE, called when it has one.
bool callCloseHook(QObject *object, const char *name, gui::EVENT *event, QWidget *dialog)
{
    // The lookup is by exact signature, so a subclass has to declare its close method with these
    // two parameter types, the event type fully qualified as here. A method with other parameters
    // is not found and counts as absent.
    const QByteArray signature = QByteArray(name) + "(platform::gui::EVENT*,QWidget*)";
    const QMetaObject *mo = object->metaObject();
    const int index = mo->indexOfMethod(QMetaObject::normalizedSignature(signature.constData()).constData());
    if (index < 0)
        return false;
    const QMetaMethod m = mo->method(index);
    // The return buffer has to be of the method's own declared type, because the invocation writes
    // into it directly. A void method has no such type and takes the other branch. The answer
    // itself is dropped: a close hook cannot influence the result.
    QVariant answer{m.returnMetaType()};
    if (m.returnMetaType().id() == QMetaType::Void)
        m.invoke(object, Qt::DirectConnection, Q_ARG(platform::gui::EVENT *, event), Q_ARG(QWidget *, dialog));
    else
        m.invoke(object, Qt::DirectConnection, QGenericReturnArgument(m.typeName(), answer.data()),
                 Q_ARG(platform::gui::EVENT *, event), Q_ARG(QWidget *, dialog));
    // True means the method exists, whatever it answered; KIVDISPATCH uses this to choose between
    // DESTROY and ONCLOSE.
    return true;
}

} // namespace

// ---------------------------------------------------------------------------------------

uintptr_t FILEDIALOGHOOKPROC(QWidget *dialog, uint32_t message, uint64_t wParam, int64_t lParam)
{
    auto &map = dialogObjects();
    if (message == gui::WM_INITDIALOG && lParam) {
        // The record the dialog was opened with names its object.
        const auto *record = reinterpret_cast<const gui::OPENFILENAME *>(lParam);
        auto *object = reinterpret_cast<KIVSTANDARDFILEDIALOG *>(record->lCustData);
        // The address is compared with the list before it is dereferenced, so the order of the two
        // tests matters. The second test then makes sure that the object still holds this very
        // record, not another one.
        if (shownObjects().contains(object) && object->record() == record)
            map.insert(dialog, object);
    }
    // A copy is taken, not a reference into the map, since a dialog opened from within KIVDISPATCH
    // may insert entries and move the stored ones. Messages that arrive before the dialog is
    // mapped, or after its object is gone, are answered 0.
    const QPointer<KIVSTANDARDFILEDIALOG> object = map.value(dialog);
    if (!object)
        return 0;
    gui::EVENT event(dialog, message, wParam, lParam);
    const bool answer = object->KIVDISPATCH(&event, dialog);
    // The entry goes after the dispatch, so the object still hears the closing message itself.
    if (message == gui::WM_DESTROY)
        map.remove(dialog);
    return answer ? 1 : 0;
}

bool SETFILEDIALOGCONTROLTEXT(QWidget *dialog, int id, const QString &text)
{
    return gui::setFileDialogControlText(dialog, id, text);
}

uint32_t ADDWINDOWSTYLE(QWidget *window, uint32_t style)
{
    if (!window)
        return 0;
    // A window without the property counts as style 0, so the first call simply stores the given
    // bits.
    const uint32_t now = window->property(kStyleProperty).toUInt() | style;
    window->setProperty(kStyleProperty, now);
    return now;
}

// ---------------------------------------------------------------------------------------

KIVSTANDARDFILEDIALOG::KIVSTANDARDFILEDIALOG(const Value &owner, const Value &fileName)
{
    // Virtual calls made in a constructor do not reach a derived class, so a subclass with its own
    // INIT has to repeat its additions in its constructor, as KIVSAVEDIALOG does.
    KIVSTANDARDFILEDIALOG::INIT(owner, fileName);
}

KIVSTANDARDFILEDIALOG::~KIVSTANDARDFILEDIALOG()
{
    // Covers an object destroyed without FREESTRUCT: its address must not stay in the list, where
    // the hook would take it for a live object.
    shownObjects().removeAll(this);
}

QObject *KIVSTANDARDFILEDIALOG::INIT(const Value &owner, const Value &fileName)
{
    cFileName_ = fileName.isText() ? fileName.toText() : QStringLiteral("*.*");
    // An owner that is neither a widget nor has an invokable HANDLE returning a QWidget pointer
    // leaves hwndOwner_ as it was; so does a missing owner on a repeated INIT.
    if (QObject *o = owner.toObject()) {
        if (auto *w = qobject_cast<QWidget *>(o)) {
            hwndOwner_ = w;
        } else {
            QWidget *handle = nullptr;
            if (QMetaObject::invokeMethod(o, "HANDLE", Qt::DirectConnection, Q_RETURN_ARG(QWidget *, handle)))
                hwndOwner_ = handle;
        }
    }
    // Assigned, not ORed: a repeated INIT drops all styles set before it, so SETSTYLE calls belong
    // after INIT.
    dwFlags_ = gui::OFN_SHOWHELP | gui::OFN_EXPLORER | gui::OFN_ENABLEHOOK;
    return this;
}

QObject *KIVSTANDARDFILEDIALOG::SETFILTER(const Value &patterns, const Value &descriptions, const Value &index)
{
    gui::buildFilterList(aFilterList_, patterns, descriptions);
    // Without a numeric index the first filter is chosen; an object on which SETFILTER was never
    // called keeps index 0.
    wFilterIndex_ = index.isNumber() ? uint16_t(int64_t(index.toNumber())) : 1;
    return this;
}

QObject *KIVSTANDARDFILEDIALOG::SETSTYLE(double style, bool on)
{
    // The test comes before the cast because converting a double outside the range of int32_t is
    // undefined. NaN and the infinities are refused here too.
    if (!std::isfinite(style) || style >= 2147483648.0 || style < -2147483648.0) {
        raiseOverflow("SETSTYLE");
        return this;
    }
    // Going through int32_t lets a negative number carry the top bit: -2147483648 gives 0x80000000
    // and -1 gives all 32 bits. A fraction is cut off towards zero.
    const uint32_t bits = uint32_t(int32_t(style));
    if (on)
        dwFlags_ |= bits;
    else
        dwFlags_ &= ~bits;
    return this;
}

Value KIVSTANDARDFILEDIALOG::FILENAME() const
{
    // aSelection_ is written when the dialog closes and again in FREESTRUCT. The name set by
    // setFILENAME lives in cFileName_ and does not show up here until a dialog has run.
    if (aSelection_.empty())
        return {};
    if (aSelection_.size() == 1)
        return aSelection_.front();
    return ValueArray(aSelection_);
}

Value KIVSTANDARDFILEDIALOG::setINITIALDIRECTORY(const Value &folder)
{
    if (folder.isText())
        cInitialDirectory_ = folder.toText();
    return cInitialDirectory_;
}

Value KIVSTANDARDFILEDIALOG::SHOW() { return this; }

Value KIVSTANDARDFILEDIALOG::INITDLG(gui::EVENT *, QWidget *dialog)
{
    // The hook dialog sits inside the file dialog as one of its controls.
    for (uint32_t style : {uint32_t(WS_CHILD), uint32_t(WS_VISIBLE), uint32_t(WS_CLIPSIBLINGS), uint32_t(DS_3DLOOK),
                           uint32_t(DS_CONTROL)})
        ADDWINDOWSTYLE(dialog, style);
    return this;
}

Value KIVSTANDARDFILEDIALOG::ENDINITDLG(gui::EVENT *, QWidget *) { return this; }

Value KIVSTANDARDFILEDIALOG::DISPATCH(gui::EVENT *, QWidget *) { return this; }

Value KIVSTANDARDFILEDIALOG::HELP() { return this; }

// Calls the hooks in a fixed order: INITDLG or ENDINITDLG first, then DISPATCH for all messages,
// then HELP and the close hook. The result is true when DISPATCH answers a nonzero number, and a
// numeric answer from HELP replaces it. Answers that are not numbers, such as the object itself
// from the base methods, leave the result unchanged. A null event, possible through send, calls
// nothing.
bool KIVSTANDARDFILEDIALOG::KIVDISPATCH(gui::EVENT *event, QWidget *dialog)
{
    bool answer = false;
    if (!event)
        return answer;
    const uint32_t message = event->MESSAGE();
    const gui::NMHDR *header = event->notifyHeader();
    if (message == gui::WM_INITDIALOG)
        INITDLG(event, dialog);
    if (header && header->code == gui::CDN_INITDONE)
        ENDINITDLG(event, dialog);
    if (const Value a = DISPATCH(event, dialog); a.isNumber())
        answer = a.toNumber() != 0;
    if (header && header->code == gui::CDN_HELP) {
        if (const Value a = HELP(); a.isNumber())
            answer = a.toNumber() != 0;
    }
    if (message == gui::WM_DESTROY) {
        // The selection is taken before the close hook runs, so DESTROY or ONCLOSE can already
        // read FILENAME. The record may be null when this is called by name with no dialog up.
        if (record_)
            aSelection_ = splitChoice(record_->lpstrFile);
        if (!callCloseHook(this, "DESTROY", event, dialog))
            callCloseHook(this, "ONCLOSE", event, dialog);
    }
    return answer;
}

// Copies the object's settings into a new record and registers the object for the hook. A true
// answer has to be matched by FREESTRUCT, or the next call is refused because record_ is still
// set.
bool KIVSTANDARDFILEDIALOG::FILLSTRUCT()
{
    // Already shown (asked again from its own hook): the dialog up now owns the record.
    if (record_)
        return false;
    record_.reset(new (std::nothrow) gui::OPENFILENAME);
    if (!record_)
        return false;
    gui::OPENFILENAME &r = *record_;
    if (!emptyText(cFileName_))
        r.lpstrFile = cFileName_;
    if (RESOURCEDLG) {
        r.hInstance = RESOURCEDLG->HANDLE();
        const Value id = RESOURCEDLG->ID();
        if (id.isText()) {
            r.lpTemplateName = RESOURCEDLG->ADDRESS();
        } else {
            const double n = id.toNumber();
            // Template numbers have to fit 16 bits: 65535 passes, 65536 raises the error. The
            // record is dropped again because a record left behind would make later calls believe
            // a dialog is up.
            if (n < 0 || n > 65535) {
                raiseOverflow("FILLSTRUCT");
                record_.reset();
                return false;
            }
            r.templateOrdinal = uint16_t(n);
        }
        // Has to come before the flags are copied into the record below, or the dialog would start
        // without the template flag.
        SETSTYLE(gui::OFN_ENABLETEMPLATE, true);
    }
    r.hwndOwner = hwndOwner_;
    std::size_t size = 0;
    // Held in a member because the record is given a pointer into this block; FREESTRUCT releases
    // the record first and the block after it.
    filterBlock_ = BUILDDOUBLENULLIST(aFilterList_, size);
    r.lpstrFilter = filterBlock_.get();
    r.nFilterIndex = wFilterIndex_;
    if (!emptyText(cInitialDirectory_))
        r.lpstrInitialDir = cInitialDirectory_;
    if (!emptyText(CAPTION))
        r.lpstrTitle = CAPTION;
    if (!emptyText(DEFEXT))
        r.lpstrDefExt = DEFEXT;
    // The hook finds this object through the record it is handed when the dialog starts.
    r.lCustData = reinterpret_cast<intptr_t>(this);
    r.lpfnHook = FILEDIALOGHOOKPROC;
    r.Flags = dwFlags_;
    // Registered last, when nothing can fail any more, so the early returns above have no entry to
    // undo.
    shownObjects().append(this);
    return true;
}

// May be called with no dialog up: the list and the map are cleaned, and the last selection is
// kept.
void KIVSTANDARDFILEDIALOG::FREESTRUCT()
{
    shownObjects().removeAll(this);
    auto &map = dialogObjects();
    // Removes this object's dialogs and also entries whose object has been destroyed. Erasing
    // yields the next iterator, so the loop advances by hand.
    for (auto it = map.begin(); it != map.end();)
        it = it.value() == this || !it.value() ? map.erase(it) : std::next(it);
    if (!record_)
        return;
    // Has to precede the reset, since the names are read out of the record.
    aSelection_ = splitChoice(record_->lpstrFile);
    record_.reset();
    filterBlock_.reset();
}

bool KIVSTANDARDFILEDIALOG::showWith(bool (*run)(gui::OPENFILENAME &))
{
    if (!FILLSTRUCT())
        return false;
    const bool chosen = run(*record_);
    // Nothing chosen leaves nothing selected, whatever name the box was preset with.
    if (!chosen)
        record_->lpstrFile.clear();
    FREESTRUCT();
    return chosen;
}

// Matches the name without regard to case and calls the virtual methods, so overrides in
// subclasses are reached. An unknown name answers an empty Value and sets known to false, which
// sets it apart from an entry whose answer is empty.
Value KIVSTANDARDFILEDIALOG::send(const QString &name, const ValueArray &args, bool *known)
{
    if (known)
        *known = true;
    const QString n = name.toUpper();
    const Value a0 = arg(args, 0);
    auto *event = objectArg<gui::EVENT>(args, 0);
    auto *dialog = objectArg<QWidget>(args, 1);
    if (n == QLatin1String("INIT")) return INIT(a0, arg(args, 1));
    if (n == QLatin1String("SETFILTER")) return SETFILTER(a0, arg(args, 1), arg(args, 2));
    // A missing or NIL second argument means on, matching the default of the C++ method.
    if (n == QLatin1String("SETSTYLE")) return SETSTYLE(a0.toNumber(), args.size() < 2 || arg(args, 1).isNil() || arg(args, 1).toBool());
    if (n == QLatin1String("FILENAME")) return FILENAME();
    if (n == QLatin1String("INITIALDIRECTORY")) return INITIALDIRECTORY();
    if (n == QLatin1String("SHOW")) return SHOW();
    if (n == QLatin1String("INITDLG")) return INITDLG(event, dialog);
    if (n == QLatin1String("ENDINITDLG")) return ENDINITDLG(event, dialog);
    if (n == QLatin1String("DISPATCH")) return DISPATCH(event, dialog);
    if (n == QLatin1String("HELP")) return HELP();
    if (n == QLatin1String("KIVDISPATCH")) return KIVDISPATCH(event, dialog);
    if (n == QLatin1String("FILLSTRUCT")) return FILLSTRUCT();
    if (n == QLatin1String("FREESTRUCT")) { FREESTRUCT(); return {}; }
    if (n == QLatin1String("RESOURCEDLG")) return RESOURCEDLG ? Value(RESOURCEDLG.data()) : Value();
    if (n == QLatin1String("CAPTION")) return CAPTION;
    if (n == QLatin1String("DEFEXT")) return DEFEXT;
    if (known)
        *known = false;
    return {};
}

Value KIVSTANDARDFILEDIALOG::assign(const QString &name, const ValueArray &args, bool *known)
{
    if (known)
        *known = true;
    const QString n = name.toUpper();
    const Value a0 = arg(args, 0);
    // Sets the preset name, while FILENAME in send reads the chosen files; the two entries share a
    // name but not a field.
    if (n == QLatin1String("FILENAME")) { setFILENAME(a0.toText()); return cFileName_; }
    if (n == QLatin1String("INITIALDIRECTORY")) return setINITIALDIRECTORY(a0);
    // A value that is not a RESOURCEID clears the template, yet the answer is still the value
    // passed in.
    if (n == QLatin1String("RESOURCEDLG")) { RESOURCEDLG = qobject_cast<RESOURCEID *>(a0.toObject()); return a0; }
    if (n == QLatin1String("CAPTION")) { CAPTION = a0.toText(); return CAPTION; }
    if (n == QLatin1String("DEFEXT")) { DEFEXT = a0.toText(); return DEFEXT; }
    if (known)
        *known = false;
    return {};
}

// ---------------------------------------------------------------------------------------

namespace {

// The texts in the order their captions are set.
struct TextSlot
{
    // Has to be in capitals, because sendText and assignText compare it with the upper-cased name.
    const char *name;
    QString KivFileDialogTexts::*field;
    int id;
};
constexpr TextSlot kTextSlots[] = {
    {"OKTEXT", &KivFileDialogTexts::OKTEXT, gui::IDOK},
    {"CANCELTEXT", &KivFileDialogTexts::CANCELTEXT, gui::IDCANCEL},
    {"COMBODRIVETEXT", &KivFileDialogTexts::COMBODRIVETEXT, gui::stc4},
    {"LISTBOXTEXT", &KivFileDialogTexts::LISTBOXTEXT, gui::stc1},
    {"EDITTEXT", &KivFileDialogTexts::EDITTEXT, gui::stc3},
    {"COMBOFILTERSTEXT", &KivFileDialogTexts::COMBOFILTERSTEXT, gui::stc2},
    {"HELPTEXT", &KivFileDialogTexts::HELPTEXT, gui::pshHelp},
};

// The caption texts first, then the late-bound entries every file dialog has.
template<class Dialog>
Value sendWithTexts(Dialog &dialog, const QString *checkText, const QString &name, const ValueArray &args, bool *known)
{
    // A local flag is needed because sendText writes through its pointer without a test, while the
    // caller's known may be null.
    bool found = false;
    Value answer = dialog.sendText(name, checkText, &found);
    // The qualified call skips virtual dispatch; a plain send would land in the subclass override
    // and come back here without end.
    if (!found)
        answer = dialog.KIVSTANDARDFILEDIALOG::send(name, args, &found);
    if (known)
        *known = found;
    return answer;
}

// The writing counterpart of sendWithTexts, with the same local flag and the same qualified call
// to the base class.
template<class Dialog>
Value assignWithTexts(Dialog &dialog, QString *checkText, const QString &name, const ValueArray &args, bool *known)
{
    bool found = false;
    Value answer = dialog.assignText(name, arg(args, 0), checkText, &found);
    if (!found)
        answer = dialog.KIVSTANDARDFILEDIALOG::assign(name, args, &found);
    if (known)
        *known = found;
    return answer;
}

} // namespace

void KivFileDialogTexts::setCaptions(QWidget *target, const QString *checkText) const
{
    for (const TextSlot &slot : kTextSlots) {
        const QString &text = this->*slot.field;
        if (!emptyText(text))
            SETFILEDIALOGCONTROLTEXT(target, slot.id, text);
    }
    if (checkText && !emptyText(*checkText))
        SETFILEDIALOGCONTROLTEXT(target, gui::chx1, *checkText);
}

// With checkText null, CHECKTEXT is reported as unknown, and the lookup goes on to the base class
// entries.
Value KivFileDialogTexts::sendText(const QString &name, const QString *checkText, bool *known) const
{
    const QString n = name.toUpper();
    for (const TextSlot &slot : kTextSlots) {
        if (n == QLatin1String(slot.name)) {
            *known = true;
            return this->*slot.field;
        }
    }
    if (checkText && n == QLatin1String("CHECKTEXT")) {
        *known = true;
        return *checkText;
    }
    *known = false;
    return {};
}

Value KivFileDialogTexts::assignText(const QString &name, const Value &value, QString *checkText, bool *known)
{
    const QString n = name.toUpper();
    for (const TextSlot &slot : kTextSlots) {
        if (n == QLatin1String(slot.name)) {
            *known = true;
            this->*slot.field = value.toText();
            // Answers the value as it was passed, not the text stored from it.
            return value;
        }
    }
    if (checkText && n == QLatin1String("CHECKTEXT")) {
        *known = true;
        *checkText = value.toText();
        return value;
    }
    *known = false;
    return {};
}

// ---------------------------------------------------------------------------------------

Value KIVOPENDIALOG::SHOW() { return showWith(gui::GetOpenFileName); }

Value KIVOPENDIALOG::INITDLG(gui::EVENT *event, QWidget *dialog)
{
    KIVSTANDARDFILEDIALOG::INITDLG(event, dialog);
    // The hook dialog is a child of the file dialog, and the buttons and labels sit on the parent,
    // so the captions go there. The tests guard calls made by name, where event or dialog may be
    // null or the message another one.
    if (event && event->MESSAGE() == gui::WM_INITDIALOG && dialog)
        setCaptions(dialog->parentWidget(), &CHECKTEXT);
    return this;
}

Value KIVOPENDIALOG::send(const QString &name, const ValueArray &args, bool *known)
{
    return sendWithTexts(*this, &CHECKTEXT, name, args, known);
}

Value KIVOPENDIALOG::assign(const QString &name, const ValueArray &args, bool *known)
{
    return assignWithTexts(*this, &CHECKTEXT, name, args, known);
}

KIVSAVEDIALOG::KIVSAVEDIALOG(const Value &owner, const Value &fileName) : KIVSTANDARDFILEDIALOG(owner, fileName)
{
    // The base constructor runs its own INIT, not the override below, so the flag is added here as
    // well.
    SETSTYLE(gui::OFN_HIDEREADONLY, true);
}

QObject *KIVSAVEDIALOG::INIT(const Value &owner, const Value &fileName)
{
    KIVSTANDARDFILEDIALOG::INIT(owner, fileName);
    // Has to follow the base INIT, which overwrites the flags.
    SETSTYLE(gui::OFN_HIDEREADONLY, true);
    return this;
}

Value KIVSAVEDIALOG::SHOW() { return showWith(gui::GetSaveFileName); }

Value KIVSAVEDIALOG::INITDLG(gui::EVENT *event, QWidget *dialog)
{
    KIVSTANDARDFILEDIALOG::INITDLG(event, dialog);
    // Null stands for the read-only box's text: this class has none, and its constructor and INIT
    // hide the box.
    if (event && event->MESSAGE() == gui::WM_INITDIALOG && dialog)
        setCaptions(dialog->parentWidget(), nullptr);
    return this;
}

Value KIVSAVEDIALOG::send(const QString &name, const ValueArray &args, bool *known)
{
    return sendWithTexts(*this, nullptr, name, args, known);
}

Value KIVSAVEDIALOG::assign(const QString &name, const ValueArray &args, bool *known)
{
    return assignWithTexts(*this, nullptr, name, args, known);
}

// ---------------------------------------------------------------------------------------

Value KIVOPENDIALOGEX::DISPATCH(gui::EVENT *event, QWidget *dialog)
{
    // Here the captions go to the dialog passed in, not to its parent as in
    // KIVOPENDIALOG::INITDLG.
    if (event && event->MESSAGE() == gui::WM_INITDIALOG)
        setCaptions(dialog, &CHECKTEXT);
    return 0;
}

Value KIVSAVEASDIALOGEX::DISPATCH(gui::EVENT *event, QWidget *dialog)
{
    if (event && event->MESSAGE() == gui::WM_INITDIALOG)
        setCaptions(dialog, nullptr);
    return 0;
}

} // namespace library
