// The image library from the shell: "&Graphics Manager" opens it modally and forgets it
// once it is gone, and a picture dragged out of its preview lands on an image object of
// an open card.
#include "platform/gui/ModalDialog.h"
#include "support_card.h"
#include "support_editor.h"
#include "support_opened.h"
#include "support_seams.h"
#include "support_shell.h"
#include "support_images.h"
#include "support_twain.h"

#include "images/DlgImages.h"
#include "images/ScanSave.h"
#include "objects/AControl.h"
#include "shell/ShellMenu.h"
#include "shell/ShellWindow.h"

#include <QDrag>
#include <QDragEnterEvent>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

using namespace testsupport;
using images::DLGIMAGES;

class TestImagesLibrary : public QObject
{
    Q_OBJECT

private slots:
    // Created at the command, held in OIMGR while it is up (a second command brings up
    // the one held rather than making another), forgotten once it is destroyed, and made
    // anew by the next command.
    void graphicsManagerLifecycle()
    {
        DataFolder folder;
        writeFile(folder.sub(QStringLiteral("assets")) + QStringLiteral("Rose.bmp"), encodedByQt(pattern(5, 5, 24), "BMP"));
        BoxScript boxes;
        auto shell = shelltest::makeActiveShell();
        QList<QPointer<DLGIMAGES>> seen;
        QStringList listed;
        int nested = 0;
        const platform::ScopedHook driver(platform::gui::dialogDriverHook(), [&](QDialog &d) {
            auto *dialog = qobject_cast<DLGIMAGES *>(&d);
            QVERIFY(dialog);
            seen << dialog;
            QCOMPARE(shell->OIMGR.data(), dialog);
            QVERIFY(dialog->isModal());
            QCOMPARE(dialog->parentWidget(), shell.get());
            for (int i = 0; i < dialog->LISTBOX1->count(); ++i)
                listed << dialog->LISTBOX1->item(i)->text();
            if (seen.size() == 1) {
                ++nested;
                QCOMPARE(shell->dispatchCommandId(shell::IDM_OPENIMAGES), shell::STANDARDSHELLWINDOW::Dispatch::Shell);
                QCOMPARE(shell->OIMGR.data(), dialog);
            }
            dialog->PUSHBUTTON3->click();
        });
        QVERIFY(!shell->OIMGR);
        QCOMPARE(shell->dispatchCommandId(shell::IDM_OPENIMAGES), shell::STANDARDSHELLWINDOW::Dispatch::Shell);
        QCOMPARE(seen.size(), 1);
        QCOMPARE(nested, 1);
        QVERIFY(!seen.front());
        QVERIFY(!shell->OIMGR);
        QVERIFY(shell->findChildren<DLGIMAGES *>().isEmpty());
        QCOMPARE(listed, QStringList{QStringLiteral("Rose.bmp")});

        QCOMPARE(shell->dispatchCommand(QStringLiteral("OPENIMAGES")), shell::STANDARDSHELLWINDOW::Dispatch::Shell);
        QCOMPARE(seen.size(), 2);
        QVERIFY(!shell->OIMGR);
        QVERIFY2(boxes.boxes.empty(), qPrintable(boxes.captions().join(u',')));
    }

    // Shown for the user, the library waits like a modal dialog but leaves the shell and
    // its cards free: a picture is dragged from it onto a card, and the desktop drops
    // nothing on a window a modal dialog blocks. The command again brings it up.
    void leavesTheCardsFree()
    {
        DataFolder folder;
        folder.sub(QStringLiteral("assets"));
        auto shell = shelltest::makeActiveShell();
        bool checked = false;
        QTimer::singleShot(0, shell.get(), [&] {
            auto *dialog = qobject_cast<DLGIMAGES *>(shell->OIMGR.data());
            QVERIFY(dialog);
            QVERIFY(QTest::qWaitForWindowExposed(dialog));
            QCOMPARE(QApplication::activeModalWidget(), nullptr);
            QVERIFY(shell->isEnabled());
            shell->OPENIMAGES();
            QCOMPARE(shell->findChildren<DLGIMAGES *>().size(), 1);
            checked = true;
            QTest::keyClick(dialog, Qt::Key_Escape);
        });
        QTimer::singleShot(20000, shell.get(), [&] {
            if (auto *dialog = qobject_cast<DLGIMAGES *>(shell->OIMGR.data()))
                dialog->done(0);
        });
        shell->OPENIMAGES();
        QVERIFY(checked);
        QVERIFY(!shell->OIMGR);
        QVERIFY(shell->findChildren<DLGIMAGES *>().isEmpty());
    }

    // Closed with "&Cancel" while a card's scan runs inside it, the library cannot go
    // before that scan is over: "&Graphics Manager" shows it again meanwhile, and then it
    // stays until it is closed once more.
    void shownAgainWhileACardScans()
    {
        EditorFolder folder;
        const QString old = writePicture(folder.path(QStringLiteral("old.bmp")), solidPicture(20, 20, qRgb(200, 0, 0)));
        folder.sub(QStringLiteral("assets"));
        addLayout(QStringLiteral("PC01"), QStringLiteral("Scans"), QStringLiteral("2024010110:00:00"),
                  {{1, imageDescriptor(20, 20, 100, 100, QLatin1Char('O')), old}});
        OpenedEditor opened(QStringLiteral("PC01"), QStringLiteral("Scans"), OpenMode::Select);
        editor::VELLORAS *e = opened.e;
        QVERIFY(e);
        QVERIFY(selectObject(*e, e->ALAYOUT()[1].control()));
        auto shell = shelltest::makeActiveShell();
        ScriptedTwain twain;
        twain.queueImages(1);
        QPointer<DLGIMAGES> library;
        bool hidden = false, shownAgain = false, shownAfter = false;
        const platform::ScopedHook save(images::scanFileDialogHook(), [&](QWidget *) {
            library->PUSHBUTTON3->click();
            hidden = !library->isVisible();
            shell->OPENIMAGES();
            shownAgain = shell->OIMGR == library && library->isVisible();
            return QString();
        });
        QTimer::singleShot(0, shell.get(), [&] {
            library = qobject_cast<DLGIMAGES *>(shell->OIMGR.data());
            if (!library)
                return;
            e->SCANNEW();
            shownAfter = library->isVisible();
            QTest::keyClick(library, Qt::Key_Escape);
        });
        QTimer::singleShot(20000, shell.get(), [&] {
            if (library)
                library->done(0);
        });
        shell->OPENIMAGES();
        QVERIFY(library.isNull());
        QVERIFY(hidden);
        QVERIFY(shownAgain);
        QVERIFY(shownAfter);
        QVERIFY(!shell->OIMGR);
        QVERIFY(e->isEnabled());
        QVERIFY2(opened.boxes.boxes.empty(), qPrintable(opened.boxes.captions().join(u',')));
    }

    // The command no menu reaches: the same dialog, owned by the shell, not held in OIMGR.
    void viewImages()
    {
        DataFolder folder;
        folder.sub(QStringLiteral("assets"));
        auto shell = shelltest::makeActiveShell();
        int shown = 0;
        const platform::ScopedHook driver(platform::gui::dialogDriverHook(), [&](QDialog &d) {
            auto *dialog = qobject_cast<DLGIMAGES *>(&d);
            QVERIFY(dialog);
            ++shown;
            QCOMPARE(dialog->parentWidget(), shell.get());
            QVERIFY(!shell->OIMGR);
            QVERIFY(dialog->LNOSEL == false);
        });
        QCOMPARE(shell->dispatchCommand(QStringLiteral("VIEWIMAGES")), shell::STANDARDSHELLWINDOW::Dispatch::Shell);
        QCOMPARE(shown, 1);
        QVERIFY(shell->findChildren<DLGIMAGES *>().isEmpty());
    }

    // The previewed picture dragged from the library onto a picture of an open card
    // becomes that picture; the card has changed.
    void dragOntoACard()
    {
        EditorFolder folder;
        const QString old = writePicture(folder.path(QStringLiteral("old.bmp")), solidPicture(20, 20, qRgb(200, 0, 0)));
        const QString lily = writePicture(folder.sub(QStringLiteral("assets")) + QStringLiteral("Lily.bmp"),
                                          solidPicture(16, 12, qRgb(0, 0, 200)));
        addLayout(QStringLiteral("PC01"), QStringLiteral("Drops"), QStringLiteral("2024010110:00:00"),
                  {{1, imageDescriptor(20, 20, 100, 100, QLatin1Char('O')), old}});
        OpenedEditor opened(QStringLiteral("PC01"), QStringLiteral("Drops"), OpenMode::Select);
        editor::VELLORAS *e = opened.e;
        QVERIFY(e);
        QVERIFY(!e->LCHANGE());

        // The desktop carries the drag to the card: over the picture, then dropped there.
        const QPoint onPicture = e->cardGeometry().toWidget(QPoint(60, 60));
        Qt::DropAction done = Qt::IgnoreAction;
        const platform::ScopedHook drag(images::fileDragHook(), [&](QDrag &d) {
            const QMimeData *mime = d.mimeData();
            QDragEnterEvent entering(onPicture, Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(e->canvas(), &entering);
            QDragMoveEvent moving(onPicture, Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(e->canvas(), &moving);
            if (!moving.isAccepted())
                return done = Qt::IgnoreAction;
            QDropEvent dropping(QPointF(onPicture), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(e->canvas(), &dropping);
            return done = dropping.isAccepted() ? dropping.dropAction() : Qt::IgnoreAction;
        });
        DLGIMAGES library;
        library.show();
        QVERIFY(QTest::qWaitForWindowExposed(&library));
        QCOMPARE(QFileInfo(library.TWAINIMG->FILENAME()).fileName(), QStringLiteral("Lily.bmp"));
        const QPoint at = library.TWAINIMG->geometry().center();
        QTest::mousePress(library.windowHandle(), Qt::LeftButton, {}, at);
        QTest::mouseMove(library.windowHandle(), at + QPoint(40, 10));
        QTest::mouseRelease(library.windowHandle(), Qt::LeftButton, {}, at + QPoint(40, 10));
        QCOMPARE(done, Qt::CopyAction);
        QCOMPARE(QFileInfo(e->ALAYOUT()[1].control()->content()).canonicalFilePath(), QFileInfo(lily).canonicalFilePath());
        QVERIFY(dynamic_cast<objects::ACONTROL *>(e->ALAYOUT()[1].control())->ISVALID());
        QVERIFY(e->LCHANGE());
        QVERIFY2(opened.boxes.boxes.empty(), qPrintable(opened.boxes.captions().join(u',')));
    }
};

QTEST_MAIN(TestImagesLibrary)
#include "test_imageslibrary.moc"
