#include "shell/upkeep/RecentSelections.h"

#include "card/SheetFormat.h"
#include "data/DataServer.h"
#include "data/Layouts.h"
#include "platform/db/DbCommands.h"
#include "platform/db/WorkArea.h"
#include "platform/runtime/Codepage.h"
#include "shell/upkeep/UpkeepFiles.h"

#include <QMetaObject>
#include <QObject>

#include <algorithm>
#include <vector>

using platform::Value;

namespace shell::upkeep {

namespace {

RecentList &recentGlobal()
{
    static RecentList list;
    return list;
}

bool &reindexLockFlag()
{
    static bool locked = false;
    return locked;
}

struct Family
{
    const char *letters;
    const char *windowClass;
};

// Only the prayer-card editor exists in this program; the other families name the
// editors of other stationery kinds, which no code here creates.
constexpr Family kFamilies[] = {
    {"AK", "ACKNOWLEDGMENTS"}, {"BK", "BOOKMARKS"}, {"CA", "CALENDARS"},
    {"FO", "FOLDERS"},         {"GM", "GRAVEMARKERS"}, {"PO", "POSTCARDS"},
    {"PC", "VELLORAS"},        {"PG", "PROGRAMS"},  {"RB", "REGBOOK"},
};

struct Stamped
{
    QByteArray stamp; // DSTAMP + TSTAMP as stored: the order of the save stamp
    uint32_t recno = 0;
    bool timed = false; // TSTAMP not empty
    RecentSlot slot;
};

} // namespace

RecentList readRecentSelections(const QString &folder)
{
    RecentList recent;
    std::vector<Stamped> rows;
    // The table is read for the four fields the list needs, not through the layout
    // server: a table of an earlier version still waiting for its merge lacks fields the
    // server insists on, and the start must not fail on it. A table that does not open
    // or read (held elsewhere, damaged) is reported to the error block and gives no
    // cards: the newest of those read before it failed need not be the newest saved.
    const bool read = underErrorBlock([&] {
        rows.clear();
        platform::db::WorkArea layouts;
        layouts.open(platform::db::dataFilePath(joinPath(folder, QStringLiteral("layout.dbf")), QStringLiteral(".dbf")), true, true);
        const int date = layouts.fieldPos(u"DSTAMP");
        const int time = layouts.fieldPos(u"TSTAMP");
        const int foid = layouts.fieldPos(u"FOID");
        const int lode = layouts.fieldPos(u"LODE");
        for (layouts.goTop(); !layouts.eof(); layouts.skip(1)) {
            if (layouts.deleted())
                continue;
            const auto text = [&](int pos) { return pos > 0 ? layouts.fieldGet(pos).toText() : QString(); };
            Stamped s;
            s.stamp = platform::toCp1252(data::storedText(text(date), 8) + data::storedText(text(time), 8));
            s.recno = layouts.recNo();
            s.timed = !text(time).trimmed().isEmpty();
            s.slot = {text(foid), text(lode)};
            rows.push_back(std::move(s));
        }
        layouts.close();
    });
    if (!read)
        rows.clear();
    // Newest first; an index on the stamp keeps equal stamps in record order, and the walk
    // goes backwards, so of equal stamps the later record comes first.
    std::sort(rows.begin(), rows.end(), [](const Stamped &a, const Stamped &b) {
        return a.stamp != b.stamp ? a.stamp > b.stamp : a.recno > b.recno;
    });
    for (size_t i = 0; i < recent.size() && i < rows.size() && rows[i].timed; ++i)
        recent[i] = rows[i].slot;
    return recent;
}

const RecentList &recentSelections() { return recentGlobal(); }
void setRecentSelections(const RecentList &recent) { recentGlobal() = recent; }

void rebuildRecentSelections(ShellAccess &shell, const QString &folder)
{
    setRecentSelections(readRecentSelections(folder));
    shell.installMenu(recentSelections());
    // A new menu comes with every item enabled: give back the states the open windows
    // and the rules ask for.
    setRecent(shell, recentSelections());
    const bool prayerManagerOpen = childFound(shell.childWindows(), "PRAYERSELECTION");
    shell.setMenuItemEnabled(kPrayerManagerMenu, !prayerManagerOpen);
    shell.setMenuItemEnabled(kReindexItem, reindexItemEnabled());
}

QString recentCaption(const RecentSlot &slot)
{
    const QString name = slot.lode.trimmed();
    return card::SheetFormat::inCardFamily(slot.foid) ? QStringLiteral("Prayer Card - ") + name : name;
}

QString recentCommand(int n) { return QStringLiteral("OPENITEM%1").arg(n); }

void setRecent(ShellAccess &shell, const RecentList &recent)
{
    const QList<QObject *> children = shell.childWindows();
    for (int n = 1; n <= int(recent.size()); ++n) {
        const RecentSlot &slot = recent[size_t(n - 1)];
        if (slot.filled())
            shell.setMenuItemEnabled(kRecentItemBase + n, !isChildOpen(children, slot.foid.left(2)));
    }
}

QString familyWindowClass(const QString &family)
{
    const QString letters = family.left(2);
    for (const Family &f : kFamilies)
        if (letters == QLatin1String(f.letters))
            return QString::fromLatin1(f.windowClass);
    return QString();
}

bool isChildOpen(const QList<QObject *> &children, const QString &family)
{
    const QString cls = familyWindowClass(family);
    return !cls.isEmpty() && childFound(children, cls.toLatin1().constData());
}

bool childFound(const QList<QObject *> &children, const char *className)
{
    const QByteArray wanted(className);
    const QByteArray qualified = "::" + wanted;
    for (const QObject *child : children) {
        if (!child)
            continue;
        // The program's classes live in namespaces; the class name is the last part.
        for (const QMetaObject *mo = child->metaObject(); mo; mo = mo->superClass()) {
            const QByteArray name(mo->className());
            if (name == wanted || name.endsWith(qualified))
                return true;
        }
    }
    return false;
}

bool reindexItemEnabled() { return data::networkDataFolder().isEmpty() && !reindexLockFlag(); }
void setReindexLock(bool locked) { reindexLockFlag() = locked; }
bool reindexLock() { return reindexLockFlag(); }

std::optional<EditorOpen> recentOpen(const RecentList &recent, int n)
{
    if (n < 1 || n > int(recent.size()))
        return std::nullopt;
    const RecentSlot &slot = recent[size_t(n - 1)];
    if (!card::SheetFormat::inCardFamily(slot.foid))
        return std::nullopt;
    QString foid = slot.foid;
    while (foid.endsWith(QLatin1Char(' ')))
        foid.chop(1);
    return EditorOpen{foid + QString::number(n)};
}

SheetOpen sheetOpen(SheetCommand command, const Value &argument)
{
    SheetOpen open;
    QString key;
    switch (command) {
    case SheetCommand::OpenVelloras4:
        key = card::SheetFormat::forSheet(card::Sheet::FourUp).openKey();
        break;
    case SheetCommand::OpenVelloras6:
        key = card::SheetFormat::forSheet(card::Sheet::SixUp).openKey();
        break;
    case SheetCommand::OpenVelloras8A:
        key = card::SheetFormat::forSheet(card::Sheet::EightUp).openKey();
        open.l8x10 = true;
        break;
    case SheetCommand::OpenVelloras8:
        key = card::SheetFormat::forSheet(card::Sheet::EightUp).openKey();
        open.l8x10 = false;
        break;
    }
    if (argument.isText() && !argument.toText().isEmpty())
        key = argument.toText();
    open.editor = {key};
    return open;
}

} // namespace shell::upkeep
