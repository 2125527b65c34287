// Formatting a rich-text field of the card editor: alignment, bold, italic, underline
// and colour from the toolbar and the field's menu, the font dialog, the field's
// background colour and the format a new field starts with. Each on a real editor over
// real tables, with the field's RTF saved and read back from the layout record.
#include "platform/gui/ModalDialog.h"
#include "support_card.h"
#include "support_editor.h"
#include "support_opened.h"

#include "card/ObjectDescriptor.h"
#include "data/Layouts.h"
#include "platform/gui/ModalDialog.h"
#include "objects/FontSpec.h"
#include "objects/MultiRich.h"
#include "platform/gui/CommandTable.h"
#include "platform/rtf/Rtf.h"
#include "platform/runtime/Codepage.h"
#include "tools/NewGetFont.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QPushButton>
#include <QTextBlock>
#include <QTextDocument>
#include <QtTest>

#include <functional>
#include <memory>
#include <optional>

using namespace testsupport;
using editor::VELLORAS;
using objects::MULTIRICH;

namespace {

QString blanks(int n) { return QString(n, QLatin1Char(' ')); }

// Two paragraphs: "Requiem" Times New Roman 14 red and "aeternam" Arial 10 blue,
// centred; then "dona eis" Arial 11.5 blue, right-aligned.
const QString kVerses = QStringLiteral(
    "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fnil Arial;}{\\f1\\fnil Times New Roman;}}\r\n"
    "{\\colortbl ;\\red200\\green0\\blue0;\\red0\\green0\\blue200;}\r\n"
    "\\viewkind4\\uc1\\pard\\qc\\f1\\fs28\\cf1 Requiem \\f0\\fs20\\cf2 aeternam\\par\r\n"
    "\\pard\\qr\\fs23 dona eis\\par\r\n}\r\n");
constexpr int kRequiem = 0;  // "Requiem" 0..7
constexpr int kAeternam = 8; // "aeternam" 8..16
constexpr int kDona = 17;    // "dona" 17..21
const QString kRequiemFormat = QStringLiteral("Times New Roman|14|-|-|-|#c80000");
const QString kAeternamFormat = QStringLiteral("Arial|10|-|-|-|#0000c8");

// The character at the position: face, size, bold, italic, underline, colour.
QString describe(QTextDocument &doc, int position)
{
    QTextCursor at(&doc);
    at.setPosition(position + 1);
    const QTextCharFormat f = at.charFormat();
    const QString colour = f.foreground().style() == Qt::NoBrush ? QStringLiteral("none") : f.foreground().color().name();
    return QStringList{f.fontFamilies().toStringList().value(0), QString::number(f.fontPointSize()),
                       f.fontWeight() > QFont::Medium ? QStringLiteral("B") : QStringLiteral("-"),
                       f.fontItalic() ? QStringLiteral("I") : QStringLiteral("-"),
                       f.fontUnderline() ? QStringLiteral("U") : QStringLiteral("-"), colour}
        .join(QLatin1Char('|'));
}

// Each paragraph's alignment: L, R, C or J.
QString alignments(const QTextDocument &doc)
{
    QString letters;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        const Qt::Alignment a = b.blockFormat().alignment() & Qt::AlignHorizontal_Mask;
        letters += a & Qt::AlignJustify ? u'J' : a & Qt::AlignHCenter ? u'C' : a & (Qt::AlignRight | Qt::AlignTrailing) ? u'R' : u'L';
    }
    // The document's last, empty paragraph after the final \par is no paragraph of the text.
    if (doc.lastBlock().text().isEmpty() && letters.size() > 1)
        letters.chop(1);
    return letters;
}

// The rich text of slot 1 of a layout record, read as the field reads it.
struct SavedField
{
    QTextDocument doc;
    QString descriptor;
    explicit SavedField(const QString &layout)
    {
        const StoredLayout stored = readLayout(QStringLiteral("PC01"), layout);
        descriptor = stored.descriptors.value(0);
        platform::rtf::readRtf(platform::toCp1252(stored.contents.value(0)), doc);
    }
};

// Answers the colour dialogs: with the colour, or Cancel when it is invalid. Notes
// whether the toolbar's colour button was enabled while it was open.
struct ColourScript
{
    explicit ColourScript(TestHost &h) : host(h) {}
    TestHost &host;
    QColor answer;
    int asked = 0;
    std::optional<bool> buttonEnabled;
    platform::ScopedHook<objects::ColourDialogHandler> hook{objects::colourDialogHook(),
                                                           [this](const QColor &, QWidget *) -> std::optional<QColor> {
                                                               ++asked;
                                                               buttonEnabled = host.isToolbarItemEnabled(editor::IDT_FONTCOLOR);
                                                               if (!answer.isValid())
                                                                   return std::nullopt;
                                                               return answer;
                                                           }};
};

// Works the font dialog with the action; the dialog is left open (cancelled) when the
// action does not end it. Other dialogs go to the driver that was there before.
struct FontDialogScript
{
    std::function<void(tools::NEWGETFONT &)> action;
    int shown = 0;
    int startSize = -1;      // NSIZE as the dialog opened
    QString startSizeBox;    // what its size box showed
    platform::ScopedHook<platform::gui::DialogDriver> hook{platform::gui::dialogDriverHook(), [this](QDialog &d) {
                                                        auto *font = qobject_cast<tools::NEWGETFONT *>(&d);
                                                        if (!font) {
                                                            if (hook.previous())
                                                                hook.previous()(d);
                                                            return;
                                                        }
                                                        ++shown;
                                                        startSize = font->NSIZE;
                                                        startSizeBox = font->SINGLELINEEDIT2->text();
                                                        if (action)
                                                            action(*font);
                                                    }};
};

// A formatting button as the toolbar last showed it; none when it was never shown.
std::optional<bool> shown(const TestHost &host, int id)
{
    const auto it = host.pressed.find(id);
    return it == host.pressed.end() ? std::nullopt : std::optional<bool>(it->second);
}

int rowOf(const QListWidget *list, const QString &entry)
{
    for (int i = 0; i < list->count(); ++i) {
        if (list->item(i)->text().trimmed() == entry)
            return i;
    }
    return -1;
}

// A card of format PC01 with the verses in a rich-text field (slot 1) and a picture
// (slot 2), open in an editor in text mode with the field selected.
struct VersesCard
{
    EditorFolder folder;
    DialogScript dialogs;
    OpenedEditor opened;
    TestHost &host = opened.host;
    BoxScript &boxes = opened.boxes;
    VELLORAS *e = nullptr;
    MULTIRICH *field = nullptr;
    // Another workstation's lock on the layout: the editor opens a view-only copy.
    std::unique_ptr<data::LAYOUTS> elsewhere;

    // Opened in text mode with the field taking the keyboard (focused), or with the focus
    // gone elsewhere, so that no field is selected.
    bool open(const QString &fill = blanks(9), const QString &content = kVerses, bool focused = true)
    {
        const QString picture = writePicture(folder.path(QStringLiteral("p.bmp")), solidPicture(8, 8, qRgb(0, 120, 0)));
        addLayout(QStringLiteral("PC01"), QStringLiteral("Verses"), QStringLiteral("2024010110:00:00"),
                  {{1, richDescriptor(10, 100, 220, 150, fill), content},
                   {2, imageDescriptor(10, 20, 40, 40, QLatin1Char('O')), picture}});
        if (elsewhere) {
            if (!elsewhere->locateLayout(QStringLiteral("PC01"), QStringLiteral("Verses")) || !elsewhere->RLOCK())
                return false;
            boxes.answer(QStringLiteral("Network lock unattainable"), {platform::BOXREPLYCANCEL});
        }
        opened.showArea(QSize(600, 700));
        e = opened.open(QStringLiteral("PC01"), QStringLiteral("Verses"));
        if (!e || e->LVIEWONLY() != bool(elsewhere))
            return false;
        if (elsewhere) // a view-only copy stays as printed
            return (field = dynamic_cast<MULTIRICH *>(e->ALAYOUT()[1].control())) != nullptr;
        e->EDITFORM();
        field = dynamic_cast<MULTIRICH *>(e->ALAYOUT()[1].control());
        if (!field)
            return false;
        if (focused)
            e->EDITFOCUSCHANGE(field, true);
        e->document().saved();
        return true;
    }

    // Selects from..to in the field; to -1 puts the caret at from.
    void select(int from, int to)
    {
        QTextCursor c(field->document());
        c.setPosition(from);
        if (to >= 0)
            c.setPosition(to, QTextCursor::KeepAnchor);
        field->setTextCursor(c);
    }

    bool save(const QString &name)
    {
        dialogs.saveNames = {name};
        return e->SAVE();
    }
};

// Where the editor's command table and the toolbar as the editor set it differ: each
// toolbar item must have its row, enabled exactly when the item is on, and each
// formatting row checked exactly when its item shows pressed. Empty when they agree.
QString tableAgainstToolbar(const platform::gui::CommandTable &table, const TestHost &host)
{
    QStringList differences;
    for (int id : {editor::IDT_SELECTFONT, editor::IDT_TEXTLEFT, editor::IDT_TEXTCENTER, editor::IDT_TEXTRIGHT,
                   editor::IDT_TEXTJUSTIFY, editor::IDT_SAVE, editor::IDT_PRINTIT, editor::IDT_SELECTPRAYER,
                   editor::IDT_EDITLAYOUT, editor::IDT_EDITFORM, editor::IDT_FORMVIEW, editor::IDT_EDITBACK,
                   editor::IDT_FONTBOLD, editor::IDT_FONTITALIC, editor::IDT_FONTUNDERLINE, editor::IDT_FONTCOLOR}) {
        const platform::gui::Command *row = table.findId(id);
        if (!row) {
            differences << QStringLiteral("%1 has no row").arg(id);
            continue;
        }
        if (table.isEnabled(row->name) != host.isToolbarItemEnabled(id))
            differences << QStringLiteral("%1 enabled %2").arg(row->name).arg(table.isEnabled(row->name));
        const auto pressed = host.pressed.find(id);
        if (table.isChecked(row->name) != (pressed != host.pressed.end() && pressed->second))
            differences << QStringLiteral("%1 checked %2").arg(row->name).arg(table.isChecked(row->name));
    }
    return differences.join(QStringLiteral(", "));
}

const QList<int> kFormatButtons{editor::IDT_TEXTLEFT,  editor::IDT_TEXTCENTER, editor::IDT_TEXTRIGHT,
                                editor::IDT_TEXTJUSTIFY, editor::IDT_FONTBOLD, editor::IDT_FONTITALIC,
                                editor::IDT_FONTUNDERLINE};

} // namespace

class TestRichCommands : public QObject
{
    Q_OBJECT

private slots:
    // Each toolbar and menu command on a selection: the text's format and paragraph
    // alignment afterwards, the buttons the toolbar shows pressed, the layout marked
    // changed, and the same format in the RTF the saved layout holds.
    void commands_data()
    {
        QTest::addColumn<QString>("commands"); // run in turn, separated by blanks
        QTest::addColumn<bool>("byMenu");      // through the field's context menu
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to"); // -1: the caret at from
        QTest::addColumn<QString>("requiem");
        QTest::addColumn<QString>("aeternam");
        QTest::addColumn<QString>("aligned");
        QTest::addColumn<QList<int>>("pressed");

        const QString boldRequiem = QStringLiteral("Times New Roman|14|B|-|-|#c80000");
        QTest::newRow("left") << "TEXTLEFT" << false << 0 << 16 << kRequiemFormat << kAeternamFormat << "LR"
                              << QList<int>{editor::IDT_TEXTLEFT};
        QTest::newRow("centre from the menu, caret in the second paragraph")
            << "TEXTCENTER" << true << kDona + 2 << -1 << kRequiemFormat << kAeternamFormat << "CC"
            << QList<int>{editor::IDT_TEXTCENTER};
        QTest::newRow("right over both paragraphs") << "TEXTRIGHT" << false << 3 << kDona + 3 << kRequiemFormat
                                                    << kAeternamFormat << "RR" << QList<int>{editor::IDT_TEXTRIGHT};
        QTest::newRow("justify from the menu") << "TEXTJUSTIFY" << true << 0 << 3 << kRequiemFormat << kAeternamFormat
                                               << "JR" << QList<int>{editor::IDT_TEXTJUSTIFY};
        QTest::newRow("centre, then right") << "TEXTCENTER TEXTRIGHT" << false << 2 << -1 << kRequiemFormat
                                            << kAeternamFormat << "RR" << QList<int>{editor::IDT_TEXTRIGHT};
        QTest::newRow("justify, then left") << "TEXTJUSTIFY TEXTLEFT" << false << 2 << -1 << kRequiemFormat
                                            << kAeternamFormat << "LR" << QList<int>{editor::IDT_TEXTLEFT};
        QTest::newRow("bold") << "FONTBOLD" << false << kRequiem << 7 << boldRequiem << kAeternamFormat << "CR"
                              << QList<int>{editor::IDT_FONTBOLD};
        QTest::newRow("bold on the word at the caret") << "FONTBOLD" << false << kAeternam + 3 << -1 << kRequiemFormat
                                                       << "Arial|10|B|-|-|#0000c8" << "CR"
                                                       << QList<int>{editor::IDT_FONTBOLD};
        QTest::newRow("bold twice") << "FONTBOLD FONTBOLD" << false << 0 << 16 << kRequiemFormat << kAeternamFormat
                                    << "CR" << QList<int>{};
        QTest::newRow("italic") << "FONTITALIC" << false << kAeternam << 16 << kRequiemFormat << "Arial|10|-|I|-|#0000c8"
                                << "CR" << QList<int>{editor::IDT_FONTITALIC};
        QTest::newRow("underline") << "FONTUNDERLINE" << false << 0 << 16 << "Times New Roman|14|-|-|U|#c80000"
                                   << "Arial|10|-|-|U|#0000c8" << "CR" << QList<int>{editor::IDT_FONTUNDERLINE};
        QTest::newRow("bold and italic") << "FONTBOLD FONTITALIC" << false << 0 << 16
                                         << "Times New Roman|14|B|I|-|#c80000" << "Arial|10|B|I|-|#0000c8" << "CR"
                                         << QList<int>{editor::IDT_FONTBOLD, editor::IDT_FONTITALIC};
        QTest::newRow("colour") << "FONTCOLOR" << false << 0 << 16 << "Times New Roman|14|-|-|-|#008000"
                                << "Arial|10|-|-|-|#008000" << "CR" << QList<int>{};
    }
    void commands()
    {
        QFETCH(QString, commands);
        QFETCH(bool, byMenu);
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(QString, requiem);
        QFETCH(QString, aeternam);
        QFETCH(QString, aligned);
        QFETCH(QList<int>, pressed);
        VersesCard card;
        ColourScript colours(card.host);
        colours.answer = QColor(0, 128, 0);
        QVERIFY(card.open());
        card.select(from, to);

        for (const QString &command : commands.split(QLatin1Char(' '))) {
            if (byMenu)
                card.field->runCommand(command);
            else
                QVERIFY(platform::gui::runCommand(card.e, command));
        }

        QCOMPARE(describe(*card.field->document(), kRequiem), requiem);
        QCOMPARE(describe(*card.field->document(), kAeternam), aeternam);
        QCOMPARE(alignments(*card.field->document()), aligned);
        for (int id : kFormatButtons)
            QCOMPARE(shown(card.host, id).value_or(false), pressed.contains(id));
        // The colour button is off only while its dialog is open.
        QCOMPARE(colours.buttonEnabled == std::optional<bool>(false), commands.contains(QLatin1String("FONTCOLOR")));
        QVERIFY(card.host.isToolbarItemEnabled(editor::IDT_FONTCOLOR));
        QVERIFY(card.e->LCHANGE());

        QVERIFY(card.save(QStringLiteral("Verses 2")));
        QVERIFY(!card.e->LCHANGE());
        SavedField saved(QStringLiteral("Verses 2"));
        QCOMPARE(describe(saved.doc, kRequiem), requiem);
        QCOMPARE(describe(saved.doc, kAeternam), aeternam);
        QCOMPARE(alignments(saved.doc), aligned);
    }

    // The editor's command table shows the toolbar as the editor sets it, in every mode
    // and after the formatting commands run through it (the colour dialog's item also
    // while the dialog is open); in text mode the commands reach the selected text, in
    // the other modes it stays as it was.
    void tableShowsTheToolbar_data()
    {
        QTest::addColumn<QString>("mode"); // select, text, preview, view-only
        QTest::addColumn<QString>("commands");
        QTest::addColumn<QString>("requiem"); // its format afterwards
        const QString boldRequiem = QStringLiteral("Times New Roman|14|B|-|-|#c80000");
        for (const char *mode : {"select", "text", "preview", "view-only"}) {
            const bool text = QByteArray(mode) == "text";
            const QByteArray m(mode);
            QTest::newRow((m + ", as opened").constData()) << mode << "" << kRequiemFormat;
            QTest::newRow((m + ", bold").constData()) << mode << "FONTBOLD" << (text ? boldRequiem : kRequiemFormat);
            QTest::newRow((m + ", italic, underline, right").constData())
                << mode << "FONTITALIC FONTUNDERLINE TEXTRIGHT"
                << (text ? QStringLiteral("Times New Roman|14|-|I|U|#c80000") : kRequiemFormat);
            QTest::newRow((m + ", centre, justify").constData()) << mode << "TEXTCENTER TEXTJUSTIFY" << kRequiemFormat;
            QTest::newRow((m + ", colour").constData())
                << mode << "FONTCOLOR" << (text ? QStringLiteral("Times New Roman|14|-|-|-|#008000") : kRequiemFormat);
        }
    }
    void tableShowsTheToolbar()
    {
        QFETCH(QString, mode);
        QFETCH(QString, commands);
        QFETCH(QString, requiem);
        VersesCard card;
        if (mode == QLatin1String("view-only"))
            card.elsewhere = std::make_unique<data::LAYOUTS>();
        ColourScript colours(card.host);
        colours.answer = QColor(0, 128, 0);
        QString whileOpen = QStringLiteral("(no dialog)");
        const platform::ScopedHook<objects::ColourDialogHandler> dialog(
            objects::colourDialogHook(), [&](const QColor &start, QWidget *owner) {
                whileOpen = tableAgainstToolbar(card.e->commandTable(), card.host);
                return dialog.previous()(start, owner);
            });
        QVERIFY(card.open());
        if (mode == QLatin1String("select"))
            card.e->EDITLAYOUT();
        else if (mode == QLatin1String("preview"))
            card.e->FORMVIEW();
        card.select(0, 7);
        const platform::gui::CommandTable &table = card.e->commandTable();
        QCOMPARE(tableAgainstToolbar(table, card.host), QString());

        // Outside text mode the formatting rows are off and run from nowhere.
        for (const QString &command : commands.split(QLatin1Char(' '), Qt::SkipEmptyParts))
            QCOMPARE(table.run(command), mode == QLatin1String("text"));

        QCOMPARE(tableAgainstToolbar(table, card.host), QString());
        if (commands.contains(QLatin1String("FONTCOLOR")) && mode == QLatin1String("text")) {
            QCOMPARE(whileOpen, QString());
            QCOMPARE(colours.buttonEnabled, std::optional<bool>(false));
        } else {
            QCOMPARE(whileOpen, QStringLiteral("(no dialog)"));
        }
        QCOMPARE(describe(*card.field->document(), kRequiem), requiem);
        QCOMPARE(card.e->LCHANGE(), mode == QLatin1String("text") && !commands.isEmpty());
    }

    // Without a rich-text field selected in text mode the text and the layout stay as
    // they are; the toolbar still shows the command: an alignment button pressed,
    // justify with none of the four, bold turned over. The colour dialogs still open.
    void commandsWithoutField_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("selected"); // "image", "none", "field in select mode"
        QTest::addColumn<int>("align");        // NALIGN afterwards; 3 before
        QTest::addColumn<bool>("bold");        // LBOLD afterwards; off before
        QTest::addColumn<int>("colourDialogs");
        QTest::addColumn<bool>("runs");

        for (const char *selected : {"image", "none", "field in select mode"}) {
            const QByteArray s(selected);
            // In select mode the formatting rows are off: the key runs nothing there.
            const bool on = s != "field in select mode";
            QTest::newRow(("left, " + s).constData()) << "TEXTLEFT" << selected << (on ? 1 : 3) << false << 0 << on;
            QTest::newRow(("justify, " + s).constData()) << "TEXTJUSTIFY" << selected << (on ? 0 : 3) << false << 0 << on;
            QTest::newRow(("bold, " + s).constData()) << "FONTBOLD" << selected << 3 << on << 0 << on;
            QTest::newRow(("colour, " + s).constData()) << "FONTCOLOR" << selected << 3 << false << (on ? 1 : 0) << on;
            QTest::newRow(("font dialog, " + s).constData()) << "SELECTFONT" << selected << 3 << false << 0 << on;
            QTest::newRow(("background, " + s).constData()) << "BGCOLOR" << selected << 3 << false << 1 << true;
            QTest::newRow(("no background, " + s).constData()) << "BGCOLORCLEAR" << selected << 3 << false << 0 << true;
        }
    }
    void commandsWithoutField()
    {
        QFETCH(QString, command);
        QFETCH(QString, selected);
        QFETCH(int, align);
        QFETCH(bool, bold);
        QFETCH(int, colourDialogs);
        QFETCH(bool, runs);
        VersesCard card;
        ColourScript colours(card.host);
        colours.answer = QColor(0, 128, 0);
        FontDialogScript fonts;
        QVERIFY(card.open(QStringLiteral("200200200"), kVerses, selected != QLatin1String("none")));
        card.select(0, 16);
        if (selected == QLatin1String("image")) {
            QVERIFY(selectObject(*card.e, card.e->ALAYOUT()[2].control()));
        } else if (selected == QLatin1String("none")) {
            QVERIFY(!card.e->OSELEDIT());
        } else {
            card.e->EDITLAYOUT();
            QVERIFY(selectObject(*card.e, card.field));
        }
        card.host.font.NALIGN = 3;
        const QString content = card.field->content();
        const QString descriptor = card.e->ALAYOUT()[1].descriptor.text();

        QCOMPARE(platform::gui::runCommand(card.e, command), runs);

        QCOMPARE(card.field->content(), content);
        QCOMPARE(card.e->ALAYOUT()[1].descriptor.text(), descriptor);
        QCOMPARE(card.field->BACKGROUNDCOLOR(), std::optional<QColor>(QColor(200, 200, 200)));
        QVERIFY(!card.e->LCHANGE());
        QCOMPARE(card.host.font.NALIGN, align);
        QCOMPARE(card.host.font.LBOLD, bold);
        QCOMPARE(colours.asked, colourDialogs);
        QCOMPARE(fonts.shown, 0);
        if (command == QLatin1String("TEXTJUSTIFY") && runs) {
            for (int id : {editor::IDT_TEXTLEFT, editor::IDT_TEXTCENTER, editor::IDT_TEXTRIGHT, editor::IDT_TEXTJUSTIFY})
                QCOMPARE(shown(card.host, id), std::optional<bool>(false));
        }
    }

    // A toolbar attribute (the face and size boxes, the toggles, the colour) reaches the
    // selection alone: struck-out and raised text stay so, and the layout is marked
    // changed. A code of no attribute changes nothing.
    void oneAttributeAtATime_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("requiem"); // after the change; aeternam is not selected
        QTest::newRow("face") << 1 << "Courier New|14|-|-|-|#c80000";
        QTest::newRow("size") << 2 << "Times New Roman|18|-|-|-|#c80000";
        QTest::newRow("colour") << 3 << "Times New Roman|14|-|-|-|#006400";
        QTest::newRow("bold") << 4 << "Times New Roman|14|B|-|-|#c80000";
        QTest::newRow("italic") << 5 << "Times New Roman|14|-|I|-|#c80000";
        QTest::newRow("underline") << 6 << "Times New Roman|14|-|-|U|#c80000";
        QTest::newRow("no attribute") << 7 << kRequiemFormat;
    }
    void oneAttributeAtATime()
    {
        QFETCH(int, code);
        QFETCH(QString, requiem);
        VersesCard card;
        QVERIFY(card.open());
        // "iem" struck out and raised, "Req" plain.
        QTextCursor part(card.field->document());
        part.setPosition(4);
        part.setPosition(7, QTextCursor::KeepAnchor);
        QTextCharFormat raised;
        raised.setFontStrikeOut(true);
        raised.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
        part.mergeCharFormat(raised);
        card.e->document().saved();
        card.select(kRequiem, 7);
        objects::FontState &font = card.host.font;
        font.SFACE = QStringLiteral("Courier New");
        font.NPTS = 18;
        font.NGREEN = 100;
        font.LBOLD = font.LITALIC = font.LUNDERLINE = true;

        card.e->RTFSETFONT(card.field, code);

        QCOMPARE(describe(*card.field->document(), kRequiem), requiem);
        QCOMPARE(describe(*card.field->document(), kAeternam), kAeternamFormat);
        for (int i = 0; i < 7; ++i) {
            QTextCursor at(card.field->document());
            at.setPosition(i + 1);
            QCOMPARE(at.charFormat().fontStrikeOut(), i >= 4);
            QCOMPARE(at.charFormat().verticalAlignment() == QTextCharFormat::AlignSuperScript, i >= 4);
        }
        QCOMPARE(card.e->LCHANGE(), code != 7);
    }

    // The font dialog starts at the selection's first character; only what the user
    // changed in it reaches the text, so both words keep the rest of their own format;
    // the toolbar shows everything the dialog showed. The saved RTF has it too.
    void fontDialog_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("requiem");
        QTest::addColumn<QString>("aeternam");
        QTest::addColumn<bool>("changed");
        QTest::addColumn<int>("points"); // the toolbar's size afterwards
        QTest::addColumn<bool>("bold");  // the toolbar's bold afterwards

        QTest::newRow("size") << "size 20" << "Times New Roman|20|-|-|-|#c80000" << "Arial|20|-|-|-|#0000c8" << true
                              << 20 << false;
        QTest::newRow("size typed") << "type 19" << "Times New Roman|19|-|-|-|#c80000" << "Arial|19|-|-|-|#0000c8"
                                    << true << 19 << false;
        QTest::newRow("style") << "style Bold" << "Times New Roman|14|B|-|-|#c80000" << "Arial|10|B|-|-|#0000c8" << true
                               << 14 << true;
        QTest::newRow("underline") << "underline" << "Times New Roman|14|-|-|U|#c80000" << "Arial|10|-|-|U|#0000c8"
                                   << true << 14 << false;
        QTest::newRow("colour") << "colour" << "Times New Roman|14|-|-|-|#008000" << "Arial|10|-|-|-|#008000" << true
                                << 14 << false;
        QTest::newRow("OK without a change") << "ok" << kRequiemFormat << kAeternamFormat << false << 14 << false;
        QTest::newRow("cancel") << "cancel" << kRequiemFormat << kAeternamFormat << false << 0 << false;
    }
    void fontDialog()
    {
        QFETCH(QString, action);
        QFETCH(QString, requiem);
        QFETCH(QString, aeternam);
        QFETCH(bool, changed);
        QFETCH(int, points);
        QFETCH(bool, bold);
        VersesCard card;
        ColourScript colours(card.host);
        colours.answer = QColor(0, 128, 0);
        FontDialogScript fonts;
        fonts.action = [&action](tools::NEWGETFONT &d) {
            const QString what = action.section(QLatin1Char(' '), 0, 0);
            const QString value = action.section(QLatin1Char(' '), 1);
            if (what == QLatin1String("size"))
                d.LISTBOX2->setCurrentRow(rowOf(d.LISTBOX2, value));
            else if (what == QLatin1String("type"))
                QTest::keyClicks(d.SINGLELINEEDIT2, QStringLiteral("\b\b") + value);
            else if (what == QLatin1String("style"))
                d.LISTBOX3->setCurrentRow(rowOf(d.LISTBOX3, value));
            else if (what == QLatin1String("underline"))
                d.CHECKBOX1->click();
            else if (what == QLatin1String("colour"))
                d.PUSHBUTTON1->click();
            (what == QLatin1String("cancel") ? d.PUSHBUTTON3 : d.PUSHBUTTON2)->click();
        };
        QVERIFY(card.open());
        card.select(0, 16);
        const QString content = card.field->content();

        QVERIFY(platform::gui::runCommand(card.e, QStringLiteral("SELECTFONT")));

        QCOMPARE(fonts.shown, 1);
        QCOMPARE(fonts.startSize, 14);
        QCOMPARE(describe(*card.field->document(), kRequiem), requiem);
        QCOMPARE(describe(*card.field->document(), kAeternam), aeternam);
        QCOMPARE(card.e->LCHANGE(), changed);
        QCOMPARE(card.field->content() != content, changed);
        QCOMPARE(card.host.font.NPTS, points);
        QCOMPARE(card.host.font.LBOLD, bold);
        QCOMPARE(shown(card.host, editor::IDT_FONTBOLD).value_or(false), bold);
        if (points) // the dialog was confirmed: the toolbar shows its face
            QCOMPARE(card.host.font.SFACE, QStringLiteral("Times New Roman"));

        QVERIFY(card.save(QStringLiteral("Verses 2")));
        SavedField saved(QStringLiteral("Verses 2"));
        QCOMPARE(describe(saved.doc, kRequiem), requiem);
        QCOMPARE(describe(saved.doc, kAeternam), aeternam);
    }

    // A face chosen in the font dialog goes to both words, which keep their sizes and
    // colours.
    void fontDialogFace()
    {
        VersesCard card;
        FontDialogScript fonts;
        QString chosen;
        fonts.action = [&chosen](tools::NEWGETFONT &d) {
            for (int i = 0; i < d.LISTBOX1->count() && chosen.isEmpty(); ++i) {
                const QString face = d.LISTBOX1->item(i)->text().trimmed();
                if (face != QLatin1String("Arial") && face != QLatin1String("Times New Roman")) {
                    d.LISTBOX1->setCurrentRow(i);
                    chosen = face;
                }
            }
            d.PUSHBUTTON2->click();
        };
        QVERIFY(card.open());
        card.select(0, 16);
        card.e->SELECTFONT();
        QVERIFY(!chosen.isEmpty());
        QCOMPARE(describe(*card.field->document(), kRequiem), chosen + QStringLiteral("|14|-|-|-|#c80000"));
        QCOMPARE(describe(*card.field->document(), kAeternam), chosen + QStringLiteral("|10|-|-|-|#0000c8"));
        QCOMPARE(card.host.font.SFACE, chosen);
        QVERIFY(card.e->LCHANGE());
    }

    // A selection of 11.5 points opens the dialog at 11; a colour chosen there leaves the
    // size at 11.5, also in the saved RTF.
    void fontDialogHalfPoints()
    {
        VersesCard card;
        ColourScript colours(card.host);
        colours.answer = QColor(0, 128, 0);
        FontDialogScript fonts;
        fonts.action = [](tools::NEWGETFONT &d) {
            d.PUSHBUTTON1->click();
            d.PUSHBUTTON2->click();
        };
        QVERIFY(card.open());
        card.select(kDona, kDona + 4);
        card.e->SELECTFONT();
        QCOMPARE(fonts.startSize, 11);
        QCOMPARE(fonts.startSizeBox, QStringLiteral("11"));
        QCOMPARE(describe(*card.field->document(), kDona), QStringLiteral("Arial|11.5|-|-|-|#008000"));
        QCOMPARE(describe(*card.field->document(), kDona + 5), QStringLiteral("Arial|11.5|-|-|-|#0000c8"));
        QCOMPARE(card.host.font.NPTS, 11);
        QVERIFY(card.save(QStringLiteral("Verses 2")));
        SavedField saved(QStringLiteral("Verses 2"));
        QCOMPARE(describe(saved.doc, kDona), QStringLiteral("Arial|11.5|-|-|-|#008000"));
    }

    // The field's background colour: chosen in the colour dialog or taken away, kept in
    // the descriptor's columns 43-51 (right-aligned, blanks for none), shown by the
    // field, and there again when the saved layout is opened.
    void background_data()
    {
        QTest::addColumn<QString>("fill"); // columns 43-51 as loaded
        QTest::addColumn<QString>("command");
        QTest::addColumn<QColor>("answer"); // invalid: the dialog is cancelled
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("changed");
        QTest::newRow("white") << blanks(9) << "BGCOLOR" << QColor(Qt::white) << "255255255" << true;
        QTest::newRow("nearly black") << blanks(9) << "BGCOLOR" << QColor(0, 0, 5) << "  0  0  5" << true;
        QTest::newRow("another colour") << "200200200" << "BGCOLOR" << QColor(10, 120, 250) << " 10120250" << true;
        QTest::newRow("dialog cancelled") << "200200200" << "BGCOLOR" << QColor() << "200200200" << false;
        QTest::newRow("taken away") << "200200200" << "BGCOLORCLEAR" << QColor() << blanks(9) << true;
        QTest::newRow("taken away from the menu") << "  0  0  0" << "menu BGCOLORCLEAR" << QColor() << blanks(9) << true;
        QTest::newRow("chosen from the menu") << blanks(9) << "menu BGCOLOR" << QColor(1, 2, 3) << "  1  2  3" << true;
    }
    void background()
    {
        QFETCH(QString, fill);
        QFETCH(QString, command);
        QFETCH(QColor, answer);
        QFETCH(QString, stored);
        QFETCH(bool, changed);
        VersesCard card;
        ColourScript colours(card.host);
        colours.answer = answer;
        QVERIFY(card.open(fill));
        card.select(3, 10);
        const QString content = card.field->content();
        const QString text = card.field->toPlainText();
        const QString descriptor = card.e->ALAYOUT()[1].descriptor.text();

        if (command.startsWith(QLatin1String("menu ")))
            card.field->runCommand(command.mid(5));
        else
            QVERIFY(platform::gui::runCommand(card.e, command));

        const std::optional<QColor> colour = card::colourTriple::read(stored);
        QCOMPARE(card.e->ALAYOUT()[1].descriptor.text(), descriptor.left(42) + stored + descriptor.mid(51));
        QCOMPARE(card.field->BACKGROUNDCOLOR(), colour);
        QCOMPARE(card.e->LCHANGE(), changed);
        // The text, the selection and the field itself stay.
        QCOMPARE(card.field->content(), content);
        QCOMPARE(card.e->ALAYOUT()[1].control(), card.field);
        QCOMPARE(card.field->textCursor().selectionStart(), 3);
        QCOMPARE(card.field->textCursor().selectionEnd(), 10);

        QVERIFY(card.save(QStringLiteral("Verses 2")));
        QCOMPARE(SavedField(QStringLiteral("Verses 2")).descriptor.mid(42, 9), stored);
        card.opened.editors.list.clear();
        card.e->close();
        VELLORAS *again = card.opened.open(QStringLiteral("PC01"), QStringLiteral("Verses 2"));
        QVERIFY(again);
        auto *reopened = dynamic_cast<MULTIRICH *>(again->ALAYOUT()[1].control());
        QVERIFY(reopened);
        QCOMPARE(reopened->BACKGROUNDCOLOR(), colour);
        QCOMPARE(reopened->toPlainText(), text);
    }

    // A field given no text starts as the first text typed into it will be, wherever the
    // caret is put: Arial 12 points, black; until something is typed the layout is
    // unchanged.
    void emptyFieldStartsArialTwelve_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("added") << "added";
        QTest::newRow("loaded empty") << "loaded";
        QTest::newRow("made again after moving it to the front") << "reloaded";
    }
    void emptyFieldStartsArialTwelve()
    {
        QFETCH(QString, how);
        VersesCard card;
        QVERIFY(card.open(blanks(9), how == QLatin1String("added") ? kVerses : QString()));
        MULTIRICH *field = card.field;
        if (how == QLatin1String("added")) {
            card.e->EDITLAYOUT();
            rightPress(*card.e, QPoint(60, 300));
            card.e->ADDRTEXTFIELD();
            field = dynamic_cast<MULTIRICH *>(card.e->ALAYOUT()[3].control());
        } else if (how == QLatin1String("reloaded")) {
            card.e->EDITLAYOUT();
            QVERIFY(selectObject(*card.e, card.e->ALAYOUT()[1].control()));
            card.e->MOVETOFRONT(); // the controls are made again from the slots
            field = dynamic_cast<MULTIRICH *>(card.e->ALAYOUT()[1].control());
        }
        QVERIFY(field);
        card.e->EDITFORM();
        card.e->document().saved();
        QVERIFY(field->toPlainText().isEmpty());
        QVERIFY(!card.e->LCHANGE());
        QVERIFY(field->content().isEmpty());
        QVERIFY(QTest::qWaitForWindowExposed(card.opened.area.get()));
        QTest::mouseClick(field->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
        QCOMPARE(card.e->OSELEDIT().widget(), field); // the click gave it the focus
        card.e->ALLSELECT(); // the menu's "&Select All" in an empty field moves no caret
        QTest::keyClicks(field, QStringLiteral("Ave"));
        QCOMPARE(field->toPlainText(), QStringLiteral("Ave"));
        QCOMPARE(describe(*field->document(), 1), QStringLiteral("Arial|12|-|-|-|#000000"));
        QVERIFY(card.e->LCHANGE());
    }

    // Typing at the start of a field that has text, before anything else, writes in the
    // format of the text there: the format a field starts with is only for no text.
    void typingTakesTheTextsFormat()
    {
        VersesCard card;
        QVERIFY(card.open());
        QTest::keyClicks(card.field, QStringLiteral("O "));
        QCOMPARE(card.field->toPlainText().left(9), QStringLiteral("O Requiem"));
        QCOMPARE(describe(*card.field->document(), 0), kRequiemFormat);
    }
};

QTEST_MAIN(TestRichCommands)
#include "test_richcommands.moc"
