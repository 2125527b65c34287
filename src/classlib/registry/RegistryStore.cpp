#include "classlib/registry/RegistryStore.h"

#include "classlib/files/KivFileBin.h"
#include "platform/db/DbFile.h"
#include "platform/runtime/Files.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringList>

#include <sqlite3.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <functional>
#include <fcntl.h>
#include <map>
#include <optional>
#include <set>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

// How SQLite's failures are told to the callers (codeFor):
//   SQLITE_BUSY, SQLITE_LOCKED (another process kept the store past the wait) -> 170
//   SQLITE_READONLY, SQLITE_PERM, SQLITE_AUTH, SQLITE_CANTOPEN (the file or its journal
//     cannot be written or made: a read-only file or folder)                   -> 5
//   SQLITE_FULL (the disk is full)                                             -> 112
//   SQLITE_NOMEM                                                               -> 8
//   SQLITE_CORRUPT, SQLITE_NOTADB (the file is damaged)                        -> 1009
//   SQLITE_IOERR and anything else                                             -> 1016
// A store file that is not ours, or is found damaged when it is opened or in use, makes
// every call answer 1009 until the store is closed or its path changes; one refused because a
// symbolic link stands in its place answers 1011. Neither is ever written.

namespace library::registry {

namespace {

constexpr int kStoreMagic = 0x56524753; // "VRGS"
constexpr int kHiveMagic = 0x56524748;  // "VRGH"
constexpr int kSchemaVersion = 1;
// How long a change waits for another process's change to end. On a busy disk a
// single change (three syncs) can take seconds.
constexpr int kBusyWaitMs = 30000;
constexpr int kMaxKeyName = 255;
constexpr int kMaxValueName = 16383;
constexpr uint32_t kDeleteAccess = 0x00010000;
// Subtrees deeper than the registry allows are neither saved nor read from hive files
// (nor recursed into).
constexpr int kMaxDepth = 512;
// Keys 1 to 4 are the roots, in the order of their handles.
constexpr HKEY kFirstRoot = HKEY_CLASSES_ROOT;
constexpr int kRootCount = 4;

int32_t codeFor(int rc)
{
    switch (rc & 0xff) {
    case SQLITE_OK: case SQLITE_DONE: case SQLITE_ROW: return ERROR_SUCCESS;
    case SQLITE_BUSY: case SQLITE_LOCKED: return ERROR_BUSY;
    case SQLITE_READONLY: case SQLITE_PERM: case SQLITE_AUTH: case SQLITE_CANTOPEN: return ERROR_ACCESS_DENIED;
    case SQLITE_FULL: return ERROR_DISK_FULL;
    case SQLITE_NOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    case SQLITE_CORRUPT: case SQLITE_NOTADB: return ERROR_BADDB;
    default: return ERROR_REGISTRY_IO_FAILED;
    }
}

FILETIME now()
{
    using namespace std::chrono;
    const auto ns = duration_cast<nanoseconds>(system_clock::now().time_since_epoch()).count();
    return FILETIME(ns / 100) + 116444736000000000ull;
}

// Windows compares names by upper-casing each character on its own.
QString fold(const QString &name)
{
    QString f = name;
    for (QChar &c : f)
        c = c.toUpper();
    return f;
}

// One prepared statement, finalized when it goes.
class Stmt
{
public:
    Stmt(sqlite3 *db, const char *sql)
    {
        rc_ = sqlite3_prepare_v2(db, sql, -1, &st_, nullptr);
    }
    ~Stmt() { sqlite3_finalize(st_); }
    Stmt(const Stmt &) = delete;
    Stmt &operator=(const Stmt &) = delete;

    Stmt &bind(int i, int64_t v)
    {
        if (rc_ == SQLITE_OK)
            rc_ = sqlite3_bind_int64(st_, i, v);
        return *this;
    }
    Stmt &bind(int i, const QString &s)
    {
        const QByteArray u = s.toUtf8();
        if (rc_ == SQLITE_OK)
            rc_ = sqlite3_bind_text(st_, i, u.constData(), int(u.size()), SQLITE_TRANSIENT);
        return *this;
    }
    Stmt &bind(int i, const QByteArray &b)
    {
        if (rc_ == SQLITE_OK)
            rc_ = sqlite3_bind_blob(st_, i, b.isEmpty() ? "" : b.constData(), int(b.size()), SQLITE_TRANSIENT);
        return *this;
    }
    // True for a row; false at the end or on failure (rc() tells which).
    bool step()
    {
        if (rc_ != SQLITE_OK && rc_ != SQLITE_ROW)
            return false;
        rc_ = sqlite3_step(st_);
        return rc_ == SQLITE_ROW;
    }
    // Runs a statement that gives no rows: SQLITE_OK or the failure.
    int run()
    {
        step();
        return rc();
    }
    int rc() const { return rc_ == SQLITE_DONE || rc_ == SQLITE_ROW ? SQLITE_OK : rc_; }
    int64_t integer(int c) const { return sqlite3_column_int64(st_, c); }
    int type(int c) const { return sqlite3_column_type(st_, c); }
    QString text(int c) const
    {
        return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st_, c)),
                                 sqlite3_column_bytes(st_, c));
    }
    QByteArray blob(int c) const
    {
        const void *p = sqlite3_column_blob(st_, c);
        return QByteArray(static_cast<const char *>(p), sqlite3_column_bytes(st_, c));
    }

private:
    sqlite3_stmt *st_ = nullptr;
    int rc_ = SQLITE_OK;
};

int exec(sqlite3 *db, const char *sql)
{
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
}

// A write transaction that rolls back unless committed.
class Transaction
{
public:
    explicit Transaction(sqlite3 *db) : db_(db) { rc_ = exec(db, "BEGIN IMMEDIATE"); }
    ~Transaction()
    {
        if (rc_ == SQLITE_OK && !done_)
            exec(db_, "ROLLBACK");
    }
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;
    int begun() const { return rc_; }
    int commit()
    {
        const int rc = exec(db_, "COMMIT");
        done_ = rc == SQLITE_OK;
        return rc;
    }

private:
    sqlite3 *db_;
    int rc_;
    bool done_ = false;
};

struct Handle
{
    int64_t key;
    uint32_t access;
};

struct Store
{
    sqlite3 *db = nullptr;
    QString path;
    // Every call answers this while it is not 0 (a foreign, damaged or linked store).
    int32_t refusal = ERROR_SUCCESS;
    std::map<HKEY, Handle> handles;
    HKEY nextHandle = 0x100;

    void close()
    {
        handles.clear();
        if (db)
            sqlite3_close(db); // every statement is finalized by now
        db = nullptr;
        refusal = ERROR_SUCCESS;
        path.clear();
    }
    ~Store() { close(); }
};

Store &store()
{
    static Store s;
    return s;
}

// How a call waits while another process writes to the store. SQLite's own wait looks
// again only every 100 ms once it has waited a moment: against a process that writes
// one change after another, each look has about the same small chance of finding the
// store between two changes, and a writer could wait out its time while the other
// goes on. Looking every millisecond, it finds the store free between two of them.
int waitWhileBusy(void *, int tries)
{
    using Clock = std::chrono::steady_clock;
    static Clock::time_point since; // all calls come from one thread
    const Clock::time_point now = Clock::now();
    if (tries == 0)
        since = now;
    else if (now - since >= std::chrono::milliseconds(kBusyWaitMs))
        return 0;
    sqlite3_sleep(1);
    return 1;
}

// The code for a failure of the store. A store found damaged while in use is refused
// from then on, as one found damaged when opened: nothing more is written to it.
int32_t sqliteToWin(int rc)
{
    const int32_t code = codeFor(rc);
    Store &s = store();
    if (code == ERROR_BADDB && s.db && !s.refusal) {
        qWarning("Registry store %s is not used: it is damaged (%s)", qUtf8Printable(s.path), sqlite3_errstr(rc));
        s.refusal = ERROR_BADDB;
    }
    return code;
}

// A subtree as a hive file holds it.
struct Value
{
    QString name;
    uint32_t type = 0;
    QByteArray data;
};

struct Node
{
    QString name;
    QString keyClass;
    FILETIME written = 0;
    std::vector<Value> values;
    std::vector<Node> children;
};

void applyStaged(sqlite3 *db);

const char *const kStoreSchema =
    "CREATE TABLE keys(id INTEGER PRIMARY KEY AUTOINCREMENT, parent INTEGER, name TEXT NOT NULL,"
    " fold TEXT NOT NULL, class TEXT NOT NULL, written INTEGER NOT NULL);"
    "CREATE UNIQUE INDEX keys_child ON keys(parent, fold);"
    "CREATE TABLE vals(id INTEGER PRIMARY KEY AUTOINCREMENT, key INTEGER NOT NULL, name TEXT NOT NULL,"
    " fold TEXT NOT NULL, type INTEGER NOT NULL, data BLOB NOT NULL);"
    "CREATE UNIQUE INDEX vals_key ON vals(key, fold);"
    "CREATE TABLE staged(id INTEGER PRIMARY KEY AUTOINCREMENT, key INTEGER NOT NULL, hive BLOB NOT NULL);";

int queryInt(sqlite3 *db, const char *sql, int *value)
{
    Stmt st(db, sql);
    *value = st.step() ? int(st.integer(0)) : 0;
    return st.rc();
}

// Why an opened store cannot be used, or an empty text when it can. A failure that may
// pass (a store kept busy, a folder that refuses a new store or its journal) is told in
// retryRc; any other reason means the file is not a sound store of ours.
QString checkStore(sqlite3 *db, int *retryRc)
{
    const auto failed = [db, retryRc](int rc) {
        if (codeFor(rc) != ERROR_BADDB)
            *retryRc = rc;
        return QString::fromUtf8(sqlite3_errmsg(db));
    };
    int magic = 0, version = 0, pages = 0;
    int rc = queryInt(db, "PRAGMA page_count", &pages);
    if (rc != SQLITE_OK)
        return failed(rc);
    if (pages == 0) {
        // A new file: made ours in one step, unless another process got there first.
        Transaction t(db);
        if (t.begun() != SQLITE_OK)
            return QStringLiteral("cannot be made: ") + failed(t.begun());
        // (A write transaction gives an empty file its first page: the schema tells.)
        int objects = 0;
        queryInt(db, "SELECT count(*) FROM sqlite_master", &objects);
        queryInt(db, "PRAGMA application_id", &magic);
        if (objects == 0 && magic == 0) {
            const FILETIME t0 = now();
            QByteArray sql = QByteArray(kStoreSchema)
                + "PRAGMA application_id = " + QByteArray::number(kStoreMagic) + ";"
                + "PRAGMA user_version = " + QByteArray::number(kSchemaVersion) + ";";
            rc = exec(db, sql.constData());
            static const char *const roots[kRootCount] = {"HKEY_CLASSES_ROOT", "HKEY_CURRENT_USER",
                                                          "HKEY_LOCAL_MACHINE", "HKEY_USERS"};
            for (int i = 0; i < kRootCount && rc == SQLITE_OK; ++i) {
                const QString name = QString::fromLatin1(roots[i]);
                rc = Stmt(db, "INSERT INTO keys(id, parent, name, fold, class, written) VALUES(?, NULL, ?, ?, '', ?)")
                         .bind(1, i + 1).bind(2, name).bind(3, name).bind(4, int64_t(t0)).run();
            }
            if (rc == SQLITE_OK)
                rc = t.commit();
            if (rc != SQLITE_OK)
                return QStringLiteral("cannot be made: ") + failed(rc);
        } else {
            t.commit();
        }
    }
    // Read after the page count: another process may have made the store in between.
    if ((rc = queryInt(db, "PRAGMA application_id", &magic)) != SQLITE_OK)
        return failed(rc);
    if (magic != kStoreMagic)
        return QStringLiteral("it is not a registry store of this program");
    if ((rc = queryInt(db, "PRAGMA user_version", &version)) != SQLITE_OK)
        return failed(rc);
    if (version != kSchemaVersion)
        return QStringLiteral("it is a registry store of unknown version %1").arg(version);
    {
        Stmt check(db, "PRAGMA quick_check");
        if (!check.step() || check.text(0) != QLatin1String("ok"))
            return QStringLiteral("it is damaged (%1)").arg(check.rc() == SQLITE_OK ? check.text(0) : failed(check.rc()));
    }
    Stmt roots(db, "SELECT count(*) FROM keys WHERE id BETWEEN 1 AND 4 AND parent IS NULL");
    if (!roots.step() || roots.integer(0) != kRootCount) {
        return roots.rc() == SQLITE_OK ? QStringLiteral("its root keys are missing")
                                       : QStringLiteral("it is damaged (%1)").arg(failed(roots.rc()));
    }
    return {};
}

// The store, opened when needed: 0, or the code every call answers now.
// Says why the store is not used, once for as long as the reason stays the same.
void warnOnce(const QString &path, const QString &why)
{
    static QString last;
    if (last == path + why)
        return;
    last = path + why;
    qWarning("Registry store %s %s", qUtf8Printable(path), qUtf8Printable(why));
}

int32_t openStore()
{
    Store &s = store();
    const QString path = registryStorePath();
    if (path == s.path && (s.db || s.refusal))
        return s.refusal;
    s.close();
    const QString folder = QFileInfo(path).absolutePath();
    QDir().mkpath(folder);

    // A link in the store's place is refused, as every file the program writes refuses
    // one: what it points at is not ours to write. The folders on the way may be links
    // (a home under a linked /home); SQLite itself never follows one in its journal's place.
    const auto refuseLink = [&s, &path] {
        warnOnce(path, QStringLiteral("is not used: it is a symbolic link"));
        s.path = path;
        s.refusal = ERROR_CANTOPEN;
        return s.refusal;
    };
    const QByteArray native = QFile::encodeName(path);
    // A new store is made private: HKEY_CURRENT_USER is its user's alone. SQLite gives
    // its journal the store's mode.
    const int made = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (made >= 0)
        ::close(made);
    if (platform::isSymLink(path))
        return refuseLink();

    sqlite3 *db = nullptr;
    const int rc = sqlite3_open_v2(native.constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) {
        const QString why = QString::fromUtf8(db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
        sqlite3_close(db);
        if (platform::isSymLink(path))
            return refuseLink();
        // Tried again on the next call: the folder may become writable.
        warnOnce(path, QStringLiteral("cannot be opened: ") + why);
        return codeFor(rc);
    }
    // SQLite opens the file its name leads to, links and all: a link put in the store's
    // place since the look above shows as another file than the one in the folder.
    const QString opened = QFile::decodeName(sqlite3_db_filename(db, "main"));
    if (opened != QFileInfo(folder).canonicalFilePath() + QLatin1Char('/') + QFileInfo(path).fileName()) {
        sqlite3_close(db);
        return refuseLink();
    }
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_handler(db, waitWhileBusy, nullptr);
    s.path = path;
    s.db = db;
    int retryRc = SQLITE_OK;
    const QString why = checkStore(db, &retryRc);
    if (!why.isEmpty()) {
        warnOnce(path, QStringLiteral("is not used: ") + why);
        sqlite3_close(db);
        s.db = nullptr;
        if (retryRc != SQLITE_OK) {
            s.path.clear();
            return codeFor(retryRc);
        }
        s.refusal = ERROR_BADDB;
        return s.refusal;
    }
    applyStaged(db);
    return ERROR_SUCCESS;
}

bool isRoot(HKEY key) { return key >= kFirstRoot && key < kFirstRoot + kRootCount; }

// 0 when the key is there, ERROR_KEY_DELETED when it has gone, or the store's failure.
int32_t checkKey(sqlite3 *db, int64_t id)
{
    Stmt st(db, "SELECT 1 FROM keys WHERE id = ?");
    st.bind(1, id);
    if (st.step())
        return ERROR_SUCCESS;
    return st.rc() == SQLITE_OK ? ERROR_KEY_DELETED : sqliteToWin(st.rc());
}

// The key a handle stands for, with the access it was opened with.
int32_t resolveHandle(HKEY key, int64_t *id, uint32_t *access)
{
    if (key == 0)
        return ERROR_INVALID_HANDLE;
    if (const int32_t rc = openStore())
        return rc;
    Store &s = store();
    if (isRoot(key)) {
        *id = int64_t(key - kFirstRoot) + 1;
        *access = KEY_ALL_ACCESS;
        return ERROR_SUCCESS;
    }
    const auto it = s.handles.find(key);
    if (it == s.handles.end())
        return ERROR_INVALID_HANDLE;
    if (const int32_t rc = checkKey(s.db, it->second.key))
        return rc;
    *id = it->second.key;
    *access = it->second.access;
    return ERROR_SUCCESS;
}

int32_t splitPath(const QString &path, QStringList *parts)
{
    parts->clear();
    QString p = path;
    if (p.startsWith(QLatin1Char('\\')))
        return ERROR_BAD_PATHNAME;
    if (p.endsWith(QLatin1Char('\\')))
        p.chop(1);
    if (p.isEmpty())
        return ERROR_SUCCESS;
    *parts = p.split(QLatin1Char('\\'));
    for (const QString &c : *parts) {
        if (c.isEmpty())
            return ERROR_BAD_PATHNAME;
        if (c.size() > kMaxKeyName)
            return ERROR_INVALID_PARAMETER;
    }
    return ERROR_SUCCESS;
}

// The key of a handle and the components of a path below it.
int32_t resolveKeyPath(HKEY key, const QString &path, int64_t *id, uint32_t *access, QStringList *parts)
{
    if (const int32_t rc = resolveHandle(key, id, access))
        return rc;
    return splitPath(path, parts);
}

// The subkey of parent with that name: its id, 0 when there is none, -1 on failure.
int64_t childKey(sqlite3 *db, int64_t parent, const QString &name, int *rc)
{
    Stmt st(db, "SELECT id FROM keys WHERE parent = ? AND fold = ?");
    st.bind(1, parent).bind(2, fold(name));
    const int64_t id = st.step() ? st.integer(0) : 0;
    *rc = st.rc();
    return *rc == SQLITE_OK ? id : -1;
}

// Follows parts down from the key: the id of the last, 0 with ERROR_FILE_NOT_FOUND when
// one is missing (found tells how many were there).
int32_t walk(sqlite3 *db, int64_t from, const QStringList &parts, int64_t *id, int *found = nullptr)
{
    int64_t cur = from;
    int n = 0;
    for (const QString &c : parts) {
        int rc = SQLITE_OK;
        const int64_t next = childKey(db, cur, c, &rc);
        if (rc != SQLITE_OK)
            return sqliteToWin(rc);
        if (next == 0)
            break;
        cur = next;
        ++n;
    }
    if (found)
        *found = n;
    *id = cur;
    return n == parts.size() ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
}

int touch(sqlite3 *db, int64_t id, bool *exists = nullptr)
{
    Stmt st(db, "UPDATE keys SET written = max(?, written + 1) WHERE id = ?");
    const int rc = st.bind(1, int64_t(now())).bind(2, id).run();
    if (exists)
        *exists = sqlite3_changes(db) > 0;
    return rc;
}

HKEY newHandle(int64_t id, uint32_t access)
{
    Store &s = store();
    HKEY h = s.nextHandle;
    while (h == 0 || isRoot(h) || s.handles.count(h))
        ++h;
    s.nextHandle = h + 1;
    s.handles[h] = Handle{id, access};
    return h;
}

int32_t checkValueName(const QString &name)
{
    return name.size() > kMaxValueName ? ERROR_INVALID_PARAMETER : ERROR_SUCCESS;
}

// ---- subtrees -------------------------------------------------------------------------

int readNode(sqlite3 *db, int64_t id, Node *node, int depth = 0)
{
    if (depth > kMaxDepth)
        return SQLITE_TOOBIG;
    {
        Stmt k(db, "SELECT name, class, written FROM keys WHERE id = ?");
        k.bind(1, id);
        if (k.step()) {
            node->name = k.text(0);
            node->keyClass = k.text(1);
            node->written = FILETIME(k.integer(2));
        }
        if (k.rc() != SQLITE_OK)
            return k.rc();
    }
    {
        Stmt v(db, "SELECT name, type, data FROM vals WHERE key = ? ORDER BY id");
        v.bind(1, id);
        while (v.step())
            node->values.push_back(Value{v.text(0), uint32_t(v.integer(1)), v.blob(2)});
        if (v.rc() != SQLITE_OK)
            return v.rc();
    }
    std::vector<int64_t> kids;
    {
        Stmt c(db, "SELECT id FROM keys WHERE parent = ? ORDER BY fold, id");
        c.bind(1, id);
        while (c.step())
            kids.push_back(c.integer(0));
        if (c.rc() != SQLITE_OK)
            return c.rc();
    }
    for (int64_t kid : kids) {
        node->children.emplace_back();
        if (const int rc = readNode(db, kid, &node->children.back(), depth + 1))
            return rc;
    }
    return SQLITE_OK;
}

int insertValues(sqlite3 *db, int64_t key, const std::vector<Value> &values)
{
    for (const Value &v : values) {
        const int rc = Stmt(db, "INSERT INTO vals(key, name, fold, type, data) VALUES(?, ?, ?, ?, ?)")
                           .bind(1, key).bind(2, v.name).bind(3, fold(v.name))
                           .bind(4, int64_t(v.type)).bind(5, v.data).run();
        if (rc != SQLITE_OK)
            return rc;
    }
    return SQLITE_OK;
}

int insertChildren(sqlite3 *db, int64_t parent, const std::vector<Node> &children)
{
    for (const Node &n : children) {
        int rc = Stmt(db, "INSERT INTO keys(parent, name, fold, class, written) VALUES(?, ?, ?, ?, ?)")
                     .bind(1, parent).bind(2, n.name).bind(3, fold(n.name)).bind(4, n.keyClass)
                     .bind(5, int64_t(n.written)).run();
        if (rc != SQLITE_OK)
            return rc;
        const int64_t id = sqlite3_last_insert_rowid(db);
        if ((rc = insertValues(db, id, n.values)) != SQLITE_OK || (rc = insertChildren(db, id, n.children)) != SQLITE_OK)
            return rc;
    }
    return SQLITE_OK;
}

// Inside a transaction: the key's values and subkeys become the node's.
int replaceContents(sqlite3 *db, int64_t key, const Node &node)
{
    static const char *const clear[] = {
        "WITH RECURSIVE sub(id) AS (SELECT ?1 UNION ALL SELECT k.id FROM keys k JOIN sub ON k.parent = sub.id)"
        " DELETE FROM vals WHERE key IN (SELECT id FROM sub)",
        "WITH RECURSIVE sub(id) AS (SELECT id FROM keys WHERE parent = ?1 UNION ALL"
        " SELECT k.id FROM keys k JOIN sub ON k.parent = sub.id) DELETE FROM keys WHERE id IN (SELECT id FROM sub)",
    };
    for (const char *sql : clear)
        if (const int rc = Stmt(db, sql).bind(1, key).run())
            return rc;
    int rc = insertValues(db, key, node.values);
    if (rc == SQLITE_OK)
        rc = insertChildren(db, key, node.children);
    if (rc == SQLITE_OK)
        rc = touch(db, key);
    return rc;
}

// ---- hive files ----------------------------------------------------------------------

const char *const kHiveSchema =
    "CREATE TABLE hkeys(id INTEGER PRIMARY KEY, parent INTEGER, name TEXT NOT NULL, class TEXT NOT NULL,"
    " written INTEGER NOT NULL);"
    "CREATE TABLE hvals(id INTEGER PRIMARY KEY, key INTEGER NOT NULL, name TEXT NOT NULL, type INTEGER NOT NULL,"
    " data BLOB NOT NULL);";

// A connection to nothing but memory, closed when it goes.
class MemoryDb
{
public:
    MemoryDb()
    {
        if (sqlite3_open_v2(":memory:", &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
            sqlite3_close(db_);
            db_ = nullptr;
        }
    }
    ~MemoryDb() { sqlite3_close(db_); }
    MemoryDb(const MemoryDb &) = delete;
    MemoryDb &operator=(const MemoryDb &) = delete;
    sqlite3 *get() const { return db_; }

private:
    sqlite3 *db_ = nullptr;
};

int hiveInsert(sqlite3 *db, const Node &n, int64_t parent, int depth)
{
    if (depth > kMaxDepth)
        return SQLITE_TOOBIG;
    Stmt k(db, "INSERT INTO hkeys(parent, name, class, written) VALUES(?, ?, ?, ?)");
    if (parent)
        k.bind(1, parent);
    int rc = k.bind(2, n.name).bind(3, n.keyClass).bind(4, int64_t(n.written)).run();
    const int64_t id = sqlite3_last_insert_rowid(db);
    for (const Value &v : n.values) {
        if (rc != SQLITE_OK)
            return rc;
        rc = Stmt(db, "INSERT INTO hvals(key, name, type, data) VALUES(?, ?, ?, ?)")
                 .bind(1, id).bind(2, v.name).bind(3, int64_t(v.type)).bind(4, v.data).run();
    }
    for (const Node &c : n.children) {
        if (rc != SQLITE_OK)
            return rc;
        rc = hiveInsert(db, c, id, depth + 1);
    }
    return rc;
}

// The bytes of a hive file holding the subtree of the store's key.
int32_t saveSubtree(int64_t key, QByteArray *out)
{
    sqlite3 *db = store().db;
    Node node;
    // One snapshot of the whole subtree (the caller's transaction, when it has one).
    const bool own = sqlite3_get_autocommit(db) != 0;
    int rc = own ? exec(db, "BEGIN") : SQLITE_OK;
    if (rc == SQLITE_OK) {
        rc = readNode(db, key, &node);
        if (own)
            exec(db, "COMMIT");
    }
    if (rc != SQLITE_OK)
        return sqliteToWin(rc);
    MemoryDb mem;
    if (!mem.get())
        return ERROR_NOT_ENOUGH_MEMORY;
    const QByteArray setup = QByteArray(kHiveSchema) + "PRAGMA application_id = " + QByteArray::number(kHiveMagic)
        + "; PRAGMA user_version = " + QByteArray::number(kSchemaVersion) + "; BEGIN";
    rc = exec(mem.get(), setup.constData());
    if (rc == SQLITE_OK)
        rc = hiveInsert(mem.get(), node, 0, 0);
    if (rc == SQLITE_OK)
        rc = exec(mem.get(), "COMMIT");
    if (rc != SQLITE_OK)
        return codeFor(rc);
    sqlite3_int64 size = 0;
    unsigned char *image = sqlite3_serialize(mem.get(), "main", &size, 0);
    if (!image)
        return ERROR_NOT_ENOUGH_MEMORY;
    *out = QByteArray(reinterpret_cast<const char *>(image), qsizetype(size));
    sqlite3_free(image);
    return ERROR_SUCCESS;
}

// Writes the file whole through the runtime's renamed temporary: a failed write leaves
// an old file as it was, and a link in the file's place is refused (5), never followed.
int32_t writeWhole(const QString &file, const QByteArray &bytes)
{
    if (file.isEmpty())
        return ERROR_INVALID_PARAMETER;
    // A new hive is private, as the store is; one replaced keeps its mode.
    if (platform::FWriteWhole(platform::resolvePath(file), {{bytes.constData(), std::size_t(bytes.size())}}, 0600))
        return ERROR_SUCCESS;
    // The runtime answers the system's codes for the usual failures, errno for the rest.
    const int code = platform::FError();
    switch (code) {
    case 2: case 3: case 4: case 5: case 112: return code;
    case int(platform::db::kOsSymbolicLink): return ERROR_ACCESS_DENIED;
    default: return int32_t(winErrorFromErrno(code));
    }
}

bool validKeyName(const QString &name)
{
    return !name.isEmpty() && name.size() <= kMaxKeyName && !name.contains(QLatin1Char('\\'));
}

// The subtree a hive file's bytes hold, or false when they are not a sound hive of ours.
bool parseHive(const QByteArray &bytes, Node *top)
{
    if (bytes.size() < 512 || !bytes.startsWith(QByteArray("SQLite format 3", 16)))
        return false;
    MemoryDb mem;
    if (!mem.get())
        return false;
    auto *image = static_cast<unsigned char *>(sqlite3_malloc64(sqlite3_uint64(bytes.size())));
    if (!image)
        return false;
    std::memcpy(image, bytes.constData(), size_t(bytes.size()));
    if (sqlite3_deserialize(mem.get(), "main", image, bytes.size(), bytes.size(),
                            SQLITE_DESERIALIZE_FREEONCLOSE | SQLITE_DESERIALIZE_READONLY) != SQLITE_OK)
        return false;
    sqlite3 *db = mem.get();
    int magic = 0, version = 0;
    if (queryInt(db, "PRAGMA application_id", &magic) != SQLITE_OK || magic != kHiveMagic
        || queryInt(db, "PRAGMA user_version", &version) != SQLITE_OK || version != kSchemaVersion)
        return false;
    {
        Stmt check(db, "PRAGMA integrity_check");
        if (!check.step() || check.text(0) != QLatin1String("ok"))
            return false;
    }

    struct Row
    {
        int64_t parent;
        Node node;
        std::vector<int64_t> kids;
    };
    std::map<int64_t, Row> rows;
    int64_t topId = 0;
    int tops = 0;
    {
        Stmt k(db, "SELECT id, parent, name, class, written, typeof(parent), typeof(name), typeof(class),"
                   " typeof(written) FROM hkeys ORDER BY id");
        while (k.step()) {
            const bool isTop = k.text(5) == QLatin1String("null");
            if ((!isTop && k.text(5) != QLatin1String("integer")) || k.text(6) != QLatin1String("text")
                || k.text(7) != QLatin1String("text") || k.text(8) != QLatin1String("integer"))
                return false;
            Row r{isTop ? 0 : k.integer(1), Node{k.text(2), k.text(3), FILETIME(k.integer(4)), {}, {}}, {}};
            if (isTop) {
                topId = k.integer(0);
                ++tops;
            } else if (!validKeyName(r.node.name)) {
                return false;
            }
            rows.emplace(k.integer(0), std::move(r));
        }
        if (k.rc() != SQLITE_OK || tops != 1)
            return false;
    }
    {
        Stmt v(db, "SELECT key, name, type, data, typeof(key), typeof(name), typeof(type), typeof(data)"
                   " FROM hvals ORDER BY id");
        while (v.step()) {
            const auto it = rows.find(v.integer(0));
            const int64_t type = v.integer(2);
            if (it == rows.end() || v.text(4) != QLatin1String("integer") || v.text(5) != QLatin1String("text")
                || v.text(6) != QLatin1String("integer") || v.text(7) != QLatin1String("blob")
                || type < 0 || type > int64_t(UINT32_MAX) || v.text(1).size() > kMaxValueName)
                return false;
            it->second.node.values.push_back(Value{v.text(1), uint32_t(type), v.blob(3)});
        }
        if (v.rc() != SQLITE_OK)
            return false;
    }
    for (auto &[id, r] : rows) {
        if (id == topId)
            continue;
        const auto p = rows.find(r.parent);
        if (p == rows.end())
            return false;
        p->second.kids.push_back(id);
    }
    // Built from the top down: a key is reached once or the file is refused (loops, keys
    // cut off from the top), and names are unique among their siblings.
    size_t reached = 0;
    std::function<bool(int64_t, Node *, int)> build = [&](int64_t id, Node *out, int depth) {
        if (depth > kMaxDepth)
            return false;
        Row &r = rows.at(id);
        ++reached;
        *out = std::move(r.node);
        std::set<QString> names;
        for (const Value &v : out->values)
            if (!names.insert(fold(v.name)).second)
                return false;
        names.clear();
        for (int64_t kid : r.kids) {
            out->children.emplace_back();
            if (!build(kid, &out->children.back(), depth + 1) || !names.insert(fold(out->children.back().name)).second)
                return false;
        }
        return true;
    };
    return build(topId, top, 0) && reached == rows.size();
}

// Reads and checks a hive file: its subtree and its bytes.
int32_t readHive(const QString &file, Node *node, QByteArray *bytes)
{
    if (file.isEmpty())
        return ERROR_INVALID_PARAMETER;
    const QByteArray path = QFile::encodeName(platform::resolvePath(file));
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return int32_t(winErrorFromErrno(errno));
    struct stat st {};
    int err = ::fstat(fd, &st) != 0 ? errno : 0;
    if (!err && !S_ISREG(st.st_mode)) {
        ::close(fd);
        return S_ISDIR(st.st_mode) ? ERROR_ACCESS_DENIED : ERROR_NOT_REGISTRY_FILE;
    }
    bytes->clear();
    char buf[65536];
    while (!err) {
        const platform::Transferred got = platform::readFully(fd, buf, sizeof buf);
        bytes->append(buf, qsizetype(got.bytes));
        err = got.error;
        if (got.bytes < sizeof buf)
            break; // the end of the file, or the failure in err
    }
    ::close(fd);
    if (err)
        return int32_t(winErrorFromErrno(err));
    return parseHive(*bytes, node) ? ERROR_SUCCESS : ERROR_NOT_REGISTRY_FILE;
}

// Carries out the replacements RegReplaceKey registered, all in one transaction.
void applyStaged(sqlite3 *db)
{
    struct Staged
    {
        int64_t id, key;
        QByteArray hive;
    };
    int waiting = 0;
    if (queryInt(db, "SELECT count(*) FROM staged", &waiting) != SQLITE_OK || waiting == 0)
        return;
    const QString path = store().path;
    // Read again under the write transaction: another process may have carried them out.
    Transaction t(db);
    int rc = t.begun();
    std::vector<Staged> staged;
    if (rc == SQLITE_OK) {
        Stmt st(db, "SELECT id, key, hive FROM staged ORDER BY id");
        while (st.step())
            staged.push_back(Staged{st.integer(0), st.integer(1), st.blob(2)});
        rc = st.rc();
    }
    for (const Staged &s : staged) {
        if (rc != SQLITE_OK)
            break;
        Node node;
        const int32_t state = checkKey(db, s.key);
        if (state != ERROR_SUCCESS && state != ERROR_KEY_DELETED)
            rc = SQLITE_ERROR;
        else if (state == ERROR_KEY_DELETED)
            qWarning("Registry store %s: a replacement of a key deleted since it was registered is dropped",
                     qUtf8Printable(path));
        else if (!parseHive(s.hive, &node))
            qWarning("Registry store %s: a damaged replacement of a key is dropped", qUtf8Printable(path));
        else
            rc = replaceContents(db, s.key, node);
        if (rc == SQLITE_OK)
            rc = Stmt(db, "DELETE FROM staged WHERE id = ?").bind(1, s.id).run();
    }
    if (rc == SQLITE_OK)
        rc = t.commit();
    if (rc != SQLITE_OK)
        qWarning("Registry store %s: registered key replacements wait for the next time: %s", qUtf8Printable(path),
                 sqlite3_errmsg(db));
}

// The start of every call that changes the store: the store opened and its write
// transaction begun before anything is read. Read first and then written, a
// transaction would be refused at once (busy, with no wait) whenever another process
// had begun to write meanwhile; and what the call reads is then what it changes.
int32_t beginChange(std::optional<Transaction> *t)
{
    if (const int32_t rc = openStore())
        return rc;
    t->emplace(store().db);
    return sqliteToWin((*t)->begun());
}

// The start of a change to one of a key's values: the write transaction begun, and the
// key of a handle that may set its values.
int32_t beginValueChange(HKEY key, const QString &valueName, std::optional<Transaction> *t, int64_t *id)
{
    if (key == 0)
        return ERROR_INVALID_HANDLE;
    if (const int32_t rc = checkValueName(valueName))
        return rc;
    if (const int32_t rc = beginChange(t))
        return rc;
    uint32_t have = 0;
    if (const int32_t rc = resolveHandle(key, id, &have))
        return rc;
    return (have & KEY_SET_VALUE) ? ERROR_SUCCESS : ERROR_ACCESS_DENIED;
}

} // namespace

QString registryStorePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) + QStringLiteral("/registry.sqlite");
}

void closeRegistryStore() { store().close(); }

int32_t RegOpenKeyEx(HKEY key, const QString &subKey, uint32_t /*options*/, uint32_t access, HKEY *result)
{
    if (!result)
        return ERROR_INVALID_PARAMETER;
    *result = 0;
    int64_t id = 0;
    uint32_t have = 0;
    QStringList parts;
    if (const int32_t rc = resolveKeyPath(key, subKey, &id, &have, &parts))
        return rc;
    if (parts.isEmpty() && isRoot(key)) {
        *result = key;
        return ERROR_SUCCESS;
    }
    if (const int32_t rc = walk(store().db, id, parts, &id))
        return rc;
    *result = newHandle(id, access);
    return ERROR_SUCCESS;
}

int32_t RegCreateKeyEx(HKEY key, const QString &subKey, uint32_t /*reserved*/, const QString &keyClass,
                       uint32_t /*options*/, uint32_t access, HKEY *result, uint32_t *disposition)
{
    if (!result)
        return ERROR_INVALID_PARAMETER;
    *result = 0;
    int64_t from = 0;
    uint32_t have = 0;
    QStringList parts;
    if (const int32_t rc = resolveKeyPath(key, subKey, &from, &have, &parts))
        return rc;
    if (parts.isEmpty() && isRoot(key)) {
        *result = key;
        if (disposition)
            *disposition = REG_OPENED_EXISTING_KEY;
        return ERROR_SUCCESS;
    }
    sqlite3 *db = store().db;
    int64_t id = 0;
    int found = 0;
    // A key that is there is opened without a change (on a store that cannot be
    // written too); only making one begins one.
    int32_t rc = walk(db, from, parts, &id, &found);
    bool created = false;
    if (rc == ERROR_FILE_NOT_FOUND) {
        if (!(have & KEY_CREATE_SUB_KEY))
            return ERROR_ACCESS_DENIED;
        std::optional<Transaction> t;
        if (const int32_t begun = beginChange(&t))
            return begun;
        // Again inside the transaction: another process may have made some meanwhile.
        if (const int32_t gone = resolveKeyPath(key, subKey, &from, &have, &parts))
            return gone;
        rc = walk(db, from, parts, &id, &found);
        if (rc != ERROR_SUCCESS && rc != ERROR_FILE_NOT_FOUND)
            return rc;
        if (rc == ERROR_FILE_NOT_FOUND) {
            int src = touch(db, id);
            const int64_t stamp = int64_t(now());
            for (int i = found; i < parts.size() && src == SQLITE_OK; ++i) {
                src = Stmt(db, "INSERT INTO keys(parent, name, fold, class, written) VALUES(?, ?, ?, ?, ?)")
                          .bind(1, id).bind(2, parts[i]).bind(3, fold(parts[i])).bind(4, keyClass)
                          .bind(5, stamp).run();
                id = sqlite3_last_insert_rowid(db);
            }
            if (src == SQLITE_OK)
                src = t->commit();
            if (src != SQLITE_OK)
                return sqliteToWin(src);
            created = true;
        }
    } else if (rc != ERROR_SUCCESS) {
        return rc;
    }
    *result = newHandle(id, access);
    if (disposition)
        *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
    return ERROR_SUCCESS;
}

int32_t RegCloseKey(HKEY key)
{
    if (key == 0 || isRoot(key))
        return ERROR_SUCCESS;
    return store().handles.erase(key) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

int32_t RegQueryInfoKey(HKEY key, uint32_t *subKeys, uint32_t *maxSubKeyLen, uint32_t *values,
                        uint32_t *maxValueNameLen, uint32_t *maxValueLen, FILETIME *lastWriteTime)
{
    int64_t id = 0;
    uint32_t have = 0;
    if (const int32_t rc = resolveHandle(key, &id, &have))
        return rc;
    if (!(have & KEY_QUERY_VALUE))
        return ERROR_ACCESS_DENIED;
    sqlite3 *db = store().db;
    // One snapshot, so the counts and lengths agree with each other.
    if (const int rc = exec(db, "BEGIN"))
        return sqliteToWin(rc);
    uint32_t nKeys = 0, keyLen = 0, nValues = 0, nameLen = 0, dataLen = 0;
    FILETIME written = 0;
    int rc = SQLITE_OK;
    {
        Stmt k(db, "SELECT name FROM keys WHERE parent = ?");
        k.bind(1, id);
        while (k.step()) {
            ++nKeys;
            keyLen = std::max(keyLen, uint32_t(k.text(0).size()));
        }
        rc = k.rc();
    }
    if (rc == SQLITE_OK) {
        Stmt v(db, "SELECT name, length(data) FROM vals WHERE key = ?");
        v.bind(1, id);
        while (v.step()) {
            ++nValues;
            nameLen = std::max(nameLen, uint32_t(v.text(0).size()));
            dataLen = std::max(dataLen, uint32_t(v.integer(1)));
        }
        rc = v.rc();
    }
    if (rc == SQLITE_OK) {
        Stmt w(db, "SELECT written FROM keys WHERE id = ?");
        w.bind(1, id);
        if (w.step())
            written = FILETIME(w.integer(0));
        rc = w.rc();
    }
    exec(db, "COMMIT");
    if (rc != SQLITE_OK)
        return sqliteToWin(rc);
    if (subKeys)
        *subKeys = nKeys;
    if (maxSubKeyLen)
        *maxSubKeyLen = keyLen;
    if (values)
        *values = nValues;
    if (maxValueNameLen)
        *maxValueNameLen = nameLen;
    if (maxValueLen)
        *maxValueLen = dataLen;
    if (lastWriteTime)
        *lastWriteTime = written;
    return ERROR_SUCCESS;
}

namespace {

int32_t enumName(HKEY key, uint32_t index, QString *name, uint32_t *length, uint32_t need, const char *sql)
{
    if (!name || !length)
        return ERROR_INVALID_PARAMETER;
    int64_t id = 0;
    uint32_t have = 0;
    if (const int32_t rc = resolveHandle(key, &id, &have))
        return rc;
    if (!(have & need))
        return ERROR_ACCESS_DENIED;
    Stmt st(store().db, sql);
    st.bind(1, id).bind(2, int64_t(index));
    if (!st.step())
        return st.rc() == SQLITE_OK ? ERROR_NO_MORE_ITEMS : sqliteToWin(st.rc());
    const QString n = st.text(0);
    if (uint32_t(n.size()) >= *length)
        return ERROR_MORE_DATA;
    *name = n;
    *length = uint32_t(n.size());
    return ERROR_SUCCESS;
}

} // namespace

int32_t RegEnumKeyEx(HKEY key, uint32_t index, QString *name, uint32_t *length)
{
    return enumName(key, index, name, length, KEY_ENUMERATE_SUB_KEYS,
                    "SELECT name FROM keys WHERE parent = ? ORDER BY fold, id LIMIT 1 OFFSET ?");
}

int32_t RegEnumValue(HKEY key, uint32_t index, QString *name, uint32_t *length)
{
    return enumName(key, index, name, length, KEY_QUERY_VALUE,
                    "SELECT name FROM vals WHERE key = ? ORDER BY id LIMIT 1 OFFSET ?");
}

int32_t RegQueryValueEx(HKEY key, const QString &valueName, uint32_t *type, uint8_t *data, uint32_t *size)
{
    if (data && !size)
        return ERROR_INVALID_PARAMETER;
    int64_t id = 0;
    uint32_t have = 0;
    if (const int32_t rc = resolveHandle(key, &id, &have))
        return rc;
    if (const int32_t rc = checkValueName(valueName))
        return rc;
    if (!(have & KEY_QUERY_VALUE))
        return ERROR_ACCESS_DENIED;
    Stmt st(store().db, "SELECT type, data FROM vals WHERE key = ? AND fold = ?");
    st.bind(1, id).bind(2, fold(valueName));
    if (!st.step())
        return st.rc() == SQLITE_OK ? ERROR_FILE_NOT_FOUND : sqliteToWin(st.rc());
    const QByteArray bytes = st.blob(1);
    if (type)
        *type = uint32_t(st.integer(0));
    const uint32_t n = uint32_t(bytes.size());
    if (data) {
        if (n > *size) {
            *size = n;
            return ERROR_MORE_DATA;
        }
        if (n)
            std::memcpy(data, bytes.constData(), n);
    }
    if (size)
        *size = n;
    return ERROR_SUCCESS;
}

int32_t RegSetValueEx(HKEY key, const QString &valueName, uint32_t /*reserved*/, uint32_t type,
                      const uint8_t *data, uint32_t size)
{
    if (!data && size)
        return ERROR_INVALID_PARAMETER;
    std::optional<Transaction> t;
    int64_t id = 0;
    if (const int32_t rc = beginValueChange(key, valueName, &t, &id))
        return rc;
    sqlite3 *db = store().db;
    const QByteArray bytes(reinterpret_cast<const char *>(data), data ? qsizetype(size) : 0);
    bool exists = false;
    int rc = touch(db, id, &exists);
    if (rc == SQLITE_OK && !exists)
        return ERROR_KEY_DELETED;
    // A rewritten value keeps its name as first written and its place.
    if (rc == SQLITE_OK)
        rc = Stmt(db, "UPDATE vals SET type = ?, data = ? WHERE key = ? AND fold = ?")
                 .bind(1, int64_t(type)).bind(2, bytes).bind(3, id).bind(4, fold(valueName)).run();
    if (rc == SQLITE_OK && sqlite3_changes(db) == 0)
        rc = insertValues(db, id, {Value{valueName, type, bytes}});
    if (rc == SQLITE_OK)
        rc = t->commit();
    return sqliteToWin(rc);
}

int32_t RegDeleteValue(HKEY key, const QString &valueName)
{
    std::optional<Transaction> t;
    int64_t id = 0;
    if (const int32_t rc = beginValueChange(key, valueName, &t, &id))
        return rc;
    sqlite3 *db = store().db;
    int rc = Stmt(db, "DELETE FROM vals WHERE key = ? AND fold = ?").bind(1, id).bind(2, fold(valueName)).run();
    if (rc == SQLITE_OK && sqlite3_changes(db) == 0) {
        const int32_t gone = checkKey(db, id);
        return gone ? gone : ERROR_FILE_NOT_FOUND;
    }
    if (rc == SQLITE_OK)
        rc = touch(db, id);
    if (rc == SQLITE_OK)
        rc = t->commit();
    return sqliteToWin(rc);
}

int32_t RegDeleteKey(HKEY key, const QString &subKey)
{
    if (key == 0)
        return ERROR_INVALID_HANDLE;
    std::optional<Transaction> t;
    if (const int32_t rc = beginChange(&t))
        return rc;
    int64_t from = 0;
    uint32_t have = 0;
    QStringList parts;
    if (const int32_t rc = resolveKeyPath(key, subKey, &from, &have, &parts))
        return rc;
    if (parts.isEmpty() && (isRoot(key) || !(have & kDeleteAccess)))
        return ERROR_ACCESS_DENIED;
    sqlite3 *db = store().db;
    int64_t id = 0;
    if (const int32_t rc = walk(db, from, parts, &id))
        return rc;
    if (id <= kRootCount)
        return ERROR_ACCESS_DENIED;
    int64_t parent = 0;
    int rc = SQLITE_OK;
    {
        Stmt st(db, "SELECT parent, (SELECT count(*) FROM keys c WHERE c.parent = k.id) FROM keys k WHERE id = ?");
        st.bind(1, id);
        if (!st.step())
            return st.rc() == SQLITE_OK ? ERROR_KEY_DELETED : sqliteToWin(st.rc());
        if (st.integer(1) > 0)
            return ERROR_ACCESS_DENIED;
        parent = st.integer(0);
    }
    rc = Stmt(db, "DELETE FROM vals WHERE key = ?").bind(1, id).run();
    if (rc == SQLITE_OK)
        rc = Stmt(db, "DELETE FROM keys WHERE id = ?").bind(1, id).run();
    if (rc == SQLITE_OK)
        rc = touch(db, parent);
    if (rc == SQLITE_OK)
        rc = t->commit();
    return sqliteToWin(rc);
}

int32_t RegSaveKey(HKEY key, const QString &file)
{
    int64_t id = 0;
    uint32_t have = 0;
    if (const int32_t rc = resolveHandle(key, &id, &have))
        return rc;
    QByteArray bytes;
    if (const int32_t rc = saveSubtree(id, &bytes))
        return rc;
    return writeWhole(file, bytes);
}

int32_t RegRestoreKey(HKEY key, const QString &file, uint32_t /*flags*/)
{
    int64_t id = 0;
    uint32_t have = 0;
    if (const int32_t rc = resolveHandle(key, &id, &have))
        return rc;
    if ((have & (KEY_SET_VALUE | KEY_CREATE_SUB_KEY)) != (KEY_SET_VALUE | KEY_CREATE_SUB_KEY))
        return ERROR_ACCESS_DENIED;
    // The file is read and checked before the store is held.
    Node node;
    QByteArray bytes;
    if (const int32_t rc = readHive(file, &node, &bytes))
        return rc;
    std::optional<Transaction> t;
    if (const int32_t rc = beginChange(&t))
        return rc;
    if (const int32_t gone = resolveHandle(key, &id, &have))
        return gone;
    int rc = replaceContents(store().db, id, node);
    if (rc == SQLITE_OK)
        rc = t->commit();
    return sqliteToWin(rc);
}

int32_t RegReplaceKey(HKEY key, const QString &subKey, const QString &newFile, const QString &oldFile)
{
    int64_t from = 0;
    uint32_t have = 0;
    QStringList parts;
    if (const int32_t rc = resolveKeyPath(key, subKey, &from, &have, &parts))
        return rc;
    if (newFile.isEmpty() || oldFile.isEmpty())
        return ERROR_INVALID_PARAMETER;
    sqlite3 *db = store().db;
    int64_t id = 0;
    if (const int32_t rc = walk(db, from, parts, &id))
        return rc;
    Node node;
    QByteArray incoming;
    if (const int32_t rc = readHive(newFile, &node, &incoming))
        return rc;
    // Held from here on, and looked up again: the old contents saved are those the
    // replacement is registered against.
    std::optional<Transaction> t;
    if (const int32_t rc = beginChange(&t))
        return rc;
    if (const int32_t rc = resolveKeyPath(key, subKey, &from, &have, &parts))
        return rc;
    if (const int32_t rc = walk(db, from, parts, &id))
        return rc;
    QByteArray present;
    if (const int32_t rc = saveSubtree(id, &present))
        return rc;
    if (const int32_t rc = writeWhole(oldFile, present))
        return rc;
    // A later replacement of the same key wins over an earlier one.
    int rc = Stmt(db, "DELETE FROM staged WHERE key = ?").bind(1, id).run();
    if (rc == SQLITE_OK)
        rc = Stmt(db, "INSERT INTO staged(key, hive) VALUES(?, ?)").bind(1, id).bind(2, incoming).run();
    if (rc == SQLITE_OK)
        rc = t->commit();
    return sqliteToWin(rc);
}

} // namespace library::registry
