#pragma once
// The file work under the data upkeep (start-up merge, backup, restore, reindex): every
// copy, rename and delete goes through here, a set of files is replaced all at once
// through a journal, and a table can be read whole to prove it sound before it replaces
// the user's.
//
// A set is replaced in three moves: the new files are written beside the old under
// temporary names and checked; a journal naming each temporary file and its target is
// written in one atomic step; then the renames run and the journal goes. A process
// killed before the journal exists leaves the old files; one killed after it leaves a
// journal that recoverSwaps() rolls forward, so the set comes out whole, old or new. No
// table of the set opens before that (installSwapCheck(), TableWork.h): a copy of the
// program already running elsewhere would read the set half replaced, and a save into it
// would be renamed over when the journal is finished.
#include "platform/db/DbfTable.h"
#include "platform/runtime/Error.h"
#include "platform/runtime/Hook.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace shell::upkeep {

// Test seam: asked before each file step with the step's name ("COPY", "RENAME",
// "ERASE", "JOURNAL", or a table command such as "DBAPP") and the file it works on. A
// false answer makes the step fail as if the system had refused it.
using FileStepHook = std::function<bool(const QString &step, const QString &file)>;
platform::Hook<FileStepHook> &fileStepHook();
// Runs the hook for a step; true when the step may go on.
bool fileStep(const QString &step, const QString &file);

// folder + name; folder ends with its separator (a missing one is added).
QString joinPath(const QString &folder, const QString &name);
// The folder with exactly one trailing separator ('/' unless it already ends in '\\').
QString withSeparator(const QString &folder);

// The runtime's file functions with the step seam in front. Each returns true on success.
bool copyFile(const QString &from, const QString &to);   // atomic replace of the target
bool renameFile(const QString &from, const QString &to); // atomic replace of the target
bool eraseFile(const QString &name);                    // true also when there was no file
bool fileExists(const QString &name);

// Writes a small file of the folder whole or not at all: written and synced under
// tempName (in the folder), then renamed over name. step names the write for the seam.
bool writeWholeFile(const QString &folder, const QString &name, const QString &tempName, const QByteArray &bytes,
                    const QString &step);

// Copies a file of the folder to a new name there that must not exist: an existing file
// of that name is never replaced, whoever made it meanwhile. False when the copy failed
// or the name was taken.
bool copyToNewName(const QString &folder, const QString &from, const QString &name);
// The temporary file copyToNewName() copies through.
QString newNameWorkFile();

// The temporary name a restored picture is written under in the picture folder
// ("assets") before the swap: "$vltemp-" and the picture's name.
QString assetTempName(const QString &picture);
// Whether a name is one of the program's own work files, which it writes for a while and
// then renames or removes (merge work tables, copies before a swap, index and stamp
// builds, the runtime's copy files): of the data folder, or of its picture folder.
bool isWorkFileName(const QString &name, bool inAssets = false);

// Work files of runs that were killed: removed from the folder and its picture folder.
// Only while the folder is held (FolderHold) and no swap is unfinished: another copy of
// the program may otherwise be using them. A copy's temporary file, which programs write
// without the hold (a picture saved on another workstation), goes only when no writer
// holds it, or, another user's that cannot be opened to tell, once it is long stale
// (platform::removeUnusedTemporary). Only regular files of the program's own
// names go; a symbolic link of such a name is never followed nor removed, only listed.
// Names are given as "name" or "assets/name".
struct Leftovers
{
    QStringList removed;
    QStringList links;
};
// remove false: nothing is removed, the links are only listed (a folder not held).
Leftovers removeLeftovers(const QString &folder, bool remove = true);

// One file of a set to replace: the temporary name and the name it replaces, both names
// inside the folder the swap works in.
struct SwapPair
{
    QString temp;
    QString target;
};

// Replaces the targets by the temporary files all at once (see above). The temporary
// files must be complete and on stable storage. Returns false when nothing was replaced
// (the journal could not be written, or no rename could be made: the journal goes again,
// and every target and temporary file is as it was) or when a rename failed twice after
// others were made: then the journal stays with every temporary file it still needs, the
// next recoverSwaps() finishes the set, and unfinished (when given) is set. A journal
// with renames left that stands in the folder already is never written over: nothing is
// replaced until it is finished.
bool commitSwap(const QString &folder, const std::vector<SwapPair> &pairs, bool *unfinished = nullptr);
// Whether a journal of the folder still has renames to make: until it is finished,
// nothing it names is removed or written over, and no other set is replaced. note: such
// a journal is noted as the failure of the step that asked (FailureRecord).
bool swapUnfinished(const QString &folder, bool note = false);
// Finishes a swap a crash interrupted; true when the folder holds no unfinished swap
// afterwards. Run before any upkeep work in a folder.
bool recoverSwaps(const QString &folder);
// The journal's name in a folder.
QString journalName();
// The journal's path in a folder: the folder as the runtime finds it, and the one name
// this program writes the journal under. It is looked for under that name alone; a
// search of the folder for other spellings would cost a listing of the whole folder
// wherever there is no journal, at every open of a table.
QString journalPath(const QString &folder);
// Whether a journal stands in the folder (as fileExists() tells: a link to a file counts).
bool journalExists(const QString &folder);

// What a folder's journal asks for, read without waiting or changing anything.
struct JournalCheck
{
    enum State {
        None,     // no journal
        Linked,   // a symbolic link stands in its place: never followed
        Done,     // no temporary file it names is left: every rename was made, only the
                  // journal's removal was cut short; nothing is left to finish
        Pending,  // a temporary file it names is still there: renames are left to make
        Unusable, // empty, not a journal this program wrote, or not readable
    };
    State state = None;
    QString why;          // Unusable: why it was not used, as a clause ("it is empty")
    bool unreadable = false; // Unusable because the system did not let it be read
    QByteArray identity;  // Done: which file it is, so that a later look tells it from a new one
    QStringList targets;  // Done, Pending: the names it puts in place ("layout.dbf", "assets/x.bmp")
};
// Whether a journal keeps the table of that file name ("formats.dbf") from opening until it
// is finished: one with renames left that puts the table, its memo file or its index in
// place (an index of a table it cannot tell counts for every table), and one that cannot be
// used, which could name any of them. The other tables of the folder are not part of the
// set it replaces, and open.
bool journalShuts(const JournalCheck &check, const QString &tableName);
// The check of the journal at path (journalPath()); the temporary files it names are
// looked for in its folder. Another workstation's upkeep removes or replaces its journal
// at any moment: one that goes between the look at its name and the end of its read is
// looked for again, so only a journal that is there and cannot be read is unusable.
JournalCheck checkJournal(const QString &path);
// Test seam: asked while a journal is read, once it has been seen under its name
// (opened false) and once it is open, before its content is read (opened true). A test
// removes or replaces the journal there, as another workstation's upkeep may meanwhile.
using JournalReadHook = std::function<void(const QString &path, bool opened)>;
platform::Hook<JournalReadHook> &journalReadHook();
// The paragraphs for a journal that was not used: it named, why, and what the user can
// do about it.
QString unusableJournalText(const QString &path, const JournalCheck &check);

// A digest of the bytes of the files (a missing file counts as such): tells whether any
// of them changed between two points of a step.
QByteArray filesFingerprint(const QStringList &paths);

// Runs work under the error block: an ERROR it throws is handed to the block, which
// answers retry (run again) or default (false). With no block installed the error is
// swallowed and the answer is false: upkeep failures are handled, never thrown on.
bool underErrorBlock(const std::function<void()> &work);
// Hands an error to the error block once, whatever it answers; false when it did not
// ask for a retry.
bool reportError(platform::ERROR &e);

// Why a file step of the upkeep failed, for the message the user gets: the file and the
// system's code as platform::db::osCodeFromErrno() keeps it (112 disk full, 5 access
// denied or read-only, 1921 a symbolic link, a sharing code when another workstation
// holds it).
struct FileFailure
{
    QString file;
    uint32_t osCode = 0;
    QString description;
    bool inUse = false;
    QString text = {}; // when set, what is said of it, in place of the sentence failureText() makes
};

// While one stands, the first failed file step of the upkeep is noted in it, and so is
// every failed write the table layer raises (disk full, read-only, a link refused, a
// disk or network share that failed or went away, at an open too): such
// an error goes no further than the upkeep step, which fails with it and leaves the
// files as they were, rather than reaching the error handler, which could offer nothing
// for it but ending the program. Other errors (a table held elsewhere, a missing one, a
// damaged one) go to the error block as before. Records nest: a failure is noted in the
// innermost one.
class FailureRecord
{
public:
    enum class Catch {
        WriteTrouble, // write failures only, as above
        // Every error a data file meets (a damaged table or memo, a file gone, a read the
        // disk failed) besides: noted, and answered as a failure of the step. For a command the user started with cards open (a backup,
        // a restore), where the error handler's box for such a file would end the program
        // and lose them. A table held elsewhere is noted too (which file), and still goes
        // to the error block, which answers it silently; what is met in a nested event
        // loop goes there untouched.
        FileErrors,
    };
    explicit FailureRecord(Catch what = Catch::WriteTrouble);
    ~FailureRecord();
    FailureRecord(const FailureRecord &) = delete;
    FailureRecord &operator=(const FailureRecord &) = delete;

    const FileFailure *first() const { return first_ ? &*first_ : nullptr; }
    // Forgets what was noted: what failed before does not explain what fails next.
    void clear() { first_.reset(); }
    void note(const FileFailure &failure);
    // The paragraph saying what went wrong, to follow a command's own message; empty
    // when nothing was noted.
    QString reason() const;

private:
    std::optional<FileFailure> first_;
    FailureRecord *outer_ = nullptr;
    int loopLevel_ = 0;
    platform::ScopedHook<platform::ErrorBlock> hook_;
};

// Notes a failure in the innermost FailureRecord, if one stands and has none yet.
void noteFailure(const FileFailure &failure);
void noteFailure(const QString &file, uint32_t osCode, const QString &description = QString());
void noteFailure(const platform::ERROR &error);
// Whether an error is a write the system refused, or an open the disk or network share
// failed (see FailureRecord).
bool isWriteTrouble(const platform::ERROR &error);
// The sentence for one failure: the disk is full, the folder is read-only, the file is
// a link, the file is in use, or what else the system's code means.
QString failureText(const FileFailure &failure);

// A table read whole: its fields, and each visible record (not marked deleted) in
// record order, taken apart into a key and a digest of its values as a target structure
// would hold them.
struct TableDigest
{
    std::vector<platform::db::FieldDef> fields;
    struct Row
    {
        QByteArray key;    // the key fields' stored bytes, joined (empty without key fields)
        QByteArray digest; // of every target field; blank where the table has no such field
        bool operator==(const Row &) const = default;
    };
    std::vector<Row> rows;
};

// Values of one record in the order of the target's fields; nil for a field the table
// does not share with the target. A hook may change them before the digest is taken.
using RecordValues = std::vector<platform::Value>;
using DigestAdjust = std::function<void(const QByteArray &key, RecordValues &values)>;

// Reads every record of the table at path (memos included, so a damaged memo file
// shows), shared and read-only. target: the structure to digest against (empty: the
// table's own); keyFields: names of the target fields whose stored values make the key.
// Throws platform::ERROR.
TableDigest digestTable(const QString &path, const std::vector<platform::db::FieldDef> &target = {},
                        const QStringList &keyFields = {}, const DigestAdjust &adjust = {});
// The fields of a table, from its header. Throws platform::ERROR.
std::vector<platform::db::FieldDef> tableFields(const QString &path);
// True when the table opens with its memo file and every record reads; the error, if
// any, goes to the error block.
bool tableReadable(const QString &path);
// The same for a copy a backup or restore reads back before it puts it in place. A
// failure never goes to the error block: it is noted (FailureRecord) under the file the
// copy was made from, the one of its name (without the temporary "$") in sourceFolder,
// which the user knows and can do something about.
bool copyReadsBack(const QString &path, const QString &sourceFolder);

// A value as a field of that definition stores it, as text: the one form in which
// values of two tables are compared.
QByteArray storedForm(const platform::db::FieldDef &field, const platform::Value &value);

} // namespace shell::upkeep
