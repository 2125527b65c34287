/*
 * Keeps settings in INI files, through KIVINIFILE for a given file and KIVWININIFILE for one fixed
 * file in the user's configuration folder. An operation reads the file afresh into a Profile,
 * works on its lines and, when it writes, saves the whole file again, so nothing is cached between
 * calls. Section and entry names match without regard to case, and the first match counts.
 * KIVINIFILE's GETSTRING and GETINT also write back what they read, which stores the default of a
 * missing entry; those of KIVWININIFILE only read.
 */
#include "library/KivIniFile.h"

#include "platform/runtime/Codepage.h"
#include "platform/runtime/Files.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <optional>

namespace library {

using platform::Value;
using platform::ValueArray;

namespace {

// One INI file held as its lines, so that a rewrite keeps comments and everything else
// it does not touch.
class Profile
{
public:
    explicit Profile(const QString &path) : path_(path)
    {
        QFile f(path);
        // A file that cannot be opened leaves no lines, and lookups then behave as in an empty
        // file.
        if (path.isEmpty() || !f.open(QIODevice::ReadOnly))
            return;
        const QString text = platform::fromCp1252(f.readAll());
        lines_ = text.split(QLatin1Char('\n'));
        for (QString &l : lines_)
            if (l.endsWith(QLatin1Char('\r')))
                l.chop(1);
        // The line break at the end of the file yields one empty piece too many: "a\r\nb\r\n"
        // splits into a, b and an empty text. Kept, it would add a blank line at each save.
        if (!lines_.isEmpty() && lines_.last().isEmpty())
            lines_.removeLast();
    }

    static std::optional<QString> header(const QString &line)
    {
        const QString t = line.trimmed();
        if (!t.startsWith(QLatin1Char('[')))
            return std::nullopt;
        const qsizetype close = t.indexOf(QLatin1Char(']'));
        // For "[Fonts]" the bracket closes at 6, and mid(1, 5) gives "Fonts". Without a closing
        // bracket the length is -1, which takes the rest of the line.
        return t.mid(1, close < 0 ? -1 : close - 1).trimmed();
    }

    static std::optional<std::pair<QString, QString>> keyLine(const QString &line)
    {
        const QString t = line.trimmed();
        if (t.startsWith(QLatin1Char(';')) || t.startsWith(QLatin1Char('[')))
            return std::nullopt;
        const qsizetype eq = t.indexOf(QLatin1Char('='));
        // Skips lines without an equals sign and lines with no name before it. The first sign
        // divides the line, so "a = b = c" is the entry "a" with the value "b = c".
        if (eq <= 0)
            return std::nullopt;
        return std::make_pair(t.left(eq).trimmed(), t.mid(eq + 1).trimmed());
    }

    static bool same(const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

    // The header line of the first section of that name, or -1.
    qsizetype section(const QString &name) const
    {
        for (qsizetype i = 0; i < lines_.size(); ++i)
            if (const auto h = header(lines_[i]); h && same(*h, name))
                return i;
        return -1;
    }
    // The index just past the section: that of the next header, or the number of lines for the
    // last section.
    qsizetype sectionEnd(qsizetype head) const
    {
        qsizetype i = head + 1;
        while (i < lines_.size() && !header(lines_[i]))
            ++i;
        return i;
    }
    qsizetype key(qsizetype head, const QString &name) const
    {
        // Accepts the -1 of a section that was not found, so callers can pass the result of
        // section() straight in.
        if (head < 0)
            return -1;
        for (qsizetype i = head + 1, end = sectionEnd(head); i < end; ++i)
            if (const auto k = keyLine(lines_[i]); k && same(k->first, name))
                return i;
        return -1;
    }

    std::optional<QString> value(const QString &sec, const QString &name) const
    {
        const qsizetype at = key(section(sec), name);
        if (at < 0)
            return std::nullopt;
        QString v = keyLine(lines_[at])->second;
        // The size test keeps a value that is a single quote character from being taken as both
        // ends of a pair.
        if (v.size() >= 2 && (v.front() == QLatin1Char('"') || v.front() == QLatin1Char('\''))
            && v.back() == v.front())
            v = v.mid(1, v.size() - 2);
        return v;
    }

    ValueArray sections() const
    {
        ValueArray out;
        QStringList seen;
        for (const QString &l : lines_)
            if (const auto h = header(l); h && !seen.contains(*h, Qt::CaseInsensitive)) {
                // A repeated section is reported once, in its first spelling, which is also the
                // one that section() finds.
                seen << *h;
                out.emplace_back(*h);
            }
        return out;
    }

    ValueArray keys(const QString &sec) const
    {
        ValueArray out;
        const qsizetype head = section(sec);
        if (head < 0)
            return out;
        QStringList seen;
        for (qsizetype i = head + 1, end = sectionEnd(head); i < end; ++i)
            if (const auto k = keyLine(lines_[i]); k && !seen.contains(k->first, Qt::CaseInsensitive)) {
                seen << k->first;
                out.emplace_back(k->first);
            }
        return out;
    }

    // A line break in a name or value would let it spill into lines of its own.
    static QString oneLine(QString s)
    {
        s.replace(QLatin1Char('\r'), QLatin1Char(' '));
        s.replace(QLatin1Char('\n'), QLatin1Char(' '));
        return s.trimmed();
    }

    // Reading trims a value and strips one pair of quotes around it; a value that would
    // lose something that way goes into quotes, so that it reads back as written.
    static QString stored(const QString &text)
    {
        QString v = text;
        v.replace(QLatin1Char('\r'), QLatin1Char(' '));
        v.replace(QLatin1Char('\n'), QLatin1Char(' '));
        const bool quoted = v.size() >= 2 && (v.front() == QLatin1Char('"') || v.front() == QLatin1Char('\''))
                            && v.back() == v.front();
        // A text already in quotes gets a second pair: "abc" with its quotes is stored as ""abc"",
        // and reading strips the outer pair only. A text with a blank at either end is wrapped for
        // the same reason, as reading would trim the blank.
        if (quoted || (!v.isEmpty() && (v.front().isSpace() || v.back().isSpace())))
            return QLatin1Char('"') + v + QLatin1Char('"');
        return v;
    }

    // Changes the entry in place if it exists, adds it to the end of its section if not, and
    // appends a new section when there is none of that name.
    void put(const QString &secName, const QString &name, const QString &text)
    {
        const QString sec = oneLine(secName);
        const QString line = oneLine(name) + QLatin1Char('=') + stored(text);
        qsizetype head = section(sec);
        if (head < 0) {
            if (!lines_.isEmpty() && !lines_.last().trimmed().isEmpty())
                lines_ << QString();
            lines_ << QLatin1Char('[') + sec + QLatin1Char(']') << line;
            return;
        }
        if (const qsizetype at = key(head, oneLine(name)); at >= 0) {
            // The entry keeps the spelling it has in the file.
            lines_[at] = keyLine(lines_[at])->first + QLatin1Char('=') + stored(text);
            return;
        }
        qsizetype end = sectionEnd(head);
        // Steps back over blank lines, so the new entry joins the others and the gap before the
        // next section stays. With the header at 0, an entry at 1, a blank at 2 and the next
        // header at 3, end goes from 3 to 2.
        while (end > head + 1 && lines_[end - 1].trimmed().isEmpty())
            --end;
        lines_.insert(end, line);
    }

    bool removeKey(const QString &sec, const QString &name)
    {
        const qsizetype at = key(section(sec), name);
        if (at < 0)
            return false;
        lines_.removeAt(at);
        return true;
    }

    bool removeSection(const QString &sec)
    {
        const qsizetype head = section(sec);
        if (head < 0)
            return false;
        // Takes the header and everything up to the next one, comments and blank lines included: a
        // header at 4 with the next at 9 removes 5 lines.
        lines_.remove(head, sectionEnd(head) - head);
        return true;
    }

    bool save() const
    {
        QByteArray bytes;
        // Lines are written with CR LF even if the file was read with bare LF.
        for (const QString &l : lines_)
            bytes += platform::toCp1252(l) + "\r\n";
        return platform::FWriteWhole(path_, {{bytes.constData(), std::size_t(bytes.size())}});
    }

private:
    QString path_;
    QStringList lines_;
};

// The profile functions' reading of a number: optional sign, then decimal digits (or
// hexadecimal after 0x), kept to 32 bits.
std::optional<uint32_t> profileInt(const QString &text)
{
    // Only blank text counts as no number. Text without leading digits, such as "abc", gives 0, so
    // a caller's default is not used for it.
    const QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    qsizetype i = 0;
    bool negative = false;
    if (t[i] == QLatin1Char('-') || t[i] == QLatin1Char('+'))
        negative = t[i++] == QLatin1Char('-');
    int base = 10;
    if (t.mid(i, 2).compare(QLatin1String("0x"), Qt::CaseInsensitive) == 0) {
        base = 16;
        i += 2;
    }
    uint32_t n = 0;
    for (; i < t.size(); ++i) {
        const QChar c = t[i].toLower();
        int d = c.isDigit() ? c.digitValue() : -1;
        if (base == 16 && c >= QLatin1Char('a') && c <= QLatin1Char('f'))
            d = c.unicode() - 'a' + 10;
        // Reading stops at the first character that is not a digit of the base: "12abc" gives 12,
        // and "0x1F" gives 1 * 16 + 15 = 31.
        if (d < 0)
            break;
        // Unsigned arithmetic, so a number too large for 32 bits wraps around and keeps its low 32
        // bits.
        n = n * uint32_t(base) + uint32_t(d);
    }
    // A negative number comes back as its 32-bit pattern: "-5" gives 4294967291, which a cast to
    // int32_t turns into -5 again.
    return negative ? uint32_t(0u - n) : n;
}

QString trimRight(const QString &s)
{
    // Removes spaces only; tabs and other white space at the end stay.
    qsizetype n = s.size();
    while (n > 0 && s[n - 1] == QLatin1Char(' '))
        --n;
    return s.left(n);
}

QString textOf(const Value &v) { return v.isText() ? v.toText() : KIVCONFIGFILE::storedText(v); }

} // namespace

KIVINIFILE::KIVINIFILE(const Value &fileName, QObject *parent) : KIVCONFIGFILE(parent)
{
    INIT(fileName);
}

void KIVINIFILE::INIT(const Value &fileName)
{
    // Starts from an empty file specification, so a name that is not text leaves no path from an
    // earlier call.
    OFILESPEC = platform::FILESPEC();
    if (fileName.isText())
        OFILESPEC.FULLPATH(fileName.toText());
}

QString KIVINIFILE::FILENAME() const { return OFILESPEC.FILENAME() + OFILESPEC.EXTENSION(); }
QString KIVINIFILE::FULLPATH() const { return OFILESPEC.FULLPATH(); }

Value KIVINIFILE::DELETEENTRY(const QString &section, const QString &entry)
{
    Profile p(FULLPATH());
    // The file is rewritten only if the entry was there.
    if (p.removeKey(section, entry))
        p.save();
    return Value(static_cast<QObject *>(this));
}

Value KIVINIFILE::DELETESECTION(const QString &section)
{
    Profile p(FULLPATH());
    if (p.removeSection(section))
        p.save();
    return Value(static_cast<QObject *>(this));
}

ValueArray KIVINIFILE::GETENTRIES(const QString &section) { return Profile(FULLPATH()).keys(section); }
ValueArray KIVINIFILE::GETSECTIONS() { return Profile(FULLPATH()).sections(); }

ValueArray KIVINIFILE::GETSECTION(const QString &section)
{
    ValueArray out;
    // Gives one pair of name and value per entry. Each value is read through GETSTRING, which
    // writes it back, so the file is saved once per entry.
    for (const Value &key : GETENTRIES(section))
        out.emplace_back(ValueArray{key, GETSTRING(section, key.toText())});
    return out;
}

QString KIVINIFILE::readText(const QString &section, const QString &entry, const Value &deflt) const
{
    // A nil default becomes a single blank, which the trimming below reduces to empty text.
    const Value def = deflt.isNil() ? Value(QStringLiteral(" ")) : deflt;
    // As the profile functions do, a default loses its trailing blanks.
    return Profile(FULLPATH()).value(section, entry).value_or(trimRight(textOf(def)));
}

uint32_t KIVINIFILE::readInt(const QString &section, const QString &entry, const Value &deflt) const
{
    const auto stored = Profile(FULLPATH()).value(section, entry);
    const auto n = stored ? profileInt(*stored) : std::nullopt;
    // The default serves for a missing or blank entry. It goes through 64 bits before it is cut to
    // 32, so -1 becomes 4294967295 instead of an out-of-range conversion.
    return n ? *n : uint32_t(int64_t(deflt.toNumber()));
}

Value KIVINIFILE::GETSTRING(const QString &section, const QString &entry, const Value &deflt)
{
    const QString text = readText(section, entry, deflt);
    // The untrimmed text is written back, so trailing blanks kept by quotes in the file survive;
    // only the returned text loses them.
    WRITESTRING(section, entry, text);
    return trimRight(text);
}

Value KIVINIFILE::GETINT(const QString &section, const QString &entry, const Value &deflt)
{
    const int32_t n = int32_t(readInt(section, entry, deflt));
    // Writing back also puts the entry into plain decimal form: a stored "0x1F" becomes "31", and
    // "12abc" becomes "12".
    WRITEINT(section, entry, n);
    return n;
}

Value KIVINIFILE::SETINT(const QString &section, const QString &entry, const Value &number)
{
    return WRITEINT(section, entry, number);
}

Value KIVINIFILE::SETSTRING(const QString &section, const QString &entry, const Value &text)
{
    return WRITESTRING(section, entry, text);
}

Value KIVINIFILE::WRITEINT(const QString &section, const QString &entry, const Value &number)
{
    // The conversion drops a fraction, so 2.7 is stored as "2".
    return WRITESTRING(section, entry, QString::number(qint64(number.toNumber())));
}

// It is a null name that deletes the section; a QString that is empty but not null does not.
Value KIVINIFILE::WRITESTRING(const QString &section, const QString &entry, const Value &text)
{
    // As the profile functions do: no entry deletes the section, no text the entry.
    if (entry.isNull())
        return DELETESECTION(section);
    if (text.isNil())
        return DELETEENTRY(section, entry);
    Profile p(FULLPATH());
    p.put(section, entry, textOf(text));
    p.save();
    return Value(static_cast<QObject *>(this));
}

KIVWININIFILE::KIVWININIFILE(QObject *parent) : KIVINIFILE({}, parent)
{
    // The base class was built without a file name, so the path is set here.
    INIT();
}

QString KIVWININIFILE::folder()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
}

void KIVWININIFILE::INIT()
{
    // Creates the folder with its parents if needed, so that a later write has a place for the
    // file.
    QDir().mkpath(folder());
    KIVINIFILE::INIT(folder() + QStringLiteral("/WIN.INI"));
}

Value KIVWININIFILE::GETINT(const QString &section, const QString &entry, const Value &deflt)
{
    // Returns the 32 bits as an unsigned number, unlike KIVINIFILE::GETINT: a stored "-5" gives
    // 4294967291 here and -5 there.
    return double(readInt(section, entry, deflt));
}

Value KIVWININIFILE::GETSTRING(const QString &section, const QString &entry, const Value &deflt)
{
    return trimRight(readText(section, entry, deflt));
}

} // namespace library
