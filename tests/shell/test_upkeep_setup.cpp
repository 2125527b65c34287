// The run command's set-up of a data folder (scripts/prepare-data.sh) and the start-up
// of the program on it, run again and again on one folder: the user's files are never
// touched by a set-up the folder has taken already, and a newer shipped set is offered
// once. Each start is the real shell window with its start-up upkeep.
#include "shell/ShellWindow.h"
#include "support_upgrade.h"

#include <QProcess>
#include <QtTest>

using namespace upkeeptest;
using namespace shell::upkeep;

namespace {

// The tables a folder holds once it is set up.
QStringList currentTables()
{
    QStringList out;
    for (const auto &[shipped, current] : kInstalledNames)
        out << current;
    return out;
}

// The files of a shipped set: its tables and its stamp.
QStringList shippedSet() { return data::shippedFileNames() << data::shippedStampName(); }

// The run command's set-up step, as the run command runs it.
void prepare(const QString &shipped, const QString &data)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("/bin/bash"),
            {qEnvironmentVariable("VELLORA_SOURCE_DIR") + QStringLiteral("/scripts/prepare-data.sh"), shipped, data});
    QVERIFY(p.waitForFinished(60000));
    QVERIFY2(p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0, p.readAll().constData());
}

// What one start of the program showed.
struct Start
{
    QStringList dialogs;
    QStringList boxes;
    std::vector<platform::ERROR> errors;
};

// One start of the program on the default folder: the shell window is built (its
// start-up upkeep with it) and closed again. The old-version question, if it comes, is
// answered with the button named.
Start startProgram(const char *answer = "PUSHBUTTON1")
{
    ErrorLog errors;
    BoxScript boxes;
    DialogScript dialogs;
    dialogs.steps.push_back(DialogScript::press(answer));
    {
        shell::STANDARDSHELLWINDOW shell;
    }
    return {dialogs.shown, boxes.captions(), errors.errors};
}

// A user's layout as the card editor saves it: a new record, and a change to a sample.
void saveUserLayout(const QString &folder)
{
    platform::db::WorkArea a;
    a.open(QDir(folder).filePath(QStringLiteral("layout.dbf")), true, false);
    a.append();
    for (const auto &[name, value] : layout(QStringLiteral("My Mother"), QStringLiteral("PC03"), QStringLiteral("20240301"),
                                            QStringLiteral("15:30:00"), QStringLiteral("{\\rtf1 In loving memory}")))
        a.fieldPut(name, value);
    a.goTop();
    QVERIFY(a.rLock());
    a.fieldPut(u"OT2", QStringLiteral("the user's own words on a sample card"));
    a.close();
}

// A set of shipped files as another build makes it: this build's set with the version
// given, one sample layout more when layouts change, and one prayer more when prayers do.
void makeSet(const QString &dir, const QString &version, bool layouts, bool prayers)
{
    writeShipped(dir);
    const QDir d(dir);
    if (layouts) {
        platform::db::WorkArea a;
        a.open(d.filePath(QStringLiteral("_layout.dbf")), false, false);
        a.append();
        for (const auto &[name, value] : layout(QStringLiteral("New Sample"), QStringLiteral("PC01"), QString(), QString(),
                                                QStringLiteral("a sample of the newer set")))
            a.fieldPut(name, value);
        a.close();
    }
    if (prayers) {
        platform::db::WorkArea a;
        a.open(d.filePath(QStringLiteral("_prayers.dbf")), false, false);
        a.append();
        for (const auto &[name, value] : prayer(QStringLiteral("A New Prayer"), QStringLiteral("of the newer set")))
            a.fieldPut(name, value);
        a.close();
    }
    const data::ShippedStamp stamp = data::makeShippedStamp(dir, data::shippedFileNames(), version);
    QFile f(d.filePath(data::shippedStampName()));
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QVERIFY(f.write(data::shippedStampText(stamp)) > 0);
}

QStringList layoutNames(const QString &folder)
{
    QStringList out;
    for (const auto &row : readRows(QDir(folder).filePath(QStringLiteral("layout.dbf"))))
        out << row.at(QStringLiteral("LODE")).trimmed();
    out.sort();
    return out;
}

} // namespace

class TestUpkeepSetup : public QObject
{
    Q_OBJECT

private slots:
    // The run command run a second time on a folder it set up: nothing is copied in, no
    // question comes, and the layout the user saved meanwhile is kept byte for byte.
    void runAgainLeavesTheUsersFilesAlone()
    {
        QTemporaryDir build;
        writeShipped(build.path());
        DataFolder f;

        prepare(build.path(), f.folder());
        Start first = startProgram();
        QVERIFY(first.dialogs.isEmpty());
        QVERIFY(first.boxes.isEmpty());
        QVERIFY(first.errors.empty());
        for (const QString &name : currentTables())
            QVERIFY2(f.has(name), qPrintable(name));
        for (const QString &name : shippedSet())
            QVERIFY2(!f.has(name), qPrintable(name + QStringLiteral(" is left")));
        QVERIFY(f.has(data::takenStampName()));

        saveUserLayout(f.folder());
        const auto saved = folderBytes(f.folder());
        const auto pictures = folderBytes(f.sub(QStringLiteral("assets")));
        QVERIFY(QFile::remove(f.path(QStringLiteral("assets/dove.bmp")))); // the user tidied the image library

        for (int run = 1; run <= 2; ++run) {
            prepare(build.path(), f.folder());
            QVERIFY(folderBytes(f.folder()) == saved);
            const Start again = startProgram();
            QVERIFY(again.dialogs.isEmpty());
            QVERIFY(again.boxes.isEmpty());
            QVERIFY(again.errors.empty());
            QVERIFY(folderBytes(f.folder()) == saved);
        }
        QCOMPARE(fileBytes(f.path(QStringLiteral("layout.dbf"))), saved.at(QStringLiteral("layout.dbf")));
        QCOMPARE(fileBytes(f.path(QStringLiteral("layout.dbt"))), saved.at(QStringLiteral("layout.dbt")));
        QVERIFY(layoutNames(f.folder()).contains(QStringLiteral("My Mother")));
        auto left = pictures;
        left.erase(QStringLiteral("dove.bmp"));
        QVERIFY(folderBytes(f.path(QStringLiteral("assets"))) == left);
    }

    // A later build's set: offered once when it is newer and differs, taken in by the
    // user's answer, and never offered again; the user's layout stays.
    void newerSetIsOfferedOnce_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<bool>("layouts");
        QTest::addColumn<bool>("prayers");
        QTest::addColumn<QStringList>("offered"); // shipped files the set-up copies in
        QTest::addColumn<bool>("asked");
        const QString v = data::shippedDataVersion();
        QTest::newRow("newer version, new sample layout")
            << QStringLiteral("99.0.0") << true << false << QStringList{"_layout.dbf", "_layout.dbt"} << true;
        QTest::newRow("same version, new prayer") << v << false << true << QStringList{"_prayers.dbf", "_prayers.dbt"} << false;
        QTest::newRow("newer version, same files") << QStringLiteral("99.0.0") << false << false << QStringList{} << false;
        QTest::newRow("older version, new sample layout") << QStringLiteral("0.9") << true << false << QStringList{} << false;
    }
    void newerSetIsOfferedOnce()
    {
        QFETCH(QString, version);
        QFETCH(bool, layouts);
        QFETCH(bool, prayers);
        QFETCH(QStringList, offered);
        QFETCH(bool, asked);
        QTemporaryDir build, later;
        writeShipped(build.path());
        makeSet(later.path(), version, layouts, prayers);
        DataFolder f;
        prepare(build.path(), f.folder());
        QVERIFY(startProgram().dialogs.isEmpty());
        saveUserLayout(f.folder());
        const auto saved = folderBytes(f.folder());
        const QByteArray userLayouts = fileBytes(f.path(QStringLiteral("layout.dbf")));

        prepare(later.path(), f.folder());
        QStringList copied;
        for (const QString &name : data::shippedFileNames())
            if (f.has(name))
                copied << name;
        QCOMPARE(copied, offered);
        for (const QString &name : currentTables())
            QVERIFY2(fileBytes(f.path(name)) == saved.at(name), qPrintable(name + QStringLiteral(" changed by the set-up")));
        const bool newer = version != QLatin1String("0.9");
        QCOMPARE(f.has(data::shippedStampName()), newer && (!offered.isEmpty() || version != data::shippedDataVersion()));

        const Start start = startProgram();
        QCOMPARE(start.dialogs, asked ? QStringList{QStringLiteral("SETFILES")} : QStringList{});
        QVERIFY(start.boxes.isEmpty());
        QVERIFY(layoutNames(f.folder()).contains(QStringLiteral("My Mother")));
        QCOMPARE(layoutNames(f.folder()).contains(QStringLiteral("New Sample")), layouts && newer);
        QCOMPARE(readRows(f.path(QStringLiteral("prayers.dbf"))).size() > readRows(build.filePath(QStringLiteral("_prayers.dbf"))).size(),
                 prayers);
        for (const QString &name : shippedSet())
            QVERIFY2(!f.has(name), qPrintable(name + QStringLiteral(" is left")));
        if (asked)
            QCOMPARE(fileBytes(f.path(QStringLiteral("layout.olf"))), userLayouts);
        const auto taken = data::readShippedStamp(f.path(data::takenStampName()));
        QVERIFY(taken);
        QCOMPARE(taken->version, newer ? version : data::shippedDataVersion());

        // Set up and started again: nothing more.
        const auto now = folderBytes(f.folder());
        prepare(later.path(), f.folder());
        QVERIFY(folderBytes(f.folder()) == now);
        QVERIFY(startProgram().dialogs.isEmpty());
        QVERIFY(folderBytes(f.folder()) == now);
    }

    // A folder the run command set up before the folder kept its stamp, where a later
    // run copied the shipped files in again: the set-up takes the folder to hold this
    // set, and the start removes the copies without a question.
    void folderSetUpBeforeTheStampIsAdopted()
    {
        QTemporaryDir build;
        writeShipped(build.path());
        DataFolder f;
        for (const auto &[from, to] : kInstalledNames)
            QVERIFY(QFile::copy(build.filePath(from), f.path(to)));
        saveUserLayout(f.folder());
        for (const QString &name : data::shippedFileNames()) // the earlier run command's copies
            QVERIFY(QFile::copy(build.filePath(name), f.path(name)));
        const auto user = folderBytes(f.folder());

        prepare(build.path(), f.folder());
        QVERIFY(f.has(data::takenStampName()));
        QVERIFY(!f.has(data::shippedStampName()));
        const Start start = startProgram();
        QVERIFY(start.dialogs.isEmpty());
        QVERIFY(start.boxes.isEmpty());
        for (const QString &name : currentTables())
            QVERIFY2(fileBytes(f.path(name)) == user.at(name), qPrintable(name + QStringLiteral(" changed")));
        for (const QString &name : data::shippedFileNames())
            QVERIFY2(!f.has(name), qPrintable(name + QStringLiteral(" is left")));
    }

    // Shipped files of the set the folder took, copied in again by hand or by an older
    // run command: they go at the start, and only where the table they would replace is
    // there; a missing table is taken from them as at a new installation.
    void shippedFilesAlreadyTakenGo()
    {
        QTemporaryDir build;
        writeShipped(build.path());
        DataFolder f;
        prepare(build.path(), f.folder());
        QVERIFY(startProgram().dialogs.isEmpty());
        saveUserLayout(f.folder());
        QVERIFY(QFile::remove(f.path(QStringLiteral("prayers.dbf"))));
        QVERIFY(QFile::remove(f.path(QStringLiteral("prayers.dbt"))));
        QVERIFY(QFile::remove(f.path(QStringLiteral("prname.ntx"))));
        const QByteArray userLayouts = fileBytes(f.path(QStringLiteral("layout.dbf")));
        for (const QString &name : data::shippedFileNames())
            QVERIFY(QFile::copy(build.filePath(name), f.path(name)));

        const Start start = startProgram();

        QVERIFY(start.dialogs.isEmpty());
        QCOMPARE(fileBytes(f.path(QStringLiteral("layout.dbf"))), userLayouts);
        QCOMPARE(fileBytes(f.path(QStringLiteral("prayers.dbf"))), fileBytes(build.filePath(QStringLiteral("_prayers.dbf"))));
        QVERIFY(prayerIndexFits(f.folder()));
        for (const QString &name : data::shippedFileNames())
            QVERIFY2(!f.has(name), qPrintable(name + QStringLiteral(" is left")));
    }
};

QTEST_MAIN(TestUpkeepSetup)
#include "test_upkeep_setup.moc"
