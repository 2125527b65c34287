#include "platform/gui/ModalDialog.h"
#include "support_editor.h"

#include "data/DataServer.h"
#include "data/Formats.h"
#include "data/Layouts.h"
#include "editor/LayoutDialogs.h"
#include "editor/LayoutPicker.h"
#include "platform/db/DbCommands.h"
#include "platform/db/WorkArea.h"
#include "platform/runtime/Settings.h"

#include <QLineEdit>
#include <QTest>
#include <QListWidget>
#include <QPushButton>

using platform::Value;

namespace testsupport {

namespace {

struct Format
{
    const char *foid;
    const char *fode;
    // Both sizes are those in the description times 96: for PC01, 4 1/4 gives 408 here and 2 1/2
    // gives 240 in swid.
    int shig;
    int swid;
    // Equals the number before "up" in the description, such as 6 for PC04.
    int nsub;
};

// Card sizes as the shipped formats have them.
const Format kFormats[] = {
    {"PC01", "8 up, 2 1/2 x 4 1/4 prayer cards", 408, 240, 8},
    {"PC02", "Reverse side, 8 up", 408, 240, 8},
    {"PC03", "4 up, 4 1/4 x 5 1/2 folded cards", 408, 528, 4},
    {"PC04", "6 up, 3 1/2 x 5 prayer cards", 480, 336, 6},
};

} // namespace

// The base class has already made the temporary folder the default one, so path() is usable from
// the first line.
EditorFolder::EditorFolder(bool withFscl)
{
    const QString formats = path(QStringLiteral("formats.dbf"));
    if (withFscl)
        data::FORMATS::createTable(formats);
    else
        data::createTable(formats, data::FORMATS::fieldDescription());
    platform::db::WorkArea a;
    a.open(formats, false, false);
    for (const Format &f : kFormats) {
        a.append();
        a.fieldPut(u"FOID", QString::fromLatin1(f.foid));
        a.fieldPut(u"FODE", QString::fromLatin1(f.fode));
        a.fieldPut(u"FORI", QStringLiteral("L"));
        a.fieldPut(u"FHIG", 8.5);
        a.fieldPut(u"FWID", 11.0);
        a.fieldPut(u"NSUB", f.nsub);
        a.fieldPut(u"SCAL", 1.0);
        a.fieldPut(u"X1UP", 0.25);
        a.fieldPut(u"Y10UP", 7.125);
        a.fieldPut(u"SHIG", f.shig);
        a.fieldPut(u"SWID", f.swid);
        // Written under the same condition that chose how the table was created, so a table made
        // without withFscl is not asked for the field.
        if (withFscl)
            a.fieldPut(u"FSCL", 1.25);
    }
    a.close();
    data::LAYOUTS::createTable(path(QStringLiteral("layout.dbf")));
}

// A failed QVERIFY marks the test as failed but leaves only this function, so the caller runs on.
void addLayout(const QString &format, const QString &name, const QString &stamp, const std::vector<StoredObject> &objects)
{
    data::LAYOUTS server;
    QVERIFY(server.isOpen());
    QVERIFY(server.APPEND());
    server.FOID(format);
    server.LODE(name);
    // Every descriptor is blanked to 80 spaces before the given objects go in, so unused slots
    // hold blanks. Slots must be 1 to 42 to name a field that readLayout reads back.
    for (int n = 1; n <= 42; ++n)
        server.FIELDPUT(QStringLiteral("OB%1").arg(n), QString(80, QLatin1Char(' ')));
    for (const StoredObject &o : objects) {
        server.FIELDPUT(QStringLiteral("OB%1").arg(o.slot), o.descriptor);
        server.FIELDPUT(QStringLiteral("OT%1").arg(o.slot), o.content);
    }
    // The first eight characters become DSTAMP and the rest TSTAMP; a stamp of eight or fewer
    // leaves TSTAMP with empty text.
    server.DSTAMP(stamp.left(8));
    server.TSTAMP(stamp.mid(8));
    QVERIFY(server.COMMIT());
    server.CLOSE();
}

StoredLayout readLayout(const QString &format, const QString &name)
{
    StoredLayout l;
    data::LAYOUTS server(Value(), Value(true), Value(true));
    // A missing layout comes back with found false and both lists empty, so test found before
    // indexing them.
    if (!server.locateLayout(format, name))
        return l;
    l.found = true;
    for (int n = 1; n <= 42; ++n) {
        // Slot n ends up at index n - 1 in both lists: OB1 at 0, OB42 at 41.
        l.descriptors << server.FIELDGET(QStringLiteral("OB%1").arg(n)).toText();
        l.contents << server.FIELDGET(QStringLiteral("OT%1").arg(n)).toText();
    }
    l.dstamp = server.DSTAMP().toText();
    l.tstamp = server.TSTAMP().toText();
    server.CLOSE();
    return l;
}

int physicalLayoutRecords()
{
    platform::db::DbfTable t;
    // Goes to the table itself instead of a data server. The name is joined on directly, so the
    // default folder has to end with its separator.
    t.open(platform::GetDefault() + QStringLiteral("layout.dbf"), platform::db::DbfTable::OpenOptions{true, true});
    const int n = int(t.recordCount());
    t.close();
    return n;
}

bool lockableElsewhere(const QString &format, const QString &name)
{
    data::LAYOUTS other;
    // A layout that cannot be found also gives false, so false alone does not prove that someone
    // holds the lock.
    if (!other.locateLayout(format, name))
        return false;
    const bool locked = other.RLOCK();
    other.CLOSE();
    return locked;
}

editor::EditorHost::RecentSelection TestHost::recentSelection(int n) const
{
    const auto it = recent.find(n);
    // An entry never set reads as a single space in both parts, not as empty text.
    return it == recent.end() ? RecentSelection{QStringLiteral(" "), QStringLiteral(" ")} : it->second;
}

bool TestHost::isToolbarItemEnabled(int id) const
{
    const auto it = toolbar.find(id);
    return it == toolbar.end() || it->second;
}

void TestHost::commandStateChanged(const platform::gui::CommandTable &commands)
{
    for (const platform::gui::Command &row : commands.rows()) {
        // A row without an enabled function counts as enabled, and rows with id 0 are passed over.
        // Ids missing from these rows keep the state from an earlier call.
        if (row.id != 0)
            toolbar[row.id] = !row.enabled || row.enabled();
    }
}

void TestHost::SETFONTINFO()
{
    pressed[editor::IDT_FONTBOLD] = font.LBOLD;
    pressed[editor::IDT_FONTITALIC] = font.LITALIC;
    pressed[editor::IDT_FONTUNDERLINE] = font.LUNDERLINE;
}

void TestHost::SETALIGNMENT()
{
    // Values 1 to 4 press exactly one of the four buttons, with right at 2 and centre at 3;
    // another value releases them all.
    pressed[editor::IDT_TEXTLEFT] = font.NALIGN == 1;
    pressed[editor::IDT_TEXTRIGHT] = font.NALIGN == 2;
    pressed[editor::IDT_TEXTCENTER] = font.NALIGN == 3;
    pressed[editor::IDT_TEXTJUSTIFY] = font.NALIGN == 4;
}

namespace {

// Types each name and presses the button until the dialog is accepted.
void typeNames(QDialog &dialog, QLineEdit *edit, QPushButton *accept, QPushButton *cancel, QStringList &names)
{
    // The list is the script's own and shrinks as names are typed. With "A", "B", "C" and "B"
    // accepted, "C" stays for the next dialog of that kind.
    while (!names.isEmpty()) {
        edit->setText(names.takeFirst());
        accept->click();
        // Accepting ends the dialog with 1; after a refused name the result differs and the next
        // one is tried.
        if (dialog.result() == 1)
            return;
    }
    cancel->click();
}

} // namespace

DialogScript::DialogScript() : hook_(platform::gui::dialogDriverHook(), [this](QDialog &d) { drive(d); }) {}

void DialogScript::drive(QDialog &d)
{
    // Noted before the kind is looked at, so dialogs the script does not answer are listed too.
    shown << d.windowTitle();
    if (auto *p = qobject_cast<editor::SELECTLAYOUT *>(&d)) {
        // With no picker function set, nothing is clicked and the dialog is left unanswered.
        if (picker)
            picker(*p);
    } else if (auto *s = qobject_cast<editor::SAVELAYOUT *>(&d)) {
        typeNames(*s, s->SINGLELINEEDIT1, s->PUSHBUTTON1, s->PUSHBUTTON2, saveNames);
    } else if (auto *r = qobject_cast<editor::RENAMELAYOUT *>(&d)) {
        // A rename function replaces the typing altogether, and renameNames is then left
        // untouched.
        if (rename)
            rename(*r);
        else
            typeNames(*r, r->SINGLELINEEDIT1, r->PUSHBUTTON1, r->PUSHBUTTON2, renameNames);
    }
}

void pickOpen(editor::SELECTLAYOUT &picker) { picker.PUSHBUTTON1->click(); }
void pickNew(editor::SELECTLAYOUT &picker) { picker.PUSHBUTTON5->click(); }

QString pickerSelection(editor::SELECTLAYOUT &picker)
{
    const QListWidgetItem *item = picker.LISTBOX1->currentItem();
    // With no current item the result is empty, which an item of blank text would also give after
    // trimming.
    return item ? item->text().trimmed() : QString();
}

QStringList pickerItems(editor::SELECTLAYOUT &picker)
{
    QStringList items;
    for (int i = 0; i < picker.LISTBOX1->count(); ++i)
        items << picker.LISTBOX1->item(i)->text().trimmed();
    return items;
}

TestControl *placeControl(editor::VELLORAS &editor, const card::ObjectDescriptor &descriptor)
{
    using K = objects::ObjectControl::Kind;
    // Descriptor kinds without a case below end up as plain images.
    K kind = K::Image;
    switch (descriptor.kind()) {
    case card::ObjectDescriptor::Kind::FrameImage: kind = K::FrameImage; break;
    case card::ObjectDescriptor::Kind::RichText: kind = K::RichText; break;
    case card::ObjectDescriptor::Kind::RotatableText: kind = K::RotatableText; break;
    default: break;
    }
    // The canvas is the Qt parent and deletes the control with itself, so callers need not free
    // it.
    auto *c = new TestControl(editor.canvas(), kind);
    c->setGeometry(editor.cardGeometry().toWidget(descriptor.box()));
    c->show();
    return c;
}

TestControlMaker::TestControlMaker()
    : hook_(editor::controlMakerHook(), [](editor::VELLORAS &e, const card::ObjectDescriptor &d, int) -> objects::ObjectControl * {
          TestControl *c = placeControl(e, d);
          c->hide(); // the loader shows it
          return c;
      })
{
}

editor::VELLORAS *openEditor(TestHost &host, const QString &key, QMdiArea *area)
{
    return editor::openCardEditor(host, area, key);
}

} // namespace testsupport
