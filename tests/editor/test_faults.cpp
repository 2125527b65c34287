// The card editor over tables that are damaged or may only be read, and over layouts
// whose pictures are gone: each is told in plain words, the editor opens what it can
// (a read-only folder's layouts as view-only copies), and no file is written.
#include "data/Layouts.h"
#include "printing/CardMetafile.h"
#include "editor/LastOpened.h"
#include "editor/LayoutLoading.h"
#include "editor/LayoutPicker.h"
#include "editor/Velloras.h"
#include "data/TableFaults.h"
#include "platform/runtime/Error.h"
#include "support_child.h"
#include "support_editor.h"
#include "support_opened.h"
#include "support_program.h"
#include "TestTables.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QtTest>

#include <optional>
#include <unistd.h>

using card::ObjectDescriptor;
using editor::VELLORAS;
using platform::Value;
using namespace testsupport;

namespace {

const QString kDamaged = QStringLiteral("Damaged data file");
const QString kLock = QStringLiteral("Network lock unattainable");
const QString kRestore = QStringLiteral("Utilities > Restore");
const QString kPictures = QStringLiteral("Pictures missing");

// Two layouts of PC01, each with a rotatable text field.
void addAlphaAndBeta()
{
    for (const char *name : {"Alpha", "Beta"})
        addLayout(QStringLiteral("PC01"), QString::fromLatin1(name), QStringLiteral("2024010110:00:00"),
                  {{1, ObjectDescriptor::newRotatableText(10, 20, QLatin1Char('R')).text(),
                    QStringLiteral("text of ") + QString::fromLatin1(name)}});
}

void savePicture(const QString &file, const QColor &colour)
{
    QImage image(40, 40, QImage::Format_ARGB32);
    image.fill(colour);
    QVERIFY(image.save(file));
}

ObjectDescriptor picture(int x, bool frame)
{
    return frame ? ObjectDescriptor::newFrameImage(x, 100) : ObjectDescriptor::newImage(x, 100);
}

} // namespace

class TestFaults : public QObject
{
    Q_OBJECT
private slots:
    void init() { editor::setLastOpened(QString(), QString()); }

    // A damaged layout or format table: the editor says which file and what to do, opens
    // nothing, and leaves every file as it was; the error box is never reached.
    void damagedTableOpensNothing_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("file");
        QTest::newRow("layout table header, recent item") << "header" << "PC011" << "layout.dbf";
        QTest::newRow("layout table header, sheet item") << "header" << "PC010" << "layout.dbf";
        QTest::newRow("layout memo file gone") << "memo file" << "PC011" << "layout.dbt";
        QTest::newRow("format table cut short") << "formats" << "PC010" << "formats.dbf";
    }
    void damagedTableOpensNothing()
    {
        QFETCH(QString, damage);
        QFETCH(QString, key);
        QFETCH(QString, file);
        EditorFolder folder;
        addAlphaAndBeta();
        if (damage == QLatin1String("header"))
            damageHeader(folder.path(QStringLiteral("layout.dbf")));
        else if (damage == QLatin1String("memo file"))
            QVERIFY(QFile::remove(folder.path(QStringLiteral("layout.dbt"))));
        else
            QVERIFY(QFile::resize(folder.path(QStringLiteral("formats.dbf")), 20));
        const auto before = folderFiles(folder.dir.path());
        DialogScript dialogs;
        dialogs.picker = pickOpen;
        ErrorLog block;
        OpenedEditor opened;
        opened.host.recent[1] = {QStringLiteral("PC01"), QStringLiteral("Alpha")};

        QVERIFY(!opened.openKey(key));

        QVERIFY(block.errors.empty());
        QVERIFY(dialogs.shown.isEmpty()); // no picker over a table that cannot be read
        QCOMPARE(opened.boxes.boxes.size(), size_t(1));
        QCOMPARE(opened.boxes.boxes[0].caption, kDamaged);
        const QString text = opened.boxes.boxes[0].text;
        QVERIFY2(text.contains(QStringLiteral("The data file %1 is damaged, so this card cannot be opened.").arg(file)), qPrintable(text));
        QVERIFY(text.contains(kRestore));
        QVERIFY(text.contains(QDir::toNativeSeparators(folder.dir.path())));
        QVERIFY(folderFiles(folder.dir.path()) == before);
    }

    // Another workstation (a second process) holds the format or layout table to itself,
    // as its restore does, while a card is opened: under the program's own error handler
    // the editor says so in plain words (never that the format is missing), opens nothing
    // and writes nothing; once the table is let go the same card opens. Held while the
    // picker is up, the layout picked is not loaded either. Nobody holding it, the card
    // opens at once.
    void heldTableOpensNothing_data()
    {
        QTest::addColumn<QString>("held");  // the table held, "" for none
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("whilePicking");
        QTest::addColumn<QString>("says");
        // A reindex works on the prayers alone: these are held by a restore.
        const QString upkeep = QStringLiteral(" are in use on another workstation just now, most likely by a restore of the "
                                              "data files there, so ");
        QTest::newRow("formats, sheet item") << "formats.dbf" << "PC010" << false
                                             << "The sheet formats" + upkeep + "this card cannot be opened.";
        QTest::newRow("formats, recent item") << "formats.dbf" << "PC011" << false
                                              << "The sheet formats" + upkeep + "this card cannot be opened.";
        QTest::newRow("formats, while the picker is up") << "formats.dbf" << "PC010" << true
                                                         << "The sheet formats" + upkeep + "the card \"Beta\" cannot be opened.";
        QTest::newRow("layouts, sheet item") << "layout.dbf" << "PC010" << false
                                             << "The card layouts" + upkeep + "this card cannot be opened.";
        QTest::newRow("nobody holding them, sheet item") << "" << "PC010" << false << "";
        QTest::newRow("nobody holding them, recent item") << "" << "PC011" << false << "";
    }
    void heldTableOpensNothing()
    {
        QFETCH(QString, held);
        QFETCH(QString, key);
        QFETCH(bool, whilePicking);
        QFETCH(QString, says);
        EditorFolder folder;
        addAlphaAndBeta();
        std::optional<TableHolder> other;
        if (!held.isEmpty() && !whilePicking) {
            other.emplace(folder.path(held));
            QVERIFY2(other->held(), qPrintable(other->reply()));
        }
        DialogScript dialogs;
        dialogs.picker = [&](editor::SELECTLAYOUT &p) {
            if (whilePicking && !other) {
                other.emplace(folder.path(held));
                QVERIFY2(other->held(), qPrintable(other->reply()));
            }
            QVERIFY(editor::FINDITEMCS(*p.LISTBOX1, QStringLiteral("Beta")));
            pickOpen(p);
        };
        shelltest::ProgramErrorHandler handler;
        const auto before = folderFiles(folder.dir.path());
        OpenedEditor opened;
        opened.host.recent[1] = {QStringLiteral("PC01"), QStringLiteral("Beta")};

        if (!held.isEmpty()) {
            QVERIFY(!opened.openKey(key));
            QCOMPARE(opened.boxes.captions(), QStringList{QStringLiteral("Data file in use")});
            const QString text = opened.boxes.boxes[0].text;
            QCOMPARE(text, says + QStringLiteral("\n\nTry again in a moment."));
            QVERIFY(folderFiles(folder.dir.path()) == before);
            QVERIFY(other->letGo());
            opened.boxes.boxes.clear();
            whilePicking = false;
        }
        VELLORAS *e = opened.openKey(key);
        QVERIFY(e);
        QCOMPARE(e->CLAYOUT().trimmed(), QStringLiteral("Beta"));
        QCOMPARE(e->ALAYOUT()[1].content, QStringLiteral("text of Beta"));
        QCOMPARE(opened.boxes.boxes.size(), size_t(0));
        QVERIFY(handler.untouched());
    }

    // The layout picker while another workstation holds the layout table to itself: told
    // in plain words, and its list says so in place of names, with nothing to open,
    // rename or delete; once let go the picker lists the layouts again.
    void pickerWhileLayoutsHeld()
    {
        EditorFolder folder;
        addAlphaAndBeta();
        shelltest::ProgramErrorHandler handler;
        BoxScript boxes;
        {
            TableHolder other(folder.path(QStringLiteral("layout.dbf")));
            QVERIFY2(other.held(), qPrintable(other.reply()));
            editor::SELECTLAYOUT p(nullptr, QStringLiteral("PC01"), QStringLiteral("Select a prayer card"),
                                   QStringLiteral("PC0"), QString());
            QCOMPARE(boxes.captions(), QStringList{QStringLiteral("Data file in use")});
            QVERIFY2(boxes.boxes[0].text.startsWith(QStringLiteral("The card layouts are in use on another workstation "
                                                                   "just now")),
                     qPrintable(boxes.boxes[0].text));
            QVERIFY(boxes.boxes[0].text.contains(QStringLiteral("so the saved cards cannot be listed.")));
            QCOMPARE(pickerItems(p), QStringList{data::listInUseNote()});
            QVERIFY(!p.LISTBOX1->isEnabled());
            QCOMPARE(pickerSelection(p), QString());
            QVERIFY(!p.PUSHBUTTON1->isEnabled() && !p.PUSHBUTTON2->isEnabled() && !p.PUSHBUTTON3->isEnabled());
            QVERIFY(other.letGo());
        }
        editor::SELECTLAYOUT p(nullptr, QStringLiteral("PC01"), QStringLiteral("Select a prayer card"), QStringLiteral("PC0"),
                               QString());
        QCOMPARE(pickerItems(p), (QStringList{"Alpha", "Beta"}));
        QVERIFY(p.LISTBOX1->isEnabled());
        QCOMPARE(boxes.boxes.size(), size_t(1));
        QVERIFY(handler.untouched());
    }

    // One layout whose memo cannot be read does not open, and holds no lock; the
    // others do. Picked from the list, the list comes back for another choice.
    void damagedLayoutMemo_data()
    {
        QTest::addColumn<QString>("key");
        QTest::newRow("recent item") << "PC011";
        QTest::newRow("picked from the list") << "PC010";
    }
    void damagedLayoutMemo()
    {
        QFETCH(QString, key);
        EditorFolder folder;
        addAlphaAndBeta();
        damageMemo(folder.path(QStringLiteral("layout.dbf")), 1, QStringLiteral("OT1")); // Alpha
        const auto before = folderFiles(folder.dir.path());
        DialogScript dialogs;
        QStringList picked = {QStringLiteral("Alpha"), QStringLiteral("Beta")};
        dialogs.picker = [&](editor::SELECTLAYOUT &p) {
            if (picked.isEmpty())
                return;
            QVERIFY(editor::FINDITEMCS(*p.LISTBOX1, picked.takeFirst()));
            p.PUSHBUTTON1->click();
        };
        ErrorLog block;
        OpenedEditor opened;
        opened.host.recent[1] = {QStringLiteral("PC01"), QStringLiteral("Alpha")};
        opened.host.recent[2] = {QStringLiteral("PC01"), QStringLiteral("Beta")};

        VELLORAS *e = opened.openKey(key);

        QVERIFY(block.errors.empty());
        QCOMPARE(opened.boxes.count(kDamaged), 1);
        const QString text = opened.boxes.texts(kDamaged).first();
        QVERIFY2(text.contains(QStringLiteral("The data file layout.dbt is damaged, so the card \"Alpha\" cannot be opened.")),
                 qPrintable(text));
        QVERIFY(text.contains(kRestore));
        QVERIFY(lockableElsewhere(QStringLiteral("PC01"), QStringLiteral("Alpha")));
        if (key == QLatin1String("PC011")) {
            QVERIFY(!e);
            // The other layouts open as ever.
            e = opened.openKey(QStringLiteral("PC012"));
        } else {
            QCOMPARE(dialogs.shown.size(), 2);
        }
        QVERIFY(e);
        QCOMPARE(e->CLAYOUT(), QStringLiteral("Beta"));
        QCOMPARE(e->ALAYOUT()[1].content, QStringLiteral("text of Beta"));
        QVERIFY(!e->LVIEWONLY());
        QCOMPARE(opened.boxes.boxes.size(), size_t(1));
        QVERIFY(folderFiles(folder.dir.path()) == before);
    }

    // A table found damaged while saving: told, nothing written, the changes kept.
    void damagedTableWhileSaving()
    {
        EditorFolder folder;
        for (int i = 0; i < 40; ++i)
            addLayout(QStringLiteral("PC01"), QStringLiteral("Layout %1").arg(i), QStringLiteral("2024010110:00:00"),
                      {{1, ObjectDescriptor::newRotatableText(10, 20, QLatin1Char('R')).text(), QStringLiteral("text")}});
        DialogScript dialogs;
        OpenedEditor opened(QStringLiteral("PC01"), QStringLiteral("Layout 0"));
        VELLORAS *e = opened.e;
        QVERIFY(e);
        e->document().setContent(1, QStringLiteral("unsaved work"));
        // Another workstation's crash leaves the table shorter than its header says.
        const QString table = folder.path(QStringLiteral("layout.dbf"));
        QVERIFY(QFile::resize(table, QFileInfo(table).size() / 2));
        const auto before = folderFiles(folder.dir.path());
        ErrorLog block;

        dialogs.saveNames = {QStringLiteral("Fresh name")};
        QVERIFY(!e->SAVE());

        QVERIFY(block.errors.empty());
        QCOMPARE(opened.boxes.count(kDamaged), 1);
        QVERIFY(opened.boxes.texts(kDamaged).first().contains(QStringLiteral("The data file layout.dbf is damaged, so this card cannot be saved.")));
        QVERIFY(e->LCHANGE());
        QCOMPARE(e->ALAYOUT()[1].content, QStringLiteral("unsaved work"));
        QCOMPARE(e->CLAYOUT(), QStringLiteral("Layout 0"));
        QVERIFY(folderFiles(folder.dir.path()) == before);
    }

    // A data folder the user may only read: layouts open as view-only copies without
    // asking for a lock, the card's picture is drawn, and saving, renaming, deleting and
    // a new card say that the folder is read-only. No file changes.
    void readOnlyFolder_data()
    {
        QTest::addColumn<bool>("injected");
        QTest::newRow("read-only mount") << true;
        QTest::newRow("permission bits") << false;
    }
    void readOnlyFolder()
    {
        QFETCH(bool, injected);
        if (!injected && ::geteuid() == 0)
            QSKIP("permission bits do not stop root; the read-only mount row takes the same path");
        EditorFolder folder;
        QVERIFY(QDir(folder.dir.path()).mkdir(QStringLiteral("assets")));
        savePicture(folder.path(QStringLiteral("assets/sky.png")), Qt::red);
        addLayout(QStringLiteral("PC01"), QStringLiteral("Alpha"), QStringLiteral("2024010110:00:00"),
                  {{1, ObjectDescriptor::newRotatableText(10, 20, QLatin1Char('R')).text(), QStringLiteral("text of Alpha")},
                   {2, picture(0, false).text(), QStringLiteral("C:\\pictures\\sky.png")}});
        DialogScript dialogs;
        ErrorLog block;
        OpenedEditor opened;
        const auto before = folderFiles(folder.dir.path());
        ReadOnlyFolder readOnly(folder.dir.path(), injected ? ReadOnlyFolder::How::Injected : ReadOnlyFolder::How::Mode);

        VELLORAS *e = opened.open(QStringLiteral("PC01"), QStringLiteral("Alpha"));
        QVERIFY(e);
        QVERIFY(editor::tableReadOnly(*e));
        QVERIFY(e->LVIEWONLY());
        QCOMPARE(e->lockedRecord(), 0u);
        QCOMPARE(opened.boxes.count(kLock), 0);
        QCOMPARE(e->NMODE(), editor::EditorMode::Preview);
        QCOMPARE(e->ALAYOUT()[1].content, QStringLiteral("text of Alpha"));
        QVERIFY(!opened.host.isToolbarItemEnabled(editor::IDT_SAVE));
        QVERIFY(opened.boxes.boxes.empty());

        // The card picture, as printing plays it, holds the picture.
        QImage played(e->cardSize(), QImage::Format_RGB32);
        played.fill(Qt::white);
        {
            QPainter painter(&played);
            printing::playCard(painter, e->METAGET(), QRectF(QPointF(0, 0), QSizeF(e->cardSize())));
        }
        const QRect box = e->cardGeometry().toWidget(e->ALAYOUT()[2].descriptor.box());
        QCOMPARE(played.pixelColor(box.center()), QColor(Qt::red));

        // A drag step the limits hold is a change all the same.
        e->document().setBox(2, e->ALAYOUT()[2].descriptor.box());
        QVERIFY(!e->SAVE());
        QVERIFY(!dialogs.shown.contains(QStringLiteral("Save this Prayer Card layout")));
        QCOMPARE(opened.boxes.count(QStringLiteral("Layout not saved")), 1);
        QVERIFY(opened.boxes.texts(QStringLiteral("Layout not saved")).first().contains(
            QStringLiteral("The data folder %1 is read-only, so this card cannot be saved.")
                .arg(QDir::toNativeSeparators(folder.dir.path()))));

        // The picker lists the layouts; renaming and deleting are refused, a new card
        // is warned of.
        dialogs.renameNames = {QStringLiteral("Other")};
        QStringList listed;
        dialogs.picker = [&](editor::SELECTLAYOUT &p) {
            listed = pickerItems(p);
            p.PUSHBUTTON2->click();
            p.PUSHBUTTON3->click();
            QCOMPARE(pickerItems(p), listed);
            p.PUSHBUTTON5->click();
        };
        VELLORAS *fresh = opened.openKey(QStringLiteral("PC010"));
        QVERIFY(fresh);
        QCOMPARE(listed, QStringList{QStringLiteral("Alpha")});
        QCOMPARE(opened.boxes.count(QStringLiteral("Layout not renamed")), 1);
        QCOMPARE(opened.boxes.count(QStringLiteral("Layout not deleted")), 1);
        QCOMPARE(opened.boxes.count(QStringLiteral("New card not saved")), 1);
        for (const QString &caption : {QStringLiteral("Layout not renamed"), QStringLiteral("Layout not deleted"),
                                       QStringLiteral("New card not saved")})
            QVERIFY(opened.boxes.texts(caption).first().contains(QStringLiteral(" is read-only, so ")));

        QVERIFY(block.errors.empty());
        QVERIFY(folderFiles(folder.dir.path()) == before);
    }

    // Pictures of the card that show nothing are named when it opens: found nowhere, or
    // found but unreadable, each once. Those found (also in "assets") are not; the
    // layout keeps every name, and saving writes them back.
    void unshownPictures_data()
    {
        QTest::addColumn<bool>("withMissing");
        QTest::newRow("all found") << false;
        QTest::newRow("some missing") << true;
    }
    void unshownPictures()
    {
        QFETCH(bool, withMissing);
        EditorFolder folder;
        QVERIFY(QDir(folder.dir.path()).mkdir(QStringLiteral("assets")));
        savePicture(folder.path(QStringLiteral("ok.png")), Qt::blue);
        savePicture(folder.path(QStringLiteral("assets/moved.png")), Qt::green);
        {
            QFile broken(folder.path(QStringLiteral("broken.jpg")));
            QVERIFY(broken.open(QIODevice::WriteOnly));
            broken.write("this is no picture");
        }
        std::vector<StoredObject> objects = {{1, picture(0, false).text(), folder.path(QStringLiteral("ok.png"))},
                                             {2, picture(50, true).text(), QStringLiteral("D:\\old\\moved.png")}};
        if (withMissing) {
            objects.push_back({3, picture(100, false).text(), QStringLiteral("C:\\pics\\gone.jpg")});
            objects.push_back({4, picture(150, false).text(), folder.path(QStringLiteral("broken.jpg"))});
            objects.push_back({5, picture(0, true).text(), QStringLiteral("C:\\pics\\gone.jpg")});
            objects.push_back({6, picture(50, false).text(), QStringLiteral("lost-frame.bmp")});
        }
        addLayout(QStringLiteral("PC01"), QStringLiteral("Alpha"), QStringLiteral("2024010110:00:00"), objects);
        DialogScript dialogs;
        OpenedEditor opened;
        opened.boxes.answer(QStringLiteral("Name already exists."), {platform::BOXREPLYOK});

        VELLORAS *e = opened.open(QStringLiteral("PC01"), QStringLiteral("Alpha"));
        QVERIFY(e);
        if (!withMissing) {
            QVERIFY(opened.boxes.boxes.empty());
            return;
        }
        QCOMPARE(opened.boxes.boxes.size(), size_t(1));
        QCOMPARE(opened.boxes.boxes[0].caption, kPictures);
        const QString text = opened.boxes.boxes[0].text;
        QVERIFY2(text.startsWith(QStringLiteral("The card \"Alpha\" uses pictures that cannot be shown, so it is shown "
                                                "without them and would print without them:\n\n"
                                                "    C:\\pics\\gone.jpg  (not found)\n"
                                                "    %1  (cannot be read)\n"
                                                "    lost-frame.bmp  (not found)\n\n")
                                     .arg(folder.path(QStringLiteral("broken.jpg")))),
                 qPrintable(text));
        QVERIFY(!text.contains(QStringLiteral("ok.png")) && !text.contains(QStringLiteral("moved.png")));
        QVERIFY(text.contains(QStringLiteral("\"assets\"")));

        // The names stay with the card and go back into the table as they were.
        for (int n : {3, 5, 6})
            QCOMPARE(e->ALAYOUT()[n].control()->content(), objects[size_t(n - 1)].content);
        dialogs.saveNames = {QStringLiteral("Alpha")};
        QVERIFY(e->SAVE());
        const StoredLayout stored = readLayout(QStringLiteral("PC01"), QStringLiteral("Alpha"));
        for (int n : {3, 4, 5, 6})
            QCOMPARE(stored.contents[n - 1], objects[size_t(n - 1)].content);
    }
};

int main(int argc, char **argv)
{
    if (const std::optional<int> held = testsupport::holdTableIfAsked())
        return *held;
    QApplication app(argc, argv);
    TestFaults test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "test_faults.moc"
