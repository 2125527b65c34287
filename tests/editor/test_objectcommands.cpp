// The object commands of the card editor's context menus: deleting, links in rich-text
// fields, rotatable text fields (adding, text, font, alignment) and the image commands
// (a new frame image, fit, turn), each on a real editor over real tables; and a card
// built by the commands, saved and opened again.
#include "platform/gui/ModalDialog.h"
#include "support_card.h"
#include "support_editor.h"
#include "support_opened.h"

#include "card/FontSpec.h"
#include "editor/CardPainter.h"
#include "editor/CardObjects.h"
#include "objects/AControl.h"
#include "objects/DeControl.h"
#include "objects/FontSpec.h"
#include "objects/KivPaintLib.h"
#include "objects/MultiRich.h"
#include "objects/TControl.h"
#include "platform/gui/Desktop.h"
#include "tools/EditDesc1.h"

#include <QMdiArea>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QtTest>

#include <deque>
#include <optional>

using namespace testsupport;
using card::ObjectDescriptor;
using editor::EditorMode;
using editor::VELLORAS;
using objects::ObjectControl;

Q_DECLARE_METATYPE(std::optional<QPoint>)

namespace {

QString blanks(int n) { return QString(n, QLatin1Char(' ')); }

template <typename T>
T *controlOf(VELLORAS &e, int slot)
{
    return dynamic_cast<T *>(e.ALAYOUT()[slot].control());
}

// Five objects of every kind, in slots 1 to 5, each told apart by its x.
void addFive(const EditorFolder &folder)
{
    const QString picture = writePicture(folder.path(QStringLiteral("p.bmp")), solidPicture(8, 8, qRgb(0, 0, 200)));
    addLayout(QStringLiteral("PC01"), QStringLiteral("Five"), QStringLiteral("2024010110:00:00"),
              {{1, imageDescriptor(1, 10, 30, 30, QLatin1Char('O')), picture},
               {2, richDescriptor(2, 60, 60, 40), richText(QStringLiteral("two"))},
               {3, frameDescriptor(3, 110, 30, 30), picture},
               {4, rotatableDescriptor(4, 160, 30, 60, QLatin1Char('R'), QLatin1Char('C'), QStringLiteral("10-1370000Arial")),
                QStringLiteral("four")},
               {5, imageDescriptor(5, 240, 30, 30, QLatin1Char('O')), picture}});
}

// The x of each occupied slot: which object stands where.
QList<int> order(const VELLORAS &e)
{
    QList<int> xs;
    for (int n = 1; n <= editor::LayoutSlots::kCount; ++n) {
        if (!e.ALAYOUT()[n].descriptor.isBlank())
            xs << e.ALAYOUT()[n].descriptor.x();
    }
    return xs;
}

// Works the rotatable-text dialog: each step types its text (none: as shown) and
// presses OK or Cancel; what the dialog showed each time is kept. Other dialogs go to
// the driver that was there before.
struct EditScript
{
    struct Step
    {
        std::optional<QString> type;
        bool ok = true;
    };
    std::deque<Step> steps;
    QStringList shown;
    platform::ScopedHook<platform::gui::DialogDriver> hook{platform::gui::dialogDriverHook(),
                                                           [this](QDialog &d) { drive(d); }};

    void drive(QDialog &d)
    {
        auto *edit = qobject_cast<tools::EDITDESC1 *>(&d);
        if (!edit) {
            if (hook.previous())
                hook.previous()(d);
            return;
        }
        shown << edit->MULTILINEEDIT1->toPlainText();
        if (steps.empty())
            return; // left open: cancelled
        const Step step = steps.front();
        steps.pop_front();
        if (step.type)
            edit->MULTILINEEDIT1->setPlainText(*step.type);
        (step.ok ? edit->PUSHBUTTON1 : edit->PUSHBUTTON2)->click();
    }
};

// Answers the font dialog with a choice, or cancels it.
struct FontScript
{
    std::optional<card::fontspec::FontChoice> answer;
    int asked = 0;
    platform::ScopedHook<objects::fontspec::FontDialogHandler> hook{
        objects::fontspec::fontDialogHook(), [this](const card::fontspec::FontChoice &, QWidget *) {
            ++asked;
            return answer;
        }};
};

// What would have opened on the desktop.
struct OpenedLinks
{
    QList<QUrl> urls;
    platform::ScopedHook<platform::gui::UrlOpener> hook{platform::gui::urlOpenerHook(), [this](const QUrl &u) {
                                                            urls << u;
                                                            return true;
                                                        }};
};

// Adds "Empty", a layout of PC01 with no object, and gives its name.
QString emptyLayout()
{
    addLayout(QStringLiteral("PC01"), QStringLiteral("Empty"), QStringLiteral("2024010110:00:00"));
    return QStringLiteral("Empty");
}

void fillAllSlots(VELLORAS &e)
{
    while (e.document().add(ObjectDescriptor::newImage(0, 0))) {
    }
    e.document().saved(); // a card loaded full
}

} // namespace

class TestObjectCommands : public QObject
{
    Q_OBJECT

private slots:
    // Deleting the object of a slot: the ones behind it move up, the freed slot goes to
    // the end, every control is made again for its new slot, "no slot free" is over.
    void deletingAnObject_data()
    {
        QTest::addColumn<int>("slot");
        QTest::addColumn<QList<int>>("after"); // x of the objects left, slot by slot
        QTest::newRow("first") << 1 << QList<int>{2, 3, 4, 5};
        QTest::newRow("middle") << 3 << QList<int>{1, 2, 4, 5};
        QTest::newRow("last") << 5 << QList<int>{1, 2, 3, 4};
    }
    void deletingAnObject()
    {
        QFETCH(int, slot);
        QFETCH(QList<int>, after);
        EditorFolder folder;
        addFive(folder);
        OpenedEditor opened(QStringLiteral("PC01"), QStringLiteral("Five"), OpenMode::Select);
        VELLORAS *e = opened.e;
        QVERIFY(e);
        runOutOfObjects(*e);
        QVERIFY(e->OUTOFOBJECTS());
        QPointer<QWidget> gone = e->ALAYOUT()[slot].control()->widget();
        QVERIFY(selectObject(*e, e->ALAYOUT()[slot].control()));

        e->DELETEOBJECT();
        QVERIFY(!gone);
        QVERIFY(!e->OSELEDIT());
        QCOMPARE(order(*e), after);
        for (int n = 5; n <= editor::LayoutSlots::kCount; ++n) {
            QVERIFY(e->ALAYOUT()[n].descriptor.isBlank());
            QVERIFY(e->ALAYOUT()[n].content.isEmpty());
            QVERIFY(!e->ALAYOUT()[n].control());
        }
        QVERIFY(!e->OUTOFOBJECTS());
        QVERIFY(e->LCHANGE());
        QCOMPARE(e->NMODE(), EditorMode::Select);
        QCOMPARE(e->canvas()->objectControls().size(), 4);
        // Each control carries the id of its new slot; the texts came along.
        for (int n = 1; n <= 4; ++n) {
            ObjectControl *c = e->ALAYOUT()[n].control();
            QVERIFY(c);
            if (auto *field = dynamic_cast<objects::DECONTROL *>(c)) {
                QCOMPARE(field->controlId(), 3300 + n);
                QCOMPARE(field->CTEXT, QStringLiteral("four"));
            } else if (auto *rich = dynamic_cast<objects::MULTIRICH *>(c)) {
                QCOMPARE(rich->controlId(), 4000 + n);
                QCOMPARE(rich->toPlainText(), QStringLiteral("two"));
            } else if (auto *frame = dynamic_cast<objects::TCONTROL *>(c)) {
                QCOMPARE(frame->controlId(), 4700 + n);
            } else {
                QCOMPARE(dynamic_cast<objects::ACONTROL *>(c)->controlId(), 4100 + n);
            }
        }
    }

    // Nothing selected, or a selection that is not on the card: nothing is deleted,
    // nothing rebuilt, and the layout stays unchanged.
    void deletingWithNothingSelected()
    {
        EditorFolder folder;
        addFive(folder);
        OpenedEditor opened(QStringLiteral("PC01"), QStringLiteral("Five"), OpenMode::Preview);
        VELLORAS *e = opened.e;
        QVERIFY(e);
        const QList<int> before = order(*e);
        QList<QPointer<QWidget>> controls;
        for (int n = 1; n <= 5; ++n)
            controls << e->ALAYOUT()[n].control()->widget();

        e->DELETEOBJECT();
        // Selected in select mode, then hidden by preview: not on the card.
        QVERIFY(selectObject(*e, e->ALAYOUT()[2].control()));
        e->DELETEOBJECT();
        QCOMPARE(order(*e), before);
        for (int n = 1; n <= 5; ++n)
            QCOMPARE(e->ALAYOUT()[n].control()->widget(), controls[n - 1].data());
        QVERIFY(!e->LCHANGE());
        QCOMPARE(e->NMODE(), EditorMode::Preview);
    }

    // A left click on a web address in a rich-text field opens that address, and only
    // when it is a web page or a mail address; words, files, scripts and other buttons
    // open nothing.
    void clickingLinks_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("clickOn"); // the first place of this in the text
        QTest::addColumn<int>("button");
        QTest::addColumn<QString>("opened"); // empty: nothing
        const int left = int(Qt::LeftButton);
        QTest::newRow("address in words") << "Visit www.example.org today" << "example" << left << "http://www.example.org";
        QTest::newRow("the words beside it") << "Visit www.example.org today" << "today" << left << "";
        QTest::newRow("https, end of sentence") << "Read https://example.org/psalm." << "psalm" << left
                                                << "https://example.org/psalm";
        QTest::newRow("second of two") << "http://one.example.org and http://two.example.org" << "two" << left
                                       << "http://two.example.org";
        QTest::newRow("mail") << "Write to mailto:office@example.org" << "office" << left << "mailto:office@example.org";
        QTest::newRow("mail with more than a subject") << "Write to mailto:office@example.org?subject=Card&attach=/etc/passwd"
                                                       << "office" << left << "mailto:office@example.org?subject=Card";
        QTest::newRow("file") << "Open file:///etc/passwd" << "passwd" << left << "";
        QTest::newRow("script") << "javascript:alert(1)" << "alert" << left << "";
        QTest::newRow("plain text") << "In loving memory" << "loving" << left << "";
        QTest::newRow("right button") << "Visit www.example.org today" << "example" << int(Qt::RightButton) << "";
    }
    void clickingLinks()
    {
        QFETCH(QString, text);
        QFETCH(QString, clickOn);
        QFETCH(int, button);
        QFETCH(QString, opened);
        EditorFolder folder;
        addLayout(QStringLiteral("PC01"), QStringLiteral("Link"), QStringLiteral("2024010110:00:00"),
                  {{1, richDescriptor(0, 100, 240, 200), richText(text, 10)}});
        OpenedLinks links;
        OpenedEditor card(QStringLiteral("PC01"), QStringLiteral("Link"), OpenMode::Text, QSize(600, 600));
        VELLORAS *e = card.e;
        QVERIFY(e);
        auto *field = controlOf<objects::MULTIRICH>(*e, 1);
        QVERIFY(field && field->isEnabled());
        QVERIFY(QTest::qWaitForWindowExposed(card.area.get()));

        const int at = int(field->toPlainText().indexOf(clickOn));
        QVERIFY(at >= 0);
        QTextCursor cursor(field->document());
        cursor.setPosition(at + 1);
        const QRect caret = field->cursorRect(cursor);
        const QPoint point(caret.center().x() + 2, caret.center().y());
        QTest::mouseMove(field->viewport(), point);
        QCOMPARE(links.urls.size(), 0); // moving over it opens nothing
        QTest::mouseClick(field->viewport(), Qt::MouseButton(button), {}, point);
        QCOMPARE(links.urls.size(), opened.isEmpty() ? 0 : 1);
        if (!opened.isEmpty())
            QCOMPARE(links.urls.first().toString(), opened);
    }

    // Where a new rotatable field goes: 50 x 50, 2 pixels (and the margin) from the
    // right and top edges, a point closer than 2 pixels to the left margin at the
    // margin, counted above the scroll-bar strip.
    void rotatablePlacement_data()
    {
        QTest::addColumn<std::optional<QPoint>>("point");
        QTest::addColumn<int>("topY");
        QTest::addColumn<int>("bar");
        QTest::addColumn<QPoint>("expected");
        QTest::newRow("middle") << std::optional(QPoint(100, 200)) << 408 << 0 << QPoint(100, 200);
        QTest::newRow("near the right edge") << std::optional(QPoint(200, 200)) << 408 << 0 << QPoint(188, 200);
        QTest::newRow("right edge exactly fits") << std::optional(QPoint(188, 200)) << 408 << 0 << QPoint(188, 200);
        QTest::newRow("one right of the margin") << std::optional(QPoint(1, 200)) << 408 << 0 << QPoint(0, 200);
        QTest::newRow("two right of the margin") << std::optional(QPoint(2, 200)) << 408 << 0 << QPoint(2, 200);
        QTest::newRow("near the top") << std::optional(QPoint(100, 380)) << 408 << 0 << QPoint(100, 356);
        QTest::newRow("scroll bar, middle") << std::optional(QPoint(100, 200)) << 425 << 17 << QPoint(100, 183);
        QTest::newRow("scroll bar, near the top") << std::optional(QPoint(100, 400)) << 425 << 17 << QPoint(100, 356);
        QTest::newRow("scroll bar, in the strip") << std::optional(QPoint(100, 10)) << 425 << 17 << QPoint(100, 0);
        QTest::newRow("no point") << std::optional<QPoint>() << 408 << 0 << QPoint(0, 356);
    }
    void rotatablePlacement()
    {
        QFETCH(std::optional<QPoint>, point);
        QFETCH(int, topY);
        QFETCH(int, bar);
        QFETCH(QPoint, expected);
        QCOMPARE(editor::rotatablePlacement(point, 240, topY, 0, bar), expected);
    }

    // A new rotatable field through the menu command: its descriptor byte for byte, its
    // text, its control (id, side, place on the canvas), the layout changed.
    void addingARotatableField_data()
    {
        QTest::addColumn<bool>("right");
        QTest::addColumn<bool>("scrollBar");
        QTest::newRow("turned right") << true << false;
        QTest::newRow("turned left, scroll bar") << false << true;
    }
    void addingARotatableField()
    {
        QFETCH(bool, right);
        QFETCH(bool, scrollBar);
        EditorFolder folder;
        OpenedEditor opened(QStringLiteral("PC01"), emptyLayout(), OpenMode::Select, QSize(scrollBar ? 160 : 1000, 1000));
        VELLORAS *e = opened.e;
        QVERIFY(e);
        QCOMPARE(e->LBSBAR(), scrollBar);
        QCOMPARE(e->document().add(ObjectDescriptor::newImage(0, 0)), 1); // slot 2 is the first free one
        rightPress(*e, QPoint(60, 200));
        if (right)
            e->ADDDESC270();
        else
            e->ADDDESC90();

        const int y = scrollBar ? 183 : 200;
        const QString expected = "10-1370000Arial" + blanks(27) + "000000000" + "00060" + QString::number(y).rightJustified(5, u'0')
                                 + "0005000050" + (right ? "CRD" : "CLD") + "00000" + "D";
        QCOMPARE(e->ALAYOUT()[2].descriptor.text(), expected);
        QCOMPARE(e->ALAYOUT()[2].content, QStringLiteral("TEXT"));
        auto *field = controlOf<objects::DECONTROL>(*e, 2);
        QVERIFY(field);
        QCOMPARE(field->controlId(), 3302);
        QCOMPARE(field->CTEXT, QStringLiteral("TEXT"));
        QCOMPARE(field->CROT, right ? QStringLiteral("R") : QStringLiteral("L"));
        QCOMPARE(field->CALIGN, QStringLiteral("C"));
        QVERIFY(field->isVisibleTo(e->canvas()) && !field->isEnabled());
        // Shown where the click was, whatever the strip.
        QCOMPARE(e->cardGeometry().fromWidget(field->geometry()), (card::DescriptorBox{60, y, 50, 50}));
        QCOMPARE(e->NTOPY() - field->geometry().bottom() - 1, 200);
        QVERIFY(e->LCHANGE());
    }

    // With all 42 slots in use no add command changes the layout or the change flag.
    void addingWithEverySlotTaken()
    {
        EditorFolder folder;
        OpenedEditor opened(QStringLiteral("PC01"), emptyLayout(), OpenMode::Select);
        VELLORAS *e = opened.e;
        QVERIFY(e);
        fillAllSlots(*e);
        rightPress(*e, QPoint(10, 10));
        QStringList before;
        for (int n = 1; n <= editor::LayoutSlots::kCount; ++n)
            before << e->ALAYOUT()[n].descriptor.text();
        const QList<QWidget *> controls = e->canvas()->objectControls();
        e->ADDDESC270();
        e->ADDDESC90();
        QVERIFY(e->ADDTIMAGE());
        for (int n = 1; n <= editor::LayoutSlots::kCount; ++n)
            QCOMPARE(e->ALAYOUT()[n].descriptor.text(), before[n - 1]);
        QVERIFY(e->OUTOFOBJECTS());
        QVERIFY(!e->LCHANGE());
        QCOMPARE(e->canvas()->objectControls(), controls); // no control made
    }

    // Editing a field's text: OK keeps the text without its outer blanks, lines by CR LF,
    // and marks the layout changed; Cancel changes nothing. Characters the layout table
    // cannot store are named and the dialog comes back with the typed text.
    void editingTheText_data()
    {
        QTest::addColumn<QStringList>("typed"); // one entry a dialog; "!" before: Cancel
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("changed");
        QTest::addColumn<int>("refused"); // warnings about characters
        QTest::newRow("OK") << QStringList{"  In memory of\nAnna  "} << "In memory of\r\nAnna" << true << 0;
        QTest::newRow("Cancel") << QStringList{"!Something else"} << "Old text" << false << 0;
        QTest::newRow("Escape") << QStringList{} << "Old text" << false << 0;
        QTest::newRow("characters refused, then mended")
            << QStringList{"Shalom \u05e9\u05dc\u05d5\u05dd", "Shalom"} << "Shalom" << true << 1;
        QTest::newRow("characters refused, then Cancel") << QStringList{"\u0141\u00f3d\u017a", "!"} << "Old text" << false << 1;
    }
    void editingTheText()
    {
        QFETCH(QStringList, typed);
        QFETCH(QString, stored);
        QFETCH(bool, changed);
        QFETCH(int, refused);
        EditorFolder folder;
        addLayout(QStringLiteral("PC01"), QStringLiteral("Text"), QStringLiteral("2024010110:00:00"),
                  {{1, rotatableDescriptor(10, 10, 40, 120, QLatin1Char('R'), QLatin1Char('C'), QStringLiteral("10-1370000Arial")),
                    QStringLiteral("Old text")}});
        EditScript script;
        for (const QString &t : typed)
            script.steps.push_back(t.startsWith(u'!') ? EditScript::Step{t.mid(1), false} : EditScript::Step{t, true});
        OpenedEditor opened(QStringLiteral("PC01"), QStringLiteral("Text"), OpenMode::Text);
        VELLORAS *e = opened.e;
        QVERIFY(e);
        const QString descriptor = e->ALAYOUT()[1].descriptor.text();
        QVERIFY(selectObject(*e, e->ALAYOUT()[1].control()));

        e->DESCEDIT();
        QCOMPARE(e->ALAYOUT()[1].content, stored);
        QCOMPARE(controlOf<objects::DECONTROL>(*e, 1)->CTEXT, stored);
        QCOMPARE(e->ALAYOUT()[1].descriptor.text(), descriptor);
        QCOMPARE(e->LCHANGE(), changed);
        QCOMPARE(opened.boxes.count(QStringLiteral("Characters cannot be saved")), refused);
        QCOMPARE(script.shown.value(0), QStringLiteral("Old text"));
        if (refused) {
            QVERIFY(opened.boxes.texts(QStringLiteral("Characters cannot be saved")).first().contains(typed.first().right(1)));
            QCOMPARE(script.shown.value(1), typed.first()); // what was typed comes back to be mended
        }
    }

    // Changing the font: the confirmed choice replaces columns 1-51 and the field shows
    // it; a cancelled dialog leaves descriptor, field and change flag alone.
    void changingTheFont_data()
    {
        QTest::addColumn<bool>("confirmed");
        QTest::newRow("OK") << true;
        QTest::newRow("Cancel") << false;
    }
    void changingTheFont()
    {
        QFETCH(bool, confirmed);
        EditorFolder folder;
        addLayout(QStringLiteral("PC01"), QStringLiteral("Font"), QStringLiteral("2024010110:00:00"),
                  {{1, rotatableDescriptor(10, 10, 40, 120, QLatin1Char('L'), QLatin1Char('R'), QStringLiteral("10-1370000Arial")),
                    QStringLiteral("Name")}});
        FontScript fonts;
        card::fontspec::FontChoice choice;
        choice.face = QStringLiteral("Times New Roman");
        choice.pointTenths = 140;
        choice.weight = 400;
        choice.colour = QColor(0, 0, 128);
        if (confirmed)
            fonts.answer = choice;
        OpenedEditor opened(QStringLiteral("PC01"), QStringLiteral("Font"), OpenMode::Text);
        VELLORAS *e = opened.e;
        QVERIFY(e);
        const QString before = e->ALAYOUT()[1].descriptor.text();
        QVERIFY(selectObject(*e, e->ALAYOUT()[1].control()));

        e->NUMFONT();
        QCOMPARE(fonts.asked, 1);
        auto *field = controlOf<objects::DECONTROL>(*e, 1);
        const QString after = e->ALAYOUT()[1].descriptor.text();
        QCOMPARE(after.mid(51), before.mid(51));
        if (confirmed) {
            QCOMPARE(after.left(51), card::fontspec::write(choice).leftJustified(51).left(51));
            QCOMPARE(field->CFNT.left(51), after.left(51));
            QCOMPARE(field->CROT, QStringLiteral("L")); // the side stays the descriptor's
        } else {
            QCOMPARE(after, before);
            QCOMPARE(field->CFNT.left(51), before.left(51));
        }
        QCOMPARE(e->LCHANGE(), confirmed);
    }

    // Alignment: column 72 and the field's CALIGN; twice the same as once; other
    // columns untouched; with a picture selected nothing happens.
    void aligningAField()
    {
        EditorFolder folder;
        addFive(folder);
        OpenedEditor opened(QStringLiteral("PC01"), QStringLiteral("Five"), OpenMode::Text);
        VELLORAS *e = opened.e;
        QVERIFY(e);
        const QString before = e->ALAYOUT()[4].descriptor.text();
        QVERIFY(selectObject(*e, e->ALAYOUT()[4].control()));
        e->NUMBERLEFT();
        const QString once = e->ALAYOUT()[4].descriptor.text();
        e->NUMBERLEFT();
        QCOMPARE(e->ALAYOUT()[4].descriptor.text(), once);
        QCOMPARE(once, before.left(71) + u'L' + before.mid(72));
        QCOMPARE(controlOf<objects::DECONTROL>(*e, 4)->CALIGN, QStringLiteral("L"));
        QVERIFY(e->LCHANGE());
        e->NUMBERRIGHT();
        QCOMPARE(e->ALAYOUT()[4].descriptor.alignmentLetter(), QChar(u'R'));
        e->NUMBERCENTER();
        QCOMPARE(e->ALAYOUT()[4].descriptor.text(), before); // "C" again
        QCOMPARE(controlOf<objects::DECONTROL>(*e, 4)->CALIGN, QStringLiteral("C"));

        e->document().saved();
        const QString picture = e->ALAYOUT()[1].descriptor.text();
        QVERIFY(selectObject(*e, e->ALAYOUT()[1].control()));
        e->NUMBERLEFT();
        e->DESCEDIT();
        e->NUMFONT();
        QCOMPARE(e->ALAYOUT()[1].descriptor.text(), picture);
        QVERIFY(!e->LCHANGE());
    }

    // Turning a picture: each use a further quarter turn in columns 77-79, from the
    // quarter turn the stored angle rounds to; the frame's ROTATION and the plain
    // picture itself follow.
    void turningPictures_data()
    {
        QTest::addColumn<bool>("frame");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QStringList>("sequence");
        const QStringList fromNone{"090", "180", "270", "000", "090"};
        QTest::newRow("frame from blank") << true << "   " << fromNone;
        QTest::newRow("plain from 000") << false << "000" << fromNone;
        QTest::newRow("frame from 300") << true << "300" << QStringList{"000", "090"};
        QTest::newRow("plain from 300") << false << "300" << QStringList{"000", "090"};
        QTest::newRow("plain from 100") << false << "100" << QStringList{"180"};
    }
    void turningPictures()
    {
        QFETCH(bool, frame);
        QFETCH(QString, stored);
        QFETCH(QStringList, sequence);
        EditorFolder folder;
        const QString picture = writePicture(folder.path(QStringLiteral("wide.bmp")), solidPicture(30, 10, qRgb(0, 90, 0)));
        const QString d = blanks(51) + "00010000100006000060" + "OS" + (frame ? "T" : " ") + "  " + stored + "I";
        addLayout(QStringLiteral("PC01"), QStringLiteral("Turn"), QStringLiteral("2024010110:00:00"), {{1, d, picture}});
        OpenedEditor opened(QStringLiteral("PC01"), QStringLiteral("Turn"), OpenMode::Select);
        VELLORAS *e = opened.e;
        QVERIFY(e);
        QVERIFY(selectObject(*e, e->ALAYOUT()[1].control()));
        for (const QString &angle : sequence) {
            e->IMAGEROTATE();
            QCOMPARE(e->ALAYOUT()[1].descriptor.column(ObjectDescriptor::kRotation), angle);
            QCOMPARE(e->ALAYOUT()[1].descriptor.text().left(76), d.left(76));
            const int degrees = angle.toInt();
            if (frame) {
                QCOMPARE(controlOf<objects::TCONTROL>(*e, 1)->ROTATION(), degrees);
            } else {
                const objects::KIVPAINTLIB *image = controlOf<objects::ACONTROL>(*e, 1)->IMAGE();
                const bool across = degrees % 180 == 0;
                QCOMPARE(QSize(image->WIDTH(), image->HEIGHT()), across ? QSize(30, 10) : QSize(10, 30));
            }
        }
        QVERIFY(e->LCHANGE());
    }

    // Fit and stretch: column 73 and the control's IMAGEFIT, back and forth; a blank
    // letter counts as stretched.
    void fittingPictures_data()
    {
        QTest::addColumn<bool>("frame");
        QTest::addColumn<QChar>("start");
        QTest::addColumn<QString>("sequence");
        QTest::newRow("frame S") << true << QChar(u'S') << "BSB";
        QTest::newRow("plain blank") << false << QChar(u' ') << "BS";
        QTest::newRow("plain B") << false << QChar(u'B') << "SB";
    }
    void fittingPictures()
    {
        QFETCH(bool, frame);
        QFETCH(QChar, start);
        QFETCH(QString, sequence);
        EditorFolder folder;
        const QString d = frame ? frameDescriptor(10, 10, 60, 60, QLatin1Char('O'), start)
                                : imageDescriptor(10, 10, 60, 60, QLatin1Char('O'), start);
        addLayout(QStringLiteral("PC01"), QStringLiteral("Fit"), QStringLiteral("2024010110:00:00"), {{1, d, QString()},
                  {2, rotatableDescriptor(100, 10, 40, 120, QLatin1Char('R'), QLatin1Char('C'), QStringLiteral("10-1370000Arial")),
                   QStringLiteral("x")}});
        OpenedEditor opened(QStringLiteral("PC01"), QStringLiteral("Fit"), OpenMode::Select);
        VELLORAS *e = opened.e;
        QVERIFY(e);
        // A text field selected: neither command does anything.
        QVERIFY(selectObject(*e, e->ALAYOUT()[2].control()));
        e->IMAGESTRETCH();
        e->IMAGEROTATE();
        QCOMPARE(e->ALAYOUT()[1].descriptor.text(), d);
        QVERIFY(!e->LCHANGE());

        QVERIFY(selectObject(*e, e->ALAYOUT()[1].control()));
        for (const QChar letter : sequence) {
            e->IMAGESTRETCH();
            QCOMPARE(e->ALAYOUT()[1].descriptor.letter(ObjectDescriptor::kLetter73), letter);
            QCOMPARE(e->ALAYOUT()[1].descriptor.text().left(72), d.left(72));
            QCOMPARE(e->ALAYOUT()[1].descriptor.text().mid(73), d.mid(73));
            const bool fit = frame ? controlOf<objects::TCONTROL>(*e, 1)->IMAGEFIT() : controlOf<objects::ACONTROL>(*e, 1)->IMAGEFIT();
            QCOMPARE(fit, letter == u'B');
        }
        QVERIFY(e->LCHANGE());
    }

    // A new frame image at the right-click point: "OST", five blanks, "I"; a frame
    // control of its slot without a picture, shown and disabled.
    void addingAFrameImage_data()
    {
        QTest::addColumn<QPoint>("point");
        QTest::addColumn<QPoint>("placed");
        QTest::newRow("at the margin") << QPoint(0, 100) << QPoint(0, 100);
        QTest::newRow("left of the margin") << QPoint(-1, 100) << QPoint(0, 100);
        QTest::newRow("one right of the margin") << QPoint(1, 100) << QPoint(1, 100);
        QTest::newRow("right edge") << QPoint(230, 100) << QPoint(188, 100);
        QTest::newRow("top") << QPoint(50, 400) << QPoint(50, 356);
    }
    void addingAFrameImage()
    {
        QFETCH(QPoint, point);
        QFETCH(QPoint, placed);
        EditorFolder folder;
        OpenedEditor opened(QStringLiteral("PC01"), emptyLayout(), OpenMode::Select);
        VELLORAS *e = opened.e;
        QVERIFY(e);
        rightPress(*e, point);
        QVERIFY(e->ADDTIMAGE());
        const QString expected = blanks(51) + QString::number(placed.x()).rightJustified(5, u'0')
                                 + QString::number(placed.y()).rightJustified(5, u'0') + "0005000050" + "OST" + blanks(5) + "I";
        QCOMPARE(e->ALAYOUT()[1].descriptor.text(), expected);
        QVERIFY(e->ALAYOUT()[1].content.isEmpty());
        auto *frame = controlOf<objects::TCONTROL>(*e, 1);
        QVERIFY(frame);
        QCOMPARE(frame->controlId(), 4701);
        QCOMPARE(frame->IMAGEWIDTH(), 0);
        QVERIFY(frame->FILENAME().isEmpty());
        QVERIFY(frame->isVisibleTo(e->canvas()) && !frame->isEnabled());
        QVERIFY(e->LCHANGE());
    }

    // A card built with the commands, saved, and opened again: the slots come back as
    // they were saved, the geometry in the form a save writes it.
    void builtCardSurvivesSaving()
    {
        EditorFolder folder;
        const QString picture = writePicture(folder.path(QStringLiteral("pic.jpg")), solidPicture(30, 10, qRgb(0, 0, 150)));
        DialogScript dialogs;
        dialogs.saveNames = {QStringLiteral("Built")};
        EditScript edits;
        edits.steps.push_back({QStringLiteral("In memory\nof Anna"), true});
        OpenedEditor opened(QStringLiteral("PC01"), emptyLayout(), OpenMode::Select);
        VELLORAS *e = opened.e;
        QVERIFY(e);

        rightPress(*e, QPoint(20, 300));
        QVERIFY(e->ADDTIMAGE());
        rightPress(*e, QPoint(100, 200));
        e->ADDDESC90();
        QVERIFY(selectObject(*e, e->ALAYOUT()[2].control()));
        e->DESCEDIT();
        e->NUMBERRIGHT();
        rightPress(*e, QPoint(150, 20));
        QVERIFY(e->ADDIMAGE());
        QVERIFY(e->takePicture(3, picture));
        QVERIFY(selectObject(*e, e->ALAYOUT()[3].control()));
        e->IMAGEROTATE();
        e->IMAGESTRETCH();
        QVERIFY(selectObject(*e, e->ALAYOUT()[1].control()));
        e->IMAGEROTATE();
        QVERIFY(e->SAVE());
        QVERIFY(!e->LCHANGE());

        const QStringList expected{
            blanks(51) + "   20  300   50   50" + "OST  090I",
            "10-1370000Arial" + blanks(27) + "000000000" + "  100  200   50   50" + "RLD00000D",
            blanks(51) + "  150   20   50   50" + "OS   090I",
        };
        const StoredLayout saved = readLayout(QStringLiteral("PC01"), QStringLiteral("Built"));
        QVERIFY(saved.found);
        for (int n = 1; n <= 3; ++n)
            QCOMPARE(saved.descriptors[n - 1], expected[n - 1]);
        QCOMPARE(saved.contents[1], QStringLiteral("In memory\r\nof Anna"));
        QCOMPARE(saved.contents[2], picture);
        QCOMPARE(saved.descriptors[3].trimmed(), QString());
        opened.editors.list.clear();
        e->close();

        VELLORAS *again = opened.open(QStringLiteral("PC01"), QStringLiteral("Built"));
        QVERIFY(again);
        for (int n = 1; n <= editor::LayoutSlots::kCount; ++n) {
            QCOMPARE(again->ALAYOUT()[n].descriptor.text(), saved.descriptors[n - 1].leftJustified(80));
            QCOMPARE(again->ALAYOUT()[n].control() ? again->ALAYOUT()[n].control()->content() : again->ALAYOUT()[n].content,
                     saved.contents[n - 1]);
        }
        // The turned picture comes back turned.
        const objects::KIVPAINTLIB *image = controlOf<objects::ACONTROL>(*again, 3)->IMAGE();
        QCOMPARE(QSize(image->WIDTH(), image->HEIGHT()), QSize(10, 30));
        QCOMPARE(controlOf<objects::TCONTROL>(*again, 1)->ROTATION(), 90);
        QCOMPARE(controlOf<objects::DECONTROL>(*again, 2)->CALIGN, QStringLiteral("R"));
    }
};

QTEST_MAIN(TestObjectCommands)
#include "test_objectcommands.moc"
