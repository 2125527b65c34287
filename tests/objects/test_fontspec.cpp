// Font specifications through the font dialog, the widget fonts made from them, and the
// faces they name resolved to metric-compatible Liberation fonts.
#include "objects/FontObjects.h"
#include "objects/FontSpec.h"
#include "render/TextDrawing.h"

#include <QFontDialog>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QTimer>
#include <QtTest>

#include "support_fontspec.h"

#include <sstream>

using namespace objects;
using namespace render;

using testsupport::face32;
using testsupport::spec;

namespace {

// Works the real font dialog from within its modal loop: once it shows, notes what it
// shows, lets `act` play the user on it and accepts or cancels it. Should the dialog
// never be found, whatever modal window is up is closed, so a fault fails the test
// instead of hanging it.
class FontDialogDriver : public QObject
{
public:
    std::function<void(QFontDialog &)> act;
    bool accept = true;
    bool seen = false;
    QFont shown;

    FontDialogDriver()
    {
        timer_.setInterval(10);
        connect(&timer_, &QTimer::timeout, this, [this] {
            for (QWidget *w : QApplication::topLevelWidgets()) {
                auto *dialog = qobject_cast<QFontDialog *>(w);
                if (!dialog || !dialog->isVisible())
                    continue;
                timer_.stop();
                seen = true;
                shown = dialog->currentFont();
                if (act)
                    act(*dialog);
                accept ? dialog->accept() : dialog->reject();
                return;
            }
            if (++ticks_ > 3000) {
                timer_.stop();
                if (QWidget *modal = QApplication::activeModalWidget())
                    modal->close();
            }
        });
        timer_.start();
    }

private:
    QTimer timer_;
    int ticks_ = 0;
};

} // namespace

class TestFontSpec : public QObject
{
    Q_OBJECT

private slots:
    // The font dialog starts from the given font and answers in the marked form; a
    // Cancel gives the given text back unchanged.
    void fontSelect()
    {
        QList<fontspec::FontChoice> starts;
        std::optional<fontspec::FontChoice> answer;
        const platform::ScopedHook dialog(fontspec::fontDialogHook(), [&](const fontspec::FontChoice &start, QWidget *) {
            starts << start;
            return answer;
        });

        const QString prayer = card::fontspec::newPrayer();
        QCOMPARE(FONTSELECT(prayer, nullptr), prayer); // cancelled
        QCOMPARE(starts.size(), 1);
        QCOMPARE(starts[0].face, QStringLiteral("Arial"));
        QCOMPARE(starts[0].height, -13);
        QCOMPARE(starts[0].weight, 400);
        QCOMPARE(starts[0].italic, 0);
        QCOMPARE(starts[0].underline, 0);
        QCOMPARE(starts[0].colour, QColor(0, 0, 0));

        fontspec::FontChoice chosen;
        chosen.face = QStringLiteral("Courier New");
        chosen.pointTenths = 240;
        chosen.weight = 700;
        chosen.italic = 255;
        chosen.colour = QColor(0, 128, 0);
        answer = chosen;
        const QString result = FONTSELECT(spec("!  12400ab Times New Roman", QStringLiteral("200 10  0")), nullptr, 2700);
        QCOMPARE(result, QStringLiteral("!  24700") + QChar(255) + u'0' + face32(QStringLiteral("Courier New")) + QStringLiteral("  0128  0"));
        QCOMPARE(starts[1].face, QStringLiteral("Times New Roman"));
        QCOMPARE(starts[1].pointTenths, 120);
        QCOMPARE(starts[1].italic, int('a'));
        QCOMPARE(starts[1].underline, int('b'));
        QCOMPARE(starts[1].colour, QColor(200, 10, 0));

        // No face: the dialog starts without a font but with the colour.
        answer.reset();
        const QString faceless = QString(42, u' ') + QStringLiteral("  0  0255");
        QCOMPARE(FONTSELECT(faceless, nullptr), faceless);
        QCOMPARE(starts[2].face, QString());
        QCOMPARE(starts[2].colour, QColor(0, 0, 255));
    }

    // Accepting the dialog without changing anything gives the stored font back in
    // the marked form with its face, weight, flags, size and colour as they were.
    void fontSelectUnchanged_data()
    {
        QTest::addColumn<QString>("given");
        QTest::addColumn<QString>("expected");
        QTest::newRow("new field, bold Arial") << card::fontspec::newRotatableText()
                                               << QStringLiteral("!  10700" "00") + face32(QStringLiteral("Arial")) + QStringLiteral("  0  0  0");
        QTest::newRow("new prayer") << card::fontspec::newPrayer()
                                    << QStringLiteral("!  10400" "00") + face32(QStringLiteral("Arial")) + QStringLiteral("  0  0  0");
        QTest::newRow("flags and colour kept") << spec("!  12400ab Times New Roman", QStringLiteral("200 10  0"))
                                               << spec("!  12400abTimes New Roman", QStringLiteral("200 10  0"));
        QTest::newRow("listed family, weight 800") << spec("!  18800" "00" "DejaVu Sans", QStringLiteral("  0128  0"))
                                                   << spec("!  18800" "00" "DejaVu Sans", QStringLiteral("  0128  0"));
    }
    void fontSelectUnchanged()
    {
        QFETCH(QString, given);
        QFETCH(QString, expected);
        const platform::ScopedHook colour(colourDialogHook(), [](const QColor &start, QWidget *) { return std::optional<QColor>(start); });
        {
            // The font dialog answering with what it was given.
            const platform::ScopedHook dialog(fontspec::fontDialogHook(), [](const fontspec::FontChoice &start, QWidget *) {
                return std::optional<fontspec::FontChoice>(start);
            });
            QCOMPARE(FONTSELECT(given, nullptr), expected);
        }
        // The real dialog, accepted as it opened.
        FontDialogDriver driver;
        QCOMPARE(FONTSELECT(given, nullptr), expected);
        QVERIFY(driver.seen);
        // It opened on the family the face is drawn in, never a fallback of its own.
        QCOMPARE(driver.shown.family(), QFontInfo(FONTOBJECT(given)).family());
    }

    // What the user changes in the real dialog is taken; the rest stays as given.
    void fontSelectChanged_data()
    {
        QTest::addColumn<QString>("family"); // empty: left alone
        QTest::addColumn<int>("points");     // 0: left alone
        QTest::addColumn<int>("weight");     // 0: left alone
        QTest::addColumn<bool>("accept");
        QTest::addColumn<QString>("expected");
        const QString given = card::fontspec::newRotatableText();
        QTest::newRow("face") << "DejaVu Serif" << 0 << 0 << true
                              << QStringLiteral("!  10700" "00") + face32(QStringLiteral("DejaVu Serif")) + QStringLiteral("  0  0  0");
        QTest::newRow("size") << "" << 24 << 0 << true
                              << QStringLiteral("!  24700" "00") + face32(QStringLiteral("Arial")) + QStringLiteral("  0  0  0");
        QTest::newRow("regular") << "" << 0 << int(QFont::Normal) << true
                                 << QStringLiteral("!  10400" "00") + face32(QStringLiteral("Arial")) + QStringLiteral("  0  0  0");
        QTest::newRow("cancelled") << "DejaVu Serif" << 24 << 0 << false << given;
    }
    void fontSelectChanged()
    {
        QFETCH(QString, family);
        QFETCH(int, points);
        QFETCH(int, weight);
        QFETCH(bool, accept);
        QFETCH(QString, expected);
        const platform::ScopedHook colour(colourDialogHook(), [](const QColor &, QWidget *) { return std::optional<QColor>(); });
        FontDialogDriver driver;
        driver.accept = accept;
        driver.act = [&](QFontDialog &dialog) {
            QFont f = dialog.currentFont();
            if (!family.isEmpty())
                f.setFamily(family);
            if (points)
                f.setPointSize(points);
            if (weight) {
                f.setStyleName(QString()); // the style the dialog showed would win over the weight
                f.setWeight(QFont::Weight(weight));
            }
            dialog.setCurrentFont(f);
        };
        QCOMPARE(FONTSELECT(card::fontspec::newRotatableText(), nullptr), expected);
        QVERIFY(driver.seen);
    }

    // Widget fonts: every variant reads both forms and the flags alike; they differ in
    // the scale they take.
    void fontObjects_data()
    {
        QTest::addColumn<QString>("function");
        QTest::addColumn<QString>("spec");
        QTest::addColumn<double>("scale"); // 0: none
        QTest::addColumn<QString>("family");
        QTest::addColumn<double>("points");
        QTest::addColumn<int>("weight");
        QTest::addColumn<bool>("italic");
        QTest::addColumn<bool>("underline");
        const QString bold = spec("10-1370000Arial");
        const QString marked = spec("!  12400" "10" "Garamond");
        const QString faceless = QString(42, u' ') + QStringLiteral("000000000");
        for (const char *f : {"FONTOBJECT", "RFONTOBJECT", "PFONTOBJECT", "PRINTFONT"}) {
            const QString fn = QString::fromLatin1(f);
            QTest::newRow(qPrintable(fn + u' ' + QStringLiteral("new field"))) << fn << bold << 0.0 << "Arial" << 10.0
                                                                              << int(QFont::Bold) << false << false;
            QTest::newRow(qPrintable(fn + u' ' + QStringLiteral("marked"))) << fn << marked << 0.0 << "Garamond" << 12.0
                                                                           << int(QFont::Normal) << true << false;
            QTest::newRow(qPrintable(fn + u' ' + QStringLiteral("no face"))) << fn << faceless << 0.0 << "Arial" << 10.0
                                                                            << int(QFont::Normal) << false << false;
        }
        QTest::newRow("no face scaled") << "FONTOBJECT" << faceless << 1.5 << "Arial" << 15.0 << int(QFont::Normal) << false << false;
        QTest::newRow("scale rounds") << "FONTOBJECT" << bold << 1.25 << "Arial" << 13.0 << int(QFont::Bold) << false << false;
        QTest::newRow("scale 150 ignored") << "FONTOBJECT" << bold << 150.0 << "Arial" << 10.0 << int(QFont::Bold) << false << false;
        QTest::newRow("scale 50 taken") << "FONTOBJECT" << bold << 50.0 << "Arial" << 500.0 << int(QFont::Bold) << false << false;
        QTest::newRow("R: scale 50 ignored") << "RFONTOBJECT" << bold << 50.0 << "Arial" << 10.0 << int(QFont::Bold) << false << false;
        QTest::newRow("R: scale 2 taken") << "RFONTOBJECT" << marked << 2.0 << "Garamond" << 24.0 << int(QFont::Normal) << true << false;
        QTest::newRow("P: scale 0 ignored") << "PFONTOBJECT" << bold << -1.0 << "Arial" << 10.0 << int(QFont::Bold) << false << false;
        QTest::newRow("weight 500") << "FONTOBJECT" << spec("10-1350000Arial") << 0.0 << "Arial" << 10.0 << int(QFont::Normal) << false << false;
        QTest::newRow("weight 501") << "FONTOBJECT" << spec("10-1350100Arial") << 0.0 << "Arial" << 10.0 << int(QFont::Bold) << false << false;
        QTest::newRow("weight 300") << "FONTOBJECT" << spec("10-1330000Arial") << 0.0 << "Arial" << 10.0 << int(QFont::Normal) << false << false;
        QTest::newRow("weight 299") << "FONTOBJECT" << spec("10-1329900Arial") << 0.0 << "Arial" << 10.0 << int(QFont::Light) << false << false;
        QTest::newRow("underline") << "RFONTOBJECT" << spec("10-134000UArial") << 0.0 << "Arial" << 10.0 << int(QFont::Normal) << false << true;
        QTest::newRow("blank flags") << "PFONTOBJECT" << spec("10-13400  Arial") << 0.0 << "Arial" << 10.0 << int(QFont::Normal) << false << false;
    }
    void fontObjects()
    {
        QFETCH(QString, function);
        QFETCH(QString, spec);
        QFETCH(double, scale);
        QFETCH(QString, family);
        QFETCH(double, points);
        QFETCH(int, weight);
        QFETCH(bool, italic);
        QFETCH(bool, underline);
        const std::optional<double> s = scale == 0 ? std::nullopt : std::optional<double>(scale);
        const QFont font = function == QLatin1String("FONTOBJECT")    ? FONTOBJECT(spec, s)
                           : function == QLatin1String("RFONTOBJECT") ? RFONTOBJECT(spec, s)
                           : function == QLatin1String("PFONTOBJECT") ? PFONTOBJECT(spec, s)
                                                                      : PRINTFONT(spec, s);
        QCOMPARE(font.family(), family);
        QCOMPARE(font.pointSizeF(), points);
        QCOMPARE(int(font.weight()), weight);
        QCOMPARE(font.italic(), italic);
        QCOMPARE(font.underline(), underline);
        QVERIFY(!font.strikeOut());
    }

    // For a device, the printing font is sized in its pixels.
    void printFontForDevice()
    {
        const QString s = spec("!  12700" "00" "Arial");
        QCOMPARE(PRINTFONT(s, 1.0, 300).pixelSize(), 50);
        QCOMPARE(PRINTFONT(s, 0.5, 600).pixelSize(), 50);
        QCOMPARE(PRINTFONT(s, std::nullopt, 96).pixelSize(), 16);
        QCOMPARE(int(PRINTFONT(s, 1.0, 300).weight()), int(QFont::Bold));
    }

    // The diagnostic around the custom font dialog: the record's values, one a line.
    void chooseFontDiagnostic()
    {
        LogFont font;
        font.lfHeight = -16;
        font.lfFaceName = QStringLiteral("Arial");
        font.lfItalic = 255;
        font.lfWeight = 700;
        font.lfUnderline = 1;
        FontChoiceRecord record{&font, 200u | (10u << 8) | (3u << 16)};
        QList<FontChoiceRecord *> shown;
        const platform::ScopedHook dialog(customFontDialogHook(), [&](FontChoiceRecord *r) { shown << r; });
        std::ostringstream out;
        QCOMPARE(NEWCHOOSEFONT(&record, out), false);
        QCOMPARE(QString::fromStdString(out.str()), QStringLiteral("-16\nArial\n255\n700\n1\n0\n200\n10\n3\n"));
        QCOMPARE(shown, QList<FontChoiceRecord *>{&record});
        QCOMPARE(font.lfFaceName, QStringLiteral("Arial")); // left as it was
        FontChoiceRecord bare{nullptr, 0x00ff00};
        std::ostringstream colourOnly;
        QCOMPARE(NEWCHOOSEFONT(&bare, colourOnly), false);
        QCOMPARE(QString::fromStdString(colourOnly.str()), QStringLiteral("0\n255\n0\n"));
        QCOMPARE(NEWCHOOSEFONT(nullptr, colourOnly), false);
    }

    // With fonts-liberation2 the usual Windows faces resolve to the Liberation faces of
    // the same metrics, so a card lays out as it did where it was made.
    void metricCompatibleFaces_data()
    {
        QTest::addColumn<QString>("face");
        QTest::addColumn<QString>("resolved");
        QTest::addColumn<QString>("sample");
        QTest::addColumn<QList<int>>("advances"); // in 2048ths of the em
        QTest::newRow("Arial") << "Arial" << "Liberation Sans" << "aiWH " << QList<int>{1139, 455, 1933, 1479, 569};
        QTest::newRow("Times New Roman") << "Times New Roman" << "Liberation Serif" << "aiWH " << QList<int>{909, 569, 1933, 1479, 512};
        QTest::newRow("Courier New") << "Courier New" << "Liberation Mono" << "aiWH " << QList<int>{1229, 1229, 1229, 1229, 1229};
    }
    void metricCompatibleFaces()
    {
        QFETCH(QString, face);
        QFETCH(QString, resolved);
        QFETCH(QString, sample);
        QFETCH(QList<int>, advances);
        const QString s = spec(QStringLiteral("!  12400") + QStringLiteral("00") + face);
        QCOMPARE(QFontInfo(FONTOBJECT(s)).family(), resolved);
        for (const int escapement : {900, 2700}) {
            QFont rotated = ROTFONT(s, escapement).font;
            QCOMPARE(QFontInfo(rotated).family(), resolved);
            rotated.setPixelSize(2048);
            const QFontMetricsF m(rotated, cardReferenceDevice());
            for (qsizetype i = 0; i < sample.size(); ++i)
                QCOMPARE(qRound(m.horizontalAdvance(sample.at(i))), advances.at(i));
        }
    }
};

QTEST_MAIN(TestFontSpec)
#include "test_fontspec.moc"
