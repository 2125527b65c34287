#include "shell/upkeep/UpkeepFiles.h"

#include "platform/runtime/Codepage.h"
#include "platform/runtime/Files.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cmath>
#include <fcntl.h>
#include <unistd.h>

using platform::ERROR;
using platform::Value;
using platform::db::DbfTable;
using platform::db::FieldDef;

namespace shell::upkeep {

namespace {

const QString kSubsystem = QStringLiteral("UPKEEP");
const QString kJournal = QStringLiteral("$upkeep.jnl");
const QString kJournalTemp = QStringLiteral("$upkeep.jn~");
const QByteArray kJournalHead = "VELLORA SWAP 1";
const QByteArray kJournalEnd = "END";

void syncFolder(const QString &folder)
{
    const QByteArray dir = QFile::encodeName(platform::resolvePath(withSeparator(folder)));
    const int fd = ::open(dir.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// The journal goes to disk whole or not at all.
bool writeJournal(const QString &folder, const std::vector<SwapPair> &pairs)
{
    QByteArray text = kJournalHead + '\n';
    for (const SwapPair &p : pairs)
        text += p.temp.toUtf8() + '\t' + p.target.toUtf8() + '\n';
    text += kJournalEnd + '\n';
    return writeWholeFile(folder, kJournal, kJournalTemp, text, QStringLiteral("JOURNAL"));
}

// A name of a journal line is a file of the folder itself. The runtime reads a
// backslash as a folder separator too, and a journal lies in a folder other workstations
// write to: one naming "..\x" must not move a file beside or above the folder.
bool plainName(const QByteArray &name)
{
    return !name.isEmpty() && name != "." && name != ".." && !name.contains('/') && !name.contains('\\')
           && !name.contains('\0');
}

// The pairs of a journal; false when it is not one this program wrote whole.
bool readJournal(const QString &path, std::vector<SwapPair> &pairs)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly) || f.size() > 64 * 1024)
        return false;
    const QList<QByteArray> lines = f.readAll().split('\n');
    if (lines.size() < 3 || lines.first() != kJournalHead || !lines.last().isEmpty() || lines[lines.size() - 2] != kJournalEnd)
        return false;
    for (qsizetype i = 1; i < lines.size() - 2; ++i) {
        const QList<QByteArray> parts = lines[i].split('\t');
        if (parts.size() != 2 || !plainName(parts[0]) || !plainName(parts[1]))
            return false;
        pairs.push_back({QString::fromUtf8(parts[0]), QString::fromUtf8(parts[1])});
    }
    return true;
}

// The renames of a journal not yet made. A temporary file that is gone was renamed.
bool rollForward(const QString &folder, const std::vector<SwapPair> &pairs)
{
    bool ok = true;
    for (const SwapPair &p : pairs) {
        if (fileExists(joinPath(folder, p.temp)) && !renameFile(joinPath(folder, p.temp), joinPath(folder, p.target)))
            ok = false;
    }
    syncFolder(folder);
    return ok;
}

} // namespace

platform::Hook<FileStepHook> &fileStepHook()
{
    static platform::Hook<FileStepHook> hook;
    return hook;
}

bool fileStep(const QString &step, const QString &file)
{
    const FileStepHook &hook = fileStepHook().get();
    return !hook || hook(step, file);
}

QString withSeparator(const QString &folder)
{
    if (folder.endsWith(QLatin1Char('/')) || folder.endsWith(QLatin1Char('\\')))
        return folder;
    return folder + QLatin1Char('/');
}

QString joinPath(const QString &folder, const QString &name) { return withSeparator(folder) + name; }

bool copyFile(const QString &from, const QString &to)
{
    return fileStep(QStringLiteral("COPY"), to) && platform::FCopy(from, to);
}

bool renameFile(const QString &from, const QString &to)
{
    return fileStep(QStringLiteral("RENAME"), to) && platform::FRename(from, to);
}

bool eraseFile(const QString &name)
{
    if (!fileExists(name))
        return true;
    return fileStep(QStringLiteral("ERASE"), name) && platform::FErase(name);
}

bool fileExists(const QString &name) { return QFileInfo(platform::resolvePath(name)).isFile(); }

QString journalName() { return kJournal; }

bool writeWholeFile(const QString &folder, const QString &name, const QString &tempName, const QByteArray &bytes,
                    const QString &step)
{
    const QString tempPath = platform::resolvePath(joinPath(folder, tempName));
    if (!fileStep(step, tempPath))
        return false;
    QFile f(tempPath);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const bool written = f.write(bytes) == bytes.size() && f.flush() && ::fsync(f.handle()) == 0;
    f.close();
    if (!written || !renameFile(joinPath(folder, tempName), joinPath(folder, name))) {
        QFile::remove(tempPath);
        return false;
    }
    syncFolder(folder);
    return true;
}

// A function, not a constant: other files' constants may be made from it.
QString newNameWorkFile() { return QStringLiteral("$newname.tmp"); }

bool copyToNewName(const QString &folder, const QString &from, const QString &name)
{
    const QString part = joinPath(folder, newNameWorkFile());
    const QString target = joinPath(folder, name);
    if (fileExists(target) || !copyFile(joinPath(folder, from), part)) {
        eraseFile(part);
        return false;
    }
    bool made = false;
    if (fileStep(QStringLiteral("NEWNAME"), target)) {
        const QByteArray partName = QFile::encodeName(platform::resolvePath(part));
        const QByteArray targetName = QFile::encodeName(platform::resolvePath(withSeparator(folder)) + name);
        // A hard link is made only where no file of that name exists, in one step.
        if (::link(partName.constData(), targetName.constData()) == 0) {
            made = true;
        } else if (errno != EEXIST && !fileExists(target)) {
            // A file system without hard links: the name was free a moment ago, and only
            // the upkeep, holding the folder, makes names of this kind.
            made = ::rename(partName.constData(), targetName.constData()) == 0;
        }
    }
    eraseFile(part);
    syncFolder(folder);
    return made;
}

bool commitSwap(const QString &folder, const std::vector<SwapPair> &pairs)
{
    if (!writeJournal(folder, pairs))
        return false;
    if (!rollForward(folder, pairs) && !rollForward(folder, pairs))
        return false; // the journal stays for the next recovery
    // Every target is in place; a journal that cannot be erased finds nothing to do later.
    eraseFile(joinPath(folder, kJournal));
    syncFolder(folder);
    return true;
}

bool recoverSwaps(const QString &folder)
{
    eraseFile(joinPath(folder, kJournalTemp)); // never renamed into place: nothing was swapped
    const QString journal = joinPath(folder, kJournal);
    if (!fileExists(journal))
        return true;
    std::vector<SwapPair> pairs;
    if (!readJournal(platform::resolvePath(journal), pairs))
        return false; // not ours to guess at: the folder is left as it is
    if (!rollForward(folder, pairs))
        return false;
    eraseFile(journal);
    syncFolder(folder);
    return true;
}

QByteArray filesFingerprint(const QStringList &paths)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (const QString &path : paths) {
        QFile f(platform::resolvePath(path));
        if (!f.open(QIODevice::ReadOnly)) {
            hash.addData(QByteArrayView("-missing-"));
            continue;
        }
        const QByteArray size = QByteArray::number(f.size());
        hash.addData(size);
        if (!hash.addData(&f))
            hash.addData(QByteArrayView("-unreadable-"));
    }
    return hash.result();
}

bool reportError(ERROR &e)
{
    try {
        return platform::raiseError(e);
    } catch (const ERROR &) {
        return false; // no error block: the caller's own message tells the user
    }
}

bool underErrorBlock(const std::function<void()> &work)
{
    for (;;) {
        try {
            work();
            return true;
        } catch (ERROR &e) {
            if (!reportError(e))
                return false;
        }
    }
}

QByteArray storedForm(const FieldDef &field, const Value &value)
{
    switch (field.type) {
    case 'C':
        return platform::toCp1252(value.toText()).left(field.len).leftJustified(field.len, ' ');
    case 'N': {
        const double v = value.toNumber();
        QByteArray text = std::isfinite(v) ? QByteArray::number(v, 'f', field.dec) : QByteArray("?");
        if (text.startsWith('-') && text.count('0') + text.count('.') + 1 == text.size())
            text.remove(0, 1);
        return text.rightJustified(field.len, ' ');
    }
    case 'L':
        return value.toBool() ? "T" : "F";
    case 'D':
        return value.toDate().isValid() ? value.toDate().toString(QStringLiteral("yyyyMMdd")).toLatin1() : QByteArray(8, ' ');
    default: // memo
        return platform::toCp1252(value.toText());
    }
}

std::vector<FieldDef> tableFields(const QString &path)
{
    DbfTable t;
    t.open(platform::resolvePath(path), DbfTable::OpenOptions{true, true});
    return t.fields();
}

TableDigest digestTable(const QString &path, const std::vector<FieldDef> &target, const QStringList &keyFields,
                        const DigestAdjust &adjust)
{
    DbfTable t;
    t.open(platform::resolvePath(path), DbfTable::OpenOptions{true, true});
    TableDigest out;
    out.fields = t.fields();
    const std::vector<FieldDef> &defs = target.empty() ? out.fields : target;

    // For each target field, the table's field of the same name and type (-1: none).
    std::vector<int> source(defs.size(), -1);
    for (size_t i = 0; i < defs.size(); ++i) {
        const int j = t.fieldIndex(defs[i].name);
        if (j >= 0 && out.fields[size_t(j)].type == defs[i].type)
            source[i] = j;
    }
    std::vector<size_t> keys;
    for (const QString &name : keyFields) {
        for (size_t i = 0; i < defs.size(); ++i)
            if (defs[i].name.compare(name, Qt::CaseInsensitive) == 0)
                keys.push_back(i);
    }

    QByteArray rec;
    const uint32_t count = t.recordCount();
    out.rows.reserve(count);
    for (uint32_t r = 1; r <= count; ++r) {
        t.readRecord(r, rec);
        if (DbfTable::isDeleted(rec))
            continue;
        RecordValues values(defs.size());
        for (size_t i = 0; i < defs.size(); ++i)
            if (source[i] >= 0)
                values[i] = t.getField(rec, source[i]);
        TableDigest::Row row;
        for (size_t k : keys)
            row.key += storedForm(defs[k], values[k]);
        if (adjust)
            adjust(row.key, values);
        QCryptographicHash hash(QCryptographicHash::Sha256);
        // Every target field counts: one the table lacks is blank, as an append leaves it.
        for (size_t i = 0; i < defs.size(); ++i) {
            const QByteArray form = storedForm(defs[i], values[i]);
            const quint32 size = quint32(form.size());
            hash.addData(defs[i].name.toLatin1());
            hash.addData(QByteArrayView(reinterpret_cast<const char *>(&size), sizeof size));
            hash.addData(form);
        }
        row.digest = hash.result();
        out.rows.push_back(std::move(row));
    }
    return out;
}

bool tableReadable(const QString &path)
{
    return underErrorBlock([&] { digestTable(path); });
}

} // namespace shell::upkeep
