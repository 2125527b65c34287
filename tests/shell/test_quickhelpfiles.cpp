// The quick-help pages in the data folder: the run command's set-up brings them in, and
// the backup and restore question's Help shows its page in the viewer the start-up puts
// in place.
#include "platform/gui/ModalDialog.h"
#include "platform/runtime/Error.h"
#include "platform/runtime/Settings.h"
#include "shell/App.h"
#include "shell/HelpWindow.h"
#include "shell/ShellWindow.h"
#include "shell/upkeep/UpkeepDialogs.h"
#include "support_seams.h"
#include "objects/RichEdit20.h"
#include "tools/QuickHelp.h"

#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

using namespace shell;

namespace {

const QString kShipped = QStringLiteral(VELLORA_SHIPPED_DIR);

QByteArray bytesOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void write(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

void setModified(const QString &path, const QDateTime &when)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadWrite));
    QVERIFY(f.setFileTime(when, QFileDevice::FileModificationTime));
}

void prepare(const QString &data)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("/bin/bash"),
            {qEnvironmentVariable("VELLORA_SOURCE_DIR") + QStringLiteral("/scripts/prepare-data.sh"), kShipped, data});
    QVERIFY(p.waitForFinished(60000));
    QVERIFY2(p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0, p.readAll().constData());
}

// What the viewer showed.
struct Shown
{
    QString caption, file, text;
    QString owner; // the name of the viewer's owner: the question is gone once the command ends
    bool readOnly = false;
};

} // namespace

class QuickHelpFilesTest : public QObject
{
    Q_OBJECT

    const platform::ScopedHook<platform::ErrorBlock> quiet_{platform::errorBlockHook(),
                                                            [](platform::ERROR &) { return platform::Value(false); }};
    const testsupport::BoxScript boxes_;

private slots:
    // A new data folder gets the pages; a second run leaves them; an older copy is
    // brought up to date; a newer one the folder holds stays.
    void setUpBringsThePages()
    {
        QTemporaryDir dir;
        const QString data = dir.filePath(QStringLiteral("data"));
        prepare(data);
        const QStringList pages{QStringLiteral("QHBackup.rtf"), QStringLiteral("QHPrayers.rtf")};
        for (const QString &page : pages) {
            const QByteArray shipped = bytesOf(kShipped + QStringLiteral("/qhfiles/") + page);
            QVERIFY(!shipped.isEmpty());
            QCOMPARE(bytesOf(data + QStringLiteral("/qhfiles/") + page), shipped);
        }
        // The folder took the shipped tables as well: the pages are no replacement for them.
        QVERIFY(QFileInfo::exists(data + QStringLiteral("/_layout.dbf")));

        const QString backup = data + QStringLiteral("/qhfiles/QHBackup.rtf");
        const QString prayers = data + QStringLiteral("/qhfiles/QHPrayers.rtf");
        const QDateTime long_ago = QDateTime::currentDateTime().addYears(-5);
        const QDateTime later = QDateTime::currentDateTime().addDays(2);
        write(backup, "{\\rtf1 an old page\\par}");
        setModified(backup, long_ago);
        write(prayers, "{\\rtf1 a newer page\\par}");
        setModified(prayers, later);
        prepare(data);
        QCOMPARE(bytesOf(backup), bytesOf(kShipped + QStringLiteral("/qhfiles/QHBackup.rtf")));
        QCOMPARE(bytesOf(prayers), QByteArray("{\\rtf1 a newer page\\par}"));
        // Nothing half-copied is left behind.
        QCOMPARE(QDir(data + QStringLiteral("/qhfiles")).entryList(QDir::Files | QDir::Hidden).size(), 2);
    }

    // The backup and the restore question: Help shows the backup page, titled, read-only,
    // in front of the question, which stays open; a folder without the page gives an
    // empty viewer and no message.
    void backupHelp_data()
    {
        QTest::addColumn<int>("menuItem");
        QTest::addColumn<bool>("withPage");
        QTest::newRow("backup") << int(IDM_SAVEDATAFILES) << true;
        QTest::newRow("restore") << int(IDM_GETDATAFILES) << true;
        QTest::newRow("backup, no page") << int(IDM_SAVEDATAFILES) << false;
    }
    void backupHelp()
    {
        QFETCH(int, menuItem);
        QFETCH(bool, withPage);
        QTemporaryDir dir;
        applyStartSettings(dir.path());
        if (withPage) {
            QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("qhfiles")));
            write(dir.filePath(QStringLiteral("qhfiles/QHBackup.rtf")), bytesOf(kShipped + QStringLiteral("/qhfiles/QHBackup.rtf")));
        }
        STANDARDSHELLWINDOW shell;
        const platform::ScopedHook<HelpDisplay> display(helpDisplayHook(), HelpDisplay());
        const platform::ScopedHook<upkeep::QuickHelpViewer> viewer(upkeep::quickHelpViewerHook(), upkeep::QuickHelpViewer());
        installHelp();

        std::vector<Shown> shown;
        const platform::ScopedHook driver(tools::quickHelpDriverHook(), [&](tools::QUICKHELP &v) {
            shown.push_back({v.windowTitle(), v.shownFile(), v.RICHEDIT1->toPlainText(),
                             v.parentWidget() ? v.parentWidget()->objectName() : QString(),
                             v.RICHEDIT1->isReadOnly()});
        });
        QStringList questions;
        const platform::ScopedHook dialogs(platform::gui::dialogDriverHook(), [&](QDialog &d) {
            questions << d.objectName();
            d.findChild<QPushButton *>(QStringLiteral("PUSHBUTTON3"))->click();
            // Help leaves the question unanswered.
            QCOMPARE(d.result(), 0);
            d.findChild<QPushButton *>(QStringLiteral("PUSHBUTTON1"))->click();
        });
        shell.menu()->item(menuItem)->trigger();
        QCOMPARE(questions, QStringList{QStringLiteral("DLGBACKUP")});
        QCOMPARE(shown.size(), size_t(1));
        QCOMPARE(shown[0].caption, QStringLiteral("Quick help for backup/restore"));
        QCOMPARE(shown[0].owner, QStringLiteral("DLGBACKUP"));
        QVERIFY(shown[0].readOnly);
        if (withPage) {
            QCOMPARE(QFileInfo(shown[0].file).canonicalFilePath(),
                     QFileInfo(dir.filePath(QStringLiteral("qhfiles/QHBackup.rtf"))).canonicalFilePath());
            QVERIFY(shown[0].text.contains(QStringLiteral("Making a backup")));
        } else {
            QVERIFY(shown[0].file.isEmpty());
            QVERIFY(shown[0].text.isEmpty());
        }
        QVERIFY(boxes_.boxes.empty());
        delete helpWindow();
    }
};

QTEST_MAIN(QuickHelpFilesTest)
#include "test_quickhelpfiles.moc"
