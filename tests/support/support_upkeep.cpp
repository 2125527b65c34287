/*
 * Scripts modal dialogs and makes, reads and compares DBF tables. A table goes to disk record by
 * record through a WorkArea in makeTable, and readRows brings it back through DbfTable as rows of
 * text. rowsOf builds the same kind of rows straight from the records without touching a file, so
 * a test can compare the two. Both turn values into text with asText, and a change there moves the
 * expected and the read side together.
 */
#include "platform/gui/ModalDialog.h"
#include "support_upkeep.h"

#include <QAbstractButton>

#include <algorithm>

namespace upkeeptest {

// The hook's lambda holds this, so the script must stay at one address for as long as the hook is
// installed.
DialogScript::DialogScript() : hook_(platform::gui::dialogDriverHook(), [this](QDialog &d) { drive(d); }) {}

void DialogScript::drive(QDialog &d)
{
    shown << d.objectName();
    // A dialog beyond the end of the script is still noted in shown but gets no action.
    if (steps.empty())
        return;
    // The step leaves the queue before it runs: a step may open a further dialog, which enters
    // drive() again and must find the following step at the front.
    auto step = std::move(steps.front());
    steps.pop_front();
    step(d);
}

std::function<void(QDialog &)> DialogScript::press(const char *button)
{
    const QString name = QLatin1String(button);
    // The name is copied into the closure, so it stays valid until the step runs. A dialog without
    // such a button is left as it is.
    return [name](QDialog &d) {
        if (auto *b = d.findChild<QAbstractButton *>(name))
            b->click();
    };
}

std::function<void(QDialog &)> DialogScript::closeBox()
{
    return [](QDialog &d) { d.close(); };
}

std::vector<FieldDef> defsOf(const platform::db::FieldDescList &desc, const QStringList &without)
{
    std::vector<FieldDef> defs;
    for (const auto &f : desc)
        if (!without.contains(f.name))
            defs.push_back({f.name, f.spec->type(), f.spec->length(), f.spec->decimals(), 0});
    return defs;
}

void makeTable(const QString &path, const std::vector<FieldDef> &fields, const std::vector<Record> &records, const std::vector<int> &deleted)
{
    platform::db::DbfTable::create(path, fields);
    platform::db::WorkArea a;
    a.open(path, false, false);
    for (size_t i = 0; i < records.size(); ++i) {
        a.append();
        for (const auto &[name, value] : records[i])
            a.fieldPut(name, value);
        // deleted holds indexes counted from 0, not record numbers: {0} marks the first record.
        // The mark falls on the record just appended, so it has to come before the next append.
        if (std::find(deleted.begin(), deleted.end(), int(i)) != deleted.end())
            a.deleteRecord();
    }
    a.close();
}

Record layout(const QString &name, const QString &foid, const QString &date, const QString &time, const QString &memo)
{
    Record r{{QStringLiteral("LODE"), name}, {QStringLiteral("FOID"), foid}, {QStringLiteral("DSTAMP"), date}, {QStringLiteral("TSTAMP"), time}};
    if (!memo.isEmpty()) {
        r[QStringLiteral("OT1")] = memo;
        // With memo "x", OT1 holds "x" and OT42 holds "x (last slot)", which tells the two slots
        // apart when read back.
        r[QStringLiteral("OT42")] = memo + QStringLiteral(" (last slot)");
        r[QStringLiteral("OB1")] = QStringLiteral("IMG   100 200 300 400");
    }
    return r;
}

Record prayer(const QString &title, const QString &text)
{
    return {{QStringLiteral("PRNAME"), title}, {QStringLiteral("PRTYP"), QStringLiteral("P")}, {QStringLiteral("PRTEXT"), text},
            {QStringLiteral("TXCTR"), QStringLiteral("C")}, {QStringLiteral("P_FONT"), QStringLiteral("!  12400 0Times New Roman")}};
}

Record format(const QString &foid, const QString &desc, double xdev, double ydev, double sdev)
{
    return {{QStringLiteral("FOID"), foid},      {QStringLiteral("FODE"), desc},      {QStringLiteral("NSUB"), 4.0},
            {QStringLiteral("XDEV"), xdev},      {QStringLiteral("YDEV"), ydev},      {QStringLiteral("SDEV"), sdev},
            {QStringLiteral("FHIG"), 11.0},      {QStringLiteral("FWID"), 8.5},       {QStringLiteral("SCAL"), 1.0}};
}

QString asText(const FieldDef &f, const Value &v)
{
    switch (f.type) {
    case 'N':
        // The field's decimals fix the digits: 8.5 with two decimals gives "8.50".
        return QString::number(v.toNumber(), 'f', f.dec);
    case 'L':
        return v.toBool() ? QStringLiteral("T") : QStringLiteral("F");
    case 'D':
        return v.toDate().toString(Qt::ISODate);
    default:
        return v.toText();
    }
}

Rows readRows(const QString &path)
{
    Rows rows;
    platform::db::DbfTable t;
    t.open(path, platform::db::DbfTable::OpenOptions{true, true});
    QByteArray rec;
    // Record numbers start at 1, field indexes at 0.
    for (uint32_t r = 1; r <= t.recordCount(); ++r) {
        t.readRecord(r, rec);
        // Skipped records leave no gap: with record 2 deleted, rows[1] is record 3.
        if (platform::db::DbfTable::isDeleted(rec))
            continue;
        std::map<QString, QString> row;
        for (size_t i = 0; i < t.fields().size(); ++i)
            row[t.fields()[i].name] = asText(t.fields()[i], t.getField(rec, int(i)));
        rows.push_back(row);
    }
    return rows;
}

Rows rowsOf(const std::vector<FieldDef> &fields, const std::vector<Record> &records)
{
    Rows rows;
    for (const Record &r : records) {
        std::map<QString, QString> row;
        for (const FieldDef &f : fields) {
            const auto it = r.find(f.name);
            // A field the record lacks is formatted from a default Value by the field's type.
            QString text = asText(f, it == r.end() ? Value() : it->second);
            if (f.type == 'C')
                text = data::storedText(text, f.len);
            row[f.name] = text;
        }
        rows.push_back(row);
    }
    return rows;
}

Rows readCopy(const QString &table, const QString &memo)
{
    QTemporaryDir dir;
    // Table and memo file get the same base name to be found as a pair. The rows are read before
    // dir goes out of scope and removes the copies.
    QFile::copy(table, dir.filePath(QStringLiteral("copy.dbf")));
    if (!memo.isEmpty())
        QFile::copy(memo, dir.filePath(QStringLiteral("copy.dbt")));
    return readRows(dir.filePath(QStringLiteral("copy.dbf")));
}

QString describe(const Rows &rows, const QString &keyField)
{
    QStringList out;
    for (const auto &r : rows)
        out << (r.count(keyField) ? r.at(keyField).trimmed() : QStringLiteral("?"));
    return out.join(QStringLiteral(" | "));
}

QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    // A file that cannot be opened gives the same empty array as an empty file.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

std::map<QString, QByteArray> folderBytes(const QString &folder)
{
    std::map<QString, QByteArray> out;
    for (const QString &name : QDir(folder).entryList(QDir::Files, QDir::Name))
        out[name] = fileBytes(QDir(folder).filePath(name));
    return out;
}

void writeShipped(const QString &folder)
{
    // The variable must hold the root of the source tree, for the data path is appended to it.
    const QString source = qEnvironmentVariable("VELLORA_SOURCE_DIR") + QStringLiteral("/resources/data");
    data::writeShippedData(source, folder);
}

} // namespace upkeeptest
