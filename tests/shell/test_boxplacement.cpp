// Where the program's message boxes open: over the window they belong to. Also a box
// raised while its window is still being made (a dialog that meets a table another
// workstation holds as it reads its list, before it opens) and one of the start-up
// upkeep, before the main window first shows. The real boxes and windows are shown
// (offscreen), each box read where it stands and closed as its user would close it.
#include "../prayers/support_prayers.h"
#include "card/ObjectDescriptor.h"
#include "editor/Velloras.h"
#include "objects/MultiRich.h"
#include "platform/db/DbfTable.h"
#include "platform/gui/ModalDialog.h"
#include "printing/PrintPrayers.h"
#include "prayers/PrayerPicker.h"
#include "shell/App.h"
#include "shell/ShellWindow.h"
#include "shell/upkeep/TableWork.h"
#include "support_child.h"
#include "support_editor.h"
#include "support_program.h"
#include "support_seams.h"
#include "support_shell.h"
#include "support_upkeep.h"
#include "TestTables.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <cstdlib>
#include <memory>
#include <optional>
#include <vector>

using shell::STANDARDSHELLWINDOW;
using testsupport::BoxScript;
using testsupport::TableHolder;

namespace {

const QString kInUseCaption = QStringLiteral("Data file in use");
const QString kReadOnlyCaption = QStringLiteral("Read-only data folder");

// The message boxes as they open: each read where it stands, then closed by its escape
// button, as a user closes it.
class BoxWatch
{
public:
    struct Seen
    {
        QString caption;
        QRect frame;
    };

    BoxWatch()
    {
        timer_.setInterval(10);
        QObject::connect(&timer_, &QTimer::timeout, [this] { look(); });
        timer_.start();
    }

    // The boxes seen under that caption.
    std::vector<Seen> under(const QString &caption) const
    {
        std::vector<Seen> found;
        for (const Seen &s : seen_)
            if (s.caption == caption)
                found.push_back(s);
        return found;
    }

private:
    void look()
    {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        seen_.push_back({box->windowTitle(), box->frameGeometry()});
        if (QAbstractButton *close = box->escapeButton())
            close->click();
        else
            box->reject();
    }

    QTimer timer_;
    std::vector<Seen> seen_;
};

QString describe(const QRect &r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// Empty when the box lies over the window: wholly inside it, and about its middle (a box
// stands a title bar's height above the middle of its window, as every dialog does);
// else where each stands.
QString overOrWhere(const QRect &box, const QRect &window)
{
    const QPoint off = box.center() - window.center();
    if (window.contains(box) && std::abs(off.x()) <= 50 && std::abs(off.y()) <= 50)
        return QString();
    return QStringLiteral("the box at %1, its window at %2").arg(describe(box), describe(window));
}

// "Requiem aeternam", a card's rich-text field.
QString fieldText()
{
    return QStringLiteral("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Liberation Serif;}}\\f0\\fs20 Requiem aeternam\\par}");
}

// A data folder of the program with its sheet formats, one card "Alpha" with a rich-text
// field in slot 1 (the most recent selection), and three prayers.
struct Folder : testsupport::EditorFolder
{
    Folder()
    {
        shell::applyStartSettings(dir.path());
        testsupport::addLayout(QStringLiteral("PC01"), QStringLiteral("Alpha"), QStringLiteral("2024010110:00:00"),
                               {{1, card::ObjectDescriptor::newRichText(60, 20).text(), fieldText()}});
        prayertest::makePrayers(folder(), prayertest::kThree);
    }
};

// What a row saw: the boxes that opened, and the window they belong to as it showed.
struct Placed
{
    std::vector<BoxWatch::Seen> boxes;
    QRect window;
};

// The shell of the folder, started with its boxes answered (there are none to place),
// where its user has put it: away from the screen's top left corner, so that a box
// standing there is not over it by chance. Made the active window.
std::unique_ptr<STANDARDSHELLWINDOW> startedShell()
{
    BoxScript quiet;
    const platform::ScopedHook defaults(platform::errorBlockHook(), [](platform::ERROR &) { return platform::Value(false); });
    auto shell = std::make_unique<STANDARDSHELLWINDOW>();
    shell->setGeometry(400, 250, 1000, 700);
    shell->show();
    shell->activateWindow();
    if (!QTest::qWaitForWindowActive(shell.get()))
        qWarning("the shell window could not be made active");
    return shell;
}

// The dialog as the user sees it once it is open: where it stands.
QRect shownAt(QDialog &dialog)
{
    dialog.show();
    if (!QTest::qWaitForWindowExposed(&dialog))
        qWarning("the dialog was not shown");
    return dialog.frameGeometry();
}

// "Print Prayers" from the shell's menu, another workstation holding the prayers from
// before it opens (the list cannot be read), or from once it is open (a prayer clicked
// for its preview cannot be read).
Placed printPrayers(bool heldBeforeOpening)
{
    Folder folder;
    auto shell = startedShell();
    shelltest::ProgramErrorHandler handler;
    std::optional<TableHolder> other;
    if (heldBeforeOpening)
        other.emplace(folder.path(QStringLiteral("prayers.dbf")));
    Placed placed;
    BoxWatch watch;
    const platform::ScopedHook driver(platform::gui::dialogDriverHook(), [&](QDialog &dialog) {
        auto *d = qobject_cast<printing::PRINTPRAYERSDLG *>(&dialog);
        if (!d)
            return;
        placed.window = shownAt(*d);
        if (heldBeforeOpening)
            return;
        other.emplace(folder.path(QStringLiteral("prayers.dbf")));
        QListWidget *list = d->LISTVIEW1;
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(0)).center());
    });
    shell->OPENPRINTPRAYERS();
    placed.boxes = watch.under(kInUseCaption);
    return placed;
}

// "Select Prayer" in a card's text field, another workstation holding the prayers: the
// picker cannot read its list as it is made.
Placed pickerOpening()
{
    Folder folder;
    auto shell = startedShell();
    shell->OPENITEM1();
    editor::VELLORAS *e = shelltest::editorsOf(*shell).value(0);
    if (!e || !e->ALAYOUT()[1].control())
        return {};
    auto *field = qobject_cast<objects::MULTIRICH *>(e->ALAYOUT()[1].control()->widget());
    e->EDITFORM();
    e->EDITFOCUSCHANGE(field, true);
    shelltest::ProgramErrorHandler handler;
    TableHolder other(folder.path(QStringLiteral("prayers.dbf")));
    Placed placed;
    BoxWatch watch;
    const platform::ScopedHook driver(platform::gui::dialogDriverHook(), [&](QDialog &dialog) {
        if (auto *picker = qobject_cast<prayers::DLGPRAYERSELECTION *>(&dialog))
            placed.window = shownAt(*picker);
    });
    e->SELECTPRAYER();
    placed.boxes = watch.under(kInUseCaption);
    return placed;
}

// The program's start in a data folder the user may only read, its folder the current
// one, as the user starts it; ended once its window shows.
Placed startInReadOnlyFolder()
{
    testsupport::DataFolder folder;
    upkeeptest::writeShipped(folder.dir.path());
    const QString current = QDir::currentPath();
    QDir::setCurrent(folder.dir.path());
    testsupport::ReadOnlyFolder readOnly(folder.dir.path(), testsupport::ReadOnlyFolder::How::Injected);
    shelltest::ProgramErrorHandler handler;
    // Put back when the row ends, as the start installs its own for good.
    const platform::ScopedHook check(platform::db::DbfTable::swapCheckHook(), nullptr);
    Placed placed;
    QTimer shown;
    shown.setInterval(10);
    QObject::connect(&shown, &QTimer::timeout, [&] {
        STANDARDSHELLWINDOW *shell = shell::mainShell();
        if (!shell || !shell->isVisible())
            return;
        shown.stop();
        if (QTest::qWaitForWindowExposed(shell))
            placed.window = shell->frameGeometry();
        shell->FILEEXIT();
    });
    shown.start();
    BoxWatch watch;
    shell::APP app;
    app.START();
    QDir::setCurrent(current);
    placed.boxes = watch.under(kReadOnlyCaption);
    return placed;
}

} // namespace

class TestBoxPlacement : public QObject
{
    Q_OBJECT

private slots:
    // Each box opens over its window: a dialog's over the dialog, where it then opens,
    // also when it tells of something met before the dialog showed; the start's over the
    // main window, where it then shows.
    void boxOpensOverItsWindow_data()
    {
        QTest::addColumn<QString>("box");
        QTest::newRow("Print Prayers, list read as it opens") << "print prayers, opening";
        QTest::newRow("prayer picker, list read as it opens") << "picker, opening";
        QTest::newRow("start, read-only data folder") << "start, read-only";
        QTest::newRow("Print Prayers open, a prayer previewed") << "print prayers, previewing";
    }
    void boxOpensOverItsWindow()
    {
        QFETCH(QString, box);
        Placed placed;
        if (box == QLatin1String("print prayers, opening"))
            placed = printPrayers(true);
        else if (box == QLatin1String("picker, opening"))
            placed = pickerOpening();
        else if (box == QLatin1String("start, read-only"))
            placed = startInReadOnlyFolder();
        else
            placed = printPrayers(false);
        QCOMPARE(placed.boxes.size(), size_t(1));
        QVERIFY(placed.window.isValid());
        const QString where = overOrWhere(placed.boxes.front().frame, placed.window);
        QVERIFY2(where.isEmpty(), qPrintable(where));
    }
};

int main(int argc, char **argv)
{
    if (const std::optional<int> held = testsupport::holdTableIfAsked())
        return *held;
    // A screen of the size the program is used on: the offscreen platform's own (800 x
    // 600) is smaller than the dialogs and the shell beside them, which would all stand
    // at its top left corner, boxes placed wrong included.
    QTemporaryDir screen;
    if (qgetenv("QT_QPA_PLATFORM") == "offscreen") {
        QFile config(screen.filePath(QStringLiteral("screen.json")));
        if (config.open(QIODevice::WriteOnly)
            && config.write(R"({"screens": [{"name": "wide", "x": 0, "y": 0, "width": 1600, "height": 1000}]})") > 0) {
            config.close();
            qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(config.fileName()));
        }
    }
    QApplication app(argc, argv);
    TestBoxPlacement test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "test_boxplacement.moc"
