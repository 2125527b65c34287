#include "data/Shipped.h"

#include "card/Card.h"
#include "card/FontSpec.h"
#include "card/ObjectDescriptor.h"
#include "data/Formats.h"
#include "data/Layouts.h"
#include "data/ShippedPictures.h"
#include "data/ShippedStamp.h"
#include "data/VlPrayers.h"
#include "platform/db/DbServer.h"
#include "platform/db/DbfTable.h"
#include "platform/db/WorkArea.h"
#include "platform/runtime/Codepage.h"
#include "platform/runtime/Error.h"
#include "platform/runtime/Files.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QSize>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>

using platform::Value;
using platform::db::FieldDef;
using platform::db::WorkArea;

namespace data {

namespace {

const QString kSubsystem = QStringLiteral("SHIPPED");

[[noreturn]] void fail(const QString &file, int line, const QString &what)
{
    const QString where = line > 0 ? QStringLiteral("%1, line %2: ").arg(QFileInfo(file).fileName()).arg(line) : QString();
    throw platform::makeError(kSubsystem, platform::EG_ARG, QStringLiteral("READ"), where + what, file);
}

QStringList readLines(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw platform::makeError(kSubsystem, platform::EG_OPEN, QStringLiteral("READ"),
                                  QStringLiteral("Cannot read %1: %2").arg(path, f.errorString()), path);
    QString text = QString::fromUtf8(f.readAll());
    text.remove(QLatin1Char('\r'));
    return text.split(QLatin1Char('\n'));
}

// The declared format fields and FSCL, by name.
std::map<QString, FieldDef> formatColumns()
{
    std::map<QString, FieldDef> columns;
    for (const auto &f : FORMATS::fieldDescription())
        columns[f.name] = {f.name, f.spec->type(), f.spec->length(), f.spec->decimals(), 0};
    columns[FORMATS::kFscl.name] = FORMATS::kFscl;
    return columns;
}

// A number as the field will store it, or a fault when it does not fit.
double numberFor(const FieldDef &def, const QString &text, const QString &file, int line)
{
    bool ok = false;
    const double v = text.toDouble(&ok);
    if (!ok || !std::isfinite(v))
        fail(file, line, QStringLiteral("%1 is not a number: \"%2\"").arg(def.name, text));
    if (QString::number(v, 'f', def.dec).size() > def.len)
        fail(file, line, QStringLiteral("%1 does not fit %2 digits with %3 decimals: %4").arg(def.name).arg(def.len).arg(def.dec).arg(text));
    return v;
}

struct Card
{
    double x, y;
};

void checkGeometry(const FormatRecord &r, const std::vector<Card> &cards, int headerLine, const QString &file)
{
    std::map<QString, double> n;
    for (const auto &[name, value] : r.fields)
        if (value.isNumber())
            n[name] = value.toNumber();
    const auto need = [&](const char *name) {
        if (n[QString::fromLatin1(name)] <= 0)
            fail(file, headerLine, QStringLiteral("%1: %2 must be greater than 0").arg(r.foid, QString::fromLatin1(name)));
        return n[QString::fromLatin1(name)];
    };
    const double sheetW = need("FWID"), sheetH = need("FHIG");
    need("SHIG");
    need("SWID");
    const int count = int(n[QStringLiteral("NSUB")]);
    if (count < 1 || count > 10 || double(count) != n[QStringLiteral("NSUB")])
        fail(file, headerLine, QStringLiteral("%1: NSUB must be a whole number from 1 to 10").arg(r.foid));
    if (int(cards.size()) != count)
        fail(file, headerLine, QStringLiteral("%1: ORIGINS gives %2 cards, NSUB says %3").arg(r.foid).arg(cards.size()).arg(count));
    // The printer job draws a card half an inch narrower and lower than SUBW x SUBH.
    const double w = need("SUBW") - 0.5, h = need("SUBH") - 0.5;
    if (w <= 0 || h <= 0)
        fail(file, headerLine, QStringLiteral("%1: SUBW and SUBH must exceed the printed card by half an inch").arg(r.foid));
    const double eps = 1e-9;
    for (size_t i = 0; i < cards.size(); ++i) {
        const Card &c = cards[i];
        if (c.x < -eps || c.y < -eps || c.x + w > sheetW + eps || c.y + h > sheetH + eps)
            fail(file, headerLine, QStringLiteral("%1: card %2 does not lie on the %3 x %4 sheet").arg(r.foid).arg(i + 1).arg(sheetW).arg(sheetH));
        for (size_t j = 0; j < i; ++j) {
            const Card &o = cards[j];
            if (c.x < o.x + w - eps && o.x < c.x + w - eps && c.y < o.y + h - eps && o.y < c.y + h - eps)
                fail(file, headerLine, QStringLiteral("%1: cards %2 and %3 overlap").arg(r.foid).arg(j + 1).arg(i + 1));
        }
    }
}

// The records of a new table, written in bulk: a batch at a time rather than a blank
// record and then its fields, two writes and a count each.
class RecordWriter
{
public:
    explicit RecordWriter(platform::db::DbfTable &table) : table_(table), bulk_(table) {}
    void start() { record_ = table_.blankRecord(); }
    void put(QStringView name, const Value &value)
    {
        const int field = table_.fieldIndex(name);
        if (field < 0)
            throw platform::makeError(kSubsystem, platform::EG_ARG, QStringLiteral("FIELDPUT"),
                                      QStringLiteral("The table has no field %1").arg(name), table_.path());
        bulk_.putField(record_, field, value);
    }
    void add() { bulk_.add(record_); }
    void finish() { bulk_.flush(); }

private:
    platform::db::DbfTable &table_;
    platform::db::DbfTable::BulkAppend bulk_;
    QByteArray record_;
};

void appendFormat(RecordWriter &w, const std::vector<FieldDef> &fields, const FormatRecord &r)
{
    w.start();
    // Numbers not given are 0, not blank: other dBASE tools read a blank number as none.
    for (const FieldDef &f : fields)
        if (f.type == 'N')
            w.put(f.name, Value(0.0));
    w.put(u"FOID", r.foid);
    for (const auto &[name, value] : r.fields)
        w.put(name, value);
    w.add();
}

// A sample layout as the editor saves one, its slots written as the editor writes them;
// its Save stamp keeps the source's order (the last layout of the source is the newest).
void appendLayout(platform::db::DBSERVER &server, const SampleLayout &l, int index)
{
    WorkArea &a = server.area();
    a.append();
    a.fieldPut(u"FOID", l.foid);
    a.fieldPut(u"LODE", LAYOUTS::layoutName(l.name));
    for (int n = 1; n <= LAYOUTS::kSlots; ++n) {
        card::Slot slot;
        if (n <= int(l.objects.size())) {
            const LayoutObject &o = l.objects[size_t(n - 1)];
            slot = {card::ObjectDescriptor(o.descriptor), o.content};
        }
        card::writeSlot(server, n, slot);
    }
    a.fieldPut(u"DSTAMP", QStringLiteral("20240601"));
    a.fieldPut(u"TSTAMP", QStringLiteral("%1:%2:00").arg(9 + index / 60, 2, 10, QLatin1Char('0')).arg(index % 60, 2, 10, QLatin1Char('0')));
}

void appendPrayer(RecordWriter &w, const PrayerRecord &p)
{
    w.start();
    w.put(u"PRNAME", VLPRAYERS::prayerTitle(p.title));
    w.put(u"PRTYP", QStringLiteral("P"));
    w.put(u"PRTEXT", QString::fromLatin1(plainTextRtf(p.paragraphs, p.style)));
    w.put(u"TXCTR", p.txctr);
    w.put(u"TXORI", QString());
    w.put(u"P_FONT", fontSpecification(p.style));
    w.add();
}

} // namespace

QStringList shippedFileNames()
{
    return {QStringLiteral("_formats.dbf"), QStringLiteral("_prayers.dbf"), QStringLiteral("_prayers.dbt"),
            QStringLiteral("_layout.dbf"), QStringLiteral("_layout.dbt"), QStringLiteral("syssetnu.dbf")};
}

std::vector<FormatRecord> readFormats(const QString &path)
{
    const std::map<QString, FieldDef> columns = formatColumns();
    const QStringList lines = readLines(path);
    static const QRegularExpression header(QStringLiteral("^\\[(.*)\\]$"));
    static const QRegularExpression assignment(QStringLiteral("^([A-Za-z0-9_]+)\\s*=\\s*(.*)$"));

    std::vector<FormatRecord> records;
    std::vector<Card> cards;
    QSet<QString> seen;
    int headerLine = 0;
    const auto finish = [&] {
        if (!records.empty())
            checkGeometry(records.back(), cards, headerLine, path);
    };

    for (int i = 0; i < lines.size(); ++i) {
        const int lineNo = i + 1;
        const QString line = lines[i].trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        if (const auto m = header.match(line); m.hasMatch()) {
            finish();
            const QString foid = m.captured(1).trimmed();
            if (foid.isEmpty() || platform::toCp1252(foid).size() > 4)
                fail(path, lineNo, QStringLiteral("A format identifier has 1 to 4 characters: \"%1\"").arg(foid));
            if (seen.contains(foid))
                fail(path, lineNo, QStringLiteral("Format %1 is given twice").arg(foid));
            seen.insert(foid);
            records.push_back({foid, {}});
            cards.clear();
            headerLine = lineNo;
            continue;
        }
        const auto m = assignment.match(line);
        if (!m.hasMatch())
            fail(path, lineNo, QStringLiteral("Expected \"[ID]\" or \"NAME = value\": \"%1\"").arg(line));
        if (records.empty())
            fail(path, lineNo, QStringLiteral("A value before the first \"[ID]\""));
        const QString name = m.captured(1).toUpper();
        const QString value = m.captured(2).trimmed();
        FormatRecord &r = records.back();

        if (name == QLatin1String("ORIGINS")) {
            // "x,y x,y ...": the lower left corner of each card, in inches from the
            // lower left corner of the sheet.
            if (!cards.empty())
                fail(path, lineNo, QStringLiteral("ORIGINS is given twice"));
            const QStringList pairs = value.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
            if (pairs.size() > 10)
                fail(path, lineNo, QStringLiteral("At most 10 card origins"));
            const FieldDef &def = columns.at(QStringLiteral("X1UP"));
            for (int k = 0; k < pairs.size(); ++k) {
                const QStringList xy = pairs[k].split(QLatin1Char(','));
                if (xy.size() != 2)
                    fail(path, lineNo, QStringLiteral("A card origin is \"x,y\": \"%1\"").arg(pairs[k]));
                const Card c{numberFor(def, xy[0], path, lineNo), numberFor(def, xy[1], path, lineNo)};
                cards.push_back(c);
                r.fields.emplace_back(QStringLiteral("X%1UP").arg(k + 1), Value(c.x));
                r.fields.emplace_back(QStringLiteral("Y%1UP").arg(k + 1), Value(c.y));
            }
            continue;
        }
        const auto col = columns.find(name);
        if (col == columns.end() || name == QLatin1String("FOID") || QRegularExpression(QStringLiteral("^[XY]\\d+UP$")).match(name).hasMatch())
            fail(path, lineNo, QStringLiteral("%1 is no field to give here").arg(name));
        for (const auto &[given, v] : r.fields)
            if (given == name)
                fail(path, lineNo, QStringLiteral("%1 is given twice").arg(name));
        const FieldDef &def = col->second;
        if (def.type == 'C') {
            if (platform::toCp1252(value).size() > def.len)
                fail(path, lineNo, QStringLiteral("%1 holds at most %2 characters").arg(name).arg(def.len));
            r.fields.emplace_back(name, Value(value));
        } else {
            r.fields.emplace_back(name, Value(numberFor(def, value, path, lineNo)));
        }
    }
    finish();
    if (records.empty())
        fail(path, 0, QStringLiteral("%1 holds no format").arg(path));
    return records;
}

std::vector<PrayerRecord> readPrayers(const QString &path)
{
    const QStringList lines = readLines(path);
    static const QRegularExpression keyLine(QStringLiteral("^([a-z]+):\\s*(.*)$"));
    std::vector<PrayerRecord> prayers;
    QSet<QString> titles;
    bool inHeader = false;

    const auto trimBlankEnds = [](QStringList &p) {
        while (!p.isEmpty() && p.front().trimmed().isEmpty())
            p.removeFirst();
        while (!p.isEmpty() && p.back().trimmed().isEmpty())
            p.removeLast();
    };

    for (int i = 0; i < lines.size(); ++i) {
        const int lineNo = i + 1;
        const QString &raw = lines[i];
        if (raw.startsWith(QLatin1Char('#')))
            continue;
        if (raw.startsWith(QLatin1String("=="))) {
            if (!prayers.empty())
                trimBlankEnds(prayers.back().paragraphs);
            const QString title = raw.mid(2).trimmed();
            if (title.isEmpty() || platform::toCp1252(title).size() > VLPRAYERS::kTitleWidth)
                fail(path, lineNo, QStringLiteral("A title has 1 to %1 characters: \"%2\"").arg(VLPRAYERS::kTitleWidth).arg(title));
            if (platform::fromCp1252(platform::toCp1252(title)) != title)
                fail(path, lineNo, QStringLiteral("The title \"%1\" has characters the table cannot hold").arg(title));
            if (titles.contains(title))
                fail(path, lineNo, QStringLiteral("The title \"%1\" is given twice").arg(title));
            titles.insert(title);
            PrayerRecord p;
            p.title = title;
            p.style.face = QStringLiteral("Times New Roman");
            p.style.points = 12;
            p.style.align = RtfStyle::Align::Center;
            p.txctr = QStringLiteral("C");
            prayers.push_back(p);
            inHeader = true;
            continue;
        }
        if (prayers.empty()) {
            if (!raw.trimmed().isEmpty())
                fail(path, lineNo, QStringLiteral("Text before the first \"== title\""));
            continue;
        }
        PrayerRecord &p = prayers.back();
        if (inHeader) {
            if (raw.trimmed().isEmpty()) {
                inHeader = false;
                continue;
            }
            const auto m = keyLine.match(raw.trimmed());
            if (!m.hasMatch())
                fail(path, lineNo, QStringLiteral("Expected \"key: value\" or a blank line before the text: \"%1\"").arg(raw));
            const QString key = m.captured(1);
            const QString value = m.captured(2).trimmed();
            if (key == QLatin1String("face")) {
                if (value.isEmpty() || platform::toCp1252(value).size() > 32)
                    fail(path, lineNo, QStringLiteral("A face name has 1 to 32 characters"));
                p.style.face = value;
            } else if (key == QLatin1String("size")) {
                bool ok = false;
                p.style.points = value.toInt(&ok);
                if (!ok || p.style.points < 4 || p.style.points > 400)
                    fail(path, lineNo, QStringLiteral("A size is a whole number of points from 4 to 400"));
            } else if (key == QLatin1String("style")) {
                p.style.bold = p.style.italic = p.style.underline = false;
                for (const QString &w : value.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
                    if (w == QLatin1String("bold"))
                        p.style.bold = true;
                    else if (w == QLatin1String("italic"))
                        p.style.italic = true;
                    else if (w == QLatin1String("underline"))
                        p.style.underline = true;
                    else if (w != QLatin1String("regular"))
                        fail(path, lineNo, QStringLiteral("A style is regular, bold, italic or underline: \"%1\"").arg(w));
                }
            } else if (key == QLatin1String("color")) {
                const QStringList rgb = value.split(QLatin1Char(' '), Qt::SkipEmptyParts);
                int c[3] = {0, 0, 0};
                bool ok = rgb.size() == 3;
                for (int k = 0; ok && k < 3; ++k) {
                    c[k] = rgb[k].toInt(&ok);
                    ok = ok && c[k] >= 0 && c[k] <= 255;
                }
                if (!ok)
                    fail(path, lineNo, QStringLiteral("A colour is three numbers from 0 to 255: \"%1\"").arg(value));
                p.style.red = c[0];
                p.style.green = c[1];
                p.style.blue = c[2];
            } else if (key == QLatin1String("align")) {
                static const std::map<QString, RtfStyle::Align> aligns = {
                    {QStringLiteral("left"), RtfStyle::Align::Left}, {QStringLiteral("center"), RtfStyle::Align::Center},
                    {QStringLiteral("right"), RtfStyle::Align::Right}, {QStringLiteral("justify"), RtfStyle::Align::Justify}};
                const auto a = aligns.find(value);
                if (a == aligns.end())
                    fail(path, lineNo, QStringLiteral("An alignment is left, center, right or justify: \"%1\"").arg(value));
                p.style.align = a->second;
            } else if (key == QLatin1String("txctr")) {
                if (platform::toCp1252(value).size() > 1)
                    fail(path, lineNo, QStringLiteral("TXCTR holds one character"));
                p.txctr = value;
            } else if (key != QLatin1String("source")) {
                fail(path, lineNo, QStringLiteral("Unknown key \"%1\"").arg(key));
            }
            continue;
        }
        p.paragraphs << raw.trimmed();
    }
    if (!prayers.empty())
        trimBlankEnds(prayers.back().paragraphs);
    for (const PrayerRecord &p : prayers)
        if (p.paragraphs.isEmpty())
            fail(path, 0, QStringLiteral("The prayer \"%1\" has no text").arg(p.title));
    if (prayers.empty())
        fail(path, 0, QStringLiteral("%1 holds no prayer").arg(path));
    return prayers;
}

namespace {

// How a style key of a block changes a style; false for a value it does not take.
bool applyStyleKey(RtfStyle &style, const QString &key, const QString &value, QString &fault)
{
    if (key == QLatin1String("face")) {
        if (value.isEmpty() || platform::toCp1252(value).size() > 32) {
            fault = QStringLiteral("A face name has 1 to 32 characters");
            return false;
        }
        style.face = value;
    } else if (key == QLatin1String("size")) {
        bool ok = false;
        style.points = value.toInt(&ok);
        if (!ok || style.points < 4 || style.points > 400) {
            fault = QStringLiteral("A size is a whole number of points from 4 to 400");
            return false;
        }
    } else if (key == QLatin1String("style")) {
        style.bold = style.italic = style.underline = false;
        for (const QString &w : value.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            if (w == QLatin1String("bold"))
                style.bold = true;
            else if (w == QLatin1String("italic"))
                style.italic = true;
            else if (w == QLatin1String("underline"))
                style.underline = true;
            else if (w != QLatin1String("regular")) {
                fault = QStringLiteral("A style is regular, bold, italic or underline: \"%1\"").arg(w);
                return false;
            }
        }
    } else if (key == QLatin1String("color")) {
        const QStringList rgb = value.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        int c[3] = {0, 0, 0};
        bool ok = rgb.size() == 3;
        for (int k = 0; ok && k < 3; ++k) {
            c[k] = rgb[k].toInt(&ok);
            ok = ok && c[k] >= 0 && c[k] <= 255;
        }
        if (!ok) {
            fault = QStringLiteral("A colour is three numbers from 0 to 255: \"%1\"").arg(value);
            return false;
        }
        style.red = c[0];
        style.green = c[1];
        style.blue = c[2];
    } else if (key == QLatin1String("align")) {
        static const std::map<QString, RtfStyle::Align> aligns = {
            {QStringLiteral("left"), RtfStyle::Align::Left}, {QStringLiteral("center"), RtfStyle::Align::Center},
            {QStringLiteral("right"), RtfStyle::Align::Right}, {QStringLiteral("justify"), RtfStyle::Align::Justify}};
        const auto a = aligns.find(value);
        if (a == aligns.end()) {
            fault = QStringLiteral("An alignment is left, center, right or justify: \"%1\"").arg(value);
            return false;
        }
        style.align = a->second;
    } else {
        fault = QStringLiteral("Unknown key \"%1\"").arg(key);
        return false;
    }
    return true;
}

// One "[kind]" block of a layout, as read.
struct ObjectBlock
{
    QString kind;
    int line = 0;
    std::vector<std::pair<QString, QString>> keys; // in order, "text" repeated
    std::vector<int> keyLines;
};

} // namespace

std::vector<SampleLayout> readLayouts(const QString &path, const std::vector<FormatRecord> &formats,
                                      const std::vector<PrayerRecord> &prayers)
{
    const QStringList lines = readLines(path);
    static const QRegularExpression header(QStringLiteral("^==\\s*([^:]*):\\s*(.*)$"));
    static const QRegularExpression kindLine(QStringLiteral("^\\[([a-z]+)\\]$"));
    static const QRegularExpression keyLine(QStringLiteral("^([a-z]+):\\s*(.*)$"));
    static const QStringList kinds = {QStringLiteral("background"), QStringLiteral("picture"), QStringLiteral("frame"),
                                      QStringLiteral("rich"), QStringLiteral("rotatable")};
    const QStringList pictures = shippedPictureNames();

    struct Pending
    {
        SampleLayout layout;
        int line = 0;
        QSize card;
        std::vector<ObjectBlock> blocks;
    };
    std::vector<Pending> pending;
    QSet<QString> keysSeen;

    for (int i = 0; i < lines.size(); ++i) {
        const int lineNo = i + 1;
        const QString line = lines[i].trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1String("=="))) {
            const auto m = header.match(line);
            if (!m.hasMatch())
                fail(path, lineNo, QStringLiteral("A layout starts with \"== FOID: name\": \"%1\"").arg(line));
            Pending p;
            p.layout.foid = m.captured(1).trimmed();
            p.layout.name = m.captured(2).trimmed();
            p.line = lineNo;
            const auto format = std::find_if(formats.begin(), formats.end(), [&](const FormatRecord &f) { return f.foid == p.layout.foid; });
            if (format == formats.end())
                fail(path, lineNo, QStringLiteral("No format \"%1\" in the format source").arg(p.layout.foid));
            for (const auto &[name, value] : format->fields) {
                if (name == QLatin1String("SWID"))
                    p.card.setWidth(int(value.toNumber()));
                else if (name == QLatin1String("SHIG"))
                    p.card.setHeight(int(value.toNumber()));
            }
            if (p.layout.name.isEmpty() || platform::toCp1252(p.layout.name).size() > LAYOUTS::kNameWidth
                || platform::fromCp1252(platform::toCp1252(p.layout.name)) != p.layout.name)
                fail(path, lineNo, QStringLiteral("A layout name has 1 to %1 characters the table can hold: \"%2\"").arg(LAYOUTS::kNameWidth).arg(p.layout.name));
            const QString key = p.layout.foid + QLatin1Char('/') + p.layout.name;
            if (keysSeen.contains(key))
                fail(path, lineNo, QStringLiteral("The layout \"%1\" of %2 is given twice").arg(p.layout.name, p.layout.foid));
            keysSeen.insert(key);
            pending.push_back(p);
            continue;
        }
        if (pending.empty())
            fail(path, lineNo, QStringLiteral("Text before the first \"== FOID: name\""));
        Pending &p = pending.back();
        if (const auto m = kindLine.match(line); m.hasMatch()) {
            if (!kinds.contains(m.captured(1)))
                fail(path, lineNo, QStringLiteral("An object is one of %1: \"%2\"").arg(kinds.join(QStringLiteral(", ")), m.captured(1)));
            p.blocks.push_back({m.captured(1), lineNo, {}, {}});
            continue;
        }
        const auto m = keyLine.match(line);
        if (!m.hasMatch())
            fail(path, lineNo, QStringLiteral("Expected \"[kind]\" or \"key: value\": \"%1\"").arg(line));
        if (p.blocks.empty())
            fail(path, lineNo, QStringLiteral("A value before the layout's first \"[kind]\""));
        ObjectBlock &b = p.blocks.back();
        const QString key = m.captured(1);
        if (key != QLatin1String("text"))
            for (const auto &[given, v] : b.keys)
                if (given == key)
                    fail(path, lineNo, QStringLiteral("%1 is given twice").arg(key));
        b.keys.emplace_back(key, m.captured(2).trimmed());
        b.keyLines.push_back(lineNo);
    }
    if (pending.empty())
        fail(path, 0, QStringLiteral("%1 holds no layout").arg(path));

    std::vector<SampleLayout> layouts;
    for (Pending &p : pending) {
        if (p.blocks.empty())
            fail(path, p.line, QStringLiteral("The layout \"%1\" has no object").arg(p.layout.name));
        if (p.blocks.size() > size_t(LAYOUTS::kSlots))
            fail(path, p.line, QStringLiteral("A layout holds at most %1 objects").arg(LAYOUTS::kSlots));
        for (const ObjectBlock &b : p.blocks) {
            const bool image = b.kind == QLatin1String("background") || b.kind == QLatin1String("picture") || b.kind == QLatin1String("frame");
            std::optional<card::DescriptorBox> box;
            QString file;
            QChar layer = b.kind == QLatin1String("background") ? QLatin1Char('B') : QLatin1Char('O');
            QChar fit = b.kind == QLatin1String("picture") ? QLatin1Char('B') : b.kind == QLatin1String("frame") ? QLatin1Char('S') : QLatin1Char(' ');
            int rotation = 0;
            QChar side = QLatin1Char('R'), align = QLatin1Char('C');
            std::optional<QColor> fill;
            QString prayer;
            QStringList texts;
            RtfStyle style;
            style.face = QStringLiteral("Times New Roman");
            style.points = 12;
            style.align = RtfStyle::Align::Center;
            std::vector<std::pair<QString, QString>> styleKeys;
            std::vector<int> styleLines;

            for (size_t k = 0; k < b.keys.size(); ++k) {
                const auto &[key, value] = b.keys[k];
                const int lineNo = b.keyLines[k];
                const auto refuse = [&](const QString &what) { fail(path, lineNo, what); };
                if (key == QLatin1String("box")) {
                    const QStringList n = value.split(QLatin1Char(' '), Qt::SkipEmptyParts);
                    int v[4] = {0, 0, 0, 0};
                    bool ok = n.size() == 4;
                    for (int j = 0; ok && j < 4; ++j) {
                        v[j] = n[j].toInt(&ok);
                        ok = ok && v[j] >= 0;
                    }
                    if (!ok || v[2] <= 0 || v[3] <= 0)
                        refuse(QStringLiteral("A box is x y width height, whole pixels, width and height above 0: \"%1\"").arg(value));
                    if (v[0] + v[2] > p.card.width() || v[1] + v[3] > p.card.height())
                        refuse(QStringLiteral("The box %1 does not lie on the %2 x %3 card").arg(value).arg(p.card.width()).arg(p.card.height()));
                    box = card::DescriptorBox{v[0], v[1], v[2], v[3]};
                } else if (image && key == QLatin1String("file")) {
                    if (!pictures.contains(value))
                        refuse(QStringLiteral("No shipped picture \"%1\"").arg(value));
                    file = value;
                } else if (image && key == QLatin1String("layer")) {
                    if (value != QLatin1String("U") && value != QLatin1String("B") && value != QLatin1String("O"))
                        refuse(QStringLiteral("A layer is U, B or O: \"%1\"").arg(value));
                    layer = value.at(0);
                } else if (image && key == QLatin1String("fit")) {
                    if (value != QLatin1String("fit") && value != QLatin1String("stretch"))
                        refuse(QStringLiteral("fit is fit or stretch: \"%1\"").arg(value));
                    fit = value == QLatin1String("fit") ? QLatin1Char('B') : QLatin1Char('S');
                } else if (image && key == QLatin1String("rotation")) {
                    bool ok = false;
                    rotation = value.toInt(&ok);
                    if (!ok || (rotation != 0 && rotation != 90 && rotation != 180 && rotation != 270))
                        refuse(QStringLiteral("A rotation is 0, 90, 180 or 270: \"%1\"").arg(value));
                } else if (!image && key == QLatin1String("text")) {
                    texts << value;
                } else if (b.kind == QLatin1String("rich") && key == QLatin1String("prayer")) {
                    prayer = value;
                } else if (b.kind == QLatin1String("rich") && key == QLatin1String("fill")) {
                    RtfStyle colour;
                    QString fault;
                    if (!applyStyleKey(colour, QStringLiteral("color"), value, fault))
                        refuse(fault);
                    fill = QColor(colour.red, colour.green, colour.blue);
                } else if (b.kind == QLatin1String("rotatable") && key == QLatin1String("side")) {
                    if (value != QLatin1String("right") && value != QLatin1String("left"))
                        refuse(QStringLiteral("A side is right or left: \"%1\"").arg(value));
                    side = value == QLatin1String("right") ? QLatin1Char('R') : QLatin1Char('L');
                } else if (!image && (key == QLatin1String("face") || key == QLatin1String("size") || key == QLatin1String("style")
                                      || key == QLatin1String("color") || key == QLatin1String("align"))) {
                    styleKeys.emplace_back(key, value);
                    styleLines.push_back(lineNo);
                } else {
                    refuse(QStringLiteral("%1 takes no \"%2\"").arg(b.kind, key));
                }
            }
            if (!box)
                fail(path, b.line, QStringLiteral("The %1 has no box").arg(b.kind));

            LayoutObject o;
            if (image) {
                if (file.isEmpty())
                    fail(path, b.line, QStringLiteral("The %1 has no file").arg(b.kind));
                o.descriptor = card::ObjectDescriptor::picture(*box, layer, fit, b.kind == QLatin1String("frame"), rotation).text();
                o.content = QStringLiteral("assets\\") + file;
            } else {
                QStringList paragraphs = texts;
                if (!prayer.isEmpty()) {
                    if (!texts.isEmpty())
                        fail(path, b.line, QStringLiteral("A rich-text field has a text or a prayer, not both"));
                    const auto found = std::find_if(prayers.begin(), prayers.end(), [&](const PrayerRecord &r) { return r.title == prayer; });
                    if (found == prayers.end())
                        fail(path, b.line, QStringLiteral("No prayer \"%1\" in the library").arg(prayer));
                    style = found->style;
                    paragraphs = found->paragraphs;
                }
                if (paragraphs.isEmpty())
                    fail(path, b.line, QStringLiteral("The %1 field has no text").arg(b.kind));
                for (size_t k = 0; k < styleKeys.size(); ++k) {
                    QString fault;
                    if (!applyStyleKey(style, styleKeys[k].first, styleKeys[k].second, fault))
                        fail(path, styleLines[k], fault);
                }
                align = style.align == RtfStyle::Align::Left ? QLatin1Char('L') : style.align == RtfStyle::Align::Right ? QLatin1Char('R') : QLatin1Char('C');
                if (b.kind == QLatin1String("rich")) {
                    o.descriptor = card::ObjectDescriptor::richText(*box, align, fill).text();
                    o.content = QString::fromLatin1(plainTextRtf(paragraphs, style));
                } else {
                    if (style.align == RtfStyle::Align::Justify)
                        fail(path, b.line, QStringLiteral("A rotatable text is aligned left, center or right"));
                    for (const QString &t : paragraphs)
                        if (platform::fromCp1252(platform::toCp1252(t)) != t)
                            fail(path, b.line, QStringLiteral("The text \"%1\" has characters the table cannot hold").arg(t));
                    o.descriptor = card::ObjectDescriptor::rotatableText(*box, fontSpecification(style), align, side).text();
                    o.content = paragraphs.join(QStringLiteral("\r\n"));
                }
            }
            p.layout.objects.push_back(o);
        }
        layouts.push_back(p.layout);
    }
    return layouts;
}

QString fontSpecification(const RtfStyle &style)
{
    card::fontspec::FontChoice choice;
    choice.face = style.face;
    choice.pointTenths = style.points * 10;
    choice.weight = style.bold ? 700 : 400;
    choice.italic = style.italic ? '1' : 0;
    choice.underline = style.underline ? '1' : 0;
    choice.colour = QColor(style.red, style.green, style.blue);
    return card::fontspec::write(choice);
}

void writeShippedData(const QString &sourceDir, const QString &targetDir)
{
    const std::vector<FormatRecord> formats = readFormats(QDir(sourceDir).filePath(QStringLiteral("formats.txt")));
    const std::vector<PrayerRecord> prayers = readPrayers(QDir(sourceDir).filePath(QStringLiteral("prayers.txt")));
    const std::vector<SampleLayout> layouts = readLayouts(QDir(sourceDir).filePath(QStringLiteral("layouts.txt")), formats, prayers);

    if (!QDir().mkpath(targetDir))
        throw platform::makeError(kSubsystem, platform::EG_CREATE, QStringLiteral("WRITE"),
                                  QStringLiteral("Cannot create the folder %1").arg(targetDir), targetDir);
    QTemporaryDir work(QDir(targetDir).filePath(QStringLiteral(".make_shipped-XXXXXX")));
    if (!work.isValid())
        throw platform::makeError(kSubsystem, platform::EG_CREATE, QStringLiteral("WRITE"),
                                  QStringLiteral("Cannot create a work folder in %1").arg(targetDir), targetDir);
    const auto at = [&](const char *name) { return work.filePath(QString::fromLatin1(name)); };

    FORMATS::createTable(at("_formats.dbf"));
    {
        WorkArea a;
        a.open(at("_formats.dbf"), false, false);
        RecordWriter w(a.table());
        for (const FormatRecord &r : formats)
            appendFormat(w, a.table().fields(), r);
        w.finish();
        a.close();
    }

    VLPRAYERS::createTable(at("_prayers.dbf"));
    {
        WorkArea a;
        a.open(at("_prayers.dbf"), false, false);
        RecordWriter w(a.table());
        for (const PrayerRecord &p : prayers)
            appendPrayer(w, p);
        w.finish();
        a.close();
    }

    LAYOUTS::createTable(at("_layout.dbf"));
    {
        platform::db::DBSERVER server(at("_layout.dbf"), false, false);
        if (!server.isOpen())
            throw server.STATUS() ? *server.STATUS()
                                  : platform::makeError(kSubsystem, platform::EG_OPEN, QStringLiteral("WRITE"),
                                                        QStringLiteral("Cannot open %1").arg(at("_layout.dbf")), at("_layout.dbf"));
        int n = 0;
        for (const SampleLayout &l : layouts)
            appendLayout(server, l, n++);
        server.area().close();
    }
    writeShippedPictures(work.filePath(QStringLiteral("assets")));

    platform::db::DbfTable::create(at("syssetnu.dbf"), {{QStringLiteral("LPMFEDGE"), 'L', 1, 0, 0},
                                                       {QStringLiteral("LRITEDGE"), 'L', 1, 0, 0},
                                                       {QStringLiteral("LPSETSIZ"), 'L', 1, 0, 0}});
    {
        // The preferences' defaults: edge-justified feed, right edge first, no paper size.
        WorkArea a;
        a.open(at("syssetnu.dbf"), false, false);
        a.append();
        a.fieldPut(u"LPMFEDGE", true);
        a.fieldPut(u"LRITEDGE", true);
        a.fieldPut(u"LPSETSIZ", false);
        a.close();
    }

    // The set's stamp, of the files just made.
    {
        QFile stamp(work.filePath(shippedStampName()));
        const QByteArray text = shippedStampText(makeShippedStamp(work.path(), shippedFileNames(), shippedDataVersion()));
        if (!stamp.open(QIODevice::WriteOnly) || stamp.write(text) != text.size() || !stamp.flush())
            throw platform::makeError(kSubsystem, platform::EG_WRITE, QStringLiteral("WRITE"),
                                      QStringLiteral("Cannot write %1").arg(stamp.fileName()), stamp.fileName());
    }

    QStringList moves = shippedFileNames();
    const QString assets = QDir(targetDir).filePath(QStringLiteral("assets"));
    if (!QDir().mkpath(assets))
        throw platform::makeError(kSubsystem, platform::EG_CREATE, QStringLiteral("WRITE"),
                                  QStringLiteral("Cannot create the folder %1").arg(assets), assets);
    for (const QString &picture : shippedPictureNames())
        moves << QStringLiteral("assets/") + picture;
    // The stamp goes last, once every file it describes is in place.
    moves << shippedStampName();
    for (const QString &name : moves) {
        if (!platform::FRename(work.filePath(name), QDir(targetDir).filePath(name)))
            throw platform::makeError(kSubsystem, platform::EG_WRITE, QStringLiteral("WRITE"),
                                      QStringLiteral("Cannot move %1 into %2 (error %3)").arg(name, targetDir).arg(platform::FError()),
                                      QDir(targetDir).filePath(name));
    }
}

} // namespace data
