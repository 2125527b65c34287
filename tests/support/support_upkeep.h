#pragma once
// Fixtures of the data upkeep tests: the upkeep's dialogs and file steps driven as a
// script says, a stand-in for the shell window, and tables made and read back record by
// record (memos included) by code of their own. The data folder, the error log and the
// message boxes are the shared ones (support_seams.h).
#include "data/DataServer.h"
#include "data/Formats.h"
#include "data/Layouts.h"
#include "data/Shipped.h"
#include "data/VlPrayers.h"
#include "platform/db/DbCommands.h"
#include "platform/db/DbfTable.h"
#include "platform/db/WorkArea.h"
#include "platform/gui/ModalDialog.h"
#include "platform/runtime/Error.h"
#include "platform/runtime/MessageBox.h"
#include "platform/runtime/Settings.h"
#include "shell/upkeep/RecentSelections.h"
#include "shell/upkeep/ShellAccess.h"
#include "shell/upkeep/UpkeepDialogs.h"
#include "shell/upkeep/UpkeepFiles.h"
#include "support_seams.h"

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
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
using testsupport::BoxScript;
using testsupport::DataFolder;
using testsupport::ErrorLog;

// The file-step seam replaced for the span of the object.
struct StepHook : platform::ScopedHook<shell::upkeep::FileStepHook>
{
    explicit StepHook(shell::upkeep::FileStepHook hook) : ScopedHook(shell::upkeep::fileStepHook(), std::move(hook)) {}
};

// The file-step seam failing renames as a failing disk or network share does: every
// rename from the n-th one on (counted from 1), or every rename of one file (by name,
// any case). Other steps go through, and so does every rename once the fault is lifted.
class RenameFault
{
public:
    // fromNth > 0: every rename from that one on; else every rename of file.
    explicit RenameFault(int fromNth, const QString &file = QString())
        : from_(fromNth), file_(file), hook_([this](const QString &step, const QString &path) {
              if (lifted_ || step != QLatin1String("RENAME"))
                  return true;
              if (from_ <= 0)
                  return QFileInfo(path).fileName().compare(file_, Qt::CaseInsensitive) != 0;
              return ++seen_ < from_;
          })
    {}
    void lift() { lifted_ = true; }

private:
    int from_ = 0, seen_ = 0;
    QString file_;
    bool lifted_ = false;
    StepHook hook_;
};

// Drives the upkeep's dialogs: each one shown is handed to the next step of the script
// (which presses its buttons or closes it); the names of the dialogs are kept.
class DialogScript
{
public:
    DialogScript();

    std::deque<std::function<void(QDialog &)>> steps;
    QStringList shown;

    static std::function<void(QDialog &)> press(const char *button);
    static std::function<void(QDialog &)> closeBox();

private:
    void drive(QDialog &dialog);
    platform::ScopedHook<platform::gui::DialogDriver> hook_;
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

std::vector<FieldDef> defsOf(const platform::db::FieldDescList &desc, const QStringList &without = {});

void makeTable(const QString &path, const std::vector<FieldDef> &fields, const std::vector<Record> &records,
               const std::vector<int> &deleted = {});

// A layout: name, format, a save stamp and some slot contents (memos) and descriptors.
Record layout(const QString &name, const QString &foid, const QString &date, const QString &time, const QString &memo = QString());

Record prayer(const QString &title, const QString &text);

Record format(const QString &foid, const QString &desc, double xdev, double ydev, double sdev);

// A table read back: each record not marked deleted, in record order, as field name ->
// value as text (memos as their text).
using Rows = std::vector<std::map<QString, QString>>;

QString asText(const FieldDef &f, const Value &v);

Rows readRows(const QString &path);

// The records a table of these fields holds once the records are written to it.
Rows rowsOf(const std::vector<FieldDef> &fields, const std::vector<Record> &records);

// A table kept under other names (the .olf/.olt copies), read back as a pair.
Rows readCopy(const QString &table, const QString &memo);

QString describe(const Rows &rows, const QString &keyField);

QByteArray fileBytes(const QString &path);

// The bytes of every file of a folder, by name.
std::map<QString, QByteArray> folderBytes(const QString &folder);

// The shipped files as the build makes them, written by code into a folder.
void writeShipped(const QString &folder);

} // namespace upkeeptest
