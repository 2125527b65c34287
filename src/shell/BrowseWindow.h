#pragma once
// The browse window: a child window of the shell showing any table file, one record at a
// time in a form, with buttons to move through the records. It carries its own copy of
// the shell's menu, whose commands go to the shell as the shell's own menu's do.
//
// The table is only shown, never changed. It is open from the window's opening until the
// window goes, and is closed with it.
#include "platform/db/DbServer.h"
#include "platform/runtime/Hook.h"
#include "tools/carried/CarriedControls.h"

#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QLabel;
class QPushButton;

namespace shell {

class STANDARDSHELLWINDOW;
class STANDARDSHELLMENU;

// The file-open dialog of FILEOPEN: a "*.dbf" file and whether to open it read-only.
// An empty name is a cancelled dialog.
struct TableChoice
{
    QString fileName;
    bool readOnly = true;
};
// Answers the dialog instead of the user (tests); none: a QFileDialog with a read-only box.
using TableOpenDialog = std::function<TableChoice(QWidget *owner)>;
platform::Hook<TableOpenDialog> &tableOpenDialogHook();

class STDDATAWINDOW : public tools::DATAWINDOW
{
    Q_OBJECT
public:
    // Opens a browse window's table: shared as the runtime's setting says, read-only as
    // asked. Any failure (a damaged file, one that is not a table, one held elsewhere) is
    // thrown as platform::ERROR, and nothing stays open.
    static std::unique_ptr<platform::db::DBSERVER> openServer(const QString &fileName, bool readOnly);

    // The window over the server given, which it takes over: one openServer opened on
    // the file.
    STDDATAWINDOW(STANDARDSHELLWINDOW *owner, const QString &fileName, std::unique_ptr<platform::db::DBSERVER> server);
    ~STDDATAWINDOW() override;

    // The view: only "FORMVIEW", one record in a form, exists.
    void VIEWAS(const QString &view);
    // Prints the form of the current record on the shell's printer.
    Q_INVOKABLE void FILEPRINT();
    // Closes the window.
    Q_INVOKABLE void FILECLOSE();
    // The window leaves the shell's child list; its table is closed.
    void DESTROY();

    platform::db::DBSERVER *server() const { return server_.get(); }
    STANDARDSHELLMENU *menu() const { return menu_; }
    QString fileName() const { return fileName_; }

    // Record moves, as the window's buttons make them.
    void goTop();
    void goBottom();
    void skip(int count);

private:
    void buildForm();
    void showRecord();
    // Runs one record move with the table's errors caught, then shows where it stands.
    void moveRecord(const std::function<void(platform::db::DBSERVER &)> &move);

    QPointer<STANDARDSHELLWINDOW> owner_;
    QString fileName_;
    std::unique_ptr<platform::db::DBSERVER> server_;
    QPointer<STANDARDSHELLMENU> menu_;
    QWidget *form_ = nullptr;
    QLabel *position_ = nullptr;
    QList<QWidget *> fields_; // one per field of the table, named after it
    bool destroyed_ = false;
};

} // namespace shell
