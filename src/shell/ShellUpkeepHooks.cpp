// The shell's data upkeep and Recent selections: each method hands its work to the
// upkeep modules (shell/upkeep), always on the default folder.
#include "editor/Velloras.h"
#include "platform/runtime/Settings.h"
#include "platform/runtime/Value.h"
#include "shell/ErrorHandler.h"
#include "shell/ShellWindow.h"
#include "shell/upkeep/Backup.h"
#include "shell/upkeep/RecentSelections.h"
#include "shell/upkeep/Reindex.h"
#include "shell/upkeep/StartupUpkeep.h"

#include <QMdiArea>

namespace shell {

namespace {

// Opens a card editor for the key inside the shell's area and shows it; it joins the
// child windows, however it was opened (the toolbar stays while any child is left), and
// the recent items are enabled again to suit. Nothing opens when the editor's picker
// was cancelled, its set-up failed (it has said why) or another editor has the layout
// open (that one came to the front).
editor::VELLORAS *openEditor(STANDARDSHELLWINDOW &shell, const upkeep::EditorOpen &open,
                             editor::VELLORAS::SheetEntry entry = editor::VELLORAS::SheetEntry::None)
{
    editor::VELLORAS *card = editor::openCardEditor(shell, shell.mdiArea(), open.key);
    if (!card)
        return nullptr;
    card->openedFromSheet(entry);
    card->show();
    shell.mdiArea()->setActiveSubWindow(card);
    // The area made the editor its current window while it was still loading, hidden:
    // the toolbar shows its font now that its fields are there.
    shell.showFontStateOf(card);
    shell.ACHILDWINDOWS.emplace_back(card);
    shell.SETRECENT();
    return card;
}

editor::VELLORAS::SheetEntry sheetEntry(upkeep::SheetCommand command)
{
    using Entry = editor::VELLORAS::SheetEntry;
    switch (command) {
    case upkeep::SheetCommand::OpenVelloras4: return Entry::FourUp;
    case upkeep::SheetCommand::OpenVelloras6: return Entry::SixUp;
    case upkeep::SheetCommand::OpenVelloras8: return Entry::EightUp;
    case upkeep::SheetCommand::OpenVelloras8A: return Entry::EightUpOnTen;
    }
    return Entry::None;
}

// The sheet commands: the preview popup goes, the 8-up choice is kept for the print
// dialog, and a card editor opens with the layout picker.
void openSheet(STANDARDSHELLWINDOW &shell, QPointer<QWidget> &preview, upkeep::SheetCommand command, const QString &key)
{
    const upkeep::SheetOpen open = upkeep::sheetOpen(command, key.isEmpty() ? platform::Value() : platform::Value(key));
    if (preview) {
        delete preview.data();
        preview = nullptr;
    }
    if (open.l8x10)
        shell.L8X10 = *open.l8x10;
    openEditor(shell, open.editor, sheetEntry(command));
}

// The recent commands: a card editor opens on that layout, without the picker.
void openRecent(STANDARDSHELLWINDOW &shell, int n)
{
    if (const std::optional<upkeep::EditorOpen> open = upkeep::recentOpen(upkeep::recentSelections(), n))
        openEditor(shell, *open);
}

} // namespace

void STANDARDSHELLWINDOW::POSTINIT(QObject *)
{
    // The upkeep ends with the Recent selections (GETLAST5).
    const upkeep::StartupReport report = upkeep::runStartupUpkeep(*this, platform::GetDefault());
    // The damaged files and the unread ones it met and left alone go into the error log,
    // as every error does, and so do the indexes it found out of step with their tables
    // and built again: the user need do nothing, but whoever looks after the folder may
    // want to know.
    if ((!report.damaged.empty() || !report.unread.empty() || !report.indexesRebuilt.empty()) && SetErrorLog()) {
        if (const std::unique_ptr<QFile> log = OPENERRORLOG()) {
            for (const auto *list : {&report.damaged, &report.unread, &report.indexesRebuilt})
                for (const platform::ERROR &e : *list)
                    WRITEERRORREPORT(*log, BUILDERRORMESSAGE(e), e);
        }
    }
}

void STANDARDSHELLWINDOW::GETLAST5()
{
    upkeep::rebuildRecentSelections(*this, platform::GetDefault());
    buildFormatToolbar();
    // The new toolbar starts hidden, with every item enabled and nothing pressed: while
    // an editor is open it is shown at once (a rename in a picker must not take it from
    // under the open editors), the active editor's mode says which of its items can be
    // pressed, and the font state is shown on its boxes and buttons.
    if (auto *editor = qobject_cast<editor::VELLORAS *>(activeChild())) {
        showToolbar();
        editor->showToolbarState();
        SETFONTINFO();
        SETALIGNMENT();
    }
}

void STANDARDSHELLWINDOW::OURDATAWINDOW(const platform::Value &, const platform::Value &)
{
    // A card editor without an open key (it shows its layout picker), opened as every
    // other editor is; a failed set-up has said itself why it cannot open.
    if (editor::VELLORAS *card = openEditor(*this, upkeep::EditorOpen{}))
        card->FORMVIEW();
}

void STANDARDSHELLWINDOW::SETRECENT() { upkeep::setRecent(*this, upkeep::recentSelections()); }

void STANDARDSHELLWINDOW::OPENVELLORAS4(const QString &key) { openSheet(*this, OTSIZE, upkeep::SheetCommand::OpenVelloras4, key); }
void STANDARDSHELLWINDOW::OPENVELLORAS6(const QString &key) { openSheet(*this, OTSIZE, upkeep::SheetCommand::OpenVelloras6, key); }
void STANDARDSHELLWINDOW::OPENVELLORAS8(const QString &key) { openSheet(*this, OTSIZE, upkeep::SheetCommand::OpenVelloras8, key); }
void STANDARDSHELLWINDOW::OPENVELLORAS8A(const QString &key) { openSheet(*this, OTSIZE, upkeep::SheetCommand::OpenVelloras8A, key); }

void STANDARDSHELLWINDOW::openRecentItem(int n) { openRecent(*this, n); }

bool STANDARDSHELLWINDOW::ISCHILDOPEN(const QString &formatFamily) { return upkeep::isChildOpen(childWindows(), formatFamily); }

bool STANDARDSHELLWINDOW::CHILDFOUND(const QString &className)
{
    return upkeep::childFound(childWindows(), className.toLatin1().constData());
}

void STANDARDSHELLWINDOW::SAVEDATAFILES() { upkeep::saveDataFiles(*this, platform::GetDefault()); }
void STANDARDSHELLWINDOW::GETDATAFILES() { upkeep::getDataFiles(*this, platform::GetDefault()); }
void STANDARDSHELLWINDOW::REINDEXFILES() { upkeep::reindexFiles(*this, platform::GetDefault()); }

} // namespace shell
