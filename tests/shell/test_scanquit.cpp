// The program while a card editor scans: the editor does not close and the program does
// not end, however that is asked for (File > Exit, the close box, every window closed
// as at the end of a session, the shell's close-all); an exit asked for meanwhile comes
// once the scan is over, with the save question of the card the scan changed.
#include "editor/Velloras.h"
#include "images/Kivtwain.h"
#include "images/ScanSave.h"
#include "platform/runtime/Error.h"
#include "platform/runtime/MessageBox.h"
#include "platform/runtime/Settings.h"
#include "shell/App.h"
#include "shell/ShellWindow.h"
#include "support_card.h"
#include "support_editor.h"
#include "support_opened.h"
#include "support_shell.h"
#include "support_twain.h"

#include <QApplication>
#include <QMdiArea>
#include <QtTest>

#include <memory>

using editor::VELLORAS;
using shell::STANDARDSHELLWINDOW;
using shelltest::editorsOf;
using shelltest::settle;
using testsupport::BoxScript;

namespace {

const QString kQuestion = QStringLiteral("Changes to Prayer Cards");

// One layout, a plain picture in slot 1, in the Recent selections.
struct Folder : testsupport::EditorFolder
{
    QString picture;
    Folder()
    {
        shell::applyStartSettings(dir.path());
        picture = testsupport::writePicture(path(QStringLiteral("assets/old.bmp")),
                                            testsupport::solidPicture(20, 20, qRgb(0, 150, 0)));
        testsupport::addLayout(QStringLiteral("PC01"), QStringLiteral("Scanned"), QStringLiteral("2024010110:00:00"),
                               {{1, testsupport::imageDescriptor(20, 200, 120, 120, QLatin1Char('O')), picture}});
    }
};

// Names every scanned picture "scan.bmp" in the image folder, doing what the test asks
// while the dialog is open.
struct SaveDialog
{
    std::function<void()> meanwhile;
    int asked = 0;
    platform::ScopedHook<images::ScanFileDialog> hook{images::scanFileDialogHook(), [this](QWidget *) {
                                                          ++asked;
                                                          if (meanwhile)
                                                              meanwhile();
                                                          return platform::GetDefault() + QStringLiteral("assets/scan.bmp");
                                                      }};
};

} // namespace

class TestScanQuit : public QObject
{
    Q_OBJECT

    // The start-up finds no prayer table in the folders: it goes on with its default.
    const platform::ScopedHook<platform::ErrorBlock> quiet_{platform::errorBlockHook(),
                                                            [](platform::ERROR &) { return platform::Value(false); }};

private slots:
    // Asked for during the scan, the exit is called off at once: no window closes, no
    // question is asked. Once the scan is over it comes, once however often it was
    // asked for, and the card the scan changed asks to be saved first; a Cancel there
    // keeps the program running as any exit's does.
    void exitDuringAScan_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("reply"); // to the save question afterwards
        QTest::addColumn<bool>("ends");
        QTest::newRow("File > Exit") << "exit" << int(platform::BOXREPLYNO) << true;
        QTest::newRow("the close box") << "close" << int(platform::BOXREPLYNO) << true;
        QTest::newRow("the session ends") << "session" << int(platform::BOXREPLYNO) << true;
        QTest::newRow("asked twice") << "twice" << int(platform::BOXREPLYNO) << true;
        QTest::newRow("then Cancel at the question") << "exit" << int(platform::BOXREPLYCANCEL) << false;
    }
    void exitDuringAScan()
    {
        QFETCH(QString, how);
        QFETCH(int, reply);
        QFETCH(bool, ends);
        Folder folder;
        testsupport::ScriptedTwain twain;
        twain.queueImages(1, 24, 16);
        BoxScript boxes;
        boxes.answer(kQuestion, {reply});
        auto shell = shelltest::makeActiveShell();
        shell->dispatchCommand(QStringLiteral("OPENITEM1"));
        QPointer<VELLORAS> e = editorsOf(*shell).value(0);
        QVERIFY(e);
        e->EDITLAYOUT();
        QVERIFY(testsupport::selectObject(*e, e->ALAYOUT()[1].control()));

        bool heldDuring = false;
        SaveDialog dialog;
        dialog.meanwhile = [&] {
            if (how == u"exit" || how == u"twice")
                shell->FILEEXIT();
            if (how == u"twice")
                shell->dispatchCommand(QStringLiteral("FILEEXIT"));
            if (how == u"close")
                shell->close();
            if (how == u"session")
                QApplication::closeAllWindows();
            settle();
            heldDuring = e && e->isVisible() && !shell->hasEnded() && !shell->LQUITING && shell->isVisible()
                         && boxes.boxes.empty();
        };
        e->SCANNEW();
        QCOMPARE(dialog.asked, 1);
        QVERIFY(heldDuring);
        QVERIFY(e);
        QVERIFY(e->LCHANGE());
        QVERIFY(!shell->hasEnded());

        QVERIFY(QTest::qWaitFor([&] { return boxes.count(kQuestion) > 0; }, 2000));
        settle();
        QCOMPARE(boxes.count(kQuestion), 1);
        QCOMPARE(shell->hasEnded(), ends);
        QCOMPARE(e.isNull(), ends);
        if (!ends) {
            QVERIFY(!shell->LQUITING);
            // Nothing is left waiting: a later scan ends without the program ending.
            twain.queueImages(1);
            dialog.meanwhile = nullptr;
            e->SCANNEW();
            settle();
            QCoreApplication::processEvents();
            QVERIFY(!shell->hasEnded());
            QCOMPARE(boxes.count(kQuestion), 1);
        }
    }

    // Neither the editor's own close nor the shell's close-all takes the scanning editor
    // away; afterwards both do again.
    void closingTheScanningEditor()
    {
        Folder folder;
        testsupport::ScriptedTwain twain;
        twain.queueImages(1);
        BoxScript boxes;
        boxes.answer(kQuestion, {platform::BOXREPLYNO});
        auto shell = shelltest::makeActiveShell();
        shell->dispatchCommand(QStringLiteral("OPENITEM1"));
        QPointer<VELLORAS> e = editorsOf(*shell).value(0);
        QVERIFY(e);
        e->EDITLAYOUT();
        QVERIFY(testsupport::selectObject(*e, e->ALAYOUT()[1].control()));

        bool closed = true;
        SaveDialog dialog;
        dialog.meanwhile = [&] {
            closed = e->close();
            shell->CLOSEALL();
            settle();
        };
        e->SCANNEW();
        QVERIFY(!closed);
        QVERIFY(e);
        QCOMPARE(editorsOf(*shell).size(), 1);
        QVERIFY(boxes.boxes.empty());
        QVERIFY(!shell->hasEnded());

        QVERIFY(e->close());
        settle();
        QVERIFY(!e);
        QCOMPARE(boxes.count(kQuestion), 1);
    }
};

QTEST_MAIN(TestScanQuit)
#include "test_scanquit.moc"
