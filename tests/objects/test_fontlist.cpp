// The installed font list and the font sizes every font picker offers and accepts.
#include "objects/FontList.h"

#include <QFontDatabase>
#include <QSet>
#include <QtTest>

using namespace objects;

class TestFontList : public QObject
{
    Q_OBJECT

private slots:
    // Rebuilt from the font database: sorted, each entry padded, never doubled.
    void installedFonts()
    {
        QVERIFY(_FILLAFONTS());
        const QStringList first = installedFontList();
        QVERIFY(!first.isEmpty());
        QVERIFY(_FILLAFONTS());
        QCOMPARE(installedFontList().size(), first.size()); // rebuilt, not doubled
        for (int i = 0; i < first.size(); ++i) {
            QCOMPARE(first[i].size(), kFontNameWidth);
            if (i > 0)
                QVERIFY(first[i - 1].toUpper() <= first[i].toUpper());
            // A face name as any machine knows it: never Qt's "Family [foundry]" form.
            QVERIFY2(!first[i].trimmed().endsWith(QLatin1Char(']')), qPrintable(first[i]));
        }
        QVERIFY(first.contains(QStringLiteral("Liberation Sans").leftJustified(kFontNameWidth, u' ')));

        // Lower-case names sort among the capitalised ones.
        QStringList names = {QStringLiteral("b font"), QStringLiteral("C Font"), QStringLiteral("A Font")};
        sortFontNames(names);
        QCOMPARE(names, (QStringList{"A Font", "b font", "C Font"}));
    }

    // Each family once, however the font database reports it: several foundries, both
    // writing systems (the URW symbol fonts are both Latin and symbol), another case.
    void eachFamilyOnce_data()
    {
        QTest::addColumn<QStringList>("latin");
        QTest::addColumn<QStringList>("symbol");
        QTest::addColumn<QStringList>("listed");
        QTest::newRow("both writing systems, several foundries")
            << QStringList{"D050000L [urw]", "D050000L [URW ]", "Liberation Sans"}
            << QStringList{"D050000L [urw]", "D050000L [URW ]", "Standard Symbols PS [urw]"}
            << QStringList{"D050000L", "Liberation Sans", "Standard Symbols PS"};
        QTest::newRow("letter case") << QStringList{"DejaVu Sans", "DEJAVU SANS [x]"} << QStringList{"dejavu sans"}
                                     << QStringList{"DejaVu Sans"};
        QTest::newRow("symbol only") << QStringList{} << QStringList{"OpenSymbol"} << QStringList{"OpenSymbol"};
        QTest::newRow("name too long for a font text")
            << QStringList{QString(41, u'A'), QString(40, u'B')} << QStringList{} << QStringList{QString(40, u'B')};
    }
    void eachFamilyOnce()
    {
        QFETCH(QStringList, latin);
        QFETCH(QStringList, symbol);
        QFETCH(QStringList, listed);
        QStringList padded;
        for (const QString &name : listed)
            padded << name.leftJustified(kFontNameWidth, u' ');
        QCOMPARE(fontListOf(latin, symbol), padded);
    }

    // The list this machine's font database gives: every family it reports, each once.
    void installedFamiliesOnce()
    {
        QVERIFY(_FILLAFONTS());
        QSet<QString> seen;
        for (const QString &entry : installedFontList()) {
            const QString key = entry.trimmed().toCaseFolded();
            QVERIFY2(!seen.contains(key), qPrintable(entry));
            seen.insert(key);
        }
        for (auto system : {QFontDatabase::Latin, QFontDatabase::Symbol}) {
            for (QString family : QFontDatabase::families(system)) {
                family = family.section(QStringLiteral(" ["), 0, 0);
                if (family.size() <= kFontNameWidth)
                    QVERIFY2(seen.contains(family.toCaseFolded()), qPrintable(family));
            }
        }
    }

    // A typed face is found whatever its letter case; an alias fontconfig resolves
    // ("Arial") is not a listed family.
    void listedName_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("listed"); // empty: not listed
        QTest::newRow("exact") << "Liberation Serif" << "Liberation Serif";
        QTest::newRow("any case, blanks around") << "  liberation SERIF " << "Liberation Serif";
        QTest::newRow("prefix only") << "Liberation" << "";
        QTest::newRow("alias") << "Arial" << "";
        QTest::newRow("empty") << "" << "";
        QTest::newRow("blanks") << "   " << "";
    }
    void listedName()
    {
        QFETCH(QString, typed);
        QFETCH(QString, listed);
        QVERIFY(_FILLAFONTS());
        QCOMPARE(listedFontName(typed).value_or(QString()), listed);
    }

    void sizeList()
    {
        const QStringList &sizes = fontSizeList();
        QCOMPARE(sizes.size(), 26);
        QCOMPARE(sizes.first(), QStringLiteral("5"));
        QCOMPARE(sizes.last(), QStringLiteral("72"));
        QCOMPARE(sizes.at(sizes.indexOf(QStringLiteral("18")) + 1), QStringLiteral("20"));
        QCOMPARE(sizes.at(sizes.indexOf(QStringLiteral("48")) + 1), QStringLiteral("60"));
        for (const QString &s : sizes)
            QCOMPARE(parseFontSize(s).value_or(0), s.toInt());
    }

    void sizeRule_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("expected"); // 0: refused
        QTest::newRow("list entry") << "14" << 14;
        QTest::newRow("not in the list") << "19" << 19;
        QTest::newRow("blanks around") << " 8 " << 8;
        QTest::newRow("smallest") << "1" << 1;
        QTest::newRow("largest") << "1638" << 1638;
        QTest::newRow("zero") << "0" << 0;
        QTest::newRow("too large") << "1639" << 0;
        QTest::newRow("2000") << "2000" << 0;
        QTest::newRow("letters") << "abc" << 0;
        QTest::newRow("fraction") << "11.5" << 0;
        QTest::newRow("negative") << "-5" << 0;
        QTest::newRow("empty") << "" << 0;
    }
    void sizeRule()
    {
        QFETCH(QString, text);
        QFETCH(int, expected);
        QCOMPARE(parseFontSize(text).value_or(0), expected);
    }
};

QTEST_MAIN(TestFontList)
#include "test_fontlist.moc"
