#pragma once
// Fixtures of the card editor tests: a data folder with real format and layout tables,
// a shell stand-in that records what the editor asks of it, scripted answers for the
// editor's dialogs, and a plain object control for the slots.
#include "editor/EditorHost.h"
#include "card/ObjectDescriptor.h"
#include "editor/Velloras.h"
#include "objects/ObjectControl.h"
#include "platform/gui/ModalDialog.h"
#include "platform/runtime/Hook.h"
#include "support_seams.h"

#include <QDialog>
#include <QMdiArea>
#include <QMap>
#include <QPointer>
#include <QStringList>
#include <QTemporaryDir>
#include <QWidget>

#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace editor {
class SELECTLAYOUT;
class SAVELAYOUT;
class RENAMELAYOUT;
} // namespace editor

namespace testsupport {

// A data folder of its own with formats.dbf (PC01 to PC04) and an empty layout.dbf, set
// as the default folder for the test's span.
struct EditorFolder : DataFolder
{
    explicit EditorFolder(bool withFscl = true);
};

// One object of a layout record.
struct StoredObject
{
    int slot;
    QString descriptor;
    QString content;
};

// Appends a layout record as the program writes one.
void addLayout(const QString &format, const QString &name, const QString &stamp,
               const std::vector<StoredObject> &objects = {});

struct StoredLayout
{
    bool found = false;
    QStringList descriptors; // OB1 .. OB42
    QStringList contents;    // OT1 .. OT42
    QString dstamp;
    QString tstamp;
};
// The layout of that key as a fresh server finds it.
StoredLayout readLayout(const QString &format, const QString &name);
// Records in layout.dbf, deleted ones included.
int physicalLayoutRecords();

// The shell as the editor sees it.
struct TestHost : editor::EditorHost
{
    std::map<int, RecentSelection> recent;
    std::map<int, bool> toolbar; // missing: enabled; as the rows said at the last change
    QStringList statusTexts;
    QStringList messages; // the status bar's messages, in order
    int last5 = 0;
    int toolbarShown = 0;
    std::vector<editor::VELLORAS *> removed;
    bool quitting = false;
    std::optional<bool> fontBoxes; // missing: never set
    editor::VELLORAS *active = nullptr;
    QStringList reopened; // "4:PC03"
    objects::FontState font;

    RecentSelection recentSelection(int n) const override;
    void GETLAST5() override { ++last5; }
    void showToolbar() override { ++toolbarShown; }
    bool isToolbarItemEnabled(int id) const;
    // Takes the items' enabled states from the rows, as the shell shows the editor's.
    void commandStateChanged(const platform::gui::CommandTable &commands) override;
    void setStatusText(const QString &text) override { statusTexts << text; }
    void setMessageText(const QString &text) override { messages << text; }
    void setFontBoxesEnabled(bool enabled) override { fontBoxes = enabled; }
    void setActiveEditor(editor::VELLORAS *e) override { active = e; }
    objects::FontState &fontState() override { return font; }
    // The formatting buttons as the toolbar last showed the font state: bold, italic and
    // underline by SETFONTINFO, the four alignment buttons by SETALIGNMENT. Missing:
    // never shown.
    std::map<int, bool> pressed;
    void SETFONTINFO() override;
    void SETALIGNMENT() override;
    void REMOVECHILD(editor::VELLORAS *e) override { removed.push_back(e); }
    bool isQuitting() const override { return quitting; }
    void OPENVELLORAS4(const QString &key) override { reopened << QStringLiteral("4:") + key; }
    void OPENVELLORAS6(const QString &key) override { reopened << QStringLiteral("6:") + key; }
    void OPENVELLORAS8(const QString &key) override { reopened << QStringLiteral("8:") + key; }
    void OPENVELLORAS8A(const QString &key) override { reopened << QStringLiteral("8A:") + key; }
    QStringList helpTopics;
    void showHelpTopic(const QString &topic) override { helpTopics << topic; }
};

// Works the editor's dialogs: the picker through a function (default: Cancel), the name
// dialogs by typing each name in turn and pressing the accepting button until one is
// accepted (then Cancel when the names run out).
class DialogScript
{
public:
    DialogScript();

    std::function<void(editor::SELECTLAYOUT &)> picker;
    std::function<void(editor::RENAMELAYOUT &)> rename; // default: type renameNames
    QStringList saveNames;
    QStringList renameNames;
    QStringList shown; // window titles, in order

private:
    void drive(QDialog &dialog);
    platform::ScopedHook<platform::gui::DialogDriver> hook_;
};

// Picker actions.
void pickOpen(editor::SELECTLAYOUT &picker);       // Open the preselected item
void pickNew(editor::SELECTLAYOUT &picker);        // New
QString pickerSelection(editor::SELECTLAYOUT &picker); // the selected item's text, trimmed; empty when none
QStringList pickerItems(editor::SELECTLAYOUT &picker);

// A plain object control: a widget on the canvas with a content string.
class TestControl : public QWidget, public objects::ObjectControl
{
public:
    TestControl(QWidget *canvas, Kind kind) : QWidget(canvas), kind_(kind) {}
    Kind controlKind() const override { return kind_; }
    QWidget *widget() const override { return const_cast<TestControl *>(this); }
    QString content() const override { return content_; }
    void setContent(const QString &content) override { content_ = content; }

private:
    Kind kind_;
    QString content_;
};

// Makes TestControls for loaded slots, placed as the object controls place themselves.
class TestControlMaker
{
public:
    TestControlMaker();

private:
    platform::ScopedHook<editor::ControlMaker> hook_;
};

// A control of the kind at the descriptor's box, on the editor's canvas, shown.
TestControl *placeControl(editor::VELLORAS &editor, const card::ObjectDescriptor &descriptor);

// Whether another workstation could lock the layout now, through a server of its own.
bool lockableElsewhere(const QString &format, const QString &name);

// Opens an editor in an area of its own (or without one), as the shell would.
editor::VELLORAS *openEditor(TestHost &host, const QString &key, QMdiArea *area = nullptr);

} // namespace testsupport
