// A frame composes the card beneath it: every picture in the card's layer order (the
// background ANDed in), other frames as keyed pictures, text on top (rotatable text,
// then rich text over it); then its own
// picture over the piece under its client area with the key colour transparent. Each
// case is checked against an expected image worked out pixel by pixel from the rules.
#include "objects/AControl.h"
#include "objects/DeControl.h"
#include "objects/MultiRich.h"
#include "objects/TControl.h"

#include "support_images.h"

#include <QPainter>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QtTest>

#include <array>
#include <iterator>
#include <functional>

using namespace objects;
using namespace testsupport;

namespace {

constexpr QRgb kKey = qRgb(220, 196, 223);
constexpr QRgb kWhite = qRgb(255, 255, 255);

// The card editor as the frame sees it: a canvas the size of the card area, and the
// card the frame lies on as the editor hands it out: the slots with what each live
// control holds now (a slot whose control is taken away is not on the card). A slot's
// box is where its control lies.
class CardEditor : public QWidget
{
public:
    ::card::Card model;
    std::array<ObjectControl *, ::card::Card::kSlots> controls{};

    CardEditor(int width, int height)
    {
        resize(width, height);
        model.size = QSize(width, height);
    }

    ::card::Card card() const
    {
        ::card::Card c = model;
        for (int slot = 1; slot <= ::card::Card::kSlots; ++slot) {
            const ObjectControl *control = controls[size_t(slot - 1)];
            if (!control) {
                c[slot] = {};
                continue;
            }
            c[slot].content = control->content();
            if (const auto *rich = dynamic_cast<const MULTIRICH *>(control))
                c[slot].descriptor.setColour(rich->BACKGROUNDCOLOR());
        }
        return c;
    }
    // What the frames are given to reach the card they lie on.
    operator TCONTROL::CardSource() const
    {
        return [this] { return card(); };
    }

    // Puts a control in a slot, with the descriptor's layer (or alignment), fit (or
    // side) and frame letters, rotation and kind, and the control's place as its box.
    void put(int slot, ObjectControl *control, QChar layer, QChar fit, QChar frame, int rotation, QChar kind,
             const QString &fontSpecification = QString())
    {
        ::card::ObjectDescriptor d;
        d.setFontSpecification(fontSpecification);
        d.setBox(model.geometry().fromWidget(control->widget()->geometry()), ::card::ObjectDescriptor::NumberStyle::LeadingBlanks);
        d.setLetter(::card::ObjectDescriptor::kLetter72, layer);
        d.setLetter(::card::ObjectDescriptor::kLetter73, fit);
        d.setLetter(::card::ObjectDescriptor::kFlag74, frame);
        d.setRotation(rotation);
        d.setLetter(::card::ObjectDescriptor::kKind, kind);
        model[slot].descriptor = d;
        model[slot].content = control->content();
        controls[size_t(slot - 1)] = control;
    }
};

// Expected pixels: a function of the card position.
QImage expected(QSize size, const std::function<QRgb(int, int)> &pixel)
{
    QImage img(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            img.setPixel(x, y, pixel(x, y));
    return img;
}

// A picture whose pixels all differ from their neighbours', so a picture moved, turned
// or stretched by a pixel shows.
QImage ramps(int width, int height)
{
    QImage img(width, height, QImage::Format_RGB888);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            img.setPixel(x, y, qRgb((x * 11) % 256, (y * 13) % 256, (x * y * 3) % 256));
    return img;
}

// A 12 x 12 frame picture of the key colour with a green band 3 rows high from row top.
QImage bandedFrame(int top)
{
    QImage img(12, 12, QImage::Format_RGB888);
    img.fill(QColor::fromRgb(kKey));
    QPainter(&img).fillRect(QRect(0, top, 12, 3), QColor(0, 120, 0));
    return img;
}

bool in(int x, int y, int left, int top, int right, int bottom) { return x >= left && x < right && y >= top && y < bottom; }

} // namespace

class TestFrameComposition : public QObject
{
    Q_OBJECT

    QTemporaryDir tmp_;

    QString picture(const QString &name, const QImage &img) { return writeFile(tmp_.filePath(name), encodedByQt(img, "BMP")); }

private slots:
    void initTestCase() { QVERIFY(tmp_.isValid()); }

    // A frame over a picture beneath the background, the background, a fitted picture
    // on top of it and two text fields.
    void frameOverACard()
    {
        CardEditor card(120, 100);
        auto *under = new ACONTROL(&card, 4105, QRect(10, 20, 30, 30));
        under->setContent(picture(QStringLiteral("red.bmp"), solid(3, 3, qRgb(255, 0, 0))));
        auto *background = new ACONTROL(&card, 4106, QRect(20, 10, 80, 60));
        background->setContent(picture(QStringLiteral("grey.bmp"), solid(4, 4, qRgb(0x80, 0x80, 0x80))));
        auto *fitted = new ACONTROL(&card, 4104, QRect(50, 30, 42, 22));
        fitted->setContent(picture(QStringLiteral("blue.bmp"), solid(80, 20, qRgb(0, 0, 255))));
        fitted->IMAGEFIT(true);
        QImage framePicture(2, 2, QImage::Format_RGB888);
        framePicture.fill(QColor::fromRgb(kKey));
        framePicture.setPixel(0, 0, qRgb(0, 200, 0));
        auto *frame = new TCONTROL(card, &card, 4703, QRect(40, 25, 60, 50));
        frame->setContent(picture(QStringLiteral("frame.bmp"), framePicture));
        // Text fields: a rotatable text in magenta, and a rich-text field over it whose
        // text is a blank on a cyan fill.
        auto *rotatable = new DECONTROL(&card, 3302, QRect(60, 60, 20, 10));
        rotatable->setContent(QStringLiteral("II"));
        auto *rich = new MULTIRICH(&card, 4001, QRect(65, 62, 20, 10));
        rich->setContent(QStringLiteral(" "));
        rich->BACKGROUNDCOLOR(QColor(0, 255, 255));

        card.put(1, rich, QLatin1Char('L'), QLatin1Char(' '), QLatin1Char('0'), 0, QLatin1Char('R'));
        card.put(2, rotatable, QLatin1Char('C'), QLatin1Char('R'), QLatin1Char('D'), 0, QLatin1Char('D'),
                 QStringLiteral("10-1370000Arial").leftJustified(42) + QStringLiteral("255  0255"));
        card.put(3, frame, QLatin1Char('O'), QLatin1Char('S'), QLatin1Char('T'), 0, QLatin1Char('I'));
        card.put(4, fitted, QLatin1Char('O'), QLatin1Char('B'), QLatin1Char(' '), 0, QLatin1Char('I'));
        card.put(5, under, QLatin1Char('U'), QLatin1Char('S'), QLatin1Char(' '), 0, QLatin1Char('I'));
        card.put(6, background, QLatin1Char('B'), QLatin1Char('S'), QLatin1Char(' '), 0, QLatin1Char('I'));
        const auto cardPixel = [](int x, int y) -> QRgb {
            if (in(x, y, 67, 64, 83, 72))
                return qRgb(0, 255, 255); // the rich text's fill, over everything: 2 pixels in, to the bottom
            if (in(x, y, 52, 30, 92, 41))
                return qRgb(0, 0, 255); // fitted: 40 x 11 from X + 2
            const bool grey = in(x, y, 21, 11, 101, 72); // X + 1, T - Y - H + 1, W x H + 1
            const bool red = in(x, y, 12, 20, 40, 48);   // X + 2, W - 2 x H - 2
            if (red)
                return grey ? qRgb(0x80, 0, 0) : qRgb(255, 0, 0); // the background ANDed over it
            return grey ? qRgb(0x80, 0x80, 0x80) : kWhite;
        };
        // Without the rotatable text, every pixel as the rules say.
        card.controls[1] = nullptr;
        QString diff = differences(frame->composeCard(), expected(QSize(120, 100), cardPixel));
        QVERIFY2(diff.isEmpty(), qPrintable(diff));
        card.controls[1] = rotatable;

        // With it, magenta ink about its box, none over the rich text drawn after it.
        const QImage composed = frame->composeCard();
        int ink = 0;
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 120; ++x) {
                const QRgb c = composed.pixel(x, y) | 0xFF000000;
                if (c == (cardPixel(x, y) | 0xFF000000))
                    continue;
                QVERIFY2(in(x, y, 50, 50, 90, 80) && !in(x, y, 67, 64, 83, 72), qPrintable(QStringLiteral("%1,%2").arg(x).arg(y)));
                QVERIFY(qRed(c) > qGreen(c) && qBlue(c) > qGreen(c));
                ++ink;
            }
        QVERIFY(ink > 5);

        // The client area (58 x 48 inside the border) shows the card from X + 2 and the
        // frame's top edge, under the frame picture's one green quarter.
        const QImage client = frame->__DRAW(composed);
        diff = differences(client, expected(QSize(58, 48), [&](int x, int y) {
                               return x < 29 && y < 24 ? qRgb(0, 200, 0) : composed.pixel(42 + x, 25 + y) | 0xFF000000;
                           }));
        QVERIFY2(diff.isEmpty(), qPrintable(diff));
    }

    // Two overlapping frames: each shows the other as its keyed picture beneath its own,
    // and neither draws itself into the card it composes.
    void overlappingFrames()
    {
        CardEditor card(100, 60);
        QImage leftRed(2, 1, QImage::Format_RGB888);
        leftRed.setPixel(0, 0, qRgb(255, 0, 0));
        leftRed.setPixel(1, 0, kKey);
        QImage leftBlue = leftRed;
        leftBlue.setPixel(0, 0, qRgb(0, 0, 255));
        auto *a = new TCONTROL(card, &card, 4701, QRect(10, 10, 40, 40));
        a->setContent(picture(QStringLiteral("a.bmp"), leftRed));
        auto *b = new TCONTROL(card, &card, 4702, QRect(30, 10, 40, 40));
        b->setContent(picture(QStringLiteral("b.bmp"), leftBlue));
        card.put(1, a, QLatin1Char('O'), QLatin1Char('S'), QLatin1Char('T'), 0, QLatin1Char('I'));
        card.put(2, b, QLatin1Char('O'), QLatin1Char('S'), QLatin1Char('T'), 0, QLatin1Char('I'));

        // Frames beneath another are drawn at X + 1, T - Y - H - 2, W x H + 1.
        QString diff = differences(a->composeCard(), expected(QSize(100, 60), [](int x, int y) {
                                       return in(x, y, 31, 8, 51, 49) ? qRgb(0, 0, 255) : kWhite;
                                   }));
        QVERIFY2(diff.isEmpty(), qPrintable(diff));
        diff = differences(b->composeCard(), expected(QSize(100, 60), [](int x, int y) {
                               return in(x, y, 11, 8, 31, 49) ? qRgb(255, 0, 0) : kWhite;
                           }));
        QVERIFY2(diff.isEmpty(), qPrintable(diff));

        diff = differences(a->__DRAW(a->composeCard()), expected(QSize(38, 38), [](int x, int) {
                               return x < 19 ? qRgb(255, 0, 0) : qRgb(0, 0, 255);
                           }));
        QVERIFY2(diff.isEmpty(), qPrintable(diff));
        diff = differences(b->__DRAW(b->composeCard()), expected(QSize(38, 38), [](int x, int) {
                               return x < 19 ? qRgb(0, 0, 255) : kWhite;
                           }));
        QVERIFY2(diff.isEmpty(), qPrintable(diff));
    }

    // Alone on the card, a frame sees white beneath; a frame turned by 90 degrees draws
    // its picture turned clockwise.
    void aloneAndTurned()
    {
        CardEditor card(60, 60);
        QImage across(2, 1, QImage::Format_RGB888);
        across.setPixel(0, 0, qRgb(0, 0, 255));
        across.setPixel(1, 0, kKey);
        auto *frame = new TCONTROL(card, &card, 4701, QRect(5, 5, 42, 42));
        frame->setContent(picture(QStringLiteral("across.bmp"), across));
        card.put(1, frame, QLatin1Char('O'), QLatin1Char('S'), QLatin1Char('T'), 90, QLatin1Char('I'));
        QString diff = differences(frame->__DRAW(frame->composeCard()), expected(QSize(40, 40), [](int x, int) {
                                       return x < 20 ? qRgb(0, 0, 255) : kWhite;
                                   }));
        QVERIFY2(diff.isEmpty(), qPrintable(diff));
        frame->ROTATION(90); // left-right becomes top-bottom
        diff = differences(frame->__DRAW(frame->composeCard()), expected(QSize(40, 40), [](int, int y) {
                               return y < 20 ? qRgb(0, 0, 255) : kWhite;
                           }));
        QVERIFY2(diff.isEmpty(), qPrintable(diff));

        // A frame without an owner has nothing beneath it.
        TCONTROL orphan(nullptr, nullptr, 4702, QRect(0, 0, 12, 12));
        QVERIFY(orphan.composeCard().isNull());
        QCOMPARE(orphan.__DRAW(QImage()).pixel(3, 3), kWhite);
    }

    // Rows the composition must pass over: no control, another kind of control, a
    // missing file, a fitted picture of no size.
    void rowsPassedOver()
    {
        CardEditor card(50, 50);
        auto *missing = new ACONTROL(&card, 4101, QRect(0, 0, 50, 50));
        auto *unreadable = new ACONTROL(&card, 4102, QRect(0, 0, 50, 50));
        unreadable->setContent(writeFile(tmp_.filePath(QStringLiteral("bad.bmp")), QByteArray("BM junk")));
        QCOMPARE(unreadable->IMAGEWIDTH(), 0);
        auto *unreadableFrame = new TCONTROL(card, &card, 4703, QRect(0, 0, 50, 50));
        unreadableFrame->setContent(tmp_.filePath(QStringLiteral("bad.bmp")));
        auto *frame = new TCONTROL(card, &card, 4704, QRect(30, 30, 10, 10));
        card.put(1, missing, QLatin1Char('O'), QLatin1Char('S'), QLatin1Char(' '), 0, QLatin1Char('I'));
        card.put(2, unreadable, QLatin1Char('O'), QLatin1Char('B'), QLatin1Char(' '), 0, QLatin1Char('I'));
        card.put(3, unreadableFrame, QLatin1Char('O'), QLatin1Char('B'), QLatin1Char('T'), 0, QLatin1Char('I'));
        card.put(4, frame, QLatin1Char('O'), QLatin1Char('S'), QLatin1Char('T'), 0, QLatin1Char('I'));
        const QImage composed = frame->composeCard();
        QVERIFY(differences(composed, expected(QSize(50, 50), [](int, int) { return kWhite; })).isEmpty());
    }

    // A frame keeps its client area between paints; any change to what lies beneath it,
    // or to the frame itself, shows at the next paint: what it paints then is what a
    // fresh composition gives.
    void paintAfterChange_data()
    {
        QTest::addColumn<int>("change");
        const char *const names[] = {"picture replaced",   "picture moved",       "picture removed",
                                     "layer changed",      "file written anew",   "rotatable text changed",
                                     "rich text edited",   "rich fill changed",   "frame picture replaced",
                                     "frame turned",       "frame fitted",        "frame moved",
                                     "rich format changed", "rich value replaced"};
        for (int i = 0; i < int(std::size(names)); ++i)
            QTest::newRow(names[i]) << i;
    }

    void paintAfterChange()
    {
        QFETCH(int, change);
        CardEditor card(120, 100);
        const QString ramp = picture(QStringLiteral("ramp.bmp"), ramps(20, 16));
        auto *beneath = new ACONTROL(&card, 4103, QRect(30, 30, 40, 30));
        beneath->setContent(ramp);
        auto *rotatable = new DECONTROL(&card, 3302, QRect(70, 25, 20, 50));
        rotatable->setContent(QStringLiteral("Ave"));
        auto *rich = new MULTIRICH(&card, 4001, QRect(25, 60, 60, 20));
        rich->setContent(QStringLiteral("Maria"));
        const QImage framePicture = bandedFrame(0);
        auto *frame = new TCONTROL(card, &card, 4704, QRect(20, 20, 80, 70));
        frame->setContent(picture(QStringLiteral("frame12.bmp"), framePicture));
        card.put(1, rich, QLatin1Char('L'), QLatin1Char(' '), QLatin1Char('0'), 0, QLatin1Char('R'));
        card.put(2, rotatable, QLatin1Char('C'), QLatin1Char('R'), QLatin1Char('D'), 0, QLatin1Char('D'),
                 QStringLiteral("12-1370000Arial").leftJustified(42) + QStringLiteral("  0  0255"));
        card.put(3, frame, QLatin1Char('O'), QLatin1Char('S'), QLatin1Char('T'), 0, QLatin1Char('I'));
        card.put(4, beneath, QLatin1Char('O'), QLatin1Char('S'), QLatin1Char(' '), 0, QLatin1Char('I'));

        // The client area as the frame paints it.
        const auto painted = [&] { return frame->grab().toImage().convertToFormat(QImage::Format_RGB32).copy(frame->contentsRect()); };
        const auto moveTo = [&](int slot, QWidget *w, const QRect &place) {
            w->setGeometry(place);
            card.model[slot].descriptor.setBox(card.model.geometry().fromWidget(place),
                                               ::card::ObjectDescriptor::NumberStyle::LeadingBlanks);
        };
        const QImage before = painted();
        QCOMPARE(painted(), before);
        switch (change) {
        case 0: beneath->setContent(picture(QStringLiteral("blue.bmp"), solid(3, 3, qRgb(0, 0, 255)))); break;
        case 1: moveTo(4, beneath, QRect(36, 27, 40, 30)); break;
        case 2:
            card.controls[3] = nullptr;
            card.model[4] = {};
            break;
        case 3: card.model[4].descriptor.setLetter(::card::ObjectDescriptor::kLetter72, QLatin1Char('B')); break;
        case 4:
            // The background reads its file; another program writes it anew.
            card.model[4].descriptor.setLetter(::card::ObjectDescriptor::kLetter72, QLatin1Char('B'));
            QCOMPARE(painted(), frame->__DRAW(frame->composeCard()));
            picture(QStringLiteral("ramp.bmp"), ramps(24, 10));
            break;
        case 5: rotatable->setContent(QStringLiteral("Gloria")); break;
        case 6: {
            QTextCursor cursor(rich->document());
            cursor.insertText(QStringLiteral("O ")); // at the start: the first line changes
            break;
        }
        case 7: rich->BACKGROUNDCOLOR(QColor(255, 255, 0)); break;
        case 8: frame->setContent(picture(QStringLiteral("frame6.bmp"), framePicture.scaled(6, 18))); break;
        case 9: frame->ROTATION(90); break;
        case 10: frame->IMAGEFIT(true); break;
        case 11: moveTo(3, frame, QRect(14, 24, 80, 70)); break;
        case 12: {
            // The same text, only its format changes.
            QTextCursor all(rich->document());
            all.select(QTextCursor::Document);
            QTextCharFormat bold;
            bold.setFontWeight(QFont::Bold);
            all.mergeCharFormat(bold);
            break;
        }
        case 13: rich->setContent(QStringLiteral("Gloria")); break;
        }
        const QImage after = painted();
        QVERIFY2(after != before, "the change shows nowhere in the frame");
        const QString diff = differences(after, frame->__DRAW(frame->composeCard()));
        QVERIFY2(diff.isEmpty(), qPrintable(diff));
    }

    // A change elsewhere on the card leaves a frame's painting as it was; a change whose
    // pixels reach the piece beneath the client area shows, though the object's box
    // stays outside it (a background is drawn two rows below its box). Either way the
    // frame paints what a fresh composition gives.
    void changeBesideTheFrame_data()
    {
        QTest::addColumn<QRect>("movedTo");
        QTest::addColumn<bool>("shows");
        // The piece beneath the client area: x 22 to 79, y 20 to 67.
        QTest::newRow("moved, still clear of the frame") << QRect(30, 75, 40, 10) << false;
        QTest::newRow("moved to end a row above the piece") << QRect(30, 8, 40, 11) << true;
        QTest::newRow("moved to end left of the piece") << QRect(0, 30, 22, 10) << true;
    }

    void changeBesideTheFrame()
    {
        QFETCH(QRect, movedTo);
        QFETCH(bool, shows);
        CardEditor card(120, 100);
        auto *background = new ACONTROL(&card, 4104, QRect(30, 0, 40, 10));
        background->setContent(picture(QStringLiteral("beside.bmp"), ramps(20, 16)));
        const QImage framePicture = bandedFrame(9);
        auto *frame = new TCONTROL(card, &card, 4703, QRect(20, 20, 60, 50));
        frame->setContent(picture(QStringLiteral("besideframe.bmp"), framePicture));
        card.put(3, frame, QLatin1Char('O'), QLatin1Char('S'), QLatin1Char('T'), 0, QLatin1Char('I'));
        card.put(4, background, QLatin1Char('B'), QLatin1Char('S'), QLatin1Char(' '), 0, QLatin1Char('I'));

        const auto painted = [&] { return frame->grab().toImage().convertToFormat(QImage::Format_RGB32).copy(frame->contentsRect()); };
        const QImage before = painted();
        background->setGeometry(movedTo);
        card.model[4].descriptor.setBox(card.model.geometry().fromWidget(movedTo),
                                        ::card::ObjectDescriptor::NumberStyle::LeadingBlanks);
        QVERIFY(!card.model.placeOf(4).intersects(QRect(22, 20, 58, 48)));
        const QImage after = painted();
        QCOMPARE(after != before, shows);
        const QString diff = differences(after, frame->__DRAW(frame->composeCard()));
        QVERIFY2(diff.isEmpty(), qPrintable(diff));
    }
};

QTEST_MAIN(TestFrameComposition)
#include "test_framecomposition.moc"
