// The card document: every edit marks the card changed and says which slot changed;
// loading and saving clear the mark; deleting compacts the slots and reordering moves
// them; a rich-text field's typing reaches the document, and so the saved record; and
// the editor's object controls show what the document holds, whoever changed it.
#include "editor/CardDocument.h"
#include "editor/Velloras.h"
#include "objects/AControl.h"
#include "objects/DeControl.h"
#include "objects/KivPaintLib.h"
#include "objects/MultiRich.h"
#include "objects/TControl.h"
#include "support_card.h"
#include "support_editor.h"
#include "support_opened.h"

#include <QPointer>

#include <QSignalSpy>
#include <QtTest>

#include <functional>
#include <memory>

using card::ObjectDescriptor;
using editor::CardDocument;
using testsupport::OpenedEditor;
using testsupport::OpenMode;

Q_DECLARE_METATYPE(std::function<void(CardDocument &)>)
Q_DECLARE_METATYPE(std::function<void(CardDocument &, const testsupport::EditorFolder &)>)
Q_DECLARE_METATYPE(std::function<void(editor::VELLORAS &, const testsupport::EditorFolder &)>)

namespace {

using Edit = std::function<void(CardDocument &)>;
// An edit of an open editor's card made through its document alone, and what its
// controls show afterwards; both know the data folder and its pictures.
using ViewEdit = std::function<void(CardDocument &, const testsupport::EditorFolder &)>;
using ViewCheck = std::function<void(editor::VELLORAS &, const testsupport::EditorFolder &)>;

constexpr QRgb kRed = 0xFFFF0000, kBlue = 0xFF0000FF, kYellow = 0xFFFFFF00;
const QString kSpec = QStringLiteral("14-1370000Arial");

// A picture whose pixels all differ, so a turn or a mirror shows.
QImage rampPicture(int width, int height)
{
    QImage img(width, height, QImage::Format_RGB888);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            img.setPixel(x, y, qRgb((x * 9) % 256, (y * 7) % 256, (x + 3 * y) % 256));
    return img;
}

// Slot 1 a frame, 2 a picture (30 x 20), 3 a rotatable text field, 4 a rich-text field
// with a yellow background, 5 a picture beneath the texts; "other.bmp" (12 x 40) is a
// second picture for slot 2.
void addViewLayout(const testsupport::EditorFolder &folder)
{
    using namespace testsupport;
    const auto pic = [&](const char *name, const QImage &img) { return writePicture(folder.path(QLatin1String(name)), img); };
    pic("other.bmp", rampPicture(12, 40));
    addLayout(QStringLiteral("PC01"), QStringLiteral("Views"), QStringLiteral("2024010110:00:00"),
              {{1, frameDescriptor(20, 200, 120, 120), pic("frame.bmp", framePicture(30, 30, 4, kYellow))},
               {2, imageDescriptor(40, 240, 60, 50, QLatin1Char('O')), pic("picture.bmp", rampPicture(30, 20))},
               {3, rotatableDescriptor(60, 230, 30, 20, QLatin1Char('R'), QLatin1Char('C'), kSpec), QStringLiteral("Ave")},
               {4, richDescriptor(30, 205, 80, 30, QStringLiteral("255255  0")), richText(QStringLiteral("Maria"))},
               {5, imageDescriptor(10, 10, 100, 100, QLatin1Char('U')), pic("red.bmp", solidPicture(4, 4, kRed))}});
}

// An editor open on that layout, in a mode, its window shown.
struct ViewEditor
{
    explicit ViewEditor(OpenMode mode)
    {
        addViewLayout(folder);
        opened = std::make_unique<OpenedEditor>(QStringLiteral("PC01"), QStringLiteral("Views"), mode, QSize(600, 600));
        e = opened->e;
    }
    testsupport::EditorFolder folder;
    testsupport::DialogScript dialogs;
    std::unique_ptr<OpenedEditor> opened;
    editor::VELLORAS *e = nullptr;
};

template <typename Control> Control *controlOf(editor::VELLORAS &e, int slot)
{
    return dynamic_cast<Control *>(e.ALAYOUT()[slot].control());
}

// The picture file as a picture object decodes it, turned by the degrees, and the
// picture a control shows, both as plain pixels.
QImage decoded(const QString &path, int degrees = 0)
{
    objects::KIVPAINTLIB image(path);
    if (degrees)
        image.ROTATEDEG(degrees);
    return image.HANDLE().convertToFormat(QImage::Format_ARGB32);
}
QImage shown(const objects::ACONTROL *control)
{
    return control ? control->IMAGE()->HANDLE().convertToFormat(QImage::Format_ARGB32) : QImage();
}

// Slot 1 a picture, 2 a rich-text field, 3 a rotatable text field, 4 a frame image.
card::Card sampleCard()
{
    card::Card c;
    c.format = QStringLiteral("PC01");
    c.size = QSize(240, 408);
    c[1] = {ObjectDescriptor::newImage(10, 10), QStringLiteral("rose.bmp")};
    c[2] = {ObjectDescriptor::newRichText(30, 40), QStringLiteral("{\\rtf1 Requiem}")};
    c[3] = {ObjectDescriptor::newRotatableText(50, 60, QLatin1Char('R')), QStringLiteral("Name")};
    c[4] = {ObjectDescriptor::newFrameImage(70, 80), QStringLiteral("frame.bmp")};
    return c;
}

// The descriptor or content each slot shows, for telling slots apart after a reorder.
QStringList contents(const CardDocument &d)
{
    QStringList list;
    for (int n = 1; n <= CardDocument::kSlots && !d.slot(n).descriptor.isBlank(); ++n)
        list << d.slot(n).content;
    return list;
}

} // namespace

class TestCardDocument : public QObject
{
    Q_OBJECT
private slots:
    // Each edit of the editor: the slot it touches changes as the edit says, the card
    // is marked changed, and the slot's change is signalled.
    void edits_data()
    {
        QTest::addColumn<Edit>("edit");
        QTest::addColumn<int>("slot");
        QTest::addColumn<Edit>("check");
        QTest::newRow("add") << Edit([](CardDocument &d) { QCOMPARE(d.add(ObjectDescriptor::newImage(5, 6), QStringLiteral("new.bmp")), 5); })
                             << 5 << Edit([](CardDocument &d) {
                                    QCOMPARE(d.slot(5).descriptor, ObjectDescriptor::newImage(5, 6));
                                    QCOMPARE(d.slot(5).content, QStringLiteral("new.bmp"));
                                });
        QTest::newRow("move") << Edit([](CardDocument &d) { d.setBox(1, {11, 12, 13, 14}); }) << 1
                              << Edit([](CardDocument &d) { QCOMPARE(d.slot(1).descriptor.box(), (card::DescriptorBox{11, 12, 13, 14})); });
        QTest::newRow("layer under") << Edit([](CardDocument &d) { d.setLayer(1, QLatin1Char('U')); }) << 1
                                     << Edit([](CardDocument &d) { QCOMPARE(d.slot(1).descriptor.layerLetter(), QLatin1Char('U')); });
        QTest::newRow("rotate") << Edit([](CardDocument &d) { d.setRotation(4, 90); }) << 4
                                << Edit([](CardDocument &d) { QCOMPARE(d.slot(4).descriptor.rotation(), 90); });
        QTest::newRow("fit") << Edit([](CardDocument &d) { d.setFit(1, true); }) << 1
                             << Edit([](CardDocument &d) { QVERIFY(d.slot(1).descriptor.fits()); });
        QTest::newRow("stretch") << Edit([](CardDocument &d) { d.setFit(1, false); }) << 1
                                 << Edit([](CardDocument &d) { QVERIFY(!d.slot(1).descriptor.fits()); });
        QTest::newRow("rich text") << Edit([](CardDocument &d) { d.setContent(2, QStringLiteral("{\\rtf1 Amen}")); }) << 2
                                   << Edit([](CardDocument &d) { QCOMPARE(d.slot(2).content, QStringLiteral("{\\rtf1 Amen}")); });
        QTest::newRow("font") << Edit([](CardDocument &d) { d.setFontSpecification(3, QStringLiteral("12-1370000Arial")); }) << 3
                              << Edit([](CardDocument &d) {
                                     QVERIFY(d.slot(3).descriptor.fontSpecification().startsWith(QStringLiteral("12-1370000Arial")));
                                 });
        QTest::newRow("alignment") << Edit([](CardDocument &d) { d.setAlignment(3, QLatin1Char('C')); }) << 3
                                   << Edit([](CardDocument &d) { QCOMPARE(d.slot(3).descriptor.alignmentLetter(), QLatin1Char('C')); });
        QTest::newRow("background colour") << Edit([](CardDocument &d) { d.setBackgroundColour(2, QColor(1, 2, 3)); }) << 2
                                           << Edit([](CardDocument &d) { QCOMPARE(d.slot(2).descriptor.colour().value_or(QColor()), QColor(1, 2, 3)); });
        QTest::newRow("new picture starts upright") << Edit([](CardDocument &d) {
            d.setRotation(4, 270);
            d.setPicture(4, QStringLiteral("other.bmp"));
        }) << 4 << Edit([](CardDocument &d) {
            QCOMPARE(d.slot(4).content, QStringLiteral("other.bmp"));
            QCOMPARE(d.slot(4).descriptor.rotation(), 0);
        });
    }
    void edits()
    {
        QFETCH(Edit, edit);
        QFETCH(int, slot);
        QFETCH(Edit, check);
        CardDocument d;
        d.load(sampleCard());
        QVERIFY(!d.changed());
        QSignalSpy changed(&d, &CardDocument::changedChanged);
        QSignalSpy slots_(&d, &CardDocument::slotChanged);
        edit(d);
        QVERIFY(d.changed());
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.first().first().toBool(), true);
        QVERIFY(!slots_.isEmpty());
        QCOMPARE(slots_.last().first().toInt(), slot);
        check(d);
    }

    // The mark turns over once for many edits; saving clears it, as loading does, and
    // says so once.
    void changedFlipsOnce()
    {
        CardDocument d;
        d.load(sampleCard());
        QSignalSpy changed(&d, &CardDocument::changedChanged);
        d.setContent(2, QStringLiteral("a"));
        d.setBox(1, {1, 2, 3, 4});
        d.setFit(4, true);
        QCOMPARE(changed.count(), 1);
        d.saved();
        QVERIFY(!d.changed());
        QCOMPARE(changed.count(), 2);
        QCOMPARE(changed.last().first().toBool(), false);
        d.saved();
        QCOMPARE(changed.count(), 2);

        d.setLayer(1, QLatin1Char('O'));
        QVERIFY(d.changed());
        d.load(sampleCard());
        QVERIFY(!d.changed());
        QCOMPARE(changed.count(), 4);
        QCOMPARE(d.card()[1], sampleCard()[1]);
    }

    // What is no edit leaves the mark alone: the card's format, name and print settings,
    // an edit of a slot that does not exist, a box written again, a move of a free slot.
    void notEdits()
    {
        CardDocument d;
        d.load(sampleCard());
        QSignalSpy changed(&d, &CardDocument::changedChanged);
        d.setFormat(QStringLiteral("PC02"));
        d.setLayoutName(QStringLiteral("Alpha"));
        d.setPrintSetting(card::PrintSettings::kAdjustX, platform::Value(3.0));
        d.setContent(0, QStringLiteral("x"));
        d.setContent(43, QStringLiteral("x"));
        d.setBox(9, {1, 2, 3, 4});
        d.restateBox(1);
        d.compress();
        QVERIFY(!d.changed());
        QVERIFY(changed.isEmpty());
        QVERIFY(d.slot(9).descriptor.isBlank());
        QCOMPARE(d.slot(1).descriptor.box(), sampleCard()[1].descriptor.box());
    }

    // Deleting an object closes the gap: the objects behind it move up a slot, the slot
    // left at the end is empty, and the new order is signalled.
    void removeCompacts()
    {
        CardDocument d;
        d.load(sampleCard());
        QSignalSpy reordered(&d, &CardDocument::slotsReordered);
        d.remove(2);
        QVERIFY(d.changed());
        QCOMPARE(contents(d), (QStringList{"rose.bmp", "Name", "frame.bmp"}));
        QVERIFY(d.slot(4).descriptor.isBlank());
        QVERIFY(d.slot(4).content.isEmpty());
        QCOMPARE(reordered.count(), 1);
        const QList<int> from = reordered.first().first().value<QList<int>>();
        QCOMPARE(from.mid(0, 3), (QList<int>{1, 3, 4}));
        QCOMPARE(d.firstFree(), 4);
    }

    // To the front and to the back: the object goes to slot 1 or behind every other,
    // the rest keep their order.
    void reorder_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<QStringList>("after");
        QTest::newRow("to the front") << 3 << 1 << QStringList{"Name", "rose.bmp", "{\\rtf1 Requiem}", "frame.bmp"};
        QTest::newRow("to the back") << 1 << CardDocument::kSlots << QStringList{"{\\rtf1 Requiem}", "Name", "frame.bmp", "rose.bmp"};
        QTest::newRow("front stays front") << 1 << 1 << QStringList{"rose.bmp", "{\\rtf1 Requiem}", "Name", "frame.bmp"};
    }
    void reorder()
    {
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(QStringList, after);
        CardDocument d;
        d.load(sampleCard());
        d.moveSlot(from, to);
        QCOMPARE(contents(d), after);
        QVERIFY(d.changed());
    }

    // A full card takes no more objects, and nothing changes.
    void addToFullCard()
    {
        CardDocument d;
        int added = 0;
        while (d.add(ObjectDescriptor::newImage(0, 0)))
            ++added;
        QCOMPARE(added, CardDocument::kSlots);
        d.saved();
        QCOMPARE(d.add(ObjectDescriptor::newRichText(1, 1)), 0);
        QVERIFY(!d.changed());
    }

    // Typing in a rich-text field of a real editor reaches the document at once: the
    // card is changed, its slot holds the field's RTF, and saving writes that RTF.
    void typingReachesTheSavedRecord()
    {
        testsupport::EditorFolder folder;
        testsupport::addLayout(QStringLiteral("PC01"), QStringLiteral("Typed"), QStringLiteral("2024010110:00:00"),
                               {{1, testsupport::richDescriptor(20, 20, 150, 80), testsupport::richText(QStringLiteral("Rest"))}});
        testsupport::DialogScript dialogs;
        OpenedEditor opened(QStringLiteral("PC01"), QStringLiteral("Typed"), OpenMode::Text, QSize(600, 600));
        editor::VELLORAS *e = opened.e;
        QVERIFY(e);
        QVERIFY(!e->LCHANGE());
        auto *field = qobject_cast<objects::MULTIRICH *>(e->ALAYOUT()[1].control()->widget());
        QVERIFY(field);
        QSignalSpy changed(&e->document(), &CardDocument::changedChanged);
        field->moveCursor(QTextCursor::End);
        QTest::keyClicks(field, QStringLiteral(" in peace"));
        QCOMPARE(field->toPlainText(), QStringLiteral("Rest in peace"));
        QVERIFY(e->LCHANGE());
        QCOMPARE(changed.count(), 1);
        QCOMPARE(e->document().slot(1).content, field->content());
        QVERIFY(e->document().slot(1).content.contains(QStringLiteral("in peace")));
        QCOMPARE(e->card()[1].content, field->content());

        opened.boxes.answer(QStringLiteral("Name already exists."), {platform::BOXREPLYOK});
        dialogs.saveNames = {QStringLiteral("Typed")};
        QVERIFY(e->SAVE());
        QVERIFY(!e->LCHANGE());
        QCOMPARE(testsupport::readLayout(QStringLiteral("PC01"), QStringLiteral("Typed")).contents[0], field->content());
    }

    // The controls are views of the slots: an edit made through the document alone, as
    // no window command makes it, shows on the slot's control.
    void controlsFollowTheDocument_data()
    {
        QTest::addColumn<ViewEdit>("edit");
        QTest::addColumn<ViewCheck>("check");
        using testsupport::EditorFolder;
        using editor::VELLORAS;
        QTest::newRow("picture moved") << ViewEdit([](CardDocument &d, const EditorFolder &) { d.setBox(2, {50, 250, 70, 40}); })
                                       << ViewCheck([](VELLORAS &e, const EditorFolder &) {
                                              QCOMPARE(e.ALAYOUT()[2].control()->widget()->geometry(),
                                                       e.cardGeometry().toWidget({50, 250, 70, 40}));
                                          });
        QTest::newRow("picture turned") << ViewEdit([](CardDocument &d, const EditorFolder &) { d.setRotation(2, 90); })
                                        << ViewCheck([](VELLORAS &e, const EditorFolder &f) {
                                               auto *c = controlOf<objects::ACONTROL>(e, 2);
                                               QVERIFY(c);
                                               QCOMPARE(shown(c), decoded(f.path(QStringLiteral("picture.bmp")), 90));
                                           });
        // Turned from the turn it shows, not once more from the picture's own.
        QTest::newRow("picture turned on") << ViewEdit([](CardDocument &d, const EditorFolder &) {
            d.setRotation(2, 90);
            d.setRotation(2, 270);
        }) << ViewCheck([](VELLORAS &e, const EditorFolder &f) {
            QCOMPARE(shown(controlOf<objects::ACONTROL>(e, 2)), decoded(f.path(QStringLiteral("picture.bmp")), 270));
        });
        QTest::newRow("picture turned back") << ViewEdit([](CardDocument &d, const EditorFolder &) {
            d.setRotation(2, 180);
            d.setRotation(2, 0);
        }) << ViewCheck([](VELLORAS &e, const EditorFolder &f) {
            QCOMPARE(shown(controlOf<objects::ACONTROL>(e, 2)), decoded(f.path(QStringLiteral("picture.bmp"))));
        });
        QTest::newRow("picture fitted") << ViewEdit([](CardDocument &d, const EditorFolder &) { d.setFit(2, true); })
                                        << ViewCheck([](VELLORAS &e, const EditorFolder &) { QVERIFY(controlOf<objects::ACONTROL>(e, 2)->IMAGEFIT()); });
        QTest::newRow("new picture") << ViewEdit([](CardDocument &d, const EditorFolder &f) { d.setPicture(2, f.path(QStringLiteral("other.bmp"))); })
                                     << ViewCheck([](VELLORAS &e, const EditorFolder &f) {
                                            auto *c = controlOf<objects::ACONTROL>(e, 2);
                                            QCOMPARE(c->content(), f.path(QStringLiteral("other.bmp")));
                                            QCOMPARE(shown(c), decoded(f.path(QStringLiteral("other.bmp"))));
                                            QCOMPARE(c->toolTip(), QStringLiteral("Image - ") + f.path(QStringLiteral("other.bmp")));
                                        });
        QTest::newRow("new picture after a turn") << ViewEdit([](CardDocument &d, const EditorFolder &f) {
            d.setRotation(2, 90);
            d.setPicture(2, f.path(QStringLiteral("other.bmp")));
        }) << ViewCheck([](VELLORAS &e, const EditorFolder &f) {
            QCOMPARE(shown(controlOf<objects::ACONTROL>(e, 2)), decoded(f.path(QStringLiteral("other.bmp"))));
        });
        QTest::newRow("frame turned") << ViewEdit([](CardDocument &d, const EditorFolder &) { d.setRotation(1, 180); })
                                      << ViewCheck([](VELLORAS &e, const EditorFolder &) { QCOMPARE(controlOf<objects::TCONTROL>(e, 1)->ROTATION(), 180); });
        QTest::newRow("frame fitted") << ViewEdit([](CardDocument &d, const EditorFolder &) { d.setFit(1, true); })
                                      << ViewCheck([](VELLORAS &e, const EditorFolder &) { QVERIFY(controlOf<objects::TCONTROL>(e, 1)->IMAGEFIT()); });
        QTest::newRow("frame picture") << ViewEdit([](CardDocument &d, const EditorFolder &f) {
            d.setRotation(1, 90);
            d.setPicture(1, f.path(QStringLiteral("other.bmp")));
        }) << ViewCheck([](VELLORAS &e, const EditorFolder &f) {
            auto *c = controlOf<objects::TCONTROL>(e, 1);
            QCOMPARE(c->content(), f.path(QStringLiteral("other.bmp")));
            QCOMPARE(QSize(c->IMAGEWIDTH(), c->IMAGEHEIGHT()), QSize(12, 40));
            QCOMPARE(c->ROTATION(), 0);
        });
        QTest::newRow("rotatable text") << ViewEdit([](CardDocument &d, const EditorFolder &) { d.setContent(3, QStringLiteral("Gloria")); })
                                        << ViewCheck([](VELLORAS &e, const EditorFolder &) { QCOMPARE(controlOf<objects::DECONTROL>(e, 3)->CTEXT, QStringLiteral("Gloria")); });
        QTest::newRow("rotatable font") << ViewEdit([](CardDocument &d, const EditorFolder &) { d.setFontSpecification(3, QStringLiteral("20-1370000Times New Roman")); })
                                        << ViewCheck([](VELLORAS &e, const EditorFolder &) {
                                               QVERIFY(controlOf<objects::DECONTROL>(e, 3)->CFNT.startsWith(QStringLiteral("20-1370000Times New Roman")));
                                               QCOMPARE(controlOf<objects::DECONTROL>(e, 3)->CROT, QStringLiteral("R"));
                                           });
        QTest::newRow("rotatable alignment") << ViewEdit([](CardDocument &d, const EditorFolder &) { d.setAlignment(3, QLatin1Char('L')); })
                                             << ViewCheck([](VELLORAS &e, const EditorFolder &) { QCOMPARE(controlOf<objects::DECONTROL>(e, 3)->CALIGN, QStringLiteral("L")); });
        QTest::newRow("rich text") << ViewEdit([](CardDocument &d, const EditorFolder &) { d.setContent(4, testsupport::richText(QStringLiteral("Pax tecum"))); })
                                   << ViewCheck([](VELLORAS &e, const EditorFolder &) {
                                          auto *c = controlOf<objects::MULTIRICH>(e, 4);
                                          QCOMPARE(c->toPlainText(), QStringLiteral("Pax tecum"));
                                          QCOMPARE(e.document().slot(4).content, c->content()); // saving writes what it shows
                                      });
        QTest::newRow("rich background") << ViewEdit([](CardDocument &d, const EditorFolder &) { d.setBackgroundColour(4, QColor(kBlue)); })
                                         << ViewCheck([](VELLORAS &e, const EditorFolder &) {
                                                QCOMPARE(controlOf<objects::MULTIRICH>(e, 4)->BACKGROUNDCOLOR().value_or(QColor()).rgb(), kBlue);
                                            });
        QTest::newRow("rich background cleared") << ViewEdit([](CardDocument &d, const EditorFolder &) { d.setBackgroundColour(4, std::nullopt); })
                                                 << ViewCheck([](VELLORAS &e, const EditorFolder &) {
                                                        auto *c = controlOf<objects::MULTIRICH>(e, 4);
                                                        QVERIFY(!c->BACKGROUNDCOLOR());
                                                        QCOMPARE(c->toPlainText(), QStringLiteral("Maria"));
                                                    });
        QTest::newRow("picture added") << ViewEdit([](CardDocument &d, const EditorFolder &f) {
            QCOMPARE(d.add(ObjectDescriptor::newImage(70, 90), f.path(QStringLiteral("other.bmp"))), 6);
        }) << ViewCheck([](VELLORAS &e, const EditorFolder &f) {
            auto *c = controlOf<objects::ACONTROL>(e, 6);
            QVERIFY(c);
            QVERIFY(c->isVisible());
            QCOMPARE(c->geometry(), e.cardGeometry().toWidget(ObjectDescriptor::newImage(70, 90).box()));
            QCOMPARE(shown(c), decoded(f.path(QStringLiteral("other.bmp"))));
        });
        QTest::newRow("rotatable text added") << ViewEdit([](CardDocument &d, const EditorFolder &) {
            d.add(ObjectDescriptor::newRotatableText(5, 6, QLatin1Char('L')), QStringLiteral("Amen"));
        }) << ViewCheck([](VELLORAS &e, const EditorFolder &) {
            auto *c = controlOf<objects::DECONTROL>(e, 6);
            QVERIFY(c);
            QCOMPARE(c->CTEXT, QStringLiteral("Amen"));
            QCOMPARE(c->CROT, QStringLiteral("L"));
        });
        QTest::newRow("removed") << ViewEdit([](CardDocument &d, const EditorFolder &) { d.remove(2); })
                                 << ViewCheck([](VELLORAS &e, const EditorFolder &) {
                                        QCOMPARE(e.canvas()->objectControls().size(), 4);
                                        QVERIFY(controlOf<objects::DECONTROL>(e, 2)); // slot 3 moved up
                                        QVERIFY(!e.ALAYOUT()[5].control());
                                    });
        QTest::newRow("reordered") << ViewEdit([](CardDocument &d, const EditorFolder &) { d.moveSlot(5, 1); })
                                   << ViewCheck([](VELLORAS &e, const EditorFolder &f) {
                                          QCOMPARE(e.ALAYOUT()[1].control()->content(), f.path(QStringLiteral("red.bmp")));
                                          QVERIFY(controlOf<objects::TCONTROL>(e, 2));
                                      });
    }
    void controlsFollowTheDocument()
    {
        QFETCH(ViewEdit, edit);
        QFETCH(ViewCheck, check);
        ViewEditor view(OpenMode::Select);
        editor::VELLORAS *e = view.e;
        QVERIFY(e);
        QCOMPARE(e->canvas()->objectControls().size(), 5);
        edit(e->document(), view.folder);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(e->LCHANGE());
        check(*e, view.folder);
        if (QTest::currentTestFailed())
            return;
        // And every object of the card has its control, showing a content when it has one.
        for (int n = 1; n <= CardDocument::kSlots; ++n) {
            const objects::ObjectControl *c = e->ALAYOUT()[n].control();
            QCOMPARE(!c, e->document().slot(n).descriptor.isBlank());
            if (c && c->controlKind() != objects::ObjectControl::Kind::RichText)
                QCOMPARE(c->content().isEmpty(), e->document().slot(n).content.isEmpty());
        }
    }

    // A field being typed in keeps its caret, its selection and its undo history when
    // the document takes its text, and when the document then gives it another
    // background colour: what came from the field is not pushed back into it.
    void typingKeepsTheCaret()
    {
        ViewEditor view(OpenMode::Text);
        editor::VELLORAS *e = view.e;
        QVERIFY(e);
        QPointer<objects::MULTIRICH> field = controlOf<objects::MULTIRICH>(*e, 4);
        QVERIFY(field);
        field->setFocus();
        QTextCursor cursor = field->textCursor();
        cursor.setPosition(2); // "Ma|ria"
        field->setTextCursor(cursor);
        QTest::keyClicks(field, QStringLiteral("xy"));
        QCOMPARE(field->toPlainText(), QStringLiteral("Maxyria"));
        QCOMPARE(e->document().slot(4).content, field->content());
        QCOMPARE(field->textCursor().position(), 4);
        QVERIFY(field->document()->isUndoAvailable());

        // A selection made, then the background changed through the document.
        cursor = field->textCursor();
        cursor.setPosition(1);
        cursor.setPosition(3, QTextCursor::KeepAnchor);
        field->setTextCursor(cursor);
        e->document().setBackgroundColour(4, QColor(kBlue));
        QCOMPARE(field->BACKGROUNDCOLOR().value_or(QColor()).rgb(), kBlue);
        QCOMPARE(field->textCursor().anchor(), 1);
        QCOMPARE(field->textCursor().position(), 3);
        QVERIFY(field->document()->isUndoAvailable());
        QCOMPARE(field->toPlainText(), QStringLiteral("Maxyria"));

        // Undo still takes back what was typed, and the document follows it.
        field->undo();
        QCOMPARE(field->toPlainText(), QStringLiteral("Maria"));
        QCOMPARE(e->document().slot(4).content, field->content());
    }
};

QTEST_MAIN(TestCardDocument)
#include "test_carddocument.moc"
