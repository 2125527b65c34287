#pragma once
// The upgrade fixture of the start-up upkeep tests: an older version's tables beside the
// shipped ones of this version, what a merge of each must give, and the checks that a
// table came out whole.
#include "data/ShippedStamp.h"
#include "shell/upkeep/StartupUpkeep.h"
#include "shell/upkeep/TableWork.h"
#include "support_upkeep.h"

#include <QDateTime>

#include <functional>

namespace upkeeptest {

using namespace shell::upkeep;

extern const QStringList kWorkFiles;

// Each shipped file and the name it takes at a new installation.
extern const std::vector<std::pair<QString, QString>> kInstalledNames;

// The start-up leaves its lock file in the folder, empty; the files of a folder without it.
void dropLockFile(std::map<QString, QByteArray> &files);

std::vector<FieldDef> layoutDefs(const QStringList &without = QStringList());
std::vector<FieldDef> formatDefs();
std::vector<FieldDef> prayerDefs();

// An older version's tables beside the shipped ones of this version, and what the
// merge of each must give.
struct Upgrade
{
    Rows oldLayouts, oldFormats, oldPrayers;
    Rows newLayouts, newFormats, newPrayers;
};

Upgrade makeUpgrade(const DataFolder &f, bool shippedPrayers = true);

// The three merges and the prayer index, as the start-up runs them once "&Yes" was chosen.
void mergeAll(const QString &folder);

// Each table holds either its old records or the merged ones; a table still old keeps
// its shipped file for the next start; a prayer index present is whole.
void checkWhole(const DataFolder &f, const Upgrade &u, const QString &when);

// A copy of a fixture folder's files, for one run.
void copyFiles(const DataFolder &from, const DataFolder &to);

// The merges are done: the tables hold the merged records (the formats only when
// they were merged too), the prayer index fits, and no shipped or work file is left.
void checkMerged(const DataFolder &f, const Upgrade &u, bool formats = true);

// ---- the backup set ---------------------------------------------------------------------

// The five files of the backup set (and the prayer index) of one generation of the
// user's data, read back record by record, memos included.
struct DataSet
{
    Rows formats, layouts, prayers;
    bool operator==(const DataSet &) const = default;
};

DataSet readSet(const QString &folder);

// One generation: its name in the texts and memos; prayers, the number of visible
// prayers (generations differ in it, so that an index of the other one shows). A
// prayer marked deleted is kept in the table, and the prayer index is built.
DataSet makeDataSet(const QString &folder, const QString &generation, int prayers, const QString &newestSaved = QStringLiteral("10:00:00"));

// The prayer index of a folder lists exactly the records of the prayer table (an index
// keeps the records marked deleted too), each under its title.
bool prayerIndexFits(const QString &folder, QString *why = nullptr);

// Sets the last-write time of a file.
bool touch(const QString &path, const QDateTime &when);

// The file steps work takes, counted through the seam.
int countSteps(const std::function<void()> &work);

// Runs work in a child process killed at its file step number step (from 1), before
// the step is made. True when the child was killed there; false when the work ended
// before it came to that step.
bool runKilledAt(int step, const std::function<void()> &work);

} // namespace upkeeptest
