#include "shell/upkeep/StartupUpkeep.h"

#include "data/DataServer.h"
#include "data/Formats.h"
#include "data/Shipped.h"
#include "data/ShippedStamp.h"
#include "data/TableFaults.h"
#include "editor/EditorErrors.h"
#include "platform/db/DbCommands.h"
#include "platform/db/DbFile.h"
#include "platform/db/DbfTable.h"
#include "platform/db/KeyExpr.h"
#include "platform/db/NtxIndex.h"
#include "platform/gui/ModalDialog.h"
#include "platform/runtime/Files.h"
#include "shell/upkeep/TableWork.h"
#include "shell/upkeep/UpkeepDialogs.h"
#include "shell/upkeep/UpkeepFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QWidget>

#include <array>
#include <cerrno>
#include <functional>
#include <map>
#include <optional>

using platform::Value;
using platform::db::FieldDef;

namespace shell::upkeep {

namespace {

const QString kNustru = QStringLiteral("nustru.dbf");
const QString kNustruMemo = QStringLiteral("nustru.dbt");
const QString kWorkIndex = QStringLiteral("lname.ntx");
const QString kTemp = QStringLiteral("temp.dbf");
const QString kTempMemo = QStringLiteral("temp.dbt");
const QString kPrayerIndex = QStringLiteral("prname.ntx");
// Not the name the reindex and restore commands build under: another copy of the
// program may be running one of them on this folder while this one starts.
const QString kPrayerIndexTemp = QStringLiteral("$prstart.ntx");

// The printer adjustments a format record carries over a merge.
const std::array<QString, 3> kAdjustments = {QStringLiteral("XDEV"), QStringLiteral("YDEV"), QStringLiteral("SDEV")};

// The work files of a merge go when it ends, however it ends.
struct WorkFiles
{
    QString folder;
    explicit WorkFiles(const QString &f) : folder(f) { removeWorkFiles(folder); }
    ~WorkFiles() { removeWorkFiles(folder); }
};

int fieldIndex(const std::vector<FieldDef> &fields, const QString &name)
{
    for (size_t i = 0; i < fields.size(); ++i)
        if (fields[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

bool hasMemo(const std::vector<FieldDef> &fields)
{
    return std::any_of(fields.begin(), fields.end(), [](const FieldDef &f) { return f.type == 'M'; });
}

// The merged table must hold, for each key, the record appended first, in key order,
// with nothing else: the check a result passes before it may replace the user's table.
bool matches(const TableDigest &result, const std::map<QByteArray, QByteArray> &expected)
{
    if (result.rows.size() != expected.size())
        return false;
    auto want = expected.begin();
    for (const TableDigest::Row &row : result.rows) {
        if (row.key != want->first || row.digest != want->second)
            return false;
        ++want;
    }
    return true;
}

// The saved printer adjustments of the current formats go into the merged records.
bool carryAdjustments(const QString &path, const std::map<QByteArray, RecordValues> &adjustments, const FieldDef &keyField)
{
    return guardedTableWork([&] {
        if (!fileStep(QStringLiteral("FIELDPUT"), path))
            return false;
        data::FORMATS formats{Value(path), Value(false)};
        if (!formats.isOpen())
            return false;
        bool ok = formats.GOTOP();
        while (ok && !formats.EOF_()) {
            const auto it = adjustments.find(storedForm(keyField, formats.FIELDGET(keyField.name)));
            if (it != adjustments.end()) {
                for (size_t i = 0; i < kAdjustments.size(); ++i)
                    if (!it->second[i].isNil())
                        ok = ok && formats.FIELDPUT(kAdjustments[i], it->second[i]);
            }
            ok = ok && formats.SKIP(1);
        }
        ok = ok && formats.COMMIT();
        return formats.CLOSE() && ok;
    });
}

// The generation of copies a replacement keeps ("layout.olf", "layout.olt").
struct OldCopies
{
    QString table, memo;
};

// Copies of the current files before they are replaced, under the names of a new
// generation: no earlier copy is ever replaced.
std::optional<OldCopies> keepOldCopies(const TableFiles &t, const QString &folder)
{
    const auto [table, memo] = nextOldCopyNames(t.table, folder);
    const auto at = [&](const QString &name) { return joinPath(folder, name); };
    if (fileExists(at(t.current)) && !copyToNewName(folder, t.current, table))
        return std::nullopt;
    if (!t.currentMemo.isEmpty() && fileExists(at(t.currentMemo)) && !copyToNewName(folder, t.currentMemo, memo))
        return std::nullopt;
    return OldCopies{table, memo};
}

// The prayer index no longer fits a replaced prayer table; it goes first, so a crash
// leaves no index at all (the start-up builds one) rather than a wrong one.
bool dropStaleIndex(const TableFiles &t, const QString &folder)
{
    return t.table != Table::Prayers || eraseFile(joinPath(folder, kPrayerIndex));
}

// The old copies go back in place: the merge's result did not read back as written.
void restoreOldCopies(const TableFiles &t, const QString &folder, const OldCopies &copies)
{
    const auto at = [&](const QString &name) { return joinPath(folder, name); };
    std::vector<SwapPair> pairs;
    const QString tempMemo = QStringLiteral("$") + t.currentMemo;
    const QString tempTable = QStringLiteral("$") + t.current;
    if (!t.currentMemo.isEmpty() && fileExists(at(copies.memo))) {
        if (!copyFile(at(copies.memo), at(tempMemo)))
            return;
        pairs.push_back({tempMemo, t.currentMemo});
    }
    if (!copyFile(at(copies.table), at(tempTable)))
        return;
    pairs.push_back({tempTable, t.current});
    commitSwap(folder, pairs);
}

Outcome mergeTable(const TableFiles &t, const QString &folder)
{
    const auto at = [&](const QString &name) { return joinPath(folder, name); };
    const WorkFiles work(folder);

    // The user's files as the merge reads them: they must be the same once they are held
    // for the swap, else another workstation changed them meanwhile.
    QStringList currentFiles{at(t.current)};
    if (!t.currentMemo.isEmpty())
        currentFiles << at(t.currentMemo);
    const QByteArray readState = filesFingerprint(currentFiles);

    // What the merge must give, read before anything is written: a table that does not
    // read whole is not merged.
    std::vector<FieldDef> target;
    std::map<QByteArray, QByteArray> expected; // key -> record digest, first appended wins
    std::map<QByteArray, RecordValues> adjustments;
    const bool formats = t.table == Table::Formats;
    const bool read = underErrorBlock([&] {
        expected.clear();
        adjustments.clear();
        target = tableFields(at(t.shipped));
        std::array<int, 3> adjusted{};
        for (size_t i = 0; i < kAdjustments.size(); ++i)
            adjusted[i] = fieldIndex(target, kAdjustments[i]);
        const DigestAdjust takeAdjustments = [&](const QByteArray &key, RecordValues &values) {
            if (!formats || adjustments.count(key))
                return;
            RecordValues kept(kAdjustments.size());
            for (size_t i = 0; i < kAdjustments.size(); ++i)
                if (adjusted[i] >= 0)
                    kept[i] = values[size_t(adjusted[i])];
            adjustments[key] = kept;
        };
        const DigestAdjust giveAdjustments = [&](const QByteArray &key, RecordValues &values) {
            const auto it = adjustments.find(key);
            if (!formats || it == adjustments.end())
                return;
            for (size_t i = 0; i < kAdjustments.size(); ++i)
                if (adjusted[i] >= 0 && !it->second[i].isNil())
                    values[size_t(adjusted[i])] = it->second[i];
        };
        const TableDigest current = digestTable(at(t.current), target, t.keyFields, takeAdjustments);
        const TableDigest shipped = digestTable(at(t.shipped), target, t.keyFields, giveAdjustments);
        for (const TableDigest *table : t.currentFirst ? std::array{&current, &shipped} : std::array{&shipped, &current})
            for (const TableDigest::Row &row : table->rows)
                expected.emplace(row.key, row.digest);
    });
    if (!read)
        return Outcome::Failed;

    // The work table: the shipped structure, emptied, both tables appended in their
    // order, then copied through a unique index on the key.
    const QString first = at(t.currentFirst ? t.current : t.shipped);
    const QString second = at(t.currentFirst ? t.shipped : t.current);
    const bool built = guardedTableWork([&] {
        {
            WorkAreaHold shipped;
            if (!shipped.open(at(t.shipped), t.alias, false) || !command("DBCOPY", at(kNustru), [&] { return platform::db::DBCOPY(at(kNustru)); }))
                return false;
        }
        WorkAreaHold nustru;
        return nustru.open(at(kNustru), QStringLiteral("nustru"), false) && command("DBZAP", at(kNustru), [] { return platform::db::DBZAP(); }) &&
               command("DBAPP", first, [&] { return platform::db::DBAPP(first); }) &&
               command("DBAPP", second, [&] { return platform::db::DBAPP(second); }) &&
               command("DBCREATEINDEX", at(kWorkIndex),
                       [&] { return platform::db::DBCREATEINDEX(at(kWorkIndex), t.keyExpr, Value(), true); }) &&
               command("DBCOPY", at(kTemp), [&] { return platform::db::DBCOPY(at(kTemp)); });
    });
    if (!built)
        return Outcome::Failed;
    if (formats && !adjustments.empty()) {
        const int key = fieldIndex(target, QStringLiteral("FOID"));
        if (key < 0 || !carryAdjustments(at(kTemp), adjustments, target[size_t(key)]))
            return Outcome::Failed;
    }

    // The result, read back whole, must hold exactly what the merge promises.
    TableDigest result;
    if (!underErrorBlock([&] { result = digestTable(at(kTemp), target, t.keyFields); }) || !matches(result, expected))
        return Outcome::Failed;

    // From here to the end of the swap nobody else has the user's table open: a rename
    // would leave another workstation writing into a file that is no longer the table.
    TableHold hold;
    if (hold.take({at(t.current)}, false) != TableHold::Result::Held || filesFingerprint(currentFiles) != readState)
        return Outcome::Failed;

    // Replace the table and its memo file together, keeping copies of both.
    const bool memo = hasMemo(target);
    const QString memoTarget = t.currentMemo.isEmpty() ? QString(t.current).replace(QStringLiteral(".dbf"), QStringLiteral(".dbt")) : t.currentMemo;
    const std::optional<OldCopies> copies = keepOldCopies(t, folder);
    if (!copies || !dropStaleIndex(t, folder))
        return Outcome::Failed;
    std::vector<SwapPair> pairs;
    if (memo)
        pairs.push_back({kTempMemo, memoTarget});
    pairs.push_back({kTemp, t.current});
    // A swap left half made keeps its journal and the temporary files it names (the work
    // files' removal passes them by), and the next open or start finishes it.
    bool unfinished = false;
    if (!commitSwap(folder, pairs, &unfinished))
        return unfinished ? Outcome::Unfinished : Outcome::Failed;

    // The table now in place must read as the result did; else the old pair goes back.
    TableDigest now;
    if (!underErrorBlock([&] { now = digestTable(at(t.current), target, t.keyFields); }) || now.rows != result.rows) {
        restoreOldCopies(t, folder, *copies);
        return Outcome::Failed;
    }

    // Only now have the shipped files done their work. The table file goes first, and
    // the memo file only after it: a shipped memo left alone is never taken for a
    // complete set, and a shipped table that could not go keeps its memo for the next
    // start, which merges again to the same result.
    if (eraseFile(at(t.shipped)) && !t.shippedMemo.isEmpty())
        eraseFile(at(t.shippedMemo));
    return Outcome::Merged;
}

Outcome installShipped(const TableFiles &t, const QString &folder, bool keepOld)
{
    const auto at = [&](const QString &name) { return joinPath(folder, name); };
    // A shipped table that does not read whole replaces nothing; nor is a damaged table
    // of the user's discarded: it stays as it is for a restore from a backup.
    if (!tableReadable(at(t.shipped)) || (keepOld && !tableReadable(at(t.current))))
        return Outcome::Failed;
    // A table being discarded is held until the shipped one has taken its place, so that
    // no other workstation goes on writing into the old files.
    TableHold hold;
    if (keepOld && hold.take({at(t.current)}, false) != TableHold::Result::Held)
        return Outcome::Failed;
    if ((keepOld && !keepOldCopies(t, folder)) || !dropStaleIndex(t, folder))
        return Outcome::Failed;
    std::vector<SwapPair> pairs;
    if (!t.shippedMemo.isEmpty())
        pairs.push_back({t.shippedMemo, t.currentMemo});
    pairs.push_back({t.shipped, t.current});
    bool unfinished = false;
    if (!commitSwap(folder, pairs, &unfinished))
        return unfinished ? Outcome::Unfinished : Outcome::Failed;
    return keepOld ? Outcome::Replaced : Outcome::Installed;
}

using editor::warn; // a warning box over owner, until the user closes it

// While it stands, an error of the kind watched for is noted and the failed operation
// goes on with its default, so the step takes its failure branch and leaves the file as
// it is. Every other error goes to the error block as before.
class ErrorWatch
{
public:
    explicit ErrorWatch(std::function<bool(const platform::ERROR &)> watched)
        : watched_(std::move(watched)), hook_(platform::errorBlockHook(), [this](platform::ERROR &e) -> Value {
              if (watched_(e)) {
                  note(e);
                  return Value(false);
              }
              if (const platform::ErrorBlock &previous = hook_.previous())
                  return previous(e);
              throw e;
          })
    {
    }

    // Errors met so far, each time counted.
    size_t noted() const { return noted_; }
    // One error per file, in the order met.
    const std::vector<platform::ERROR> &files() const { return files_; }
    // Forgets the files noted from index on: they were not what they seemed.
    void forgetFrom(size_t index)
    {
        if (index < files_.size())
            files_.erase(files_.begin() + qsizetype(index), files_.end());
    }

private:
    void note(const platform::ERROR &e)
    {
        ++noted_;
        const QString file = QFileInfo(e.FILENAME).absoluteFilePath();
        for (const platform::ERROR &seen : files_)
            if (QFileInfo(seen.FILENAME).absoluteFilePath() == file)
                return;
        files_.push_back(e);
    }

    std::function<bool(const platform::ERROR &)> watched_;
    size_t noted_ = 0;
    std::vector<platform::ERROR> files_;
    platform::ScopedHook<platform::ErrorBlock> hook_;
};

// A damaged file the start-up meets (a table, memo or index that does not read: generic
// code EG_CORRUPTION) is left as it is: the error handler would offer nothing for it but
// ending the program.
bool isDamage(const platform::ERROR &e) { return data::tableFault(e) == data::TableFault::Damaged; }

// Whether the tables of the files (a table or its memo file) read whole now. A file that
// did not read while a step read it, and reads whole now, was being written meanwhile (an
// older copy put back over it by hand, say): it is not damaged.
bool readWholeNow(const std::vector<platform::ERROR> &files)
{
    for (const platform::ERROR &e : files) {
        const QFileInfo file(e.FILENAME);
        const QString suffix = file.suffix().toLower();
        if (suffix != QLatin1String("dbf") && suffix != QLatin1String("dbt"))
            return false;
        try {
            digestTable(file.path() + QLatin1Char('/') + file.completeBaseName() + QStringLiteral(".dbf"));
        } catch (const platform::ERROR &) {
            return false;
        }
    }
    return !files.empty();
}

// A read or a look at a data file that the disk or share failed (an EG_READ error, not a
// damaged file): nothing was changed by it, and the next read may well work. The step that
// met it takes its failure branch, as for a write that failed; the start goes on.
bool isReadFault(const platform::ERROR &e) { return e.GENCODE == platform::EG_READ && !e.isSharingConflict(); }

// An open the system refused for want of write access to the file or its folder.
bool isOpenRefused(const platform::ERROR &e)
{
    return e.GENCODE == platform::EG_OPEN && data::tableFault(e) == data::TableFault::ReadOnly;
}

// An open of a file that is not there.
bool isNotFound(const platform::ERROR &e)
{
    return e.GENCODE == platform::EG_OPEN && e.OSCODE == platform::db::osCodeFromErrno(ENOENT);
}

// The refusal of an open whose folder holds a replacement that cannot be finished yet.
bool isSwapRefusal(const platform::ERROR &e)
{
    return e.SUBSYSTEM == QLatin1String("UPKEEP") && e.GENCODE == platform::EG_OPEN && !e.isSharingConflict();
}

// What became of one table, as the start's message tells it; empty for a table that had
// nothing to do. plan: what was to become of it.
QString tableOutcomeText(Table table, Plan plan, Outcome outcome)
{
    const QString data = table == Table::Layouts   ? QStringLiteral("card layouts")
                         : table == Table::Formats ? QStringLiteral("sheet formats")
                                                   : QStringLiteral("prayers");
    switch (outcome) {
    case Outcome::Untouched: break;
    case Outcome::Installed: return QStringLiteral("The %1 of this version have been put in place.").arg(data);
    case Outcome::Replaced:
        return QStringLiteral("The %1 of this version have taken the place of yours, as you chose.").arg(data);
    case Outcome::Merged: return QStringLiteral("Your %1 have been merged with those of this version.").arg(data);
    case Outcome::Failed:
    case Outcome::Damaged:
        if (plan == Plan::Install)
            return QStringLiteral("The %1 of this version have not been put in place; this will be tried again at the next "
                                  "start.")
                .arg(data);
        return QStringLiteral("Your %1 have not been changed; this will be tried again at the next start.").arg(data);
    case Outcome::Unfinished:
        return QStringLiteral("The %1 were being brought into place when a file could not be renamed. The program tries "
                              "this again before they are next opened and at every start; until it succeeds they are not "
                              "opened, so that no card or prayer is shown with the text of another.")
            .arg(data);
    }
    return QString();
}

// The shipped files of one current table (or of the preferences), table file first.
struct ShippedGroup
{
    QString current;
    QStringList shipped;
};

const std::vector<ShippedGroup> &shippedGroups()
{
    static const std::vector<ShippedGroup> groups = [] {
        std::vector<ShippedGroup> out;
        for (Table table : {Table::Layouts, Table::Formats, Table::Prayers}) {
            const TableFiles &t = tableFiles(table);
            out.push_back({t.current, t.shippedMemo.isEmpty() ? QStringList{t.shipped} : QStringList{t.shipped, t.shippedMemo}});
        }
        out.push_back({QStringLiteral("sysset.dbf"), {QStringLiteral("syssetnu.dbf")}});
        return out;
    }();
    return groups;
}

// The digests of the shipped files in the folder, by name.
std::map<QString, QByteArray> shippedDigests(const QString &folder)
{
    std::map<QString, QByteArray> out;
    for (const QString &name : data::shippedFileNames()) {
        const QString path = joinPath(folder, name);
        if (fileExists(path))
            out[name] = data::shippedFileDigest(path);
    }
    return out;
}

// Notes in the folder's stamp the shipped files the upkeep has taken in (those gone
// since it began: moved into place, merged, or put aside with the table they replaced).
// Once none is left, the set's own stamp has done its work: its version is noted too.
void noteTakenShippedFiles(const QString &folder, const std::map<QString, QByteArray> &offered)
{
    const auto at = [&](const QString &name) { return joinPath(folder, name); };
    const std::optional<data::ShippedStamp> before = data::readShippedStamp(at(data::takenStampName()));
    data::ShippedStamp taken = before.value_or(data::ShippedStamp{});
    for (const auto &[name, digest] : offered)
        if (!digest.isEmpty() && !fileExists(at(name)))
            taken.digests[name] = digest;
    const QStringList names = data::shippedFileNames();
    const bool allTaken = std::none_of(names.begin(), names.end(), [&](const QString &name) { return fileExists(at(name)); });
    const QString setStamp = at(data::shippedStampName());
    if (allTaken)
        if (const std::optional<data::ShippedStamp> pending = data::readShippedStamp(setStamp))
            taken.version = pending->version;
    const bool changed = before ? taken != *before : (!taken.digests.empty() || !taken.version.isEmpty());
    if (changed && !writeWholeFile(folder, data::takenStampName(), QStringLiteral("$shipped.stm~"), data::shippedStampText(taken),
                                   QStringLiteral("STAMP")))
        return; // the set's stamp stays, and the next start notes it
    if (allTaken)
        eraseFile(setStamp);
}

} // namespace

const TableFiles &tableFiles(Table table)
{
    static const TableFiles layouts{Table::Layouts,
                                    QStringLiteral("layout.dbf"),
                                    QStringLiteral("layout.dbt"),
                                    QStringLiteral("_layout.dbf"),
                                    QStringLiteral("_layout.dbt"),
                                    QStringLiteral("layouts"),
                                    QStringLiteral("LODE+FOID"),
                                    {QStringLiteral("LODE"), QStringLiteral("FOID")},
                                    true,
                                    QStringLiteral("layout.olf"),
                                    QStringLiteral("layout.olt")};
    static const TableFiles formats{Table::Formats,
                                    QStringLiteral("formats.dbf"),
                                    QString(),
                                    QStringLiteral("_formats.dbf"),
                                    QString(),
                                    QStringLiteral("formats"),
                                    QStringLiteral("FOID"),
                                    {QStringLiteral("FOID")},
                                    false,
                                    QStringLiteral("formats.olf"),
                                    QString()};
    static const TableFiles prayers{Table::Prayers,
                                    QStringLiteral("prayers.dbf"),
                                    QStringLiteral("prayers.dbt"),
                                    QStringLiteral("_prayers.dbf"),
                                    QStringLiteral("_prayers.dbt"),
                                    QStringLiteral("prayers"),
                                    QStringLiteral("PRNAME"),
                                    {QStringLiteral("PRNAME")},
                                    true,
                                    QStringLiteral("prayers.olf"),
                                    QStringLiteral("prayers.olt")};
    switch (table) {
    case Table::Layouts:
        return layouts;
    case Table::Formats:
        return formats;
    case Table::Prayers:
        break;
    }
    return prayers;
}

void removeWorkFiles(const QString &folder)
{
    if (swapUnfinished(folder))
        return;
    for (const QString &name : {kNustru, kNustruMemo, kWorkIndex, kTemp, kTempMemo, kPrayerIndexTemp, newNameWorkFile()})
        eraseFile(joinPath(folder, name));
}

std::pair<QString, QString> nextOldCopyNames(Table table, const QString &folder)
{
    const TableFiles &t = tableFiles(table);
    const QString base = QFileInfo(t.oldCopy).completeBaseName(); // "layout"
    const QRegularExpression name(QStringLiteral("^%1(\\d*)\\.ol[ft]$").arg(QRegularExpression::escape(base)),
                                  QRegularExpression::CaseInsensitiveOption);
    int highest = 0;
    for (const QString &entry : QDir(platform::resolvePath(withSeparator(folder))).entryList(QDir::Files | QDir::Hidden)) {
        const QRegularExpressionMatch m = name.match(entry);
        if (m.hasMatch())
            highest = std::max(highest, m.captured(1).isEmpty() ? 1 : m.captured(1).toInt());
    }
    if (highest == 0)
        return {t.oldCopy, t.oldMemoCopy};
    const QString number = QString::number(highest + 1);
    return {base + number + QStringLiteral(".olf"), t.oldMemoCopy.isEmpty() ? QString() : base + number + QStringLiteral(".olt")};
}

bool oldVersionQuestion(const QString &folder)
{
    const auto both = [&](Table table) {
        const TableFiles &t = tableFiles(table);
        return fileExists(joinPath(folder, t.current)) && fileExists(joinPath(folder, t.shipped));
    };
    return both(Table::Formats) || both(Table::Layouts);
}

Plan planFor(Table table, const QString &folder, Answer answer)
{
    const TableFiles &t = tableFiles(table);
    const bool shipped = fileExists(joinPath(folder, t.shipped)) && (t.shippedMemo.isEmpty() || fileExists(joinPath(folder, t.shippedMemo)));
    if (!shipped)
        return Plan::Keep; // nothing is deleted for a replacement that is not all there
    if (!fileExists(joinPath(folder, t.current)))
        return Plan::Install;
    switch (answer) {
    case Answer::Postpone:
        return Plan::Keep;
    case Answer::Discard:
        return Plan::Replace;
    case Answer::NotAsked:
    case Answer::Merge:
        break;
    }
    return Plan::Merge;
}

Outcome applyPlan(Table table, const QString &folder, Plan plan)
{
    const TableFiles &t = tableFiles(table);
    if (plan == Plan::Keep)
        return Outcome::Untouched;
    // A journal an earlier step left (a rename refused twice, or only its own removal)
    // is finished and gone first: a merge writes its work files under the names such a
    // journal gives its temporary files, which would make them renames still to make, and
    // a journal of its own would take that one's place.
    if (!recoverSwaps(folder) || journalExists(folder))
        return Outcome::Failed;
    switch (plan) {
    case Plan::Keep:
        return Outcome::Untouched;
    case Plan::Install:
        return installShipped(t, folder, false);
    case Plan::Replace:
        return installShipped(t, folder, true);
    case Plan::Merge:
        break;
    }
    return mergeTable(t, folder);
}

Preferences loadPreferences(const QString &folder, bool readOnlyFolder)
{
    QString current = joinPath(folder, QStringLiteral("sysset.dbf"));
    const QString shipped = joinPath(folder, QStringLiteral("syssetnu.dbf"));
    if (readOnlyFolder) {
        if (!fileExists(current) && fileExists(shipped))
            current = shipped; // read where it would have taken the name
    } else if (!fileExists(current) && fileExists(shipped)) {
        renameFile(shipped, current);
    }

    Preferences prefs;
    const auto readPreferences = [&] { return guardedTableWork([&] {
        WorkAreaHold sysset;
        // An exclusive open the system refuses for want of write access (a folder the
        // user may only read) is made again read-only, still exclusive of a copy that
        // holds the table to change it. Any other failure (in use elsewhere, missing)
        // goes to the error block as before.
        bool refused = false;
        {
            const ErrorWatch watch(isOpenRefused);
            refused = !sysset.open(current, QStringLiteral("sysset"), false) && watch.noted() > 0;
        }
        if (!sysset.isOpen() && (!refused || !sysset.open(current, QStringLiteral("sysset"), false, true)))
            return false;
        platform::db::DBGOTOP();
        prefs.LPMFEDGE = platform::db::FieldGetAlias(QStringLiteral("sysset"), QStringLiteral("LPMFEDGE")).toBool();
        prefs.LRITEDGE = platform::db::FieldGetAlias(QStringLiteral("sysset"), QStringLiteral("LRITEDGE")).toBool();
        prefs.LPSETSIZ = platform::db::FieldGetAlias(QStringLiteral("sysset"), QStringLiteral("LPSETSIZ")).toBool();
        return true;
    }); };
    bool read = false;
    if (!readOnlyFolder && fileExists(shipped)) {
        // The shipped blank goes only once the preferences were read: a "sysset.dbf"
        // removed meanwhile (by another workstation, or by hand) is made again from it
        // without a word, as at a new installation.
        bool gone = false;
        {
            const ErrorWatch watch(isNotFound);
            read = readPreferences();
            gone = !read && watch.noted() > 0 && !fileExists(current);
        }
        if (gone && renameFile(shipped, current))
            read = readPreferences();
        if (fileExists(current) && fileExists(shipped))
            eraseFile(shipped);
    } else {
        read = readPreferences();
    }
    if (!read) {
        data::setNetworkDataFolder(QString());
        prefs = Preferences{};
    }
    return prefs;
}

namespace {

QString indexMismatchOf(platform::db::DbfTable &table, const QString &indexPath, const QString &key, bool *inUse);

} // namespace

QString indexMismatch(platform::db::DbfTable &table, const QString &indexPath, const QString &key)
{
    return indexMismatchOf(table, indexPath, key, nullptr);
}

namespace {

// inUse: set when another window or workstation holds the index, so it could not be
// read; that says nothing of whether it fits.
QString indexMismatchOf(platform::db::DbfTable &table, const QString &indexPath, const QString &key, bool *inUse)
{
    try {
        const uint32_t records = table.recordCount();
        const int keyLength = platform::db::KeyExpr(key, table).length();
        platform::db::NtxIndex index;
        index.open(platform::resolvePath(indexPath), true, true);
        const QString expression = index.keyExpression().trimmed();
        if (expression.compare(key, Qt::CaseInsensitive) != 0)
            return QStringLiteral("its key is %1, not %2").arg(expression, key);
        if (index.keyLength() != keyLength)
            return QStringLiteral("its keys are %1 characters long, not %2").arg(index.keyLength()).arg(keyLength);
        // The walk stops well past the count: a damaged tree leading round in a circle
        // must not hold up the start.
        const uint64_t enough = uint64_t(records) + 65536;
        std::vector<bool> named(size_t(records) + 1, false);
        uint64_t keys = 0;
        std::optional<uint32_t> outside, twice;
        // The record numbers are read a batch at a time: the index is open shared, and
        // every call of it takes and drops its lock and reads its header again, which a
        // call per key would pay 100,000 times over (on a network share, a round trip
        // each) while every other workstation's start waits for this one.
        constexpr size_t kBatch = 4096;
        std::vector<uint32_t> recnos;
        std::optional<platform::db::NtxIndex::Entry> at = index.first();
        if (at)
            recnos.push_back(at->recno);
        while (!recnos.empty() && keys <= enough) {
            for (const uint32_t recno : recnos) {
                ++keys;
                if (recno < 1 || recno > records) {
                    if (!outside)
                        outside = recno;
                } else if (named[recno]) {
                    if (!twice)
                        twice = recno;
                } else {
                    named[recno] = true;
                }
            }
            recnos.clear();
            if (keys <= enough)
                at = index.readAhead(*at, 1, kBatch, recnos);
        }
        if (keys > enough)
            return QStringLiteral("it holds far more keys than the table's %1 records").arg(records);
        if (keys != records)
            return QStringLiteral("it holds %1 keys for %2 records").arg(keys).arg(records);
        if (outside)
            return QStringLiteral("a key names record %1, and the table holds %2 records").arg(*outside).arg(records);
        if (twice)
            return QStringLiteral("two keys name record %1").arg(*twice);
        return QString();
    } catch (const platform::ERROR &e) {
        if (inUse && e.isSharingConflict()) {
            *inUse = true;
            return QString();
        }
        return QStringLiteral("it cannot be read: %1").arg(e.DESCRIPTION.trimmed());
    }
}

} // namespace

bool buildPrayerIndex(const QString &folder, std::vector<platform::ERROR> *rebuilt)
{
    const QString table = joinPath(folder, QStringLiteral("prayers.dbf"));
    const QString index = joinPath(folder, kPrayerIndex);
    if (!fileExists(table) || swapUnfinished(folder))
        return false;
    {
        // A table another window or workstation has open is left for a later start: it
        // is not this start's to check, and an index replaced under an open that goes on
        // writing to the old one would soon be wrong again. Asked quietly here; an open
        // refused for another reason (a damaged table) is met again below, and told.
        platform::db::DbfTable probe;
        try {
            probe.open(platform::resolvePath(table), platform::db::DbfTable::OpenOptions{false, true});
        } catch (const platform::ERROR &e) {
            if (e.isSharingConflict())
                return false;
        }
    }
    QString mismatch;
    bool built = false;
    guardedTableWork([&] {
        // Held exclusively from the check to the rename: nothing changes the table or its
        // index in between.
        WorkAreaHold prayers;
        if (!prayers.open(table, QStringLiteral("prayers"), false, true))
            return false;
        if (fileExists(index)) {
            // An index another workstation has open (a reindex building it, say) is in
            // use, not damaged: it is left alone, as a table in use is above.
            bool inUse = false;
            mismatch = indexMismatchOf(platform::db::currentArea()->table(), index, QStringLiteral("PRNAME"), &inUse);
            if (mismatch.isEmpty())
                return false;
        }
        built = buildIndexFile(folder, kPrayerIndexTemp, kPrayerIndex, QStringLiteral("PRNAME"));
        // An index that does not fit and cannot be built again goes: without it the
        // prayers are read in record order, and the next start builds it.
        if (!built && !mismatch.isEmpty())
            eraseFile(index);
        return built;
    });
    if (!mismatch.isEmpty() && rebuilt) {
        const QString what = QStringLiteral("The index %1 did not match its table %2: %3. ")
                                 .arg(QFileInfo(kPrayerIndex).fileName(), QStringLiteral("prayers.dbf"), mismatch);
        platform::ERROR e = platform::makeError(
            QStringLiteral("UPKEEP"), platform::EG_CORRUPTION, QStringLiteral("REINDEX"),
            what + (built ? QStringLiteral("It has been built again from the table.")
                          : QStringLiteral("It could not be built again and has been removed; the next start builds it.")),
            platform::resolvePath(index));
        e.SEVERITY = platform::ES_WARNING;
        rebuilt->push_back(e);
    }
    return built;
}

StartupReport runStartupUpkeep(ShellAccess &shell, const QString &folder)
{
    StartupReport report;
    QWidget *owner = shell.ownerWindow();
    bool whole = true;
    bool failed = false;
    bool unplaced = false;
    QString interrupted; // why an interrupted swap could not be finished
    JournalCheck pending; // a swap with renames left that could not be finished now
    bool recentUnread = false; // the Recent selections met a read the disk failed
    QString toldFile;          // the file the message of the table steps names
    struct TableStep
    {
        Table table;
        Outcome *outcome;
        Plan plan;
    };
    std::array<TableStep, 3> steps{TableStep{Table::Layouts, &report.layouts, Plan::Keep},
                                   TableStep{Table::Formats, &report.formats, Plan::Keep},
                                   TableStep{Table::Prayers, &report.prayers, Plan::Keep}};
    const auto any = [&](Outcome o) {
        return std::any_of(steps.begin(), steps.end(), [&](const TableStep &step) { return *step.outcome == o; });
    };
    // The replacement left half made has been finished: its table holds what its plan
    // gives. Only one is ever left at a time: no other table is replaced while it stands.
    const auto settleUnfinished = [&] {
        for (TableStep &step : steps)
            if (*step.outcome == Outcome::Unfinished)
                *step.outcome = step.plan == Plan::Merge     ? Outcome::Merged
                                : step.plan == Plan::Install ? Outcome::Installed
                                                             : Outcome::Replaced;
    };
    // A write the system refuses (a full disk, say) fails its step with the reason noted
    // for the message below; the program goes on, and the step is tried at the next start.
    FailureRecord failures;
    {
        ErrorWatch damage(isDamage);
        // A read or a look the disk fails fails its step as a refused write does, noted for
        // the message, rather than reaching the error handler, which could offer nothing
        // for it but ending the program.
        ErrorWatch reads([](const platform::ERROR &e) {
            if (!isReadFault(e))
                return false;
            noteFailure(e);
            return true;
        });
        // The tables a replacement that could not be finished keeps shut are told of below;
        // an open of one of them adds no box of its own.
        ErrorWatch shut([&](const platform::ERROR &e) {
            return isSwapRefusal(e) && (!whole || pending.state != JournalCheck::None || any(Outcome::Unfinished));
        });
        {
            // Starts take turns, the old-version question included: the first asks it, and
            // the next finds nothing left to ask. Nothing else waits for a start's turn.
            const FolderHold turn(folder, FolderHold::Lock::Start);
            // The folder's files are held for the file work only: opens of tables on other
            // workstations that meet a journal wait for that hold, and so do their reindex
            // and restore.
            std::optional<FolderHold> hold(std::in_place, folder);
            // A folder the user may only read is read and never written: every step that
            // would change it could only fail, and the old-version question would offer a
            // choice nothing can carry out. A link in the lock file's place is not
            // followed: without the lock the folder is not changed either.
            report.readOnly = hold->readOnly();
            report.lockLinked = hold->linked();
            const bool writable = !report.readOnly && !report.lockLinked;
            if (platform::isSymLink(journalPath(folder)))
                report.links << journalName();
            if (platform::isSymLink(platform::resolvePath(joinPath(folder, data::takenStampName()))))
                report.links << data::takenStampName();
            if (report.lockLinked)
                report.links += removeLeftovers(folder, false).links; // told of, with the lock's

            // A swap a crash cut short is finished first; until it is, no table is touched.
            // Where nothing may be written, a journal whose renames were all made leaves
            // nothing to finish.
            if (writable) {
                FailureRecord recovery;
                whole = recoverSwaps(folder);
                interrupted = recovery.reason();
            } else {
                const JournalCheck journal = checkJournal(journalPath(folder));
                whole = journal.state == JournalCheck::Done ||
                        (journal.state != JournalCheck::Pending && journal.state != JournalCheck::Unusable && !journalExists(folder));
                if (journal.state == JournalCheck::Unusable)
                    interrupted = unusableJournalText(journalPath(folder), journal);
            }
            // Renames left that could not be made now (refused, or the folder read-only):
            // no interruption to speak of, but a replacement tried again at every start.
            if (!whole)
                if (const JournalCheck journal = checkJournal(journalPath(folder)); journal.state == JournalCheck::Pending)
                    pending = journal;
            bool changes = whole && writable;
            std::map<QString, QByteArray> offered;
            if (changes) {
                // Work files of runs that were killed: never used again.
                const Leftovers leftovers = removeLeftovers(folder);
                report.workFilesRemoved = leftovers.removed;
                report.links += leftovers.links;
                report.leftoversRemoved = removeTakenShippedFiles(folder);
                offered = shippedDigests(folder);
            }
            const size_t unreadBefore = reads.noted();
            report.preferences = loadPreferences(folder, report.readOnly);
            currentPreferences() = report.preferences;
            // The preferences that did not read are told in words of their own below, not
            // as what went wrong with a table step.
            if (reads.noted() > unreadBefore)
                failures.clear();

            if (changes && oldVersionQuestion(folder)) {
                const bool layoutsGo = planFor(Table::Layouts, folder, Answer::Discard) == Plan::Replace;
                const bool prayersGo = planFor(Table::Prayers, folder, Answer::Discard) == Plan::Replace;
                // Nothing is held while the user answers, however long that takes. Each
                // table's plan is made from its files as they are once held again.
                hold.reset();
                SETFILES dialog(owner, SETFILES::discardWarningText(layoutsGo || !prayersGo, prayersGo));
                const int result = platform::gui::runModal(dialog);
                report.answer = result == SETFILES::Merge ? Answer::Merge : result == SETFILES::Discard ? Answer::Discard : Answer::Postpone;
                hold.emplace(folder);
                // A reindex or restore of another workstation may have worked meanwhile; a
                // swap it left unfinished goes first.
                changes = hold->held();
                if (changes) {
                    FailureRecord recovery;
                    whole = recoverSwaps(folder);
                    interrupted = recovery.reason();
                    changes = whole;
                    if (!whole)
                        if (const JournalCheck journal = checkJournal(journalPath(folder)); journal.state == JournalCheck::Pending)
                            pending = journal;
                }
            }

            for (auto &[table, outcome, plan] : steps) {
                const size_t noted = damage.noted();
                const size_t damagedBefore = damage.files().size();
                plan = changes ? planFor(table, folder, report.answer) : Plan::Keep;
                // A replacement an earlier table left half made is finished first, where it
                // can be now (applyPlan() would not go on without): that table then holds
                // what its plan gives.
                if (plan != Plan::Keep && any(Outcome::Unfinished) && recoverSwaps(folder) && !journalExists(folder))
                    settleUnfinished();
                *outcome = applyPlan(table, folder, plan);
                if (*outcome == Outcome::Failed && damage.noted() > noted) {
                    *outcome = Outcome::Damaged;
                    // Not damaged after all, but changed while it was read: left as it was.
                    if (readWholeNow({damage.files().begin() + qsizetype(damagedBefore), damage.files().end()})) {
                        damage.forgetFrom(damagedBefore);
                        *outcome = Outcome::Failed;
                    }
                }
            }

            if (writable)
                report.indexBuilt = buildPrayerIndex(folder, &report.indexesRebuilt);
            if (changes)
                noteTakenShippedFiles(folder, offered);
        }
        // A folder the user may only read keeps this version's tables waiting under their
        // shipped names where it has none of its own.
        const auto waiting = [&](Table table) { return report.readOnly && planFor(table, folder, Answer::NotAsked) == Plan::Install; };
        unplaced = waiting(Table::Layouts) || waiting(Table::Formats) || waiting(Table::Prayers);
        {
            // The folder is free again: the Recent selections only read. Without a layout
            // table there are no saved cards to list, and nothing the user could mend.
            std::optional<ErrorWatch> noLayouts;
            if (waiting(Table::Layouts))
                noLayouts.emplace(isNotFound);
            const size_t readsBefore = reads.noted();
            shell.GETLAST5();
            recentUnread = reads.noted() > readsBefore;
        }
        // That open may have finished it.
        if (any(Outcome::Unfinished) && !swapUnfinished(folder))
            settleUnfinished();
        failed = any(Outcome::Failed) || any(Outcome::Unfinished);
        report.damaged = damage.files();
        report.unread = reads.files();
        if (failed && failures.first())
            toldFile = failures.first()->file;
    }

    if (report.readOnly)
        warn(owner, data::tableFaultCaption(data::TableFault::ReadOnly), readOnlyFolderText(folder, unplaced));
    if (!whole && pending.state == JournalCheck::Pending) {
        warn(owner, QStringLiteral("WARNING!!!"), unfinishedSwapText(folder, pending, interrupted, report.readOnly));
    } else if (!whole) {
        QString text = QStringLiteral("The data files could not be brought back into step after an interruption. "
                                      "They have been left as they are; please make a backup of the folder.");
        if (!interrupted.isEmpty())
            text += QStringLiteral("\n\nWhat went wrong: ") + interrupted;
        warn(owner, QStringLiteral("WARNING!!!"), text);
    }
    if (report.lockLinked || !report.links.isEmpty())
        warn(owner, QStringLiteral("WARNING!!!"),
             linkedWorkFilesText(folder, report.lockLinked ? QStringList{FolderHold::lockFileName()} + report.links : report.links,
                                 report.lockLinked));
    if (failed) {
        QString text = QStringLiteral("The data files of this version could not all be brought into place.");
        // Said table by table once any of them changed: the user must not take a table
        // that was merged, or is being replaced, for one that was left as it was.
        const bool changed = any(Outcome::Merged) || any(Outcome::Installed) || any(Outcome::Replaced)
                             || any(Outcome::Unfinished);
        if (!changed)
            text += QStringLiteral(" Your own files have not been changed; this will be tried again at the next start.");
        for (const TableStep &step : steps)
            if (const QString told = tableOutcomeText(step.table, step.plan, *step.outcome); changed && !told.isEmpty())
                text += QStringLiteral("\n\n") + told;
        if (const QString reason = failures.reason(); !reason.isEmpty())
            text += QStringLiteral("\n\nWhat went wrong: ") + reason;
        warn(owner, QStringLiteral("WARNING!!!"), text);
    }
    if (!report.damaged.empty())
        warn(owner, report.damaged.size() == 1 ? QStringLiteral("Damaged data file") : QStringLiteral("Damaged data files"),
             damagedFilesText(report.damaged));
    // What the message of the table steps names already is not told twice.
    std::vector<platform::ERROR> unread;
    for (const platform::ERROR &e : report.unread)
        if (e.FILENAME != toldFile)
            unread.push_back(e);
    if (!unread.empty())
        warn(owner, unread.size() == 1 ? QStringLiteral("Data file not read") : QStringLiteral("Data files not read"),
             unreadFilesText(unread, recentUnread));
    return report;
}

QString readOnlyFolderText(const QString &folder, bool unplaced)
{
    QString text = QStringLiteral("The data folder %1 is read-only.\n\n"
                                  "You can open your cards and look at them, but changes to them cannot be saved. "
                                  "To save changes, ask whoever looks after this computer to let you change the files in that folder.")
                       .arg(QDir::toNativeSeparators(QDir::cleanPath(platform::resolvePath(withSeparator(folder)))));
    if (unplaced)
        text += QStringLiteral("\n\nThe data files that come with this version of Vellora Pro have not been set up in that "
                               "folder yet, so some cards cannot be opened. They are set up the next time the program is "
                               "started by someone who may change the files in that folder.");
    return text;
}

QString linkedWorkFilesText(const QString &folder, const QStringList &names, bool lock)
{
    const QString shown = QDir::toNativeSeparators(QDir::cleanPath(platform::resolvePath(withSeparator(folder))));
    QString text = QStringLiteral("The data folder %1 holds symbolic links where the program keeps work files of its own:\n\n%2\n\n"
                                  "The program does not follow them, and has left them as they are.")
                       .arg(shown, names.join(QLatin1Char('\n')));
    if (lock)
        text += QStringLiteral(" Until the link is removed, the data files are not brought up to date at start-up; "
                               "your cards and prayers can still be used.");
    return text + QStringLiteral("\n\nPlease remove the links, or ask whoever looks after this computer to do so.");
}

QString unfinishedSwapText(const QString &folder, const JournalCheck &journal, const QString &reason, bool readOnly)
{
    QStringList shut;
    for (Table table : {Table::Layouts, Table::Formats, Table::Prayers})
        if (journalShuts(journal, tableFiles(table).current))
            shut << (table == Table::Layouts ? QStringLiteral("card layouts")
                     : table == Table::Formats ? QStringLiteral("sheet formats")
                                               : QStringLiteral("prayers"));
    const QString shown = QDir::toNativeSeparators(QDir::cleanPath(platform::resolvePath(withSeparator(folder))));
    QString text = readOnly
        ? QStringLiteral("Data files in the folder %1 are part-way through being replaced (by a reindex, a restore or a "
                         "start of the program), and the replacement cannot be finished: the folder is read-only, so its "
                         "files cannot be renamed.").arg(shown)
        : QStringLiteral("Data files in the folder %1 are part-way through being replaced (by a reindex, a restore or a "
                         "start of the program), and the replacement could not be finished: the system refused to "
                         "rename a file.").arg(shown);
    text += QStringLiteral(" The program tries again at every start");
    if (shut.isEmpty()) {
        text += QStringLiteral(".");
    } else {
        const QString tables = shut.size() == 1 ? shut.first() : QStringList(shut.mid(0, shut.size() - 1)).join(QStringLiteral(", ")) + QStringLiteral(" and ") + shut.last();
        text += QStringLiteral(" and before the %1 are opened; until it succeeds the %1 are not opened, so that no card "
                               "or prayer is shown with the text of another. Everything else can be used as usual.")
                    .arg(tables);
    }
    if (!reason.isEmpty())
        text += QStringLiteral("\n\nWhat went wrong: ") + reason;
    text += readOnly ? QStringLiteral("\n\nAsk whoever looks after this computer to let you change the files in that folder; "
                                      "the next start then finishes the replacement.")
                     : QStringLiteral("\n\nPut right what went wrong and start the program again; if this message comes back, "
                                      "make a backup of the folder and ask whoever looks after this computer.");
    return text;
}

QString unreadFilesText(const std::vector<platform::ERROR> &unread, bool recent)
{
    QStringList paragraphs;
    for (const platform::ERROR &e : unread) {
        const QString name = QFileInfo(e.FILENAME).fileName().toLower();
        const QString shown = e.FILENAME.isEmpty() ? QStringLiteral("(unknown)") : QDir::toNativeSeparators(e.FILENAME);
        const QString why = e.OSCODE && platform::db::osCodeKnown(e.OSCODE) ? platform::db::osCodeText(e.OSCODE)
                                                                             : e.DESCRIPTION.trimmed();
        QString text = why.isEmpty() ? QStringLiteral("The data file %1 could not be read just now.").arg(shown)
                                     : QStringLiteral("The data file %1 could not be read just now: %2.").arg(shown, why);
        text += QStringLiteral(" Nothing in it has been changed.");
        if (name == QLatin1String("sysset.dbf") || name == QLatin1String("syssetnu.dbf"))
            text += QStringLiteral(" The printing preferences take their usual settings until the next start.");
        else if (recent && (name == QLatin1String("layout.dbf") || name == QLatin1String("layout.dbt")))
            text += QStringLiteral(" The Recent selections list no cards until a card is saved or the program is started again.");
        else
            text += QStringLiteral(" It is read again when it is next needed, and at the next start.");
        paragraphs << text;
    }
    paragraphs << QStringLiteral("If this message comes back, the disk or network share of the data folder may be failing: "
                                 "make a backup of your data files (Utilities: Backup), and ask whoever looks after this "
                                 "computer.");
    return paragraphs.join(QStringLiteral("\n\n"));
}

QString damagedFilesText(const std::vector<platform::ERROR> &damaged)
{
    QStringList paragraphs;
    for (const platform::ERROR &e : damaged) {
        const QString name = QFileInfo(e.FILENAME).fileName().toLower();
        const QString shown = e.FILENAME.isEmpty() ? QStringLiteral("(unknown)") : QDir::toNativeSeparators(e.FILENAME);
        if (name == kPrayerIndex)
            paragraphs << QStringLiteral("The prayer index %1 is damaged and could not be read; it has been left as it is.\n"
                                         "To repair it, rebuild the index (Utilities: Reindex Prayers Database).")
                              .arg(shown);
        else if (name == QLatin1String("sysset.dbf"))
            paragraphs << QStringLiteral("The preferences file %1 is damaged and could not be read; it has been left as it is.\n"
                                         "The printing preferences take their usual settings.")
                              .arg(shown);
        else if (name.startsWith(QLatin1Char('_')) || name == QLatin1String("syssetnu.dbf"))
            paragraphs << QStringLiteral("The file %1 of this version's data is damaged and has not been used; "
                                         "your own data files are unchanged.\n"
                                         "Installing this version again brings a sound copy of it.")
                              .arg(shown);
        else
            paragraphs << QStringLiteral("The data file %1 is damaged and could not be read; it has been left as it is.\n"
                                         "To repair it, restore your data files from a backup (Utilities: Restore).")
                              .arg(shown);
    }
    return paragraphs.join(QStringLiteral("\n\n"));
}

QStringList removeTakenShippedFiles(const QString &folder)
{
    const auto at = [&](const QString &name) { return joinPath(folder, name); };
    QStringList removed;
    const std::optional<data::ShippedStamp> taken = data::readShippedStamp(at(data::takenStampName()));
    if (!taken)
        return removed;
    for (const ShippedGroup &group : shippedGroups()) {
        // Without the table, the shipped one takes its place as at a new installation.
        if (!fileExists(at(group.current)))
            continue;
        QStringList present;
        bool allTaken = true;
        for (const QString &name : group.shipped) {
            if (!fileExists(at(name)))
                continue;
            present << name;
            const auto it = taken->digests.find(name);
            allTaken = allTaken && it != taken->digests.end() && it->second == data::shippedFileDigest(at(name));
        }
        if (!allTaken)
            continue;
        // The table file first: a shipped memo file left alone is never taken for a set.
        for (const QString &name : present) {
            if (!eraseFile(at(name)))
                break;
            removed << name;
        }
    }
    return removed;
}

Preferences &currentPreferences()
{
    return printing::printPreferences();
}

} // namespace shell::upkeep
