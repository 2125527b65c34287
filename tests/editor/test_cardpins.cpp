// The card's pixels, pinned: every shipped sample layout and a card that places an
// object by every row of the painters' tables (each layer, fitted and stretched, turned
// pictures and frames, rich text with and without a fill, rotatable text of each side
// and alignment) as printing plays it at 96 and 600 dpi and as the canvas shows it in
// preview and in select mode. Each image is kept as a digest of its pixels: a change
// anywhere in the layer walk, the placements or the text drawing shows here as a
// digest that no longer matches; with it goes a map of the image in 4 x 4 tiles (a
// digest and the mean level of each), so a pin that fails says where the image changed
// and by how much. Set VELLORA_CARD_SHOTS to look at the images, and VELLORA_PRINT_PINS
// to have the pins printed.
//
// The toolkit keeps the glyph bitmaps it draws small text with, and takes a glyph's
// advance from that cache when the glyph is there: a card's text then lands a fraction
// of a pixel elsewhere at 600 dpi after another card (or the same card at 96 dpi) was
// drawn with the same font. The card picture the program records is the same whatever
// was drawn before (cardPictureOwesNothingToEarlierCards); the pins are made with the
// toolkit drawing every glyph from its outline, so they pin what the program decides
// and no state the toolkit carries from one drawing to the next.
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

constexpr int kTiles = 4; // a pin's map is kTiles x kTiles tiles

QRect tileRect(const QSize &size, int column, int row)
{
    const int x0 = size.width() * column / kTiles, x1 = size.width() * (column + 1) / kTiles;
    const int y0 = size.height() * row / kTiles, y1 = size.height() * (row + 1) / kTiles;
    return QRect(QPoint(x0, y0), QPoint(x1 - 1, y1 - 1));
}

// An image's pin: its size, the digest of its pixels (32 bits each, the unused byte
// set), and for each tile, row by row, 4 hex digits of the tile's digest and 2 of its
// mean level (red, green and blue together).
QString pin(const QImage &image)
{
    const QImage pixels = image.convertToFormat(QImage::Format_RGB32);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (int y = 0; y < pixels.height(); ++y)
        hash.addData(QByteArrayView(reinterpret_cast<const char *>(pixels.constScanLine(y)), qsizetype(pixels.width()) * 4));
    QString map;
    for (int row = 0; row < kTiles; ++row) {
        for (int column = 0; column < kTiles; ++column) {
            const QRect r = tileRect(pixels.size(), column, row);
            QCryptographicHash tile(QCryptographicHash::Sha256);
            qint64 sum = 0;
            for (int y = r.top(); y <= r.bottom(); ++y) {
                const auto *line = reinterpret_cast<const QRgb *>(pixels.constScanLine(y));
                tile.addData(QByteArrayView(reinterpret_cast<const char *>(line + r.left()), qsizetype(r.width()) * 4));
                for (int x = r.left(); x <= r.right(); ++x)
                    sum += qRed(line[x]) + qGreen(line[x]) + qBlue(line[x]);
            }
            const qint64 mean = r.isEmpty() ? 0 : sum / (3 * qint64(r.width()) * r.height());
            map += QString::fromLatin1(tile.result().toHex().left(4)) + QStringLiteral("%1").arg(mean, 2, 16, QLatin1Char('0'));
        }
    }
    return QStringLiteral("%1x%2:").arg(pixels.width()).arg(pixels.height()) + QString::fromLatin1(hash.result().toHex().left(24))
           + QLatin1Char('/') + map;
}

// What differs between an image's pin and the one pinned: where (the tiles whose
// pixels changed, with the largest change of a tile's mean level), in words.
QString pinDifference(const QString &actual, const QString &pinned)
{
    const QStringList a = actual.split(QLatin1Char('/')), p = pinned.split(QLatin1Char('/'));
    const QString size = a.first().section(QLatin1Char(':'), 0, 0);
    if (size != p.first().section(QLatin1Char(':'), 0, 0))
        return QStringLiteral("the image is %1, pinned %2").arg(size, p.first().section(QLatin1Char(':'), 0, 0));
    if (a.size() != 2 || p.size() != 2 || a[1].size() != p[1].size() || a[1].size() != kTiles * kTiles * 6)
        return QStringLiteral("the pin has no map of its tiles");
    const int width = size.section(QLatin1Char('x'), 0, 0).toInt(), height = size.section(QLatin1Char('x'), 1, 1).toInt();
    QStringList tiles;
    int changed = 0, mostLevels = 0;
    qint64 pixels = 0;
    for (int i = 0; i < kTiles * kTiles; ++i) {
        if (a[1].mid(6 * i, 4) == p[1].mid(6 * i, 4))
            continue;
        const QRect r = tileRect(QSize(width, height), i % kTiles, i / kTiles);
        const int levels = std::abs(a[1].mid(6 * i + 4, 2).toInt(nullptr, 16) - p[1].mid(6 * i + 4, 2).toInt(nullptr, 16));
        mostLevels = std::max(mostLevels, levels);
        pixels += qint64(r.width()) * r.height();
        ++changed;
        tiles << QStringLiteral("x %1-%2, y %3-%4 (%5)")
                     .arg(r.left()).arg(r.right()).arg(r.top()).arg(r.bottom())
                     .arg(levels ? QStringLiteral("mean level off by %1").arg(levels) : QStringLiteral("mean level unchanged"));
    }
    return QStringLiteral("pixels changed in %1 of %2 tiles (at most %3 pixels), mean levels off by up to %4: %5")
        .arg(changed).arg(kTiles * kTiles).arg(pixels).arg(mostLevels).arg(tiles.join(QStringLiteral("; ")));
}

// The four images of a card: printed at 96 and 600 dpi, shown in preview and in
// select mode.
QStringList pins(VELLORAS &e, const QString &shot)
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
        d << pin(img);
    return d;
}

void comparePins(const QStringList &actual, const QStringList &pinned)
{
    static const char *const kWhat[] = {"printed at 96 dpi", "printed at 600 dpi", "shown in preview", "shown in select mode"};
    QCOMPARE(actual.size(), 4);
    QCOMPARE(pinned.size(), 4);
    for (int i = 0; i < 4; ++i)
        QVERIFY2(actual[i] == pinned[i], qPrintable(QStringLiteral("%1: %2 (pin %3, pinned %4)")
                                                          .arg(QLatin1String(kWhat[i]), pinDifference(actual[i], pinned[i]),
                                                               actual[i], pinned[i])));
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
        row("PC01", "Sky and Dove", {QStringLiteral("240x408:7d655b1139c559d3346ead2f/8e1cd88da1e0d5f4de23f2d8aa90e2a929dfdccfe22151e29045dfb7a2d84f08daf281df3deada7fd1e3d189e7594cd8"),
            QStringLiteral("1500x2550:21d34c35cf5692cabcc461fe/4e7dda4d51e1209ddfb1dddab94ce4783cdfdf30e256b3e373a1e1bb17d868d8d9e42ee0fceddc310be4a6e9e8129dd9"),
            QStringLiteral("240x408:7d655b1139c559d3346ead2f/8e1cd88da1e0d5f4de23f2d8aa90e2a929dfdccfe22151e29045dfb7a2d84f08daf281df3deada7fd1e3d189e7594cd8"),
            QStringLiteral("240x408:b66878b2012143bd22474a5c/d091d35fd2da598dd9f1f9d49756e09119dfa63be24924e02134dd60b0d84b09da81dcdeb287d6d1bde1837be5895bd4")});
        row("PC01", "Gold Oval", {QStringLiteral("240x408:0c8f9957bb20d168542061ea/0ca2ea6e5be49bc8e31b05ea7e7ce666abdd357fdedf2ff0de25e5733ddf1527dc015fee23fdeaab69e0268adf5fc8e8"),
            QStringLiteral("1500x2550:6beb5f77b505458a262174ba/0644ea8160e4f4efe381b7ea5dbce66eb6ddc824def81ff03288e56494dfce9bdc56dfee7e3eea6d29e0d6fbdf633fe8"),
            QStringLiteral("240x408:0c8f9957bb20d168542061ea/0ca2ea6e5be49bc8e31b05ea7e7ce666abdd357fdedf2ff0de25e5733ddf1527dc015fee23fdeaab69e0268adf5fc8e8"),
            QStringLiteral("240x408:1fa3da50a8749a67619c8683/d396e31df4e0a17ee0afece7e813dafa6cd74099d87bbfed7e40dcdb9bdf3f0bdccd5fee9f48e58b69e1e921dfd26fe8")});
        row("PC03", "Folded Dawn", {QStringLiteral("480x408:2ec9b67580fa1e6b1896224b/bb7cd9869fd9ca4ae354e5e3de98d48f72d532aee1d207e16eb6d585e1d510c4e43d7ae58398d27bbad262a8e72e5be7"),
            QStringLiteral("3000x2550:6f9270a69bf328996c8e2518/ab94d915c7d979eee3b856e363b3d4fcf7d4084fe14be2e1464fd466dfd4dbd0e4f0f6e58836d2c8add21e2de789d6e7"),
            QStringLiteral("480x408:a3dc22a3e9a8436596cde0d9/bb7cd9f7b5d772ece054e5e3de98d45720d3b97dddd207e16eb6d50b83d3a3a3e03d7ae58398d2a70ed10930e42e5be7"),
            QStringLiteral("480x408:2fa7dc1a5c1a8ed5b997d21b/ad00d5b50bd547dadf2adee20529d0e46bd1dff3dc897be1f27fd25a02d2fca5dfa647e5869acd0bbfcef445e35affe7")});
        row("PC03", "Folded Garden", {QStringLiteral("480x408:2deca2cc033d4180d5ffb78a/0e56d9be2cde7f13d63e27d428d8e01ad0e6adccd6040ed4d483d1cddcda2918d061c3ce90ecb66245ba9923b7d45cb2"),
            QStringLiteral("3000x2550:a15976fbf4a563e6eed22784/deb6d972badeed37d61f52d3cbfde0a274e63fddd6fe0fd40ff3d16f1cdaebcfd02d89cebb4ab637c5bacfb5b788e1b2"),
            QStringLiteral("480x408:663bbc6b0cf328c8c2f69113/0e56d95bdbdb212cd23e27d428d8e04594e2c60fd2040ed4d483d19647d7160fcc61c3ce90ecb66b6cb8f64eb4d45cb2"),
            QStringLiteral("480x408:d9e994d8cc64cdd5e52ab987/73c6d49169dbaee4d41e9cd0a64ddc199be420a0d61f10d2d6e5cf045fdaaf78d06a11cd0721b20f7db89a74b5a5c2af")});
        row("PC04", "Meadow Sunset", {QStringLiteral("408x336:8e0d737c01daabe6686fe3d2/01b3d4e00fda8148d7800bd1cff1d4611fe75ea6d37423d82c83c89bc3d8a856d2b4b1d55daab18a5bb92023b74ffeb0"),
            QStringLiteral("2550x2100:9956f04cd94ade8da4f394a1/2c33d5e2d1db23e5d7dc03d21bebd50f57e71b21d32a9cd8be83c9e1c6d8cb3fd203e9d502f8b238cfbab814b85b87b1"),
            QStringLiteral("408x336:8e0d737c01daabe6686fe3d2/01b3d4e00fda8148d7800bd1cff1d4611fe75ea6d37423d82c83c89bc3d8a856d2b4b1d55daab18a5bb92023b74ffeb0"),
            QStringLiteral("408x336:92ddfe72e6af9542751100eb/d361cfce25d94be6d67323ced692d0411ce4509ed33fadd5d944c45d4cd865e8d22c40d3b522ad7542b82fd8b79c0cad")});
        row("PC04", "Evening Psalm", {QStringLiteral("408x336:de3818fe7bfdc24fdacd8c61/a1d9d675deddd1b9dd4aecd97994da6e44dc8b9fdd6645de6293dc2efcd7dbedd839d6e14858dcdb76e4f858e4d2aedf"),
            QStringLiteral("2550x2100:5c5eb8afa107143a637adbc2/d6bbd621f9ddc3fedd2e84d97565dad744dcf75edd949ade021bdc8ae3d76af8d854bce11a3adc7962e46683e4439bdf"),
            QStringLiteral("408x336:de3818fe7bfdc24fdacd8c61/a1d9d675deddd1b9dd4aecd97994da6e44dc8b9fdd6645de6293dc2efcd7dbedd839d6e14858dcdb76e4f858e4d2aedf"),
            QStringLiteral("408x336:eda4eac0678da4325823817a/da3fd145dfd98201d95fa0d4e360d77fcbdbdb14dc91a0dcee9cda141cd7c67dd83517dfcdc4d769cde17b2ae18850da")});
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
        const QStringList actual = pins(*e, shot.replace(QLatin1Char(' '), QLatin1Char('_')));
        if (qEnvironmentVariableIsSet("VELLORA_PRINT_PINS"))
            qInfo().noquote() << format << name << actual.join(QStringLiteral("\", \""));
        comparePins(actual, pinned);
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
        const QStringList actual = pins(*e, QStringLiteral("every-placement"));
        if (qEnvironmentVariableIsSet("VELLORA_PRINT_PINS"))
            qInfo().noquote() << "every" << actual.join(QStringLiteral("\", \""));
        comparePins(actual, {QStringLiteral("240x408:8068d5ab761d9ea584ff5158/7bff4748808bf847ae7292a28f419487889575608f998b70712d841e4f94b85f828bbb61721361fa726b017453702c30"),
                        QStringLiteral("1500x2550:26c3377a2f3e556728231847/908d46c5d88b6c70ae561ea272b594d4cb95b6f88f1c8770137984b5629411688255f661c49d618ead6a635e5345bb30"),
                        QStringLiteral("240x408:8068d5ab761d9ea584ff5158/7bff4748808bf847ae7292a28f419487889575608f998b70712d841e4f94b85f828bbb61721361fa726b017453702c30"),
                        QStringLiteral("240x408:578953fc732942716cfcf316/d30648aade8e8e8eb508ceb0b151ae1d59b22108aaf6abbe9fc3a82bb8ab728598845c8cc962645c5b686d32571c7939")});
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
        const QStringList actual = pins(*e, QStringLiteral("folded"));
        if (qEnvironmentVariableIsSet("VELLORA_PRINT_PINS"))
            qInfo().noquote() << "folded" << actual.join(QStringLiteral("\", \""));
        comparePins(actual, {QStringLiteral("528x408:2e109e87e8ba7a00397df4ac/635bff635bff635bff635bff635bff65b0e0f689e6635bff635bffb15ed91301de635bff5b0cf7cd0bfc635bff635bff"),
                        QStringLiteral("3300x2550:3ce2660a0490cd72e910c836/6784ff6784ff6784ff6784ffbf34ffa622e08a68e6bf34ff6784ff8120d9f231de6784ff6451f71449fcbf34ffbf34ff"),
                        QStringLiteral("528x408:595bfbbf5306b8ca37774bf1/635bff635bff77d7fd635bff635bff65b0e0b24ae5635bff635bffb15ed940e0de635bff5b0cf7cd0bfc77d7fd635bff"),
                        QStringLiteral("528x408:a671830ac64fddfe12bfa1d1/635bff635bff77d7fd635bff635bff70c1e08881e5635bff635bffff14d66330dc635bff67edf6a1f3fb77d7fd635bff")});
        QVERIFY(opened.boxes.boxes.empty());
    }
};

int main(int argc, char **argv)
{
    // Every glyph from its outline: see the top of this file.
    qputenv("QT_MAX_CACHED_GLYPH_SIZE", "1");
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    TestCardPins test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "test_cardpins.moc"
