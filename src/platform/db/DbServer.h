#pragma once
// The data server: one table opened through a work area of its own, with the
// operations the program's table classes inherit. Failures go to the error block
// (platform/runtime/Error.h); an operation whose error is defaulted returns false (or
// an empty value) and leaves the error in STATUS(). A server whose table did not open
// answers every operation that way, without touching any file.
//
// The program's table classes derive from it: they declare their fields (FIELDDESC)
// and index files (INDEXLIST), and openDeclared() opens the table, binds a field spec
// to each declared field by name, opens the declared index files that exist, selects
// the order and stands on the first record.
#include "platform/db/FieldSpec.h"
#include "platform/db/HyperLabel.h"
#include "platform/db/WorkArea.h"
#include "platform/runtime/Error.h"
#include "platform/runtime/FileSpec.h"
#include "platform/runtime/Value.h"

#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace platform::db {

// One declared field: its name symbol, its name as text and a new spec of its class.
struct FieldDescEntry
{
    QString symbol;
    QString name;
    std::unique_ptr<FIELDSPEC> spec;
};
using FieldDescList = std::vector<FieldDescEntry>;

// One order an index file holds; only documents the file.
struct OrderDesc
{
    QString name;
    bool flag1 = true;
    bool flag2 = true;
    QString key;
    QString condition;
};

// One declared index file; an empty folder means the table's folder.
struct IndexDesc
{
    QString file;
    QString folder;
    std::vector<OrderDesc> orders;
};
using IndexDescList = std::vector<IndexDesc>;

class DBSERVER
{
public:
    using Condition = WorkArea::Condition;

    DBSERVER() = default;
    // fileName as the program writes it (relative to the default folder, any case);
    // a name without extension means ".dbf".
    DBSERVER(const QString &fileName, bool shared, bool readOnly, const QString &driver = QStringLiteral("DBFNTX"));
    // The table a file specification names. shared: nil follows the runtime's exclusive
    // setting. driver: nil, a text or a list of texts; only "DBFNTX" is available.
    DBSERVER(const FILESPEC &file, std::optional<bool> shared, bool readOnly, const Value &driver = Value());
    virtual ~DBSERVER();
    DBSERVER(const DBSERVER &) = delete;
    DBSERVER &operator=(const DBSERVER &) = delete;

    // Opens (again) as the constructor does; false when the table did not open.
    bool OPEN(const QString &fileName, bool shared, bool readOnly, const QString &driver = QStringLiteral("DBFNTX"));
    bool OPEN(const FILESPEC &file, std::optional<bool> shared, bool readOnly, const Value &driver = Value());
    bool isOpen() const { return area_.isOpen(); }
    // The last error of an operation, or nullptr after a success.
    const ERROR *STATUS() const { return status_ ? &*status_ : nullptr; }
    const QString &fileName() const { return fileName_; }

    const HYPERLABEL &hyperLabel() const { return label_; }
    void setHyperLabel(const HYPERLABEL &label) { label_ = label; }

    // The fields and index files a table class declares; each reading makes new specs.
    virtual FieldDescList FIELDDESC() const { return {}; }
    virtual IndexDescList INDEXLIST() const { return {}; }

    // Binds a field spec at a field position (1..FCOUNT()) of the open table.
    bool SETDATAFIELD(int pos, DATAFIELD field);
    // The binding at a position, or of a field name; nullptr when none.
    const DATAFIELD *dataField(int pos) const;
    const DATAFIELD *dataField(const QString &name) const;

    bool GOTOP();
    bool GOBOTTOM();
    bool SKIP(qint64 count = 1);
    bool GOTO(uint32_t recno);
    bool EOF_() const { return !area_.isOpen() || area_.eof(); }
    bool BOF() const { return !area_.isOpen() || area_.bof(); }
    bool FOUND() const { return area_.isOpen() && area_.found(); }
    uint32_t RECNO() const { return area_.isOpen() ? area_.recNo() : 0; }
    uint32_t RECCOUNT();
    bool LOCATE(const Condition &condition);
    bool SEEK(const Value &key, bool softSeek = false);
    bool SETFILTER(const Condition &condition);
    bool CLEARFILTER();

    int FIELDPOS(const QString &name) const { return area_.isOpen() ? area_.fieldPos(name) : 0; }
    int FCOUNT() const { return area_.isOpen() ? int(area_.table().fields().size()) : 0; }
    Value FIELDGET(const QString &name);
    Value FIELDGET(int pos);
    bool FIELDPUT(const QString &name, const Value &value);
    bool FIELDPUT(int pos, const Value &value);

    // A new blank record, current, that reaches the table whole (fields, memo text,
    // index keys) at its first write: COMMIT, a move, RLOCK, UNLOCK or CLOSE. A refused
    // write leaves every file as it was; the caller's area().revert() then drops the
    // record (end of file, the locks held before kept). Until written, RECNO() is the
    // number it will most likely take: read it again after the COMMIT (WorkArea::append).
    bool APPEND();
    bool COMMIT();
    bool DELETE();
    bool RECALL();
    bool DELETED() const { return area_.isOpen() && area_.deleted(); }
    bool RLOCK();
    bool RLOCK(uint32_t recno);
    bool FLOCK();
    bool UNLOCK();
    bool PACK();
    bool ZAP();

    // A name without extension means the ".ntx" file of that name.
    bool CREATEINDEX(const QString &indexFile, const QString &keyExpr, bool unique = false);
    bool SETINDEX(const QString &indexFile);
    bool SETINDEX(const FILESPEC &indexFile);
    bool CLEARINDEX();
    bool SETORDER(int order);
    int ORDER() const { return area_.isOpen() ? area_.order() : 0; }
    bool REINDEX();

    bool CLOSE();

    // For the table classes built on this one.
    WorkArea &area() { return area_; }

protected:
    // What a table class's constructor does once it knows its file: opens the table,
    // takes the hyperlabel and, when the table opened, binds every field of FIELDDESC()
    // at the position of its name, opens each file of INDEXLIST() that exists (in
    // tableFolder, or in the entry's own folder for the default table), selects order
    // when the last index opened (or the table is the class's default one) and an open
    // index provides it, and goes to the first record. Returns whether the table is open.
    bool openDeclared(const FILESPEC &table, std::optional<bool> shared, bool readOnly, const Value &driver,
                      const HYPERLABEL &label, const QString &tableFolder, bool defaultTable, int order);

private:
    template <typename F> bool run(F &&operation);
    void openPath(const QString &path, bool shared, bool readOnly);

    WorkArea area_;
    QString fileName_;
    std::optional<ERROR> status_;
    HYPERLABEL label_;
    std::vector<std::unique_ptr<DATAFIELD>> dataFields_; // by field position - 1
};

} // namespace platform::db
