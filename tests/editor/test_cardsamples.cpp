// The shipped sample layouts, opened as a new installation has them: every object comes
// up as its live control, and the card prints as it is shown: the preview on the screen
// is the card picture played at 96 dpi, and the card played at 600 dpi is the same card,
// object for object. A card of 42 objects over a page-sized scan opens, paints and
// prints as well.
#include "support_card.h"
#include "support_editor.h"
#include "support_opened.h"

#include "data/Layouts.h"
#include "editor/CardObjects.h"
#include "editor/CardPainter.h"
#include "objects/AControl.h"
#include "objects/MultiRich.h"
#include "objects/TControl.h"
#include "platform/db/DbCommands.h"
#include "platform/db/WorkArea.h"
#include "platform/runtime/Files.h"
#include "platform/runtime/Settings.h"
#include "printing/CardMetafile.h"
#include "render/CardRenderer.h"
#include "render/PictureCache.h"

#include <QApplication>
#include <QDir>
#include <QLinearGradient>
#include <QPainter>
#include <QtTest>

#include "support_shipped.h"

using namespace testsupport;
using card::ObjectDescriptor;
using editor::VELLORAS;
using objects::ObjectControl;

namespace {

QString shotName(const QString &format, const QString &name, const char *what)
{
    QString n = format + QLatin1Char('-') + name + QLatin1Char('-') + QLatin1String(what);
    return n.replace(QLatin1Char(' '), QLatin1Char('_'));
}

// The object's box on the card, at the scale of an image of the card.
QRect scaled(const QRect &box, double factor)
{
    return QRect(int(std::floor(box.x() * factor)), int(std::floor(box.y() * factor)), int(std::ceil(box.width() * factor)),
                 int(std::ceil(box.height() * factor)));
}

} // namespace

class TestCardSamples : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY2(shippedTablesMissing().isEmpty(), qPrintable(shippedTablesMissing()));
    }

    void sampleShowsAndPrintsAlike_data()
    { addSampleLayoutRows(); }
    void sampleShowsAndPrintsAlike()
    {
        QFETCH(QString, format);
        QFETCH(QString, name);
        ShippedFolder folder;
        OpenedEditor opened(format, name);
        VELLORAS *e = opened.e;
        QVERIFY(e);
        QVERIFY(!e->LVIEWONLY());
        QCOMPARE(e->NMODE(), editor::EditorMode::Preview);
        QVERIFY2(opened.boxes.boxes.empty(), opened.boxes.boxes.empty() ? "" : qPrintable(opened.boxes.boxes.front().text));

        // Every object is up as its live control, its picture found in the library.
        const QSize card = e->cardSize();
        QVERIFY(!card.isEmpty());
        for (int n = 1; n <= editor::LayoutSlots::kCount; ++n) {
            const editor::LayoutSlot &s = e->ALAYOUT()[n];
            if (s.descriptor.isBlank())
                continue;
            const ObjectControl *c = s.control();
            QVERIFY2(c, qPrintable(QStringLiteral("slot %1").arg(n)));
            if (c->isImage()) {
                QVERIFY2(platform::File(c->content()), qPrintable(c->content()));
                if (const auto *frame = dynamic_cast<const objects::TCONTROL *>(c))
                    QVERIFY(frame->IMAGEWIDTH() > 0);
                else
                    QVERIFY(dynamic_cast<const objects::ACONTROL *>(c)->ISVALID());
            }
            QVERIFY(QRect(QPoint(0, 0), card).contains(c->widget()->geometry()));
        }

        const printing::CardPicture picture = e->METAGET(96);
        QCOMPARE(picture.frame(), QRect(QPoint(0, 0), card));
        const QImage at96 = playedCard(picture, card, 96);
        const QImage at600 = playedCard(e->METAGET(600), card, 600);
        QCOMPARE(at600.size(), card * 6.25);
        const QImage preview = shownCard(*e);
        keepShot(at96, shotName(format, name, "96dpi"));
        keepShot(at600, shotName(format, name, "600dpi"));
        keepShot(preview, shotName(format, name, "preview"));

        // The preview is the printed card, but for the fold guide of a folded card,
        // which only the screen shows.
        QRect compared(QPoint(0, 0), card);
        if (format == QLatin1String("PC03")) {
            const editor::FoldGuide fold = editor::foldGuide(card.width(), e->APRINTS()[::card::PrintSettings::kCardWidth].toNumber());
            QVERIFY(fold.bandWidth > 0);
            const QRect band(fold.x - fold.bandWidth / 2 - 1, 0, fold.bandWidth + 2, card.height());
            QVERIFY(meanDifference(preview, at96, band) > 0.5);
            QCOMPARE(meanDifference(preview, at96, QRect(0, 0, band.left(), card.height())), 0.0);
            compared = QRect(band.right() + 1, 0, card.width() - band.right() - 1, card.height());
        }
        QCOMPARE(meanDifference(preview, at96, compared), 0.0);

        // At 600 dpi the same card, object for object: each box's average colour agrees
        // with the 96-dpi card's, text boxes carry ink in both.
        const QImage down = at600.scaled(card, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        const double overall = meanDifference(down, at96, QRect(QPoint(0, 0), card));
        QVERIFY2(overall < 8, qPrintable(QString::number(overall)));
        for (int n = 1; n <= editor::LayoutSlots::kCount; ++n) {
            const ObjectControl *c = e->ALAYOUT()[n].control();
            if (!c)
                continue;
            const QRect box = c->widget()->geometry().intersected(QRect(QPoint(0, 0), card));
            const QColor a = averageColour(at96, box), b = averageColour(down, box);
            const int off = std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()), std::abs(a.blue() - b.blue())});
            QVERIFY2(off <= 6, qPrintable(QStringLiteral("slot %1: %2 against %3").arg(n).arg(a.name(), b.name())));
            if (!c->isImage()) {
                QVERIFY2(inkShare(at96, box) > 0, qPrintable(QStringLiteral("slot %1").arg(n)));
                const double ink96 = averageColour(at96, box).lightness(), ink600 = averageColour(at600, scaled(box, 6.25)).lightness();
                QVERIFY2(std::abs(ink96 - ink600) <= 8, qPrintable(QStringLiteral("slot %1: %2 against %3").arg(n).arg(ink96).arg(ink600)));
            }
        }
        QVERIFY(opened.boxes.boxes.empty());
    }

    // Read straight from the layout table, with no editor open, a sample draws into the
    // same card picture as the editor makes, pixel for pixel at 96 and 600 dpi.
    void sampleDrawnWithoutAnEditor_data() { sampleShowsAndPrintsAlike_data(); }
    void sampleDrawnWithoutAnEditor()
    {
        QFETCH(QString, format);
        QFETCH(QString, name);
        ShippedFolder folder;
        const qsizetype widgets = QApplication::allWidgets().size();
        const card::Card c = cardFromTables(format, name);
        QCOMPARE(c.format, format);
        QVERIFY(!c.size.isEmpty());
        const QImage at96 = drawnCard(c, 96);
        const QImage at600 = drawnCard(c, 600);
        QCOMPARE(QApplication::allWidgets().size(), widgets); // not one window made

        OpenedEditor opened(format, name);
        VELLORAS *e = opened.e;
        QVERIFY(e);
        QCOMPARE(c.size, e->cardSize());
        QCOMPARE(at96, playedCard(e->METAGET(96), c.size, 96));
        QCOMPARE(at600, playedCard(e->METAGET(600), c.size, 600));
    }

    // The card picture the program records for printing is the same whatever cards were
    // drawn before it, at whatever resolution: the texts' record (fonts, positions,
    // words) and the pictures' pixels. (How the toolkit then plays the texts may move a
    // glyph by a fraction of a pixel at 600 dpi after the same font was drawn small:
    // its glyph cache, not the program's.)
    void cardPictureOwesNothingToEarlierCards()
    {
        ShippedFolder folder;
        QList<card::Card> cards;
        QStringList names;
        {
            platform::db::WorkArea layouts;
            layouts.open(kShippedDir + QStringLiteral("/_layout.dbf"), true, true);
            for (uint32_t r = 1; r <= layouts.recCount(); ++r) {
                layouts.goTo(r);
                names << layouts.fieldGet(u"LODE").toText().trimmed();
                cards << cardFromTables(layouts.fieldGet(u"FOID").toText().trimmed(), names.last());
                QVERIFY(!cards.last().size.isEmpty());
            }
        }
        QVERIFY(cards.size() >= 6);
        const auto recorded = [](const card::Card &c, int dpi) {
            render::CardRenderer renderer(c, render::pictureCache());
            const printing::CardPicture picture = printing::cardPicture(renderer, dpi);
            return std::make_pair(QByteArray(picture.texts.data(), qsizetype(picture.texts.size())), picture.pictures);
        };
        for (const int dpi : {96, 600}) {
            QList<std::pair<QByteArray, QImage>> first;
            for (const card::Card &c : cards)
                first << recorded(c, dpi);
            // Every card played small and large, in the other order, then recorded again.
            for (qsizetype i = cards.size() - 1; i >= 0; --i) {
                drawnCard(cards[i], 96);
                drawnCard(cards[i], 600);
            }
            for (qsizetype i = 0; i < cards.size(); ++i) {
                const auto again = recorded(cards[i], dpi);
                QVERIFY2(again.first == first[i].first, qPrintable(names[i] + QStringLiteral(" (texts)")));
                QVERIFY2(again.second == first[i].second, qPrintable(names[i] + QStringLiteral(" (pictures)")));
            }
        }
    }

    // A full card: 42 objects (pictures, frames, both kinds of text) over a background
    // scanned from a whole page at 600 dpi (5100 x 6600). It opens with every control,
    // takes no 43rd object, paints in every mode and prints at 96 and 600 dpi alike.
    void crowdedCardOverAPageScan()
    {
        EditorFolder folder;
        {
            QImage scan(5100, 6600, QImage::Format_RGB32);
            QVERIFY(!scan.isNull());
            for (int y = 0; y < scan.height(); ++y) {
                auto *line = reinterpret_cast<QRgb *>(scan.scanLine(y));
                for (int x = 0; x < scan.width(); ++x)
                    line[x] = qRgb(200 + x * 55 / 5100, 220 + y * 35 / 6600, 240);
            }
            QVERIFY(scan.save(folder.path(QStringLiteral("scan.jpg")), "JPG", 85));
        }
        const QString frame = writePicture(folder.path(QStringLiteral("frame.bmp")), framePicture(60, 60, 6, qRgb(150, 110, 40)));
        std::vector<StoredObject> objects;
        int slot = 1;
        for (int i = 0; i < 8; ++i)
            objects.push_back({slot++, richDescriptor(8 + (i % 4) * 80, 10 + (i / 4) * 420, 76, 40), richText(QStringLiteral("Field %1").arg(i), 9)});
        for (int i = 0; i < 8; ++i)
            objects.push_back({slot++, rotatableDescriptor(10 + i * 40, 60, 30, 90, i % 2 ? QLatin1Char('L') : QLatin1Char('R'), QLatin1Char('C'), QStringLiteral("10-1370000Arial")),
                               QStringLiteral("Line %1").arg(i)});
        for (int i = 0; i < 10; ++i)
            objects.push_back({slot++, frameDescriptor(5 + (i % 5) * 66, 240 + (i / 5) * 70, 60, 60), frame});
        for (int i = 0; i < 15; ++i) {
            const QString picture = writePicture(folder.path(QStringLiteral("p%1.bmp").arg(i)), solidPicture(40, 30, qRgb(20 * i, 100, 255 - 15 * i)));
            objects.push_back({slot++, imageDescriptor(5 + (i % 8) * 41, 160 + (i / 8) * 36, 36, 30, QLatin1Char('O'), i % 2 ? QLatin1Char('B') : QLatin1Char('S')), picture});
        }
        objects.push_back({slot++, imageDescriptor(0, 0, 336, 480, QLatin1Char('B')), folder.path(QStringLiteral("scan.jpg"))});
        QCOMPARE(slot, 43);
        addLayout(QStringLiteral("PC04"), QStringLiteral("Crowded"), QStringLiteral("2024010110:00:00"), objects);

        OpenedEditor opened(QStringLiteral("PC04"), QStringLiteral("Crowded"));
        VELLORAS *e = opened.e;
        QVERIFY(e);
        QCOMPARE(e->cardSize(), QSize(336, 480));
        int controls = 0;
        for (int n = 1; n <= editor::LayoutSlots::kCount; ++n)
            controls += e->ALAYOUT()[n].control() != nullptr;
        QCOMPARE(controls, 42);
        QVERIFY(e->ADDIMAGE());
        QVERIFY(e->OUTOFOBJECTS());
        QCOMPARE(e->canvas()->objectControls().size(), 42);

        const QImage preview = shownCard(*e);
        const QImage at96 = playedCard(e->METAGET(96), e->cardSize(), 96);
        const QImage at600 = playedCard(e->METAGET(600), e->cardSize(), 600);
        keepShot(at96, QStringLiteral("crowded-96dpi"));
        keepShot(at600.scaled(at600.size() / 2), QStringLiteral("crowded-600dpi-half"));
        QCOMPARE(meanDifference(preview, at96, at96.rect()), 0.0);
        // The scan shows where nothing lies on it: its colour at that place of the page.
        const QColor scan = averageColour(at96, QRect(300, 20, 20, 20));
        QVERIFY2(std::abs(scan.red() - (200 + 310 * 55 / 336)) < 6 && std::abs(scan.blue() - 240) < 6, qPrintable(scan.name()));
        const QImage down = at600.scaled(e->cardSize(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        QVERIFY(meanDifference(down, at96, at96.rect()) < 8);
        // Drawn from the table alone, the same card.
        QCOMPARE(drawnCard(cardFromTables(QStringLiteral("PC04"), QStringLiteral("Crowded")), 96), at96);

        // Select mode: the frames compose the card beneath them, the scan included.
        e->EDITLAYOUT();
        const QImage select = shownCard(*e);
        keepShot(select, QStringLiteral("crowded-select"));
        auto *aFrame = dynamic_cast<objects::TCONTROL *>(e->ALAYOUT()[17].control());
        QVERIFY(aFrame && aFrame->isVisibleTo(e->canvas()));
        const QColor beneath = averageColour(select, aFrame->geometry().adjusted(20, 20, -20, -20));
        QVERIFY2(std::abs(beneath.blue() - 240) < 8 && beneath.red() > 190, qPrintable(beneath.name()));
        QVERIFY(opened.boxes.boxes.empty());
    }
};

QTEST_MAIN(TestCardSamples)
#include "test_cardsamples.moc"
