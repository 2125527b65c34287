// The visual-style binding: which systems draw with visual styles, and what the binding
// answers on this desktop, which has no visual-style library.
#include "classlib/controls/KivThemes.h"

#include <QPainter>
#include <QWidget>
#include <QtTest>

using namespace library;

class TestKivThemes : public QObject
{
    Q_OBJECT
private slots:
    void visualStyleSystems_data();
    void visualStyleSystems();
    void nothingIsBoundHere();
};

void TestKivThemes::visualStyleSystems_data()
{
    QTest::addColumn<uint>("platform");
    QTest::addColumn<uint>("build");
    QTest::addColumn<bool>("styled");
    QTest::newRow("NT build 2461") << 2u << 2461u << false;
    QTest::newRow("NT build 2462") << 2u << 2462u << true;
    QTest::newRow("NT later build") << 2u << 22631u << true;
    QTest::newRow("NT early build") << 2u << 1381u << false;
    QTest::newRow("other family, high build") << 1u << 9999u << false;
    QTest::newRow("no family") << 0u << 2462u << false;
}

void TestKivThemes::visualStyleSystems()
{
    QFETCH(uint, platform);
    QFETCH(uint, build);
    QFETCH(bool, styled);
    QCOMPARE(visualStylesSystem(platform, build), styled);
}

void TestKivThemes::nothingIsBoundHere()
{
    QVERIFY(!__KIVISWINDOWSXP());
    // However often the controls ask, nothing gets bound.
    for (int i = 0; i < 3; ++i) {
        KIVINITXPTHEMES();
        QVERIFY(!KIVXPTHEMESLOADED());
    }
    // Called all the same, the wrappers answer "no theme" and a failure status.
    QWidget w;
    QImage target(10, 10, QImage::Format_ARGB32);
    QPainter dc(&target);
    const HTHEME theme = OPENTHEMEDATA(&w, QByteArrayLiteral("BUTTON"));
    QVERIFY(theme == nullptr);
    QRect r(0, 0, 10, 10), content;
    QVERIFY(DRAWTHEMEBACKGROUND(theme, &dc, 1, 1, &r, nullptr) < 0);
    QVERIFY(DRAWTHEMETEXT(theme, &dc, 1, 1, u"OK", -1, 0, 0, &r) < 0);
    QVERIFY(GETTHEMEBACKGROUNDCONTENTRECT(theme, &dc, 1, 1, &r, &content) < 0);
    QVERIFY(CLOSETHEMEDATA(theme) < 0);
}

QTEST_MAIN(TestKivThemes)
#include "test_kivthemes.moc"
