// Two copies of the program started at the same moment on one data folder, many times
// over: on a new folder and with an upgrade waiting. Each copy is a process of its own
// running the program's real start (this test program started again in the child role:
// APP::START with the default error handler, quitting once its window is shown). The
// copies take turns at the upkeep: neither meets an error or a message, exactly one is
// asked the old-version question, and every table and index ends up whole and in place.
#include "platform/gui/ModalDialog.h"
#include "shell/App.h"
#include "shell/ErrorHandler.h"
#include "shell/ShellWindow.h"
#include "support_upgrade.h"

#include <QAbstractButton>
#include <QApplication>
#include <QProcess>
#include <QThread>
#include <QtTest>

#include <cstdio>
#include <memory>

using namespace upkeeptest;
using namespace shell::upkeep;

namespace {

const char *kChildRole = "VELLORA_UPKEEP_CHILD";

// The child: one start of the program in its current folder. It says "ready", waits for
// "go" on its input, then starts; every dialog, message box and error box is written to
// its output, the old-version question is answered "&Yes" (merge).
int runChild(int argc, char **argv)
{
    QApplication application(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    const auto say = [](const QString &line) {
        std::fprintf(stdout, "%s\n", qPrintable(line));
        std::fflush(stdout);
    };
    // For the child's whole life: nothing to put back.
    platform::messageBoxHook().replace([&](const platform::MessageBoxRequest &r) {
        say(QStringLiteral("box: %1: %2").arg(r.caption, r.text));
        return platform::defaultBoxReply(r.type);
    });
    shell::errorBoxHook().replace([&](const shell::ErrorBoxRequest &r) {
        say(QStringLiteral("error: %1").arg(r.text.simplified()));
        return r.breakCode; // the program ends, as it would for the user
    });
    platform::gui::dialogDriverHook().replace([&](QDialog &d) {
        say(QStringLiteral("dialog: ") + d.objectName());
        if (auto *yes = d.findChild<QAbstractButton *>(QStringLiteral("PUSHBUTTON1")))
            yes->click();
    });
    // Each file step of the upkeep takes a little longer than it would: the two starts
    // then overlap for certain, whatever the jitter of the processes' own start.
    shell::upkeep::fileStepHook().replace([](const QString &, const QString &) {
        QThread::msleep(10);
        return true;
    });
    QTimer::singleShot(0, [] {
        if (shell::STANDARDSHELLWINDOW *shell = shell::mainShell())
            shell->FILEEXIT();
    });

    say(QStringLiteral("ready"));
    char line[16] = {};
    if (!std::fgets(line, sizeof line, stdin))
        return 2;
    shell::APP app;
    const int code = app.START();
    say(QStringLiteral("done"));
    return code;
}

struct Child
{
    std::unique_ptr<QProcess> process = std::make_unique<QProcess>();
    QStringList lines;
};

} // namespace

class TestUpkeepConcurrent : public QObject
{
    Q_OBJECT

    // Starts two copies on the folder at the same moment; returns what each said.
    std::vector<Child> startTwo(const QString &folder)
    {
        std::vector<Child> children(2);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QLatin1String(kChildRole), QStringLiteral("1"));
        for (Child &c : children) {
            c.process->setProcessEnvironment(env);
            c.process->setWorkingDirectory(folder);
            c.process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
            c.process->start(QCoreApplication::applicationFilePath(), QStringList());
        }
        for (Child &c : children) {
            [&] { QVERIFY(c.process->waitForStarted()); }();
            while (!c.process->canReadLine() && c.process->waitForReadyRead(60000)) {
            }
            c.lines << QString::fromUtf8(c.process->readLine()).trimmed();
        }
        // Both are told at once: a write waits in its buffer until it is pushed out.
        for (Child &c : children)
            c.process->write("go\n");
        for (Child &c : children)
            c.process->waitForBytesWritten();
        for (Child &c : children) {
            c.process->closeWriteChannel();
            [&] { QVERIFY(c.process->waitForFinished(120000)); }();
            for (const QByteArray &line : c.process->readAllStandardOutput().split('\n'))
                if (!line.isEmpty())
                    c.lines << QString::fromUtf8(line);
        }
        return children;
    }

private slots:
    void twoStartsTakeTurns_data()
    {
        QTest::addColumn<bool>("upgrade");
        QTest::newRow("new folder") << false;
        QTest::newRow("upgrade waiting") << true;
    }
    void twoStartsTakeTurns()
    {
        QFETCH(bool, upgrade);
        DataFolder fixture;
        Upgrade u;
        {
            ErrorLog errors;
            if (upgrade) {
                // The user's preferences, and this version's beside them.
                u = makeUpgrade(fixture);
                QTemporaryDir set;
                writeShipped(set.path());
                QVERIFY(QFile::copy(set.filePath(QStringLiteral("syssetnu.dbf")), fixture.path(QStringLiteral("sysset.dbf"))));
                QVERIFY(QFile::copy(set.filePath(QStringLiteral("syssetnu.dbf")), fixture.path(QStringLiteral("syssetnu.dbf"))));
            } else {
                writeShipped(fixture.folder());
            }
        }
        const auto shipped = folderBytes(fixture.folder());

        for (int run = 1; run <= 20; ++run) {
            DataFolder f;
            copyFiles(fixture, f);
            const std::vector<Child> children = startTwo(f.folder());
            if (QTest::currentTestFailed())
                return;

            const QString when = QStringLiteral("run %1").arg(run);
            int asked = 0;
            for (const Child &c : children) {
                const QString said = c.lines.join(QStringLiteral(" / "));
                QVERIFY2(c.process->exitStatus() == QProcess::NormalExit && c.process->exitCode() == 0,
                         qPrintable(when + QStringLiteral(": a copy ended with ") + QString::number(c.process->exitCode()) + QStringLiteral(": ") + said));
                QVERIFY2(c.lines.first() == QLatin1String("ready") && c.lines.last() == QLatin1String("done"), qPrintable(when + QStringLiteral(": ") + said));
                for (const QString &line : c.lines) {
                    QVERIFY2(!line.startsWith(QLatin1String("box:")) && !line.startsWith(QLatin1String("error:")),
                             qPrintable(when + QStringLiteral(": ") + line));
                    asked += line == QLatin1String("dialog: SETFILES") ? 1 : 0;
                }
            }
            QCOMPARE(asked, upgrade ? 1 : 0);
            QVERIFY(!f.has(QStringLiteral("VOERROR.LOG")));

            if (upgrade) {
                checkMerged(f, u);
            } else {
                for (const auto &[from, to] : kInstalledNames) {
                    QVERIFY2(!f.has(from), qPrintable(when + QStringLiteral(": ") + from + QStringLiteral(" is left")));
                    QVERIFY2(fileBytes(f.path(to)) == shipped.at(from), qPrintable(when + QStringLiteral(": ") + to));
                }
                QString why;
                QVERIFY2(prayerIndexFits(f.folder(), &why), qPrintable(when + QStringLiteral(": ") + why));
                QVERIFY(f.has(data::takenStampName()));
                QVERIFY(!f.has(data::shippedStampName()));
            }
            for (const QString &name : kWorkFiles + QStringList{journalName()})
                QVERIFY2(!f.has(name), qPrintable(when + QStringLiteral(": ") + name + QStringLiteral(" is left")));
            if (QTest::currentTestFailed())
                return;
        }
    }
};

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsSet(kChildRole))
        return runChild(argc, argv);
    QApplication application(argc, argv);
    TestUpkeepConcurrent test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_upkeep_concurrent.moc"
