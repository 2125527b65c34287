#pragma once
// Every table step of every flow a user takes in the prayer windows, failed in turn: the
// prayer manager (open, choose, new, edit, save, delete, close with Yes), the prayer
// picker (open, new, Select and Return, delete) and Print Prayers. Each flow is run once
// to count its steps on prayers.dbf, prayers.dbt and prname.ntx, then again from the
// same small data folder with each step meeting each fault: an I/O error, a full disk, a
// short read, the file cut, the file removed, a journal of another workstation's upkeep
// that cannot be used. In every run the program's error handler is never reached, the
// window goes on, a prayer typed is still in the window or saved whole and once, no
// prayer without a title is left, a failure is told in a box that names the file, and
// once the fault is put right the same action succeeds.
//
// Then an older copy of the three files is written back over them in place (the same
// files, the copy's bytes) just before the flow's first step, its first lock and the
// table's lock its first write takes: a copy shorter than the table (Beta alone: without the prayer edited or
// deleted, Alpha, and without the later one, Gamma), and one of the same size from
// before a reindex that moved the records (Alpha, Gamma, Beta). In every run the error
// handler is never reached, a prayer typed is still in the window or saved; the prayer
// the flow changes is there once with the change, or the files are as the copy left
// them and the user was told; no other prayer differs from the copy; and a change not
// made the first time is made by the same action taken again, on the prayer of that
// title (a new one where the copy has none).
//
// Then one file of the set older than the others (the memo file alone from the shorter
// copy, the index alone from the one before a reindex), and the data folder replaced
// (renamed away, a copy put under its name), at the same steps. In every run the error
// handler is never reached, a prayer typed is still in the window or saved, and no
// stored prayer reads another's text (a read refused as damaged is allowed); a change
// not made is told in a box naming the file and leaves every file as the put-back left
// it (nothing written into the copy under the folder's name). Once the set is put back
// together (the whole current set written back, as a Restore does), or for a folder
// replaced at once, the same action succeeds in the folder under the name.
#include "../prayers/support_prayers.h"
#include "data/Layouts.h"
#include "platform/db/DbfTable.h"
#include "platform/db/WorkArea.h"
#include "platform/runtime/ErrorCatch.h"
#include "printing/PrintPrayers.h"
#include "printing/PrinterSettings.h"
#include "prayers/PrayerPicker.h"
#include "prayers/PrayerSelection.h"
#include "shell/upkeep/TableWork.h"
#include "shell/upkeep/UpkeepFiles.h"
#include "support_faults.h"
#include "support_program.h"
#include "support_seams.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <memory>
#include <optional>

using namespace prayertest;
using prayers::DLGPRAYERSELECTION;
using prayers::PRAYERSELECTION;
using testsupport::BoxScript;
using testsupport::DataFolder;
using testsupport::FaultSweep;
using testsupport::StepFault;

namespace {

const QStringList kTableFiles = {QStringLiteral("prayers.dbf"), QStringLiteral("prayers.dbt"), QStringLiteral("prname.ntx")};
const QString kTyped = QStringLiteral("Omega");
const QString kTypedText = QStringLiteral("omega words");
const QString kEdited = QStringLiteral("alpha text, edited");

// The manager's side of the shell, doing nothing: the sweep is about the table.
class BareHost : public prayers::PrayerHost
{
public:
    QWidget *shellWindow() override { return nullptr; }
    void setMenuItemEnabled(int, bool) override {}
    void showToolbar() override {}
    void commandStateChanged() override {}
    void setFontBoxesEnabled(bool) override {}
    void setStatusText(const QString &) override {}
    objects::FontState &fontState() override { return state_; }
    void SETFONTINFO() override {}
    void SETALIGNMENT() override {}
    void setActiveWindow(QWidget *) override {}
    void removeChild(QWidget *) override {}

private:
    objects::FontState state_;
};

// The table as it stands, read past the program's error handler; empty with a reason
// when it cannot be read.
struct Stored
{
    std::vector<Prayer> prayers;
    QString trouble;

    int count(const QString &title) const
    {
        return int(std::count_if(prayers.begin(), prayers.end(), [&](const Prayer &p) { return p.title == title; }));
    }
    QString textOf(const QString &title) const
    {
        for (const Prayer &p : prayers)
            if (p.title == title)
                return p.text;
        return QString();
    }
    QStringList titles() const
    {
        QStringList out;
        for (const Prayer &p : prayers)
            out << p.title;
        return out;
    }
};

Stored readStored()
{
    Stored out;
    platform::ErrorCatch errors;
    {
        data::VLPRAYERS server{platform::Value(), platform::Value(true), platform::Value(true)};
        for (server.GOTOP(); server.isOpen() && !server.EOF_() && !errors.caught(); server.SKIP(1))
            out.prayers.push_back({server.FIELDGET(QStringLiteral("PRNAME")).toText().trimmed(),
                                   server.FIELDGET(QStringLiteral("PRTEXT")).toText(), QString()});
        server.CLOSE();
    }
    if (errors.caught())
        out.trouble = errors.reason();
    return out;
}

// One run of a flow in a data folder of its own: what comes before the step swept, the
// step, and whether the user got what the step is for.
class Run
{
public:
    // The prayers print into a folder of their own: the data folder may be replaced under
    // a print, which goes on into the file it began.
    Run(const QString &flow, const QString &source) : flow_(flow), pdf_(printed_.filePath(QStringLiteral("prayers.pdf")))
    {
        for (const QString &name : kTableFiles + QStringList{QStringLiteral("layout.dbf")})
            QFile::copy(source + name, folder_.path(name));
        boxes.answer(kSaveCaption, {platform::BOXREPLYYES});
        boxes.answer(prayers::kLockCaption, {platform::BOXREPLYCANCEL});
        printing::applyPrinterChoice(printing::PrinterChoice{QString(), pdf_}, printing::sharedPrinter());
    }
    ~Run()
    {
        picker_.reset();
        if (manager_)
            delete manager_.data();
        print_.reset();
    }

    BoxScript boxes;

    // A file of the run's data folder.
    QString path(const QString &name) const { return folder_.path(name); }
    // The older copy at source put over this run's files: each file of the run and the
    // copy's bytes for it.
    std::vector<std::pair<QString, QByteArray>> olderCopy(const QString &source) const
    {
        std::vector<std::pair<QString, QByteArray>> files;
        for (const auto &[copied, bytes] : testsupport::snapshotFiles(source, kTableFiles))
            files.emplace_back(path(QFileInfo(copied).fileName()), bytes);
        return files;
    }

    bool isPicker() const { return flow_.startsWith(QLatin1String("picker")); }
    bool isPrint() const { return flow_.startsWith(QLatin1String("print")); }
    bool opens() const { return flow_.endsWith(QLatin1String(", open")); }

    // What comes before the step swept.
    void prepare()
    {
        if (!opens())
            openWindow();
        if (flow_.endsWith(QLatin1String("save")) || flow_.endsWith(QLatin1String("close with Yes")) ||
            flow_.endsWith(QLatin1String("Select and Return")))
            typeNewPrayer();
        else if (flow_.endsWith(QLatin1String("edit")))
            editShownPrayer();
    }

    // The step swept; again, it is the same action taken again by the user.
    void act()
    {
        if (opens()) {
            closeWindow();
            openWindow();
        } else if (flow_.endsWith(QLatin1String("choose"))) {
            list()->setCurrentItem(nullptr);
            list()->setCurrentItem(list()->findItems(padded(QStringLiteral("Beta")), Qt::MatchExactly).value(0));
        } else if (flow_.endsWith(QLatin1String("new"))) {
            (manager_ ? manager_->PUSHBUTTON2 : picker_->PUSHBUTTON2)->click();
        } else if (flow_.endsWith(QLatin1String("delete"))) {
            (manager_ ? manager_->PUSHBUTTON3 : picker_->PUSHBUTTON3)->click();
        } else if (flow_.endsWith(QLatin1String("Select and Return"))) {
            picker_->PUSHBUTTON1->click();
        } else if (flow_.endsWith(QLatin1String("close with Yes"))) {
            manager_->close();
        } else if (flow_.endsWith(QLatin1String("print all"))) {
            QFile::remove(pdf_);
            print_->PUSHBUTTON1->click();
        } else {
            manager_->PUSHBUTTON1->click(); // "&Save", of a new prayer or an edited one
        }
    }

    // Whether the user has what the action is for; why not, when not.
    QString missing() const { return missingIn(readStored()); }
    // The same, judged from the table as stored holds it.
    QString missingIn(const Stored &stored) const
    {
        if (!stored.trouble.isEmpty())
            return QStringLiteral("the table cannot be read: ") + stored.trouble;
        if (stored.count(kTyped) > 1)
            return QStringLiteral("the typed prayer is saved %1 times").arg(stored.count(kTyped));
        if (stored.count(QString()) > 0)
            return QStringLiteral("the table holds %1 prayers without a title").arg(stored.count(QString()));
        const bool typed = flow_.endsWith(QLatin1String("save")) || flow_.endsWith(QLatin1String("close with Yes")) ||
                           flow_.endsWith(QLatin1String("Select and Return"));
        if (typed) {
            if (stored.count(kTyped) != 1 || !stored.textOf(kTyped).contains(kTypedText))
                return QStringLiteral("the typed prayer is not saved whole");
            if (flow_.endsWith(QLatin1String("close with Yes")) && manager_ && manager_->isVisible())
                return QStringLiteral("the manager did not close");
            if (isPicker() && (pickerEnded_ != 1 || picker_->CPNAME != kTyped))
                return QStringLiteral("the picker did not return the prayer saved (%1)").arg(picker_->CPNAME);
            return QString();
        }
        if (flow_.endsWith(QLatin1String("edit")))
            return stored.textOf(QStringLiteral("Alpha")).contains(kEdited) ? QString()
                                                                             : QStringLiteral("the edit is not saved");
        if (flow_.endsWith(QLatin1String("delete"))) {
            if (stored.titles() != QStringList{QStringLiteral("Beta"), QStringLiteral("Gamma")})
                return QStringLiteral("the prayers are %1").arg(stored.titles().join(u','));
            // Deleted: the prayer after it is shown, or (when it could not be read, and
            // the user was told) none, for the user to choose one.
            if (!windowOpen() || (!title()->text().isEmpty() && title()->text().trimmed() != QLatin1String("Beta")))
                return QStringLiteral("the window shows \"%1\"").arg(title()->text());
            return QString();
        }
        if (stored.titles() != QStringList{QStringLiteral("Alpha"), QStringLiteral("Beta"), QStringLiteral("Gamma")})
            return QStringLiteral("the prayers are %1").arg(stored.titles().join(u','));
        if (isPrint()) {
            if (print_->LISTVIEW1->count() != 3)
                return QStringLiteral("the list holds %1 names").arg(print_->LISTVIEW1->count());
            if (flow_.endsWith(QLatin1String("print all")) && !QFileInfo(pdf_).size())
                return QStringLiteral("nothing was printed");
            return QString();
        }
        if (flow_.endsWith(QLatin1String("choose")))
            return shows(QStringLiteral("Beta"), QStringLiteral("beta text"));
        if (flow_.endsWith(QLatin1String("new")))
            return editing().LNEWPRAYER && title()->text().isEmpty() ? QString() : QStringLiteral("no new prayer begun");
        return shows(QStringLiteral("Alpha"), QStringLiteral("alpha text"));
    }

    // A prayer the user typed that is not saved must still be in the window.
    QString lostTyping() const
    {
        const bool typed = flow_.endsWith(QLatin1String("save")) || flow_.endsWith(QLatin1String("close with Yes")) ||
                           flow_.endsWith(QLatin1String("Select and Return")) || flow_.endsWith(QLatin1String("edit"));
        if (!typed || !windowOpen() || !editing().LCHANGED)
            return QString();
        const QString wantTitle = flow_.endsWith(QLatin1String("edit")) ? QStringLiteral("Alpha") : kTyped;
        const QString wantText = flow_.endsWith(QLatin1String("edit")) ? kEdited : kTypedText;
        if (title()->text().trimmed() != wantTitle || !text()->toPlainText().contains(wantText))
            return QStringLiteral("the window shows \"%1\" / \"%2\"").arg(title()->text(), text()->toPlainText());
        return QString();
    }

    // Whether the window shows a prayer of the three with its own text.
    bool showsOwnText() const
    {
        if (!windowOpen() || isPrint())
            return false;
        for (const Prayer &p : kThree)
            if (title()->text().trimmed() == p.title && text()->toPlainText() == p.text)
                return true;
        return false;
    }

    bool windowOpen() const
    {
        if (isPicker())
            return picker_ && pickerEnded_ < 0;
        if (isPrint())
            return print_ != nullptr;
        return manager_ && manager_->isVisible();
    }

private:
    void openWindow()
    {
        if (isPicker()) {
            pickerEnded_ = -1;
            picker_ = std::make_unique<DLGPRAYERSELECTION>(nullptr);
            QObject::connect(picker_.get(), &QDialog::finished, [this](int r) { pickerEnded_ = r; });
        } else if (isPrint()) {
            print_ = std::make_unique<printing::PRINTPRAYERSDLG>(nullptr);
            print_->ODEVICE->setResolution(72);
            print_->THERADIOBUTTON1->setChecked(true);
        } else {
            manager_ = new PRAYERSELECTION(std::make_unique<BareHost>());
            manager_->POSTINIT();
            manager_->show();
        }
    }
    void closeWindow()
    {
        picker_.reset();
        print_.reset();
        if (manager_)
            delete manager_.data();
    }
    void typeNewPrayer()
    {
        (manager_ ? manager_->PUSHBUTTON2 : picker_->PUSHBUTTON2)->click();
        QTest::keyClicks(title(), kTyped);
        text()->setFocus();
        QTest::keyClicks(text(), kTypedText);
    }
    void editShownPrayer()
    {
        QTextCursor end(text()->document());
        end.movePosition(QTextCursor::End);
        text()->setTextCursor(end);
        text()->setFocus();
        QTest::keyClicks(text(), QStringLiteral(", edited"));
    }
    QString shows(const QString &wantTitle, const QString &wantText) const
    {
        if (!windowOpen())
            return QStringLiteral("the window is gone");
        if (title()->text().trimmed() != wantTitle || text()->toPlainText() != wantText)
            return QStringLiteral("the window shows \"%1\" / \"%2\"").arg(title()->text().trimmed(), text()->toPlainText());
        if (editing().viewOnly())
            return QStringLiteral("the prayer is view-only");
        return QString();
    }
    QListWidget *list() const { return manager_ ? manager_->LISTBOX1 : picker_->LISTBOX1; }
    QLineEdit *title() const { return manager_ ? manager_->SINGLELINEEDIT1 : picker_->SINGLELINEEDIT1; }
    objects::MULTIRICH *text() const { return manager_ ? manager_->RICHEDIT1 : picker_->RICHEDIT1; }
    prayers::PrayerRecordEditing &editing() const
    {
        return manager_ ? *manager_->findChild<prayers::PrayerRecordEditing *>() : picker_->editing();
    }

    QString flow_;
    DataFolder folder_;
    QTemporaryDir printed_;
    QString pdf_;
    QPointer<PRAYERSELECTION> manager_;
    std::unique_ptr<DLGPRAYERSELECTION> picker_;
    int pickerEnded_ = -1;
    std::unique_ptr<printing::PRINTPRAYERSDLG> print_;
    DeleteAnswer confirm_;
};

// Whether a box names one of the files the flow works on, and so tells which file.
// The prayers held elsewhere are named as the user knows them, and a full disk by its
// folder.
bool namesAFile(const QString &text)
{
    for (const QString &name : kTableFiles + QStringList{shell::upkeep::journalName()})
        if (text.contains(name, Qt::CaseInsensitive))
            return true;
    return text.contains(QLatin1String("The prayers are in use on another workstation")) ||
           text.contains(QLatin1String("no room left on the disk of the data folder"));
}

// The older copies a run may meet, each in a folder of the source by that name.
const QStringList kOlderCopies = {QStringLiteral("shorter"), QStringLiteral("before a reindex")};

std::vector<Prayer> olderCopyPrayers(const QString &copy)
{
    if (copy == QLatin1String("shorter"))
        return {kThree[0]};
    return {kThree[1], kThree[2], kThree[0]};
}

// The small data folder every run starts from: three prayers and their index; and the
// older copies of their files.
void makeSweepSource(const QTemporaryDir &source_)
{
    {
        DataFolder made;
        BoxScript boxes;
        data::LAYOUTS::createTable(made.path(QStringLiteral("layout.dbf")));
        makePrayers(made.folder(), kThree);
        QCOMPARE(boxes.captions(), QStringList());
        for (const QString &name : kTableFiles + QStringList{QStringLiteral("layout.dbf")})
            QVERIFY(QFile::copy(made.path(name), source_.filePath(name)));
    }
    for (const QString &copy : kOlderCopies) {
        DataFolder made;
        BoxScript boxes;
        data::LAYOUTS::createTable(made.path(QStringLiteral("layout.dbf")));
        makePrayers(made.folder(), olderCopyPrayers(copy));
        QCOMPARE(boxes.captions(), QStringList());
        QVERIFY(QDir(source_.path()).mkdir(copy));
        for (const QString &name : kTableFiles)
            QVERIFY(QFile::copy(made.path(name), source_.filePath(copy + QLatin1Char('/') + name)));
    }
}

// What a flow changes: the prayer's title ("Omega" typed new, "Alpha" edited or
// deleted), or none.
QString changedBy(const QString &flow)
{
    if (flow.endsWith(QLatin1String("save")) || flow.endsWith(QLatin1String("close with Yes"))
        || flow.endsWith(QLatin1String("Select and Return")))
        return kTyped;
    if (flow.endsWith(QLatin1String("edit")) || flow.endsWith(QLatin1String("delete")))
        return QStringLiteral("Alpha");
    return QString();
}

// Whether the flow's change is in the table as it stands.
bool changeMade(const QString &flow, const Stored &stored)
{
    if (flow.endsWith(QLatin1String("delete")))
        return stored.count(QStringLiteral("Alpha")) == 0;
    if (flow.endsWith(QLatin1String("edit")))
        return stored.count(QStringLiteral("Alpha")) == 1 && stored.textOf(QStringLiteral("Alpha")).contains(kEdited);
    return stored.count(kTyped) == 1 && stored.textOf(kTyped).contains(kTypedText);
}

// The table after a run that met an older copy: every prayer of the copy but the one
// the flow changes as the copy holds it, and nothing else but that one, once.
QString differsFromCopy(const QString &flow, const Stored &stored, const std::vector<Prayer> &copy)
{
    if (!stored.trouble.isEmpty())
        return QStringLiteral("the table cannot be read: ") + stored.trouble;
    const QString changed = changedBy(flow);
    QStringList expected;
    for (const Prayer &p : copy) {
        if (p.title == changed)
            continue;
        expected << p.title;
        if (stored.count(p.title) != 1 || stored.textOf(p.title) != p.text)
            return QStringLiteral("\"%1\" is not as the copy holds it (%2 times: %3)")
                .arg(p.title)
                .arg(stored.count(p.title))
                .arg(stored.textOf(p.title).left(60));
    }
    for (const QString &title : stored.titles())
        if (title != changed && !expected.contains(title))
            return QStringLiteral("the table holds \"%1\", which the copy does not").arg(title);
    if (!changed.isEmpty() && stored.count(changed) > 1)
        return QStringLiteral("\"%1\" is there %2 times").arg(changed).arg(stored.count(changed));
    return QString();
}

// The steps of a flow where an older copy is put back: its first step, its first lock,
// and the table's write lock its first write takes (the last lock of prayers.dbf before
// it), ahead of the checks made under that lock. A copy written between those checks and
// the write itself is out of anyone's reach (a copy by hand takes no lock): there the
// write goes over whatever the copy holds.
QList<int> olderCopySteps(const QStringList &stepLog)
{
    QList<int> steps{1};
    int tableLock = 0;
    bool locked = false;
    for (int n = 1; n <= stepLog.size(); ++n) {
        const QString &step = stepLog.at(n - 1);
        if (step.contains(QLatin1String(". LOCK "))) {
            if (!std::exchange(locked, true) && !steps.contains(n))
                steps << n;
            if (step.endsWith(QLatin1String("prayers.dbf")))
                tableLock = n;
        } else if (step.contains(QLatin1String(". WRITE "))) {
            if (tableLock && !steps.contains(tableLock))
                steps << tableLock;
            break;
        }
    }
    return steps;
}

// The runs of a flow that meet an older copy; failures are added to failures.
void sweepOlderCopies(const QString &flow, const QString &source_, const QStringList &stepLog, QStringList &failures,
                      int &runs)
{
    for (const QString &copy : kOlderCopies) {
        const std::vector<Prayer> copyPrayers = olderCopyPrayers(copy);
        for (const int n : olderCopySteps(stepLog)) {
            ++runs;
            Run run(flow, source_);
            shelltest::ProgramErrorHandler handler;
            run.prepare();
            const auto copied = run.olderCopy(source_ + copy + QLatin1Char('/'));
            FaultSweep sweep(kTableFiles);
            sweep.setOlderCopy(copied);
            sweep.failAt(n, StepFault::OlderCopy);
            run.act();
            const QString where = QStringLiteral("an older copy (%1) at step %2 (%3)").arg(copy).arg(n).arg(sweep.firedAt());
            const auto fail = [&](const QString &what) { failures << where + QStringLiteral(": ") + what; };
            sweep.disarm();
            if (!sweep.fired()) {
                fail(QStringLiteral("the copy was not put back"));
                continue;
            }
            if (!handler.untouched()) {
                fail(QStringLiteral("the error handler was reached: ")
                     + (handler.errorBoxes.empty() ? QStringLiteral("the program ended")
                                                   : handler.errorBoxes.front().text.left(200)));
                continue;
            }
            if (const QString lost = run.lostTyping(); !lost.isEmpty())
                fail(QStringLiteral("what was typed is lost: ") + lost);
            Stored stored = readStored();
            if (const QString differs = differsFromCopy(flow, stored, copyPrayers); !differs.isEmpty()) {
                fail(differs);
                continue;
            }
            const bool changes = !changedBy(flow).isEmpty();
            if (changes && changeMade(flow, stored))
                continue;
            // Not changed (or nothing to change): the files are as the copy left them.
            if (testsupport::snapshotFiles(run.path(QString()), kTableFiles) != copied)
                fail(QStringLiteral("the files are not as the copy left them"));
            if (!changes)
                continue;
            QStringList told = run.boxes.captions();
            told.removeAll(kSaveCaption);
            if (told.isEmpty())
                fail(QStringLiteral("not done, and nothing said"));
            // The same action again: made now, on the prayer of that title.
            run.boxes.boxes.clear();
            if (run.windowOpen())
                run.act();
            if (!handler.untouched())
                fail(QStringLiteral("the error handler was reached the second time"));
            stored = readStored();
            if (const QString differs = differsFromCopy(flow, stored, copyPrayers); !differs.isEmpty())
                fail(QStringLiteral("the second time: ") + differs);
            else if (!changeMade(flow, stored))
                fail(QStringLiteral("not done the second time either: ") + stored.titles().join(u','));
        }
    }
}

// The table of folder read record by record (no index: it may be the older file), past the
// program's error handler: each prayer's title and text; a text whose read is refused
// (damaged, or its file older than the table) is listed in refused, with an empty text.
// Empty with a reason when the table itself cannot be read.
Stored readByRecord(const QString &folder, QStringList *refused = nullptr)
{
    Stored out;
    const platform::ScopedHook<platform::db::DbfTable::SwapCheck> noSwaps(platform::db::DbfTable::swapCheckHook(), nullptr);
    platform::db::WorkArea area;
    {
        platform::ErrorCatch errors;
        try {
            area.open(QDir(folder).filePath(QStringLiteral("prayers.dbf")), true, true);
        } catch (const platform::ERROR &e) {
            out.trouble = e.DESCRIPTION;
        }
        if (errors.caught())
            out.trouble = errors.reason();
        if (!out.trouble.isEmpty() || !area.isOpen())
            return out.trouble.isEmpty() ? Stored{{}, QStringLiteral("not open")} : out;
    }
    for (uint32_t n = 1; n <= area.recCount(); ++n) {
        platform::ErrorCatch errors;
        QString title;
        QString text;
        bool read = true;
        try {
            area.goTo(n);
            if (area.deleted())
                continue;
            title = area.fieldGet(u"PRNAME").toText().trimmed();
            if (errors.caught()) {
                out.trouble = errors.reason();
                return out;
            }
            text = area.fieldGet(u"PRTEXT").toText();
        } catch (const platform::ERROR &) {
            read = false;
        }
        if (errors.caught() || !read) {
            if (refused)
                *refused << title;
            text.clear();
        }
        out.prayers.push_back({title, text, QString()});
    }
    area.close();
    // In the order of their titles, as the index lists them.
    std::stable_sort(out.prayers.begin(), out.prayers.end(), [](const Prayer &a, const Prayer &b) { return a.title < b.title; });
    return out;
}

// Whether every prayer stored reads the text it was given (or is refused): never another
// prayer's. The texts given: the three prayers', Alpha's edited, the one typed.
QString readsAnother(const Stored &stored, const QStringList &refused)
{
    QStringList wrong;
    for (const Prayer &p : stored.prayers) {
        if (refused.contains(p.title) && p.text.isEmpty())
            continue;
        bool own = false;
        for (const Prayer &given : kThree)
            own = own || (p.title == given.title && p.text == given.text);
        own = own || (p.title == QLatin1String("Alpha") && p.text.contains(kEdited));
        own = own || (p.title == kTyped && p.text.contains(kTypedText));
        for (const Prayer &other : kThree)
            own = own && !(p.title != other.title && p.text.contains(other.text));
        if (!own)
            wrong << QStringLiteral("\"%1\" reads \"%2\"").arg(p.title, p.text.left(60));
    }
    for (const QString &title : stored.titles())
        if (stored.count(title) > 1)
            wrong << QStringLiteral("\"%1\" is there %2 times").arg(title).arg(stored.count(title));
    return wrong.join(QStringLiteral("; "));
}

// One file of the set older than the others, or the folder replaced.
enum class Apart { MemoAlone, IndexAlone, FolderReplaced };

QString apartName(Apart apart)
{
    switch (apart) {
    case Apart::MemoAlone: return QStringLiteral("prayers.dbt alone from the shorter copy");
    case Apart::IndexAlone: return QStringLiteral("prname.ntx alone from the copy before a reindex");
    case Apart::FolderReplaced: return QStringLiteral("the folder replaced");
    }
    return QString();
}

// The one older file put back over the run's own: the memo file of the shorter copy, or
// the index of the copy before a reindex, whose version is behind the one of the index
// it goes over (a reindex carries the version on from the file it replaces).
std::vector<std::pair<QString, QByteArray>> olderFileAlone(const Run &run, const QString &source_, Apart apart)
{
    const QString name = apart == Apart::MemoAlone ? QStringLiteral("prayers.dbt") : QStringLiteral("prname.ntx");
    const QString copy = apart == Apart::MemoAlone ? QStringLiteral("shorter/") : QStringLiteral("before a reindex/");
    QByteArray bytes = testsupport::snapshotFiles(source_ + copy, {name}).at(0).second;
    if (apart == Apart::IndexAlone) {
        const QByteArray live = testsupport::snapshotFiles(source_, {name}).at(0).second;
        const uint16_t version = uint16_t((uint8_t(live[2]) | uint8_t(live[3]) << 8) - 1);
        bytes[2] = char(version & 0xFF);
        bytes[3] = char(version >> 8);
    }
    return {{run.path(name), bytes}};
}

// The runs of a flow that meet one file of the set older than the others, or the data
// folder replaced, at the steps an older copy is put back; failures are added to failures.
void sweepApart(const QString &flow, const QString &source_, const QStringList &stepLog, QStringList &failures, int &runs)
{
    for (const Apart apart : {Apart::MemoAlone, Apart::IndexAlone, Apart::FolderReplaced}) {
        for (const int n : olderCopySteps(stepLog)) {
            ++runs;
            Run run(flow, source_);
            shelltest::ProgramErrorHandler handler;
            run.prepare();
            const QString folder = run.path(QString());
            const auto before = testsupport::snapshotFiles(folder, kTableFiles);
            FaultSweep sweep(kTableFiles);
            std::vector<std::pair<QString, QByteArray>> left = before;
            if (apart == Apart::FolderReplaced) {
                sweep.failAt(n, StepFault::FolderReplaced);
            } else {
                const auto alone = olderFileAlone(run, source_, apart);
                for (auto &[path, bytes] : left)
                    if (path == alone.front().first)
                        bytes = alone.front().second;
                sweep.setOlderCopy(alone);
                sweep.failAt(n, StepFault::OlderCopy);
            }
            run.act();
            sweep.disarm();
            const QString where = QStringLiteral("%1 at step %2 (%3)").arg(apartName(apart)).arg(n).arg(sweep.firedAt());
            const auto fail = [&](const QString &what) { failures << where + QStringLiteral(": ") + what; };
            const QString away = sweep.replacedFolder();
            const auto cleanUp = qScopeGuard([&] {
                if (!away.isEmpty())
                    QDir(away).removeRecursively();
            });
            if (!sweep.fired() || (apart == Apart::FolderReplaced && away.isEmpty())) {
                fail(QStringLiteral("not put back"));
                continue;
            }
            if (apart == Apart::FolderReplaced) {
                left.clear();
                for (const auto &[path, bytes] : before) {
                    const auto copied = sweep.folderCopy().find(QFileInfo(path).fileName());
                    left.emplace_back(path, copied == sweep.folderCopy().end() ? QByteArray("(none)") : copied->second);
                }
            }
            if (!handler.untouched()) {
                fail(QStringLiteral("the error handler was reached: ")
                     + (handler.errorBoxes.empty() ? QStringLiteral("the program ended")
                                                   : handler.errorBoxes.front().text.left(200)));
                continue;
            }
            if (const QString lost = run.lostTyping(); !lost.isEmpty())
                fail(QStringLiteral("what was typed is lost: ") + lost);
            QStringList refused;
            const Stored stored = readByRecord(folder, &refused);
            if (const QString another = readsAnother(stored, refused); !another.isEmpty())
                fail(another);
            const QString why = run.missingIn(stored);
            if (why.isEmpty())
                continue;
            // An index put back before the window first read it cannot be told from the
            // one it replaced (nothing this open saw went back): the window lists the
            // prayers in its order and shows the first there, with its own text.
            if (apart == Apart::IndexAlone && run.opens() && run.showsOwnText())
                continue;
            // Not done (in the folder under the name): told, naming the file, and every
            // file as the put-back left it.
            QStringList told;
            for (const platform::MessageBoxRequest &box : run.boxes.boxes) {
                if (box.caption == kSaveCaption)
                    continue;
                told << box.caption;
                if (box.caption != prayers::kLockCaption && !namesAFile(box.text))
                    fail(QStringLiteral("a box names no file: %1: %2").arg(box.caption, box.text.left(200)));
            }
            if (told.isEmpty())
                fail(QStringLiteral("not done, and nothing said: ") + why);
            if (testsupport::snapshotFiles(folder, kTableFiles) != left)
                fail(QStringLiteral("not done (%1), yet the files are not as the put-back left them").arg(why));
            // The set put back together, as a Restore writes it; the folder now under
            // the name is the one the next action works on.
            if (apart != Apart::FolderReplaced)
                for (const auto &[path, bytes] : before)
                    testsupport::writeInPlace(path, bytes);
            run.boxes.boxes.clear();
            if (run.windowOpen() || run.opens())
                run.act();
            if (!handler.untouched())
                fail(QStringLiteral("the error handler was reached the second time"));
            if (const QString still = run.missing(); !still.isEmpty())
                fail(QStringLiteral("not done the second time: ") + still + QStringLiteral(" (told: ")
                     + run.boxes.captions().join(u',') + QLatin1Char(')'));
            refused.clear();
            if (const QString another = readsAnother(readByRecord(folder, &refused), refused); !another.isEmpty())
                fail(QStringLiteral("the second time: ") + another);
        }
    }
}

// Sweeps one flow, from the data folder source.
void sweepFlow(const QString &flow, const QString &source_)
{
    // Opens look for the data upkeep's journal, as they do in the program.
    const platform::ScopedHook swaps(platform::db::DbfTable::swapCheckHook(), &shell::upkeep::finishPendingSwap);
    int steps = 0;
    QStringList stepLog;
    {
        // The flow without a fault: it does what it is for, and counts its steps.
        Run run(flow, source_);
        shelltest::ProgramErrorHandler handler;
        run.prepare();
        FaultSweep sweep(kTableFiles);
        run.act();
        steps = sweep.steps();
        stepLog = sweep.log();
        QVERIFY2(run.missing().isEmpty(), qPrintable(run.missing()));
        QVERIFY(handler.untouched());
        QStringList told = run.boxes.captions();
        told.removeAll(kSaveCaption);
        QCOMPARE(told, QStringList());
    }
    QVERIFY(steps > 0);

    QStringList failures;
    int runs = 0;
    for (int n = 1; n <= steps; ++n) {
        const QString step = stepLog.value(n - 1);
        const bool reads = step.contains(QLatin1String(". READ "));
        const bool writes = step.contains(QLatin1String(". WRITE ")) || step.contains(QLatin1String(". TRUNCATE ")) ||
                            step.contains(QLatin1String(". SYNC "));
        for (const StepFault fault : testsupport::allStepFaults()) {
            // A full disk meets only a step that writes (elsewhere it is an I/O
            // error, swept already), a short read only a read.
            if ((fault == StepFault::DiskFull && !writes) || (fault == StepFault::ShortRead && !reads))
                continue;
            ++runs;
            Run run(flow, source_);
            shelltest::ProgramErrorHandler handler;
            run.prepare();
            FaultSweep sweep(kTableFiles);
            sweep.failAt(n, fault);
            run.act();
            const QString where = QStringLiteral("%1 at step %2 (%3)").arg(testsupport::stepFaultName(fault)).arg(n).arg(sweep.firedAt());
            const auto fail = [&](const QString &what) { failures << where + QStringLiteral(": ") + what; };
            sweep.disarm();
            if (!handler.untouched()) {
                fail(QStringLiteral("the error handler was reached: ") +
                     (handler.errorBoxes.empty() ? QStringLiteral("the program ended") : handler.errorBoxes.front().text.left(200)));
                continue;
            }
            if (const QString lost = run.lostTyping(); !lost.isEmpty())
                fail(QStringLiteral("what was typed is lost: ") + lost);
            QStringList told;
            for (const platform::MessageBoxRequest &box : run.boxes.boxes) {
                if (box.caption == kSaveCaption)
                    continue;
                // A lock step that fails is a lock not granted, and asked about as one.
                if (box.caption == prayers::kLockCaption) {
                    told << box.caption;
                    continue;
                }
                told << box.caption;
                if (!namesAFile(box.text))
                    fail(QStringLiteral("a box names no file: %1: %2").arg(box.caption, box.text.left(200)));
            }
            if (!sweep.lift()) {
                fail(QStringLiteral("the fault could not be put right"));
                continue;
            }
            QString why = run.missing();
            if (why.isEmpty())
                continue;
            // Not done: the user was told, and once the fault is put right the same
            // action succeeds, also where a file was cut or removed once the flow's
            // last write was through (a list read again after a save): the window
            // opens the file put back.
            if (told.isEmpty())
                fail(QStringLiteral("not done, and nothing said: ") + why);
            run.boxes.boxes.clear();
            if (run.windowOpen() || run.opens())
                run.act();
            if (!handler.untouched())
                fail(QStringLiteral("the error handler was reached once the fault was put right"));
            if (const QString still = run.missing(); !still.isEmpty())
                fail(QStringLiteral("not done once the fault was put right: ") + still);
        }
    }
    sweepOlderCopies(flow, source_, stepLog, failures, runs);
    sweepApart(flow, source_, stepLog, failures, runs);
    qInfo("%s: %d steps, %d runs, %lld failed", qPrintable(flow), steps, runs, qlonglong(failures.size()));
    for (const QString &failure : std::as_const(failures))
        qInfo("  %s", qPrintable(failure.left(300).replace(QLatin1Char('\n'), QLatin1Char(' '))));
    QVERIFY2(failures.isEmpty(), qPrintable(QStringLiteral("%1 of %2 runs failed:\n  ").arg(failures.size()).arg(runs) +
                                            failures.mid(0, 3).join(QStringLiteral("\n  "))));
}

} // namespace
