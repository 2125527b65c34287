// The shipped tables as the build made them, read by our servers and by another dBASE
// reader; and the generator's refusal of faulty sources.
#include "data/Formats.h"
#include "data/LayoutStore.h"
#include "data/Layouts.h"
#include "data/PlainRtf.h"
#include "data/Shipped.h"
#include "data/ShippedPictures.h"
#include "data/ShippedStamp.h"
#include "data/VlPrayers.h"
#include "platform/db/WorkArea.h"
#include "platform/imaging/Image.h"
#include "platform/runtime/Files.h"
#include "platform/runtime/Settings.h"
#include "support_seams.h"

#include <QCryptographicHash>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QtTest>

using namespace platform;
using namespace platform::db;
using namespace data;
using testsupport::BoxScript;
using testsupport::DataFolder;
using testsupport::ErrorLog;
using platform::imaging::Image;

namespace {

// Both folders are fixed when the test is compiled: the macros must be string literals, one for
// the folder the build wrote the tables to, the other for the resources whose data folder holds
// the text sources.
const QString kShippedDir = QStringLiteral(VELLORA_SHIPPED_DIR);
const QString kSourceDir = QStringLiteral(VELLORA_RESOURCES_DIR) + QStringLiteral("/data");

// Brings the shipped files into a data folder under their working names, as the
// start-up upkeep does for a new installation.
void installShipped(const DataFolder &folder)
{
    // A memo file keeps the name of its table, so _prayers.dbt has to become prayers.dbt along
    // with prayers.dbf. No index is among the files; a test that needs prname.ntx builds it.
    const std::pair<const char *, const char *> names[] = {
        {"_formats.dbf", "formats.dbf"}, {"_prayers.dbf", "prayers.dbf"}, {"_prayers.dbt", "prayers.dbt"},
        {"_layout.dbf", "layout.dbf"},   {"_layout.dbt", "layout.dbt"},   {"syssetnu.dbf", "sysset.dbf"}};
    for (const auto &[from, to] : names)
        QVERIFY2(FCopy(kShippedDir + QLatin1Char('/') + QLatin1String(from), folder.path(QLatin1String(to))), from);
    // The image library, as the run script brings it along.
    QVERIFY(QDir().mkpath(folder.path(QStringLiteral("assets"))));
    for (const QString &picture : shippedPictureNames())
        QVERIFY2(FCopy(kShippedDir + QStringLiteral("/assets/") + picture, folder.path(QStringLiteral("assets/") + picture)), qPrintable(picture));
}

// Braces balance outside escapes, and the group closes at the very end.
bool wellFormedRtf(const QByteArray &rtf)
{
    if (!rtf.startsWith("{\\rtf1") || !rtf.contains("{\\fonttbl") || !rtf.contains("{\\colortbl"))
        return false;
    int depth = 0;
    for (qsizetype i = 0; i < rtf.size(); ++i) {
        const char c = rtf[i];
        // A character above 127 has to be written as an escape in these texts, so a raw byte of
        // that kind counts as a fault.
        if (uchar(c) > 127)
            return false;
        // The character after a backslash is stepped over, so an escaped brace or backslash
        // changes no depth. In {a\}b} the first closing brace is skipped and the second one ends
        // the group.
        if (c == '\\') {
            ++i;
            continue;
        }
        if (c == '{')
            ++depth;
        // Depth returns to 0 where the outer group closes. Only white space may follow, so a
        // second group or stray text makes the result false.
        if (c == '}' && --depth == 0)
            return rtf.mid(i + 1).trimmed().isEmpty();
        if (depth < 0)
            return false;
    }
    return false;
}

} // namespace

// The build's finished files are the input here, together with the text sources for the generator.
// Tests that need servers copy the files to a DataFolder under their working names with
// installShipped() and open them there, so the built files themselves stay as they are; others
// read them where they lie or run writeShippedData() into a temporary folder. The runtime's
// exclusive setting is shared by the tests, so one that depends on it sets it itself.
class TestShipped : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // QtTest calls initTestCase() before the other tests and gives up on them when it fails,
        // so a file that was not built is named once and not in test after test.
        for (const QString &name : shippedFileNames())
            QVERIFY2(QFile::exists(kShippedDir + QLatin1Char('/') + name), qPrintable(name + QStringLiteral(" was not built")));
    }

    void formatsPrintOnTheirStock()
    {
        DataFolder folder;
        installShipped(folder);
        SetExclusive(true);
        FORMATS formats;
        QVERIFY(formats.isOpen());
        QCOMPARE(formats.RECCOUNT(), 4u);

        struct Expect
        {
            const char *foid;
            int cards;
            const char *orientation;
        };
        for (const Expect &e : {Expect{"PC01", 8, "L"}, Expect{"PC02", 8, "L"}, Expect{"PC03", 4, "L"}, Expect{"PC04", 6, "P"}}) {
            QVERIFY2(formats.locateFormat(QString::fromLatin1(e.foid)), e.foid);
            QCOMPARE(formats.NSUB().toNumber(), double(e.cards));
            QCOMPARE(formats.FORI().toText(), QString::fromLatin1(e.orientation));
            QVERIFY(!formats.FODE().toText().trimmed().isEmpty());
            QCOMPARE(formats.XDEV(), Value(0.0));
            QCOMPARE(formats.YDEV(), Value(0.0));
            QCOMPARE(formats.SDEV(), Value(0.0));
            QCOMPARE(formats.FIELDGET(QStringLiteral("FSCL")), Value(1.0));
            // Letter paper as it lies; every card printed on it, none over another.
            const double sheetW = formats.FWID().toNumber(), sheetH = formats.FHIG().toNumber();
            // The longer side must be 11 and the shorter 8.5, whichever way the sheet lies; the
            // width is then the longer one exactly when FORI is L.
            QCOMPARE(std::max(sheetW, sheetH), 11.0);
            QCOMPARE(std::min(sheetW, sheetH), 8.5);
            QCOMPARE(sheetW > sheetH, formats.FORI().toText() == QLatin1String("L"));
            // The printed card is taken as half an inch less than SUBW and SUBH each way, and the
            // origins are checked against that size. A SUBW of 4.75 would give a card 4.25 wide.
            const double w = formats.SUBW().toNumber() - 0.5, h = formats.SUBH().toNumber() - 0.5;
            for (int i = 1; i <= e.cards; ++i) {
                // The origins are the columns X1UP, Y1UP and so on, fetched by a name built from
                // the number, up to the count of cards of this format. The 1e-9 lets a card that
                // ends right at the sheet's edge pass in spite of rounding.
                const double x = formats.FIELDGET(QStringLiteral("X%1UP").arg(i)).toNumber();
                const double y = formats.FIELDGET(QStringLiteral("Y%1UP").arg(i)).toNumber();
                QVERIFY(x >= 0 && y >= 0 && x + w <= sheetW + 1e-9 && y + h <= sheetH + 1e-9);
            }
            // The canvas has the printed card's proportions.
            QVERIFY(qAbs(formats.SWID().toNumber() / formats.SHIG().toNumber() - w / h) < 0.01);
        }
    }

    void prayersAreAWellFormedLibrary()
    {
        DataFolder folder;
        BoxScript boxes;
        ErrorLog errors;
        installShipped(folder);
        {
            // The upkeep builds prname.ntx for a new installation.
            VLPRAYERS upkeep;
            // The name without an extension makes prname.ntx, and the server made next finds it
            // and reports order 1. The upkeep server ends with its block, before that one opens.
            QVERIFY(upkeep.CREATEINDEX(QStringLiteral("prname"), QStringLiteral("PRNAME")));
        }
        VLPRAYERS prayers;
        QVERIFY(prayers.isOpen());
        QCOMPARE(prayers.ORDER(), 1);
        QVERIFY(prayers.RECCOUNT() >= 20);

        QStringList titles;
        for (prayers.GOTOP(); !prayers.EOF_(); prayers.SKIP(1)) {
            const QString title = prayers.PRNAME().toText();
            // A stored title must already be in the form prayerTitle() gives; otherwise
            // seekTitle() would build a different key and miss the record.
            QCOMPARE(title, VLPRAYERS::prayerTitle(title));
            QCOMPARE(prayers.PRTYP().toText(), QStringLiteral("P"));
            const QString font = prayers.P_FONT().toText();
            // P_FONT has fixed columns: the mark at 0, the size at 1 to 4, the face at 10 to 41
            // and three colour values of three columns each from 42, 45 and 48. The last ends at
            // column 50, which makes 51.
            QCOMPARE(font.size(), 51);
            QVERIFY2(font.startsWith(QLatin1Char('!')) && !font.mid(10, 32).trimmed().isEmpty(), qPrintable(font));
            const int points = font.mid(1, 4).trimmed().toInt();
            QVERIFY(points >= 4 && points <= 400);
            for (int c = 0; c < 3; ++c) {
                const int v = font.mid(42 + 3 * c, 3).trimmed().toInt();
                QVERIFY(v >= 0 && v <= 255);
            }
            const QByteArray rtf = prayers.PRTEXT().toText().toLatin1();
            QVERIFY2(wellFormedRtf(rtf), qPrintable(title));
            // RTF counts font sizes in half points, so a prayer of 14 points must contain \fs28.
            QVERIFY(rtf.contains(QByteArray("\\fs") + QByteArray::number(points * 2)));
            titles << title.trimmed();
        }
        // removeDuplicates() returns how many entries it took out, so 0 means that the trimmed
        // titles are all different.
        QCOMPARE(titles.removeDuplicates(), 0);
        // Each is found by its title padded to 30, as the picker and the editor seek it.
        for (const QString &t : titles)
            QVERIFY2(prayers.seekTitle(t), qPrintable(t));
        QVERIFY(titles.contains(QStringLiteral("Psalm 23")));
        QVERIFY(errors.errors.empty());
        QVERIFY(boxes.boxes.empty());
    }

    void layoutAndPreferencesTables()
    {
        DataFolder folder;
        BoxScript boxes;
        installShipped(folder);
        LAYOUTS layouts;
        QVERIFY(layouts.isOpen());
        QVERIFY(boxes.boxes.empty());
        QCOMPARE(layouts.FCOUNT(), 92);
        QVERIFY(layouts.RECCOUNT() >= 6u);
        const FieldDescList desc = LAYOUTS::fieldDescription();
        for (size_t i = 0; i < desc.size(); ++i) // the record format, in its order
            QCOMPARE(layouts.area().table().fields()[i].name, desc[i].name);
        layouts.CLOSE();

        WorkArea sysset;
        sysset.open(folder.path(QStringLiteral("sysset.dbf")), false, false);
        QCOMPARE(sysset.recCount(), 1u);
        QCOMPARE(sysset.fieldGet(u"LPMFEDGE"), Value(true));
        QCOMPARE(sysset.fieldGet(u"LRITEDGE"), Value(true));
        QCOMPARE(sysset.fieldGet(u"LPSETSIZ"), Value(false));
    }

    // The sample layouts are written as the editor writes a layout: each one, loaded and
    // saved back through the layout store at its own Save stamp, holds what it held.
    void sampleLayoutsSaveBackUnchanged()
    {
        DataFolder folder;
        BoxScript boxes;
        installShipped(folder);
        {
            LAYOUTS layouts;
            QVERIFY(layouts.isOpen());
            // The store works on the server's current record: load() reads it and save() writes it
            // back there, so the loop moves the server on with SKIP() in between.
            LayoutStore store(layouts);
            QVERIFY(layouts.GOTOP());
            for (; !layouts.EOF_(); layouts.SKIP()) {
                QVERIFY(layouts.RLOCK(layouts.RECNO()));
                // The record's own date and time, such as 20240131 and 09:30:00, are joined to one
                // stamp and handed to save(). With the current time instead, DSTAMP and TSTAMP
                // would differ in the comparison below.
                const QDateTime stamp(QDate::fromString(layouts.DSTAMP().toText(), QStringLiteral("yyyyMMdd")),
                                      QTime::fromString(layouts.TSTAMP().toText(), QStringLiteral("HH:mm:ss")));
                QVERIFY(stamp.isValid());
                store.save(store.load(), stamp);
            }
            layouts.CLOSE();
        }
        // Written anew: the new contents went to new memo blocks.
        QVERIFY(QFileInfo(folder.path(QStringLiteral("layout.dbt"))).size() > QFileInfo(kShippedDir + QStringLiteral("/_layout.dbt")).size());
        WorkArea saved, shipped;
        saved.open(folder.path(QStringLiteral("layout.dbf")), false, true);
        shipped.open(kShippedDir + QStringLiteral("/_layout.dbf"), false, true);
        // Equal counts come first, so that goTo(r) reaches an existing record in both tables.
        // Records count from 1.
        QCOMPARE(saved.recCount(), shipped.recCount());
        for (uint32_t r = 1; r <= shipped.recCount(); ++r) {
            saved.goTo(r);
            shipped.goTo(r);
            for (const FieldDef &f : shipped.table().fields())
                QVERIFY2(saved.fieldGet(f.name) == shipped.fieldGet(f.name), qPrintable(QStringLiteral("record %1 %2").arg(r).arg(f.name)));
        }
    }

    // The sample layouts: two or more for each card format, each with a background
    // picture, a frame picture, a prayer of the library as rich text and more text (the
    // name, the dates), every object on its card and every picture in the library.
    void sampleLayoutsAreWholeCards()
    {
        DataFolder folder;
        BoxScript boxes;
        installShipped(folder);
        // The canvas size of a format, SWID by SHIG, is the area that the boxes of its layouts
        // have to stay within.
        std::map<QString, QSize> cards;
        {
            FORMATS formats;
            for (formats.GOTOP(); !formats.EOF_(); formats.SKIP(1))
                cards[formats.FOID().toText().trimmed()] = QSize(int(formats.SWID().toNumber()), int(formats.SHIG().toNumber()));
        }
        const std::vector<PrayerRecord> prayers = readPrayers(kSourceDir + QStringLiteral("/prayers.txt"));
        const QStringList pictures = shippedPictureNames();
        std::map<QString, int> perFormat;
        int rotatable = 0;
        LAYOUTS layouts(Value(), Value(true), Value(true));
        for (layouts.GOTOP(); !layouts.EOF_(); layouts.SKIP(1)) {
            const QString format = layouts.FOID().toText().trimmed();
            const QString name = layouts.LODE().toText().trimmed();
            // Checked before cards[format] is used, because that would add an empty size for an
            // unknown format instead of failing.
            QVERIFY2(cards.count(format), qPrintable(format));
            ++perFormat[format];
            QCOMPARE(layouts.DSTAMP().toText().size(), 8);
            QCOMPARE(layouts.TSTAMP().toText().size(), 8);
            bool background = false, frame = false, prayer = false;
            int texts = 0;
            bool blankSeen = false;
            for (int n = 1; n <= LAYOUTS::kSlots; ++n) {
                const QString d = layouts.FIELDGET(QStringLiteral("OB%1").arg(n)).toText();
                const QString content = layouts.FIELDGET(QStringLiteral("OT%1").arg(n)).toText();
                QCOMPARE(d.size(), 80);
                if (d.trimmed().isEmpty()) {
                    // From the first blank descriptor on no object may follow, and a blank slot
                    // has no content either.
                    blankSeen = true;
                    QVERIFY(content.isEmpty());
                    continue;
                }
                QVERIFY2(!blankSeen, "the objects fill the first slots");
                const QString where = name + QStringLiteral(", slot ") + QString::number(n);
                // Position and size stand in the descriptor as four numbers of five columns: x
                // from 51, y from 56, width from 61 and height from 66. The kind is the last of
                // its 80 characters, at 79.
                const int x = d.mid(51, 5).toInt(), y = d.mid(56, 5).toInt(), w = d.mid(61, 5).toInt(), h = d.mid(66, 5).toInt();
                QVERIFY2(w > 0 && h > 0 && x + w <= cards[format].width() && y + h <= cards[format].height(), qPrintable(where));
                const QChar kind = d.at(79);
                if (kind == u'I') {
                    QVERIFY2(content.startsWith(QStringLiteral("assets\\")), qPrintable(where));
                    const QString file = content.mid(7);
                    QVERIFY2(pictures.contains(file), qPrintable(where));
                    QVERIFY2(File(content), qPrintable(where)); // found from the data folder
                    // A T at 73 marks a picture with a see-through colour, here the frame; a B at
                    // 71 without that T counts as the background.
                    background = background || (d.at(71) == u'B' && d.at(73) != u'T');
                    if (d.at(73) == u'T') {
                        frame = true;
                        // Some of the frame picture lets the card through.
                        const QImage img = Image::fromFile(content).toQImage().convertToFormat(QImage::Format_RGB32);
                        int keyed = 0;
                        // One pixel in seven each way is enough to find some of the key colour.
                        // The masks drop the top byte, so only red, green and blue are compared.
                        for (int py = 0; py < img.height(); py += 7)
                            for (int px = 0; px < img.width(); px += 7)
                                keyed += (img.pixel(px, py) & 0xFFFFFF) == (kFrameKeyColour & 0xFFFFFF);
                        QVERIFY2(keyed > 0, qPrintable(where));
                    }
                } else if (kind == u'R') {
                    ++texts;
                    QVERIFY(d.startsWith(QStringLiteral(".RTF")));
                    QVERIFY2(wellFormedRtf(content.toLatin1()), qPrintable(where));
                    // The first 24 characters of a prayer's opening paragraph identify it. They
                    // are looked up in the RTF as it stands, so a prayer with an escaped character
                    // among them would not be recognised.
                    for (const PrayerRecord &p : prayers)
                        if (content.contains(p.paragraphs.first().left(24)))
                            prayer = true;
                } else {
                    // What is neither a picture nor rich text must be of kind D, with R or L at
                    // 72. The layouts together must hold at least one of these.
                    QCOMPARE(kind, QChar(u'D'));
                    ++texts;
                    ++rotatable;
                    QVERIFY(d.at(72) == u'R' || d.at(72) == u'L');
                    QVERIFY(!content.trimmed().isEmpty());
                }
            }
            // The prayer is one of the texts counted, so three leave two more for the name, the
            // dates and the like.
            QVERIFY2(background && frame && prayer && texts >= 3, qPrintable(name));
        }
        for (const char *format : {"PC01", "PC03", "PC04"})
            QVERIFY2(perFormat[QLatin1String(format)] >= 2, format);
        QVERIFY(rotatable > 0);
        QVERIFY(boxes.boxes.empty());
    }

    // Frame pictures are keyed cleanly: a pixel is the key colour exactly or clearly
    // another colour, never nearly the key colour (the card would show a fringe).
    void shippedFramesHaveNoFringe()
    {
        for (const QString &name : shippedPictureNames()) {
            // JPEG compression does not keep exact colours, so the test takes the bitmaps alone.
            if (!name.endsWith(QStringLiteral(".bmp")))
                continue;
            const QImage img = Image::fromFile(kShippedDir + QStringLiteral("/assets/") + name).toQImage().convertToFormat(QImage::Format_RGB32);
            QCOMPARE(img, shippedPicture(name).convertToFormat(QImage::Format_RGB32)); // stored exactly as drawn
            int key = 0;
            for (int y = 0; y < img.height(); ++y) {
                for (int x = 0; x < img.width(); ++x) {
                    const QRgb c = img.pixel(x, y);
                    if ((c & 0xFFFFFF) == (kFrameKeyColour & 0xFFFFFF)) {
                        ++key;
                        continue;
                    }
                    // The differences of the three channels are added up. A pixel of 230, 206, 227
                    // has 10 + 10 + 4 = 24 and still counts as too near; 25 is the first distance
                    // that passes.
                    const int distance = std::abs(qRed(c) - 220) + std::abs(qGreen(c) - 196) + std::abs(qBlue(c) - 223);
                    QVERIFY2(distance > 24, qPrintable(QStringLiteral("%1 (%2, %3)").arg(name).arg(x).arg(y)));
                }
            }
            // More than a quarter of the pixels must be the key colour: in a picture of 100 by 100
            // that is at least 2501.
            QVERIFY2(key > img.width() * img.height() / 4, qPrintable(name));
        }
    }

    // The shipped pictures are the same files on every machine that builds them: the
    // card pins of the sample layouts rest on their every byte. A processor's own way of
    // rounding (an approximate reciprocal, a fused multiply) must not reach them.
    void shippedPicturesPinned_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("digest");
        const std::pair<const char *, const char *> pins[] = {
            {"sky.jpg", "d239f14b9f97800880b110f25ea18ee3"},
            {"parchment.jpg", "20f344db7dce8b6721dd58160b9afab3"},
            {"meadow.jpg", "fd6212cb70fe76209f6aeb7f9cc8c398"},
            {"dawn.jpg", "0a0518aef87f4a00c4b33b3cc4241511"},
            {"dusk.jpg", "c567a5b1491fe6c80a4bb1b66b10a980"},
            {"frame-gold-portrait.bmp", "d1f25d5fee041077fcac8ac6f19dfc08"},
            {"frame-gold-landscape.bmp", "b3fcf8c752cdc62a9d039f228dc14128"},
            {"frame-arch.bmp", "e000615558e31fe43c4fd4f7074765ec"},
            {"frame-vine.bmp", "bda5cf14a9efa1a8894b7bba357273ab"},
            {"frame-oval.bmp", "c0a0fb088f1a1e865c7ccd25c02fa398"},
            {"dove.bmp", "ed7063b4b08bb0b7e7a35371604e00b0"},
            {"cross.bmp", "8c363449e681495d30c92d2ade62f35f"},
        };
        for (const auto &[name, digest] : pins)
            QTest::newRow(name) << QString::fromLatin1(name) << QString::fromLatin1(digest);
    }
    void shippedPicturesPinned()
    {
        QFETCH(QString, name);
        QFETCH(QString, digest);
        QVERIFY(shippedPictureNames().contains(name));
        QFile file(kShippedDir + QStringLiteral("/assets/") + name);
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.fileName()));
        // SHA-256 gives 64 hexadecimal digits and the pins hold the first 32, so the digest is cut
        // to the same length before comparing.
        const QString actual = QString::fromLatin1(QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256).toHex().left(32));
        // With this variable set, the name and the digest found are printed for each picture,
        // which gives the text for new pins after a picture is changed on purpose.
        if (qEnvironmentVariableIsSet("VELLORA_PRINT_PINS"))
            qInfo().noquote() << name << actual;
        QVERIFY2(actual == digest, qPrintable(QStringLiteral("%1: %2, pinned %3").arg(name, actual, digest)));
    }

    void anotherReaderAgrees()
    {
        const QString python = QStringLiteral("/usr/bin/python3");
        // The test is skipped, not failed, on a machine without Python at this path or without the
        // dbfread module; the probe finds out about the latter by importing it.
        if (!QFile::exists(python))
            QSKIP("no /usr/bin/python3");
        QProcess probe;
        probe.start(python, {QStringLiteral("-c"), QStringLiteral("import dbfread")});
        probe.waitForFinished(30000);
        if (probe.exitStatus() != QProcess::NormalExit || probe.exitCode() != 0)
            QSKIP("python3-dbfread is not installed");

        // The script prints one JSON object keyed by the bare file name, with the field list and
        // the records of each table. Strict decoding makes it fail on a byte that cp1252 does not
        // define.
        const char *script = R"PY(
import json, sys
from dbfread import DBF
out = {}
for name in sys.argv[1:]:
    t = DBF(name, encoding='cp1252', char_decode_errors='strict', load=True)
    out[name.rsplit('/', 1)[-1]] = {
        'fields': [[f.name, f.type, f.length, f.decimal_count] for f in t.fields],
        'records': [dict(r) for r in t.records],
    }
print(json.dumps(out))
)PY";
        QStringList args = {QStringLiteral("-c"), QString::fromLatin1(script)};
        for (const char *f : {"_formats.dbf", "_prayers.dbf", "_layout.dbf", "syssetnu.dbf"})
            args << kShippedDir + QLatin1Char('/') + QLatin1String(f);
        QProcess p;
        p.start(python, args);
        QVERIFY(p.waitForFinished(60000));
        QVERIFY2(p.exitCode() == 0, p.readAllStandardError().constData());
        const QJsonObject all = QJsonDocument::fromJson(p.readAllStandardOutput()).object();

        // Field lists as our schemas declare them (and FSCL after the formats' own).
        const auto fieldsOf = [&](const char *file) { return all.value(QLatin1String(file)).toObject().value(QLatin1String("fields")).toArray(); };
        const auto recordsOf = [&](const char *file) { return all.value(QLatin1String(file)).toObject().value(QLatin1String("records")).toArray(); };
        const std::pair<const char *, FieldDescList> schemas[] = {
            {"_formats.dbf", FORMATS::fieldDescription()}, {"_prayers.dbf", VLPRAYERS::fieldDescription()},
            {"_layout.dbf", LAYOUTS::fieldDescription()}};
        for (const auto &[file, desc] : schemas) {
            const QJsonArray fields = fieldsOf(file);
            // The format table has one column beyond its schema, FSCL, which is why the loop goes
            // over the schema and the last column is checked by itself afterwards.
            QCOMPARE(fields.size(), qsizetype(desc.size()) + (QLatin1String(file) == QLatin1String("_formats.dbf") ? 1 : 0));
            for (size_t i = 0; i < desc.size(); ++i) {
                const QJsonArray f = fields[qsizetype(i)].toArray();
                QCOMPARE(f[0].toString(), desc[i].name);
                QCOMPARE(f[1].toString(), QString(QLatin1Char(desc[i].spec->type())));
                QCOMPARE(f[2].toInt(), desc[i].spec->length());
                QCOMPARE(f[3].toInt(), desc[i].spec->decimals());
            }
        }
        QCOMPARE(fieldsOf("_formats.dbf").last().toArray()[0].toString(), QStringLiteral("FSCL"));

        // Values as our servers read them.
        DataFolder folder;
        BoxScript boxes;
        installShipped(folder);
        // FORMATS follows this setting, and an earlier test turns it on, so it is put back to
        // shared here.
        SetExclusive(false);
        FORMATS formats;
        const QJsonArray formatRows = recordsOf("_formats.dbf");
        QCOMPARE(formatRows.size(), qsizetype(formats.RECCOUNT()));
        formats.GOTOP();
        for (const QJsonValue &row : formatRows) {
            const QJsonObject r = row.toObject();
            // The servers fill character fields with blanks and dbfread strips them at the end, so
            // the server's text is trimmed before it is compared.
            QCOMPARE(r.value(QLatin1String("FOID")).toString(), formats.FOID().toText().trimmed());
            QCOMPARE(r.value(QLatin1String("FODE")).toString(), formats.FODE().toText().trimmed());
            QCOMPARE(r.value(QLatin1String("Y2UP")).toDouble(), formats.Y2UP().toNumber());
            QCOMPARE(r.value(QLatin1String("FSCL")).toDouble(), formats.FIELDGET(QStringLiteral("FSCL")).toNumber());
            // The default of -1 is used when XDEV is missing or not a number, so an absent value
            // cannot pass for the 0 that is expected.
            QCOMPARE(r.value(QLatin1String("XDEV")).toDouble(-1), 0.0);
            formats.SKIP(1);
        }
        VLPRAYERS prayers;
        const QJsonArray prayerRows = recordsOf("_prayers.dbf");
        QCOMPARE(prayerRows.size(), qsizetype(prayers.RECCOUNT()));
        // No prname.ntx was built in this folder, so the prayers come in record order, the same
        // order in which the other reader lists them.
        prayers.GOTOP();
        for (const QJsonValue &row : prayerRows) {
            const QJsonObject r = row.toObject();
            QCOMPARE(r.value(QLatin1String("PRNAME")).toString(), prayers.PRNAME().toText().trimmed());
            QCOMPARE(r.value(QLatin1String("PRTEXT")).toString(), prayers.PRTEXT().toText());
            QCOMPARE(r.value(QLatin1String("P_FONT")).toString(), prayers.P_FONT().toText().trimmed());
            prayers.SKIP(1);
        }
        LAYOUTS layouts;
        const QJsonArray layoutRows = recordsOf("_layout.dbf");
        QCOMPARE(layoutRows.size(), qsizetype(layouts.RECCOUNT()));
        layouts.GOTOP();
        for (const QJsonValue &row : layoutRows) {
            const QJsonObject r = row.toObject();
            QCOMPARE(r.value(QLatin1String("LODE")).toString(), layouts.LODE().toText().trimmed());
            for (const char *field : {"OB1", "OB2", "OT1", "OT2", "OB42"})
                QCOMPARE(r.value(QLatin1String(field)).toString().trimmed(), layouts.FIELDGET(QLatin1String(field)).toText().trimmed());
            layouts.SKIP(1);
        }
        const QJsonObject prefs = recordsOf("syssetnu.dbf").at(0).toObject();
        QCOMPARE(prefs.value(QLatin1String("LPMFEDGE")).toBool(), true);
        QCOMPARE(prefs.value(QLatin1String("LRITEDGE")).toBool(), true);
        QCOMPARE(prefs.value(QLatin1String("LPSETSIZ")).toBool(false), false);
    }

    void generatorRefusesFaultySources_data()
    {
        QTest::addColumn<QString>("file");    // the source to spoil
        QTest::addColumn<QString>("from");    // text replaced...
        QTest::addColumn<QString>("to");      // ...by this
        QTest::addColumn<QString>("message"); // part of the error
        // The new title has 44 characters, beyond the 30 of PRNAME.
        QTest::newRow("title over 30") << "prayers.txt" << "== Psalm 121" << "== Psalm 121, a Song of Degrees for the Journey" << "1 to 30 characters";
        QTest::newRow("title given twice") << "prayers.txt" << "== Psalm 121" << "== Psalm 23" << "given twice";
        QTest::newRow("unknown key") << "prayers.txt" << "source: Psalm 121," << "sauce: Psalm 121," << "Unknown key";
        QTest::newRow("size out of range") << "prayers.txt" << "size: 14" << "size: 401" << "from 4 to 400";
        QTest::newRow("cards and count differ") << "formats.txt" << "NSUB = 6" << "NSUB = 5" << "NSUB says 5";
        // With its origin moved from 5 to 6.5 the second card runs over the edge of the sheet;
        // moved to 4 in the next row, it reaches into the first card.
        QTest::newRow("card off the sheet") << "formats.txt" << "ORIGINS = 0,4.25 5,4.25" << "ORIGINS = 0,4.25 6.5,4.25" << "does not lie on";
        QTest::newRow("cards overlap") << "formats.txt" << "ORIGINS = 0,4.25 5,4.25" << "ORIGINS = 0,4.25 4,4.25" << "overlap";
        // The description grows to 50 characters, ten more than FODE takes.
        QTest::newRow("description too long") << "formats.txt" << "FODE = 6 up, 4 1/4 x 3 1/2 cards" << "FODE = 6 up, 4 1/4 x 3 1/2 cards on letter paper with tab" << "at most 40";
        QTest::newRow("number too wide") << "formats.txt" << "SHIG = 336" << "SHIG = 123456" << "does not fit";
        // The pattern takes in the line after it, because only the first place where the text is
        // found is changed and SCAL = 1 alone could belong to another format.
        QTest::newRow("not a field") << "formats.txt" << "SCAL = 1\nORIGINS = 0,7" << "SCALE = 1\nORIGINS = 0,7" << "no field";
        QTest::newRow("layout of no format") << "layouts.txt" << "== PC01: Gold Oval" << "== PC09: Gold Oval" << "No format";
        QTest::newRow("layout given twice") << "layouts.txt" << "== PC01: Gold Oval" << "== PC01: Sky and Dove" << "given twice";
        // One unit more than the canvas width of 240 is enough to be refused.
        QTest::newRow("box off the card") << "layouts.txt" << "box: 0 0 240 408\nfile: sky.jpg" << "box: 0 0 241 408\nfile: sky.jpg" << "does not lie on";
        QTest::newRow("picture not shipped") << "layouts.txt" << "file: dove.bmp\nfit: fit\n\n[rich]\nbox: 16 327" << "file: owl.bmp\nfit: fit\n\n[rich]\nbox: 16 327" << "No shipped picture";
        QTest::newRow("prayer not in the library") << "layouts.txt" << "prayer: Eternal Rest" << "prayer: Eternal Unrest" << "No prayer";
        QTest::newRow("key of another kind") << "layouts.txt" << "side: left\nalign: center\nface: Times New Roman\nsize: 15" << "fill: 1 2 3\nalign: center\nface: Times New Roman\nsize: 15" << "takes no";
    }
    void generatorRefusesFaultySources()
    {
        QFETCH(QString, file);
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QString, message);
        QTemporaryDir sources;
        QTemporaryDir target;
        for (const char *name : {"formats.txt", "prayers.txt", "layouts.txt"}) {
            QFile in(kSourceDir + QLatin1Char('/') + QLatin1String(name));
            QVERIFY(in.open(QIODevice::ReadOnly));
            QString text = QString::fromUtf8(in.readAll());
            if (file == QLatin1String(name)) {
                // A source that no longer holds the text would be copied unspoiled and the row
                // would prove nothing, so that is reported first.
                QVERIFY2(text.contains(from), qPrintable(from));
                text.replace(text.indexOf(from), from.size(), to);
            }
            QFile out(sources.filePath(QLatin1String(name)));
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write(text.toUtf8());
        }
        QString error;
        try {
            writeShippedData(sources.path(), target.path());
        } catch (const ERROR &e) {
            error = e.DESCRIPTION;
        }
        QVERIFY2(error.contains(message), qPrintable(error));
        QVERIFY2(error.contains(QStringLiteral("line ")), qPrintable(error));
        // The refusal must leave the target folder empty, hidden files and the assets folder
        // included, so no half-made set can be taken for a finished one.
        QVERIFY(QDir(target.path()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
    }

    void generatorReplacesEarlierOutput()
    {
        QTemporaryDir target;
        writeShippedData(kSourceDir, target.path());
        writeShippedData(kSourceDir, target.path()); // over the files of an earlier build
        QStringList made = QDir(target.path()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
        // Besides the shipped files the target holds the assets folder and the stamp. Anything
        // else, such as a temporary file left over from replacing, makes the sorted lists differ.
        QStringList expected = shippedFileNames() << QStringLiteral("assets") << shippedStampName();
        made.sort();
        expected.sort();
        QCOMPARE(made, expected);
        QStringList pictures = QDir(target.filePath(QStringLiteral("assets"))).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
        expected = shippedPictureNames();
        pictures.sort();
        expected.sort();
        QCOMPARE(pictures, expected);
        QFile a(target.filePath(QStringLiteral("_prayers.dbt"))), b(kShippedDir + QStringLiteral("/_prayers.dbt"));
        QVERIFY(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
        QCOMPARE(a.readAll(), b.readAll()); // memo files carry no date: the same text makes the same file
    }

    // The set's stamp lists each shipped table with a digest of its content, which the
    // date a table was made does not change: the same sources make the same stamp on
    // any day, and any changed record makes another.
    void stampDescribesTheSet()
    {
        const std::optional<ShippedStamp> stamp = readShippedStamp(kShippedDir + QLatin1Char('/') + shippedStampName());
        QVERIFY(stamp);
        QCOMPARE(stamp->version, shippedDataVersion());
        // A stamp made again from the files beside it must equal the one the build wrote, so a
        // table changed after the build shows up here.
        QCOMPARE(*stamp, makeShippedStamp(kShippedDir, shippedFileNames(), shippedDataVersion()));
        QStringList listed;
        for (const auto &[name, digest] : stamp->digests)
            listed << name;
        QStringList names = shippedFileNames();
        names.sort();
        QCOMPARE(listed, names);
        QCOMPARE(parseShippedStamp(shippedStampText(*stamp)), stamp);

        QTemporaryDir dir;
        const QString table = dir.filePath(QStringLiteral("_formats.dbf"));
        QVERIFY(FCopy(kShippedDir + QStringLiteral("/_formats.dbf"), table));
        QFile f(table);
        QVERIFY(f.open(QIODevice::ReadWrite));
        // Bytes 1 to 3 of a dBASE header hold the year, month and day of the last change. The
        // digest must stay the same when only they differ.
        QVERIFY(f.seek(1));
        QCOMPARE(f.write("\x01\x02\x03", 3), qint64(3)); // made on another day
        // shippedFileDigest() opens the file by its name, so bytes still in this QFile's buffer
        // have to be written out first.
        f.flush();
        QCOMPARE(shippedFileDigest(table), stamp->digests.at(QStringLiteral("_formats.dbf")));
        // The file ends with an end mark, so the byte before it, at size - 2, is the last one of
        // the last record.
        QVERIFY(f.seek(f.size() - 2));
        QCOMPARE(f.write("#", 1), qint64(1)); // a record changed
        f.close();
        QVERIFY(shippedFileDigest(table) != stamp->digests.at(QStringLiteral("_formats.dbf")));
        QVERIFY(shippedFileDigest(dir.filePath(QStringLiteral("missing.dbf"))).isEmpty());
    }

    void stampText_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("valid");
        // An entry needs a digest of 64 digits; the rows with 20 and 3 are refused.
        const QByteArray digest(64, 'a');
        QTest::newRow("whole") << "Vellora shipped data\nversion 1.2.3\n_layout.dbf " + digest + "\n" << true;
        QTest::newRow("no version") << "Vellora shipped data\n_layout.dbf " + digest + "\n" << true;
        QTest::newRow("no entries") << QByteArray("Vellora shipped data\nversion 1.2.3\n") << true;
        QTest::newRow("cut short") << "Vellora shipped data\nversion 1.2.3\n_layout.dbf " + digest.left(20) << false;
        QTest::newRow("other head") << QByteArray("Something else\nversion 1.2.3\n") << false;
        QTest::newRow("short digest") << QByteArray("Vellora shipped data\n_layout.dbf abc\n") << false;
        QTest::newRow("name with a folder") << "Vellora shipped data\n../_layout.dbf " + digest + "\n" << false;
        QTest::newRow("empty") << QByteArray() << false;
    }
    void stampText()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, valid);
        const std::optional<ShippedStamp> stamp = parseShippedStamp(text);
        QCOMPARE(stamp.has_value(), valid);
        // A valid text is written back byte for byte, also when it has no version line.
        if (valid)
            QCOMPARE(shippedStampText(*stamp), text);
    }

    void rtfOfPlainText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("written");
        QTest::newRow("rtf's own characters") << QStringLiteral("a\\b {c}") << QByteArray("a\\\\b \\{c\\}\\par");
        // Characters above 127 that windows-1252 has become \' and two hexadecimal digits: Æ is
        // c6, the dash 96, the euro sign 80.
        QTest::newRow("windows-1252 above 127") << QStringLiteral("Æterna – Zoë €") << QByteArray("\\'c6terna \\'96 Zo\\'eb \\'80\\par");
        QTest::newRow("outside windows-1252") << QStringLiteral("\u05e9\u05dc\u05d5\u05dd") << QByteArray("\\u1513?\\u1500?\\u1493?\\u1501?\\par");
        QTest::newRow("outside the basic plane") << QStringLiteral("\U0001F54A") << QByteArray("\\u-10179?\\u-8886?\\par");
        // The blank after \tab ends the control word and is not part of the text.
        QTest::newRow("tab") << QStringLiteral("a\tb") << QByteArray("a\\tab b\\par");
    }
    void rtfOfPlainText()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, written);
        RtfStyle style;
        style.face = QStringLiteral("Times New Roman");
        style.points = 11;
        style.bold = true;
        style.red = 128;
        style.align = RtfStyle::Align::Right;
        const QByteArray rtf = plainTextRtf({text, QString()}, style);
        QVERIFY(wellFormedRtf(rtf));
        QVERIFY2(rtf.contains(written), rtf.constData());
        QVERIFY(rtf.contains("{\\f0\\froman\\fcharset0 Times New Roman;}"));
        QVERIFY(rtf.contains("\\red128\\green0\\blue0;"));
        QVERIFY(rtf.contains("\\pard\\qr\\cf1\\b\\f0\\fs22 "));
        QVERIFY(rtf.endsWith("\\par\r\n\\par\r\n}\r\n")); // the empty paragraph too
    }

    void fontSpecificationLayout()
    {
        RtfStyle style;
        style.face = QStringLiteral("Times New Roman");
        style.points = 12;
        style.italic = true;
        style.blue = 128;
        // Read by columns: the mark, then the size in four, 400 for normal weight in three, the
        // flags 10 with italic on, the face in 32 and three colours in three columns each: 1 + 4 +
        // 3 + 2 + 32 + 9 = 51.
        const QString spec = fontSpecification(style);
        QCOMPARE(spec, QStringLiteral("!  12400") + QStringLiteral("10") + QStringLiteral("Times New Roman").leftJustified(32)
                           + QStringLiteral("  0  0128"));
        style.points = 400;
        style.bold = true;
        style.italic = false;
        style.face = QStringLiteral("A face name far longer than the thirty-two columns");
        // The long face name is cut to its 32 columns, so the length stays 51. With bold on the
        // weight changes from 400 to 700, and with italic off the flags become 00.
        QCOMPARE(fontSpecification(style).size(), 51);
        QVERIFY(fontSpecification(style).startsWith(QStringLiteral("! 40070000A face")));
    }
};

QTEST_GUILESS_MAIN(TestShipped)
#include "test_shipped.moc"
