// What the prayer windows write, and what they do when the data folder cannot take it:
// titles the table cannot store, a read-only folder, a full disk, the retyped title.
// Real prayers.dbf files in temporary folders (a small filesystem of its own for the
// full disk), the program's own error handler watching that nothing reaches it.
#include "support_disk.h"
#include "support_prayers.h"
#include "support_program.h"
#include "support_seams.h"
#include "TestTables.h"

#include "prayers/PrayerPicker.h"

#include <QTest>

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
