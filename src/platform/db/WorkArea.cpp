#include "platform/db/WorkArea.h"

#include "platform/runtime/Error.h"
#include "platform/runtime/Settings.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace platform::db {

namespace {
const QString kSubsystem = QStringLiteral("DBFNTX");
constexpr int64_t kMaxRecno = 0xFFFFFFFF;

ERROR areaError(uint32_t gen, const char *op, const QString &text, const QString &file)
{
    return makeError(kSubsystem, gen, QString::fromLatin1(op), text, file);
}

QString memoPathFor(const QString &tablePath)
{
    const QFileInfo fi(tablePath);
    const QString ext = fi.suffix();
    const bool upper = !ext.isEmpty() && ext == ext.toUpper() && ext != ext.toLower();
    return fi.path() + QLatin1Char('/') + fi.completeBaseName() + (upper ? QStringLiteral(".DBT") : QStringLiteral(".dbt"));
}
} // namespace

WorkArea::~WorkArea()
{
    try {
        close();
    } catch (...) {
        // Nothing can be reported from a destructor; the record stays as last written.
    }
}

void WorkArea::open(const QString &path, bool shared, bool readOnly)
{
    close();
    table_.open(path, DbfTable::OpenOptions{shared, readOnly});
    quitCloser_.emplace([this] { close(); });
    goTop();
}

void WorkArea::close()
{
    if (!table_.isOpen())
        return;
    struct Closer
    {
        WorkArea *a;
        ~Closer()
        {
            for (Order &o : a->indexes_)
                o.index->close();
            a->indexes_.clear();
            a->order_ = 0;
            a->filter_ = {};
            a->table_.close();
            a->quitCloser_.reset();
            a->dirty_ = false;
            a->appending_ = false;
            a->pendingMemos_.clear();
            a->ahead_ = ReadAhead();
            a->recno_ = 0;
            a->eof_ = a->bof_ = true;
        }
    } closer{this};
    flush();
}

void WorkArea::requireOpen(const char *operation) const
{
    if (!table_.isOpen())
        throw areaError(EG_NOTABLE, operation, QStringLiteral("No table is open in the work area"), QString());
}

void WorkArea::requireWritable(const char *operation)
{
    requireOpen(operation);
    if (table_.isReadOnly())
        throw areaError(EG_READONLY, operation, QStringLiteral("The table is open read-only"), table_.path());
    if (eof_)
        throw areaError(EG_BOUND, operation, QStringLiteral("There is no current record to change"), table_.path());
    if (table_.isShared() && !appending_ && !table_.isRecordLocked(recno_))
        throw areaError(EG_UNLOCKED, operation, QStringLiteral("The record must be locked before it is changed"), table_.path());
}

uint32_t WorkArea::recCount()
{
    requireOpen("RECCOUNT");
    // A record appended and not yet written counts: it is the current one.
    return table_.recordCount() + (appending_ ? 1 : 0);
}

QString WorkArea::indexKey(int order) const
{
    if (order < 1 || order > int(indexes_.size()))
        return QString();
    return indexes_[size_t(order - 1)].key->text();
}

NtxIndex *WorkArea::controlling() const
{
    return order_ > 0 ? indexes_[size_t(order_ - 1)].index.get() : nullptr;
}

void WorkArea::load(uint32_t recno)
{
    try {
        table_.readRecord(recno, record_);
    } catch (const ERROR &e) {
        if (e.GENCODE != EG_BOUND)
            throw;
        throw areaError(EG_CORRUPTION, "READ",
                        QStringLiteral("Index file does not match its table (record %1 of %2); rebuild the index").arg(recno).arg(table_.recordCount()),
                        controlling() ? controlling()->path() : table_.path());
    }
    recno_ = recno;
    dirty_ = false;
    appending_ = false;
    pendingMemos_.clear();
    eof_ = false;
}

void WorkArea::standOnUnread(uint32_t recno)
{
    recno_ = recno;
    record_ = table_.blankRecord();
    dirty_ = false;
    appending_ = false;
    pendingMemos_.clear();
    eof_ = false;
}

void WorkArea::pass(const ERROR &e)
{
    if (!passed_)
        passed_ = e;
}

void WorkArea::raisePassed()
{
    if (!passed_)
        return;
    ERROR e = std::move(*passed_);
    passed_.reset();
    throw e;
}

void WorkArea::setEof()
{
    recno_ = table_.recordCount() + 1;
    record_ = table_.blankRecord();
    dirty_ = false;
    appending_ = false;
    pendingMemos_.clear();
    eof_ = true;
}

bool WorkArea::visible()
{
    if (SetDeleted() && DbfTable::isDeleted(record_))
        return false;
    return !filter_ || filter_(*this);
}

std::optional<NtxIndex::Entry> WorkArea::currentEntry()
{
    if (!order_ || eof_)
        return std::nullopt;
    return NtxIndex::Entry{indexes_[size_t(order_ - 1)].key->evaluate(table_, onDisk()), recno_};
}

void WorkArea::refresh()
{
    table_.refresh();
    ahead_ = ReadAhead();
}

void WorkArea::walk(int direction, std::optional<uint32_t> recno)
{
    // A record that cannot be read is passed over: the walk stands on it (so that it
    // reads on from its entry) and goes on, and its error waits for the caller.
    const auto stops = [this](uint32_t r) {
        try {
            load(r);
        } catch (const ERROR &e) {
            pass(e);
            standOnUnread(r);
            return false;
        }
        return visible();
    };
    if (NtxIndex *idx = controlling()) {
        for (; recno; recno = indexStep([&] { return indexNeighbour(*idx, direction); })) {
            if (stops(*recno))
                return;
        }
    } else if (recno) {
        for (int64_t r = *recno; r >= 1 && r <= int64_t(kMaxRecno) && table_.hasRecord(uint32_t(r)); r += direction) {
            if (stops(uint32_t(r)))
                return;
        }
    }
    eof_ = true; // signals "none" to the caller, who decides where to stand
}

template <typename Read> std::optional<uint32_t> WorkArea::indexStep(Read &&read)
{
    try {
        return read();
    } catch (const ERROR &e) {
        // Nothing past an index page that does not read can be found: the walk ends
        // here as at the end of the index, and the error waits for the caller.
        pass(e);
        ahead_ = ReadAhead();
        return std::nullopt;
    }
}

namespace {
constexpr size_t kFirstReadAhead = 4;
constexpr size_t kMaxReadAhead = 256;
// Records are asked for this many steps before the walk reaches them.
constexpr size_t kPrefetchDistance = 32;
} // namespace

std::optional<uint32_t> WorkArea::startAt(const std::optional<NtxIndex::Entry> &entry, int direction)
{
    ahead_ = ReadAhead();
    if (!entry)
        return std::nullopt;
    ahead_.direction = direction;
    ahead_.standing = entry->recno;
    ahead_.last = entry;
    return entry->recno;
}

std::optional<uint32_t> WorkArea::indexNeighbour(NtxIndex &index, int direction)
{
    ReadAhead &ra = ahead_;
    const bool onTrack = ra.direction == direction && ra.standing == recno_ && !eof_ && !dirty_;
    if (onTrack && ra.used < ra.recnos.size()) {
        if (ra.used + kPrefetchDistance < ra.recnos.size())
            table_.prefetch(ra.recnos[ra.used + kPrefetchDistance]);
        return ra.standing = ra.recnos[ra.used++];
    }
    // Read on from the last entry read ahead while we stand on it; from anywhere else
    // (a turn, a move elsewhere) from the current record's entry.
    std::optional<NtxIndex::Entry> from;
    if (onTrack && ra.last) {
        from = std::move(ra.last);
        ra.batch = std::clamp(ra.batch * 2, kFirstReadAhead, kMaxReadAhead);
    } else {
        from = currentEntry();
        ra.batch = kFirstReadAhead;
    }
    ra.direction = direction;
    ra.recnos.clear();
    ra.used = 0;
    ra.last = from ? index.readAhead(*from, direction, ra.batch, ra.recnos) : std::nullopt;
    if (ra.recnos.empty()) {
        ra = ReadAhead();
        return std::nullopt;
    }
    for (size_t i = 0; i < ra.recnos.size() && i <= kPrefetchDistance; ++i)
        table_.prefetch(ra.recnos[i]);
    return ra.standing = ra.recnos[ra.used++];
}

void WorkArea::goTop()
{
    requireOpen("GOTOP");
    flush();
    passed_.reset();
    top();
    raisePassed();
}

void WorkArea::top()
{
    refresh();
    bof_ = false;
    if (NtxIndex *idx = controlling())
        walk(1, indexStep([&] { return startAt(idx->first(), 1); }));
    else
        walk(1, 1);
    if (eof_) {
        setEof();
        bof_ = true;
    }
}

void WorkArea::goBottom()
{
    requireOpen("GOBOTTOM");
    flush();
    passed_.reset();
    bottom();
    raisePassed();
}

void WorkArea::bottom()
{
    refresh();
    bof_ = false;
    if (NtxIndex *idx = controlling())
        walk(-1, indexStep([&] { return startAt(idx->last(), -1); }));
    else
        walk(-1, table_.recordCount());
    if (eof_) {
        setEof();
        bof_ = true;
    }
}

void WorkArea::goTo(uint32_t recno)
{
    requireOpen("GOTO");
    flush();
    refresh();
    bof_ = false;
    if (recno >= 1 && recno <= table_.recordCount())
        load(recno);
    else
        setEof();
}

void WorkArea::skip(qint64 count)
{
    requireOpen("SKIP");
    flush();
    if (count == 0) {
        if (!eof_)
            goTo(recno_);
        return;
    }
    bof_ = false;
    passed_.reset();
    NtxIndex *idx = controlling();
    for (qint64 i = 0; i < count; ++i) {
        if (eof_)
            break;
        walk(1, idx ? indexStep([&] { return indexNeighbour(*idx, 1); }) : std::optional<uint32_t>(recno_ + 1));
        if (eof_)
            setEof();
    }
    for (qint64 i = 0; i > count; --i) {
        if (eof_) {
            // One step back from end of file is the last record.
            bottom();
            if (eof_)
                break;
            continue;
        }
        const uint32_t here = recno_;
        if (idx)
            walk(-1, indexStep([&] { return indexNeighbour(*idx, -1); }));
        else
            walk(-1, recno_ > 1 ? std::optional<uint32_t>(recno_ - 1) : std::nullopt);
        if (eof_) {
            // Ran off the top: stand on the first record with the flag set.
            if (here >= 1 && here <= table_.recordCount())
                load(here);
            else
                top();
            bof_ = true;
            break;
        }
    }
    raisePassed();
}

bool WorkArea::seek(const Value &key, bool softSeek)
{
    requireOpen("SEEK");
    NtxIndex *idx = controlling();
    if (!idx)
        throw areaError(EG_NOORDER, "SEEK", QStringLiteral("No index order is selected"), table_.path());
    flush();
    refresh();
    const KeyExpr &expr = *indexes_[size_t(order_ - 1)].key;
    const QByteArray wanted = expr.seekKey(key);
    bof_ = false;
    found_ = false;
    passed_.reset();
    walk(1, indexStep([&] { return startAt(idx->seek(wanted, [this](uint32_t recno) { table_.prefetch(recno); }), 1); }));
    if (eof_) {
        setEof();
    } else {
        found_ = expr.keyStartsWith(table_, onDisk(), wanted);
        if (!found_ && !softSeek)
            setEof();
    }
    raisePassed();
    return found_;
}

bool WorkArea::locate(const Condition &condition)
{
    goTop();
    while (!eof_) {
        if (condition(*this)) {
            found_ = true;
            return true;
        }
        skip(1);
    }
    found_ = false;
    return false;
}

void WorkArea::setFilter(Condition condition)
{
    requireOpen("SETFILTER");
    flush();
    filter_ = std::move(condition);
}

Value WorkArea::fieldGet(int pos)
{
    requireOpen("FIELDGET");
    if (pos < 1 || pos > int(table_.fields().size()))
        throw areaError(EG_ARG, "FIELDGET", QStringLiteral("There is no field at position %1").arg(pos), table_.path());
    if (const DbfTable::MemoText *memo = pendingMemo(pos - 1))
        return Value(DbfTable::memoString(memo->bytes));
    return table_.getField(record_, pos - 1);
}

const DbfTable::MemoText *WorkArea::pendingMemo(int field) const
{
    for (const DbfTable::MemoText &m : pendingMemos_)
        if (m.field == field)
            return &m;
    return nullptr;
}

Value WorkArea::fieldGet(QStringView name)
{
    requireOpen("FIELDGET");
    const int pos = fieldPos(name);
    if (!pos)
        throw areaError(EG_ARG, "FIELDGET", QStringLiteral("The table has no field %1").arg(name), table_.path());
    return fieldGet(pos);
}

void WorkArea::fieldPut(int pos, const Value &value)
{
    requireWritable("FIELDPUT");
    if (pos < 1 || pos > int(table_.fields().size()))
        throw areaError(EG_ARG, "FIELDPUT", QStringLiteral("There is no field at position %1").arg(pos), table_.path());
    if (table_.fields()[size_t(pos - 1)].type == 'M') {
        // The text waits for the record's write, which checks every file before it
        // writes any: written now, it would go to a memo file whose table or index may
        // yet refuse the record.
        QByteArray bytes = table_.memoBytes(pos - 1, value);
        markChanging();
        std::erase_if(pendingMemos_, [&](const DbfTable::MemoText &m) { return m.field == pos - 1; });
        table_.putField(record_, pos - 1, Value());
        if (!bytes.isEmpty())
            pendingMemos_.push_back({pos - 1, std::move(bytes)});
        return;
    }
    markChanging();
    table_.putField(record_, pos - 1, value);
}

void WorkArea::fieldPut(QStringView name, const Value &value)
{
    requireOpen("FIELDPUT");
    const int pos = fieldPos(name);
    if (!pos)
        throw areaError(EG_ARG, "FIELDPUT", QStringLiteral("The table has no field %1").arg(name), table_.path());
    fieldPut(pos, value);
}

void WorkArea::flush()
{
    if (!dirty_ || !table_.isOpen())
        return;
    ahead_ = ReadAhead();
    if (appending_) {
        flushAppended();
        return;
    }
    // Every index the change moves is checked along the paths its update takes before
    // the table or memo file is written (and they are checked in turn before either is).
    std::vector<std::pair<QByteArray, QByteArray>> keys(indexes_.size());
    for (size_t i = 0; i < indexes_.size(); ++i) {
        Order &o = indexes_[i];
        keys[i] = {o.key->evaluate(table_, original_), o.key->evaluate(table_, record_)};
        if (keys[i].first != keys[i].second)
            o.index->prepare(keys[i].first, keys[i].second, recno_);
    }
    // Written only while the record still holds what this area read there, or last
    // wrote: a table whose files were changed under it refuses the write.
    table_.writeRecord(recno_, record_, pendingMemos_, &stored_);
    stored_ = record_;
    pendingMemos_.clear();
    for (size_t i = 0; i < indexes_.size(); ++i) {
        if (keys[i].first != keys[i].second)
            indexes_[i].index->move(keys[i].first, keys[i].second, recno_);
    }
    original_.clear();
    dirty_ = false;
}

void WorkArea::flushAppended()
{
    // The record's keys go in after every record there is: their paths through each
    // index are checked before the table or memo file is written (and those are checked
    // in turn before either is), so a refused append leaves all of them as they were.
    std::vector<QByteArray> keys;
    keys.reserve(indexes_.size());
    for (Order &o : indexes_) {
        keys.push_back(o.key->evaluate(table_, record_));
        o.index->prepare(keys.back(), UINT32_MAX);
    }
    const uint32_t recno = table_.appendRecord(record_, pendingMemos_);
    // In the table from here on, with the memo pointers, whatever the indexes meet.
    recno_ = recno;
    appending_ = false;
    dirty_ = false;
    pendingMemos_.clear();
    original_.clear();
    for (size_t i = 0; i < indexes_.size(); ++i)
        indexes_[i].index->insert(keys[i], recno);
}

void WorkArea::revert()
{
    if (!dirty_)
        return;
    if (appending_) {
        // Never written: the area stands past the last record, holding the locks it
        // held before the append.
        appending_ = false;
        dirty_ = false;
        pendingMemos_.clear();
        record_ = table_.blankRecord();
        eof_ = true;
        return;
    }
    record_ = stored_;
    pendingMemos_.clear();
    dirty_ = false;
}

void WorkArea::markChanging()
{
    if (!dirty_) {
        original_ = record_; // what the indexes hold, until the change is written
        stored_ = record_;
    }
    dirty_ = true;
}

void WorkArea::append()
{
    requireOpen("APPEND");
    if (table_.isReadOnly())
        throw areaError(EG_READONLY, "APPEND", QStringLiteral("The table is open read-only"), table_.path());
    flush();
    ahead_ = ReadAhead();
    // The new record waits here, as a change does, and reaches the files whole at its
    // first write: a blank record written now would stay behind, a live row of no one's,
    // when that write is refused. Until then it takes the number after the table's last.
    const uint32_t count = table_.recordCount();
    record_ = table_.blankRecord();
    original_ = record_;
    stored_ = record_;
    pendingMemos_.clear();
    recno_ = count + 1;
    appending_ = true;
    dirty_ = true;
    eof_ = bof_ = false;
}

void WorkArea::commit()
{
    requireOpen("COMMIT");
    flush();
    table_.commit();
}

void WorkArea::deleteRecord()
{
    requireWritable("DELETE");
    markChanging();
    DbfTable::setDeleted(record_, true);
    flush();
}

void WorkArea::recall()
{
    requireWritable("RECALL");
    markChanging();
    DbfTable::setDeleted(record_, false);
    flush();
}

bool WorkArea::deleted() const
{
    return !eof_ && DbfTable::isDeleted(record_);
}

bool WorkArea::rLock()
{
    requireOpen("RLOCK");
    flush();
    table_.unlockAll();
    if (eof_)
        return false;
    return rLock(recno_);
}

bool WorkArea::rLock(uint32_t recno)
{
    requireOpen("RLOCK");
    flush();
    if (!table_.lockRecord(recno))
        return false;
    if (recno == recno_ && !eof_) {
        // What another user wrote before we held the lock is what we now edit.
        refresh();
        load(recno);
    }
    return true;
}

bool WorkArea::fLock()
{
    requireOpen("FLOCK");
    flush();
    if (!table_.lockFile())
        return false;
    refresh();
    if (!eof_)
        load(recno_);
    return true;
}

void WorkArea::unlock()
{
    requireOpen("UNLOCK");
    flush();
    table_.unlockAll();
    ahead_ = ReadAhead();
}

void WorkArea::pack()
{
    requireOpen("PACK");
    flush();
    if (table_.isShared())
        throw areaError(EG_SHARED, "PACK", QStringLiteral("The table must be open exclusively to be packed"), table_.path());
    table_.pack();
    reindex();
}

void WorkArea::packInto(const QString &path)
{
    requireOpen("PACK");
    flush();
    if (table_.isShared())
        throw areaError(EG_SHARED, "PACK", QStringLiteral("The table must be open exclusively to be packed"), table_.path());
    table_.packInto(path);
}

void WorkArea::zap()
{
    requireOpen("ZAP");
    flush();
    if (table_.isShared())
        throw areaError(EG_SHARED, "ZAP", QStringLiteral("The table must be open exclusively to be emptied"), table_.path());
    table_.zap();
    reindex();
}

std::vector<NtxIndex::Entry> WorkArea::collectKeys(const KeyExpr &key, bool)
{
    std::vector<NtxIndex::Entry> entries;
    const uint32_t count = table_.recordCount();
    entries.reserve(count);
    QByteArray buf;
    for (uint32_t r = 1; r <= count; ++r) {
        // Before each stretch, the first too: records cut off the file, in pages wholly
        // past its end, cannot be read through the map at all.
        if (r % kCheckEvery == 1)
            table_.checkInPlace(QStringLiteral("REINDEX"));
        table_.readRecord(r, buf);
        entries.push_back({key.evaluate(table_, buf), r});
    }
    // Keys read from a table cut meanwhile would be zeros; an index of them is not built.
    table_.checkInPlace(QStringLiteral("REINDEX"));
    return entries;
}

void WorkArea::reindex()
{
    requireOpen("REINDEX");
    flush();
    for (Order &o : indexes_)
        o.index->rebuild(collectKeys(*o.key, o.index->isUnique()));
    goTop();
}

void WorkArea::createIndex(const QString &path, const QString &keyExpr, bool unique)
{
    requireOpen("CREATEINDEX");
    flush();
    auto key = std::make_unique<KeyExpr>(keyExpr, table_);
    // The same file again (a rebuild) replaces the open one.
    const QString canonical = QFileInfo(path).absoluteFilePath();
    for (size_t i = 0; i < indexes_.size(); ++i) {
        if (QFileInfo(indexes_[i].index->path()).absoluteFilePath() == canonical) {
            indexes_[i].index->close();
            indexes_.erase(indexes_.begin() + qsizetype(i));
            break;
        }
    }
    auto index = std::make_unique<NtxIndex>();
    index->create(path, key->text(), key->length(), key->decimals(), unique, collectKeys(*key, unique), table_.isShared());
    watchTableGoingBack(*index);
    indexes_.push_back(Order{std::move(index), std::move(key)});
    order_ = int(indexes_.size());
    goTop();
}

void WorkArea::watchTableGoingBack(NtxIndex &index)
{
    // The record this area stands on, as read: an older copy of the whole set holds
    // another there, or fewer records.
    index.setTableWentBack([this](bool look) {
        if (!look)
            return table_.timesWentBack();
        const QByteArray *was = appending_ ? nullptr : dirty_ ? &stored_ : eof_ ? nullptr : &record_;
        return table_.wentBack(recno_, was);
    });
}

void WorkArea::setIndex(const QString &path)
{
    requireOpen("SETINDEX");
    flush();
    const QString canonical = QFileInfo(path).absoluteFilePath();
    for (const Order &o : indexes_) {
        if (QFileInfo(o.index->path()).absoluteFilePath() == canonical)
            return; // already in the list
    }
    auto index = std::make_unique<NtxIndex>();
    index->open(path, table_.isShared(), table_.isReadOnly());
    std::unique_ptr<KeyExpr> key;
    try {
        key = std::make_unique<KeyExpr>(index->keyExpression(), table_);
    } catch (ERROR &e) {
        e.FILENAME = path;
        throw;
    }
    if (key->length() != index->keyLength())
        throw areaError(EG_CORRUPTION, "SETINDEX",
                        QStringLiteral("Index key length %1 does not match its expression \"%2\" (%3)")
                            .arg(index->keyLength()).arg(key->text()).arg(key->length()),
                        path);
    watchTableGoingBack(*index);
    indexes_.push_back(Order{std::move(index), std::move(key)});
    if (order_ == 0)
        order_ = 1;
    ahead_ = ReadAhead();
}

void WorkArea::clearIndex()
{
    requireOpen("CLEARINDEX");
    flush();
    ahead_ = ReadAhead();
    for (Order &o : indexes_)
        o.index->close();
    indexes_.clear();
    order_ = 0;
}

void WorkArea::setOrder(int order)
{
    requireOpen("SETORDER");
    flush();
    if (order < 0 || order > int(indexes_.size()))
        throw areaError(EG_NOORDER, "SETORDER", QStringLiteral("There is no order %1").arg(order), table_.path());
    order_ = order;
    ahead_ = ReadAhead();
}

void WorkArea::copyTo(const QString &targetPath)
{
    requireOpen("COPY");
    flush();
    DbfTable::create(targetPath, table_.fields());
    DbfTable target;
    try {
        target.open(targetPath, DbfTable::OpenOptions{false, false});
        const auto &fields = table_.fields();
        DbfTable::BulkAppend bulk(target);
        table_.checkInPlace(QStringLiteral("COPY"));
        goTop();
        uint32_t copied = 0;
        while (!eof_) {
            if (++copied % kCheckEvery == 0)
                table_.checkInPlace(QStringLiteral("COPY"));
            QByteArray out = record_;
            for (size_t i = 0; i < fields.size(); ++i) {
                if (fields[i].type == 'M')
                    bulk.putField(out, int(i), table_.getField(record_, int(i)));
            }
            bulk.add(out);
            skip(1);
        }
        // A copy of records read from a table cut meanwhile would hold zeros.
        table_.checkInPlace(QStringLiteral("COPY"));
        bulk.flush();
        target.commit();
        target.close();
    } catch (...) {
        target.close();
        QFile::remove(targetPath);
        QFile::remove(memoPathFor(targetPath));
        throw;
    }
}

void WorkArea::appendFrom(const QString &sourcePath)
{
    requireOpen("APPEND FROM");
    if (table_.isReadOnly())
        throw areaError(EG_READONLY, "APPEND FROM", QStringLiteral("The table is open read-only"), table_.path());
    flush();
    DbfTable source;
    source.open(sourcePath, DbfTable::OpenOptions{true, true});
    struct Pair
    {
        int from, to;
        bool raw;
    };
    std::vector<Pair> pairs;
    const auto &mine = table_.fields();
    for (size_t i = 0; i < mine.size(); ++i) {
        const int j = source.fieldIndex(mine[i].name);
        if (j < 0 || source.fields()[size_t(j)].type != mine[i].type)
            continue;
        const FieldDef &theirs = source.fields()[size_t(j)];
        const bool raw = mine[i].type != 'M' && theirs.len == mine[i].len && theirs.dec == mine[i].dec;
        pairs.push_back({j, int(i), raw});
    }
    QByteArray in;
    const uint32_t count = source.recordCount();
    // The indexes take the new records' keys after every record there is: their paths
    // there are checked before anything is appended.
    for (Order &o : indexes_)
        o.index->prepare(o.key->evaluate(table_, table_.blankRecord()), UINT32_MAX);
    DbfTable::BulkAppend bulk(table_, [this](uint32_t recno, const QByteArray &out) {
        for (Order &o : indexes_)
            o.index->insert(o.key->evaluate(table_, out), recno);
    });
    for (uint32_t r = 1; r <= count; ++r) {
        source.readRecord(r, in);
        if (DbfTable::isDeleted(in))
            continue;
        QByteArray out = table_.blankRecord();
        for (const Pair &p : pairs) {
            if (p.raw)
                out.replace(mine[size_t(p.to)].offset, mine[size_t(p.to)].len, source.rawField(in, p.from));
            else
                bulk.putField(out, p.to, source.getField(in, p.from));
        }
        bulk.add(out);
    }
    bulk.flush();
    source.close();
    goBottom();
}

} // namespace platform::db
