// What the prayer windows write, and what they do when the data folder cannot take it:
// titles the table cannot store, a read-only folder, a full disk, the retyped title.
// Real prayers.dbf files in temporary folders (a small filesystem of its own for the
// full disk), the program's own error handler watching that nothing reaches it.
#include "support_disk.h"
#include "support_faults.h"
#include "support_prayers.h"
#include "support_program.h"
#include "support_seams.h"
#include "TestTables.h"

#include "prayers/PrayerPicker.h"

#include <QTest>

#include <cstdio>
#include <optional>

using namespace prayertest;
using prayers::PrayerWindowPolicy;
using testsupport::BoxScript;
using testsupport::DataFolder;

namespace {

const QString kUnstorable = QStringLiteral("Characters cannot be saved");
const QString kReadOnly = QStringLiteral("Read-only data folder");
const QString kDiskFull = QStringLiteral("Disk full");

PrayerWindowPolicy policyNamed(const QString &name)
{
    return name == QLatin1String("picker") ? PrayerWindowPolicy::picker() : PrayerWindowPolicy::manager();
}

// The prayer files of the folder, byte for byte (the filler of a full disk aside).
std::map<QString, QByteArray> prayerFiles(const DataFolder &f)
{
    std::map<QString, QByteArray> files = testsupport::folderFiles(f.dir.path());
    std::erase_if(files, [](const auto &file) { return !file.first.startsWith(QLatin1String("pr")); });
    return files;
}

// A text longer than the room a full disk leaves in a memo file's last block.
QString longText() { return QStringLiteral("Blessed are they that mourn. ").repeated(400); }

// How a window is told to do something that writes.
enum class Step { SaveEdited, SaveNew, Delete, NewWithPending };

const QStringList kPrayerFiles = {QStringLiteral("prayers.dbf"), QStringLiteral("prayers.dbt"), QStringLiteral("prname.ntx")};

// The prayer files of the folder as they would stand with these prayers (in this
// physical order), the folder's own files left as they were.
std::vector<std::pair<QString, QByteArray>> prayerFilesWith(const DataFolder &f, const std::vector<Prayer> &prayers)
{
    const auto own = testsupport::snapshotFiles(f.dir.path(), kPrayerFiles);
    for (const QString &name : kPrayerFiles)
        QFile::remove(f.path(name));
    makePrayers(f.folder(), prayers);
    auto made = testsupport::snapshotFiles(f.dir.path(), kPrayerFiles);
    for (const auto &[path, bytes] : own)
        testsupport::writeInPlace(path, bytes);
    return made;
}

// Puts the files back as a copy made by hand would: over the files in place (the same
// files, other bytes), or as new files under their names.
bool putBack(const std::vector<std::pair<QString, QByteArray>> &files, bool inPlace)
{
    for (const auto &[path, bytes] : files) {
        if (inPlace) {
            if (!testsupport::writeInPlace(path, bytes))
                return false;
            continue;
        }
        QFile made(path + QStringLiteral(".new"));
        if (!made.open(QIODevice::WriteOnly) || made.write(bytes) != bytes.size())
            return false;
        made.close();
        if (std::rename(QFile::encodeName(made.fileName()).constData(), QFile::encodeName(path).constData()) != 0)
            return false;
    }
    return true;
}

// Every prayer of the table, title order, other than the one named.
std::vector<Prayer> othersThan(const QString &title)
{
    std::vector<Prayer> out = readPrayers();
    std::erase_if(out, [&](const Prayer &p) { return p.title == title; });
    return out;
}

bool samePrayers(const std::vector<Prayer> &a, const std::vector<Prayer> &b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](const Prayer &x, const Prayer &y) {
               return x.title == y.title && x.text == y.text && x.font == y.font;
           });
}

} // namespace

class TestPrayerWrites : public QObject
{
    Q_OBJECT
private slots:
    // A title with characters Windows-1252 lacks is refused by name, before any lookup:
    // nothing is written, and a stored title of "?"s is never taken for it.
    void unstorableTitlesRefused_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<bool>("asNew");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("named");
        QTest::newRow("manager, new, Hebrew") << "manager" << true << QStringLiteral("אבגד") << QStringLiteral("א ב ג ד");
        QTest::newRow("manager, rename, emoji") << "manager" << false << QStringLiteral("Grace 🙏") << QStringLiteral("🙏");
        QTest::newRow("picker, new, emoji") << "picker" << true << QStringLiteral("🕯🕯🕯🕯") << QStringLiteral("🕯");
        QTest::newRow("picker, rename, Hebrew") << "picker" << false << QStringLiteral("שלום") << QStringLiteral("ש ל ו ם");
    }
    void unstorableTitlesRefused()
    {
        QFETCH(QString, window);
        QFETCH(bool, asNew);
        QFETCH(QString, typed);
        QFETCH(QString, named);
        DataFolder f;
        BoxScript boxes;
        // "????" is what such a title used to become, and what a lookup of it matched.
        makePrayers(f.folder(), {{QStringLiteral("Alpha"), QStringLiteral("alpha text")},
                                 {QStringLiteral("????"), QStringLiteral("asked text")}});
        const auto before = prayerFiles(f);
        shelltest::ProgramErrorHandler handler;
        EditingWindow w(policyNamed(window));
        QVERIFY(w.editing->open());
        if (asNew)
            QVERIFY(w.editing->newPrayer());
        else
            w.choose(QStringLiteral("Alpha"));
        w.typeTitle(typed);
        w.typeText(QStringLiteral("typed"));
        QVERIFY(!w.editing->SAVE());

        QCOMPARE(boxes.count(kUnstorable), 1);
        const QString text = boxes.texts(kUnstorable).first();
        QVERIFY2(text.contains(QStringLiteral("the prayer title:\n\n") + named), qPrintable(text));
        QCOMPARE(boxes.count(prayers::kExistsCaption), 0);
        QVERIFY(prayerFiles(f) == before);
        QVERIFY(handler.untouched());
        // What the user typed stays, to be mended.
        QCOMPARE(w.title->text(), typed);
        QCOMPARE(w.plain(), QStringLiteral("typed"));
        QVERIFY(w.editing->LCHANGED);

        // Mended, it saves.
        w.typeTitle(QStringLiteral("Grace"));
        QVERIFY(w.editing->SAVE());
        QVERIFY(textOf(QStringLiteral("Grace")).contains(QStringLiteral("typed")));
        QVERIFY(textOf(QStringLiteral("????")).contains(QStringLiteral("asked text")));
    }

    // The prayer text is rich text, stored as RTF, which writes every character beyond
    // the code page as an escape the memo file holds: Hebrew and emoji in the text are
    // saved and come back whole, and nothing is refused.
    void richTextKeepsEveryCharacter()
    {
        DataFolder f;
        BoxScript boxes;
        makePrayers(f.folder(), kThree);
        const QString typed = QStringLiteral("שלום עליכם 🕯 Amen");
        {
            EditingWindow w(PrayerWindowPolicy::manager());
            QVERIFY(w.editing->open());
            w.text->selectAll();
            typeInto(w.text, typed);
            QVERIFY(w.editing->SAVE());
            w.editing->CLOSE();
        }
        QCOMPARE(boxes.count(kUnstorable), 0);
        EditingWindow again(PrayerWindowPolicy::manager());
        QVERIFY(again.editing->open());
        QCOMPARE(again.plain(), typed);
    }

    // The picker's own buttons go through the same refusal (Select and Return asks to
    // save, and stays open with the typed title).
    void pickerKeepsUnstorableTitle()
    {
        DataFolder f;
        BoxScript boxes;
        boxes.answer(kSaveCaption, {platform::BOXREPLYYES});
        makePrayers(f.folder(), kThree);
        boxes.boxes.clear();
        const auto before = prayerFiles(f);
        shelltest::ProgramErrorHandler handler;
        prayers::DLGPRAYERSELECTION picker(nullptr);
        picker.PUSHBUTTON2->click(); // New
        typeInto(picker.SINGLELINEEDIT1, QStringLiteral("שלום"));
        picker.RICHEDIT1->selectAll();
        QTest::keyClicks(picker.RICHEDIT1, QStringLiteral("words"));
        picker.PUSHBUTTON1->click(); // Select and Return
        QCOMPARE(boxes.captions(), (QStringList{kSaveCaption, kUnstorable}));
        QVERIFY(!picker.LSELECT);
        QCOMPARE(picker.SINGLELINEEDIT1->text(), QStringLiteral("שלום"));
        QCOMPARE(picker.RICHEDIT1->toPlainText(), QStringLiteral("words"));
        QVERIFY(prayerFiles(f) == before);
        QVERIFY(handler.untouched());
    }

    // In a read-only data folder every write of both windows is refused with the reason;
    // the program goes on (its error handler never hears of it), the files are as they
    // were, and the window still holds what the user typed.
    void readOnlyFolder_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<int>("step");
        QTest::addColumn<QString>("consequence");
        for (const char *window : {"manager", "picker"}) {
            const QString w = QString::fromLatin1(window);
            QTest::addRow("%s, save an edited prayer", window) << w << int(Step::SaveEdited) << "this prayer cannot be saved";
            QTest::addRow("%s, save a new prayer", window) << w << int(Step::SaveNew) << "this prayer cannot be saved";
            QTest::addRow("%s, New with changes saved", window) << w << int(Step::NewWithPending)
                                                                 << "this prayer cannot be saved";
            QTest::addRow("%s, delete", window) << w << int(Step::Delete) << "this prayer cannot be deleted";
        }
    }
    void readOnlyFolder()
    {
        QFETCH(QString, window);
        QFETCH(int, step);
        QFETCH(QString, consequence);
        DataFolder f;
        BoxScript boxes;
        boxes.answer(kSaveCaption, {platform::BOXREPLYYES});
        DeleteAnswer confirm(1);
        makePrayers(f.folder(), kThree);
        const auto before = prayerFiles(f);
        testsupport::ReadOnlyFolder readOnly(f.dir.path(), testsupport::ReadOnlyFolder::How::Injected);
        shelltest::ProgramErrorHandler handler;
        EditingWindow w(policyNamed(window));
        QVERIFY(w.editing->open());
        boxes.boxes.clear();

        const bool done = act(w, Step(step));
        QVERIFY(!done);
        QCOMPARE(boxes.count(kReadOnly), 1);
        QVERIFY2(boxes.texts(kReadOnly).first().contains(QStringLiteral(" is read-only, so ") + consequence),
                 qPrintable(boxes.texts(kReadOnly).first()));
        QVERIFY(handler.untouched());
        QVERIFY(prayerFiles(f) == before);
        if (Step(step) != Step::Delete) {
            QCOMPARE(w.plain(), longText());
            QVERIFY(w.editing->LCHANGED);
        } else {
            QCOMPARE(w.title->text().trimmed(), QStringLiteral("Alpha"));
        }
        QCOMPARE(w.listed(), (QStringList{"Alpha", "Beta", "Gamma"}));
    }

    // On a full disk a write that needs room fails: the user is told the disk is full,
    // nothing half-written stays behind (no blank record, no changed prayer), the window
    // keeps the typed text, and once there is room the same save goes through.
    void fullDisk_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<int>("step");
        for (const char *window : {"manager", "picker"}) {
            const QString w = QString::fromLatin1(window);
            QTest::addRow("%s, save an edited prayer", window) << w << int(Step::SaveEdited);
            QTest::addRow("%s, save a new prayer", window) << w << int(Step::SaveNew);
            QTest::addRow("%s, New with changes saved", window) << w << int(Step::NewWithPending);
            QTest::addRow("%s, delete", window) << w << int(Step::Delete);
        }
    }
    void fullDisk()
    {
        QFETCH(QString, window);
        QFETCH(int, step);
        DataFolder f;
        testsupport::SmallDisk disk(4096, f.dir.path());
        if (!disk.mounted())
            QSKIP(qPrintable(disk.whyNot()));
        BoxScript boxes;
        boxes.answer(kSaveCaption, {platform::BOXREPLYYES});
        DeleteAnswer confirm(1);
        makePrayers(f.folder(), kThree);
        const std::vector<Prayer> stored = readPrayers();
        shelltest::ProgramErrorHandler handler;
        std::optional<EditingWindow> w;
        w.emplace(policyNamed(window));
        QVERIFY(w->editing->open());
        boxes.boxes.clear();
        QVERIFY(disk.fill());

        const bool done = act(*w, Step(step));
        QVERIFY(handler.untouched());
        if (Step(step) == Step::Delete) {
            // Marking a record deleted rewrites it where it lies: a full disk takes that.
            QVERIFY(done);
            QCOMPARE(titles(), (QStringList{"Beta", "Gamma"}));
            return;
        }
        QVERIFY(!done);
        QCOMPARE(boxes.count(kDiskFull), 1);
        const QString text = boxes.texts(kDiskFull).first();
        QVERIFY2(text.contains(QStringLiteral("no room left on the disk")) && text.contains(QStringLiteral("so this prayer cannot be saved")),
                 qPrintable(text));
        QCOMPARE(w->plain(), longText());
        QVERIFY(w->editing->LCHANGED);
        QCOMPARE(w->listed(), (QStringList{"Alpha", "Beta", "Gamma"}));
        // Nothing half-made is written later either, when the window moves on or closes.
        const auto unchanged = [&] {
            const std::vector<Prayer> now = readPrayers();
            if (now.size() != stored.size())
                return false;
            for (size_t i = 0; i < now.size(); ++i)
                if (now[i].title != stored[i].title || now[i].text != stored[i].text || now[i].font != stored[i].font)
                    return false;
            return true;
        };
        QVERIFY(unchanged());

        // Room again: the same save goes through.
        disk.unfill();
        QVERIFY(w->editing->SAVE());
        const QString title = Step(step) == Step::SaveEdited ? QStringLiteral("Alpha") : QStringLiteral("Delta");
        QVERIFY(textOf(title).contains(QStringLiteral("Blessed are they")));
        QCOMPARE(readPrayers().size(), stored.size() + (title == QLatin1String("Delta") ? 1 : 0));
        w->editing->CLOSE();
        w.reset();
        QVERIFY(handler.untouched());
    }

    // A file another workstation is writing, or a write the system refuses outright, is
    // told as such; the program goes on and the typed text stays.
    void refusedWrites_data()
    {
        QTest::addColumn<uint>("osCode");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("says");
        QTest::newRow("disk full") << 112u << kDiskFull << "no room left on the disk";
        QTest::newRow("in use") << uint(platform::OS_SHARING_VIOLATION) << "Data file in use" << "Another workstation is writing";
        QTest::newRow("input/output error") << 5000u << "Data file not written" << "What went wrong: refused";
    }
    void refusedWrites()
    {
        QFETCH(uint, osCode);
        QFETCH(QString, caption);
        QFETCH(QString, says);
        DataFolder f;
        BoxScript boxes;
        makePrayers(f.folder(), kThree);
        const auto before = prayerFiles(f);
        shelltest::ProgramErrorHandler handler;
        EditingWindow w(PrayerWindowPolicy::manager());
        QVERIFY(w.editing->open());
        boxes.boxes.clear();
        w.typeText(QStringLiteral("typed"));
        {
            const platform::ScopedHook refuse(platform::db::DbFile::writeHook(), [&](const QString &path, int64_t, int64_t) {
                throw platform::makeError(QStringLiteral("DBFNTX"), platform::EG_WRITE, QStringLiteral("WRITE"),
                                          QStringLiteral("refused"), path, osCode);
            });
            QVERIFY(!w.editing->SAVE());
        }
        QCOMPARE(boxes.count(caption), 1);
        QVERIFY2(boxes.texts(caption).first().contains(says), qPrintable(boxes.texts(caption).first()));
        QVERIFY(handler.untouched());
        QCOMPARE(w.plain(), QStringLiteral("typed"));
        QVERIFY(prayerFiles(f) == before);
        QVERIFY(!othersCanLock(QStringLiteral("Alpha"))); // still this window's prayer
        QVERIFY(w.editing->SAVE());
        QVERIFY(textOf(QStringLiteral("Alpha")).contains(QStringLiteral("typed")));
    }

    // The prayer files put back under the window while it holds a prayer the user is
    // changing: new files under the names (a restore by hand), or an older copy written
    // over them in place, shorter than the table or from before a reindex that moved the
    // records. The first save or delete is refused with words that say so and writes
    // nothing; what the user typed stays. The next one changes the prayer the window
    // loaded, found by its title in the table as it is now (a retyped title renames it);
    // no other prayer changes. A prayer the table no longer holds is saved as a new
    // prayer under the title typed, and a delete of it deletes nothing and says so.
    void tableChangedUnderTheWindow_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("copy");
        QTest::addColumn<QString>("action"); // "edit" the text, "rename" and edit, "delete"
        const auto rows = [](const char *window, const QStringList &copies) {
            for (const QString &copy : copies)
                for (const char *action : {"edit", "rename", "delete"})
                    QTest::addRow("%s, %s, %s", window, qPrintable(copy), action) << window << copy << action;
        };
        rows("manager",
             {"replaced", "replaced from before a reindex", "older copy without it", "older copy from before a reindex"});
        rows("picker", {"replaced", "older copy from before a reindex"});
    }
    void tableChangedUnderTheWindow()
    {
        QFETCH(QString, window);
        QFETCH(QString, copy);
        QFETCH(QString, action);
        DataFolder f;
        BoxScript boxes;
        DeleteAnswer confirm(1);
        // Made before the table the window opens: Alpha stored first, or not at all.
        std::vector<Prayer> held = kThree;
        if (copy.contains(QLatin1String("reindex")))
            held = {kThree[1], kThree[2], kThree[0]};
        else if (copy.contains(QLatin1String("without")))
            held = {kThree[0]};
        const auto copied = prayerFilesWith(f, held);
        makePrayers(f.folder(), kThree);
        shelltest::ProgramErrorHandler handler;
        EditingWindow w(policyNamed(window));
        QVERIFY(w.editing->open());
        QCOMPARE(w.title->text().trimmed(), QStringLiteral("Alpha"));
        const bool deleting = action == QLatin1String("delete");
        const QString title = action == QLatin1String("rename") ? QStringLiteral("Alpha renamed") : QStringLiteral("Alpha");
        if (!deleting) {
            if (action == QLatin1String("rename"))
                w.typeTitle(title);
            w.typeText(QStringLiteral("typed"));
        }
        boxes.boxes.clear();
        QVERIFY(putBack(copied, copy.startsWith(QLatin1String("older"))));
        const std::vector<Prayer> before = readPrayers();
        const auto act = [&] { return deleting ? w.editing->deletePrayer() : w.editing->SAVE(); };

        // Refused, and said so; nothing written, the typing kept.
        QVERIFY(!act());
        QVERIFY2(handler.untouched(), handler.errorBoxes.empty() ? "ended" : qPrintable(handler.errorBoxes.front().text));
        QVERIFY2(boxes.boxes.size() == 1, qPrintable(boxes.captions().join(QStringLiteral(" / "))));
        const QString told = boxes.boxes.front().text;
        QVERIFY2(told.contains(deleting ? QStringLiteral("so this prayer cannot be deleted yet")
                                        : QStringLiteral("so this prayer cannot be saved yet. What you typed stays")),
                 qPrintable(told));
        QVERIFY(testsupport::snapshotFiles(f.dir.path(), kPrayerFiles) == copied);
        QCOMPARE(w.title->text().trimmed(), title);
        if (!deleting) {
            QCOMPARE(w.plain(), QStringLiteral("typed"));
            QVERIFY(w.editing->LCHANGED);
        }

        // Again: the prayer loaded is the one changed, found by its title; no other is.
        boxes.boxes.clear();
        const bool holds = !copy.contains(QLatin1String("without"));
        QCOMPARE(act(), holds || !deleting);
        QVERIFY(handler.untouched());
        std::vector<Prayer> others = before;
        std::erase_if(others, [](const Prayer &p) { return p.title == QLatin1String("Alpha"); });
        if (deleting) {
            QCOMPARE(titles().count(QStringLiteral("Alpha")), 0);
            QVERIFY(samePrayers(readPrayers(), others));
            if (holds) {
                QCOMPARE(boxes.captions(), QStringList());
            } else {
                QCOMPARE(boxes.captions(), QStringList{QStringLiteral("Prayer not deleted")});
                QVERIFY2(boxes.boxes.front().text.contains(QStringLiteral("\"Alpha\" is no longer among the prayers, so "
                                                                          "nothing was deleted")),
                         qPrintable(boxes.boxes.front().text));
                QCOMPARE(w.title->text().trimmed(), QStringLiteral("Beta")); // the first prayer there is
            }
        } else {
            QCOMPARE(boxes.captions(), QStringList());
            QCOMPARE(titles().count(title), 1);
            QVERIFY(textOf(title).contains(QStringLiteral("typed")));
            if (title != QLatin1String("Alpha"))
                QCOMPARE(titles().count(QStringLiteral("Alpha")), 0);
            QVERIFY(samePrayers(othersThan(title), others));
            QVERIFY(!w.editing->LCHANGED);
            QVERIFY(!othersCanLock(title)); // the window's prayer, as any saved one
            QCOMPARE(w.editing->shownTitle(), padded(title));
        }
        QCOMPARE(w.listed().contains(deleting ? QStringLiteral("Alpha") : title), !deleting);
        w.editing->CLOSE();
    }

    // A new prayer whose save meets a write that fails (an I/O error, a full disk) on the
    // table, its memo file or its title index leaves no record behind: no blank one that
    // a list or a reindex would show, nor the prayer where its index does not list it.
    // Refused before the table took it, the files are as they were. The typing stays,
    // and the same save goes through once the disk takes it.
    // On a disk that keeps failing from then on (every later write, truncate and sync of
    // any file), the prayer cannot be taken back once its record and count are in the
    // table (from the index's first write, or the sync that ends the save, on): it is
    // then saved, told so with what did not follow, listed and shown as saved, and a
    // later save writes that record rather than a second prayer of the title.
    void refusedNewPrayerAddsNoRecord_data()
    {
        using platform::db::DbFile;
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("step"); // the first step that fails
        QTest::addColumn<int>("fault");
        QTest::addColumn<bool>("keeps"); // every write from then on fails too
        const int write = int(DbFile::Step::Write);
        for (const char *window : {"manager", "picker"}) {
            const QString w = QString::fromLatin1(window);
            for (const char *file : {"prayers.dbf", "prayers.dbt", "prname.ntx"}) {
                QTest::addRow("%s, %s, I/O error", window, file) << w << file << write << int(DbFile::Fault::IoError) << false;
                QTest::addRow("%s, %s, disk full", window, file) << w << file << write << int(DbFile::Fault::DiskFull) << false;
                QTest::addRow("%s, %s on, I/O errors", window, file) << w << file << write << int(DbFile::Fault::IoError) << true;
            }
            QTest::addRow("%s, prname.ntx on, disk full", window)
                << w << "prname.ntx" << write << int(DbFile::Fault::DiskFull) << true;
            QTest::addRow("%s, sync of prayers.dbf on, I/O errors", window)
                << w << "prayers.dbf" << int(DbFile::Step::Sync) << int(DbFile::Fault::IoError) << true;
        }
    }
    void refusedNewPrayerAddsNoRecord()
    {
        using platform::db::DbFile;
        QFETCH(QString, window);
        QFETCH(QString, file);
        QFETCH(int, step);
        QFETCH(int, fault);
        QFETCH(bool, keeps);
        DataFolder f;
        BoxScript boxes;
        makePrayers(f.folder(), kThree);
        shelltest::ProgramErrorHandler handler;
        EditingWindow w(policyNamed(window));
        QVERIFY(w.editing->open());
        QVERIFY(w.editing->newPrayer());
        w.typeTitle(QStringLiteral("Delta"));
        w.typeText(QStringLiteral("typed"));
        boxes.boxes.clear();
        const auto before = prayerFiles(f);
        // The record and its count are in the table before the index or the sync is
        // reached: on a disk that keeps failing, nothing can take it back.
        const bool reached = keeps && (file == QLatin1String("prname.ntx") || DbFile::Step(step) == DbFile::Step::Sync);
        bool saved = false;
        {
            bool failing = false;
            bool failed = false;
            const platform::ScopedHook failWrite(DbFile::faultHook(), [&](DbFile::Step at, const QString &path) {
                if (!failing && at == DbFile::Step(step) && path.endsWith(file))
                    failing = true;
                else if (!failing || !keeps || !(at == DbFile::Step::Write || at == DbFile::Step::Truncate || at == DbFile::Step::Sync))
                    return DbFile::Fault::None;
                failed = true;
                return DbFile::Fault(fault);
            });
            saved = w.editing->SAVE();
            QVERIFY(failed);
        }
        QVERIFY(handler.untouched());
        // Every live record, read through the table rather than its index; the text of
        // Delta's with it.
        QString deltaText;
        const auto live = [&] {
            QStringList out;
            platform::db::WorkArea table;
            table.open(f.path(QStringLiteral("prayers.dbf")), true, true);
            for (table.goTop(); !table.eof(); table.skip()) {
                out << table.fieldGet(u"PRNAME").toText().trimmed();
                if (out.back() == QLatin1String("Delta"))
                    deltaText = table.fieldGet(u"PRTEXT").toText();
            }
            return out;
        };
        const QStringList three{"Beta", "Alpha", "Gamma"};
        QVERIFY2(boxes.boxes.size() == 1, qPrintable(boxes.captions().join(u',')));
        const QString told = boxes.boxes.front().text;
        if (reached) {
            // Told saved, with what did not follow: never "cannot be saved" while the
            // table holds it.
            QVERIFY2(saved && boxes.boxes.front().caption == QLatin1String("Prayer saved")
                         && told.contains(QStringLiteral("\"Delta\" has been saved")),
                     qPrintable(told + QStringLiteral(" / table: ") + live().join(u',')));
            QCOMPARE(told.contains(QStringLiteral("Utilities > Reindex Prayers Database")), file == QLatin1String("prname.ntx"));
            QCOMPARE(live(), three + QStringList{"Delta"});
            QVERIFY(deltaText.contains(QStringLiteral("typed")));
            QVERIFY(w.listed().contains(QStringLiteral("Delta")));
            QCOMPARE(w.current(), QStringLiteral("Delta"));
            QCOMPARE(w.editing->shownTitle(), padded(QStringLiteral("Delta")));
            QVERIFY(!w.editing->LCHANGED);
            QCOMPARE(w.title->text().trimmed(), QStringLiteral("Delta"));
            QCOMPARE(w.plain(), QStringLiteral("typed"));
            // The disk sound again: a change is saved into that record, not as a second
            // prayer of the title.
            boxes.boxes.clear();
            w.typeText(QStringLiteral("typed again"));
            QVERIFY(w.editing->SAVE());
            QVERIFY2(boxes.boxes.empty(), qPrintable(boxes.captions().join(u',')));
            QCOMPARE(live(), three + QStringList{"Delta"});
            QVERIFY(deltaText.contains(QStringLiteral("typed again")));
            w.editing->CLOSE();
            QVERIFY(handler.untouched());
            return;
        }
        QVERIFY(!saved);
        QVERIFY2(told.contains(QStringLiteral("so this prayer cannot be saved")), qPrintable(told));
        QCOMPARE(live(), three);
        QCOMPARE(titles(), (QStringList{"Alpha", "Beta", "Gamma"}));
        if (file != QLatin1String("prname.ntx")) {
            // Where the disk kept failing, the memo text the table never took may stay
            // past the memo file's last block in use; table and index are as they were.
            auto now = prayerFiles(f);
            auto was = before;
            if (keeps) {
                now.erase(QStringLiteral("prayers.dbt"));
                was.erase(QStringLiteral("prayers.dbt"));
            }
            QVERIFY(now == was);
        }
        QCOMPARE(w.title->text().trimmed(), QStringLiteral("Delta"));
        QCOMPARE(w.plain(), QStringLiteral("typed"));
        QVERIFY(w.editing->LCHANGED);
        // Nor later, when the window moves on, and the same save goes through.
        QVERIFY(w.editing->SAVE());
        QCOMPARE(titles(), (QStringList{"Alpha", "Beta", "Delta", "Gamma"}));
        QCOMPARE(live(), three + QStringList{"Delta"});
        QVERIFY(deltaText.contains(QStringLiteral("typed")));
        w.editing->CLOSE();
        QVERIFY(handler.untouched());
    }

    // Only the table and its memo file put back (an older copy without its last record),
    // the title index left as it was, naming a record the table no longer holds. Deleting
    // the last prayer in title order (the step to the prayer before it meets that entry),
    // or the prayer past the copy's end: what is deleted is that prayer or none, a box
    // never says a prayer could not be deleted when one was, the program's error handler
    // never hears of it, and the window goes on.
    void deleteMeetsAnIndexLeftAsItWas_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("doomed");
        for (const char *window : {"manager", "picker"}) {
            QTest::addRow("%s, the last in title order", window) << QString::fromLatin1(window) << "Gamma";
            QTest::addRow("%s, past the copy's end", window) << QString::fromLatin1(window) << "Delta";
        }
    }
    void deleteMeetsAnIndexLeftAsItWas()
    {
        QFETCH(QString, window);
        QFETCH(QString, doomed);
        DataFolder f;
        BoxScript boxes;
        DeleteAnswer confirm(1);
        auto copied = prayerFilesWith(f, kThree);
        std::erase_if(copied, [](const auto &file) { return file.first.endsWith(QLatin1String(".ntx")); });
        std::vector<Prayer> four = kThree;
        four.push_back({QStringLiteral("Delta"), QStringLiteral("delta text")});
        makePrayers(f.folder(), four);
        shelltest::ProgramErrorHandler handler;
        EditingWindow w(policyNamed(window));
        QVERIFY(w.editing->open());
        w.choose(doomed);
        QCOMPARE(w.title->text().trimmed(), doomed);
        boxes.boxes.clear();
        QVERIFY(putBack(copied, true));

        const bool deleted = w.editing->deletePrayer();
        QVERIFY2(handler.untouched(), handler.errorBoxes.empty() ? "ended" : qPrintable(handler.errorBoxes.front().text));
        QVERIFY(!boxes.boxes.empty() || deleted);
        // As the table stands (read past its index).
        QStringList stored;
        {
            platform::db::WorkArea table;
            table.open(f.path(QStringLiteral("prayers.dbf")), true, true);
            for (table.goTop(); !table.eof(); table.skip())
                stored << table.fieldGet(u"PRNAME").toText().trimmed();
        }
        QStringList expected{"Beta", "Alpha", "Gamma"};
        if (deleted) {
            QVERIFY(expected.removeAll(doomed) == 1);
            for (const auto &box : boxes.boxes)
                QVERIFY2(!box.text.contains(QStringLiteral("cannot be deleted")), qPrintable(box.text));
            QVERIFY(w.title->text().trimmed() != doomed);
        }
        QCOMPARE(stored, expected);
        QCOMPARE(deleted, doomed == QLatin1String("Gamma"));
        w.editing->CLOSE();
        QVERIFY(handler.untouched());
    }

    // Retyping a prayer's own title marks the title changed, and so asks before the
    // prayer stored under that title is written over: No writes nothing, Yes writes.
    void retypedOwnTitleAsks_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<int>("reply");
        for (const char *window : {"manager", "picker"}) {
            QTest::addRow("%s, Yes", window) << QString::fromLatin1(window) << int(platform::BOXREPLYYES);
            QTest::addRow("%s, No", window) << QString::fromLatin1(window) << int(platform::BOXREPLYNO);
        }
    }
    void retypedOwnTitleAsks()
    {
        QFETCH(QString, window);
        QFETCH(int, reply);
        DataFolder f;
        BoxScript boxes;
        boxes.answer(prayers::kExistsCaption, {reply});
        makePrayers(f.folder(), kThree);
        EditingWindow w(policyNamed(window));
        QVERIFY(w.editing->open());
        w.typeTitle(QStringLiteral("Alpha"));
        w.typeText(QStringLiteral("typed"));
        const bool yes = reply == platform::BOXREPLYYES;
        QCOMPARE(w.editing->SAVE(), yes);
        QCOMPARE(boxes.texts(prayers::kExistsCaption), QStringList{prayers::kExistsText});
        QCOMPARE(textOf(QStringLiteral("Alpha")).contains(QStringLiteral("typed")), yes);
        QCOMPARE(titles(), (QStringList{"Alpha", "Beta", "Gamma"}));
        QCOMPARE(w.editing->LCHANGED, !yes);
        QCOMPARE(w.plain(), QStringLiteral("typed"));
        QVERIFY(!othersCanLock(QStringLiteral("Alpha")));
        // Saved again without retyping: no question.
        if (yes) {
            w.typeText(QStringLiteral("again"));
            QVERIFY(w.editing->SAVE());
            QCOMPARE(boxes.count(prayers::kExistsCaption), 1);
        }
    }

private:
    // A long text put in as a paste would (typing it key by key takes long).
    static void pasteLongText(EditingWindow &w)
    {
        w.text->selectAll();
        w.text->insertPlainText(longText());
    }

    // Does the step with the long text put in; true when it went through.
    static bool act(EditingWindow &w, Step step)
    {
        switch (step) {
        case Step::SaveEdited:
            pasteLongText(w);
            return w.editing->SAVE();
        case Step::SaveNew:
            w.editing->newPrayer();
            w.typeTitle(QStringLiteral("Delta"));
            pasteLongText(w);
            return w.editing->SAVE();
        case Step::NewWithPending:
            w.editing->newPrayer();
            w.typeTitle(QStringLiteral("Delta"));
            pasteLongText(w);
            return w.editing->newPrayer();
        case Step::Delete:
            return w.editing->deletePrayer();
        }
        return false;
    }
};

QTEST_MAIN(TestPrayerWrites)
#include "test_prayerwrites.moc"
