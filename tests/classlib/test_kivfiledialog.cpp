// The standard file dialogs, worked through the real file dialog as a user works it:
// typing a name and pressing Enter, Escape, the Help button; and their hook, heard by
// subclasses that note what reaches them.
#include "classlib/files/KivConfigFile.h"
#include "classlib/system/KivFileDialog.h"
#include "support_seams.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

using namespace library;
using platform::Value;
using platform::ValueArray;
namespace gui = platform::gui;

namespace {

using DialogWork = std::function<void(QFileDialog &)>;

// Works the next file dialog that comes up and has not been worked yet (with that title,
// when one is given), once it is the active modal window. A dialog still open after 20 seconds is cancelled, so a fault
// fails the test instead of hanging it.
void whenDialogUp(const DialogWork &work, const QString &title = QString())
{
    // The timer has to be started before the dialog is shown, because showing blocks. It then
    // fires from the dialog's own event loop, every 10 ms, until a matching dialog is the active
    // modal window.
    auto *poll = new QTimer;
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, work, title] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        // The "worked" mark keeps a second poll from taking a dialog that another poll already
        // drives, which matters when one dialog is opened from another's hook.
        if (!dialog || !dialog->isVisible() || dialog->property("worked").toBool())
            return;
        if (!title.isEmpty() && dialog->windowTitle() != title)
            return;
        dialog->setProperty("worked", true);
        // The poll stops before the work runs, since the work may spin the event loop and would
        // otherwise be entered again for another dialog. Deletion is deferred because the running
        // lambda belongs to this timer's connection.
        poll->stop();
        poll->deleteLater();
        QPointer<QFileDialog> guard(dialog);
        // The dialog is the context object, so the timeout is dropped when the dialog is destroyed
        // first. The call to done() goes through QDialog because QFileDialog declares its own
        // override protected.
        QTimer::singleShot(20000, dialog, [guard] {
            if (guard)
                static_cast<QDialog *>(guard.data())->done(-1);
        });
        work(*dialog);
    });
    poll->start();
}

// The lookup goes by the object name Qt gives the widget in its own, non-native file dialog. The
// result is null when there is no such child, and callers use it without a check.
QLineEdit *nameBox(QFileDialog &d) { return d.findChild<QLineEdit *>(QStringLiteral("fileNameEdit")); }

QPushButton *button(QFileDialog &d, QDialogButtonBox::ButtonRole role)
{
    auto *box = d.findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
    for (QAbstractButton *b : box->buttons())
        if (box->buttonRole(b) == role)
            return qobject_cast<QPushButton *>(b);
    // Reached when no button has the role. The callers read the text of the result at once, so
    // they may ask only for roles the dialog has.
    return nullptr;
}

QString labelText(QFileDialog &d, const char *name)
{
    auto *label = d.findChild<QLabel *>(QLatin1String(name));
    // A missing label gives a text that no test expects, so the comparison fails with a readable
    // message instead of a null pointer being followed.
    return label ? label->text() : QStringLiteral("<none>");
}

// Types the name(s) into the name box and presses Enter.
void choose(QFileDialog &d, const QString &typed)
{
    nameBox(d)->setText(typed);
    // The key is handled before keyClick returns, so the dialog may already have been accepted
    // when the caller goes on. Tests that expect a refusal read isVisible() right after this.
    QTest::keyClick(nameBox(d), Qt::Key_Return);
}

void cancel(QFileDialog &d) { QTest::keyClick(&d, Qt::Key_Escape); }

void touch(const QString &path)
{
    QFile f(path);
    // In a helper this check records the failure but returns only from the helper, so the calling
    // test runs on. Opening with WriteOnly also empties a file that already exists.
    QVERIFY2(f.open(QIODevice::WriteOnly), qPrintable(path));
    f.write("x");
}

// Turns an array Value into plain texts, so that a choice of several files or a split filter block
// can be compared with a QStringList in one step.
QStringList texts(const Value &v)
{
    QStringList list;
    for (const Value &e : v.toArray())
        list << e.toText();
    return list;
}

// An open dialog that notes what its hooks hear and answers DISPATCH as told.
class NotingOpenDialog : public KIVOPENDIALOG
{
    Q_OBJECT
public:
    using KIVOPENDIALOG::KIVOPENDIALOG;
    QStringList heard;
    // The default is an object reference, here a null one, and not a number. Tests of the hook's
    // answer put their own value here before the dialog is shown.
    Value dispatchAnswer = Value(static_cast<QObject *>(nullptr));
    Value helpAnswer;
    int helps = 0;
    uint32_t hookStyle = 0;
    Value selectionAtClose;
    std::function<void(QWidget *)> onInitDone;

    Value ENDINITDLG(EVENT *event, QWidget *dialog) override
    {
        heard << QStringLiteral("ENDINITDLG");
        // The callback runs inside the hook and before the base class is called. A callback that
        // shows another dialog therefore holds up the outer dialog's start until that one closes.
        if (onInitDone)
            onInitDone(dialog);
        return KIVOPENDIALOG::ENDINITDLG(event, dialog);
    }
    Value DISPATCH(EVENT *event, QWidget *dialog) override
    {
        // A notification is logged by the code in its header, other messages by their number, both
        // in hex. The codes are negative numbers seen as unsigned: -601 appears as fffffda7.
        const gui::NMHDR *h = event->notifyHeader();
        heard << (h ? QStringLiteral("NOTIFY %1").arg(h->code, 0, 16) : QStringLiteral("MSG %1").arg(event->MESSAGE(), 0, 16));
        // The style is read from a property of the hook dialog and overwritten at each message, so
        // the value from the last one is what remains after the dialog has closed.
        hookStyle = dialog->property("windowStyle").toUInt();
        return dispatchAnswer;
    }
    Value HELP() override
    {
        ++helps;
        return helpAnswer;
    }
    // This is not an override. Q_INVOKABLE makes it callable by name through the meta-object, so
    // the name and the parameter types have to stay as the caller looks them up.
    Q_INVOKABLE void DESTROY(platform::gui::EVENT *, QWidget *)
    {
        heard << QStringLiteral("DESTROY");
        // FILENAME is read while the dialog is closing, not after SHOW has returned, to prove that
        // a subclass can already see the choice at that point.
        selectionAtClose = FILENAME();
    }
};

// Shows the dialog with `work` playing the user.
Value showWorked(KIVSTANDARDFILEDIALOG &dialog, const DialogWork &work)
{
    // The order matters: SHOW does not return until the dialog is closed, so work registered after
    // it would never reach this dialog.
    whenDialogUp(work);
    return dialog.SHOW();
}

} // namespace

class TestKivFileDialog : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this before each test function and again before each data row, so every run
    // starts with a new folder holding just the three files.
    void init();
    void defaults_data();
    void defaults();
    void opensWithPresetAndFilter();
    void choiceComesBackWhole_data();
    void choiceComesBackWhole();
    void cancelLeavesNothing();
    void captionsReplaced_data();
    void captionsReplaced();
    void hookHearsTheDialog();
    void dispatchAnswerIsTheHooks_data();
    void dispatchAnswerIsTheHooks();
    void setFilterRules_data();
    void setFilterRules();
    void setStyle();
    void lateBoundEntries();
    void templateReference_data();
    void templateReference();
    void twoDialogsAtOnce();
    void oneObjectShownOnceAtATime();
    void wildcardFiltersTheList();
    void exClassesCaptions_data();
    void exClassesCaptions();
    void saveAsksBeforeReplacing_data();
    void saveAsksBeforeReplacing();
    void saveRefusesAMissingFolder();

private:
    // Replacing or destroying the pointer removes the folder with all its contents, including
    // files and subfolders a test has added.
    std::unique_ptr<QTemporaryDir> dir_;
    QString path(const QString &name) const { return dir_->filePath(name); }
};

void TestKivFileDialog::init()
{
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
    touch(path("a.txt"));
    touch(path("b.doc"));
    touch(path("c.png"));
}

void TestKivFileDialog::defaults_data()
{
    QTest::addColumn<bool>("save");
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("readOnlyBox");
    QTest::newRow("open") << false << "Open" << true;
    QTest::newRow("save") << true << "Save As" << false;
}

// Made without arguments: "*.*" in the name box, the Help button, no filter, and the
// read-only box on the open dialog only. A caption of blanks keeps the system's title.
void TestKivFileDialog::defaults()
{
    QFETCH(bool, save);
    QFETCH(QString, title);
    QFETCH(bool, readOnlyBox);
    std::unique_ptr<KIVSTANDARDFILEDIALOG> dialog;
    if (save)
        dialog = std::make_unique<KIVSAVEDIALOG>();
    else
        dialog = std::make_unique<KIVOPENDIALOG>();
    dialog->CAPTION = QStringLiteral("   ");
    dialog->setINITIALDIRECTORY(dir_->path());
    QString seenName, seenTitle;
    // The start value of help is one the check below rejects, so the test fails if the work never
    // ran. The start value of box does the same for the save row.
    bool help = false, box = true;
    QStringList filters;
    // The work only gathers values and the checks come after SHOW. A failing QCOMPARE inside the
    // lambda would return from the lambda alone, before cancel, and leave the dialog open until
    // the timeout.
    const Value answer = showWorked(*dialog, [&](QFileDialog &d) {
        seenName = nameBox(d)->text();
        seenTitle = d.windowTitle();
        help = d.findChild<QPushButton *>(QStringLiteral("pshHelp"))->isVisible();
        box = d.findChild<QCheckBox *>(QStringLiteral("chx1"))->isVisible();
        filters = d.nameFilters();
        cancel(d);
    });
    QCOMPARE(answer, Value(false));
    QCOMPARE(seenName, QStringLiteral("*.*"));
    QCOMPARE(seenTitle, title);
    QVERIFY(help);
    QCOMPARE(box, readOnlyBox);
    QCOMPARE(filters, QStringList{QStringLiteral("All Files (*)")});
    QVERIFY(dialog->FILENAME().isNil());
}

void TestKivFileDialog::opensWithPresetAndFilter()
{
    KIVOPENDIALOG dialog(Value(), QStringLiteral("a.txt"));
    dialog.setINITIALDIRECTORY(dir_->path());
    // Patterns come first, descriptions second, and the index counts from 1, so 2 preselects
    // "Everything" and not "Text".
    dialog.SETFILTER(ValueArray{"*.txt;*.doc", "*.*"}, ValueArray{"Text", "Everything"}, 2);
    dialog.CAPTION = QStringLiteral("Pick a text");
    QStringList filters;
    QString selected, folder, title, typed;
    const Value answer = showWorked(dialog, [&](QFileDialog &d) {
        filters = d.nameFilters();
        selected = d.selectedNameFilter();
        folder = d.directory().absolutePath();
        title = d.windowTitle();
        typed = nameBox(d)->text();
        QTest::keyClick(nameBox(d), Qt::Key_Return);
    });
    QCOMPARE(answer, Value(true));
    // The semicolon between patterns becomes the space Qt's filter syntax uses, and "*.*" becomes
    // "*", because to Qt "*.*" would match only names with a dot in them.
    QCOMPARE(filters, (QStringList{"Text (*.txt *.doc)", "Everything (*)"}));
    QCOMPARE(selected, QStringLiteral("Everything (*)"));
    QCOMPARE(folder, QDir(dir_->path()).absolutePath());
    QCOMPARE(title, QStringLiteral("Pick a text"));
    QCOMPARE(typed, QStringLiteral("a.txt"));
    // The preset was the bare name "a.txt", but the choice comes back as a full path, completed
    // with the initial directory.
    QCOMPARE(dialog.FILENAME(), Value(path("a.txt")));
}

void TestKivFileDialog::choiceComesBackWhole_data()
{
    QTest::addColumn<int>("nameLength");
    QTest::addColumn<int>("depth");
    QTest::addColumn<bool>("several");
    QTest::newRow("two files") << 5 << 0 << true;
    // Three folders of 100 letters and a name of 124 characters, with their slashes, make 428
    // characters even before the temporary folder's own path is counted.
    QTest::newRow("path over 260") << 120 << 3 << false;
    // Each name is 204 characters long, so the two together pass 400, while each one stays below
    // the 255 bytes that common file systems allow for a name.
    QTest::newRow("two long names") << 200 << 1 << true;
}

// One path, or the folder and each name; however long, nothing is cut.
void TestKivFileDialog::choiceComesBackWhole()
{
    QFETCH(int, nameLength);
    QFETCH(int, depth);
    QFETCH(bool, several);
    QString folder = dir_->path();
    for (int i = 0; i < depth; ++i) {
        // Each level has its own letter: depth 3 gives a folder of d's, then one of e's, then one
        // of f's.
        folder += u'/' + QString(100, QChar(u'd' + i));
        QVERIFY(QDir().mkpath(folder));
    }
    const QString first = QString(nameLength, u'f') + QStringLiteral(".txt");
    const QString second = QString(nameLength, u's') + QStringLiteral(".txt");
    touch(folder + u'/' + first);
    touch(folder + u'/' + second);

    // For a single file the full path is preset and Enter alone accepts it. For several files the
    // box starts with a pattern and the names are typed over it.
    KIVOPENDIALOG dialog(Value(), several ? QStringLiteral("*.*") : folder + u'/' + first);
    dialog.setINITIALDIRECTORY(folder);
    if (several)
        dialog.SETSTYLE(gui::OFN_ALLOWMULTISELECT);
    const Value answer = showWorked(dialog, [&](QFileDialog &d) {
        // Several names are typed each in double quotes with a space between them, as in "a.txt"
        // "b.doc".
        if (several)
            choose(d, u'"' + first + QStringLiteral("\" \"") + second + u'"');
        else
            QTest::keyClick(nameBox(d), Qt::Key_Return);
    });
    QCOMPARE(answer, Value(true));
    if (several) {
        // With several files chosen, FILENAME is an array: the folder first, then the bare names
        // in the order they were typed. A single choice is one full path instead.
        QCOMPARE(texts(dialog.FILENAME()), (QStringList{folder, first, second}));
    } else {
        // Guards the test data itself: if the lengths in the table were reduced, the row would no
        // longer prove anything about long paths.
        QVERIFY((folder + u'/' + first).size() > 260);
        QCOMPARE(dialog.FILENAME(), Value(folder + u'/' + first));
    }
}

// Cancel leaves FILENAME NIL, after an earlier choice and with a name preset.
void TestKivFileDialog::cancelLeavesNothing()
{
    KIVOPENDIALOG dialog(Value(), path("b.doc"));
    QCOMPARE(showWorked(dialog, [](QFileDialog &d) { QTest::keyClick(nameBox(d), Qt::Key_Return); }), Value(true));
    QCOMPARE(dialog.FILENAME(), Value(path("b.doc")));
    // The same object is shown a second time, so its FILENAME still holds b.doc from the first
    // round when Escape is pressed. Cancelling has to clear it.
    QCOMPARE(showWorked(dialog, cancel), Value(false));
    QVERIFY(dialog.FILENAME().isNil());
    // The record exists only while it is needed: after SHOW has returned, record() is null again.
    QVERIFY(!dialog.record());
}

void TestKivFileDialog::captionsReplaced_data()
{
    QTest::addColumn<bool>("save");
    QTest::addColumn<bool>("all");
    QTest::newRow("open, OK only") << false << false;
    QTest::newRow("open, every text") << false << true;
    QTest::newRow("save, every text") << true << true;
}

void TestKivFileDialog::captionsReplaced()
{
    QFETCH(bool, save);
    QFETCH(bool, all);
    std::unique_ptr<KIVSTANDARDFILEDIALOG> dialog;
    if (save)
        dialog = std::make_unique<KIVSAVEDIALOG>();
    else
        dialog = std::make_unique<KIVOPENDIALOG>();
    dialog->setINITIALDIRECTORY(dir_->path());
    // Captions are set by name here, as late-bound code would do it. This one is set in each row,
    // the others only when every text is to be replaced.
    dialog->assign(QStringLiteral("OKTEXT"), {"&Nehmen"});
    if (all) {
        for (const char *name : {"CANCELTEXT", "COMBODRIVETEXT", "LISTBOXTEXT", "EDITTEXT", "COMBOFILTERSTEXT",
                                 "HELPTEXT", "CHECKTEXT"}) {
            bool known = false;
            // Each caption is its own property name in lower case, so CANCELTEXT becomes
            // "canceltext". A text that ends up on the wrong control then shows which property it
            // came from.
            dialog->assign(QLatin1String(name), {QString::fromLatin1(name).toLower()}, &known);
            // The save dialog has no CHECKTEXT, so there the assignment reports the name as
            // unknown. The other six names are known to both classes.
            QCOMPARE(known, save ? QLatin1String(name) != QLatin1String("CHECKTEXT") : true);
        }
    }
    QString ok, cancelText, lookIn, fileName, fileType, list, help, check;
    bool listShown = true;
    int withKeys = 0;
    showWorked(*dialog, [&](QFileDialog &d) {
        // Every label leads to its control, so an "&" in a caption gives it a key.
        for (const char *name : {"lookInLabel", "fileNameLabel", "fileTypeLabel", "stc1"})
            withKeys += d.findChild<QLabel *>(QLatin1String(name))->buddy() != nullptr;
        ok = button(d, QDialogButtonBox::AcceptRole)->text();
        cancelText = button(d, QDialogButtonBox::RejectRole)->text();
        lookIn = labelText(d, "lookInLabel");
        fileName = labelText(d, "fileNameLabel");
        fileType = labelText(d, "fileTypeLabel");
        list = labelText(d, "stc1");
        // Visibility has to be read while the dialog is up, because a child of a closed window
        // counts as hidden. The list label appears only when it was given a text.
        listShown = d.findChild<QLabel *>(QStringLiteral("stc1"))->isVisible();
        help = d.findChild<QPushButton *>(QStringLiteral("pshHelp"))->text();
        check = d.findChild<QCheckBox *>(QStringLiteral("chx1"))->text();
        cancel(d);
    });
    QCOMPARE(ok, QStringLiteral("&Nehmen"));
    QCOMPARE(withKeys, 4);
    if (!all) {
        QCOMPARE(cancelText, QStringLiteral("Cancel"));
        QCOMPARE(lookIn, QStringLiteral("Look in:"));
        QCOMPARE(fileName, QStringLiteral("File &name:"));
        QCOMPARE(fileType, QStringLiteral("Files of type:"));
        QVERIFY(!listShown);
        QCOMPARE(help, QStringLiteral("&Help"));
        QCOMPARE(check, QStringLiteral("Open as &read-only"));
        return;
    }
    QCOMPARE(cancelText, QStringLiteral("canceltext"));
    QCOMPARE(lookIn, QStringLiteral("combodrivetext"));
    QCOMPARE(fileName, QStringLiteral("edittext"));
    QCOMPARE(fileType, QStringLiteral("combofilterstext"));
    QCOMPARE(list, QStringLiteral("listboxtext"));
    QVERIFY(listShown);
    QCOMPARE(help, QStringLiteral("helptext"));
    // The save dialog did not accept CHECKTEXT, so its box keeps the standard text, which can be
    // read even though the box is hidden.
    QCOMPARE(check, save ? QStringLiteral("Open as &read-only") : QStringLiteral("checktext"));
}

// The messages in the order the dialog sends them, Help calling HELP, the hook dialog
// made a child control, and the choice known when the dialog closes.
void TestKivFileDialog::hookHearsTheDialog()
{
    NotingOpenDialog dialog(Value(), path("c.png"));
    const Value answer = showWorked(dialog, [](QFileDialog &d) {
        QTRY_VERIFY(d.isVisible());
        // Help is pressed before Enter, so its notification falls in the middle of the expected
        // list. The check after it proves that Help does not close the dialog.
        QTest::mouseClick(d.findChild<QPushButton *>(QStringLiteral("pshHelp")), Qt::LeftButton);
        QVERIFY(d.isVisible());
        QTest::keyClick(nameBox(d), Qt::Key_Return);
    });
    QCOMPARE(answer, Value(true));
    QCOMPARE(dialog.helps, 1);
    QCOMPARE(dialog.hookStyle, uint32_t(0x54000404));
    // The first message reaches DISPATCH before ENDINITDLG is called, and DESTROY comes after the
    // last message. "NOTIFY fffffda3" is the Help press; tests that do not press Help expect the
    // same list without it.
    const QStringList expected{"MSG 110", "ENDINITDLG", "NOTIFY fffffda7", "NOTIFY fffffda3", "MSG 2", "DESTROY"};
    QCOMPARE(dialog.heard, expected);
    QCOMPARE(dialog.selectionAtClose, Value(path("c.png")));
}

void TestKivFileDialog::dispatchAnswerIsTheHooks_data()
{
    QTest::addColumn<Value>("dispatch");
    QTest::addColumn<Value>("help");
    QTest::addColumn<int>("message");
    QTest::addColumn<uintptr_t>("hook");
    QTest::newRow("one") << Value(1) << Value() << 0x200 << uintptr_t(1);
    QTest::newRow("zero") << Value(0) << Value() << 0x200 << uintptr_t(0);
    // Any number other than zero counts as yes: 7 gives 1, not 7.
    QTest::newRow("seven") << Value(7) << Value() << 0x200 << uintptr_t(1);
    // An object is not a number and gives 0. The test object serves only because it is a live
    // QObject at hand.
    QTest::newRow("object") << Value(static_cast<QObject *>(this)) << Value() << 0x200 << uintptr_t(0);
    // For Help two answers meet. Here DISPATCH says 0 and HELP says 1, and the hook gives 1. In
    // the next row HELP answers with a text and the 1 from DISPATCH stands.
    QTest::newRow("help answers 1") << Value(0) << Value(1) << int(gui::CDN_HELP) << uintptr_t(1);
    QTest::newRow("help answers text") << Value(1) << Value("no") << int(gui::CDN_HELP) << uintptr_t(1);
}

// The hook's answer to a message, while the dialog is up.
void TestKivFileDialog::dispatchAnswerIsTheHooks()
{
    QFETCH(Value, dispatch);
    QFETCH(Value, help);
    QFETCH(int, message);
    QFETCH(uintptr_t, hook);
    NotingOpenDialog dialog;
    dialog.setINITIALDIRECTORY(dir_->path());
    dialog.dispatchAnswer = dispatch;
    dialog.helpAnswer = help;
    // No row expects 99, so the comparison fails if the hook procedure was never called.
    uintptr_t got = 99;
    showWorked(dialog, [&](QFileDialog &d) {
        QWidget *hookDialog = d.findChild<QWidget *>(QStringLiteral("hookDialog"));
        // If this fails, only the lambda ends, before cancel. The 20 second limit then closes the
        // dialog, so the test still finishes.
        QVERIFY(hookDialog);
        if (uint32_t(message) == gui::CDN_HELP) {
            // Help is not a message of its own but a code in a header whose address travels as the
            // last argument of WM_NOTIFY. The header may live on the stack, because the call
            // returns before it goes out of scope.
            gui::NMHDR header{&d, 0, gui::CDN_HELP};
            got = FILEDIALOGHOOKPROC(hookDialog, gui::WM_NOTIFY, 0, int64_t(reinterpret_cast<intptr_t>(&header)));
        } else {
            got = FILEDIALOGHOOKPROC(hookDialog, uint32_t(message), 0, 0);
        }
        cancel(d);
    });
    QCOMPARE(got, hook);
    // A dialog no object showed gets no answer.
    QWidget stranger;
    QCOMPARE(FILEDIALOGHOOKPROC(&stranger, 0x200, 0, 0), uintptr_t(0));
}

void TestKivFileDialog::setFilterRules_data()
{
    QTest::addColumn<Value>("patterns");
    QTest::addColumn<Value>("descriptions");
    QTest::addColumn<Value>("index");
    QTest::addColumn<QStringList>("block");
    QTest::addColumn<uint32_t>("filterIndex");
    // What the first SETFILTER call in the test leaves behind. In the block the description
    // precedes its pattern, the reverse of the argument order.
    const QStringList before{"Old", "*.old"};
    QTest::newRow("two texts") << Value("*.txt") << Value("Text") << Value() << QStringList{"Text", "*.txt"}
                               << uint32_t(1);
    QTest::newRow("two arrays") << Value(ValueArray{"*.a", "*.b"}) << Value(ValueArray{"A", "B"}) << Value(2)
                                << QStringList{"A", "*.a", "B", "*.b"} << uint32_t(2);
    // Patterns and descriptions that do not pair up are refused and the old block stays, but the
    // index is still taken: it becomes 3 although the filter did not change.
    QTest::newRow("lengths differ") << Value(ValueArray{"*.a", "*.b"}) << Value(ValueArray{"A", "B", "C"})
                                    << Value(3) << before << uint32_t(3);
    QTest::newRow("text and array") << Value("*.a") << Value(ValueArray{"A"}) << Value(2) << before << uint32_t(2);
    QTest::newRow("empty arrays") << Value(ValueArray{}) << Value(ValueArray{}) << Value() << before << uint32_t(1);
}

void TestKivFileDialog::setFilterRules()
{
    QFETCH(Value, patterns);
    QFETCH(Value, descriptions);
    QFETCH(Value, index);
    QFETCH(QStringList, block);
    QFETCH(uint32_t, filterIndex);
    KIVOPENDIALOG dialog;
    // The index starts at 5, a value no row expects, so a row without an index proves that a nil
    // one sets it to 1 and does not keep the old one.
    dialog.SETFILTER("*.old", "Old", 5);
    dialog.send(QStringLiteral("SETFILTER"), {patterns, descriptions, index});
    // FILLSTRUCT builds the record without showing a dialog. The record can be read from here
    // until FREESTRUCT, after which record() is null.
    QCOMPARE(dialog.send(QStringLiteral("FILLSTRUCT")), Value(true));
    QVERIFY(dialog.record());
    QCOMPARE(texts(SPLITDOUBLENULLIST(dialog.record()->lpstrFilter)), block);
    QCOMPARE(dialog.record()->nFilterIndex, filterIndex);
    dialog.send(QStringLiteral("FREESTRUCT"));
    QVERIFY(!dialog.record());
}

void TestKivFileDialog::setStyle()
{
    KIVSAVEDIALOG dialog;
    QCOMPARE(dialog.flags(), uint32_t(0x00080034));
    // With false the given bits are cleared, not toggled: 0x34 loses 0x10 and becomes 0x24, while
    // the overwrite bit, which was not set, stays off.
    dialog.SETSTYLE(gui::OFN_SHOWHELP | gui::OFN_OVERWRITEPROMPT, false);
    QCOMPARE(dialog.flags(), uint32_t(0x00080024));
    // Without the second argument the bits are added to those already there: 0x24 and 0x200 make
    // 0x224.
    dialog.send(QStringLiteral("SETSTYLE"), {Value(int(gui::OFN_ALLOWMULTISELECT))});
    QCOMPARE(dialog.flags(), uint32_t(0x00080224));
    testsupport::ErrorLog errors;
    // 0x80000000 is one more than a signed 32-bit number can hold. It is passed as a double, gives
    // exactly one error, and leaves the flags untouched.
    dialog.SETSTYLE(double(0x80000000u));
    QCOMPARE(errors.errors.size(), std::size_t(1));
    QCOMPARE(errors.errors.front().GENCODE, uint32_t(4));
    QCOMPARE(dialog.flags(), uint32_t(0x00080224));
}

void TestKivFileDialog::lateBoundEntries()
{
    KIVSAVEDIALOG save;
    bool known = false;
    // Names are matched without regard to case: "edittext" sets the same caption that "EDITTEXT"
    // reads back below. Assigning answers with the value now held.
    QCOMPARE(save.assign(QStringLiteral("edittext"), {"Name:"}, &known), Value("Name:"));
    QVERIFY(known);
    QCOMPARE(save.send(QStringLiteral("EDITTEXT"), {}, &known), Value("Name:"));
    QVERIFY(known);
    save.send(QStringLiteral("CHECKTEXT"), {}, &known);
    QVERIFY(!known);
    QCOMPARE(save.assign(QStringLiteral("INITIALDIRECTORY"), {"/srv"}), Value("/srv"));
    // A number is no folder, so the assignment is ignored and the answer is the value still in
    // force, "/srv".
    QCOMPARE(save.assign(QStringLiteral("INITIALDIRECTORY"), {Value(5)}), Value("/srv"));
    QCOMPARE(save.send(QStringLiteral("INITIALDIRECTORY")), Value("/srv"));
    QVERIFY(save.send(QStringLiteral("FILENAME")).isNil());

    KIVOPENDIALOG open;
    open.assign(QStringLiteral("CHECKTEXT"), {"Look only"}, &known);
    QVERIFY(known);
    QCOMPARE(open.CHECKTEXT, QStringLiteral("Look only"));
    // Called by name, SETSTYLE answers with the dialog object itself, so calls can be chained.
    QCOMPARE(open.send(QStringLiteral("SETSTYLE"), {Value(int(gui::OFN_SHOWHELP)), Value(false)}).toObject(),
             static_cast<QObject *>(&open));
    QCOMPARE(open.flags(), uint32_t(0x00080020));

    KIVSTANDARDFILEDIALOG base;
    // The base class shows nothing: its SHOW returns the object at once, where the open and save
    // dialogs answer true or false. That is why no work is registered here.
    QCOMPARE(base.send(QStringLiteral("SHOW")).toObject(), static_cast<QObject *>(&base));
    base.send(QStringLiteral("NOSUCHTHING"), {}, &known);
    QVERIFY(!known);
}

void TestKivFileDialog::templateReference_data()
{
    QTest::addColumn<Value>("id");
    QTest::addColumn<bool>("filled");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("ordinal");
    QTest::newRow("by name") << Value("FILEOPENORD") << true << "FILEOPENORD" << 0;
    // A number must fit in 16 bits, at most 65535. 70000 does not, so filling fails with one error
    // and no record is left.
    QTest::newRow("by number") << Value(1536) << true << "" << 1536;
    QTest::newRow("number too large") << Value(70000) << false << "" << 0;
}

// A template reference goes into the record, and the template flag stays on the object.
void TestKivFileDialog::templateReference()
{
    QFETCH(Value, id);
    QFETCH(bool, filled);
    QFETCH(QString, name);
    QFETCH(int, ordinal);
    testsupport::ErrorLog errors;
    KIVOPENDIALOG dialog;
    // The second argument is the module handle, which comes back below as hInstance. A text id
    // fills lpTemplateName, a numeric one templateOrdinal, and the field not used stays empty or
    // 0.
    RESOURCEID resource(id, 42);
    dialog.assign(QStringLiteral("RESOURCEDLG"), {Value(static_cast<QObject *>(&resource))});
    QCOMPARE(dialog.send(QStringLiteral("FILLSTRUCT")), Value(filled));
    QCOMPARE(errors.errors.size(), std::size_t(filled ? 0 : 1));
    if (!filled) {
        QVERIFY(!dialog.record());
        return;
    }
    QCOMPARE(dialog.record()->hInstance, intptr_t(42));
    QCOMPARE(dialog.record()->lpTemplateName, name);
    QCOMPARE(int(dialog.record()->templateOrdinal), ordinal);
    QVERIFY(dialog.record()->Flags & gui::OFN_ENABLETEMPLATE);
    dialog.send(QStringLiteral("FREESTRUCT"));
    QVERIFY(dialog.flags() & gui::OFN_ENABLETEMPLATE);
}

// A dialog opened from another's hook: each object hears its own dialog and gets its
// own choice, and the first still hears its dialog after the second has gone.
void TestKivFileDialog::twoDialogsAtOnce()
{
    NotingOpenDialog outer(Value(), path("a.txt"));
    NotingOpenDialog inner(Value(), path("b.doc"));
    // The titles tell the two polls apart: each waits for the dialog with its own caption,
    // whichever is on top.
    outer.CAPTION = QStringLiteral("Outer");
    inner.CAPTION = QStringLiteral("Inner");
    Value innerAnswer;
    outer.onInitDone = [&](QWidget *) {
        // This runs inside the outer dialog's ENDINITDLG. The work for the inner dialog is
        // registered first, then SHOW blocks here, with the outer dialog waiting underneath.
        whenDialogUp([](QFileDialog &d) { QTest::keyClick(nameBox(d), Qt::Key_Return); }, inner.CAPTION);
        innerAnswer = inner.SHOW();
    };
    whenDialogUp([](QFileDialog &d) {
        // Wait for the inner dialog to have come and gone.
        QTRY_VERIFY_WITH_TIMEOUT(QApplication::activeModalWidget() == &d, 15000);
        // Help is pressed only after the inner dialog has gone, so a count of 1 for outer and 0
        // for inner proves that the hook still finds the right object.
        QTest::mouseClick(d.findChild<QPushButton *>(QStringLiteral("pshHelp")), Qt::LeftButton);
        QTest::keyClick(nameBox(d), Qt::Key_Return);
    }, outer.CAPTION);
    const Value answer = outer.SHOW();
    QCOMPARE(innerAnswer, Value(true));
    QCOMPARE(answer, Value(true));
    QCOMPARE(inner.FILENAME(), Value(path("b.doc")));
    QCOMPARE(outer.FILENAME(), Value(path("a.txt")));
    QCOMPARE(inner.heard, (QStringList{"MSG 110", "ENDINITDLG", "NOTIFY fffffda7", "MSG 2", "DESTROY"}));
    QCOMPARE(outer.heard,
             (QStringList{"MSG 110", "ENDINITDLG", "NOTIFY fffffda7", "NOTIFY fffffda3", "MSG 2", "DESTROY"}));
    QCOMPARE(outer.helps, 1);
    QCOMPARE(inner.helps, 0);
}

// Showing an object again from its own hook shows nothing and leaves the dialog that is
// up, and its record, as they were.
void TestKivFileDialog::oneObjectShownOnceAtATime()
{
    NotingOpenDialog dialog(Value(), path("a.txt"));
    Value again;
    // The object is already showing its dialog at this point, so the second SHOW answers false at
    // once instead of opening another one.
    dialog.onInitDone = [&](QWidget *) { again = dialog.SHOW(); };
    const Value answer = showWorked(dialog, [](QFileDialog &d) { QTest::keyClick(nameBox(d), Qt::Key_Return); });
    QCOMPARE(again, Value(false));
    QCOMPARE(answer, Value(true));
    QCOMPARE(dialog.FILENAME(), Value(path("a.txt")));
    // Each entry appears once: the refused second SHOW sent no messages of its own.
    QCOMPARE(dialog.heard, (QStringList{"MSG 110", "ENDINITDLG", "NOTIFY fffffda7", "MSG 2", "DESTROY"}));
}

// A pattern typed as the name lists the files it matches and chooses nothing.
void TestKivFileDialog::wildcardFiltersTheList()
{
    KIVOPENDIALOG dialog;
    dialog.setINITIALDIRECTORY(dir_->path());
    bool stayedOpen = false;
    QStringList listed;
    const Value answer = showWorked(dialog, [&](QFileDialog &d) {
        choose(d, QStringLiteral("*.txt;*.png"));
        stayedOpen = d.isVisible();
        // A file without a dot in its name, made while the first pattern is in force. It must stay
        // out of that list, yet appear under "*.*", which here means every file.
        touch(path("noextension"));
        auto *list = d.findChild<QAbstractItemView *>(QStringLiteral("listView"));
        const auto shown = [list] {
            QStringList names;
            const QModelIndex root = list->rootIndex();
            for (int row = 0; row < list->model()->rowCount(root); ++row) {
                const QModelIndex i = list->model()->index(row, 0, root);
                // Files that do not match the pattern may remain in the model as disabled rows, so
                // only enabled rows count as listed.
                if (i.flags() & Qt::ItemIsEnabled)
                    names << i.data().toString();
            }
            names.sort();
            return names;
        };
        // The file system model reads the folder in the background and applies filters later, so
        // the list is polled until it matches. Sorting the names makes the order in the view
        // irrelevant.
        QTRY_COMPARE(shown(), (QStringList{"a.txt", "c.png"}));
        listed = shown();
        // "*.*", the name box's own start, lists every file again.
        choose(d, QStringLiteral("*.*"));
        QTRY_COMPARE(shown(), (QStringList{"a.txt", "b.doc", "c.png", "noextension"}));
        cancel(d);
    });
    QVERIFY(stayedOpen);
    QCOMPARE(listed, (QStringList{"a.txt", "c.png"}));
    QCOMPARE(answer, Value(false));
    QVERIFY(dialog.FILENAME().isNil());
}

void TestKivFileDialog::exClassesCaptions_data()
{
    QTest::addColumn<bool>("save");
    QTest::newRow("open") << false;
    QTest::newRow("save as") << true;
}

void TestKivFileDialog::exClassesCaptions()
{
    QFETCH(bool, save);
    // The two classes are held through the base they share. The captions are set through the
    // concrete pointer first, before reset takes ownership of the object.
    std::unique_ptr<gui::OPENDIALOG> dialog;
    if (save) {
        auto *d = new KIVSAVEASDIALOGEX(nullptr, path("new.txt"));
        d->OKTEXT = QStringLiteral("&Store");
        d->EDITTEXT = QStringLiteral("Call it:");
        dialog.reset(d);
    } else {
        auto *d = new KIVOPENDIALOGEX(nullptr, path("a.txt"));
        d->OKTEXT = QStringLiteral("&Load");
        d->EDITTEXT = QStringLiteral("Call it:");
        d->CHECKTEXT = QStringLiteral("Look only");
        dialog.reset(d);
    }
    QString ok, fileName, cancelText, check;
    bool checkShown = true;
    // whenDialogUp is used directly, because showWorked takes only a KIVSTANDARDFILEDIALOG.
    whenDialogUp([&](QFileDialog &d) {
        ok = button(d, QDialogButtonBox::AcceptRole)->text();
        cancelText = button(d, QDialogButtonBox::RejectRole)->text();
        fileName = labelText(d, "fileNameLabel");
        check = d.findChild<QCheckBox *>(QStringLiteral("chx1"))->text();
        checkShown = d.findChild<QCheckBox *>(QStringLiteral("chx1"))->isVisible();
        QTest::keyClick(nameBox(d), Qt::Key_Return);
    });
    QVERIFY(dialog->SHOW());
    QCOMPARE(ok, save ? QStringLiteral("&Store") : QStringLiteral("&Load"));
    QCOMPARE(fileName, QStringLiteral("Call it:"));
    QCOMPARE(cancelText, QStringLiteral("Cancel"));
    QCOMPARE(check, save ? QStringLiteral("Open as &read-only") : QStringLiteral("Look only"));
    QCOMPARE(checkShown, !save);
    // "new.txt" does not exist in the folder: saving accepts a new name, while the open row uses a
    // file that init made.
    QCOMPARE(dialog->FILENAME(), Value(path(save ? "new.txt" : "a.txt")));
}

void TestKivFileDialog::saveAsksBeforeReplacing_data()
{
    QTest::addColumn<bool>("prompt");
    QTest::newRow("without the flag") << false;
    QTest::newRow("with the flag") << true;
}

// Without OFN_OVERWRITEPROMPT an existing file is taken at once; with it the user is
// asked first.
void TestKivFileDialog::saveAsksBeforeReplacing()
{
    QFETCH(bool, prompt);
    KIVSAVEDIALOG dialog(Value(), path("a.txt"));
    if (prompt)
        dialog.SETSTYLE(gui::OFN_OVERWRITEPROMPT);
    bool asked = false;
    const Value answer = showWorked(dialog, [&](QFileDialog &d) {
        // The timer must be set before Enter is pressed, because the question blocks inside
        // keyClick until it is answered. If no message box is up after 300 ms, nothing is clicked
        // and asked stays false.
        QTimer::singleShot(300, &d, [&asked] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                asked = true;
                box->button(QMessageBox::Yes)->click();
            }
        });
        QTest::keyClick(nameBox(d), Qt::Key_Return);
    });
    QCOMPARE(asked, prompt);
    QCOMPARE(answer, Value(true));
    QCOMPARE(dialog.FILENAME(), Value(path("a.txt")));
}

void TestKivFileDialog::saveRefusesAMissingFolder()
{
    testsupport::BoxScript boxes;
    // The braces are needed: with parentheses this line would declare a function named dialog
    // instead of making an object.
    KIVSAVEDIALOG dialog{Value(), Value(QString())};
    dialog.setINITIALDIRECTORY(dir_->path());
    dialog.SETSTYLE(gui::OFN_PATHMUSTEXIST);
    bool stayedOpen = false;
    const Value answer = showWorked(dialog, [&](QFileDialog &d) {
        // The folder "missing" is never made, so accepting the name has to fail. The dialog stays
        // open after the message, and cancel then ends it with the answer false.
        choose(d, path("missing/new.txt"));
        stayedOpen = d.isVisible();
        cancel(d);
    });
    QVERIFY(stayedOpen);
    QCOMPARE(answer, Value(false));
    // Exactly one box: the user is told once about the folder, and cancelling afterwards adds no
    // further message.
    QCOMPARE(boxes.boxes.size(), std::size_t(1));
    QVERIFY(boxes.boxes.front().text.contains(QStringLiteral("Path does not exist.")));
}

// The dialogs are widgets, so this main has to create a full QApplication.
QTEST_MAIN(TestKivFileDialog)
#include "test_kivfiledialog.moc"
