// Which link texts may go to the desktop to be opened, and that only those reach it.
#include "platform/gui/Desktop.h"

#include <QtTest>

using namespace platform::gui;

class TestDesktop : public QObject
{
    Q_OBJECT
private slots:
    void webAddresses_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("opened"); // empty: never opened
        QTest::newRow("http") << "http://example.org/a?b=1" << "http://example.org/a?b=1";
        QTest::newRow("https, upper-case scheme") << "HTTPS://Example.org/" << "https://example.org/";
        QTest::newRow("bare www") << "www.example.org/psalms" << "http://www.example.org/psalms";
        QTest::newRow("bare WWW") << "WWW.example.org" << "http://www.example.org";
        QTest::newRow("mailto") << "mailto:office@example.org" << "mailto:office@example.org";
        QTest::newRow("blanks around") << "  https://example.org  " << "https://example.org";
        QTest::newRow("file") << "file:///etc/passwd" << "";
        QTest::newRow("javascript") << "javascript:alert(1)" << "";
        QTest::newRow("ftp") << "ftp://example.org/x" << "";
        QTest::newRow("program path") << "/usr/bin/xterm" << "";
        QTest::newRow("windows program") << "C:\\Windows\\notepad.exe" << "";
        QTest::newRow("plain words") << "In loving memory" << "";
        QTest::newRow("address inside words") << "see www.example.org today" << "";
        QTest::newRow("http without host") << "http://" << "";
        QTest::newRow("mailto without address") << "mailto:" << "";
        QTest::newRow("empty") << "" << "";
    }
    void webAddresses()
    {
        QFETCH(QString, link);
        QFETCH(QString, opened);
        const QUrl url = webAddress(link);
        QCOMPARE(url.toString(), opened);

        QList<QUrl> asked;
        const platform::ScopedHook hook(urlOpenerHook(), [&](const QUrl &u) {
            asked << u;
            return true;
        });
        QCOMPARE(openWebAddress(link), !opened.isEmpty());
        QCOMPARE(asked.size(), opened.isEmpty() ? 0 : 1);
        if (!asked.isEmpty())
            QCOMPARE(asked.first(), url);

        // Where only web pages may open, a mail address is refused as well.
        asked.clear();
        const bool webPage = !opened.isEmpty() && !opened.startsWith(QLatin1String("mailto:"));
        QCOMPARE(openWebAddress(link, LinkKinds::WebOnly), webPage);
        QCOMPARE(asked.size(), webPage ? 1 : 0);
    }

    // The desktop's refusal is the answer.
    void refusedByTheDesktop()
    {
        const platform::ScopedHook hook(urlOpenerHook(), [](const QUrl &) { return false; });
        QVERIFY(!openWebAddress(QStringLiteral("https://example.org")));
    }
};

QTEST_GUILESS_MAIN(TestDesktop)
#include "test_desktop.moc"
