// Which link texts may go to the desktop to be opened, and that only those reach it.
#include "platform/gui/Desktop.h"

#include <QUrlQuery>
#include <QtTest>

using namespace platform::gui;

// Runs tables of links through webAddress and openWebAddress. A ScopedHook puts a function of the
// test in the opener's place, so what would go to the desktop lands in a list and can be counted,
// and the test decides what the desktop answers.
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
        // A drive letter with its colon has the form of a one-letter URL scheme, so asking only
        // whether there is a scheme would not keep this out.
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
        // For a refused link the URL is empty and so is its text, which lets one comparison serve
        // both kinds of row.
        const QUrl url = webAddress(link);
        QCOMPARE(url.toString(), opened);

        QList<QUrl> asked;
        const platform::ScopedHook hook(urlOpenerHook(), [&](const QUrl &u) {
            asked << u;
            return true;
        });
        // The answer and the number of calls are checked together: a refused link must give false
        // without the opener being asked, and an accepted one must ask it exactly once.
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

    // A mail address goes on with its recipients, subject and body only, whatever else
    // its query holds and however that is written.
    void mailAddresses_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("handed"); // encoded as it leaves; empty: never opened
        QTest::newRow("plain") << "mailto:office@example.org" << "mailto:office@example.org";
        QTest::newRow("attach") << "mailto:office@example.org?attach=/etc/passwd" << "mailto:office@example.org";
        QTest::newRow("every item") << "mailto:a@example.org?subject=Hello%20there&cc=x@evil.org&body=Line1%0D%0ALine2"
                                       "&bcc=y@evil.org&attach=/etc/passwd&In-Reply-To=%3Cx%3E"
                                    << "mailto:a@example.org?subject=Hello%20there&body=Line1%0D%0ALine2";
        // %61 is a and %73 is s, so the names read attach and subject once decoded. The filter has
        // to judge the decoded name, and the one kept is handed on in plain spelling.
        QTest::newRow("encoded name") << "mailto:a@example.org?%61ttach=/etc/passwd&%73ubject=Hi"
                                      << "mailto:a@example.org?subject=Hi";
        QTest::newRow("upper-case names") << "MAILTO:a@example.org?ATTACH=/etc/passwd&Subject=Hi&BODY=x"
                                          << "mailto:a@example.org?subject=Hi&body=x";
        // Only the first question mark begins the query. The rest is the subject's value, and its
        // ?, = and / leave encoded so that a mail program does not split it into further items.
        QTest::newRow("second question mark") << "mailto:a@example.org?subject=Hi?attach=/etc/passwd"
                                              << "mailto:a@example.org?subject=Hi%3Fattach%3D%2Fetc%2Fpasswd";
        QTest::newRow("only question marks") << "mailto:a@example.org??attach=/etc/passwd" << "mailto:a@example.org";
        // The %26 has to stay encoded on the way out; as a bare & it would end the body and make
        // attach an item of its own.
        QTest::newRow("ampersand inside a value") << "mailto:a@example.org?body=see%26attach%3D%2Fetc%2Fpasswd"
                                                  << "mailto:a@example.org?body=see%26attach%3D%2Fetc%2Fpasswd";
        // In a subject the carriage return and the line feed each become a blank, hence the two
        // %20, as a line break there would begin a new header. A body keeps its breaks, as the row
        // with every item shows.
        QTest::newRow("header in the subject") << "mailto:a@example.org?subject=Hi%0D%0ABcc:x@evil.org"
                                               << "mailto:a@example.org?subject=Hi%20%20Bcc%3Ax%40evil.org";
        QTest::newRow("first subject counts") << "mailto:a@example.org?subject=One&subject=Two" << "mailto:a@example.org?subject=One";
        QTest::newRow("names without value") << "mailto:a@example.org?attach&&subject=Hi&cc" << "mailto:a@example.org?subject=Hi";
        QTest::newRow("two recipients") << "mailto:a@example.org,b@example.org?cc=c@evil.org"
                                        << "mailto:a@example.org,b@example.org";
        QTest::newRow("fragment") << "mailto:a@example.org#attach=/etc/passwd" << "mailto:a@example.org";
        // Decoded, the address itself would hold a question mark and an attach item. Such a link
        // is refused whole, not shortened to what stands before it.
        QTest::newRow("query hidden in the address") << "mailto:a@example.org%3Fattach=/etc/passwd" << "";
        QTest::newRow("recipient only in the query") << "mailto:?to=a@example.org&attach=/etc/passwd" << "";
        QTest::newRow("not an address") << "mailto:office" << "";
        QTest::newRow("line break in the address") << "mailto:a@example.org%0D%0ABcc:x@evil.org" << "";
    }
    void mailAddresses()
    {
        QFETCH(QString, link);
        QFETCH(QString, handed);
        QList<QUrl> asked;
        const platform::ScopedHook hook(urlOpenerHook(), [&](const QUrl &u) {
            asked << u;
            return true;
        });
        QCOMPARE(openWebAddress(link), !handed.isEmpty());
        if (handed.isEmpty()) {
            QVERIFY(asked.isEmpty());
            return;
        }
        QCOMPARE(asked.size(), 1);
        const QUrl &url = asked.first();
        // The encoded form is compared because a decoded one would not show whether %26 or %3F
        // stayed encoded.
        QCOMPARE(QString::fromLatin1(url.toEncoded()), handed);
        QCOMPARE(url.toString(QUrl::FullyEncoded), handed);
        // As a mail program reads the query: nothing but a subject and a body.
        for (const auto &[name, value] : QUrlQuery(url).queryItems(QUrl::FullyDecoded))
            QVERIFY2(name == QLatin1String("subject") || name == QLatin1String("body"), qPrintable(name));
        QVERIFY(!url.hasFragment());
    }

    // The desktop's refusal is the answer.
    void refusedByTheDesktop()
    {
        // The address below is one that passes the checks, so a false can only be the opener's own
        // answer passed back.
        const platform::ScopedHook hook(urlOpenerHook(), [](const QUrl &) { return false; });
        QVERIFY(!openWebAddress(QStringLiteral("https://example.org")));
    }
};

QTEST_GUILESS_MAIN(TestDesktop)
#include "test_desktop.moc"
