/*
 * Rebuilds the Windows open and save dialogs on top of Qt's own file dialog. The caller's record
 * sets the dialog up, its hook hears messages before, during and after the modal loop, and a
 * confirmed choice is written back into the same record. The dialog classes at the end fill such a
 * record from their fields, pass the hook's messages to DISPATCH and split the returned file field
 * into the names FILENAME gives. Controls are found by object name, Qt's own as well as those
 * added here, so both sides must agree on these names.
 */
#include "platform/gui/FileDialogs.h"

#include "platform/runtime/Codepage.h"
#include "platform/runtime/MessageBox.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <cstring>

namespace platform::gui {

namespace {

// Object names given in addOwnParts and looked up again by setFileDialogControlText.
const char *const kListLabel = "stc1";
const char *const kHelpButton = "pshHelp";
const char *const kReadOnlyBox = "chx1";

// The description, pattern pairs of a double-NUL filter block.
QStringList filterBlockTexts(const char *block)
{
    QStringList texts;
    // An empty string ends the list: "Text\0*.txt\0\0" gives "Text" and "*.txt". An empty text
    // between two others therefore cuts off the rest, and a null block gives no texts.
    while (block && *block) {
        const std::size_t n = std::strlen(block);
        texts << fromCp1252(QByteArrayView(block, qsizetype(n)));
        block += n + 1;
    }
    return texts;
}

// A pattern list of the system ("*.txt;*.doc") as Qt's patterns; "*.*" matches every
// file there, also one without a dot.
QStringList qtPatterns(const QString &patterns)
{
    QStringList list;
    for (QString p : patterns.split(u';', Qt::SkipEmptyParts)) {
        p = p.trimmed();
        if (p == QLatin1String("*.*"))
            p = QStringLiteral("*");
        if (!p.isEmpty())
            list << p;
    }
    // The result is never empty: a list of blanks and semicolons alone counts as "*".
    if (list.isEmpty())
        list << QStringLiteral("*");
    return list;
}

// Qt's file dialog set up from a record. It keeps a reference to the record, not a copy, so the
// record must outlive the dialog.
class CommonFileDialog : public QFileDialog
{
public:
    CommonFileDialog(OPENFILENAME &record, bool save) : QFileDialog(record.hwndOwner), record_(record)
    {
        // The code below finds Qt's widgets and layout by name, and these exist only in Qt's own
        // dialog, not in a native one.
        setOption(QFileDialog::DontUseNativeDialog);
        setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
        const uint32_t flags = record.Flags;
        // Multiple selection takes precedence over the other modes. AnyFile accepts a name that
        // does not exist yet, which is why accept checks the folder itself in that mode.
        if (flags & OFN_ALLOWMULTISELECT)
            setFileMode(QFileDialog::ExistingFiles);
        else if (!save && (flags & OFN_FILEMUSTEXIST))
            setFileMode(QFileDialog::ExistingFile);
        else
            setFileMode(QFileDialog::AnyFile);
        setOption(QFileDialog::DontConfirmOverwrite, !(flags & OFN_OVERWRITEPROMPT));
        // A title of blanks is no title: the system's own stays.
        const QString title = record.lpstrTitle.trimmed().isEmpty() ? (save ? tr("Save As") : tr("Open"))
                                                                     : record.lpstrTitle;
        setWindowTitle(title);
        if (!record.lpstrInitialDir.isEmpty())
            setDirectory(record.lpstrInitialDir);
        // ".txt" and "txt" both end up as the suffix "txt".
        if (!record.lpstrDefExt.isEmpty())
            setDefaultSuffix(record.lpstrDefExt.startsWith(u'.') ? record.lpstrDefExt.mid(1) : record.lpstrDefExt);

        const QStringList texts = filterBlockTexts(record.lpstrFilter);
        // Texts are taken in pairs, so a last description without its pattern is left out.
        for (qsizetype i = 0; i + 1 < texts.size(); i += 2)
            qtFilters_ << qtNameFilter(texts[i], texts[i + 1]);
        if (!qtFilters_.isEmpty()) {
            setNameFilters(qtFilters_);
            // The record counts filters from 1. With three filters, 2 selects the second, while 0
            // or 4 falls back to the first.
            const qsizetype index = record.nFilterIndex >= 1 && record.nFilterIndex <= uint32_t(qtFilters_.size())
                                        ? qsizetype(record.nFilterIndex) - 1
                                        : 0;
            selectNameFilter(qtFilters_[index]);
        }
        // Comes after setDirectory, so a full path in the file field decides the folder over the
        // initial one.
        if (!record.lpstrFile.isEmpty())
            selectFile(record.lpstrFile);

        addOwnParts(save);
    }

    // The choice as the system hands it back: one full path, or the folder and each name.
    QString choice() const
    {
        const QStringList files = selectedFiles();
        if (files.size() <= 1)
            return files.value(0);
        // For x.txt and y.txt in C:/a the text is "C:/a", NUL, "x.txt", NUL, "y.txt". The folder
        // is taken from the first file.
        QString folder = QFileInfo(files.first()).absolutePath();
        QString text = folder;
        for (const QString &f : files)
            text += QChar(0) + QFileInfo(f).fileName();
        return text;
    }

    uint32_t chosenFilterIndex() const
    {
        // The position in qtFilters_ plus one is the record's index. When the current filter is
        // not in the list, for instance because the record had none, the record's own value stays.
        const qsizetype i = qtFilters_.indexOf(selectedNameFilter());
        return i < 0 ? record_.nFilterIndex : uint32_t(i + 1);
    }

    bool readOnlyChecked() const
    {
        const auto *box = findChild<QCheckBox *>(QLatin1String(kReadOnlyBox));
        return box && box->isVisible() && box->isChecked();
    }

    void accept() override
    {
        // Qt's dialog lets a name in a missing folder through; the system's does not.
        const auto *nameEdit = findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        const QString typed = nameEdit ? nameEdit->text().trimmed() : QString();
        // A relative name is resolved against the folder on show: "sub/new.txt" is refused when
        // that folder has no "sub", while a typed folder that exists passes. Returning without the
        // base accept keeps the dialog open.
        if ((record_.Flags & OFN_PATHMUSTEXIST) && fileMode() == QFileDialog::AnyFile && !typed.isEmpty()) {
            const QFileInfo file(directory().absoluteFilePath(typed));
            if (!file.isDir() && !QFileInfo(file.absolutePath()).isDir()) {
                WARNINGBOX(this, windowTitle(),
                           QDir::toNativeSeparators(file.absoluteFilePath()) +
                               tr("\nPath does not exist.\nCheck the path and try again."))
                    .SHOW();
                return;
            }
        }
        // A pattern typed as the name lists the files it matches, as on the system,
        // instead of being taken for the name of a file.
        if (!typed.isEmpty() && fileMode() != QFileDialog::Directory) {
            const QFileInfo pattern(directory().absoluteFilePath(typed));
            if (pattern.fileName().contains(u'*') || pattern.fileName().contains(u'?')) {
                if (QFileInfo(pattern.absolutePath()).isDir())
                    setDirectory(pattern.absolutePath());
                // Only the file model is narrowed. The dialog's filter list and qtFilters_ stay as
                // they were, so the chosen filter index is not affected.
                if (auto *model = findChild<QFileSystemModel *>())
                    model->setNameFilters(qtPatterns(pattern.fileName()));
                return;
            }
        }
        QFileDialog::accept();
    }

private:
    // What the system's dialog has and Qt's has not: a label over the file list, a Help
    // button and the read-only box of the open dialog.
    void addOwnParts(bool save)
    {
        // Null when Qt's layout is no grid; every use below checks for that.
        auto *grid = qobject_cast<QGridLayout *>(layout());

        // Qt leaves these labels without a control to go to, so a caption's "&" would
        // show as it is instead of giving the label its key.
        const auto buddy = [this](const char *label, const char *control) {
            if (auto *l = findChild<QLabel *>(QLatin1String(label)))
                l->setBuddy(findChild<QWidget *>(QLatin1String(control)));
        };
        buddy("lookInLabel", "lookInCombo");
        buddy("fileTypeLabel", "fileTypeCombo");

        auto *listLabel = new QLabel(this);
        listLabel->setObjectName(QLatin1String(kListLabel));
        // Stays hidden until setFileDialogControlText gives it a text.
        listLabel->hide();
        listLabel->setBuddy(findChild<QWidget *>(QStringLiteral("listView")));
        // The label goes first in the frame's box layout, above the list; failing that, it gets a
        // new grid row across all columns.
        auto *frame = findChild<QFrame *>(QStringLiteral("frame"));
        if (auto *box = frame ? qobject_cast<QBoxLayout *>(frame->layout()) : nullptr)
            box->insertWidget(0, listLabel);
        else if (grid)
            grid->addWidget(listLabel, grid->rowCount(), 0, 1, -1);

        auto *help = new QPushButton(tr("&Help"), this);
        help->setObjectName(QLatin1String(kHelpButton));
        // Otherwise Enter could press Help, since push buttons in a dialog are auto-default.
        help->setAutoDefault(false);
        if (auto *buttons = findChild<QDialogButtonBox *>(QStringLiteral("buttonBox")))
            buttons->addButton(help, QDialogButtonBox::HelpRole);
        else if (grid)
            grid->addWidget(help, grid->rowCount(), 2);
        // The button exists even while hidden, so replacing its caption succeeds without
        // OFN_SHOWHELP too.
        help->setVisible(record_.Flags & OFN_SHOWHELP);

        auto *readOnly = new QCheckBox(tr("Open as &read-only"), this);
        readOnly->setObjectName(QLatin1String(kReadOnlyBox));
        readOnly->setChecked(record_.Flags & OFN_READONLY);
        if (grid)
            grid->addWidget(readOnly, grid->rowCount(), 1);
        readOnly->setVisible(!save && !(record_.Flags & OFN_HIDEREADONLY));
    }

    // Flags are read from here again in accept, so a change the hook makes to them while the
    // dialog is up takes effect there.
    OPENFILENAME &record_;
    // In the order of the record's pairs; the filter index is worked out from the position.
    QStringList qtFilters_;
};

// The hook hears WM_INITDIALOG before the dialog is shown, CDN_INITDONE once the loop runs,
// CDN_HELP at each Help click and WM_DESTROY last.
bool runCommonFileDialog(OPENFILENAME &record, bool save)
{
    CommonFileDialog dialog(record, save);
    // Stays null when the flag or the hook is missing, which turns every hook call below into
    // nothing. As a child, the widget is deleted with the dialog.
    QPointer<QWidget> hookDialog;
    if ((record.Flags & OFN_ENABLEHOOK) && record.lpfnHook) {
        hookDialog = new QWidget(&dialog);
        hookDialog->setObjectName(QStringLiteral("hookDialog"));
        hookDialog->hide();
    }
    const auto hook = [&](uint32_t message, uint64_t wParam, int64_t lParam) {
        if (hookDialog)
            record.lpfnHook(hookDialog, message, wParam, lParam);
    };
    const auto notify = [&](uint32_t code) {
        // The header lives on the stack, so the hook may use the pointer only during the call.
        NMHDR header{&dialog, 0, code};
        hook(WM_NOTIFY, 0, int64_t(reinterpret_cast<intptr_t>(&header)));
    };

    // Sent before exec, so the hook can change captions before the user sees them.
    hook(WM_INITDIALOG, 0, int64_t(reinterpret_cast<intptr_t>(&record)));
    if (auto *help = dialog.findChild<QPushButton *>(QLatin1String(kHelpButton)))
        QObject::connect(help, &QPushButton::clicked, &dialog, [&notify] { notify(CDN_HELP); });
    // Runs once the modal loop has started, that is once the dialog is on the screen.
    QTimer::singleShot(0, &dialog, [&notify] { notify(CDN_INITDONE); });

    // Accepting with nothing selected counts as a cancel, and a cancel leaves the file field and
    // filter index alone.
    const bool chosen = dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty();
    if (chosen) {
        record.lpstrFile = dialog.choice();
        record.nFilterIndex = dialog.chosenFilterIndex();
        if (dialog.readOnlyChecked())
            record.Flags |= OFN_READONLY;
        else
            record.Flags &= ~uint32_t(OFN_READONLY);
    }
    // The dialog and its controls still exist here and the record already holds the choice, so the
    // hook can read both.
    hook(WM_DESTROY, 0, 0);
    return chosen;
}

} // namespace

bool GetOpenFileName(OPENFILENAME &record) { return runCommonFileDialog(record, false); }

bool GetSaveFileName(OPENFILENAME &record) { return runCommonFileDialog(record, true); }

bool setFileDialogControlText(QWidget *window, int id, const QString &text)
{
    auto *dialog = qobject_cast<QFileDialog *>(window);
    if (!dialog)
        return false;
    // The added controls are looked up by name because Qt's label call does not know them. A
    // QFileDialog made elsewhere may lack them, and the answer is then false.
    const auto own = [dialog](const char *name) { return dialog->findChild<QWidget *>(QLatin1String(name)); };
    switch (id) {
    case IDOK: dialog->setLabelText(QFileDialog::Accept, text); return true;
    case IDCANCEL: dialog->setLabelText(QFileDialog::Reject, text); return true;
    case stc4: dialog->setLabelText(QFileDialog::LookIn, text); return true;
    case stc3: dialog->setLabelText(QFileDialog::FileName, text); return true;
    case stc2: dialog->setLabelText(QFileDialog::FileType, text); return true;
    case stc1:
        if (auto *label = qobject_cast<QLabel *>(own(kListLabel))) {
            label->setText(text);
            // An empty text hides the label again.
            label->setVisible(!text.isEmpty());
            return true;
        }
        return false;
    case pshHelp:
        if (auto *button = qobject_cast<QPushButton *>(own(kHelpButton))) {
            button->setText(text);
            return true;
        }
        return false;
    case chx1:
        if (auto *box = qobject_cast<QCheckBox *>(own(kReadOnlyBox))) {
            box->setText(text);
            return true;
        }
        return false;
    default: return false;
    }
}

QString qtNameFilter(const QString &description, const QString &patterns)
{
    // "All files" with "*.*" gives "All files (*)".
    return description + QStringLiteral(" (") + qtPatterns(patterns).join(u' ') + u')';
}

bool buildFilterList(ValueArray &list, const Value &patterns, const Value &descriptions)
{
    if (patterns.isText() && descriptions.isText()) {
        // The description goes first, the reverse of the parameters, because the filter block is
        // read as description, then pattern.
        list = {descriptions, patterns};
        return true;
    }
    if (!patterns.isArray() || !descriptions.isArray())
        return false;
    const ValueArray &p = patterns.toArray();
    const ValueArray &d = descriptions.toArray();
    if (p.empty() || p.size() != d.size())
        return false;
    ValueArray rebuilt;
    rebuilt.reserve(p.size() * 2);
    // Patterns "*.txt", "*.doc" with descriptions "Text", "Word" become "Text", "*.txt", "Word",
    // "*.doc".
    for (std::size_t i = 0; i < p.size(); ++i) {
        rebuilt.push_back(d[i]);
        rebuilt.push_back(p[i]);
    }
    list = std::move(rebuilt);
    return true;
}

// ---------------------------------------------------------------------------------------

OPENDIALOG::OPENDIALOG(QWidget *owner, const QString &fileName) { INIT(owner, fileName); }

// The constructor calls this as well, and there a subclass's override is not yet in effect.
// Filters, flags, caption and folder are left alone.
void OPENDIALOG::INIT(QWidget *owner, const QString &fileName)
{
    owner_ = owner;
    fileName_ = fileName.isEmpty() ? QStringLiteral("*.*") : fileName;
}

void OPENDIALOG::SETFILTER(const Value &patterns, const Value &descriptions, int index)
{
    // When the pair is refused the earlier filters stay, but the index is taken either way.
    buildFilterList(filters_, patterns, descriptions);
    // A negative index becomes 0, for which the dialog selects the first filter.
    filterIndex_ = uint32_t(std::max(index, 0));
}

// Clearing OFN_ENABLEHOOK stops the dialog's messages from reaching DISPATCH.
void OPENDIALOG::SETSTYLE(uint32_t flags, bool on)
{
    if (on)
        flags_ |= flags;
    else
        flags_ &= ~flags;
}

bool OPENDIALOG::SHOW()
{
    // The record only points into this block, so it must live until runDialog has returned.
    QByteArray filterBlock;
    for (const Value &v : filters_)
        filterBlock += toCp1252(v.asString()) + '\0';
    // Each text already ends in one NUL; this second one closes the list.
    if (!filterBlock.isEmpty())
        filterBlock += '\0';

    OPENFILENAME record;
    record.hwndOwner = owner_;
    record.lpstrFilter = filterBlock.isEmpty() ? nullptr : filterBlock.constData();
    record.nFilterIndex = filterIndex_;
    record.lpstrFile = fileName_;
    record.lpstrInitialDir = initialDirectory_;
    record.lpstrTitle = caption_;
    record.Flags = flags_;
    // The framework hands its own dialog's messages to DISPATCH, with the dialog itself.
    QPointer<OPENDIALOG> self(this);
    record.lpfnHook = [self](QWidget *hookDialog, uint32_t message, uint64_t wParam, int64_t lParam) -> uintptr_t {
        // The guarded pointer turns null once this object is deleted, and the message is then
        // answered with 0.
        if (!self)
            return 0;
        // The hook gets the hidden child; its parent is the file dialog itself, which
        // setFileDialogControlText needs.
        QWidget *dialog = hookDialog->parentWidget();
        // The event exists only for this call, so DISPATCH must not keep its address.
        EVENT event(dialog, message, wParam, lParam);
        const Value answer = self->DISPATCH(&event, dialog);
        // An answer that is no number counts as 0. Going through a signed type keeps a negative
        // answer such as -1 well defined.
        return answer.isNumber() ? uintptr_t(int64_t(answer.toNumber())) : 0;
    };

    // Cleared before the dialog runs, so a cancel does not leave the previous choice behind.
    chosen_.clear();
    const bool ok = runDialog(record);
    // One file gives one entry; two files give three, the folder and both names. FILENAME tells
    // the cases apart by this count.
    if (ok)
        chosen_ = record.lpstrFile.split(QChar(0), Qt::SkipEmptyParts);
    return ok;
}

Value OPENDIALOG::FILENAME() const
{
    if (chosen_.isEmpty())
        return {};
    if (chosen_.size() == 1)
        return chosen_.first();
    ValueArray names;
    for (const QString &n : chosen_)
        names.emplace_back(n);
    return names;
}

// The base class ignores every message. The answer goes back through the hook, but
// runCommonFileDialog does not use it.
Value OPENDIALOG::DISPATCH(EVENT *, QWidget *) { return 0; }

SAVEASDIALOG::SAVEASDIALOG(QWidget *owner, const QString &fileName) : OPENDIALOG(owner, fileName)
{
    // A file to be saved need not exist yet, so OFN_FILEMUSTEXIST goes. OFN_PATHMUSTEXIST stays
    // from the base class, so accept still refuses a missing folder.
    flags_ = (flags_ & ~uint32_t(OFN_FILEMUSTEXIST)) | OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY;
}

} // namespace platform::gui
