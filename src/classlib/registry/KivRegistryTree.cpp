// The registry class's work on whole subtrees: copies, moves and deletions, and the
// hive files.
#include "classlib/registry/KivRegistry.h"

#include <QDir>
#include <QTemporaryFile>

namespace library {

using namespace registry;
using platform::Value;
using platform::ValueArray;

// Copies walk a section's values and subkeys and write them through a second registry object that
// stands for the target; a move is such a copy followed by a delete of the source. Each target
// argument goes through resolveTarget, and a target that is the source, or lies inside it for
// whole sections, is refused before anything is written. copySubtrees and COPYSECTIONS call each
// other to descend one level at a time. Outcomes travel in lastError_, of the target for writes
// and of this object for reads and deletes.
QString REGJOINKEYPATH(const QString &path, const QString &name)
{
    QString p = path;
    QString n = name;
    // Only this entry point accepts "/" as a separator; subkeyPath takes it as an ordinary
    // character of a name.
    p.replace(QLatin1Char('/'), QLatin1Char('\\'));
    n.replace(QLatin1Char('/'), QLatin1Char('\\'));
    return KIVREGISTRY::subkeyPath(p, n);
}

QString KIVREGISTRY::subkeyPath(const QString &section, const QString &name)
{
    const QString &n = name;
    QString r = section;
    // One separator ends up between the two parts whichever side brings it: "A\" with "\B" gives
    // "A\B", as does "A" with "B".
    if (n.startsWith(QLatin1Char('\\')))
        r = r.endsWith(QLatin1Char('\\')) ? r + n.mid(1) : r + n;
    else if (r.endsWith(QLatin1Char('\\')))
        r += n;
    else if (!r.isEmpty())
        r += QLatin1Char('\\') + n;
    else
        r = n;
    // An empty name leaves the separator just added, so "A" with "" comes back as "A". After a
    // colon the backslash stays: "C:\" is not cut to "C:".
    if (r.endsWith(QLatin1Char('\\')) && !(r.size() >= 2 && r.at(r.size() - 2) == QLatin1Char(':')))
        r.chop(1);
    return r;
}

// A target as the operations take it: a registry object given, or one made for a path.
struct KIVREGISTRY::Target
{
    // Owns the object made for a path, and stays null when the caller gave an object of its own.
    // The Target must therefore outlive each use of the plain pointer below.
    std::unique_ptr<KIVREGISTRY> made;
    KIVREGISTRY *object = nullptr;
};

KIVREGISTRY::Target KIVREGISTRY::resolveTarget(const Value &target, const char *operation)
{
    Target t;
    if (target.isText()) {
        t.made = CREATESUBKEYOBJECT(target.toText());
        t.object = t.made.get();
    } else if (auto *other = qobject_cast<KIVREGISTRY *>(target.toObject())) {
        t.object = other;
    } else {
        // The object stays null here, which every caller checks before using it.
        classCheckFailed(operation, target, "KIVREGISTRY");
    }
    return t;
}

namespace {

// A key path as the store matches it: without a trailing "\" and in one letter case.
QString keyPath(QString path)
{
    while (path.endsWith(QLatin1Char('\\')))
        path.chop(1);
    return path.toCaseFolded();
}

} // namespace

bool KIVREGISTRY::sameKey(const QString &section, const KIVREGISTRY &target) const
{
    // Without this test MOVEENTRY onto the same key would write the value over itself and then
    // delete the only copy.
    return useKey_ == target.useKey_ && keyPath(BUILDSUBKEY(section)) == keyPath(target.subKey_);
}

// Copying a section into a key below itself would copy the copy again as it grows.
bool KIVREGISTRY::insideSource(const QString &section, const KIVREGISTRY &target) const
{
    if (useKey_ != target.useKey_)
        return false;
    const QString source = keyPath(BUILDSUBKEY(section));
    const QString into = keyPath(target.subKey_);
    // An empty source is a root, which holds every key under it. The added "\" keeps siblings
    // apart: with source "a\b", "a\b\c" is inside and "a\bc" is not.
    return source.isEmpty() || into == source || into.startsWith(source + QLatin1Char('\\'));
}

bool KIVREGISTRY::makeKey(KIVREGISTRY &target)
{
    // The handle serves only to bring the key into being, so it is closed at once.
    const HKEY h = target._CREATEKEY(QString());
    if (target.lastError_ != ERROR_SUCCESS)
        return false;
    target._CLOSEKEY(h);
    return true;
}

bool KIVREGISTRY::COPYENTRY(const QString &section, const Value &target, const QString &entry)
{
    const Target t = resolveTarget(target, "COPYENTRY");
    if (!t.object || sameKey(section, *t.object))
        return false;
    uint32_t type = 0;
    bool ok = false;
    const QByteArray data = readData(section, entry, type, ok);
    if (!ok)
        return false;
    // The raw bytes go over with their type number, so a value of any type arrives unconverted.
    t.object->PUTDATA(QString(), entry, data.constData(), uint32_t(data.size()), type);
    return t.object->lastError_ == ERROR_SUCCESS;
}

bool KIVREGISTRY::COPYENTRIES(const QString &section, const Value &target)
{
    const Target t = resolveTarget(target, "COPYENTRIES");
    if (!t.object || sameKey(section, *t.object) || !KEYEXIST(section))
        return false;
    const ValueArray names = GETENTRIES(section);
    if (lastError_ != ERROR_SUCCESS)
        return false;
    // Passing the resolved object on spares making a new one for each name. The first failure
    // stops the loop, and values already written stay in the target.
    for (const Value &name : names)
        if (!COPYENTRY(section, Value(static_cast<QObject *>(t.object)), name.toText()))
            return false;
    return true;
}

// The subkeys of the section, each with its values and subtree, below the target; a
// subkey without values is made all the same.
bool KIVREGISTRY::copySubtrees(const QString &section, KIVREGISTRY &target)
{
    const ValueArray subs = GETSECTIONS(section);
    if (lastError_ != ERROR_SUCCESS)
        return false;
    for (const Value &s : subs) {
        const QString from = subkeyPath(section, s.toText());
        // A clone is moved down, so the caller's target keeps its position for the next subkey.
        // Copying "A" with subkey "A\B" into "X" works here on "X\B".
        const std::unique_ptr<KIVREGISTRY> sub = target.CLONESELF();
        sub->MOVEDOWNTO(s.toText());
        const Value to(static_cast<QObject *>(sub.get()));
        if (!makeKey(*sub) || !COPYENTRIES(from, to) || !COPYSECTIONS(from, to))
            return false;
    }
    return true;
}

// The target key itself becomes the copy: the section's own name is not added below it. Nothing
// clears the target first, so what it already holds under other names remains.
bool KIVREGISTRY::COPYSECTION(const QString &section, const Value &target)
{
    const Target t = resolveTarget(target, "COPYSECTION");
    if (!t.object || insideSource(section, *t.object) || !KEYEXIST(section))
        return false;
    const Value to(static_cast<QObject *>(t.object));
    if (!makeKey(*t.object) || !COPYENTRIES(section, to))
        return false;
    return copySubtrees(section, *t.object);
}

// Unlike COPYSECTION, this leaves out the values of the section itself.
bool KIVREGISTRY::COPYSECTIONS(const QString &section, const Value &target)
{
    const Target t = resolveTarget(target, "COPYSECTIONS");
    if (!t.object || insideSource(section, *t.object) || !KEYEXIST(section))
        return false;
    return copySubtrees(section, *t.object);
}

bool KIVREGISTRY::MOVEENTRY(const QString &section, const Value &target, const QString &entry)
{
    // The delete runs only after the copy succeeded, so a failed copy leaves the source whole.
    return COPYENTRY(section, target, entry) && DELETEENTRY(section, entry);
}

bool KIVREGISTRY::MOVEENTRIES(const QString &section, const Value &target)
{
    return COPYENTRIES(section, target) && DELETEENTRIES(section);
}

bool KIVREGISTRY::MOVESECTION(const QString &section, const Value &target)
{
    return COPYSECTION(section, target) && DELETESECTION(section);
}

KIVREGISTRY &KIVREGISTRY::MOVESECTIONS(const QString &section, const Value &target)
{
    // Listed before the copy, so only subkeys that were there at the start are deleted afterwards.
    const ValueArray subs = GETSECTIONS(section);
    if (lastError_ == ERROR_SUCCESS && COPYSECTIONS(section, target))
        for (const Value &s : subs)
            DELETESECTION(subkeyPath(section, s.toText()));
    return *this;
}

bool KIVREGISTRY::DELETESECTION(const QString &section)
{
    const ValueArray subs = GETSECTIONS(section);
    // RegDeleteKey refuses a key that still has subkeys, hence children first: "A\B\C", then
    // "A\B", then "A". Results in the loop can be ignored, because a surviving child makes the
    // parent's own delete fail, and that last code is the one returned.
    for (const Value &s : subs)
        DELETESECTION(subkeyPath(section, s.toText()));
    DELETEONESECTION(section);
    return lastError_ == ERROR_SUCCESS;
}

KIVREGISTRY &KIVREGISTRY::DELETEONESECTION(const QString &section)
{
    lastError_ = RegDeleteKey(useKey_, BUILDSUBKEY(section));
    return *this;
}

bool KIVREGISTRY::SAVEKEY(const QString &file)
{
    // The store writes the hive beside the old file and renames it over: an old file is
    // kept until the new one is whole.
    HKEY h = 0;
    // Opened rather than created, so saving a missing key fails instead of making an empty one.
    lastError_ = RegOpenKeyEx(useKey_, subKey_, 0, registry::KEY_ALL_ACCESS, &h);
    if (lastError_ == ERROR_SUCCESS) {
        lastError_ = RegSaveKey(h, file);
        RegCloseKey(h);
    }
    return lastError_ == ERROR_SUCCESS;
}

bool KIVREGISTRY::RESTOREKEY(const QString &file)
{
    HKEY h = 0;
    lastError_ = RegOpenKeyEx(useKey_, subKey_, 0, registry::KEY_ALL_ACCESS, &h);
    if (lastError_ == ERROR_SUCCESS) {
        // The hive's contents replace all values and subkeys of the key in one transaction, so a
        // failure leaves the old contents in place.
        lastError_ = RegRestoreKey(h, file, 0);
        RegCloseKey(h);
    }
    return lastError_ == ERROR_SUCCESS;
}

bool KIVREGISTRY::REPLACEKEY(const QString &newFile, const QString &backupFile)
{
    QString backup = backupFile;
    // Removed when it goes, whatever became of the replacement.
    QTemporaryFile temporary(QDir::tempPath() + QStringLiteral("/KivXXXXXX.tmp"));
    // RegReplaceKey demands a file for the old contents, so a caller who wants no backup gets a
    // throwaway one.
    if (backup.isEmpty()) {
        if (!temporary.open())
            return false;
        backup = temporary.fileName();
        temporary.close();
    }
    const HKEY h = _OPENKEY(QString());
    if (lastError_ == ERROR_SUCCESS) {
        // The backup is written now, but the new contents are only registered: they take the key's
        // place when the store is next opened.
        lastError_ = RegReplaceKey(h, QString(), newFile, backup);
        _CLOSEKEY(h);
    }
    return lastError_ == ERROR_SUCCESS;
}

} // namespace library
