// The splash screen and the two picture windows: their layout and pictures, and the
// splash's end three seconds after it was shown.
#include "platform/runtime/DialogUnits.h"
#include "shell/carried/StartupDialogs.h"
#include "shell/Version.h"

#include <QLabel>
#include <QPointer>
#include <QtTest>

#include <memory>

using namespace shell;

namespace {

// How many different colours a picture has: a drawn picture has many, a blank one one.
int colours(const QImage &image)
{
    // Only every third pixel in both directions is sampled, so the count is a lower bound on the
    // real number of colours. A null image has no rows, so the loops never run and the result is
    // 0, which fails the callers' thresholds just as a one-colour picture does.
    QSet<QRgb> seen;
    for (int y = 0; y < image.height(); y += 3) {
        for (int x = 0; x < image.width(); x += 3)
            seen.insert(image.pixel(x, y));
    }
    return int(seen.size());
}

} // namespace

class TestStartupDialogs : public QObject
{
    Q_OBJECT

private slots:
    void splashLayout()
    {
        SPLASHSCREEN splash;
        QCOMPARE(splash.objectName(), QStringLiteral("SPLASHSCREEN"));
        QCOMPARE(splash.windowTitle(), QStringLiteral("Dialog Caption"));
        QVERIFY(!splash.isModal());
        QVERIFY(splash.windowFlags().testFlag(Qt::FramelessWindowHint));
        QVERIFY(splash.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        QCOMPARE(splash.SPLASHTEXT->text(), QStringLiteral("Vellora Pro ") + productVersion());
        QCOMPARE(splash.SPLASHTEXT->font().family(), QStringLiteral("MS Sans Serif"));
        QCOMPARE(splash.SPLASHTEXT->font().pointSize(), 10);
        QVERIFY(splash.SPLASHTEXT->font().bold());
        QCOMPARE(splash.SPLASHTEXT->alignment(), Qt::AlignCenter);
        // The label must be at least as wide as its size hint, or the product name and version
        // would be cut off.
        QVERIFY(splash.SPLASHTEXT->width() >= splash.SPLASHTEXT->sizeHint().width());
        QVERIFY(splash.rect().contains(splash.SPLASHTEXT->geometry()));

        const QImage picture = SPLASHSCREEN::splashPicture();
        QCOMPARE(picture.size(), QSize(500, 181));
        QVERIFY(colours(picture) > 20);
        // The picture above the line, filling the window's width.
        QLabel *shown = nullptr;
        // The picture label is found by its content: a label that shows only text has a null
        // pixmap and is passed over.
        for (QLabel *l : splash.findChildren<QLabel *>()) {
            if (!l->pixmap().isNull())
                shown = l;
        }
        QVERIFY(shown);
        QCOMPARE(shown->geometry(), platform::dialogUnits(splash, 0, 0, 333, 111));
        QVERIFY(shown->geometry().bottom() < splash.SPLASHTEXT->geometry().top());
    }

    void splashEndsByItsTimer()
    {
        // The splash is made on the heap and not deleted here, because the test expects it to
        // delete itself. QPointer turns null when that happens, so the end can be observed without
        // touching a dangling pointer.
        QPointer<SPLASHSCREEN> splash = new SPLASHSCREEN;
        QVERIFY(!splash->isVisible());
        splash->SHOW();
        // Back from showing: it is there and was painted meanwhile.
        QVERIFY(!splash.isNull());
        QVERIFY(splash->isVisible());
        // This keeps the event loop running so that timers can fire, and goes on as soon as the
        // pointer is null. The 20000 ms are only an upper limit for slow machines.
        QTRY_VERIFY_WITH_TIMEOUT(splash.isNull(), 20000);
    }

    void pictureWindows_data()
    {
        QTest::addColumn<bool>("band"); // OPENSHOW_1: the picture is a band across the middle
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("pictureName");
        QTest::addColumn<QSize>("pictureSize");
        // The values must follow the order of the columns above; pictureWindows() runs once for
        // each row.
        QTest::newRow("OPENSHOW") << false << "OPENSHOW" << "IDT_QUESSEL" << QSize(666, 354);
        QTest::newRow("OPENSHOW_1") << true << "OPENSHOW_1" << "IDT_TAMSEL" << QSize(666, 156);
    }

    void pictureWindows()
    {
        QFETCH(bool, band);
        QFETCH(QString, name);
        QFETCH(QString, pictureName);
        QFETCH(QSize, pictureSize);
        std::unique_ptr<PictureWindow> window;
        if (band)
            window = std::make_unique<OPENSHOW_1>();
        else
            window = std::make_unique<OPENSHOW>();
        QCOMPARE(window->objectName(), name);
        QCOMPARE(window->windowTitle(), QStringLiteral("Dialog Caption"));
        QVERIFY(!window->isModal());
        QVERIFY(window->windowFlags().testFlag(Qt::FramelessWindowHint));
        QCOMPARE(window->size(), platform::dialogUnits(*window, 0, 0, 444, 236).size());
        // The band starts at 65 and is 104 high, so it ends at 169 and leaves 67 of the window's
        // 236 units free below it.
        QCOMPARE(window->FIXEDBITMAP1->geometry(),
                 band ? platform::dialogUnits(*window, 0, 65, 444, 104) : platform::dialogUnits(*window, 0, 0, 444, 236));
        QCOMPARE(window->FIXEDBITMAP1->accessibleName(), pictureName);
        QVERIFY(window->FIXEDBITMAP1->hasScaledContents());
        const QImage picture = band ? OPENSHOW_1::picture() : OPENSHOW::picture();
        QCOMPARE(picture.size(), pictureSize);
        QVERIFY(colours(picture) > 10);
        // Scaling happens when the label paints, so the pixmap it holds keeps the picture's own
        // size.
        QCOMPARE(window->FIXEDBITMAP1->pixmap().size(), pictureSize);

        // Shown beside the others and closed by the user.
        window->show();
        // show() only asks for the window; waiting for its exposure makes sure that the close
        // below acts on a window really on screen.
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QVERIFY(window->close());
        QVERIFY(!window->isVisible());
    }
};

QTEST_MAIN(TestStartupDialogs)
#include "test_startupdialogs.moc"
