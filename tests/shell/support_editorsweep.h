#pragma once
// The card editor in the real shell when a table file fails at any step of what the user
// does, for the sweep programs of the shell's tests: each flow (opening a card through the
// layout picker, saving it, saving it under a new name, closing it with Yes to the save
// question, opening another card while one has unsaved typing, renaming and deleting a
// layout in the picker) is run once to count its steps on the layout and format tables,
// then again with each step failing in turn with each fault (an I/O error, a full disk, a
// short read, the file cut, the file removed, a foreign upkeep journal appearing). Every
// run: the program's error handler is never reached, the program goes on, the card's
// typing is still in its editor or saved whole exactly once, the user is told which file
// failed and why, and with the fault lifted the same action succeeds.
//
// An older copy of layout.dbf and layout.dbt is also written back over them in place (as
// a copy made by hand over the shared folder does) before the steps where it means
// something: the flow's first step and each lock it takes before its first write. Two
// copies: one shorter than the table (a single card), and one of the same size with the
// cards in another order. Every card reads back by its name, once, with its own texts;
// what the flow did not change is as the copy holds it; a change not done leaves both
// files as the copy left them; and done again, the action succeeds in the copy.
//
// Then layout.dbt alone from the shorter copy (the memo file older than its table), and
// the data folder replaced (renamed away, a copy put under its name), at the same steps.
// No card reads another's text, in the table or in an editor (a read refused as damaged
// is allowed); a save refused keeps the typing, says so naming the file, and leaves the
// files as the put-back left them (nothing written into the copy under the folder's
// name); once the set is put back together (the whole current set written back, as a
// Restore does), or at once in the folder now under the name, the action succeeds.
#include "card/ObjectDescriptor.h"
#include "data/Layouts.h"
#include "editor/LastOpened.h"
#include "editor/LayoutPicker.h"
#include "editor/Velloras.h"
#include "objects/ObjectControl.h"
#include "platform/db/DbCommands.h"
#include "platform/db/DbFile.h"
#include "platform/db/DbfTable.h"
#include "platform/db/WorkArea.h"
#include "platform/runtime/MessageBox.h"
#include "shell/App.h"
#include "shell/ShellWindow.h"
#include "shell/upkeep/RecentSelections.h"
#include "shell/upkeep/TableWork.h"
#include "support_editor.h"
#include "support_faults.h"
#include "support_program.h"
#include "support_seams.h"
#include "support_shell.h"

#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QtTest>

#include <cerrno>
#include <functional>
#include <map>
#include <optional>

using card::ObjectDescriptor;
using editor::VELLORAS;
using shell::STANDARDSHELLWINDOW;
using shelltest::editorsOf;
using shelltest::settle;
using testsupport::BoxScript;
using testsupport::FaultSweep;
using testsupport::StepFault;

namespace {

const QString kQuestion = QStringLiteral("Changes to Prayer Cards");
const QString kExists = QStringLiteral("Name already exists.");
const QString kDelete = QStringLiteral("Delete selected card.");
const QString kLock = QStringLiteral("Network lock unattainable");
const QString kJournal = QStringLiteral("$upkeep.jnl");
const QStringList kTables = {QStringLiteral("layout.dbf"), QStringLiteral("layout.dbt"), QStringLiteral("formats.dbf")};
const QString kTyped = QStringLiteral("Typed before the table failed");

enum class Flow { Open, Save, SaveAs, CloseWithYes, OpenAnother, Rename, Delete };

// Two layouts of PC01, Alpha the newer, each with its own text in a rotatable text field.
struct Folder : testsupport::EditorFolder
{
    Folder()
    {
        shell::applyStartSettings(dir.path());
        for (const auto &[name, stamp] : {std::pair{"Alpha", "2024010210:00:00"}, {"Beta", "2024010110:00:00"}})
            testsupport::addLayout(QStringLiteral("PC01"), QString::fromLatin1(name), QString::fromLatin1(stamp),
                                   {{1, ObjectDescriptor::newRotatableText(10, 20, QLatin1Char('R')).text(),
                                     QStringLiteral("text of ") + QString::fromLatin1(name)}});
    }
};

std::map<QString, QByteArray> snapshot(const QString &folder)
{
    std::map<QString, QByteArray> files;
    for (const QString &name : kTables) {
        QFile f(QDir(folder).filePath(name));
        if (f.open(QIODevice::ReadOnly))
            files[name] = f.readAll();
    }
    return files;
}

// The tables as they were, written back into the files still there (an editor that has
// them open reads them again), and made again where one was removed; a journal goes.
void restore(const QString &folder, const std::map<QString, QByteArray> &files)
{
    QFile::remove(QDir(folder).filePath(kJournal));
    for (const auto &[name, bytes] : files) {
        QFile f(QDir(folder).filePath(name));
        if (!f.open(QIODevice::ReadWrite) || !f.resize(0) || f.write(bytes) != bytes.size())
            QFAIL(qPrintable(QStringLiteral("%1 could not be put back").arg(name)));
    }
}

// The text of slot 1 of every layout of PC01 with that name, as another program reads the
// table (without texts: the name of each); none when the table cannot be read.
std::optional<QStringList> storedTexts(const QString &folder, const QString &name, bool texts = true)
{
    testsupport::ErrorLog quiet;
    // Read as it lies, whatever journal the run left beside it.
    const platform::ScopedHook<platform::db::DbfTable::SwapCheck> noSwaps(platform::db::DbfTable::swapCheckHook(), nullptr);
    QStringList found;
    try {
        platform::db::WorkArea a;
        a.open(QDir(folder).filePath(QStringLiteral("layout.dbf")), true, true);
        if (!a.isOpen() || !quiet.errors.empty())
            return std::nullopt;
        for (a.goTop(); !a.eof(); a.skip(1)) {
            if (!a.deleted() && a.fieldGet(u"FOID").toText().trimmed() == QLatin1String("PC01")
                && a.fieldGet(u"LODE").toText().trimmed() == name)
                found << (texts ? a.fieldGet(u"OT1").toText() : name);
        }
        a.close();
    } catch (const platform::ERROR &) {
        return std::nullopt;
    }
    if (!quiet.errors.empty())
        return std::nullopt;
    return found;
}

// The record of the first card of PC01 with that name; 0 when there is none or the table
// cannot be read.
uint32_t storedRecord(const QString &folder, const QString &name)
{
    testsupport::ErrorLog quiet;
    const platform::ScopedHook<platform::db::DbfTable::SwapCheck> noSwaps(platform::db::DbfTable::swapCheckHook(),
                                                                          nullptr);
    try {
        platform::db::WorkArea a;
        a.open(QDir(folder).filePath(QStringLiteral("layout.dbf")), true, true);
        for (a.goTop(); a.isOpen() && !a.eof(); a.skip(1)) {
            if (!a.deleted() && a.fieldGet(u"FOID").toText().trimmed() == QLatin1String("PC01")
                && a.fieldGet(u"LODE").toText().trimmed() == name)
                return a.recNo();
        }
    } catch (const platform::ERROR &) {
    }
    return 0;
}

using Files = std::vector<std::pair<QString, QByteArray>>;
// Each card's texts of slot 1 by its name, a card met twice listed twice.
using Cards = std::map<QString, QStringList>;

const QStringList kLayoutFiles = {QStringLiteral("layout.dbf"), QStringLiteral("layout.dbt")};

// Every card of PC01 the table holds, as another program reads it; none when the table
// cannot be read.
std::optional<Cards> storedCards(const QString &folder)
{
    testsupport::ErrorLog quiet;
    const platform::ScopedHook<platform::db::DbfTable::SwapCheck> noSwaps(platform::db::DbfTable::swapCheckHook(),
                                                                          nullptr);
    Cards cards;
    try {
        platform::db::WorkArea a;
        a.open(QDir(folder).filePath(QStringLiteral("layout.dbf")), true, true);
        if (!a.isOpen() || !quiet.errors.empty())
            return std::nullopt;
        for (a.goTop(); !a.eof(); a.skip(1)) {
            if (!a.deleted() && a.fieldGet(u"FOID").toText().trimmed() == QLatin1String("PC01"))
                cards[a.fieldGet(u"LODE").toText().trimmed()] << a.fieldGet(u"OT1").toText();
        }
        a.close();
    } catch (const platform::ERROR &) {
        return std::nullopt;
    }
    if (!quiet.errors.empty())
        return std::nullopt;
    return cards;
}

QString describe(const std::optional<Cards> &cards)
{
    if (!cards)
        return QStringLiteral("(unreadable)");
    QStringList all;
    for (const auto &[name, texts] : *cards)
        all << name + QStringLiteral(": ") + texts.join(QLatin1String(" | "));
    return QLatin1Char('{') + all.join(QLatin1String("; ")) + QLatin1Char('}');
}

// An older copy of the layout table: its files' bytes and the cards it holds.
struct OlderCopy
{
    QString name;
    Files files;
    Cards cards;
    // Only the memo file of the copy, put back over the table's own.
    bool memoAlone = false;
};

// Every card of PC01 the table of folder holds whose slot 1 reads another card's text:
// each reads its own, the typing where it was saved, or its read is refused as damaged.
// A memo file put back alone may hand a record the text the copy's record of that number
// had (putBack, by record number): that is the put-back's doing, which no read can tell,
// and what the program must not add to.
QString readsAnother(const QString &folder, const std::map<uint32_t, QString> &putBack = {})
{
    const platform::ScopedHook<platform::db::DbfTable::SwapCheck> noSwaps(platform::db::DbfTable::swapCheckHook(),
                                                                          nullptr);
    QStringList wrong;
    platform::db::WorkArea a;
    try {
        testsupport::ErrorLog quiet;
        a.open(QDir(folder).filePath(QStringLiteral("layout.dbf")), true, true);
        if (!a.isOpen() || !quiet.errors.empty())
            return QString(); // unreadable as a whole: no card reads anything
    } catch (const platform::ERROR &) {
        return QString();
    }
    for (uint32_t n = 1; n <= a.recCount(); ++n) {
        testsupport::ErrorLog quiet;
        try {
            a.goTo(n);
            if (a.deleted() || a.fieldGet(u"FOID").toText().trimmed() != QLatin1String("PC01"))
                continue;
            const QString name = a.fieldGet(u"LODE").toText().trimmed();
            const QString text = a.fieldGet(u"OT1").toText();
            const bool own = text == QStringLiteral("text of ") + name || (putBack.count(n) && putBack.at(n) == text)
                             || (name == QLatin1String("Gamma") && text == QLatin1String("text of Beta"))
                             || (text == kTyped && name.startsWith(QLatin1String("Alpha")));
            if (quiet.errors.empty() && !own)
                wrong << QStringLiteral("%1 reads \"%2\"").arg(name, text.left(60));
        } catch (const platform::ERROR &) {
        }
    }
    return wrong.join(QStringLiteral("; "));
}

// A copy of the layout table holding the named cards in that order, each with its own
// text, made in the folder and the folder's own files then written back.
OlderCopy makeOlderCopy(const QString &folder, const QString &name, const QStringList &names)
{
    const Files now = testsupport::snapshotFiles(folder, kLayoutFiles);
    data::LAYOUTS::createTable(QDir(folder).filePath(kLayoutFiles.front()));
    OlderCopy copy{name, {}, {}};
    for (const QString &card : names) {
        const QString text = QStringLiteral("text of ") + card;
        testsupport::addLayout(QStringLiteral("PC01"), card,
                               card == QLatin1String("Alpha") ? QStringLiteral("2024010210:00:00")
                                                              : QStringLiteral("2024010110:00:00"),
                               {{1, ObjectDescriptor::newRotatableText(10, 20, QLatin1Char('R')).text(), text}});
        copy.cards[card] << text;
    }
    copy.files = testsupport::snapshotFiles(folder, kLayoutFiles);
    for (const auto &[path, bytes] : now)
        testsupport::writeInPlace(path, bytes);
    return copy;
}

void type(VELLORAS &e)
{
    objects::ObjectControl *field = e.ALAYOUT()[1].control();
    QVERIFY(field);
    field->setContent(kTyped);
    e.document().setContent(1, field->content());
    QVERIFY(e.LCHANGE());
}

VELLORAS *editorOf(STANDARDSHELLWINDOW &shell, const QString &name)
{
    for (VELLORAS *e : editorsOf(shell))
        if (e->CLAYOUT().trimmed() == name)
            return e;
    return nullptr;
}

// The slot of the Recent selections that holds the layout; 0 when none does.
int recentSlot(const QString &name)
{
    const shell::upkeep::RecentList &recent = shell::upkeep::recentSelections();
    for (size_t i = 0; i < recent.size(); ++i)
        if (recent[i].lode.trimmed() == name)
            return int(i) + 1;
    return 0;
}

// Whether a box told of a failed table file: it names the file (a full disk: the data
// folder whose disk has no room) and why.
bool toldOfFile(const BoxScript &boxes, const QString &folder)
{
    for (const platform::MessageBoxRequest &box : boxes.boxes) {
        if (box.caption == kLock || box.caption == kQuestion || box.caption == kExists || box.caption == kDelete)
            continue;
        // A file another workstation holds is told by what the user knows it as.
        const bool named = std::any_of(kTables.begin(), kTables.end(),
                                       [&](const QString &t) { return box.text.contains(t, Qt::CaseInsensitive); })
                           || box.text.contains(QLatin1String("card layouts")) || box.text.contains(QLatin1String("sheet formats"))
                           || (box.text.contains(QLatin1String("no room left")) && box.text.contains(QDir::toNativeSeparators(folder)));
        const bool why = box.text.contains(QLatin1String("damaged")) || box.text.contains(QLatin1String("What went wrong"))
                         || box.text.contains(QLatin1String("no room left")) || box.text.contains(QLatin1String("in use"))
                         || box.text.contains(QLatin1String("writing to the data file"))
                         || box.text.contains(QLatin1String("read-only"))
                         || box.text.contains(QLatin1String("no longer belongs with it"));
        if (named && why)
            return true;
    }
    return false;
}

class Sweep
{
public:
    Sweep(STANDARDSHELLWINDOW &shell, const QString &folder, Flow flow) : shell_(shell), folder_(folder), flow_(flow)
    {
        dialogs_.picker = [this](editor::SELECTLAYOUT &p) {
            if (pickerAction_)
                std::exchange(pickerAction_, nullptr)(p);
        };
        boxes_.answer(kExists, {platform::BOXREPLYOK});
        boxes_.answer(kDelete, {platform::BOXREPLYOK});
        boxes_.answer(kQuestion, {platform::BOXREPLYYES});
        files_ = snapshot(folder);
        // The shorter copy lacks a card: the one saved (made before it was added), or the
        // one opened through the picker, whose copy lacks the later card.
        const QString kept = flow == Flow::Open ? QStringLiteral("Alpha") : QStringLiteral("Beta");
        copies_ = {makeOlderCopy(folder, QStringLiteral("shorter"), {kept}),
                   makeOlderCopy(folder, QStringLiteral("in another order"),
                                 {QStringLiteral("Beta"), QStringLiteral("Alpha")})};
        // The memo file of the shorter copy alone: the table and its other files are newer.
        OlderCopy memo = copies_.front();
        memo.name = QStringLiteral("layout.dbt alone from the shorter copy");
        memo.memoAlone = true;
        std::erase_if(memo.files, [](const auto &file) { return !file.first.endsWith(QLatin1String("layout.dbt")); });
        copies_.push_back(std::move(memo));
    }

    // The older copies a run may write back (run()'s copy is an index into them).
    size_t olderCopies() const { return copies_.size(); }

    // The steps the flow takes on the tables when nothing fails; the flow must succeed.
    int count()
    {
        prepare();
        FaultSweep sweep(kTables);
        act();
        const int steps = sweep.steps();
        // The flow's last write: after it a cut or removed file is damage done to work
        // that was already whole.
        stepKinds_.clear();
        firstWrite_ = 0;
        for (const QString &line : sweep.log()) {
            stepKinds_ << line.section(QLatin1Char(' '), 1, 1);
            if (line.contains(QLatin1String(". WRITE of ")) || line.contains(QLatin1String(". SYNC of "))
                || line.contains(QLatin1String(". TRUNCATE of "))) {
                lastWrite_ = line.section(QLatin1Char('.'), 0, 0).toInt();
                if (!firstWrite_)
                    firstWrite_ = lastWrite_;
            }
        }
        const QString wrong = succeeded();
        if (!wrong.isEmpty())
            failures << QStringLiteral("without a fault: ") + wrong;
        finish();
        return steps;
    }

    // Whether failing step n with the fault is a run of its own. The seam makes some
    // the same as another: a full disk fails a step that writes nothing as an I/O error
    // does, a short read leaves every step but a read alone, and a journal that appears
    // is first met by the next open (one appearing after the last open meets nothing).
    // An older copy is put back where it means something: before the flow's first step
    // (files put back while it was idle), and before each lock it takes until its first
    // write (between what it read and what it writes under the lock). Written back later,
    // it undoes work already done, as any copy over the files would.
    bool distinct(int n, StepFault fault) const
    {
        const QString kind = n >= 1 && n <= stepKinds_.size() ? stepKinds_[n - 1] : QString();
        switch (fault) {
        case StepFault::DiskFull:
            return kind == QLatin1String("WRITE") || kind == QLatin1String("SYNC") || kind == QLatin1String("TRUNCATE");
        case StepFault::ShortRead:
            return kind == QLatin1String("READ");
        case StepFault::Journal:
            return kind == QLatin1String("OPEN");
        case StepFault::OlderCopy:
        case StepFault::FolderReplaced:
            return n == 1 || (kind == QLatin1String("LOCK") && (!firstWrite_ || n < firstWrite_));
        case StepFault::IoError:
        case StepFault::Cut:
        case StepFault::Removed:
            break;
        }
        return true;
    }

    // One run with step n failing with the fault; an older copy written back is
    // copies_[copy].
    void run(int n, StepFault fault, size_t copy = 0)
    {
        const bool older = fault == StepFault::OlderCopy && !copies_.at(copy).memoAlone;
        const bool apart = (fault == StepFault::OlderCopy && copies_.at(copy).memoAlone) || fault == StepFault::FolderReplaced;
        olderCopy_ = fault == StepFault::OlderCopy ? &copies_.at(copy) : nullptr;
        const QString row = QStringLiteral("step %1, %2").arg(n).arg(testsupport::stepFaultName(fault))
                            + (olderCopy_ ? QStringLiteral(" (%1)").arg(olderCopy_->name) : QString());
        prepare();
        shelltest::ProgramErrorHandler handler;
        boxes_.boxes.clear();
        QString firedAt;
        // The files as the put-back leaves them: a change not made leaves them so.
        Files left = testsupport::snapshotFiles(folder_, kLayoutFiles);
        QString away;
        {
            FaultSweep sweep(kTables);
            if (olderCopy_)
                sweep.setOlderCopy(olderCopy_->files);
            sweep.failAt(n, fault);
            act();
            firedAt = sweep.fired() ? sweep.firedAt() : QStringLiteral("(not reached)");
            away = sweep.replacedFolder();
            for (auto &[path, bytes] : left) {
                const QString name = QFileInfo(path).fileName();
                if (fault == StepFault::FolderReplaced)
                    bytes = sweep.folderCopy().count(name) ? sweep.folderCopy().at(name) : QByteArray("(none)");
                else if (olderCopy_ && olderCopy_->memoAlone && name == QLatin1String("layout.dbt"))
                    bytes = olderCopy_->files.front().second;
            }
        }
        const auto removeAway = qScopeGuard([&] {
            if (!away.isEmpty())
                QDir(away).removeRecursively();
        });
        QString said;
        for (const platform::MessageBoxRequest &box : boxes_.boxes)
            said += QStringLiteral(" [%1: %2]").arg(box.caption, box.text.left(120).simplified());
        const QString where = row + QStringLiteral(" (") + firedAt + QStringLiteral(")") + said + QStringLiteral(": ");
        if (!handler.untouched()) {
            QString what;
            for (const shell::ErrorBoxRequest &box : handler.errorBoxes)
                what += QStringLiteral(" [") + box.text.left(160).simplified() + QLatin1Char(']');
            failures << where + QStringLiteral("the error handler was reached") + what;
        }
        const bool underFoot = fault == StepFault::Cut || fault == StepFault::Removed;
        damagedAfter_ = underFoot && n > lastWrite_;
        if (const QString wrong = keptOrDone(); !wrong.isEmpty())
            failures << where + wrong;
        if (older) {
            if (const QString wrong = asTheCopy(); !wrong.isEmpty())
                failures << where + wrong;
        }
        if (apart) {
            if (fault == StepFault::FolderReplaced && away.isEmpty())
                failures << where + QStringLiteral("the folder was not replaced");
            if (const QString wrong = readsAnother(folder_, putBackTexts()); !wrong.isEmpty())
                failures << where + wrong;
            if (!changeDone() && testsupport::snapshotFiles(folder_, kLayoutFiles) != left)
                failures << where + QStringLiteral("not done, yet the files are not as the put-back left them");
            // The set put back together, as a Restore writes it; a folder replaced is
            // the one the next action works on.
            if (fault != StepFault::FolderReplaced)
                restore(folder_, files_);
        }
        // Lifted: the journal goes; a cut or removed file comes back from the backup the
        // user keeps, as it was before the run, undoing any work the run did.
        QFile::remove(QDir(folder_).filePath(kJournal));
        if (underFoot)
            restore(folder_, files_);
        boxes_.boxes.clear();
        // A card saved and closed before its file was cut or removed has no editor left
        // to save it again.
        if (flow_ == Flow::CloseWithYes && !first_ && underFoot) {
            finish();
            return;
        }
        again();
        // Also where the file was cut once the save had written it and the backup was
        // then copied back into the same file, shorter than the editor's open knew it:
        // the backup is whole, and the next save writes into it.
        QString wrong = succeeded();
        if (wrong.isEmpty() && older)
            wrong = asTheCopy();
        if (wrong.isEmpty() && apart)
            wrong = readsAnother(folder_);
        if (!wrong.isEmpty())
            failures << where + QStringLiteral("with the fault lifted: ") + wrong;
        olderCopy_ = nullptr;
        finish();
    }

    QStringList failures;

private:
    static inline const QString kReportedSaved = QStringLiteral("reported saved");
    // A text read from a file cut short under the reader, shown as if whole.
    static inline const QString kShownCut = QStringLiteral("shown as read from a cut file");

    // The editors and typing the flow starts from.
    void prepare()
    {
        restore(folder_, files_);
        // A record lock refused: tried once more, then the card is viewed, not edited.
        // (Under an older copy an editor's lock may be on a record that now holds
        // another card.)
        boxes_.answer(kLock, {platform::BOXREPLYRETRY, platform::BOXREPLYCANCEL});
        editor::setLastOpened(QString(), QString());
        // A run that saved or renamed changed the Recent selections; the table is back as
        // it was, and so is the list the recent commands open from.
        if (recentSlot(QStringLiteral("Alpha")) != 1 || recentSlot(QStringLiteral("Beta")) != 2) {
            shell::upkeep::RecentList recent;
            recent[0] = {QStringLiteral("PC01"), QStringLiteral("Alpha")};
            recent[1] = {QStringLiteral("PC01"), QStringLiteral("Beta")};
            shell::upkeep::setRecentSelections(recent);
        }
        outcome_ = false;
        switch (flow_) {
        case Flow::Open:
        case Flow::Rename:
        case Flow::Delete:
            break;
        case Flow::Save:
        case Flow::SaveAs:
        case Flow::CloseWithYes:
        case Flow::OpenAnother:
            shell_.openRecentItem(recentSlot(QStringLiteral("Alpha")));
            first_ = editorOf(shell_, QStringLiteral("Alpha"));
            if (first_)
                type(*first_);
            break;
        }
    }

    void act()
    {
        switch (flow_) {
        case Flow::Open:
            pickerAction_ = [](editor::SELECTLAYOUT &p) {
                if (editor::FINDITEMCS(*p.LISTBOX1, QStringLiteral("Alpha")))
                    p.PUSHBUTTON1->click();
            };
            shell_.OPENVELLORAS8(QString());
            break;
        case Flow::Save:
        case Flow::SaveAs:
            dialogs_.saveNames = {flow_ == Flow::Save ? QStringLiteral("Alpha") : QStringLiteral("Alpha copy")};
            outcome_ = first_ && first_->SAVE();
            break;
        case Flow::CloseWithYes:
            dialogs_.saveNames = {QStringLiteral("Alpha")};
            if (first_)
                first_->close();
            settle();
            break;
        case Flow::OpenAnother:
            shell_.openRecentItem(recentSlot(QStringLiteral("Beta")));
            break;
        case Flow::Rename:
        case Flow::Delete:
            pickerAction_ = [this](editor::SELECTLAYOUT &p) {
                if (!editor::FINDITEMCS(*p.LISTBOX1, QStringLiteral("Beta")))
                    return;
                if (flow_ == Flow::Rename) {
                    dialogs_.renameNames = {QStringLiteral("Gamma")};
                    p.PUSHBUTTON2->click();
                } else {
                    p.PUSHBUTTON3->click();
                }
                p.PUSHBUTTON4->click();
            };
            shell_.OPENVELLORAS8(QString());
            break;
        }
        settle();
    }

    // The same action once more, the fault lifted, where the run did not do it.
    void again()
    {
        switch (flow_) {
        case Flow::Save:
        case Flow::SaveAs:
        case Flow::CloseWithYes:
            if (!first_) // closed, so saved: the run did it
                return;
            // The run's own save may have been done (or undone by the backup): the typing
            // is saved again.
            if (!first_->LCHANGE())
                type(*first_);
            act();
            return;
        case Flow::Open:
        case Flow::OpenAnother: {
            // A card shown from the cut file is closed and opened again from the backup.
            const QString name = flow_ == Flow::Open ? QStringLiteral("Alpha") : QStringLiteral("Beta");
            if (VELLORAS *e = editorOf(shell_, name); e && e->ALAYOUT()[1].content != QStringLiteral("text of ") + name) {
                e->close();
                settle();
            }
            if (!editorOf(shell_, name))
                act();
            return;
        }
        case Flow::Rename:
        case Flow::Delete: {
            const std::optional<QStringList> beta = storedTexts(folder_, QStringLiteral("Beta"), false);
            if (!beta || !beta->isEmpty())
                act();
            return;
        }
        }
    }

    // After a faulty run: the work is kept in the editor or done whole exactly once, and
    // a failure was told.
    QString keptOrDone()
    {
        const bool told = toldOfFile(boxes_, folder_);
        switch (flow_) {
        case Flow::Save:
        case Flow::SaveAs:
        case Flow::CloseWithYes: {
            if (flow_ == Flow::CloseWithYes ? first_.isNull() : outcome_) {
                // Saved whole before the file was cut or removed: the damage is the
                // fault's own, and no save could have kept it off.
                if (damagedAfter_)
                    return QString();
                const QString name = flow_ == Flow::SaveAs ? QStringLiteral("Alpha copy") : QStringLiteral("Alpha");
                const std::optional<QStringList> texts = storedTexts(folder_, name);
                if (!texts)
                    return kReportedSaved + QStringLiteral(", but the layout table cannot be read");
                if (*texts != QStringList{kTyped})
                    return kReportedSaved + QStringLiteral(", but %1 holds %2").arg(name, texts->join(QLatin1String(" | ")));
                return holdsItsRecord(name);
            }
            if (!first_)
                return QStringLiteral("the editor went without saving");
            if (!first_->LCHANGE() || first_->ALAYOUT()[1].content != kTyped)
                return QStringLiteral("the typing is no longer in the editor");
            if (!told)
                return QStringLiteral("not saved, and nobody was told which file and why");
            return QString();
        }
        case Flow::Open:
            if (!editorOf(shell_, QStringLiteral("Alpha")) && !told)
                return QStringLiteral("the card did not open, and nobody was told which file and why");
            if (VELLORAS *e = editorOf(shell_, QStringLiteral("Alpha")); e && e->ALAYOUT()[1].content != QLatin1String("text of Alpha"))
                return kShownCut + QStringLiteral(": \"%1\"").arg(e->ALAYOUT()[1].content.left(60));
            return QString();
        case Flow::OpenAnother:
            if (!first_)
                return QStringLiteral("the first card's editor went");
            if (!first_->LCHANGE() || first_->ALAYOUT()[1].content != kTyped)
                return QStringLiteral("the first card's typing is lost");
            if (!editorOf(shell_, QStringLiteral("Beta")) && !told)
                return QStringLiteral("the card did not open, and nobody was told which file and why");
            if (VELLORAS *e = editorOf(shell_, QStringLiteral("Beta")); e && e->ALAYOUT()[1].content != QLatin1String("text of Beta"))
                return kShownCut + QStringLiteral(": \"%1\"").arg(e->ALAYOUT()[1].content.left(60));
            return QString();
        case Flow::Rename:
        case Flow::Delete: {
            const std::optional<QStringList> beta = storedTexts(folder_, QStringLiteral("Beta"), false);
            const std::optional<QStringList> gamma = storedTexts(folder_, QStringLiteral("Gamma"), false);
            if (damagedAfter_ && (!beta || !gamma))
                return QString(); // done before the file was cut or removed
            if (!beta || !gamma)
                return told ? QString() : QStringLiteral("the table cannot be read, and nobody was told");
            const int copies = int(beta->size() + gamma->size());
            const int expectedDone = flow_ == Flow::Rename ? 1 : 0;
            if (copies != 1 && copies != expectedDone)
                return QStringLiteral("Beta %1 times, Gamma %2 times").arg(beta->size()).arg(gamma->size());
            if (beta->size() == 1 && !told)
                return QStringLiteral("not done, and nobody was told which file and why");
            return QString();
        }
        }
        return QString();
    }

    // What a memo file put back alone hands the table's records: the copy's text of each
    // record number (the shorter copy holds one card, its record 1).
    std::map<uint32_t, QString> putBackTexts() const
    {
        std::map<uint32_t, QString> texts;
        if (olderCopy_ && olderCopy_->memoAlone) {
            uint32_t n = 0;
            for (const auto &[name, cardTexts] : olderCopy_->cards)
                texts[++n] = cardTexts.value(0);
        }
        return texts;
    }

    // Whether the flow's change was made (or, for an open, whether there is none to make).
    bool changeDone() const
    {
        switch (flow_) {
        case Flow::Save:
        case Flow::SaveAs:
        case Flow::CloseWithYes:
            return first_.isNull() || !first_->LCHANGE();
        case Flow::Rename:
        case Flow::Delete: {
            const std::optional<QStringList> beta = storedTexts(folder_, QStringLiteral("Beta"), false);
            return beta && beta->isEmpty();
        }
        case Flow::Open:
        case Flow::OpenAnother:
            break;
        }
        return false;
    }

    // After an older copy was written back: every card of the table is as the copy holds
    // it but for the flow's own work, where that was done (each card once, with its own
    // texts: never another's, nor a text of a table's other set of files); where it was
    // not, both files are as the copy left them.
    QString asTheCopy()
    {
        Cards expected = olderCopy_->cards;
        bool done = false;
        switch (flow_) {
        case Flow::Save:
        case Flow::CloseWithYes:
            done = first_.isNull() || !first_->LCHANGE();
            if (done)
                expected[QStringLiteral("Alpha")] = QStringList{kTyped};
            break;
        case Flow::SaveAs:
            done = first_.isNull() || !first_->LCHANGE();
            if (done)
                expected[QStringLiteral("Alpha copy")] = QStringList{kTyped};
            break;
        case Flow::Rename:
        case Flow::Delete: {
            const std::optional<QStringList> beta = storedTexts(folder_, QStringLiteral("Beta"), false);
            done = beta && beta->isEmpty();
            if (done) {
                if (flow_ == Flow::Rename)
                    expected[QStringLiteral("Gamma")] = expected[QStringLiteral("Beta")];
                expected.erase(QStringLiteral("Beta"));
            }
            break;
        }
        case Flow::Open:
        case Flow::OpenAnother:
            break;
        }
        const std::optional<Cards> cards = storedCards(folder_);
        if (!cards || *cards != expected)
            return QStringLiteral("the copy's cards %1 became %2").arg(describe(olderCopy_->cards), describe(cards));
        if (!done && testsupport::snapshotFiles(folder_, kLayoutFiles) != olderCopy_->files)
            return QStringLiteral("not done, yet the files are no longer as the copy left them");
        return QString();
    }

    // An editor that saved its card goes on holding the record it wrote, and the one
    // the table holds it by.
    QString holdsItsRecord(const QString &name) const
    {
        if (!first_)
            return QString();
        const uint32_t record = storedRecord(folder_, name);
        data::LAYOUTS *server = first_->OLSV();
        if (first_->lockedRecord() != record || !server || !server->area().table().isRecordLocked(record))
            return QStringLiteral("saved as record %1, but the editor holds record %2")
                .arg(record)
                .arg(first_->lockedRecord());
        return QString();
    }

    // The action's work is done.
    QString succeeded()
    {
        switch (flow_) {
        case Flow::Save:
        case Flow::SaveAs:
        case Flow::CloseWithYes: {
            const QString name = flow_ == Flow::SaveAs ? QStringLiteral("Alpha copy") : QStringLiteral("Alpha");
            const std::optional<QStringList> texts = storedTexts(folder_, name);
            if (!texts || *texts != QStringList{kTyped})
                return QStringLiteral("%1 holds %2").arg(name, texts ? texts->join(QLatin1String(" | ")) : QStringLiteral("(unreadable)"));
            if (flow_ == Flow::CloseWithYes && first_)
                return QStringLiteral("the editor is still open");
            if (flow_ != Flow::CloseWithYes && (!first_ || first_->LCHANGE()))
                return QStringLiteral("the editor still has unsaved changes");
            if (const QString wrong = holdsItsRecord(name); !wrong.isEmpty())
                return wrong;
            if (!boxes_.boxes.empty() && toldOfFile(boxes_, folder_))
                return QStringLiteral("a failure was told: ") + boxes_.boxes.back().text.left(200);
            return QString();
        }
        case Flow::Open: {
            VELLORAS *e = editorOf(shell_, QStringLiteral("Alpha"));
            if (!e)
                return QStringLiteral("Alpha did not open");
            if (e->ALAYOUT()[1].content != QLatin1String("text of Alpha"))
                return QStringLiteral("Alpha opened with \"%1\"").arg(e->ALAYOUT()[1].content.left(60));
            return QString();
        }
        case Flow::OpenAnother: {
            VELLORAS *e = editorOf(shell_, QStringLiteral("Beta"));
            if (!e)
                return QStringLiteral("Beta did not open");
            if (e->ALAYOUT()[1].content != QLatin1String("text of Beta"))
                return QStringLiteral("Beta opened with \"%1\"").arg(e->ALAYOUT()[1].content.left(60));
            if (!first_ || first_->ALAYOUT()[1].content != kTyped)
                return QStringLiteral("the first card's typing is lost");
            return QString();
        }
        case Flow::Rename:
        case Flow::Delete: {
            const std::optional<QStringList> beta = storedTexts(folder_, QStringLiteral("Beta"), false);
            const std::optional<QStringList> gamma = storedTexts(folder_, QStringLiteral("Gamma"), false);
            const int wanted = flow_ == Flow::Rename ? 1 : 0;
            if (!beta || !gamma || !beta->isEmpty() || gamma->size() != wanted)
                return QStringLiteral("Beta and Gamma not as they should be");
            return QString();
        }
        }
        return QString();
    }

    // Every editor goes, its changes dropped, and the tables are as they were.
    void finish()
    {
        boxes_.answer(kQuestion, {platform::BOXREPLYNO});
        for (VELLORAS *e : editorsOf(shell_))
            e->close();
        settle();
        boxes_.answer(kQuestion, {platform::BOXREPLYYES});
        first_ = nullptr;
        if (!editorsOf(shell_).isEmpty())
            failures << QStringLiteral("an editor would not close");
    }

    STANDARDSHELLWINDOW &shell_;
    QString folder_;
    Flow flow_;
    std::map<QString, QByteArray> files_;
    BoxScript boxes_;
    testsupport::DialogScript dialogs_;
    std::function<void(editor::SELECTLAYOUT &)> pickerAction_;
    QPointer<VELLORAS> first_;
    bool outcome_ = false;
    int lastWrite_ = 0;
    QStringList stepKinds_; // OPEN, READ, WRITE, ... of each step counted
    bool damagedAfter_ = false;
    int firstWrite_ = 0; // the flow's first write (0: none)
    std::vector<OlderCopy> copies_;
    const OlderCopy *olderCopy_ = nullptr; // written back in the running run
};



// Sweeps one flow over a shell of its own on the folder of layouts.
void sweepFlow(Flow flow)
{
    Folder folder;
    auto shell = shelltest::showShell(QSize(1000, 800));
    Sweep sweep(*shell, folder.dir.path(), flow);
    const int steps = sweep.count();
    QVERIFY2(sweep.failures.isEmpty(), qPrintable(sweep.failures.join(QLatin1Char('\n'))));
    QVERIFY(steps > 0);
    int runs = 0;
    for (int n = 1; n <= steps; ++n) {
        for (StepFault fault : testsupport::allStepFaults())
            if (sweep.distinct(n, fault)) {
                sweep.run(n, fault);
                ++runs;
            }
        if (sweep.distinct(n, StepFault::OlderCopy))
            for (size_t copy = 0; copy < sweep.olderCopies(); ++copy) {
                sweep.run(n, StepFault::OlderCopy, copy);
                ++runs;
            }
        if (sweep.distinct(n, StepFault::FolderReplaced)) {
            sweep.run(n, StepFault::FolderReplaced);
            ++runs;
        }
    }
    // The failing runs one to a line, in one warning: a check's message is cut short.
    if (!sweep.failures.isEmpty())
        qWarning("%s", qPrintable(sweep.failures.join(QLatin1Char('\n'))));
    QVERIFY2(sweep.failures.isEmpty(), qPrintable(QStringLiteral("%1 of %2 runs failed").arg(sweep.failures.size()).arg(runs)));
}

} // namespace

Q_DECLARE_METATYPE(Flow)
