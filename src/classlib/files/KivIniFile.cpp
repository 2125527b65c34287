#include "classlib/files/KivIniFile.h"

#include "platform/runtime/Codepage.h"
#include "platform/runtime/Files.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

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
        if (path.isEmpty() || !f.open(QIODevice::ReadOnly))
            return;
        QByteArray bytes = f.readAll();
        // A file some editor saved with a byte-order mark keeps it, and its first
        // section is read as a section.
        if (bytes.startsWith(kByteOrderMark)) {
            bom_ = true;
            bytes.remove(0, qsizetype(sizeof kByteOrderMark - 1));
        }
        QString text = platform::fromCp1252(bytes);
        // A CR alone ends a line too: the writer turns every CR or LF in a name or a
        // value into a blank, so no entry can hold one.
        text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
        lines_ = text.split(QLatin1Char('\n'));
        if (!lines_.isEmpty() && lines_.last().isEmpty())
            lines_.removeLast();
    }

    static constexpr char kByteOrderMark[] = "\xEF\xBB\xBF";

    static std::optional<QString> header(const QString &line)
    {
        const QString t = line.trimmed();
        if (!t.startsWith(QLatin1Char('[')))
            return std::nullopt;
        const qsizetype close = t.indexOf(QLatin1Char(']'));
        return t.mid(1, close < 0 ? -1 : close - 1).trimmed();
    }

    static std::optional<std::pair<QString, QString>> keyLine(const QString &line)
    {
        const QString t = line.trimmed();
        if (t.startsWith(QLatin1Char(';')) || t.startsWith(QLatin1Char('[')))
            return std::nullopt;
        const qsizetype eq = t.indexOf(QLatin1Char('='));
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
    qsizetype sectionEnd(qsizetype head) const
    {
        qsizetype i = head + 1;
        while (i < lines_.size() && !header(lines_[i]))
            ++i;
        return i;
    }
    qsizetype key(qsizetype head, const QString &name) const
    {
        if (head < 0)
            return -1;
        for (qsizetype i = head + 1, end = sectionEnd(head); i < end; ++i)
            if (const auto k = keyLine(lines_[i]); k && same(k->first, name))
                return i;
        return -1;
    }

    std::optional<QString> value(const QString &sec, const QString &name) const
    {
        const qsizetype at = key(section(oneLine(sec)), oneLine(name));
        if (at < 0)
            return std::nullopt;
        return unquoted(keyLine(lines_[at])->second);
    }

    // A value as a read gives it from what follows the "=": trimmed, and without one
    // pair of quotes around it.
    static QString unquoted(const QString &raw)
    {
        QString v = raw.trimmed();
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
                seen << *h;
                out.emplace_back(*h);
            }
        return out;
    }

    ValueArray keys(const QString &sec) const
    {
        ValueArray out;
        const qsizetype head = section(oneLine(sec));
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
        if (quoted || (!v.isEmpty() && (v.front().isSpace() || v.back().isSpace())))
            return QLatin1Char('"') + v + QLatin1Char('"');
        return v;
    }

    // Whether an entry of these names can be written so that it reads back: a section
    // name ends at its first "]", a key name at its first "=", and a line that starts
    // with ";" or "[" is a comment or a section. The file is Windows-1252: a character
    // it cannot hold would be written as "?", so the name read back would be another
    // one (and two names differing only there one and the same). (Blanks around a name
    // and line breaks in it are dropped alike on writing and on looking it up.)
    static bool storable(const QString &sec, const QString &name)
    {
        const QString k = oneLine(name);
        return !oneLine(sec).contains(QLatin1Char(']')) && !k.isEmpty() && !k.contains(QLatin1Char('='))
               && !k.startsWith(QLatin1Char(';')) && !k.startsWith(QLatin1Char('['))
               && platform::notInCp1252(sec).isEmpty() && platform::notInCp1252(name).isEmpty();
    }

    // Whether a value can be written so that it reads back: the file is Windows-1252,
    // and a character it cannot hold would be written as "?" (a read gives back
    // another value, and each write of the same one rewrites the file).
    static bool storableValue(const QString &text) { return platform::notInCp1252(text).isEmpty(); }

    // False when the file already says so.
    bool put(const QString &secName, const QString &name, const QString &text)
    {
        if (value(secName, name) == unquoted(stored(text)))
            return false;
        const QString sec = oneLine(secName);
        const QString line = oneLine(name) + QLatin1Char('=') + stored(text);
        qsizetype head = section(sec);
        if (head < 0) {
            if (!lines_.isEmpty() && !lines_.last().trimmed().isEmpty())
                lines_ << QString();
            lines_ << QLatin1Char('[') + sec + QLatin1Char(']') << line;
            return true;
        }
        if (const qsizetype at = key(head, oneLine(name)); at >= 0) {
            // The entry keeps the spelling it has in the file.
            lines_[at] = keyLine(lines_[at])->first + QLatin1Char('=') + stored(text);
            return true;
        }
        qsizetype end = sectionEnd(head);
        while (end > head + 1 && lines_[end - 1].trimmed().isEmpty())
            --end;
        lines_.insert(end, line);
        return true;
    }

    bool removeKey(const QString &sec, const QString &name)
    {
        const qsizetype at = key(section(oneLine(sec)), oneLine(name));
        if (at < 0)
            return false;
        lines_.removeAt(at);
        return true;
    }

    bool removeSection(const QString &sec)
    {
        const qsizetype head = section(oneLine(sec));
        if (head < 0)
            return false;
        lines_.remove(head, sectionEnd(head) - head);
        return true;
    }

    bool save() const
    {
        QByteArray bytes = bom_ ? QByteArray(kByteOrderMark) : QByteArray();
        for (const QString &l : lines_)
            bytes += platform::toCp1252(l) + "\r\n";
        return platform::FWriteWhole(path_, {{bytes.constData(), std::size_t(bytes.size())}});
    }

private:
    QString path_;
    QStringList lines_;
    bool bom_ = false;
};

// An exclusive lock on the INI file for one read-modify-write, so that two programs
// (or two objects) changing one file at once each see the other's change: each
// rewrite reads the file again under the lock. The lock is on the file itself; a
// rewrite puts a new file in its place, so a lock won on a file that has been
// replaced meanwhile is given up and taken again on the file the name now holds.
// A file system that keeps no locks (NFS without its lock service, some network and
// FUSE ones) refuses the lock: there the change goes ahead unlocked, as every write
// on such a file system does (the temporary file of the rewrite too).
class ProfileLock
{
public:
    // create: make the file (empty) when it is missing, so there is something to lock.
    ProfileLock(const QString &path, bool create) : path_(QFile::encodeName(path))
    {
        for (;;) {
            made_ = false;
            fd_ = create ? platform::openForWriteNoLink(path, O_RDWR | O_CREAT | O_EXCL) : -1;
            if (fd_ >= 0)
                made_ = true;
            else if (!create || errno == EEXIST)
                fd_ = platform::openForWriteNoLink(path, O_RDWR);
            if (fd_ < 0)
                return;
            struct flock whole {};
            whole.l_type = F_WRLCK;
            whole.l_whence = SEEK_SET;
            int rc;
            do
                rc = ::fcntl(fd_, F_OFD_SETLKW, &whole);
            while (rc != 0 && errno == EINTR);
            if (rc == 0 && stillNamed())
                return;
            if (rc != 0) {
                const int err = errno;
                noLocks_ = err == ENOLCK || err == EINVAL || err == EOPNOTSUPP;
                // A file made only to be locked goes again: unlocked, the change makes
                // the file whole if it writes at all; otherwise it does not go ahead.
                dropMade();
                ::close(fd_);
                fd_ = -1;
                return;
            }
            ::close(fd_);
            fd_ = -1;
        }
    }
    ~ProfileLock()
    {
        if (fd_ < 0)
            return;
        // A file made only to be locked, and not written after all, goes again.
        if (!kept_)
            dropMade();
        ::close(fd_); // gives up the lock
    }
    ProfileLock(const ProfileLock &) = delete;
    ProfileLock &operator=(const ProfileLock &) = delete;

    bool held() const { return fd_ >= 0; }
    // The file system refused the lock as one that keeps none.
    bool noLocks() const { return noLocks_; }
    void keep() { kept_ = true; }

private:
    // Whether the file open is still the one under the name.
    bool stillNamed() const
    {
        struct stat held {}, named {};
        return ::fstat(fd_, &held) == 0 && ::lstat(path_.constData(), &named) == 0 && held.st_dev == named.st_dev
               && held.st_ino == named.st_ino;
    }
    void dropMade()
    {
        if (made_ && stillNamed())
            ::unlink(path_.constData());
    }

    QByteArray path_;
    int fd_ = -1;
    bool made_ = false;
    bool kept_ = false;
    bool noLocks_ = false;
};

// Runs change on the file as it is under the lock, and writes the file when change
// says it changed something. create: a change may make the file.
template <typename Change>
void editProfile(const QString &path, bool create, Change change)
{
    if (path.isEmpty())
        return;
    ProfileLock lock(path, create);
    if (!lock.held() && !lock.noLocks())
        return;
    Profile p(path);
    if (change(p) && p.save())
        lock.keep();
}

// The profile functions' reading of a number: optional sign, then decimal digits (or
// hexadecimal after 0x), kept to 32 bits.
std::optional<uint32_t> profileInt(const QString &text)
{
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
        if (d < 0)
            break;
        n = n * uint32_t(base) + uint32_t(d);
    }
    return negative ? uint32_t(0u - n) : n;
}

QString trimRight(const QString &s)
{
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
    OFILESPEC = platform::FILESPEC();
    if (fileName.isText())
        OFILESPEC.FULLPATH(fileName.toText());
}

QString KIVINIFILE::FILENAME() const { return OFILESPEC.FILENAME() + OFILESPEC.EXTENSION(); }
QString KIVINIFILE::FULLPATH() const { return OFILESPEC.FULLPATH(); }

Value KIVINIFILE::DELETEENTRY(const QString &section, const QString &entry)
{
    editProfile(FULLPATH(), false, [&](Profile &p) { return p.removeKey(section, entry); });
    return Value(static_cast<QObject *>(this));
}

Value KIVINIFILE::DELETESECTION(const QString &section)
{
    editProfile(FULLPATH(), false, [&](Profile &p) { return p.removeSection(section); });
    return Value(static_cast<QObject *>(this));
}

ValueArray KIVINIFILE::GETENTRIES(const QString &section) { return Profile(FULLPATH()).keys(section); }
ValueArray KIVINIFILE::GETSECTIONS() { return Profile(FULLPATH()).sections(); }

ValueArray KIVINIFILE::GETSECTION(const QString &section)
{
    ValueArray out;
    for (const Value &key : GETENTRIES(section))
        out.emplace_back(ValueArray{key, GETSTRING(section, key.toText())});
    return out;
}

namespace {

QString defaultText(const Value &deflt)
{
    // As the profile functions do, a default loses its trailing blanks.
    return trimRight(textOf(deflt.isNil() ? Value(QStringLiteral(" ")) : deflt));
}

uint32_t intOf(const std::optional<QString> &stored, const Value &deflt)
{
    const auto n = stored ? profileInt(*stored) : std::nullopt;
    return n ? *n : uint32_t(int64_t(deflt.toNumber()));
}

} // namespace

QString KIVINIFILE::readText(const QString &section, const QString &entry, const Value &deflt) const
{
    return Profile(FULLPATH()).value(section, entry).value_or(defaultText(deflt));
}

uint32_t KIVINIFILE::readInt(const QString &section, const QString &entry, const Value &deflt) const
{
    return intOf(Profile(FULLPATH()).value(section, entry), deflt);
}

Value KIVINIFILE::GETSTRING(const QString &section, const QString &entry, const Value &deflt)
{
    // What is read is written back: a read that finds the entry changes nothing, so it
    // writes nothing. A missing one gets the default, unless another program wrote the
    // entry meanwhile: then that is what the read gives.
    // A default the file cannot hold is answered, not written.
    std::optional<QString> text = Profile(FULLPATH()).value(section, entry);
    if (!text && Profile::storable(section, entry) && Profile::storableValue(defaultText(deflt))) {
        editProfile(FULLPATH(), true, [&](Profile &p) {
            text = p.value(section, entry);
            return !text && p.put(section, entry, defaultText(deflt));
        });
    }
    return trimRight(text.value_or(defaultText(deflt)));
}

Value KIVINIFILE::GETINT(const QString &section, const QString &entry, const Value &deflt)
{
    // The number read is written back as decimal text: only where the file does not
    // already hold that text.
    const auto numberText = [](uint32_t n) { return QString::number(int32_t(n)); };
    const std::optional<QString> stored = Profile(FULLPATH()).value(section, entry);
    uint32_t n = intOf(stored, deflt);
    if (stored != numberText(n) && Profile::storable(section, entry)) {
        editProfile(FULLPATH(), true, [&](Profile &p) {
            n = intOf(p.value(section, entry), deflt);
            return p.put(section, entry, numberText(n));
        });
    }
    return int32_t(n);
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
    return WRITESTRING(section, entry, QString::number(qint64(number.toNumber())));
}

Value KIVINIFILE::WRITESTRING(const QString &section, const QString &entry, const Value &text)
{
    // As the profile functions do: no entry deletes the section, no text the entry.
    if (entry.isNull())
        return DELETESECTION(section);
    if (text.isNil())
        return DELETEENTRY(section, entry);
    // A name that could never be read back is not written: each read would add it again;
    // nor is a value that would read back as another.
    if (Profile::storable(section, entry) && Profile::storableValue(textOf(text)))
        editProfile(FULLPATH(), true, [&](Profile &p) { return p.put(section, entry, textOf(text)); });
    return Value(static_cast<QObject *>(this));
}

KIVWININIFILE::KIVWININIFILE(QObject *parent) : KIVINIFILE({}, parent)
{
    INIT();
}

QString KIVWININIFILE::folder()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
}

void KIVWININIFILE::INIT()
{
    QDir().mkpath(folder());
    KIVINIFILE::INIT(folder() + QStringLiteral("/WIN.INI"));
}

Value KIVWININIFILE::GETINT(const QString &section, const QString &entry, const Value &deflt)
{
    return double(readInt(section, entry, deflt));
}

Value KIVWININIFILE::GETSTRING(const QString &section, const QString &entry, const Value &deflt)
{
    return trimRight(readText(section, entry, deflt));
}

} // namespace library
