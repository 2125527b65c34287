// Rich-text fields: the RichEdit control (undo, links, paste, rendering rectangles), the
// field control (made from a descriptor, its menu, the format report to the shell's font
// state, its content kept byte for byte) and its drawing on the card, on screen and at
// 600 dpi alike.
#include "objects/FontStateHost.h"
#include "objects/MultiRich.h"
#include "objects/RichEdit20.h"
#include "render/TextDrawing.h"

#include "platform/rtf/Rtf.h"
#include "platform/runtime/Codepage.h"

#include "support_images.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QMimeData>
#include <QPainter>
#include <QPicture>
#include <QScrollBar>
#include <QWheelEvent>
#include <QSignalSpy>
#include <QTextBlock>
#include <QTextCursor>
#include <QtTest>

#include <cmath>
#include <memory>

using namespace objects;
using testsupport::inkBox;

namespace {

// A stream as a RichEdit control writes it.
QByteArray rtf(const QByteArray &body, const QByteArray &colours = {})
{
    QByteArray out = "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1033{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}"
                     "{\\f1\\froman\\fcharset0 Times New Roman;}}\r\n";
    if (!colours.isEmpty())
        out += "{\\colortbl ;" + colours + "}\r\n";
    return out + "\\viewkind4\\uc1" + body + "}\r\n";
}

QString text(const QByteArray &bytes) { return QString::fromLatin1(bytes); }

// Keeps every report the fields make, in order.
struct FontStateRecorder : FontStateHost
{
    QList<FontState> reports;
    platform::ScopedHook<FontStateHost *> hook{fontStateHostHook(), this};

    void reportFontState(const FontState &state) override { reports << state; }
};

// A window that carries out menu commands, as the card editor does.
class Owner : public QWidget
{
    Q_OBJECT
public:
    QStringList calls;
    Q_INVOKABLE void __REDRAW() { calls << QStringLiteral("__REDRAW"); }
    Q_INVOKABLE void SELECTFONT() { calls << QStringLiteral("SELECTFONT"); }
    Q_INVOKABLE void UNDO() { calls << QStringLiteral("UNDO"); }
    Q_INVOKABLE void BGCOLOR() { calls << QStringLiteral("BGCOLOR"); }
};

// A prayer window: no commands of its own.
class PlainOwner : public QWidget
{
    Q_OBJECT
};

QImage paper(QSize size, double dpi, QColor colour = Qt::white)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    const int dpm = int(std::lround(dpi / 0.0254));
    image.setDotsPerMeterX(dpm);
    image.setDotsPerMeterY(dpm);
    return image;
}

class CardWidget : public QWidget
{
public:
    std::function<void(QPainter &)> draw;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), Qt::white);
        draw(p);
    }
};

const QByteArray kPrayer = rtf("\\pard\\qc\\f1\\fs28 The Lord is my shepherd;\\par\r\n"
                               "\\pard\\f0\\fs20 I shall not want. He maketh me to lie down in green pastures: "
                               "he leadeth me beside the still waters.\\par\r\n"
                               "\\pard\\qr\\b\\fs24 Psalm 23\\par\r\n");


// How a paragraph looks: its alignment and the character format of its text (of its
// paragraph mark when it is empty), with what the text leaves unsaid taken from the
// document's default font, as the field draws it.
struct Look
{
    Qt::Alignment align;
    QString family;
    double points = 0;
    bool italic = false;
    QColor colour;
    bool operator==(const Look &) const = default;
};

QString describe(const Look &l)
{
    return QStringLiteral("align %1, %2 %3 pt%4, %5")
        .arg(int(l.align))
        .arg(l.family)
        .arg(l.points)
        .arg(l.italic ? QStringLiteral(" italic") : QString())
        .arg(l.colour.name());
}

Look lookOf(const QTextCharFormat &f, const QTextBlock &block)
{
    const QFont defaults = block.document()->defaultFont();
    Look l;
    l.align = block.blockFormat().alignment() & (Qt::AlignLeft | Qt::AlignRight | Qt::AlignHCenter | Qt::AlignJustify);
    const QStringList families = f.fontFamilies().toStringList();
    l.family = families.isEmpty() ? defaults.family() : families.front();
    l.points = f.hasProperty(QTextFormat::FontPointSize) ? f.fontPointSize() : defaults.pointSizeF();
    l.italic = f.hasProperty(QTextFormat::FontItalic) ? f.fontItalic() : defaults.italic();
    l.colour = f.foreground().style() == Qt::NoBrush ? QColor(Qt::black) : f.foreground().color();
    return l;
}

// Every paragraph of the document that does not look as expected, one line each.
QStringList wrongLooks(const QTextDocument &doc, const Look &expected)
{
    QStringList wrong;
    int n = 0;
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next(), ++n) {
        QList<Look> looks{lookOf(block.charFormat(), block)};
        for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it)
            looks << lookOf(it.fragment().charFormat(), block);
        // The mark of a line with text is not drawn; its text is.
        if (looks.size() > 1)
            looks.removeFirst();
        for (const Look &l : std::as_const(looks))
            if (!(l == expected))
                wrong << QStringLiteral("line %1 \"%2\": %3").arg(n).arg(block.text(), describe(l));
    }
    return wrong;
}

// Keys as typed: '\n' is Return, '\v' Shift+Return, anything else its character.
void typeKeys(QWidget *field, const QString &keys)
{
    for (const QChar c : keys) {
        if (c == u'\n')
            QTest::keyClick(field, Qt::Key_Return);
        else if (c == u'\v')
            QTest::keyClick(field, Qt::Key_Return, Qt::ShiftModifier);
        else
            QTest::keyClicks(field, QString(c));
    }
}

// The last stanza of a prayer as the card's sample has it: centred, Times italic, 9
// points, in a colour.
const QByteArray kStanza = rtf("\\pard\\qc\\cf1\\i\\f1\\fs18 For tho' from out our bourne of Time and Place\\par\r\n"
                               "The flood may bear me far,\\par\r\n"
                               "I hope to see my Pilot face to face\\par\r\n"
                               "When I have crost the bar.\\par\r\n",
                               "\\red50\\green40\\blue70;");
const QString kStanzaText = QStringLiteral("For tho' from out our bourne of Time and Place\nThe flood may bear me far,\n"
                                           "I hope to see my Pilot face to face\nWhen I have crost the bar.");
// Two stanzas with an empty centred line between them.
const QByteArray kTwoStanzas = rtf("\\pard\\qc\\cf1\\i\\f1\\fs18 And may there be no sadness of farewell,\\par\r\n"
                                   "When I embark;\\par\r\n\\par\r\nWhen I have crost the bar.\\par\r\n",
                                   "\\red50\\green40\\blue70;");
// The same after the last stanza was deleted: the caret's empty line is the last.
const QByteArray kStanzaDeleted = rtf("\\pard\\qc\\cf1\\i\\f1\\fs18 And may there be no sadness of farewell,\\par\r\n"
                                      "When I embark;\\par\r\n\\par\r\n",
                                      "\\red50\\green40\\blue70;");
// A prayer as the prayer windows show one: right-aligned Times 12 italic in navy.
const QByteArray kPrayerWindowText = rtf("\\pard\\qr\\cf1\\i\\f1\\fs24 Our Father, who art in heaven,\\par\r\n"
                                         "hallowed be thy name.\\par\r\n",
                                         "\\red0\\green0\\blue128;");

// A field as each place makes it: "card" a card's field from its descriptor (centred),
// "prayer" a prayer window's, which scrolls.
std::unique_ptr<MULTIRICH> makeField(QWidget *parent, const QString &where)
{
    if (where == QLatin1String("prayer")) {
        auto field = std::make_unique<MULTIRICH>(parent, 100, QRect(0, 0, 300, 300));
        field->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        return field;
    }
    const QString descriptor =
        QStringLiteral(".RTF").leftJustified(42, u' ') + QString(9, u' ') + QStringLiteral("  264   24  196  360C0000000R");
    return std::unique_ptr<MULTIRICH>(
        MULTIRICH::fromDescriptor(parent, nullptr, card::ObjectDescriptor(descriptor), 4, QRect(264, 24, 196, 360)));
}

// The entries of a stream's font table.
int fontEntries(const QByteArray &stream)
{
    const QByteArray table = "{\\fonttbl";
    const qsizetype start = stream.indexOf(table);
    const qsizetype end = stream.indexOf("}}", start);
    return start < 0 || end < 0 ? -1 : int(stream.mid(start + table.size(), end - start).count("{\\f"));
}
} // namespace

class TestRichText : public QObject
{
    Q_OBJECT

private slots:
    // ---- the RichEdit control

    void autoUrl()
    {
        RICHEDIT20 edit;
        QVERIFY(edit.ISAUTOURL());
        edit.URLSET(false);
        QVERIFY(!edit.ISAUTOURL());
        edit.URLSET(true);
        QVERIFY(edit.ISAUTOURL());
    }

    void linkClick()
    {
        RICHEDIT20 edit;
        edit.resize(400, 100);
        edit.setPlainText(QStringLiteral("Visit www.example.org, then https://example.com/a?b=1."));
        edit.show();
        QVERIFY(QTest::qWaitForWindowExposed(&edit));
        QSignalSpy links(&edit, &RICHEDIT20::linkClicked);
        auto pointAt = [&](int position) {
            QTextCursor c(edit.document());
            c.setPosition(position);
            return edit.cursorRect(c).center() + QPoint(2, 0);
        };
        const QString all = edit.toPlainText();
        QTest::mouseClick(edit.viewport(), Qt::LeftButton, {}, pointAt(int(all.indexOf(QLatin1String("example.org")))));
        QTest::mouseClick(edit.viewport(), Qt::LeftButton, {}, pointAt(int(all.indexOf(QLatin1String("example.com")))));
        QTest::mouseClick(edit.viewport(), Qt::LeftButton, {}, pointAt(1)); // "Visit" is no link
        QTest::mouseClick(edit.viewport(), Qt::RightButton, {}, pointAt(int(all.indexOf(QLatin1String("example.org")))));
        QCOMPARE(links.size(), 2);
        QCOMPARE(links.at(0).at(0).toString(), QStringLiteral("www.example.org"));
        QCOMPARE(links.at(1).at(0).toString(), QStringLiteral("https://example.com/a?b=1"));
        edit.URLSET(false);
        QTest::mouseClick(edit.viewport(), Qt::LeftButton, {}, pointAt(int(all.indexOf(QLatin1String("example.org")))));
        QCOMPARE(links.size(), 2);
    }

    void undoRedo()
    {
        RICHEDIT20 edit;
        QCOMPARE(edit.UNDO(), 0);
        QCOMPARE(edit.GETREDONAME(), 0);
        QTest::keyClicks(&edit, QStringLiteral("abc"));
        QCOMPARE(edit.toPlainText(), QStringLiteral("abc"));
        QCOMPARE(edit.UNDO(), 1);
        QCOMPARE(edit.toPlainText(), QString());
        QVERIFY(edit.GETREDONAME() != 0);
        edit.REDO();
        QCOMPARE(edit.toPlainText(), QStringLiteral("abc"));
        QCOMPARE(edit.GETREDONAME(), 0);
    }

    // Paste takes RTF through our reader (a prayer from a word processor), else plain
    // text; never the clipboard's HTML or pictures. The text before is kept in CTEXT.
    void paste_data()
    {
        QTest::addColumn<QStringList>("types");
        QTest::addColumn<QList<QByteArray>>("data");
        QTest::addColumn<QString>("plain");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<bool>("bold");
        QTest::newRow("rtf") << QStringList{QStringLiteral("text/rtf")} << QList<QByteArray>{"{\\rtf1 {\\b Lord}, hear}"}
                             << QStringLiteral("ignored") << QStringLiteral("Amen Lord, hear") << true;
        QTest::newRow("application/rtf") << QStringList{QStringLiteral("application/rtf")}
                                         << QList<QByteArray>{"{\\rtf1\\ansi Mar\\'eda}"} << QString()
                                         << QStringLiteral("Amen Mar\u00eda") << false;
        QTest::newRow("html is taken as text") << QStringList{QStringLiteral("text/html")}
                                               << QList<QByteArray>{"<b>bold</b><img src=x.png>"}
                                               << QStringLiteral("bold") << QStringLiteral("Amen bold") << false;
        QTest::newRow("refused rtf falls back to text")
            << QStringList{QStringLiteral("text/rtf")} << QList<QByteArray>{"{\\rtf1 " + QByteArray(5000, '{') + "deep"}
            << QStringLiteral("deep") << QStringLiteral("Amen deep") << false;
        QTest::newRow("line ends") << QStringList() << QList<QByteArray>() << QStringLiteral("a\r\nb\rc")
                                   << QStringLiteral("Amen a\nb\nc") << false;
    }
    void paste()
    {
        QFETCH(QStringList, types);
        QFETCH(QList<QByteArray>, data);
        QFETCH(QString, plain);
        QFETCH(QString, expected);
        QFETCH(bool, bold);
        auto *mime = new QMimeData;
        for (qsizetype i = 0; i < types.size(); ++i)
            mime->setData(types.at(i), data.at(i));
        if (!plain.isNull())
            mime->setText(plain);
        QApplication::clipboard()->setMimeData(mime);

        MULTIRICH field(nullptr, 4001, QRect(0, 0, 300, 100));
        field.setContent(QStringLiteral("Amen "));
        field.moveCursor(QTextCursor::End);
        field.PASTE();
        QCOMPARE(field.CTEXT, QStringLiteral("Amen "));
        QCOMPARE(field.toPlainText(), expected);
        QCOMPARE(field.document()->toRawText().count(QChar(0xfffc)), 0); // no picture came in
        QTextCursor at(field.document());
        at.setPosition(6);
        QCOMPARE(at.charFormat().fontWeight() > QFont::Medium, bold);
        QVERIFY(platform::rtf::isRtf(field.content().toLatin1()));
    }

    // Rendering rectangles in twips: the text area from the control's size less one
    // pixel, and the page in exact twips (not whole inches).
    void formatRectangles_data()
    {
        QTest::addColumn<QSize>("control");
        QTest::addColumn<int>("dpi");
        QTest::addColumn<QSize>("page");
        QTest::addColumn<QRect>("expectedPage");
        QTest::addColumn<QRect>("expectedText");
        QTest::newRow("201x101 at 96") << QSize(201, 101) << 96 << QSize(1000, 700) << QRect(0, 0, 15000, 10500)
                                       << QRect(0, 0, 3000, 1500);
        QTest::newRow("letter at 300") << QSize(301, 151) << 300 << QSize(2550, 3300) << QRect(0, 0, 12240, 15840)
                                       << QRect(0, 0, 1440, 720);
        QTest::newRow("1x1") << QSize(1, 1) << 96 << QSize(100, 100) << QRect(0, 0, 1500, 1500) << QRect(0, 0, 0, 0);
    }
    void formatRectangles()
    {
        QFETCH(QSize, control);
        QFETCH(int, dpi);
        QFETCH(QSize, page);
        QFETCH(QRect, expectedPage);
        QFETCH(QRect, expectedText);
        const FormatRectangles r = objects::formatRectangles(control, dpi, dpi, page.width(), page.height());
        QCOMPARE(r.page, expectedPage);
        QCOMPARE(r.formatting, expectedText);
    }

    // One attribute of the font state set on the selection, or on the word at the caret
    // when nothing is selected; every other attribute, struck-out and raised text
    // included, stays as it was, and the rest of the text keeps its format.
    void selectionFont_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("from"); // the selection, or the caret when to is -1
        QTest::addColumn<int>("to");
        QTest::addColumn<QString>("changed"); // the characters that take the attribute
        QTest::newRow("face") << 1 << 0 << 7 << "Requiem";
        QTest::newRow("size") << 2 << 8 << 16 << "aeternam";
        QTest::newRow("colour") << 3 << 0 << 7 << "Requiem";
        QTest::newRow("bold") << 4 << 3 << -1 << "Requiem";
        QTest::newRow("italic") << 5 << 10 << -1 << "aeternam";
        QTest::newRow("underline") << 6 << 0 << 16 << "Requiem aeternam";
        QTest::newRow("no attribute") << 9 << 0 << 7 << "";
    }
    void selectionFont()
    {
        QFETCH(int, code);
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(QString, changed);
        RICHEDIT20 field;
        field.setValue(rtf("\\pard\\f0\\fs20 Requiem aeternam\\par\r\n"));
        QTextCursor all(field.document());
        all.select(QTextCursor::Document);
        QTextCharFormat raised;
        raised.setFontStrikeOut(true);
        raised.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
        all.mergeCharFormat(raised);
        QTextCursor c(field.document());
        c.setPosition(from);
        if (to >= 0)
            c.setPosition(to, QTextCursor::KeepAnchor);
        field.setTextCursor(c);

        FontState state;
        state.SFACE = QStringLiteral("Times New Roman");
        state.NPTS = 18;
        state.NRED = 200;
        state.NGREEN = 10;
        state.LBOLD = state.LITALIC = state.LUNDERLINE = true;
        QCOMPARE(field.setSelectionFont(state, code), !changed.isEmpty());

        const QString text = field.toPlainText();
        const int first = changed.isEmpty() ? -1 : int(text.indexOf(changed));
        for (int i = 0; i < text.size(); ++i) {
            QTextCursor at(field.document());
            at.setPosition(i + 1);
            const QTextCharFormat f = at.charFormat();
            const bool in = first >= 0 && i >= first && i < first + changed.size();
            QCOMPARE(f.fontFamilies().toStringList().value(0) == QLatin1String("Times New Roman"), in && code == 1);
            QCOMPARE(f.fontPointSize(), in && code == 2 ? 18.0 : 10.0);
            QCOMPARE(f.foreground().color() == QColor(200, 10, 0), in && code == 3);
            QCOMPARE(f.fontWeight() == QFont::Bold, in && code == 4);
            QCOMPARE(f.fontItalic(), in && code == 5);
            QCOMPARE(f.fontUnderline(), in && code == 6);
            QVERIFY(f.fontStrikeOut());
            QCOMPARE(f.verticalAlignment(), QTextCharFormat::AlignSuperScript);
        }
    }

    // The colour reference packs red in the low byte, then green, then blue, each cut
    // to its low 8 bits.
    void makeRgb_data()
    {
        QTest::addColumn<int>("red");
        QTest::addColumn<int>("green");
        QTest::addColumn<int>("blue");
        QTest::addColumn<uint>("packed");
        QTest::newRow("red") << 255 << 0 << 0 << 255u;
        QTest::newRow("green") << 0 << 255 << 0 << 255u * 256;
        QTest::newRow("blue") << 0 << 0 << 255 << 255u * 65536;
        QTest::newRow("white") << 255 << 255 << 255 << 0xFFFFFFu;
        QTest::newRow("mixed") << 1 << 2 << 3 << 0x030201u;
        QTest::newRow("beyond 8 bits") << 257 << 512 << -1 << 0xFF0001u;
    }
    void makeRgb()
    {
        QFETCH(int, red);
        QFETCH(int, green);
        QFETCH(int, blue);
        QFETCH(uint, packed);
        QCOMPARE(uint(objects::MAKERGB(red, green, blue)), packed);
    }

    // SETFORMAT: no fill without a background colour; with one, the whole area to
    // width - 1 and height - 1, also below the last line; only whole lines drawn.
    void setFormat()
    {
        const QColor magenta(255, 200, 255); // light: not taken for ink
        RICHEDIT20 edit;
        edit.resize(120, 40);
        QImage untouched = paper(QSize(130, 50), 96, magenta);
        {
            QPainter p(&untouched);
            RICHEDIT20::SETFORMAT(edit, p);
        }
        QCOMPARE(untouched, paper(QSize(130, 50), 96, magenta));

        edit.setValue(rtf("\\pard\\f0\\fs20 one\\par\r\ntwo\\par\r\nthree\\par\r\nfour\\par\r\nfive\\par\r\n"));
        edit.BACKGROUNDCOLOR(QColor(Qt::yellow));
        QImage image = paper(QSize(130, 50), 96, magenta);
        {
            QPainter p(&image);
            RICHEDIT20::SETFORMAT(edit, p);
        }
        QCOMPARE(QColor(image.pixel(118, 38)), QColor(Qt::yellow)); // width - 2, height - 2
        QCOMPARE(QColor(image.pixel(60, 38)), QColor(Qt::yellow));  // below the text
        QCOMPARE(QColor(image.pixel(119, 10)), magenta);
        QCOMPARE(QColor(image.pixel(10, 39)), magenta);
        // Two lines of 10 points fit into 39 pixels, the third does not.
        const QRect ink = inkBox(image);
        QVERIFY(ink.bottom() < 39);
        QVERIFY(ink.height() > 20);
        const QPicture meta = edit.GETMETA();
        QImage played = paper(QSize(130, 50), 96, magenta);
        {
            QPainter p(&played);
            p.drawPicture(0, 0, meta);
        }
        QCOMPARE(played, image);

        RICHEDIT20 tiny;
        tiny.resize(1, 1);
        tiny.setValue(rtf("\\pard\\f0\\fs20 x\\par\r\n"));
        QVERIFY(tiny.GETMETA().boundingRect().isEmpty());
    }

    // ---- the field control

    void fieldMadeUp()
    {
        QWidget canvas;
        MULTIRICH field(&canvas, 4003, QRect(10, 20, 150, 80));
        QCOMPARE(field.controlId(), 4003);
        QCOMPARE(field.geometry(), QRect(10, 20, 150, 80));
        QCOMPARE(field.owner(), &canvas);
        QCOMPARE(field.controlKind(), ObjectControl::Kind::RichText);
        QCOMPARE(field.CTEXT, QString());
        QCOMPARE(field.verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        QCOMPARE(field.horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        QCOMPARE(field.lineWrapMode(), QTextEdit::WidgetWidth);
        QVERIFY(field.EXSTYLE() & WS_EX_CLIENTEDGE);
        QCOMPARE(field.document()->defaultFont().family(), QStringLiteral("Arial"));
        QCOMPARE(field.document()->defaultFont().pointSize(), 10);
        QVERIFY(!field.BACKGROUNDCOLOR());

        // The menu: every item in order, separators in their places, no merge field.
        QStringList shown;
        for (QAction *a : field.CONTEXTMENU()->actions())
            shown << (a->isSeparator() ? QStringLiteral("-") : a->text());
        QCOMPARE(shown, QStringList({QStringLiteral("&Undo"), QStringLiteral("-"), QStringLiteral("&Font"),
                                     QStringLiteral("&Left align"), QStringLiteral("&Center"), QStringLiteral("&Right align"),
                                     QStringLiteral("&Justify text"), QStringLiteral("&Set background"),
                                     QStringLiteral("Clear &background"), QStringLiteral("-"), QStringLiteral("C&ut"),
                                     QStringLiteral("&Copy"), QStringLiteral("&Paste"), QStringLiteral("&Delete"),
                                     QStringLiteral("-"), QStringLiteral("&Select All")}));
        QVERIFY(!field.CONTEXTMENU()->item(kMenuMergeField));
        QCOMPARE(BBTMENU::command(kMenuMergeField), QStringLiteral("MERGEINSERT"));
        QCOMPARE(BBTMENU::command(kMenuDelete), QStringLiteral("CLEAR"));
        QCOMPARE(BBTMENU::command(4711), QString());
    }

    void fromDescriptor_data()
    {
        QTest::addColumn<QString>("colour");
        QTest::addColumn<QString>("align");
        QTest::addColumn<int>("alignment");
        QTest::addColumn<QColor>("background");
        QTest::newRow("new field") << QString(9, u' ') << "C" << 3 << QColor();
        QTest::newRow("right, yellow") << "255255  0" << "R" << 2 << QColor(255, 255, 0);
        QTest::newRow("left, blue with zeros") << "000000200" << "L" << 1 << QColor(0, 0, 200);
        QTest::newRow("other letter") << QString(9, u' ') << "B" << 1 << QColor();
    }
    void fromDescriptor()
    {
        QFETCH(QString, colour);
        QFETCH(QString, align);
        QFETCH(int, alignment);
        QFETCH(QColor, background);
        QWidget canvas;
        Owner editor;
        const QString descriptor = QStringLiteral(".RTF").leftJustified(42, u' ') + colour + QStringLiteral("   40   50  100   60")
                                   + align + QStringLiteral("0000000R");
        QCOMPARE(descriptor.size(), 80);
        MULTIRICH *field = MULTIRICH::fromDescriptor(&canvas, &editor, card::ObjectDescriptor(descriptor), 5, QRect(40, 30, 100, 60));
        QVERIFY(field);
        QCOMPARE(field->parentWidget(), &canvas);
        QCOMPARE(field->owner(), &editor);
        QCOMPARE(field->controlId(), 4005);
        QCOMPARE(field->geometry(), QRect(40, 30, 100, 60));
        QCOMPARE(field->toolTip(), QStringLiteral("Text field 5"));
        QVERIFY(field->isHidden());
        QVERIFY(field->EXSTYLE() & WS_EX_TRANSPARENT);
        QCOMPARE(field->BACKGROUNDCOLOR().value_or(QColor()), background);
        QCOMPARE(field->ALIGNMENT(), alignment);
        QCOMPARE(field->content(), QString()); // a new field stores nothing until typed in
        // Typing keeps the alignment the field was made with.
        QTest::keyClicks(field, QStringLiteral("Amen"));
        QCOMPARE(field->ALIGNMENT(), alignment);
        QVERIFY(field->content().contains(QStringLiteral("Amen")));
        // Plain text content takes it too, and is still stored as it was.
        field->setContent(QStringLiteral("In loving memory"));
        QCOMPARE(field->ALIGNMENT(), alignment);
        QCOMPARE(field->content(), QStringLiteral("In loving memory"));
        // RTF brings its own.
        field->setContent(text(rtf("\\pard\\qj\\f0\\fs20 x\\par\r\n")));
        QCOMPARE(field->ALIGNMENT(), 4);

        QVERIFY(!MULTIRICH::fromDescriptor(&canvas, &editor, card::ObjectDescriptor(), 6, QRect(0, 0, 10, 10)));
    }

    // The content is kept byte for byte (in Windows-1252) until the user edits the field.
    void contentKept()
    {
        const QByteArray stored = "{\\rtf1\\ansi{\\fonttbl{\\f0\\fnil Arial;}}\\lang1031\\f0\\fs24 Gr\xfc\xdf Gott {\\b 23}\\par }";
        MULTIRICH field(nullptr, 4001, QRect(0, 0, 300, 100));
        field.setContent(platform::fromCp1252(stored));
        QCOMPARE(field.toPlainText(), QStringLiteral("Gr\u00fc\u00df Gott 23"));
        QCOMPARE(platform::toCp1252(field.content()), stored);
        field.ALIGNMENT(3); // a real edit
        QVERIFY(platform::toCp1252(field.content()) != stored);
        QVERIFY(field.content().contains(QStringLiteral("\\qc")));
        QVERIFY(field.content().contains(QStringLiteral("Gr\\'fc\\'df Gott")));
    }

    // A stored value beyond the reader's limits: the user is told, the field shows
    // empty, and saving writes the value back untouched.
    void contentRefused()
    {
        testsupport::BoxScript boxes;
        const QByteArray stored = "{\\rtf1 " + QByteArray(platform::rtf::kMaxGroupDepth + 5, '{') + "deep";
        MULTIRICH field(nullptr, 4001, QRect(0, 0, 300, 100));
        field.setContent(platform::fromCp1252(stored));
        QCOMPARE(boxes.boxes.size(), size_t(1));
        QVERIFY(boxes.boxes.front().warning);
        QVERIFY(!boxes.boxes.front().text.isEmpty());
        QCOMPARE(field.toPlainText(), QString());
        QCOMPARE(platform::toCp1252(field.content()), stored);
        QTest::keyClicks(&field, QStringLiteral("new"));
        QVERIFY(platform::rtf::isRtf(field.content().toLatin1()));
        QVERIFY(field.content().contains(QStringLiteral("new")));
    }

    // Return makes a new paragraph where the caret is, with the paragraph formats and the
    // character format of the one it splits, on an empty line as on any other, in a
    // card's field and in a prayer window's; it is stored so, and one undo takes it back.
    void returnSplitsParagraph_data()
    {
        QTest::addColumn<QString>("where");     // "card" or "prayer"
        QTest::addColumn<QByteArray>("stored"); // empty: a new field
        QTest::addColumn<int>("caretLine");     // -1: Ctrl+End
        QTest::addColumn<int>("caretColumn");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<int>("blocks");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<int>("align");
        QTest::addColumn<QString>("family");
        QTest::addColumn<double>("points");
        QTest::addColumn<bool>("italic");
        QTest::addColumn<QColor>("colour");
        const QColor plum(50, 40, 70);
        const QString times = QStringLiteral("Times New Roman");
        QTest::newRow("card, end of a formatted prayer")
            << "card" << kStanza << -1 << 0 << "\n\nAmen Abc" << 6 << kStanzaText + QStringLiteral("\n\nAmen Abc")
            << int(Qt::AlignHCenter) << times << 9.0 << true << plum;
        QTest::newRow("card, empty centred line in the middle")
            << "card" << kTwoStanzas << 2 << 0 << "\none\n\ntwo" << 7
            << QStringLiteral("And may there be no sadness of farewell,\nWhen I embark;\n\none\n\ntwo\nWhen I have crost the bar.")
            << int(Qt::AlignHCenter) << times << 9.0 << true << plum;
        QTest::newRow("card, empty centred line at the end")
            << "card" << kStanzaDeleted << -1 << 0 << "\none\n\ntwo" << 6
            << QStringLiteral("And may there be no sadness of farewell,\nWhen I embark;\n\none\n\ntwo")
            << int(Qt::AlignHCenter) << times << 9.0 << true << plum;
        QTest::newRow("card, new empty field")
            << "card" << QByteArray() << -1 << 0 << "\nAmen" << 2 << QStringLiteral("\nAmen")
            << int(Qt::AlignHCenter) << QStringLiteral("Arial") << 12.0 << false << QColor(Qt::black);
        QTest::newRow("card, inside a line")
            << "card" << kStanza << 1 << 9 << "\n" << 5
            << QStringLiteral("For tho' from out our bourne of Time and Place\nThe flood\n may bear me far,\n"
                              "I hope to see my Pilot face to face\nWhen I have crost the bar.")
            << int(Qt::AlignHCenter) << times << 9.0 << true << plum;
        QTest::newRow("card, Shift+Return on an empty line")
            << "card" << kTwoStanzas << 2 << 0 << "\vAmen" << 4
            << QStringLiteral("And may there be no sadness of farewell,\nWhen I embark;\n\nAmen\nWhen I have crost the bar.")
            << int(Qt::AlignHCenter) << times << 9.0 << true << plum;
        QTest::newRow("prayer window, end of the prayer")
            << "prayer" << kPrayerWindowText << -1 << 0 << "\n\nAmen" << 4
            << QStringLiteral("Our Father, who art in heaven,\nhallowed be thy name.\n\nAmen") << int(Qt::AlignRight)
            << times << 12.0 << true << QColor(0, 0, 128);
        QTest::newRow("prayer window, new prayer")
            << "prayer" << QByteArray() << -1 << 0 << "\n\nAmen" << 3 << QStringLiteral("\n\nAmen")
            << int(Qt::AlignLeft) << QStringLiteral("Arial") << 12.0 << false << QColor(Qt::black);
    }
    void returnSplitsParagraph()
    {
        QFETCH(QString, where);
        QFETCH(QByteArray, stored);
        QFETCH(int, caretLine);
        QFETCH(int, caretColumn);
        QFETCH(QString, keys);
        QFETCH(int, blocks);
        QFETCH(QString, expected);
        QFETCH(int, align);
        QFETCH(QString, family);
        QFETCH(double, points);
        QFETCH(bool, italic);
        QFETCH(QColor, colour);
        const Look look{Qt::Alignment(align), family, points, italic, colour};

        QWidget canvas;
        const auto place = [&](MULTIRICH &field) {
            field.setContent(text(stored));
            if (caretLine < 0) {
                QTest::keyClick(&field, Qt::Key_End, Qt::ControlModifier);
            } else {
                QTextCursor at(field.document()->findBlockByNumber(caretLine));
                at.movePosition(QTextCursor::Right, QTextCursor::MoveAnchor, caretColumn);
                field.setTextCursor(at);
            }
        };

        std::unique_ptr<MULTIRICH> field = makeField(&canvas, where);
        QVERIFY(field);
        place(*field);
        QVERIFY2(wrongLooks(*field->document(), look).isEmpty(), "the fixture itself looks otherwise");
        typeKeys(field.get(), keys);
        QCOMPARE(field->document()->blockCount(), blocks);
        QCOMPARE(field->toPlainText(), expected);
        const QStringList wrong = wrongLooks(*field->document(), look);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QStringLiteral("; "))));

        // Stored as shown: one paragraph format, one font, nothing set back to the
        // field's default font, and it reads back the same.
        const QByteArray written = platform::toCp1252(field->content());
        QVERIFY(platform::rtf::isRtf(written));
        QCOMPARE(written.count("\\pard"), 1);
        QVERIFY2(fontEntries(written) == 1, written.constData());
        for (const char *reset : {"\\i0", "\\cf0", "\\fs20", "\\f1"})
            QVERIFY2(!written.contains(reset), qPrintable(QStringLiteral("%1 in %2").arg(QLatin1String(reset), text(written))));
        QTextDocument reread;
        reread.setDefaultFont(field->document()->defaultFont());
        platform::rtf::readRtf(written, reread);
        QCOMPARE(reread.toPlainText(), expected);
        const QStringList rereadWrong = wrongLooks(reread, look);
        QVERIFY2(rereadWrong.isEmpty(), qPrintable(rereadWrong.join(QStringLiteral("; "))));

        // One Ctrl+Z takes back one Return, and the field stores what it did before.
        std::unique_ptr<MULTIRICH> again = makeField(&canvas, where);
        place(*again);
        const QString before = again->content();
        const QString plainBefore = again->toPlainText();
        const int blocksBefore = again->document()->blockCount();
        QTest::keyClick(again.get(), Qt::Key_Return);
        QCOMPARE(again->document()->blockCount(), blocksBefore + 1);
        QTest::keyClick(again.get(), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(again->document()->blockCount(), blocksBefore);
        QCOMPARE(again->toPlainText(), plainBefore);
        QCOMPARE(again->content(), before);
        QVERIFY(wrongLooks(*again->document(), look).isEmpty());
    }

    // A field that may only be read takes no Return.
    void readOnlyTakesNoReturn()
    {
        MULTIRICH field(nullptr, 100, QRect(0, 0, 300, 300));
        field.setContent(text(kStanza));
        field.setReadOnly(true);
        QTest::keyClick(&field, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClick(&field, Qt::Key_Return);
        QCOMPARE(field.toPlainText(), kStanzaText);
        QCOMPARE(platform::toCp1252(field.content()), kStanza);
    }

    // The format report: what lies at the caret or at the start of the selection.
    void formatReport_data()
    {
        QTest::addColumn<QByteArray>("stream");
        QTest::addColumn<int>("position");
        QTest::addColumn<int>("selectTo"); // -1: no selection
        QTest::addColumn<int>("points");
        QTest::addColumn<QString>("face");
        QTest::addColumn<QString>("styles"); // B I U
        QTest::addColumn<QColor>("colour");
        QTest::addColumn<int>("alignment");
        const QByteArray red = "\\red200\\green10\\blue0;";
        QTest::newRow("13.5 points") << rtf("\\pard\\f0\\fs27 abc\\par\r\n") << 1 << -1 << 13 << "Arial" << "" << QColor(0, 0, 0) << 1;
        QTest::newRow("red") << rtf("\\pard\\cf1\\f0\\fs20 abc\\par\r\n", red) << 2 << -1 << 10 << "Arial" << ""
                             << QColor(200, 10, 0) << 1;
        QTest::newRow("styles") << rtf("\\pard\\f1\\fs24 a\\b\\i\\ul bc\\par\r\n") << 3 << -1 << 12 << "Times New Roman" << "BIU"
                                << QColor(0, 0, 0) << 1;
        QTest::newRow("justified") << rtf("\\pard\\qj\\f0\\fs20 abc\\par\r\n") << 1 << -1 << 10 << "Arial" << ""
                                   << QColor(0, 0, 0) << 4;
        QTest::newRow("centred") << rtf("\\pard\\qc\\f0\\fs20 abc\\par\r\n") << 1 << -1 << 10 << "Arial" << ""
                                 << QColor(0, 0, 0) << 3;
        QTest::newRow("right") << rtf("\\pard\\qr\\f0\\fs20 abc\\par\r\n") << 1 << -1 << 10 << "Arial" << ""
                               << QColor(0, 0, 0) << 2;
        QTest::newRow("selection's first character")
            << rtf("\\pard\\f0\\fs20 ab\\b\\fs40 cd\\b0\\fs20 ef\\par\r\n") << 2 << 6 << 20 << "Arial" << "B" << QColor(0, 0, 0) << 1;
        QTest::newRow("second paragraph") << rtf("\\pard\\f0\\fs20 ab\\par\r\n\\pard\\qc\\i\\fs32 cd\\par\r\n") << 4 << -1 << 16
                                          << "Arial" << "I" << QColor(0, 0, 0) << 3;
        QTest::newRow("plain text") << QByteArray("In memory") << 3 << -1 << 10 << "Arial" << "" << QColor(0, 0, 0) << 1;
    }
    void formatReport()
    {
        QFETCH(QByteArray, stream);
        QFETCH(int, position);
        QFETCH(int, selectTo);
        QFETCH(int, points);
        QFETCH(QString, face);
        QFETCH(QString, styles);
        QFETCH(QColor, colour);
        QFETCH(int, alignment);
        FontStateRecorder shell;
        MULTIRICH field(nullptr, 4001, QRect(0, 0, 300, 100));
        field.setContent(platform::fromCp1252(stream));
        QTextCursor c(field.document());
        c.setPosition(position);
        if (selectTo >= 0)
            c.setPosition(selectTo, QTextCursor::KeepAnchor);
        field.setTextCursor(c);
        field.FORMATNOTIFY();
        QCOMPARE(shell.reports.size(), 1);
        const FontState &r = shell.reports.first();
        QCOMPARE(r.NPTS, points);
        QCOMPARE(r.SFACE, face);
        QCOMPARE(r.LBOLD, styles.contains(u'B'));
        QCOMPARE(r.LITALIC, styles.contains(u'I'));
        QCOMPARE(r.LUNDERLINE, styles.contains(u'U'));
        QCOMPARE(QColor(r.NRED, r.NGREEN, r.NBLUE), colour);
        QCOMPARE(r.NALIGN, alignment);
    }

    void formatReportWithoutShell()
    {
        MULTIRICH field(nullptr, 4001, QRect(0, 0, 300, 100));
        field.setContent(QStringLiteral("x"));
        field.FORMATNOTIFY(); // nobody to tell: nothing happens
        QVERIFY(!fontStateHostHook());
    }

    // Typing does not report; an arrow key or a left click does.
    void reportTriggers()
    {
        FontStateRecorder shell;
        Owner editor;
        MULTIRICH field(&editor, 4001, QRect(0, 0, 300, 100), &editor);
        editor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&editor));
        field.setFocus();
        QTest::keyClicks(&field, QStringLiteral("Amen"));
        QCOMPARE(shell.reports.size(), 0);
        QCOMPARE(field.CTEXT, QStringLiteral("Ame")); // the text before the last key
        QTest::keyClick(&field, Qt::Key_Home);
        QTest::keyClick(&field, Qt::Key_Return);
        QCOMPARE(shell.reports.size(), 0);
        for (const Qt::Key key : {Qt::Key_Left, Qt::Key_Right, Qt::Key_Down, Qt::Key_Up})
            QTest::keyClick(&field, key);
        QCOMPARE(shell.reports.size(), 4);
        QTest::mouseClick(field.viewport(), Qt::LeftButton, {}, QPoint(10, 5));
        QCOMPARE(shell.reports.size(), 5);
    }

    // A press repaints the editor's objects (__REDRAW) whatever the button; a right
    // press sets the menu's items for the selection and the undo history.
    void pressAndMenuStates()
    {
        Owner editor;
        MULTIRICH field(&editor, 4001, QRect(0, 0, 300, 100), &editor);
        editor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&editor));
        field.setContent(QStringLiteral("Rest in peace"));
        BBTMENU *menu = field.CONTEXTMENU();

        QTest::mousePress(field.viewport(), Qt::RightButton, {}, QPoint(10, 5));
        QTest::mouseRelease(field.viewport(), Qt::RightButton, {}, QPoint(10, 5));
        if (menu->isVisible())
            menu->close();
        QCOMPARE(editor.calls, QStringList{QStringLiteral("__REDRAW")});
        QVERIFY(!menu->isItemEnabled(kMenuCut));
        QVERIFY(!menu->isItemEnabled(kMenuCopy));
        QVERIFY(!menu->isItemEnabled(kMenuDelete));
        QVERIFY(!menu->isItemEnabled(kMenuUndo));
        QVERIFY(menu->isItemEnabled(kMenuPaste));

        field.selectAll();
        QTest::keyClicks(&field, QStringLiteral("x"));
        field.selectAll();
        QTest::mousePress(field.viewport(), Qt::RightButton, {}, QPoint(4, 4));
        QTest::mouseRelease(field.viewport(), Qt::RightButton, {}, QPoint(4, 4));
        if (menu->isVisible())
            menu->close();
        QVERIFY(menu->isItemEnabled(kMenuCut));
        QVERIFY(menu->isItemEnabled(kMenuCopy));
        QVERIFY(menu->isItemEnabled(kMenuDelete));
        QVERIFY(menu->isItemEnabled(kMenuUndo));
        QCOMPARE(editor.calls.size(), 2);
        QTest::mouseClick(field.viewport(), Qt::LeftButton, {}, QPoint(4, 4));
        QCOMPARE(editor.calls.size(), 3);

        // A prayer window has no __REDRAW: nothing is sent, nothing breaks.
        PlainOwner prayer;
        MULTIRICH other(&prayer, 101, QRect(0, 0, 100, 50));
        QTest::mouseClick(other.viewport(), Qt::LeftButton, {}, QPoint(4, 4));
    }

    // The menu opens without a modal loop of its own, its states set.
    void contextMenuOpens()
    {
        Owner editor;
        MULTIRICH field(&editor, 4001, QRect(0, 0, 300, 100), &editor);
        editor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&editor));
        field.setContent(QStringLiteral("abc"));
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), field.mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(field.viewport(), &event);
        QVERIFY(field.CONTEXTMENU()->isVisible());
        QVERIFY(!field.CONTEXTMENU()->isItemEnabled(kMenuCopy));
        field.CONTEXTMENU()->close();
    }

    // Menu commands: UNDO and PASTE are the field's own; the rest go to the owner when
    // it has them, else the field cuts, copies, clears and selects itself.
    void commands()
    {
        Owner editor;
        MULTIRICH field(&editor, 4001, QRect(0, 0, 300, 100), &editor);
        field.setContent(QStringLiteral("Eternal rest"));
        field.CONTEXTMENU()->item(kMenuFont)->trigger();
        field.CONTEXTMENU()->item(kMenuSetBackground)->trigger();
        QCOMPARE(editor.calls, QStringList({QStringLiteral("SELECTFONT"), QStringLiteral("BGCOLOR")}));
        field.CONTEXTMENU()->item(kMenuLeft)->trigger(); // nobody has TEXTLEFT: dropped
        QCOMPARE(editor.calls.size(), 2);

        field.CONTEXTMENU()->item(kMenuSelectAll)->trigger();
        QCOMPARE(field.textCursor().selectedText(), QStringLiteral("Eternal rest"));
        field.CONTEXTMENU()->item(kMenuCopy)->trigger();
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("Eternal rest"));
        QTextCursor c(field.document());
        c.setPosition(0);
        c.setPosition(8, QTextCursor::KeepAnchor);
        field.setTextCursor(c);
        field.CONTEXTMENU()->item(kMenuCut)->trigger();
        QCOMPARE(field.toPlainText(), QStringLiteral("rest"));
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("Eternal "));
        field.selectAll();
        field.CONTEXTMENU()->item(kMenuDelete)->trigger();
        QCOMPARE(field.toPlainText(), QString());
        field.CONTEXTMENU()->item(kMenuUndo)->trigger(); // the field's own, though the owner has UNDO
        QCOMPARE(field.toPlainText(), QStringLiteral("rest"));
        QCOMPARE(editor.calls.size(), 2);
        field.moveCursor(QTextCursor::End);
        field.CONTEXTMENU()->item(kMenuPaste)->trigger();
        QCOMPARE(field.toPlainText(), QStringLiteral("restEternal "));
    }

    // ---- the field on the card

    void emptyFieldDrawsNothing()
    {
        MULTIRICH field(nullptr, 4001, QRect(0, 0, 100, 60));
        field.BACKGROUNDCOLOR(QColor(Qt::yellow));
        QImage image = paper(QSize(120, 80), 96);
        {
            QPainter p(&image);
            QVERIFY(!field.METARICH(p, QRect(10, 10, 100, 60)));
        }
        QCOMPARE(image, paper(QSize(120, 80), 96));
    }

    // With a background colour the box less 2 pixels at the sides and the top is
    // filled; the text lies in the box less 3 on the left, 4 on the right and 1 on top,
    // and only the lines that fit whole are drawn.
    void fieldOnCard()
    {
        MULTIRICH field(nullptr, 4001, QRect(0, 0, 100, 60));
        field.setContent(text(rtf("\\pard\\f0\\fs20 WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW\\par\r\n")));
        field.BACKGROUNDCOLOR(QColor(0, 255, 255));
        const QRect box(20, 30, 100, 60);
        QImage image = paper(QSize(140, 110), 96);
        {
            QPainter p(&image);
            QVERIFY(field.METARICH(p, box));
        }
        const QColor cyan(0, 255, 255);
        QCOMPARE(QColor(image.pixel(22, 32)), cyan);   // box less 2 at the left and top
        QCOMPARE(QColor(image.pixel(117, 89)), cyan);  // up to W - 2 and the bottom row
        QCOMPARE(QColor(image.pixel(21, 50)), QColor(Qt::white));
        QCOMPARE(QColor(image.pixel(118, 50)), QColor(Qt::white));
        QCOMPARE(QColor(image.pixel(50, 31)), QColor(Qt::white));
        QCOMPARE(QColor(image.pixel(50, 90)), QColor(Qt::white));
        // The text: inside the text area, wrapped, cut to the lines that fit.
        const QRect ink = inkBox(image);
        QVERIFY(ink.left() >= 23 && ink.left() <= 25);
        QVERIFY(ink.right() <= 116);
        QVERIFY(ink.top() >= 31);
        QVERIFY(ink.bottom() <= 89);
        // 60 - 1 pixels hold three lines of 10-point Arial; the rest of the Ws are not drawn.
        int rows = 0;
        bool inLine = false;
        for (int y = 31; y < 90; ++y) {
            const bool any = !inkBox(image, QRect(23, y, 94, 1)).isNull();
            rows += any && !inLine;
            inLine = any;
        }
        QCOMPARE(rows, 3);
    }

    // The field drawn on screen and into an image at 600 dpi lands in the same place:
    // the 600-dpi picture, scaled down, matches the screen's.
    void screenAndPrintAgree()
    {
        MULTIRICH field(nullptr, 4001, QRect(0, 0, 220, 150));
        field.setContent(text(kPrayer));
        const QSize card(260, 200);
        const QRect box(20, 25, 220, 150);

        CardWidget screen;
        screen.resize(card);
        screen.draw = [&](QPainter &p) { field.METARICH(p, box); };
        const QImage shown = screen.grab().toImage().convertToFormat(QImage::Format_RGB32);

        const double scale = 600 / 96.0;
        QImage printed = paper(QSize(int(card.width() * scale), int(card.height() * scale)), 600);
        {
            QPainter p(&printed);
            p.setRenderHint(QPainter::Antialiasing);
            p.setRenderHint(QPainter::TextAntialiasing);
            p.scale(scale, scale);
            QVERIFY(field.METARICH(p, box));
        }
        const QImage scaled = printed.scaled(card, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);

        const QRect a = inkBox(shown);
        const QRect b = inkBox(scaled);
        QVERIFY(!a.isNull());
        QVERIFY2(std::abs(a.left() - b.left()) <= 1 && std::abs(a.top() - b.top()) <= 1 && std::abs(a.right() - b.right()) <= 1
                     && std::abs(a.bottom() - b.bottom()) <= 1,
                 qPrintable(QStringLiteral("screen %1,%2-%3,%4 print %5,%6-%7,%8")
                                .arg(a.left()).arg(a.top()).arg(a.right()).arg(a.bottom())
                                .arg(b.left()).arg(b.top()).arg(b.right()).arg(b.bottom())));
        // Line by line: the same rows carry ink.
        for (int y = 0; y < card.height(); ++y) {
            const bool s = !inkBox(shown, QRect(0, y, card.width(), 1)).isNull();
            const int from = std::max(0, y - 1);
            const bool q = !inkBox(scaled, QRect(0, from, card.width(), std::min(card.height(), y + 2) - from)).isNull();
            if (s)
                QVERIFY2(q, qPrintable(QStringLiteral("row %1").arg(y)));
        }
        // And the grey levels agree on the whole.
        double difference = 0;
        for (int y = 0; y < card.height(); ++y)
            for (int x = 0; x < card.width(); ++x)
                difference += std::abs(qGray(shown.pixel(x, y)) - qGray(scaled.pixel(x, y)));
        const double mean = difference / (card.width() * card.height());
        QVERIFY2(mean < 6, qPrintable(QString::number(mean)));
    }

    // The live field shows its text where the card has it.
    void liveFieldMatchesCard_data()
    {
        QTest::addColumn<QByteArray>("stream");
        QTest::newRow("prayer") << kPrayer;
        QTest::newRow("tall empty first line") << rtf("\\pard\\qc\\li720\\f0\\fs60\\par\\fs20 Amen\\par\r\n");
        QTest::newRow("indented right first line") << rtf("\\pard\\qr\\ri1440\\f1\\fs24 In memory\\par\r\n\\pard\\fs20 of\\par\r\n");
    }
    void liveFieldMatchesCard()
    {
        QFETCH(QByteArray, stream);
        QWidget canvas;
        canvas.resize(300, 250);
        MULTIRICH field(&canvas, 4001, QRect(0, 0, 220, 150));
        field.setContent(text(stream));
        canvas.setFocusPolicy(Qt::StrongFocus);
        canvas.show();
        QVERIFY(QTest::qWaitForWindowExposed(&canvas));
        canvas.setFocus(); // no caret in the picture
        const QImage live = field.grab().toImage().convertToFormat(QImage::Format_RGB32);
        QImage card = paper(QSize(220, 150), 96);
        {
            QPainter p(&card);
            field.METARICH(p, QRect(0, 0, 220, 150));
        }
        const QRect inside(2, 2, 216, 146); // leave the sunken edge out
        const QRect a = inkBox(live, inside);
        const QRect b = inkBox(card, inside);
        QVERIFY(!a.isNull());
        QVERIFY2(std::abs(a.left() - b.left()) <= 1 && std::abs(a.top() - b.top()) <= 1 && std::abs(a.right() - b.right()) <= 1
                     && std::abs(a.bottom() - b.bottom()) <= 2,
                 qPrintable(QStringLiteral("live %1,%2-%3,%4 card %5,%6-%7,%8")
                                .arg(a.left()).arg(a.top()).arg(a.right()).arg(a.bottom())
                                .arg(b.left()).arg(b.top()).arg(b.right()).arg(b.bottom())));
        // Disabled on the card editor's canvas, it looks the same, not greyed.
        field.setContent(QStringLiteral("Plain text without colour"));
        const QRect client(1, 1, field.width() - 2, field.height() - 2); // inside the edge
        const QImage enabled = field.grab().toImage().copy(client);
        field.setEnabled(false);
        QCOMPARE(field.grab().toImage().copy(client), enabled);
    }

    // A card's field shows its text from the top and the left, as the card prints it,
    // whatever the user does in it: a line typed below its foot, the caret sent to the
    // end or a page down, the wheel, a selection dragged past its foot, a paragraph
    // indented past its right edge. The caret still goes there and the text takes what
    // is typed. A prayer window's field, made without a descriptor, follows the caret
    // as an edit does: a prayer is longer than its box.
    void viewStaysPut_data()
    {
        QTest::addColumn<QString>("move");
        QTest::addColumn<bool>("cardField");
        for (const char *move : {"type below", "ctrl end", "page down", "wheel", "drag", "wide indent"})
            QTest::newRow(qPrintable(QStringLiteral("card field, ") + QLatin1String(move))) << move << true;
        for (const char *move : {"type below", "ctrl end", "wheel", "wide indent"})
            QTest::newRow(qPrintable(QStringLiteral("prayer window, ") + QLatin1String(move))) << move << false;
    }
    void viewStaysPut()
    {
        QFETCH(QString, move);
        QFETCH(bool, cardField);
        QWidget canvas;
        canvas.resize(220, 120);
        Owner editor;
        const QRect box(10, 10, 160, 40); // two lines of 10-point Arial and a piece of a third
        MULTIRICH *field = nullptr;
        if (cardField) {
            const QString descriptor = QStringLiteral(".RTF").leftJustified(42, u' ') + QString(9, u' ')
                                       + QStringLiteral("   10   70  160   40") + QStringLiteral("L0000000R");
            field = MULTIRICH::fromDescriptor(&canvas, &editor, card::ObjectDescriptor(descriptor), 2, box);
        } else {
            field = new MULTIRICH(&canvas, 100, box, &canvas);
            field->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        }
        QVERIFY(field);
        const bool wide = move == QLatin1String("wide indent");
        if (move == QLatin1String("type below"))
            field->setContent(text(rtf("\\pard\\f0\\fs20 April 17, 1928\\par\r\nNovember 30, 2023\\par\r\n")));
        else if (wide)
            field->setContent(text(rtf("\\pard\\f0\\fs20 In loving memory\\par\r\n\\pard\\li4000 Amen\\par\r\n")));
        else
            field->setContent(text(rtf("\\pard\\f0\\fs20 One\\par\r\nTwo\\par\r\nThree\\par\r\nFour\\par\r\nFive\\par\r\n"
                                       "Six\\par\r\nSeven\\par\r\nEight\\par\r\n")));
        field->show();
        canvas.show();
        QVERIFY(QTest::qWaitForWindowActive(&canvas));
        field->setFocus();
        QCOMPARE(QApplication::focusWidget(), field);
        // The first line as shown before: it stays where it is, but where the caret is.
        const int firstLine = QFontMetrics(field->document()->defaultFont()).lineSpacing();
        const QRect firstRows(2, 1, field->width() - 4, firstLine);
        const QRect caretBefore = field->cursorRect().translated(field->viewport()->pos()).adjusted(-2, -2, 2, 2);
        const QImage before = field->grab().toImage().convertToFormat(QImage::Format_RGB32);

        QWidget *view = field->viewport();
        if (move == QLatin1String("type below")) {
            QTest::keyClick(field, Qt::Key_End, Qt::ControlModifier);
            QTest::keyClick(field, Qt::Key_Return);
            QTest::keyClicks(field, QStringLiteral("Rest in peace"));
        } else if (move == QLatin1String("ctrl end") || wide) {
            QTest::keyClick(field, Qt::Key_End, Qt::ControlModifier);
        } else if (move == QLatin1String("page down")) {
            QTest::keyClick(field, Qt::Key_PageDown);
        } else if (move == QLatin1String("wheel")) {
            const QPointF at(20, 10);
            QWheelEvent wheel(at, view->mapToGlobal(at), QPoint(), QPoint(0, -360), Qt::NoButton, Qt::NoModifier,
                              Qt::NoScrollPhase, false);
            QApplication::sendEvent(view, &wheel);
        } else if (move == QLatin1String("drag")) {
            QTest::mousePress(view, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
            for (const int y : {20, view->height() + 10, view->height() + 60}) {
                const QPointF at(60, y);
                QMouseEvent drag(QEvent::MouseMove, at, view->mapToGlobal(at), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
                QApplication::sendEvent(view, &drag);
            }
            QTest::mouseRelease(view, Qt::LeftButton, Qt::NoModifier, QPoint(60, view->height() + 60));
        }
        QCoreApplication::processEvents();

        if (move == QLatin1String("type below"))
            QVERIFY(field->toPlainText().endsWith(QStringLiteral("November 30, 2023\nRest in peace")));
        if (move == QLatin1String("drag")) {
            QVERIFY(field->textCursor().hasSelection());
            // The selection colours what it covers; the text beneath is compared.
            QTextCursor caret = field->textCursor();
            caret.clearSelection();
            field->setTextCursor(caret);
        }
        if (move == QLatin1String("page down"))
            QVERIFY(field->textCursor().blockNumber() > 0);
        else if (move != QLatin1String("wheel") && move != QLatin1String("drag"))
            QVERIFY(field->textCursor().atEnd());
        QScrollBar *bar = wide ? field->horizontalScrollBar() : field->verticalScrollBar();
        if (!cardField) {
            QVERIFY2(bar->value() > 0, "a prayer window's text follows the caret");
            return;
        }
        const QRect caretAfter = field->cursorRect().translated(field->viewport()->pos()).adjusted(-2, -2, 2, 2);
        const QImage after = field->grab().toImage().convertToFormat(QImage::Format_RGB32);
        int different = 0;
        for (int y = firstRows.top(); y <= firstRows.bottom(); ++y)
            for (int x = firstRows.left(); x <= firstRows.right(); ++x) {
                if (caretBefore.contains(x, y) || caretAfter.contains(x, y))
                    continue;
                different += before.pixel(x, y) != after.pixel(x, y);
            }
        QVERIFY2(different == 0, qPrintable(QStringLiteral("%1 pixels of the first line moved").arg(different)));
        QCOMPARE(field->verticalScrollBar()->value(), 0);
        QCOMPARE(field->horizontalScrollBar()->value(), 0);
    }

    // Without a background colour a transparent field lets the card show through.
    void transparentField()
    {
        QWidget canvas;
        canvas.resize(200, 120);
        canvas.setAutoFillBackground(true);
        QPalette p = canvas.palette();
        p.setColor(QPalette::Window, QColor(255, 0, 255));
        canvas.setPalette(p);
        MULTIRICH field(&canvas, 4001, QRect(10, 10, 150, 80));
        field.SETEXSTYLE(WS_EX_TRANSPARENT, true);
        canvas.show();
        QVERIFY(QTest::qWaitForWindowExposed(&canvas));
        QImage seen = canvas.grab().toImage();
        QCOMPARE(QColor(seen.pixel(80, 50)), QColor(255, 0, 255));
        field.BACKGROUNDCOLOR(QColor(0, 255, 0));
        seen = canvas.grab().toImage();
        QCOMPARE(QColor(seen.pixel(80, 50)), QColor(0, 255, 0));
        field.BACKGROUNDCOLOR(std::nullopt);
        field.SETEXSTYLE(WS_EX_TRANSPARENT, false);
        seen = canvas.grab().toImage();
        QCOMPARE(QColor(seen.pixel(80, 50)), QColor(Qt::white));
    }
};

QTEST_MAIN(TestRichText)
#include "test_richtext.moc"
