// The card on the screen against the renderer's own picture of the same document: every
// shipped sample in every mode, grabbed from the canvas, compared with the card drawn
// from the editor's card alone (no control, no window).
//
// What the screen shows on purpose and the printed card does not is left out of the
// comparison: in select and text mode every object but the background picture is a
// control in its edit-mode placement (pictures inset, a tint behind rotatable text, the
// edit frame of rich text, borders), and in background mode only the background picture
// shows, with the selection at its edges; so in those modes the card is compared where
// no other object lies, less a band of kBand pixels at the edges of every object's box.
// The folded card's guide is the screen's alone. Preview is compared whole. Within what is compared, a pixel counts as different when a channel
// differs by more than kChannel (the screen's pictures are scaled by the controls'
// own painters, which may round a picture's edge a pixel otherwise), and at most
// kShare of the compared pixels may.
#include "editor/CardPainter.h"
#include "editor/Velloras.h"
#include "objects/MultiRich.h"
#include "render/CardRenderer.h"
#include "platform/runtime/Codepage.h"
#include "support_card.h"
#include "support_opened.h"
#include "support_shipped.h"

#include <QApplication>
#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>
#include <QtTest>

#include <functional>

#include <cstdlib>

using namespace testsupport;
using card::ObjectDescriptor;
using editor::EditorMode;
using editor::VELLORAS;

namespace {

constexpr int kBand = 4;
constexpr int kChannel = 48;
constexpr double kShare = 0.02;

struct Difference
{
    qsizetype compared = 0;
    qsizetype different = 0;
};

Difference compare(const QImage &shown, const QImage &drawn, const QImage &mask)
{
    Difference d;
    for (int y = 0; y < shown.height() && y < drawn.height(); ++y) {
        for (int x = 0; x < shown.width() && x < drawn.width(); ++x) {
            if (qGray(mask.pixel(x, y)) < 128)
                continue;
            ++d.compared;
            const QRgb a = shown.pixel(x, y);
            const QRgb b = drawn.pixel(x, y);
            if (std::abs(qRed(a) - qRed(b)) > kChannel || std::abs(qGreen(a) - qGreen(b)) > kChannel
                || std::abs(qBlue(a) - qBlue(b)) > kChannel)
                ++d.different;
        }
    }
    return d;
}

// White where the screen and the renderer are compared in that mode.
QImage maskFor(const VELLORAS &e, EditorMode mode)
{
    QImage mask(e.cardSize(), QImage::Format_RGB32);
    mask.fill(Qt::white);
    QPainter p(&mask);
    const card::Card c = e.card();
    for (const bool others : {false, true})
    for (int n = 1; n <= card::Card::kSlots; ++n) {
        const ObjectDescriptor &d = c[n].descriptor;
        if (d.isBlank())
            continue;
        const QRect box = c.placeOf(n);
        const ObjectDescriptor::Kind kind = d.kind();
        const bool background = kind == ObjectDescriptor::Kind::Image && d.layerLetter() == QLatin1Char('B');
        // The background picture (first pass) is compared within its edges, where the
        // selection of background mode lies; every other object (second pass) is a
        // control in its edit-mode placement, or hidden in background mode.
        if (mode == EditorMode::Preview || background == others)
            continue;
        p.fillRect(box.adjusted(-kBand, -kBand, kBand, kBand), Qt::black);
        if (background)
            p.fillRect(box.adjusted(kBand, kBand, -kBand, -kBand), Qt::white);
    }
    // The folded card's guide: the screen's own.
    if (c.format == QLatin1String("PC03")) {
        const editor::FoldGuide fold = editor::foldGuide(c.size.width(), e.APRINTS()[card::PrintSettings::kCardWidth].toNumber());
        p.fillRect(QRect(fold.x - fold.bandWidth / 2 - kBand, 0, fold.bandWidth + 2 * kBand, c.size.height()), Qt::black);
    }
    return mask;
}

} // namespace

class TestCardScreen : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY2(shippedTablesMissing().isEmpty(), qPrintable(shippedTablesMissing())); }

    void everyMode_data()
    { addSampleLayoutRows(); }
    void everyMode()
    {
        QFETCH(QString, format);
        QFETCH(QString, name);
        ShippedFolder folder;
        OpenedEditor opened(format, name);
        VELLORAS *e = opened.e;
        QVERIFY(e);
        const QImage drawn = drawnCard(e->card(), 96).convertToFormat(QImage::Format_RGB32);
        QCOMPARE(drawn.size(), e->cardSize());
        const std::pair<EditorMode, std::function<bool()>> modes[] = {
            {EditorMode::Preview, [e] { e->FORMVIEW(); return true; }},
            {EditorMode::Select, [e] { e->EDITLAYOUT(); return true; }},
            {EditorMode::Text, [e] { e->EDITFORM(); return true; }},
            {EditorMode::Background, [e] { return e->ALAYOUT().hasBackground() && e->EDITBACK(); }},
        };
        for (const auto &[mode, enter] : modes) {
            if (!enter())
                continue;
            QCOMPARE(e->NMODE(), mode);
            const QImage shown = shownCard(*e);
            const Difference d = compare(shown, drawn, maskFor(*e, mode));
            // A card covered by its objects shows nothing of its own in the edit modes.
            QVERIFY(d.compared > 0 || mode != EditorMode::Preview);
            const double share = d.compared ? double(d.different) / double(d.compared) : 0.0;
            QVERIFY2(share <= kShare, qPrintable(QStringLiteral("mode %1: %2 of %3 compared pixels differ")
                                                     .arg(int(mode))
                                                     .arg(d.different)
                                                     .arg(d.compared)));
        }
        e->document().saved();
    }

    // Text mode shows each text once, as select mode does: the fields left alone lie
    // beneath the frame over the card, which shows their texts as it does in select
    // mode, and the field being edited lies over it, an opaque box of its own colour
    // (white without one) with its text where it prints and no copy of it beneath. So
    // the two modes look alike but for the field being edited, whose inside is its text
    // as printed on white, its caret aside; and so again when the caret goes to another
    // field (the name and the dates lie over the frame, the prayer beside it).
    void textModeShowsEachTextOnce()
    {
        ShippedFolder folder;
        OpenedEditor opened(QStringLiteral("PC03"), QStringLiteral("Folded Dawn"), OpenMode::Select, QSize(800, 600));
        VELLORAS *e = opened.e;
        QVERIFY(e);
        QVERIFY(QTest::qWaitForWindowActive(opened.area.get()));
        const QImage select = shownCard(*e);
        keepShot(select, QStringLiteral("folded-dawn-select"));

        e->EDITFORM();
        for (const int slot : {2, 3, 4, 2}) {
            auto *edited = qobject_cast<objects::MULTIRICH *>(e->ALAYOUT()[slot].control()->widget());
            QVERIFY(edited);
            edited->setFocus(Qt::TabFocusReason);
            QCoreApplication::processEvents();
            QCOMPARE(QApplication::focusWidget(), edited);
            const QImage text = shownCard(*e);
            keepShot(text, QStringLiteral("folded-dawn-text-%1").arg(slot));

            // The caret, a little widened, is the field's own.
            const QRect box = edited->geometry();
            const QRect inside(edited->viewport()->mapTo(e->canvas(), QPoint(0, 0)), edited->viewport()->size());
            const QRect caret = edited->cursorRect().translated(inside.topLeft()).adjusted(-2, -2, 2, 2);
            QImage printed(e->cardSize(), QImage::Format_RGB32);
            printed.fill(Qt::white);
            {
                QPainter p(&printed);
                QVERIFY(render::CardRenderer(e->card(), render::pictureCache()).drawRichText(p, slot));
            }
            qsizetype compared = 0, different = 0, inkInside = 0;
            QStringList where;
            for (int y = 0; y < text.height(); ++y) {
                for (int x = 0; x < text.width(); ++x) {
                    const QPoint p(x, y);
                    if (caret.contains(p) || (box.contains(p) && !inside.contains(p)))
                        continue;
                    const QRgb expected = inside.contains(p) ? printed.pixel(p) : select.pixel(p);
                    inkInside += inside.contains(p) && qGray(expected) < 160;
                    ++compared;
                    if (text.pixel(p) != expected) {
                        ++different;
                        if (where.size() < 5)
                            where << QStringLiteral("(%1,%2)").arg(x).arg(y);
                    }
                }
            }
            QVERIFY(inkInside > 100); // the field's text is there to compare
            QVERIFY2(different == 0, qPrintable(QStringLiteral("slot %1 edited: %2 of %3 pixels differ, at %4")
                                                    .arg(slot).arg(different).arg(compared).arg(where.join(QLatin1Char(' ')))));
        }
        e->document().saved();
    }

    // A field edited in text mode shows what the card shows, from its text's top,
    // wherever the caret goes: a line typed below the dates of the folded sample is
    // kept in the field, the card does not print it, and the field does not scroll to
    // show it with the first line gone. Its inside is the card's text as printed on
    // white, the caret aside.
    void editedFieldKeepsItsTop()
    {
        ShippedFolder folder;
        OpenedEditor opened(QStringLiteral("PC03"), QStringLiteral("Folded Dawn"), OpenMode::Select, QSize(800, 600));
        VELLORAS *e = opened.e;
        QVERIFY(e);
        QVERIFY(QTest::qWaitForWindowActive(opened.area.get()));
        e->EDITFORM();
        const int slot = 3; // the dates beneath the name
        auto *dates = qobject_cast<objects::MULTIRICH *>(e->ALAYOUT()[slot].control()->widget());
        QVERIFY(dates);
        QVERIFY(dates->toPlainText().startsWith(QStringLiteral("April 17, 1928")));
        dates->setFocus(Qt::MouseFocusReason);
        QCoreApplication::processEvents();
        QCOMPARE(QApplication::focusWidget(), dates);

        QTest::keyClick(dates, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClick(dates, Qt::Key_Return);
        QTest::keyClicks(dates, QStringLiteral("Rest in peace"));
        QCoreApplication::processEvents();
        QVERIFY(dates->toPlainText().endsWith(QStringLiteral("\nRest in peace")));
        QVERIFY(e->card()[slot].content.contains(QStringLiteral("Rest in peace")));

        const QImage text = shownCard(*e);
        keepShot(text, QStringLiteral("folded-dawn-dates-typed"));
        const QRect inside(dates->viewport()->mapTo(e->canvas(), QPoint(0, 0)), dates->viewport()->size());
        const QRect caret = dates->cursorRect().translated(inside.topLeft()).adjusted(-2, -2, 2, 2);
        QImage printed(e->cardSize(), QImage::Format_RGB32);
        printed.fill(Qt::white);
        {
            QPainter p(&printed);
            QVERIFY(render::CardRenderer(e->card(), render::pictureCache()).drawRichText(p, slot));
        }
        keepShot(printed, QStringLiteral("folded-dawn-dates-printed"));
        qsizetype different = 0, ink = 0;
        QStringList where;
        for (int y = inside.top(); y <= inside.bottom(); ++y)
            for (int x = inside.left(); x <= inside.right(); ++x) {
                if (caret.contains(x, y))
                    continue;
                ink += qGray(printed.pixel(x, y)) < 160;
                if (text.pixel(x, y) != printed.pixel(x, y)) {
                    ++different;
                    if (where.size() < 5)
                        where << QStringLiteral("(%1,%2)").arg(x).arg(y);
                }
            }
        QVERIFY(ink > 100); // the two printed lines are there to compare
        QVERIFY2(different == 0, qPrintable(QStringLiteral("%1 pixels of the edited field differ from the card, at %2")
                                                .arg(different).arg(where.join(QLatin1Char(' ')))));
        QCOMPARE(dates->verticalScrollBar()->value(), 0);
        QCOMPARE(dates->horizontalScrollBar()->value(), 0);
        e->document().saved();
    }

    // Return in the sample's prayer, which is centred Times italic in plum: at its end
    // (the words then lie below the field's foot, where the card shows nothing) and on
    // the empty line left after deleting its last stanza. Each Return makes a line of
    // its own in the prayer's type; the layout stores them so and the printed card
    // shows them so.
    void returnInTheSamplePrayer_data()
    {
        QTest::addColumn<bool>("deleteLastStanza");
        QTest::addColumn<QString>("keys"); // '\n' is Return
        QTest::addColumn<QString>("ending");
        QTest::newRow("at the end") << false << "\n\nAmen Abc" << "When I have crost the bar.\n\nAmen Abc";
        QTest::newRow("on the empty line left") << true << "\none\n\ntwo" << "When I embark;\n\none\n\ntwo";
    }
    void returnInTheSamplePrayer()
    {
        QFETCH(bool, deleteLastStanza);
        QFETCH(QString, keys);
        QFETCH(QString, ending);
        ShippedFolder folder;
        OpenedEditor opened(QStringLiteral("PC03"), QStringLiteral("Folded Dawn"), OpenMode::Select, QSize(800, 600));
        VELLORAS *e = opened.e;
        QVERIFY(e);
        e->EDITFORM();
        const int slot = 4; // the prayer, "Crossing the Bar"
        auto *prayer = qobject_cast<objects::MULTIRICH *>(e->ALAYOUT()[slot].control()->widget());
        QVERIFY(prayer);
        QVERIFY(prayer->toPlainText().endsWith(QStringLiteral("When I have crost the bar.")));
        prayer->setFocus(Qt::MouseFocusReason);
        QTest::keyClick(prayer, Qt::Key_End, Qt::ControlModifier);
        if (deleteLastStanza) {
            // Selected from the empty line before it to the end, and deleted.
            QTextBlock stanza = prayer->document()->lastBlock();
            while (stanza.isValid() && !stanza.text().startsWith(QStringLiteral("For tho'")))
                stanza = stanza.previous();
            QVERIFY(stanza.isValid());
            QTextCursor selection = prayer->textCursor();
            selection.setPosition(stanza.position() - 1, QTextCursor::KeepAnchor);
            prayer->setTextCursor(selection);
            QTest::keyClick(prayer, Qt::Key_Delete);
            QVERIFY(prayer->toPlainText().endsWith(QStringLiteral("When I embark;\n")));
        }

        const QRect box = e->card().placeOf(slot);
        // The ink of the prayer's box from a row down, as the printed card draws it.
        const auto printed = [&] {
            QImage image(e->cardSize(), QImage::Format_RGB32);
            image.fill(Qt::white);
            QPainter p(&image);
            render::CardRenderer(e->card(), render::pictureCache()).drawRichText(p, slot);
            return image;
        };
        const auto inkBelow = [&](const QImage &image, int top) {
            QRect ink;
            for (int y = top; y <= box.bottom(); ++y)
                for (int x = box.left(); x <= box.right(); ++x)
                    if (qGray(image.pixel(x, y)) < 160)
                        ink |= QRect(x, y, 1, 1);
            return ink;
        };
        const QImage before = printed();
        const QRect prayerInk = inkBelow(before, box.top());
        QVERIFY(prayerInk.isValid());

        for (const QChar c : keys) {
            if (c == u'\n')
                QTest::keyClick(prayer, Qt::Key_Return);
            else
                QTest::keyClicks(prayer, QString(c));
        }
        QVERIFY2(prayer->toPlainText().endsWith(ending), qPrintable(prayer->toPlainText().right(40)));
        const QByteArray stored = platform::toCp1252(e->card()[slot].content);
        QVERIFY2(!stored.contains("Arial"), stored.constData());
        QCOMPARE(stored.count("\\pard"), 1);

        const QImage after = printed();
        keepShot(after, QStringLiteral("folded-dawn-return-%1").arg(deleteLastStanza ? 2 : 1));
        const QRect added = inkBelow(after, prayerInk.bottom() + 1);
        if (!deleteLastStanza) {
            // Below the foot of the field: not on the card.
            QVERIFY2(!added.isValid(), "the words typed two lines below the prayer show on the card");
            QCOMPARE(after, before);
        } else {
            QVERIFY(added.isValid());
            // An empty line lies between them: more than the prayer's 9 points (12 card
            // pixels) from the foot of its last line to the top of the words.
            QVERIFY2(added.top() - prayerInk.bottom() > 12,
                     qPrintable(QStringLiteral("the words start %1 pixels below the prayer").arg(added.top() - prayerInk.bottom())));
            QVERIFY2(std::abs(added.center().x() - prayerInk.center().x()) <= 3,
                     qPrintable(QStringLiteral("the words from x %1 to %2, the prayer from %3 to %4")
                                    .arg(added.left()).arg(added.right()).arg(prayerInk.left()).arg(prayerInk.right())));
            // In the prayer's plum, not black: the darkest pixel has more blue than green.
            QRgb darkest = qRgb(255, 255, 255);
            for (int y = added.top(); y <= added.bottom(); ++y)
                for (int x = added.left(); x <= added.right(); ++x)
                    if (qGray(after.pixel(x, y)) < qGray(darkest))
                        darkest = after.pixel(x, y);
            QVERIFY2(qBlue(darkest) - qGreen(darkest) >= 15, qPrintable(QColor(darkest).name()));
        }
        e->document().saved();
    }
};

QTEST_MAIN(TestCardScreen)
#include "test_cardscreen.moc"
