/*
 * Reads and writes configuration values in a registry, where a section is a key below subKey_ and
 * an entry is a value in that key. Typed reads ask the type first and fetch the bytes through
 * queryValue, which opens and closes the key around one query; typed writes end in PUTDATA, which
 * creates the key when needed. Results are reported through lastError_, which the next store call
 * overwrites, so it has to be looked at right after each step. Reading a missing value also stores
 * the default, unless readOnly_ is set. The late-bound send and assign map names to these methods.
 */
#include "classlib/registry/KivRegistry.h"

#include "classlib/files/KivFileBin.h"
#include "classlib/registry/KivRegKeyInfo.h"
#include "platform/runtime/Codepage.h"
#include "platform/runtime/Error.h"

#include <cmath>
#include <cstring>

namespace library {

using namespace registry;
using platform::Value;
using platform::ValueArray;

namespace {

struct Root
{
    HKEY key;
    const char *name;
};
// Both setUSEKEY and USEKEYSTRING go by this table: a root not listed here cannot be chosen
// through setUSEKEY and has no name.
constexpr Root kRoots[] = {
    {HKEY_CLASSES_ROOT, "HKEY_CLASSES_ROOT"},
    {HKEY_CURRENT_USER, "HKEY_CURRENT_USER"},
    {HKEY_LOCAL_MACHINE, "HKEY_LOCAL_MACHINE"},
    {HKEY_USERS, "HKEY_USERS"},
};

// A missing argument reads as NIL, so a short argument list gives the same result as one filled up
// with NILs.
Value arg(const ValueArray &args, size_t i)
{
    return i < args.size() ? args[i] : Value();
}

QString textArg(const ValueArray &args, size_t i)
{
    return arg(args, i).toText();
}

// A number as the registry's 32 bits: whole numbers keep their low 32 bits (so
// 4294967295 and -1 are the same word); anything that is no finite number is 0.
uint32_t word32(const Value &v)
{
    if (!v.isNumber())
        return 0;
    const double n = std::trunc(v.toNumber());
    // The limit lies just under 2 to the 63rd, so the conversion to int64_t below stays in range.
    if (!std::isfinite(n) || std::fabs(n) >= 9.2e18)
        return 0;
    // The step through int64_t is needed, as converting a negative double straight to an unsigned
    // type is undefined. -1 becomes 4294967295, and 4294967296 becomes 0.
    return uint32_t(uint64_t(int64_t(n)));
}

uintptr_t handleArg(const ValueArray &args, size_t i)
{
    const Value v = arg(args, i);
    // The upper limit lies below 2 to the 64th, which keeps the conversion in range; an argument
    // that cannot be a handle becomes 0.
    if (!v.isNumber() || !std::isfinite(v.toNumber()) || v.toNumber() < 0 || v.toNumber() >= 1.8e19)
        return 0;
    return uintptr_t(v.toNumber());
}

// Takes off blanks only, unlike QString::trimmed: tabs and line ends at the end of a stored text
// stay.
QString trimmedRight(QString s)
{
    qsizetype n = s.size();
    while (n > 0 && s.at(n - 1) == QLatin1Char(' '))
        --n;
    s.truncate(n);
    return s;
}

} // namespace

// Raises a wrong-class error for a late-bound argument: ARG names the class wanted and ARGS holds
// the value that was given.
void KIVREGISTRY::classCheckFailed(const char *operation, const Value &given, const char *wanted)
{
    platform::ERROR e = platform::makeError(QStringLiteral("BASE"), platform::EG_WRONGCLASS,
                                            QString::fromLatin1(operation),
                                            platform::ErrString(platform::EG_WRONGCLASS));
    e.ARG = QString::fromLatin1(wanted);
    e.ARGS = {given};
    e.METHODSELF = nullptr;
    platform::raiseError(e);
}

KIVREGISTRY::KIVREGISTRY(const Value &subKey, const Value &root, QObject *parent) : KIVCONFIGFILE(parent)
{
    INIT(subKey, root);
}

void KIVREGISTRY::INIT(const Value &subKey, const Value &root)
{
    // Cleared first because setSUBKEY ignores anything but a text, and a second INIT with NIL
    // would otherwise keep the old path.
    subKey_.clear();
    setSUBKEY(subKey);
    type_.clear();
    lastError_ = 0;
    // Without a root the local machine is used; a root that is not in kRoots leaves useKey_ as it
    // was.
    setUSEKEY(root.isNil() ? Value(double(HKEY_LOCAL_MACHINE)) : root);
}

// ---- properties and navigation

QString KIVREGISTRY::setSUBKEY(const Value &subKey)
{
    if (subKey.isText()) {
        QString s = subKey.toText().trimmed();
        if (s.startsWith(QLatin1Char('\\')))
            s.remove(0, 1);
        // A trailing one would give every section's path an empty component.
        if (s.endsWith(QLatin1Char('\\')))
            s.chop(1);
        subKey_ = s;
    }
    return subKey_;
}

QString KIVREGISTRY::setTYPE(const Value &type)
{
    if (type.isText())
        type_ = type.toText();
    return type_;
}

KIVREGISTRY::HKEY KIVREGISTRY::setUSEKEY(const Value &root)
{
    if (root.isNumber()) {
        for (const Root &r : kRoots)
            if (root.toNumber() == double(r.key))
                useKey_ = r.key;
    }
    return useKey_;
}

QString KIVREGISTRY::USEKEYSTRING() const
{
    for (const Root &r : kRoots)
        if (r.key == useKey_)
            return QString::fromLatin1(r.name);
    return {};
}

uint32_t KIVREGISTRY::KEYLEVEL() const
{
    // Counts the components of the path: "A\B\C" gives 3. An empty path also counts as 1, which
    // MOVEUPTO relies on only as an upper limit.
    return uint32_t(subKey_.count(QLatin1Char('\\'))) + 1;
}

QString KIVREGISTRY::BUILDSUBKEY(const QString &name) const
{
    // An empty section means the object's own key, which is how KEYINFO asks about it.
    if (name.isEmpty())
        return subKey_;
    // At the root the name is the whole path: the store takes no path with a leading "\".
    if (subKey_.isEmpty())
        return name;
    return subKey_ + QLatin1Char('\\') + name;
}

std::unique_ptr<KIVREGISTRY> KIVREGISTRY::CLONESELF() const
{
    auto clone = std::make_unique<KIVREGISTRY>(Value(subKey_), Value(double(useKey_)));
    // Set directly as well, because the constructor goes through setUSEKEY, which takes only the
    // roots in kRoots.
    clone->useKey_ = useKey_;
    clone->type_ = type_;
    return clone;
}

std::unique_ptr<KIVREGISTRY> KIVREGISTRY::CREATESUBKEYOBJECT(const QString &name) const
{
    auto clone = CLONESELF();
    // The joined path is complete, so it replaces the clone's own; setSUBKEY also tidies the
    // backslashes at its ends.
    clone->setSUBKEY(BUILDSUBKEY(name));
    return clone;
}

QString KIVREGISTRY::MOVEDOWNTO(const QString &name)
{
    if (!name.isEmpty()) {
        QString n = name.trimmed();
        if (n.startsWith(QLatin1Char('\\')))
            n.remove(0, 1);
        // With an empty subKey_ the joined text starts with a backslash, which setSUBKEY removes:
        // "" and "App" give "App". A name such as "A\B" goes down two levels at once.
        setSUBKEY(subKey_ + QLatin1Char('\\') + n);
    }
    return subKey_;
}

QString KIVREGISTRY::MOVEUPTO(const Value &levels)
{
    const double wanted = levels.isNumber() ? levels.toNumber() : 1.0;
    // Written as a negation so that a NaN also returns here. Asking for more levels than there are
    // moves nothing: at "A\B", 2 levels reach the empty path and 3 leave it alone.
    if (!(wanted <= double(KEYLEVEL())))
        return subKey_;
    for (int i = 0; i < int(wanted); ++i) {
        // One pass removes the last component: "Software\App\Sub" is cut after its last backslash
        // to "Software\App\", and the chop leaves "Software\App". A path with no backslash becomes
        // empty.
        QString s = subKey_;
        // A leading pair of characters whose second is a colon is taken off before the cut and
        // does not come back.
        if (s.size() >= 2 && s.at(1) == QLatin1Char(':'))
            s.remove(0, 2);
        if (s.endsWith(QLatin1Char('\\')))
            s.chop(1);
        const qsizetype cut = s.lastIndexOf(QLatin1Char('\\'));
        s = cut < 0 ? QString() : s.left(cut + 1);
        if (s.endsWith(QLatin1Char('\\')))
            s.chop(1);
        setSUBKEY(s);
    }
    return subKey_;
}

// ---- key handles

KIVREGISTRY::HKEY KIVREGISTRY::_OPENKEY(const QString &section)
{
    // Gives 0 on failure, with the reason in lastError_. A handle that was opened belongs to the
    // caller, who must hand it to _CLOSEKEY. The rights asked for come from KEY_ACCESS().
    HKEY h = 0;
    lastError_ = RegOpenKeyEx(useKey_, BUILDSUBKEY(section), 0, KEY_ACCESS(), &h);
    return lastError_ == ERROR_SUCCESS ? h : 0;
}

KIVREGISTRY::HKEY KIVREGISTRY::_CREATEKEY(const QString &section)
{
    HKEY h = 0;
    uint32_t disposition = 0;
    // type_ goes along as the key's class. Full access is asked for whatever KEY_ACCESS() answers,
    // as PUTDATA writes through this handle. The caller closes it.
    lastError_ = RegCreateKeyEx(useKey_, BUILDSUBKEY(section), 0, type_, 0, registry::KEY_ALL_ACCESS, &h,
                                &disposition);
    return lastError_ == ERROR_SUCCESS ? h : 0;
}

void KIVREGISTRY::_CLOSEKEY(HKEY key)
{
    // Leaves lastError_ alone, so the result of the work done on the key outlives the close; the
    // methods below count on this.
    RegCloseKey(key);
}

std::unique_ptr<KIVREGKEYINFO> KIVREGISTRY::_GETKEYINFO(HKEY key)
{
    uint32_t subKeys = 0, maxSubKeyLen = 0, values = 0, maxValueNameLen = 0, maxValueLen = 0;
    FILETIME lastWrite = 0;
    lastError_ = RegQueryInfoKey(key, &subKeys, &maxSubKeyLen, &values, &maxValueNameLen, &maxValueLen, &lastWrite);
    // The handle stays the caller's to close in both cases; a null answer means that lastError_
    // holds the reason.
    if (lastError_ != ERROR_SUCCESS)
        return nullptr;
    auto info = std::make_unique<KIVREGKEYINFO>();
    info->INIT(subKeys, maxSubKeyLen, values, maxValueNameLen, maxValueLen, &lastWrite);
    return info;
}

std::unique_ptr<KIVREGKEYINFO> KIVREGISTRY::KEYINFO()
{
    const HKEY h = _OPENKEY(QString());
    if (lastError_ != ERROR_SUCCESS)
        return nullptr;
    auto info = _GETKEYINFO(h);
    _CLOSEKEY(h);
    return info;
}

// ---- raw values

// The one query the raw reads make: n holds the room on entry and the bytes delivered
// (or needed) after it. Nothing is asked when the key does not open.
void KIVREGISTRY::queryValue(const QString &section, const QString &entry, uint32_t &type, void *buffer,
                             uint32_t &n)
{
    const HKEY h = _OPENKEY(section);
    if (lastError_ != ERROR_SUCCESS)
        return;
    // With a null buffer the query delivers no data, only the type and the size in n.
    lastError_ = RegQueryValueEx(h, entry, &type, static_cast<uint8_t *>(buffer), &n);
    _CLOSEKEY(h);
}

uint32_t KIVREGISTRY::GETDATA(const QString &section, const QString &entry, void *buffer, uint32_t size)
{
    uint32_t type = 0;
    // The answer depends on how the query went: the bytes delivered, the bytes needed with
    // ERROR_MORE_DATA, or the unchanged size when the key did not open. Look at lastError_ before
    // using it.
    uint32_t n = size;
    queryValue(section, entry, type, buffer, n);
    return n;
}

uint32_t KIVREGISTRY::GETDATASIZE(const QString &section, const QString &entry)
{
    uint32_t type = 0;
    uint32_t n = 0;
    queryValue(section, entry, type, nullptr, n);
    // 0 stands for an empty value as well as for a failure; only lastError_ tells them apart.
    return lastError_ == ERROR_SUCCESS ? n : 0;
}

uint32_t KIVREGISTRY::GETDATATYPE(const QString &section, const QString &entry)
{
    uint32_t type = 0;
    uint32_t n = 0;
    queryValue(section, entry, type, nullptr, n);
    // 0 is also a type a value can have, so callers test lastError_ and not the answer.
    return lastError_ == ERROR_SUCCESS ? type : 0;
}

KIVREGISTRY &KIVREGISTRY::PUTDATA(const QString &section, const QString &entry, const void *data, uint32_t size,
                                  uint32_t type)
{
    const HKEY h = _CREATEKEY(section);
    if (lastError_ == ERROR_SUCCESS) {
        // A null pointer stores an empty value whatever size says. The result of this call is what
        // lastError_ keeps; when the key could not be created, it keeps that error.
        lastError_ = RegSetValueEx(h, entry, 0, type, static_cast<const uint8_t *>(data), data ? size : 0);
        _CLOSEKEY(h);
    }
    return *this;
}

// The whole value, however large: the size is asked first, and asked again should
// another writer have made the value larger in between.
QByteArray KIVREGISTRY::readData(const QString &section, const QString &entry, uint32_t &type, bool &ok)
{
    ok = false;
    type = GETDATATYPE(section, entry);
    if (lastError_ != ERROR_SUCCESS)
        return {};
    uint32_t size = GETDATASIZE(section, entry);
    // Should the value grow from 10 to 16 bytes after its size was asked, GETDATA answers 16 with
    // ERROR_MORE_DATA and the next pass makes room for 16. Four passes at most keep a busy writer
    // from holding this loop for good.
    for (int attempt = 0; attempt < 4 && lastError_ == ERROR_SUCCESS; ++attempt) {
        QByteArray bytes(qsizetype(size), '\0');
        const uint32_t n = GETDATA(section, entry, bytes.data(), size);
        if (lastError_ == ERROR_SUCCESS) {
            // The value may also have become shorter since its size was asked; the zero bytes left
            // over are cut off.
            bytes.truncate(qsizetype(n));
            ok = true;
            return bytes;
        }
        if (lastError_ != ERROR_MORE_DATA)
            break;
        size = n;
        // The loop goes on only while lastError_ is ERROR_SUCCESS, so it must be reset here. For
        // this reason ok, not lastError_, tells the caller whether the bytes were read.
        lastError_ = ERROR_SUCCESS;
    }
    return {};
}

// ---- typed values

Value KIVREGISTRY::GETSTRING(const QString &section, const QString &entry, const Value &deflt)
{
    // A NIL default is stored as a single blank, but trimmedRight turns it into an empty text in
    // the answer.
    const QString def = deflt.isNil() ? QStringLiteral(" ") : storedText(deflt);
    const uint32_t type = GETDATATYPE(section, entry);
    QString text;
    if (lastError_ == ERROR_SUCCESS) {
        // Numbers are answered as signed decimal text, since GETINT reads them: 0xFFFFFFFF gives
        // "-1".
        if (type == REG_DWORD || type == REG_DWORD_BIG_ENDIAN) {
            text = QString::number(GETINT(section, entry));
        } else if (type <= REG_RESOURCE_LIST) {
            // Types above REG_RESOURCE_LIST are not read and give an empty text, not the default.
            uint32_t read = 0;
            bool ok = false;
            const QByteArray bytes = readData(section, entry, read, ok);
            // Drops the closing NUL that storeText writes: the 4 bytes of "abc" give 3 characters.
            // The lower bound of 0 keeps an empty value from asking for -1 bytes.
            text = platform::fromCp1252(QByteArrayView(bytes).first(std::max<qsizetype>(0, bytes.size() - 1)));
        }
    } else {
        // Only a value that is not there is filled in: one that exists but could not be
        // read (refused, the store busy) keeps what it holds.
        if (lastError_ == ERROR_FILE_NOT_FOUND && !readOnly_)
            storeText(section, entry, def);
        text = def;
    }
    return trimmedRight(text);
}

int32_t KIVREGISTRY::GETINT(const QString &section, const QString &entry, const Value &deflt)
{
    const uint32_t type = GETDATATYPE(section, entry);
    if (lastError_ == ERROR_SUCCESS) {
        // A value of another type answers 0, not the default, and is left as it is.
        if (type != REG_DWORD && type != REG_DWORD_BIG_ENDIAN)
            return 0;
        uint8_t field[4] = {0, 0, 0, 0};
        GETDATA(section, entry, field, 4);
        if (lastError_ == ERROR_SUCCESS) {
            // Put together byte by byte, so the machine's own byte order does not matter: 01 02 00
            // 00 as REG_DWORD and 00 00 02 01 as big endian both give 513.
            const uint32_t n = type == REG_DWORD
                                   ? uint32_t(field[0]) | uint32_t(field[1]) << 8 | uint32_t(field[2]) << 16
                                         | uint32_t(field[3]) << 24
                                   : uint32_t(field[3]) | uint32_t(field[2]) << 8 | uint32_t(field[1]) << 16
                                         | uint32_t(field[0]) << 24;
            return int32_t(n);
        }
        // A double word of another size than four bytes is not ours to replace.
        return int32_t(word32(deflt));
    }
    // A default that is no number is stored as 0, the same number that word32 answers for it
    // below.
    if (lastError_ == ERROR_FILE_NOT_FOUND && !readOnly_)
        WRITEINT(section, entry, deflt.isNumber() ? deflt : Value(0));
    return int32_t(word32(deflt));
}

ValueArray KIVREGISTRY::GETSTRINGARRAY(const QString &section, const QString &entry, const Value &deflt)
{
    // Brings the default into list form: an array as it is, NIL as one empty text, another value
    // as a list of one. WRITESTRINGARRAY does the same, so what is stored matches what is
    // answered.
    const ValueArray def = deflt.isArray() ? deflt.toArray()
                           : deflt.isNil() ? ValueArray{Value(QString())}
                                           : ValueArray{deflt};
    const uint32_t type = GETDATATYPE(section, entry);
    if (lastError_ == ERROR_SUCCESS) {
        // An existing value of another type gives an empty list, not the default, and is not
        // overwritten.
        if (type != REG_MULTI_SZ)
            return {};
        uint32_t read = 0;
        bool ok = false;
        QByteArray bytes = readData(section, entry, read, ok);
        if (!ok)
            return {};
        // Stored lists need not end in their two NULs; the split must not run past them.
        bytes.append(2, '\0');
        return SPLITDOUBLENULLIST(bytes.constData());
    }
    if (lastError_ == ERROR_FILE_NOT_FOUND && !readOnly_)
        WRITESTRINGARRAY(section, entry, Value(def));
    return def;
}

void KIVREGISTRY::storeText(const QString &section, const QString &entry, const QString &text)
{
    // The whole text, however long, with its NUL.
    QByteArray bytes = platform::toCp1252(text);
    // The NUL counts in the stored size, so "abc" takes 4 bytes; GETSTRING takes it off again.
    bytes.append('\0');
    PUTDATA(section, entry, bytes.constData(), uint32_t(bytes.size()), REG_SZ);
}

Value KIVREGISTRY::WRITESTRING(const QString &section, const QString &entry, const Value &text)
{
    storeText(section, entry, text.isNil() ? QStringLiteral(" ") : storedText(text));
    return Value(static_cast<QObject *>(this));
}

Value KIVREGISTRY::SETSTRING(const QString &section, const QString &entry, const Value &text)
{
    return WRITESTRING(section, entry, text);
}

KIVREGISTRY &KIVREGISTRY::WRITEINT(const QString &section, const QString &entry, const Value &number)
{
    const uint32_t n = word32(number);
    // Lowest byte first, the order in which GETINT reads a REG_DWORD: 513 is stored as 01 02 00
    // 00.
    const uint8_t bytes[4] = {uint8_t(n), uint8_t(n >> 8), uint8_t(n >> 16), uint8_t(n >> 24)};
    return PUTDATA(section, entry, bytes, 4, REG_DWORD);
}

KIVREGISTRY &KIVREGISTRY::SETINT(const QString &section, const QString &entry, const Value &number)
{
    return WRITEINT(section, entry, number);
}

KIVREGISTRY &KIVREGISTRY::WRITESTRINGARRAY(const QString &section, const QString &entry, const Value &array)
{
    const ValueArray list = array.isArray() ? array.toArray()
                            : array.isNil() ? ValueArray{Value(QString())}
                                            : ValueArray{array};
    std::size_t size = 0;
    const std::unique_ptr<char[]> block = BUILDDOUBLENULLIST(list, size);
    static const char none = '\0';
    // Without a block an empty value is stored, with a valid pointer to go with the size of 0.
    // GETSTRINGARRAY can read it back, as it adds two NULs itself.
    return PUTDATA(section, entry, block ? block.get() : &none, block ? uint32_t(size) : 0, REG_MULTI_SZ);
}

// ---- listing and testing

ValueArray KIVREGISTRY::listNames(const QString &section, bool values)
{
    // Collects value names or subkey names through one open handle. The count and the longest name
    // come from _GETKEYINFO, so no name needs a second try with more room.
    ValueArray result;
    const HKEY h = _OPENKEY(section);
    if (lastError_ != ERROR_SUCCESS)
        return result;
    const std::unique_ptr<KIVREGKEYINFO> info = _GETKEYINFO(h);
    int32_t rc = lastError_;
    if (info) {
        const uint32_t count = values ? info->VALUES() : info->SUBKEYS();
        // The longest length does not count the closing NUL, hence one more.
        const uint32_t room = (values ? info->MAXVALUENAMELEN() : info->MAXSUBKEYLEN()) + 1;
        for (uint32_t i = 0; i < count; ++i) {
            QString name;
            // Set again for each name, because the call replaces it with the length of the name it
            // found.
            uint32_t length = room;
            rc = values ? RegEnumValue(h, i, &name, &length) : RegEnumKeyEx(h, i, &name, &length);
            if (rc != ERROR_SUCCESS)
                break;
            result.emplace_back(name);
        }
    }
    _CLOSEKEY(h);
    // An error that ended the loop early is kept here, while the names found before it are still
    // answered; callers that need the full list must check lastError_.
    lastError_ = rc;
    return result;
}

ValueArray KIVREGISTRY::GETSECTIONS(const QString &section)
{
    return listNames(section, false);
}

ValueArray KIVREGISTRY::GETENTRIES(const QString &section)
{
    return listNames(section, true);
}

ValueArray KIVREGISTRY::GETSECTION(const QString &section)
{
    // Gives one array of name, value and type for each entry. The names are fetched first, and
    // then each value is read by a query of its own.
    ValueArray result;
    const ValueArray names = GETENTRIES(section);
    if (lastError_ != ERROR_SUCCESS)
        return result;
    for (const Value &nameValue : names) {
        const QString name = nameValue.toText();
        const uint32_t type = GETDATATYPE(section, name);
        // An entry whose type can no longer be read, for example one deleted since the listing, is
        // left out and the rest still follow.
        if (lastError_ != ERROR_SUCCESS)
            continue;
        if (type == REG_DWORD || type == REG_DWORD_BIG_ENDIAN)
            result.emplace_back(ValueArray{name, Value(GETINT(section, name)), Value(double(type))});
        else if (type <= REG_RESOURCE_LIST)
            result.emplace_back(ValueArray{name, GETSTRING(section, name), Value(double(type))});
    }
    return result;
}

bool KIVREGISTRY::KEYEXIST(const QString &section)
{
    // Opens the key with the rights of KEY_ACCESS(), so a key that exists but refuses them also
    // answers false; lastError_ has the reason.
    const HKEY h = _OPENKEY(section);
    if (lastError_ != ERROR_SUCCESS)
        return false;
    _CLOSEKEY(h);
    return true;
}

bool KIVREGISTRY::ENTRYEXIST(const QString &section, const QString &entry)
{
    const HKEY h = _OPENKEY(section);
    if (lastError_ != ERROR_SUCCESS)
        return false;
    // Opens the key a second time for itself and reads only the type, so a large value costs no
    // copy.
    GETDATATYPE(section, entry);
    const bool exists = lastError_ == ERROR_SUCCESS;
    _CLOSEKEY(h);
    return exists;
}

bool KIVREGISTRY::DELETEENTRY(const QString &section, const QString &entry)
{
    const HKEY h = _OPENKEY(section);
    if (lastError_ == ERROR_SUCCESS) {
        // When the key does not open, this is skipped and the answer below comes from the error of
        // _OPENKEY.
        lastError_ = RegDeleteValue(h, entry);
        _CLOSEKEY(h);
    }
    return lastError_ == ERROR_SUCCESS;
}

bool KIVREGISTRY::DELETEENTRIES(const QString &section)
{
    // All names are collected before the first deletion: entries are listed by index, and deleting
    // during the listing would move the later ones. A section without entries answers true.
    const ValueArray names = GETENTRIES(section);
    if (lastError_ != ERROR_SUCCESS)
        return false;
    for (const Value &name : names)
        DELETEENTRY(section, name.toText());
    return lastError_ == ERROR_SUCCESS;
}

// ---- late-bound entries

namespace {

// An object this registry object hands out through a message, kept until it goes.
template <typename T>
Value owned(std::unique_ptr<T> object, QObject *owner)
{
    // A method that failed gives a null pointer, which reaches the sender as NIL.
    if (!object)
        return {};
    // From here the owner deletes the object along with itself, so the pointer released below has
    // an owner.
    object->setParent(owner);
    return Value(static_cast<QObject *>(object.release()));
}

} // namespace

Value KIVREGISTRY::send(const QString &name, const ValueArray &args, bool *known)
{
    if (known)
        *known = true;
    // Names match without regard to letter case. Inherited operations are listed by name below and
    // nothing is passed on to the base class, so one that is not listed answers NIL with *known
    // false.
    const QString n = name.toUpper();
    const QString s0 = textArg(args, 0);
    const QString s1 = textArg(args, 1);
    const Value self(static_cast<QObject *>(this));
    // Typed operations and internals.
    if (n == QLatin1String("KEYINFO")) return owned(KEYINFO(), this);
    // A number that cannot be a handle arrives as 0 through handleArg.
    if (n == QLatin1String("_CLOSEKEY")) { _CLOSEKEY(handleArg(args, 0)); return {}; }
    if (n == QLatin1String("_COPYVALUES")) { _COPYVALUES(arg(args, 0), arg(args, 1)); return self; }
    if (n == QLatin1String("_CREATEKEY")) return double(_CREATEKEY(s0));
    if (n == QLatin1String("_EXPORTENTRYTOSTRING")) return platform::fromCp1252(_EXPORTENTRYTOSTRING(s0, s1));
    if (n == QLatin1String("_EXPORTSECTIONTOFILE")) {
        // The cast gives null for NIL as well as for an object of another class, and both raise
        // the wrong-class error.
        if (auto *file = qobject_cast<KIVFILEBIN *>(arg(args, 1).toObject()))
            _EXPORTSECTIONTOFILE(s0, *file);
        else
            classCheckFailed("_EXPORTSECTIONTOFILE", arg(args, 1), "KIVFILEBIN");
        return self;
    }
    if (n == QLatin1String("_GETKEYINFO")) return owned(_GETKEYINFO(handleArg(args, 0)), this);
    if (n == QLatin1String("_OPENKEY")) return double(_OPENKEY(s0));
    if (n == QLatin1String("READONLY")) return READONLY();
    if (n == QLatin1String("KEY_ALL_ACCESS")) return double(KEY_ALL_ACCESS());
    if (n == QLatin1String("KEY_READ_ACCESS")) return double(KEY_READ_ACCESS());
    if (n == QLatin1String("KEY_ACCESS")) return double(KEY_ACCESS());
    if (n == QLatin1String("BUILDSUBKEY")) return BUILDSUBKEY(s0);
    if (n == QLatin1String("CLONESELF")) return owned(CLONESELF(), this);
    if (n == QLatin1String("CREATESUBKEYOBJECT")) return owned(CREATESUBKEYOBJECT(s0), this);
    // Tree operations.
    if (n == QLatin1String("COPYENTRIES")) return COPYENTRIES(s0, arg(args, 1));
    if (n == QLatin1String("COPYENTRY")) return COPYENTRY(s0, arg(args, 1), textArg(args, 2));
    if (n == QLatin1String("COPYSECTION")) return COPYSECTION(s0, arg(args, 1));
    if (n == QLatin1String("COPYSECTIONS")) return COPYSECTIONS(s0, arg(args, 1));
    if (n == QLatin1String("DELETEENTRIES")) return DELETEENTRIES(s0);
    if (n == QLatin1String("DELETEENTRY")) return DELETEENTRY(s0, s1);
    if (n == QLatin1String("DELETEONESECTION")) { DELETEONESECTION(s0); return self; }
    if (n == QLatin1String("DELETESECTION")) return DELETESECTION(s0);
    if (n == QLatin1String("ENTRYEXIST")) return ENTRYEXIST(s0, s1);
    if (n == QLatin1String("EXPORTTOFILE")) return EXPORTTOFILE(s0, arg(args, 1));
    if (n == QLatin1String("GETDATA")) {
        // A message carries no buffer: it asks for the size, or answers the size given
        // when the key does not open.
        return double(GETDATA(s0, s1, nullptr, word32(arg(args, 3))));
    }
    if (n == QLatin1String("GETDATASIZE")) return double(GETDATASIZE(s0, s1));
    if (n == QLatin1String("GETDATATYPE")) return double(GETDATATYPE(s0, s1));
    if (n == QLatin1String("GETENTRIES")) return GETENTRIES(s0);
    if (n == QLatin1String("GETINT")) return double(GETINT(s0, s1, arg(args, 2)));
    if (n == QLatin1String("GETSECTION")) return GETSECTION(s0);
    if (n == QLatin1String("GETSECTIONS")) return GETSECTIONS(s0);
    if (n == QLatin1String("GETSTRING")) return GETSTRING(s0, s1, arg(args, 2));
    if (n == QLatin1String("GETSTRINGARRAY")) return GETSTRINGARRAY(s0, s1, arg(args, 2));
    if (n == QLatin1String("INIT")) { INIT(arg(args, 0), arg(args, 1)); return self; }
    if (n == QLatin1String("KEYEXIST")) return KEYEXIST(s0);
    if (n == QLatin1String("MOVEDOWNTO")) return MOVEDOWNTO(s0);
    if (n == QLatin1String("MOVEENTRIES")) return MOVEENTRIES(s0, arg(args, 1));
    if (n == QLatin1String("MOVEENTRY")) return MOVEENTRY(s0, arg(args, 1), textArg(args, 2));
    if (n == QLatin1String("MOVESECTION")) return MOVESECTION(s0, arg(args, 1));
    if (n == QLatin1String("MOVESECTIONS")) { MOVESECTIONS(s0, arg(args, 1)); return self; }
    if (n == QLatin1String("MOVEUPTO")) return MOVEUPTO(arg(args, 0));
    if (n == QLatin1String("PUTDATA")) {
        // The data comes as a text; never more of it is stored than it holds.
        const QByteArray data = platform::toCp1252(textArg(args, 2));
        // A size of 10 with the text "abc" stores 3 bytes, and a missing size counts as 0 and
        // stores none. No NUL is added, unlike in storeText.
        const uint32_t size = std::min<uint32_t>(word32(arg(args, 3)), uint32_t(data.size()));
        // An argument that is no text is passed as a null pointer, for which PUTDATA stores an
        // empty value.
        PUTDATA(s0, s1, arg(args, 2).isText() ? data.constData() : nullptr, size, word32(arg(args, 4)));
        return self;
    }
    if (n == QLatin1String("REPLACEKEY")) return REPLACEKEY(s0, s1);
    if (n == QLatin1String("RESTOREKEY")) return RESTOREKEY(s0);
    if (n == QLatin1String("SAVEKEY")) return SAVEKEY(s0);
    if (n == QLatin1String("SETINT")) { SETINT(s0, s1, arg(args, 2)); return self; }
    if (n == QLatin1String("SETSTRING")) return SETSTRING(s0, s1, arg(args, 2));
    if (n == QLatin1String("WRITEINT")) { WRITEINT(s0, s1, arg(args, 2)); return self; }
    if (n == QLatin1String("WRITESTRING")) return WRITESTRING(s0, s1, arg(args, 2));
    if (n == QLatin1String("WRITESTRINGARRAY")) { WRITESTRINGARRAY(s0, s1, arg(args, 2)); return self; }
    // Inherited, through this class's texts.
    if (n == QLatin1String("GETSTRINGUPPER")) return GETSTRINGUPPER(s0, s1, arg(args, 2));
    if (n == QLatin1String("GETVALUE")) return GETVALUE(s0, s1, arg(args, 2), arg(args, 3));
    if (n == QLatin1String("SETVALUE")) return SETVALUE(s0, s1, arg(args, 2));
    if (n == QLatin1String("WRITEVALUE")) return WRITEVALUE(s0, s1, arg(args, 2));
    // Properties.
    if (n == QLatin1String("FILENAME")) return FILENAME();
    if (n == QLatin1String("KEYLEVEL")) return double(KEYLEVEL());
    if (n == QLatin1String("LASTERROR")) return double(LASTERROR());
    if (n == QLatin1String("SUBKEY")) return SUBKEY();
    if (n == QLatin1String("TYPE")) return TYPE();
    if (n == QLatin1String("USEKEY")) return double(USEKEY());
    if (n == QLatin1String("USEKEYSTRING")) return USEKEYSTRING();
    if (known)
        *known = false;
    return {};
}

Value KIVREGISTRY::assign(const QString &name, const ValueArray &args, bool *known)
{
    if (known)
        *known = true;
    const QString n = name.toUpper();
    // SUBKEY, TYPE and USEKEY answer the setting now in force, so a value of the wrong kind gives
    // back the old one.
    const Value a0 = arg(args, 0);
    if (n == QLatin1String("LASTERROR")) return double(setLASTERROR(int32_t(word32(a0))));
    if (n == QLatin1String("SUBKEY")) return setSUBKEY(a0);
    if (n == QLatin1String("TYPE")) return setTYPE(a0);
    if (n == QLatin1String("USEKEY")) return double(setUSEKEY(a0));
    if (n == QLatin1String("READONLY")) return setREADONLY(a0.toBool());
    if (known)
        *known = false;
    return {};
}

} // namespace library
