#pragma once
// Fixtures of the data upkeep tests: a data folder of their own, the error block and the
// message boxes answered as a script says, a stand-in for the shell window, and tables
// made and read back record by record (memos included) by code of their own.
#include "data/DataServer.h"
#include "data/Formats.h"
#include "data/Layouts.h"
#include "data/Shipped.h"
#include "data/VlPrayers.h"
#include "platform/db/DbCommands.h"
#include "platform/db/DbfTable.h"
#include "platform/db/WorkArea.h"
#include "platform/runtime/Error.h"
#include "platform/runtime/MessageBox.h"
#include "platform/runtime/Settings.h"
#include "shell/upkeep/RecentSelections.h"
#include "shell/upkeep/ShellAccess.h"
#include "shell/upkeep/UpkeepDialogs.h"
#include "shell/upkeep/UpkeepFiles.h"

#include <QAbstractButton>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QObject>
#include <QStringList>
#include <QTemporaryDir>

#include <deque>
#include <functional>
#include <map>
#include <vector>

namespace upkeeptest {

using platform::Value;
using platform::db::FieldDef;

// Records every raised error and answers "default", as the program's handler does for
// the failures it lets through (a refused open among them).
struct ErrorLog
{
    std::vector<platform::ERROR> errors;
    platform::ErrorBlock previous;
    ErrorLog()
    {
        previous = platform::setErrorBlock([this](platform::ERROR &e) {
            errors.push_back(e);
            return Value(false);
        });
    }
    ~ErrorLog() { platform::setErrorBlock(previous); }
    ErrorLog(const ErrorLog &) = delete;
    ErrorLog &operator=(const ErrorLog &) = delete;
};

// Records every message box; answers from the script in turn, then with the box's
// default button. A hook may act when a box shows (close a window, say).
struct BoxLog
{
    std::vector<platform::MessageBoxRequest> boxes;
    std::deque<int> answers;
    std::function<void(const platform::MessageBoxRequest &)> onShow;
    platform::MessageBoxHandler previous;
    BoxLog()
    {
        previous = platform::setMessageBoxHandler([this](const platform::MessageBoxRequest &r) {
            boxes.push_back(r);
            if (onShow)
                onShow(r);
            if (answers.empty())
                return platform::defaultBoxReply(r.type);
            const int a = answers.front();
            answers.pop_front();
            return a;
        });
    }
    ~BoxLog() { platform::setMessageBoxHandler(previous); }
    BoxLog(const BoxLog &) = delete;
    BoxLog &operator=(const BoxLog &) = delete;
    QStringList captions() const
    {
        QStringList out;
        for (const auto &b : boxes)
            out << b.caption;
        return out;
    }
};

// Drives the upkeep's dialogs: each one shown is handed to the next step of the script
// (which presses its buttons or closes it); the names of the dialogs are kept.
struct DialogScript
{
    std::deque<std::function<void(QDialog &)>> steps;
    QStringList shown;
    shell::upkeep::DialogDriver previous;
    DialogScript()
    {
        previous = shell::upkeep::setDialogDriver([this](QDialog &d) {
            shown << d.objectName();
            if (steps.empty())
                return;
            auto step = std::move(steps.front());
            steps.pop_front();
            step(d);
        });
    }
    ~DialogScript() { shell::upkeep::setDialogDriver(previous); }
    DialogScript(const DialogScript &) = delete;
    DialogScript &operator=(const DialogScript &) = delete;

    static std::function<void(QDialog &)> press(const char *button)
    {
        const QString name = QLatin1String(button);
        return [name](QDialog &d) {
            if (auto *b = d.findChild<QAbstractButton *>(name))
                b->click();
        };
    }
    static std::function<void(QDialog &)> closeBox()
    {
        return [](QDialog &d) { d.close(); };
    }
};

// The file-step seam for one test.
struct StepHook
{
    shell::upkeep::FileStepHook previous;
    explicit StepHook(shell::upkeep::FileStepHook hook) { previous = shell::upkeep::setFileStepHook(std::move(hook)); }
    ~StepHook() { shell::upkeep::setFileStepHook(previous); }
    StepHook(const StepHook &) = delete;
    StepHook &operator=(const StepHook &) = delete;
};

// A fresh default folder, as a new start of the program sees it.
struct DataFolder
{
    QTemporaryDir dir;
    QString oldDefault = platform::GetDefault();
    bool oldDeleted = platform::SetDeleted(true);

    DataFolder()
    {
        platform::SetDefault(dir.path());
        data::setNetworkDataFolder(QString());
        data::resetNetPathWarning();
    }
    ~DataFolder()
    {
        platform::db::DBCLOSEALL();
        platform::SetDefault(oldDefault);
        platform::SetDeleted(oldDeleted);
        data::setNetworkDataFolder(QString());
    }
    DataFolder(const DataFolder &) = delete;
    DataFolder &operator=(const DataFolder &) = delete;

    QString folder() const { return dir.path() + QLatin1Char('/'); }
    QString path(const QString &name) const { return dir.filePath(name); }
    bool has(const QString &name) const { return QFile::exists(path(name)); }
    QStringList files() const { return QDir(dir.path()).entryList(QDir::Files, QDir::Name); }
    QString sub(const QString &name) const
    {
        QDir(dir.path()).mkpath(name);
        return dir.filePath(name) + QLatin1Char('/');
    }
};

// The shell as the upkeep sees it.
struct FakeShell : shell::upkeep::ShellAccess
{
    QWidget *owner = nullptr;
    std::vector<shell::upkeep::RecentList> menus; // each installMenu, in turn
    std::map<int, bool> enabled;                  // item states set since the last menu
    QList<QObject *> children;
    bool windowsOpen = false;

    QWidget *ownerWindow() override { return owner; }
    void installMenu(const shell::upkeep::RecentList &recent) override
    {
        menus.push_back(recent);
        enabled.clear();
    }
    void GETLAST5() override { shell::upkeep::rebuildRecentSelections(*this, platform::GetDefault()); }
    void setMenuItemEnabled(int id, bool on) override { enabled[id] = on; }
    QList<QObject *> childWindows() override { return children; }
    bool dataWindowsOpen() override { return windowsOpen; }
    // An item no rule touched since the menu was built is enabled.
    bool isEnabled(int id) const
    {
        const auto it = enabled.find(id);
        return it == enabled.end() || it->second;
    }
};

// ---- tables -----------------------------------------------------------------------------

using Record = std::map<QString, Value>; // field name -> value; missing fields stay blank

inline std::vector<FieldDef> defsOf(const platform::db::FieldDescList &desc, const QStringList &without = {})
{
    std::vector<FieldDef> defs;
    for (const auto &f : desc)
        if (!without.contains(f.name))
            defs.push_back({f.name, f.spec->type(), f.spec->length(), f.spec->decimals(), 0});
    return defs;
}

inline void makeTable(const QString &path, const std::vector<FieldDef> &fields, const std::vector<Record> &records,
                      const std::vector<int> &deleted = {})
{
    platform::db::DbfTable::create(path, fields);
    platform::db::WorkArea a;
    a.open(path, false, false);
    for (size_t i = 0; i < records.size(); ++i) {
        a.append();
        for (const auto &[name, value] : records[i])
            a.fieldPut(name, value);
        if (std::find(deleted.begin(), deleted.end(), int(i)) != deleted.end())
            a.deleteRecord();
    }
    a.close();
}

// A layout: name, format, a save stamp and some slot contents (memos) and descriptors.
inline Record layout(const QString &name, const QString &foid, const QString &date, const QString &time, const QString &memo = QString())
{
    Record r{{QStringLiteral("LODE"), name}, {QStringLiteral("FOID"), foid}, {QStringLiteral("DSTAMP"), date}, {QStringLiteral("TSTAMP"), time}};
    if (!memo.isEmpty()) {
        r[QStringLiteral("OT1")] = memo;
        r[QStringLiteral("OT42")] = memo + QStringLiteral(" (last slot)");
        r[QStringLiteral("OB1")] = QStringLiteral("IMG   100 200 300 400");
    }
    return r;
}

inline Record prayer(const QString &title, const QString &text)
{
    return {{QStringLiteral("PRNAME"), title}, {QStringLiteral("PRTYP"), QStringLiteral("P")}, {QStringLiteral("PRTEXT"), text},
            {QStringLiteral("TXCTR"), QStringLiteral("C")}, {QStringLiteral("P_FONT"), QStringLiteral("!  12400 0Times New Roman")}};
}

inline Record format(const QString &foid, const QString &desc, double xdev, double ydev, double sdev)
{
    return {{QStringLiteral("FOID"), foid},      {QStringLiteral("FODE"), desc},      {QStringLiteral("NSUB"), 4.0},
            {QStringLiteral("XDEV"), xdev},      {QStringLiteral("YDEV"), ydev},      {QStringLiteral("SDEV"), sdev},
            {QStringLiteral("FHIG"), 11.0},      {QStringLiteral("FWID"), 8.5},       {QStringLiteral("SCAL"), 1.0}};
}

// A table read back: each record not marked deleted, in record order, as field name ->
// value as text (memos as their text).
using Rows = std::vector<std::map<QString, QString>>;

inline QString asText(const FieldDef &f, const Value &v)
{
    switch (f.type) {
    case 'N':
        return QString::number(v.toNumber(), 'f', f.dec);
    case 'L':
        return v.toBool() ? QStringLiteral("T") : QStringLiteral("F");
    case 'D':
        return v.toDate().toString(Qt::ISODate);
    default:
        return v.toText();
    }
}

inline Rows readRows(const QString &path)
{
    Rows rows;
    platform::db::DbfTable t;
    t.open(path, platform::db::DbfTable::OpenOptions{true, true});
    QByteArray rec;
    for (uint32_t r = 1; r <= t.recordCount(); ++r) {
        t.readRecord(r, rec);
        if (platform::db::DbfTable::isDeleted(rec))
            continue;
        std::map<QString, QString> row;
        for (size_t i = 0; i < t.fields().size(); ++i)
            row[t.fields()[i].name] = asText(t.fields()[i], t.getField(rec, int(i)));
        rows.push_back(row);
    }
    return rows;
}

// The records a table of these fields holds once the records are written to it.
inline Rows rowsOf(const std::vector<FieldDef> &fields, const std::vector<Record> &records)
{
    Rows rows;
    for (const Record &r : records) {
        std::map<QString, QString> row;
        for (const FieldDef &f : fields) {
            const auto it = r.find(f.name);
            QString text = asText(f, it == r.end() ? Value() : it->second);
            if (f.type == 'C')
                text = data::storedText(text, f.len);
            row[f.name] = text;
        }
        rows.push_back(row);
    }
    return rows;
}

// A table kept under other names (the .olf/.olt copies), read back as a pair.
inline Rows readCopy(const QString &table, const QString &memo)
{
    QTemporaryDir dir;
    QFile::copy(table, dir.filePath(QStringLiteral("copy.dbf")));
    if (!memo.isEmpty())
        QFile::copy(memo, dir.filePath(QStringLiteral("copy.dbt")));
    return readRows(dir.filePath(QStringLiteral("copy.dbf")));
}

inline QString describe(const Rows &rows, const QString &keyField)
{
    QStringList out;
    for (const auto &r : rows)
        out << (r.count(keyField) ? r.at(keyField).trimmed() : QStringLiteral("?"));
    return out.join(QStringLiteral(" | "));
}

inline QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The bytes of every file of a folder, by name.
inline std::map<QString, QByteArray> folderBytes(const QString &folder)
{
    std::map<QString, QByteArray> out;
    for (const QString &name : QDir(folder).entryList(QDir::Files, QDir::Name))
        out[name] = fileBytes(QDir(folder).filePath(name));
    return out;
}

// The shipped files as the build makes them, written by code into a folder.
inline void writeShipped(const QString &folder)
{
    const QString source = qEnvironmentVariable("VELLORA_SOURCE_DIR") + QStringLiteral("/resources/data");
    data::writeShippedData(source, folder);
}

} // namespace upkeeptest
