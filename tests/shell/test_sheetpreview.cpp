// The sheet preview beside the "&Selection" menu: the four drawings, the popup's place
// and size for each sheet item, one popup at a time, its removal on any other item, on
// the menu's closing and on a sheet command, none while a child window shows the
// toolbar, and an open menu that stays open while the popup comes and goes.
#include "platform/gui/ModalDialog.h"
#include "platform/runtime/Error.h"
#include "platform/runtime/Settings.h"
#include "shell/App.h"
#include "shell/SheetPreview.h"
#include "shell/ShellWindow.h"
#include "support_seams.h"
#include "support_shell.h"

#include <QAction>
#include <QDialog>
#include <QMdiArea>
#include <QMenu>
#include <QTemporaryDir>
#include <QtTest>

using namespace shell;

namespace {

QList<TSIZE *> popupsOf(STANDARDSHELLWINDOW &shell) { return shell.findChildren<TSIZE *>(); }

// Counts the pixels of one colour.
int count(const QImage &image, QRgb colour)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += (image.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF) ? 1 : 0;
    return n;
}

} // namespace

class TestSheetPreview : public QObject
{
    Q_OBJECT

    shelltest::ShellFixture fixture_;

private slots:
    void initTestCase()
    {
        QVERIFY(fixture_.useOwnFolder());
    }

    void pictures_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QSize>("size");
        QTest::newRow("4 up") << "ID_4UP" << QSize(350, 262);
        QTest::newRow("6 up") << "ID_6UP" << QSize(252, 282);
        QTest::newRow("8 up on 10") << "ID_8UP1" << QSize(302, 244);
        QTest::newRow("8 up") << "ID_8UP" << QSize(350, 262);
    }
    void pictures()
    {
        QFETCH(QString, name);
        QFETCH(QSize, size);
        const QImage picture = sheetPicture(name);
        QCOMPARE(picture.size(), size);
        // The grey field round the sheet, the white sheet, the filled card, black lines.
        QCOMPARE(picture.pixel(0, 0) & 0xFFFFFF, qRgb(192, 192, 192) & 0xFFFFFF);
        QCOMPARE(picture.pixel(size.width() - 1, 0) & 0xFFFFFF, qRgb(192, 192, 192) & 0xFFFFFF);
        const int card = count(picture, qRgb(244, 226, 206));
        const int sheet = count(picture, qRgb(255, 255, 255));
        QVERIFY2(card > 1000, qPrintable(QString::number(card)));
        QVERIFY(sheet > card); // one card filled, the rest of the sheet white
        int dark = 0; // lines, arrows and labels
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                dark += qGray(picture.pixel(x, y)) < 64 ? 1 : 0;
        QVERIFY2(dark > 200, qPrintable(QString::number(dark)));
        QVERIFY(sheetPicture(QStringLiteral("ID_5UP")).isNull());
    }

    void popupPlaceAndSize_data()
    {
        QTest::addColumn<int>("id");
        QTest::addColumn<int>("k");
        QTest::addColumn<QString>("bitmap");
        QTest::addColumn<QSize>("size");
        QTest::newRow("4 up") << int(IDM_OPENVELLORAS4) << 0 << "ID_4UP" << QSize(350, 262);
        QTest::newRow("6 up") << int(IDM_OPENVELLORAS6) << 1 << "ID_6UP" << QSize(252, 282);
        QTest::newRow("8 up on 10") << int(IDM_OPENVELLORAS8A) << 2 << "ID_8UP1" << QSize(302, 244);
        QTest::newRow("8 up on 11") << int(IDM_OPENVELLORAS8) << 3 << "ID_8UP" << QSize(350, 262);
    }
    void popupPlaceAndSize()
    {
        QFETCH(int, id);
        QFETCH(int, k);
        QFETCH(QString, bitmap);
        QFETCH(QSize, size);
        auto shell = fixture_.window();
        shell->menu()->item(id)->hover();
        const QList<TSIZE *> popups = popupsOf(*shell);
        QCOMPARE(popups.size(), 1);
        TSIZE *popup = popups.first();
        QCOMPARE(popup->bitmapName(), bitmap);
        QVERIFY(popup->isVisible());
        QCOMPARE(popup->size(), size);
        // 205 pixels right of the canvas's top-left corner, 1 + 17 k down.
        const QPoint canvas = shell->mdiArea()->mapTo(shell.get(), QPoint(0, 0));
        QCOMPARE(popup->pos() - canvas, QPoint(205, 1 + 17 * k));
        QCOMPARE(popup->grab().toImage().convertToFormat(QImage::Format_RGB32), sheetPicture(bitmap));
        // It takes neither the focus nor the activation.
        QCOMPARE(popup->focusPolicy(), Qt::NoFocus);
        QVERIFY(popup->testAttribute(Qt::WA_ShowWithoutActivating));
    }

    // A menu drawn wider than the classic one would cover the picture's left part; the
    // picture then starts right of the open menu, still one step down per item.
    void besideAWideMenu()
    {
        auto shell = fixture_.window();
        shell->show();
        QVERIFY(QTest::qWaitForWindowExposed(shell.get()));
        QMenu wide(shell.get());
        wide.addAction(QStringLiteral("A caption far wider than the classic menu ever was, to be sure"));
        wide.popup(shell->mdiArea()->mapToGlobal(QPoint(0, 0)));
        QTRY_VERIFY(QApplication::activePopupWidget() == &wide);
        shell->menu()->item(IDM_OPENVELLORAS6)->hover();
        const QList<TSIZE *> popups = popupsOf(*shell);
        QCOMPARE(popups.size(), 1);
        const QRect menuRect(shell->mdiArea()->mapFromGlobal(wide.mapToGlobal(QPoint(0, 0))), wide.size());
        QVERIFY(menuRect.right() > 205);
        const QPoint canvas = shell->mdiArea()->mapTo(shell.get(), QPoint(0, 0));
        QCOMPARE(popups.first()->pos() - canvas, QPoint(menuRect.right() + 2, 18));
        wide.close();
    }

    void oneAtATime()
    {
        auto shell = fixture_.window();
        shell->menu()->item(IDM_OPENVELLORAS4)->hover();
        QPointer<TSIZE> first = popupsOf(*shell).value(0);
        shell->menu()->item(IDM_OPENVELLORAS6)->hover();
        QVERIFY(!first);
        QCOMPARE(popupsOf(*shell).size(), 1);
        QCOMPARE(popupsOf(*shell).first()->bitmapName(), QStringLiteral("ID_6UP"));
        // The same item again: made anew, still one.
        shell->menu()->item(IDM_OPENVELLORAS6)->hover();
        QCOMPARE(popupsOf(*shell).size(), 1);
    }

    void removed_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("recent selections") << "recent";
        QTest::newRow("exit") << "exit";
        QTest::newRow("another menu of the bar") << "utilities";
        QTest::newRow("escape") << "escape";
        QTest::newRow("sheet command") << "command";
    }
    void removed()
    {
        QFETCH(QString, how);
        auto shell = fixture_.window();
        // A picker the sheet command offers is cancelled.
        const platform::ScopedHook driver(platform::gui::dialogDriverHook(), [](QDialog &d) { d.reject(); });
        QMenu *selection = shell->menu()->submenu(IDM_SELECTION);
        selection->popup(shell->mapToGlobal(QPoint(10, 30)));
        QVERIFY(QTest::qWaitForWindowExposed(selection));
        selection->setActiveAction(shell->menu()->item(IDM_OPENVELLORAS8));
        QCOMPARE(popupsOf(*shell).size(), 1);
        QVERIFY(selection->isVisible()); // the menu stays open beside the picture

        if (how == QLatin1String("recent"))
            selection->setActiveAction(shell->menu()->item(IDM_RECENT_SELECTIONS));
        else if (how == QLatin1String("exit"))
            selection->setActiveAction(shell->menu()->item(IDM_FILEEXIT));
        else if (how == QLatin1String("utilities"))
            shell->menu()->item(IDM_UTILITIES)->hover();
        else if (how == QLatin1String("escape"))
            QTest::keyClick(selection, Qt::Key_Escape);
        else
            shell->OPENVELLORAS8();
        QTRY_VERIFY(popupsOf(*shell).isEmpty());
        selection->hide();
    }

    void notWhileAChildShowsTheToolbar()
    {
        auto shell = fixture_.window();
        shell->showToolbar();
        shell->menu()->item(IDM_OPENVELLORAS4)->hover();
        QVERIFY(popupsOf(*shell).isEmpty());
    }
};

QTEST_MAIN(TestSheetPreview)
#include "test_sheetpreview.moc"
