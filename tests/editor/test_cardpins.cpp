// The card's pixels, pinned: every shipped sample layout and a card that places an
// object by every row of the painters' tables (each layer, fitted and stretched, turned
// pictures and frames, rich text with and without a fill, rotatable text of each side
// and alignment) as printing plays it at 96 and 600 dpi and as the canvas shows it in
// preview and in select mode. Each image is kept as a digest of its pixels: a change
// anywhere in the layer walk, the placements or the text drawing shows here as a
// digest that no longer matches. Set VELLORA_CARD_SHOTS to look at the images, and
// VELLORA_PRINT_PINS to have the digests printed.
#include "support_card.h"
#include "support_editor.h"
#include "support_opened.h"

#include "printing/CardMetafile.h"
#include "editor/Velloras.h"
#include "platform/db/DbCommands.h"
#include "platform/db/WorkArea.h"
#include "platform/runtime/Settings.h"

#include <QCryptographicHash>
#include <QDir>
#include <QLinearGradient>
#include <QPainter>
#include <QtTest>

#include "support_shipped.h"

using namespace testsupport;
using editor::VELLORAS;

namespace {

// The digest of an image's pixels (32 bits each, the unused byte set), with its size.
QString digest(const QImage &image)
{
    const QImage pixels = image.convertToFormat(QImage::Format_RGB32);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (int y = 0; y < pixels.height(); ++y)
        hash.addData(QByteArrayView(reinterpret_cast<const char *>(pixels.constScanLine(y)), qsizetype(pixels.width()) * 4));
    return QStringLiteral("%1x%2:").arg(pixels.width()).arg(pixels.height()) + QString::fromLatin1(hash.result().toHex().left(24));
}

// The four images of a card: printed at 96 and 600 dpi, shown in preview and in
// select mode.
QStringList digests(VELLORAS &e, const QString &shot)
{
    QStringList d;
    const QImage at96 = playedCard(e.METAGET(96), e.cardSize(), 96);
    const QImage at600 = playedCard(e.METAGET(600), e.cardSize(), 600);
    e.FORMVIEW();
    const QImage preview = shownCard(e);
    e.EDITLAYOUT();
    const QImage select = shownCard(e);
    e.FORMVIEW();
    e.document().saved();
    keepShot(at96, shot + QStringLiteral("-pin96"));
    keepShot(at600, shot + QStringLiteral("-pin600"));
    keepShot(preview, shot + QStringLiteral("-pinpreview"));
    keepShot(select, shot + QStringLiteral("-pinselect"));
    for (const QImage &img : {at96, at600, preview, select})
        d << digest(img);
    return d;
}

void compareDigests(const QStringList &actual, const QStringList &pinned)
{
    static const char *const kWhat[] = {"printed at 96 dpi", "printed at 600 dpi", "shown in preview", "shown in select mode"};
    QCOMPARE(actual.size(), 4);
    QCOMPARE(pinned.size(), 4);
    for (int i = 0; i < 4; ++i)
        QVERIFY2(actual[i] == pinned[i], qPrintable(QStringLiteral("%1: %2, pinned %3").arg(QLatin1String(kWhat[i]), actual[i], pinned[i])));
}

// A picture with a colour ramp each way and a dark corner mark, so a picture moved,
// stretched or turned by a pixel changes its digest.
QImage rampPicture(int width, int height, QRgb tint)
{
    QImage img(width, height, QImage::Format_RGB888);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            img.setPixel(x, y, qRgb((qRed(tint) + x * 160 / width) % 256, (qGreen(tint) + y * 160 / height) % 256, qBlue(tint)));
    QPainter(&img).fillRect(QRect(0, 0, std::max(1, width / 5), std::max(1, height / 5)), QColor(20, 20, 20));
    return img;
}

// A frame picture: a ramp border around the key colour, with a key-coloured notch in the
// border so its turn shows.
QImage rampFrame(int width, int height, int border)
{
    QImage img = rampPicture(width, height, qRgb(120, 60, 10));
    QPainter p(&img);
    p.fillRect(QRect(border, border, width - 2 * border, height - 2 * border), QColor::fromRgb(kKeyColour));
    p.fillRect(QRect(width / 3, 0, 2, border), QColor::fromRgb(kKeyColour));
    return img;
}

// The marked form: 14 points, bold, italic, Times New Roman, a dark blue.
const QString kMarked = QStringLiteral("!  1470010") + QStringLiteral("Times New Roman").leftJustified(32) + QStringLiteral(" 30 90160");

} // namespace

class TestCardPins : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY2(shippedTablesMissing().isEmpty(), qPrintable(shippedTablesMissing()));
    }

    void sampleCards_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("pinned");
        const auto row = [](const char *format, const char *name, QStringList pinned) {
            QTest::newRow((QByteArray(format) + ' ' + name).constData()) << QString::fromLatin1(format) << QString::fromLatin1(name) << pinned;
        };
        row("PC01", "Sky and Dove", {QStringLiteral("240x408:538afe1e4e3c2556b6257997"),
            QStringLiteral("1500x2550:2e6ed3019c2af4d8511414d8"),
            QStringLiteral("240x408:538afe1e4e3c2556b6257997"),
            QStringLiteral("240x408:a5e21670a89cd324f136c7b6")});
        row("PC01", "Gold Oval", {QStringLiteral("240x408:a8e69235acd11a7c6d1e5155"),
            QStringLiteral("1500x2550:444b7d1d9e693db9f4bcfdd0"),
            QStringLiteral("240x408:a8e69235acd11a7c6d1e5155"),
            QStringLiteral("240x408:0686900ed2d5882adbef5592")});
        row("PC03", "Folded Dawn", {QStringLiteral("480x408:6ea46efd2ff5ca5970aa26d2"),
            QStringLiteral("3000x2550:88f72c83d89d1322b26508aa"),
            QStringLiteral("480x408:330373cb68a211b3ba6ae6a2"),
            QStringLiteral("480x408:d17e1be32a326e9e3cab1120")});
        row("PC03", "Folded Garden", {QStringLiteral("480x408:90ceca0f3cdc0e83e5caf6e1"),
            QStringLiteral("3000x2550:7fd191c5b9f393e84afbffc5"),
            QStringLiteral("480x408:a8ebf54054096355fad59107"),
            QStringLiteral("480x408:9b55500978880c2d2544bbe2")});
        row("PC04", "Meadow Sunset", {QStringLiteral("408x336:19b680044a12bb03d0217634"),
            QStringLiteral("2550x2100:68d9734199baeba1538c6056"),
            QStringLiteral("408x336:19b680044a12bb03d0217634"),
            QStringLiteral("408x336:ebb57bf4482152ca18eab879")});
        row("PC04", "Evening Psalm", {QStringLiteral("408x336:6defe74bf55b5733b85d3287"),
            QStringLiteral("2550x2100:8ee85dddb6b7e2bacbfbfe01"),
            QStringLiteral("408x336:6defe74bf55b5733b85d3287"),
            QStringLiteral("408x336:f9b72060ae4e769d7898add9")});
    }
    void sampleCards()
    {
        QFETCH(QString, format);
        QFETCH(QString, name);
        QFETCH(QStringList, pinned);
        ShippedFolder folder;
        OpenedEditor opened(format, name);
        VELLORAS *e = opened.e;
        QVERIFY(e);
        QString shot = format + QLatin1Char('-') + name;
        const QStringList actual = digests(*e, shot.replace(QLatin1Char(' '), QLatin1Char('_')));
        if (qEnvironmentVariableIsSet("VELLORA_PRINT_PINS"))
            qInfo().noquote() << format << name << actual.join(QStringLiteral("\", \""));
        compareDigests(actual, pinned);
        QVERIFY(opened.boxes.boxes.empty());
    }

    // Every row of the placement tables on one card of PC01 (240 x 408): a picture in
    // each layer, fitted and stretched, turned by each quarter; frames fitted and
    // stretched, turned, in the background and beneath it; rich text with a fill, empty
    // with a fill, and longer than its box; rotatable text of both sides in each
    // alignment, several lines, the marked font form.
    void everyPlacement()
    {
        EditorFolder folder;
        const auto pic = [&](const char *name, int w, int h, QRgb tint) {
            return writePicture(folder.path(QLatin1String(name)), rampPicture(w, h, tint));
        };
        const QString frameA = writePicture(folder.path(QStringLiteral("framea.bmp")), rampFrame(40, 30, 5));
        const QString frameB = writePicture(folder.path(QStringLiteral("frameb.bmp")), rampFrame(24, 36, 4));
        const QString spec = QStringLiteral("10-1370000Arial").leftJustified(42) + QStringLiteral("200 40 40");
        const QString longText = QStringLiteral("Eternal rest grant unto them, O Lord, and let perpetual light shine upon them.");
        addLayout(QStringLiteral("PC01"), QStringLiteral("Every"), QStringLiteral("2024010110:00:00"),
                  {{1, richDescriptor(130, 330, 100, 60, QStringLiteral("255255200")), richText(QStringLiteral("Ave Maria"), 11, 0xFF204080)},
                   {2, richDescriptor(10, 330, 110, 40), richText(longText, 10)},
                   {3, richDescriptor(150, 250, 40, 30, QStringLiteral("200  0  0")), QString()},
                   {4, rotatableDescriptor(10, 150, 40, 120, QLatin1Char('R'), QLatin1Char('L'), spec), QStringLiteral("Top down\r\nsecond")},
                   {5, rotatableDescriptor(55, 150, 30, 120, QLatin1Char('R'), QLatin1Char('R'), spec), QStringLiteral("To the end")},
                   {6, rotatableDescriptor(90, 150, 30, 121, QLatin1Char('R'), QLatin1Char('C'), kMarked), QStringLiteral("Centred")},
                   {7, rotatableDescriptor(125, 150, 40, 120, QLatin1Char('L'), QLatin1Char('L'), spec), QStringLiteral("Bottom up\nsecond")},
                   {8, rotatableDescriptor(170, 150, 30, 120, QLatin1Char('L'), QLatin1Char('R'), spec), QStringLiteral("Ends at top")},
                   {9, rotatableDescriptor(205, 150, 30, 121, QLatin1Char('L'), QLatin1Char('C'), kMarked), QStringLiteral("Middle")},
                   {10, frameDescriptor(20, 20, 70, 50, QLatin1Char('O'), QLatin1Char('B'), 90), frameA},
                   {11, frameDescriptor(100, 20, 50, 60, QLatin1Char(' '), QLatin1Char('S'), 180), frameB},
                   {12, frameDescriptor(160, 20, 60, 45, QLatin1Char('U'), QLatin1Char('S'), 0), frameA},
                   {13, imageDescriptor(30, 30, 40, 30, QLatin1Char('O'), QLatin1Char('B'), 0), pic("fit.bmp", 60, 20, qRgb(0, 80, 200))},
                   {14, imageDescriptor(110, 30, 30, 40, QLatin1Char(' '), QLatin1Char('S'), 90), pic("turn90.bmp", 20, 12, qRgb(200, 0, 0))},
                   {15, imageDescriptor(170, 25, 50, 30, QLatin1Char('O'), QLatin1Char('B'), 180), pic("turn180.bmp", 30, 50, qRgb(0, 160, 0))},
                   {16, imageDescriptor(10, 280, 60, 40, QLatin1Char('O'), QLatin1Char('S'), 270), pic("turn270.bmp", 16, 24, qRgb(90, 0, 160))},
                   {17, imageDescriptor(80, 280, 70, 40, QLatin1Char('U'), QLatin1Char('S'), 0), pic("under.bmp", 14, 10, qRgb(250, 40, 0))},
                   {18, imageDescriptor(160, 280, 70, 40, QLatin1Char('U'), QLatin1Char('B'), 0), pic("underfit.bmp", 10, 30, qRgb(0, 40, 250))},
                   {19, frameDescriptor(5, 90, 60, 50, QLatin1Char('B'), QLatin1Char('S'), 0), frameB},
                   {20, imageDescriptor(0, 0, 240, 408, QLatin1Char('B'), QLatin1Char('S'), 0), pic("back.bmp", 48, 80, qRgb(150, 150, 100))},
                   {21, imageDescriptor(120, 90, 100, 50, QLatin1Char('B'), QLatin1Char('B'), 90), pic("backfit.bmp", 20, 30, qRgb(40, 200, 200))}});
        OpenedEditor opened(QStringLiteral("PC01"), QStringLiteral("Every"));
        VELLORAS *e = opened.e;
        QVERIFY(e);
        const QStringList actual = digests(*e, QStringLiteral("every-placement"));
        if (qEnvironmentVariableIsSet("VELLORA_PRINT_PINS"))
            qInfo().noquote() << "every" << actual.join(QStringLiteral("\", \""));
        compareDigests(actual, {QStringLiteral("240x408:a1f76fc10186abe5cd48b2ed"),
                        QStringLiteral("1500x2550:d553c03e03cdc280bb51f883"),
                        QStringLiteral("240x408:a1f76fc10186abe5cd48b2ed"),
                        QStringLiteral("240x408:b2b1cb5592bf364b9202c78a")});
        QVERIFY(opened.boxes.boxes.empty());
    }

    // A folded card of PC03 with a picture across its fold: the fold guide on the screen
    // only.
    void foldedCard()
    {
        EditorFolder folder;
        const QString picture = writePicture(folder.path(QStringLiteral("across.bmp")), rampPicture(50, 30, qRgb(30, 120, 60)));
        addLayout(QStringLiteral("PC03"), QStringLiteral("Fold"), QStringLiteral("2024010110:00:00"),
                  {{1, imageDescriptor(200, 150, 128, 90, QLatin1Char('O'), QLatin1Char('S'), 0), picture},
                   {2, richDescriptor(20, 20, 200, 60), richText(QStringLiteral("In loving memory"), 14)}});
        OpenedEditor opened(QStringLiteral("PC03"), QStringLiteral("Fold"));
        VELLORAS *e = opened.e;
        QVERIFY(e);
        const QStringList actual = digests(*e, QStringLiteral("folded"));
        if (qEnvironmentVariableIsSet("VELLORA_PRINT_PINS"))
            qInfo().noquote() << "folded" << actual.join(QStringLiteral("\", \""));
        compareDigests(actual, {QStringLiteral("528x408:ad2432af1071b9b153335526"),
                        QStringLiteral("3300x2550:3ce2660a0490cd72e910c836"),
                        QStringLiteral("528x408:25977c8ff459f9a1584286c3"),
                        QStringLiteral("528x408:31367215029de4dba84c81cd")});
        QVERIFY(opened.boxes.boxes.empty());
    }
};

QTEST_MAIN(TestCardPins)
#include "test_cardpins.moc"
