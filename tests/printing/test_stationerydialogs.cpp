// The print dialogs of folders, acknowledgments, programs, register book pages,
// calendars, bookmarks and grave markers, worked as a user works them over an opener
// with its own Print settings and a real printing device.
#include "printing/StationeryDialogs.h"

#include "support_seams.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

using card::PrintSettings;
using namespace printing;

namespace {

// The window that prints the stationery: its count, its format's Print settings, and
// what was stored with the format.
class Opener : public StationeryOpener
{
public:
    // The three adjustments differ from one another, in sign as well, so a dialog that swaps two
    // of them fails the comparisons in controls() and adjustments(). The default format GM02 has
    // no form sizes to choose from; tests that need the choice pass GM01.
    Opener(int count, double perSheet, QString format = QStringLiteral("GM02")) : count_(count), format_(std::move(format))
    {
        settings[PrintSettings::kCards] = platform::Value(perSheet);
        settings[PrintSettings::kAdjustX] = platform::Value(3.0);
        settings[PrintSettings::kAdjustY] = platform::Value(-2.0);
        settings[PrintSettings::kAdjustScale] = platform::Value(5.0);
    }
    QWidget *window() override { return &window_; }
    int NCARDS() const override { return count_; }
    // Hands out the public member itself, so whatever a dialog writes through this reference can
    // be read back from opener.settings.
    card::PrintSettings &APRINTS() override { return settings; }
    // Copies the settings as they stand at the moment of the call. A dialog therefore has to write
    // its new adjustments first: a call made too early would record 3, -2, 5 instead of the kept
    // -7, 12, -20.
    void UPFORMAT() override
    {
        stored.push_back({settings[PrintSettings::kAdjustX].toNumber(), settings[PrintSettings::kAdjustY].toNumber(),
                          settings[PrintSettings::kAdjustScale].toNumber()});
    }
    QString SELECTEDFORMAT() const override { return format_; }

    card::PrintSettings settings;
    // One entry is added for each call, so the size doubles as the number of times the format was
    // stored.
    std::vector<std::array<double, 3>> stored; // x, y, scale at each UPFORMAT

private:
    // Parent of the dialogs. Qt deletes children with their parent, so a test must declare its
    // Opener before its dialog: the dialog then goes first and is not deleted twice.
    QWidget window_;
    int count_;
    QString format_;
};

// Any name not matched above the last line gives a GMPRINTDLG, so data rows have to spell the
// other kinds exactly. The device may be null, in which case the dialog is expected to supply one
// of its own.
std::unique_ptr<StationeryPrintDialog> make(const QString &kind, Opener &opener, QPrinter *device)
{
    if (kind == QLatin1String("FOPRINTDLG"))
        return std::make_unique<FOPRINTDLG>(opener, device);
    if (kind == QLatin1String("AKPRINTDLG"))
        return std::make_unique<AKPRINTDLG>(opener, device);
    if (kind == QLatin1String("PGPRINTDLG"))
        return std::make_unique<PGPRINTDLG>(opener, device);
    if (kind == QLatin1String("RBPRINTDLG"))
        return std::make_unique<RBPRINTDLG>(opener, device);
    if (kind == QLatin1String("CAPRINTDLG"))
        return std::make_unique<CAPRINTDLG>(opener, device);
    if (kind == QLatin1String("BKPRINTDLG"))
        return std::make_unique<BKPRINTDLG>(opener, device);
    return std::make_unique<GMPRINTDLG>(opener, device);
}

// PDF output makes the tests independent of an installed printer. The copy count of 1 is the known
// starting value that refused() and setupAndCancel() later expect to find unchanged.
void pdfDevice(QPrinter &p)
{
    p.setOutputFormat(QPrinter::PdfFormat);
    p.setCopyCount(1);
}

const QStringList kAll{"FOPRINTDLG", "AKPRINTDLG", "PGPRINTDLG", "RBPRINTDLG", "CAPRINTDLG", "BKPRINTDLG", "GMPRINTDLG"};

} // namespace

// Qt Test calls each slot once for every row of its _data partner. Each call builds its own
// opener, device and dialog, so no row depends on what an earlier one left.
class TestStationeryDialogs : public QObject
{
    Q_OBJECT

private slots:
    void controls_data();
    void controls();
    void layout_data();
    void layout();
    void print_data();
    void print();
    void refused_data();
    void refused();
    void formSize_data();
    void formSize();
    void adjustments_data();
    void adjustments();
    void setupAndCancel_data();
    void setupAndCancel();
};

void TestStationeryDialogs::controls_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("prompt");
    QTest::addColumn<QStringList>("tabOrder");

    // The Tab order shared by five of the kinds. Calendars start at the count field instead, and
    // bookmarks visit it before PUSHBUTTON4.
    const QStringList buttonsFirst{"PUSHBUTTON1", "PUSHBUTTON2", "PUSHBUTTON3", "PUSHBUTTON4", "SINGLELINEEDIT1"};
    QTest::newRow("folders") << "FOPRINTDLG" << "Print Folders" << "Enter actual number of folders required" << buttonsFirst;
    QTest::newRow("acknowledgments") << "AKPRINTDLG" << "Print Acknowledgments"
                                     << "Enter number of acknowledgment cards required:" << buttonsFirst;
    QTest::newRow("programs") << "PGPRINTDLG" << "Print Programs" << "Enter actual number of folders required" << buttonsFirst;
    // The two blanks before "pages" are part of the expected prompt, as the texts are compared
    // exactly.
    QTest::newRow("register book") << "RBPRINTDLG" << "Print a register book page" << "Enter number of  pages required:"
                                   << buttonsFirst;
    QTest::newRow("calendars") << "CAPRINTDLG" << "Print calendars" << "Enter actual number of calendars required:"
                               << QStringList{"SINGLELINEEDIT1", "PUSHBUTTON1", "PUSHBUTTON2", "PUSHBUTTON3", "PUSHBUTTON4"};
    QTest::newRow("bookmarks") << "BKPRINTDLG" << "Print Bookmarks" << "Enter number of bookmarks required"
                               << QStringList{"PUSHBUTTON1", "PUSHBUTTON2", "PUSHBUTTON3", "SINGLELINEEDIT1", "PUSHBUTTON4"};
    QTest::newRow("grave markers") << "GMPRINTDLG" << "Print Grave Markers" << "Enter number of Grave Markers required"
                                   << buttonsFirst;
}

// Checks a dialog as it is built, before it is shown or touched: texts, starting values taken from
// the opener, the device and the Tab order. No adjustments hook is installed here, which is why
// PUSHBUTTON4 must be disabled.
void TestStationeryDialogs::controls()
{
    QFETCH(QString, kind);
    QFETCH(QString, caption);
    QFETCH(QString, prompt);
    QFETCH(QStringList, tabOrder);
    Opener opener(7, 0);
    QPrinter device;
    pdfDevice(device);
    const auto dialog = make(kind, opener, &device);

    QCOMPARE(dialog->objectName(), kind);
    QCOMPARE(dialog->windowTitle(), caption);
    QVERIFY(dialog->isModal());
    QCOMPARE(dialog->parentWidget(), opener.window());
    QCOMPARE(dialog->FIXEDTEXT1->text(), prompt);
    QCOMPARE(dialog->FIXEDTEXT1->buddy(), dialog->SINGLELINEEDIT1);
    QCOMPARE(dialog->PUSHBUTTON1->text(), QStringLiteral("&Print"));
    QCOMPARE(dialog->PUSHBUTTON2->text(), QStringLiteral("&Setup"));
    QCOMPARE(dialog->PUSHBUTTON3->text(), QStringLiteral("&Cancel"));
    QCOMPARE(dialog->PUSHBUTTON4->text(), QStringLiteral("&Adjustments"));
    QVERIFY(dialog->PUSHBUTTON1->isDefault());
    // The count is padded with blanks to the field's three characters, so 7 shows as two blanks
    // and a 7. Code reading the field back has to allow for them.
    QCOMPARE(dialog->SINGLELINEEDIT1->text(), QStringLiteral("  7"));
    QCOMPARE(dialog->SINGLELINEEDIT1->maxLength(), 3);
    // The opener's adjustments are the starting ones; no adjustments dialog, no button.
    QCOMPARE(dialog->NHADJ, 3);
    QCOMPARE(dialog->NVADJ, -2);
    QCOMPARE(dialog->NSADJ, 5);
    QCOMPARE(dialog->NCARDS, 7);
    QVERIFY(!dialog->PUSHBUTTON4->isEnabled());
    QCOMPARE(&dialog->device(), &device);
    // The form-size group exists for grave markers alone and is null otherwise, so code working
    // through the base class must test the pointer first, as layout() does.
    QCOMPARE(dialog->GROUPBOX1 != nullptr, kind == QLatin1String("GMPRINTDLG"));

    // Tab visits the controls in the order they were drawn in.
    QStringList visited;
    QWidget *w = dialog->findChild<QWidget *>(tabOrder.front());
    // Records one name per round, then moves on at least one step, passing over widgets that are
    // not in tabOrder. The focus chain is a ring that includes the dialog, so stopping there keeps
    // a missing control from sending the inner loop round forever; the dialog's name then lands in
    // visited and the comparison fails.
    for (qsizetype i = 0; i < tabOrder.size() && w; ++i) {
        visited << w->objectName();
        do
            w = w->nextInFocusChain();
        while (w && !tabOrder.contains(w->objectName()) && w != dialog.get());
    }
    QCOMPARE(visited, tabOrder);
}

void TestStationeryDialogs::layout_data()
{
    QTest::addColumn<QString>("kind");
    for (const QString &k : kAll)
        QTest::newRow(qPrintable(k)) << k;
}

// Measures every kind twice without showing it. GM01 is used so that the grave marker dialog has
// its form sizes on offer.
void TestStationeryDialogs::layout()
{
    QFETCH(QString, kind);
    Opener opener(1, 0, QStringLiteral("GM01"));
    QPrinter device;
    QFont large = opener.window()->font();
    // Relies on the window's font being sized in points, since pointSizeF() gives -1 for one sized
    // in pixels. A 10 point font becomes 16.
    large.setPointSizeF(large.pointSizeF() * 1.6);
    // Texts stay whole and nothing covers anything, at the usual size and a larger one.
    for (int pass = 0; pass < 2; ++pass) {
        // The larger font goes on the window before the second dialog is made, so that it is there
        // when the dialog is built. It stays on the window afterwards, hence the usual size has to
        // be measured in the first pass.
        const auto d = pass == 0 ? make(kind, opener, &device) : [&] {
            opener.window()->setFont(large);
            return make(kind, opener, &device);
        }();
        // Children's geometry is relative to the dialog's own top left corner, so the bounds start
        // at 0,0 and not at the dialog's place on the screen.
        const QRect inside(QPoint(0, 0), d->size());
        // Direct children share one coordinate system and can be compared with each other. The
        // radio buttons are placed relative to GROUPBOX1 and are checked against it further down.
        const QList<QWidget *> children = d->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
        for (QWidget *c : children) {
            QVERIFY2(inside.contains(c->geometry()), qPrintable(c->objectName()));
            // The size hint is the width the text needs in the current font; anything narrower
            // would cut it off.
            if (qobject_cast<QLabel *>(c) || qobject_cast<QPushButton *>(c))
                QVERIFY2(c->width() >= c->sizeHint().width(), qPrintable(c->objectName()));
            for (QWidget *other : children)
                if (other != c)
                    QVERIFY2(!c->geometry().intersects(other->geometry()),
                             qPrintable(c->objectName() + QLatin1Char('/') + other->objectName()));
        }
        if (d->GROUPBOX1) {
            for (QRadioButton *r : {d->RADIOBUTTON1, d->RADIOBUTTON2, d->RADIOBUTTON3}) {
                QVERIFY(QRect(QPoint(0, 0), d->GROUPBOX1->size()).contains(r->geometry()));
                QVERIFY(r->width() >= r->sizeHint().width());
            }
        }
    }
}

void TestStationeryDialogs::print_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("typed");
    // Stored as the format's kCards setting. The rows expect 2, 3, 4 and 10 to be used, and 0, -2,
    // 11 and 12 to give way to the kind's own number a sheet.
    QTest::addColumn<double>("perSheet"); // the format's items a sheet
    QTest::addColumn<bool>("ownDevice");  // the opener passes none
    QTest::addColumn<int>("items");
    QTest::addColumn<int>("copies");

    // Copies are sheets, rounded up so that the last items get one too: 7 folders at 4 a sheet
    // need 2. With nothing usable from the format, folders go one a sheet and 7 need 7.
    QTest::newRow("folders, 4 a sheet") << "FOPRINTDLG" << "7" << 4.0 << false << 7 << 2;
    QTest::newRow("folders, format silent") << "FOPRINTDLG" << "7" << 0.0 << false << 7 << 7;
    QTest::newRow("folders, 10 a sheet") << "FOPRINTDLG" << "21" << 10.0 << false << 21 << 3;
    QTest::newRow("folders, 11 a sheet ignored") << "FOPRINTDLG" << "21" << 11.0 << false << 21 << 21;
    QTest::newRow("folders, negative ignored") << "FOPRINTDLG" << "5" << -2.0 << false << 5 << 5;
    // Acknowledgments go two a sheet by default: 3 cards need 2 sheets, the second half used, and
    // 4 need the same 2.
    QTest::newRow("acknowledgments, two a sheet") << "AKPRINTDLG" << "3" << 0.0 << false << 3 << 2;
    QTest::newRow("acknowledgments, even") << "AKPRINTDLG" << "4" << 0.0 << false << 4 << 2;
    QTest::newRow("programs") << "PGPRINTDLG" << "12" << 0.0 << false << 12 << 12;
    QTest::newRow("programs without a device") << "PGPRINTDLG" << "12" << 3.0 << true << 12 << 4;
    QTest::newRow("register book, blanks around") << "RBPRINTDLG" << " 9 " << 0.0 << false << 9 << 9;
    QTest::newRow("calendars without a device") << "CAPRINTDLG" << "2" << 0.0 << true << 2 << 2;
    // Bookmarks go five a sheet by default, so 11 need 3 sheets and exactly 5 need 1. A usable 2
    // from the format replaces the five: 5 bookmarks then need 3 sheets.
    QTest::newRow("bookmarks, 12 a sheet ignored") << "BKPRINTDLG" << "11" << 12.0 << false << 11 << 3;
    QTest::newRow("bookmarks, five exactly") << "BKPRINTDLG" << "5" << 0.0 << false << 5 << 1;
    QTest::newRow("bookmarks, format gives 2") << "BKPRINTDLG" << "5" << 2.0 << false << 5 << 3;
    QTest::newRow("grave markers, other format") << "GMPRINTDLG" << "3" << 0.0 << false << 3 << 2;
    // The field holds three characters, which makes 999 the largest count that can be typed.
    QTest::newRow("largest count") << "FOPRINTDLG" << "999" << 0.0 << false << 999 << 999;
    QTest::newRow("leading zeros") << "FOPRINTDLG" << "007" << 0.0 << false << 7 << 7;
}

// Follows a good count from the field to the device: the dialog closes with result 1, NCARDS holds
// the items asked for and the device's copy count holds the sheets.
void TestStationeryDialogs::print()
{
    QFETCH(QString, kind);
    QFETCH(QString, typed);
    QFETCH(double, perSheet);
    QFETCH(bool, ownDevice);
    QFETCH(int, items);
    QFETCH(int, copies);
    testsupport::BoxScript boxes;
    Opener opener(1, perSheet);
    QPrinter device;
    pdfDevice(device);
    const auto dialog = make(kind, opener, ownDevice ? nullptr : &device);
    if (ownDevice)
        QVERIFY(&dialog->device() != &device);
    // Shown first, so that finding it hidden afterwards proves that Print closed it.
    dialog->show();
    dialog->SINGLELINEEDIT1->setText(typed);
    // Enter in the count field presses Print.
    QTest::keyClick(dialog->SINGLELINEEDIT1, Qt::Key_Return);

    QVERIFY(boxes.boxes.empty());
    QCOMPARE(dialog->result(), 1);
    QVERIFY(!dialog->isVisible());
    QCOMPARE(dialog->NCARDS, items);
    QCOMPARE(dialog->device().copyCount(), copies);
    // The opener's format is GM02 here, for which grave markers report form 1, two a page; the
    // other kinds have no form and report 0.
    QCOMPARE(dialog->NFORM, kind == QLatin1String("GMPRINTDLG") ? 1 : 0);
    QVERIFY(!dialog->LLAND);
    // When the dialog uses its own device, the test's printer must keep the 1 that pdfDevice()
    // gave it.
    QCOMPARE(device.copyCount(), ownDevice ? 1 : copies);
}

void TestStationeryDialogs::refused_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("items"); // as the message names them
    QTest::newRow("empty") << "FOPRINTDLG" << "" << "folders";
    QTest::newRow("blanks") << "PGPRINTDLG" << "   " << "programs";
    QTest::newRow("zero") << "AKPRINTDLG" << "0" << "acknowledgment cards";
    QTest::newRow("negative") << "RBPRINTDLG" << "-3" << "pages";
    QTest::newRow("fraction") << "CAPRINTDLG" << "1.5" << "calendars";
    QTest::newRow("letters") << "BKPRINTDLG" << "abc" << "bookmarks";
    // The whole text has to be a number; the leading 4 must not be taken on its own.
    QTest::newRow("number then letter") << "GMPRINTDLG" << "4x" << "grave markers";
}

// A refused count must leave everything as it was: the dialog open, NCARDS at the opener's 6 and
// the device at one copy. The same dialog then has to accept 8, so a refusal may not leave it
// unusable.
void TestStationeryDialogs::refused()
{
    QFETCH(QString, kind);
    QFETCH(QString, typed);
    QFETCH(QString, items);
    testsupport::BoxScript boxes;
    Opener opener(6, 0);
    QPrinter device;
    pdfDevice(device);
    const auto dialog = make(kind, opener, &device);
    dialog->show();
    dialog->SINGLELINEEDIT1->setText(typed);
    dialog->PUSHBUTTON1->click();

    // A count that prints nothing is said so; the dialog waits for a better one.
    QCOMPARE(boxes.count(dialog->windowTitle()), 1);
    QVERIFY(boxes.boxes.front().warning);
    QCOMPARE(boxes.boxes.front().text,
             QStringLiteral("Enter the number of %1 as a whole number from 1 to 999.").arg(items));
    QVERIFY(dialog->isVisible());
    QCOMPARE(dialog->NCARDS, 6);
    QCOMPARE(device.copyCount(), 1);

    dialog->SINGLELINEEDIT1->setText(QStringLiteral("8"));
    dialog->PUSHBUTTON1->click();
    QCOMPARE(dialog->result(), 1);
    QCOMPARE(dialog->NCARDS, 8);
}

void TestStationeryDialogs::formSize_data()
{
    QTest::addColumn<QString>("format");
    // Also the index into the radios array in formSize(), so the numbers follow the button names
    // and not their order on the dialog.
    QTest::addColumn<int>("click"); // radio button clicked, 0 none
    QTest::addColumn<QString>("shown");
    QTest::addColumn<int>("form");
    QTest::addColumn<int>("copies");
    QTest::addColumn<bool>("land");

    // Copies are half the count, rounded up: 5 gives 3, while 2 and 1 both give 1. A click
    // replaces the opener's count, with 2 for two a page and with 1 for either of the others.
    QTest::newRow("top only, as opened") << "GM01" << 0 << "  5" << 2 << 3 << false;
    QTest::newRow("two a page") << "GM01" << 1 << "  2" << 1 << 1 << false;
    QTest::newRow("small form") << "GM01" << 2 << "  1" << 3 << 1 << true;
    QTest::newRow("top only again") << "GM01" << 3 << "  1" << 2 << 1 << false;
    // The format's identifier may carry trailing blanks and must still be recognised as GM01.
    QTest::newRow("padded identifier") << "GM01  " << 2 << "  1" << 3 << 1 << true;
    QTest::newRow("other format") << "GM02" << 0 << "  5" << 1 << 3 << false;
}

void TestStationeryDialogs::formSize()
{
    QFETCH(QString, format);
    QFETCH(int, click);
    QFETCH(QString, shown);
    QFETCH(int, form);
    QFETCH(int, copies);
    QFETCH(bool, land);
    Opener opener(5, 0, format);
    QPrinter device;
    pdfDevice(device);
    GMPRINTDLG dialog(opener, &device);
    // isVisible() is true only once the parents are shown too, so the checks on the group and its
    // buttons need the dialog on screen.
    dialog.show();

    const bool offered = format.trimmed() == QLatin1String("GM01");
    QCOMPARE(dialog.GROUPBOX1->isVisible(), offered);
    QCOMPARE(dialog.RADIOBUTTON1->isVisible(), offered);
    QCOMPARE(dialog.GROUPBOX1->title(), QStringLiteral("Select form size"));
    QCOMPARE(dialog.RADIOBUTTON1->text(), QStringLiteral("2 per 8 1/2''  x  11'' page (top and bottom)"));
    QCOMPARE(dialog.RADIOBUTTON2->text(), QStringLiteral("1 per  5 1/2''  x  8 1/2'' form"));
    QCOMPARE(dialog.RADIOBUTTON3->text(), QStringLiteral("1 per 8 1/2'' x 11'' page (top only)"));
    QCOMPARE(dialog.RADIOBUTTON3->isChecked(), offered);
    // Top to bottom: top only, two a page, the small form.
    QVERIFY(dialog.RADIOBUTTON3->y() < dialog.RADIOBUTTON1->y());
    QVERIFY(dialog.RADIOBUTTON1->y() < dialog.RADIOBUTTON2->y());
    QCOMPARE(dialog.NFORM, offered ? 2 : 1);

    // The null entry stands for "no click" and keeps each button at its own number; the test on
    // click keeps it from being used.
    QRadioButton *radios[] = {nullptr, dialog.RADIOBUTTON1, dialog.RADIOBUTTON2, dialog.RADIOBUTTON3};
    if (click) {
        if (click == 3) // away and back, so the top-only form is a choice, not the start
            dialog.RADIOBUTTON1->click();
        QTest::mouseClick(radios[click], Qt::LeftButton);
    }
    QCOMPARE(dialog.SINGLELINEEDIT1->text(), shown);
    // Compared before Print as well as after, because the form follows the click at once. LLAND is
    // compared after Print only; setupAndCancel() shows that choosing the small form and
    // cancelling leaves it false.
    QCOMPARE(dialog.NFORM, form);

    dialog.PUSHBUTTON1->click();
    QCOMPARE(dialog.result(), 1);
    QCOMPARE(dialog.NFORM, form);
    QCOMPARE(dialog.NCARDS, shown.trimmed().toInt());
    QCOMPARE(device.copyCount(), copies);
    QCOMPARE(dialog.LLAND, land);
}

void TestStationeryDialogs::adjustments_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("confirmed");
    QTest::addColumn<bool>("keep");
    QTest::newRow("cancelled") << "FOPRINTDLG" << false << false;
    QTest::newRow("for this print") << "BKPRINTDLG" << true << false;
    QTest::newRow("kept with the format") << "CAPRINTDLG" << true << true;
    QTest::newRow("grave markers kept") << "GMPRINTDLG" << true << true;
}

// Works PUSHBUTTON4 with a hook that answers in place of a user. The three outcomes are cancelled,
// used for this print alone, and kept, where the opener's settings change and UPFORMAT is called
// once.
void TestStationeryDialogs::adjustments()
{
    QFETCH(QString, kind);
    QFETCH(bool, confirmed);
    QFETCH(bool, keep);
    std::vector<std::array<int, 3>> asked; // h, v, s handed in
    QWidget *over = nullptr;
    // Installed before the dialog is made, since the button is disabled when there is no hook. An
    // empty answer means the user cancelled.
    const platform::ScopedHook adjust(stationeryAdjustHook(), [&](QWidget *owner, int h, int v, int s) {
        over = owner;
        asked.push_back({h, v, s});
        // The numbers come in the order NHADJ, NVADJ, NSADJ. Wrapping them in an optional gives
        // both branches a common type.
        return confirmed ? std::optional(StationeryAdjustment{-7, 12, -20, keep}) : std::nullopt;
    });
    Opener opener(4, 0);
    QPrinter device;
    pdfDevice(device);
    const auto dialog = make(kind, opener, &device);
    dialog->show();
    QVERIFY(dialog->PUSHBUTTON4->isEnabled());
    dialog->PUSHBUTTON4->click();

    QCOMPARE(over, dialog.get());
    QCOMPARE(asked.size(), size_t(1));
    QCOMPARE(asked[0], (std::array<int, 3>{3, -2, 5}));
    QVERIFY(dialog->isVisible());
    QCOMPARE(dialog->NHADJ, confirmed ? -7 : 3);
    QCOMPARE(dialog->NVADJ, confirmed ? 12 : -2);
    QCOMPARE(dialog->NSADJ, confirmed ? -20 : 5);
    // Only kept adjustments reach the opener's settings and its format.
    QCOMPARE(opener.settings[PrintSettings::kAdjustX].toNumber(), keep ? -7.0 : 3.0);
    QCOMPARE(opener.settings[PrintSettings::kAdjustY].toNumber(), keep ? 12.0 : -2.0);
    QCOMPARE(opener.settings[PrintSettings::kAdjustScale].toNumber(), keep ? -20.0 : 5.0);
    QCOMPARE(opener.stored.size(), size_t(keep ? 1 : 0));
    if (keep)
        QCOMPARE(opener.stored[0], (std::array<double, 3>{-7, 12, -20}));

    // A second visit starts from what the first one left.
    dialog->PUSHBUTTON4->click();
    QCOMPARE(asked.size(), size_t(2));
    // The dialog's own numbers are handed in, not the opener's: after "for this print" the second
    // visit gets -7, 12, -20 although the settings still say 3, -2, 5. Reading the members after
    // the click is sound because the hook gives the same answer both times.
    QCOMPARE(asked[1], (std::array<int, 3>{dialog->NHADJ, dialog->NVADJ, dialog->NSADJ}));
}

void TestStationeryDialogs::setupAndCancel_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("ownDevice");
    QTest::addColumn<bool>("escape"); // Escape instead of the Cancel button
    QTest::newRow("folders, Cancel") << "FOPRINTDLG" << false << false;
    QTest::newRow("register book, Escape") << "RBPRINTDLG" << false << true;
    QTest::newRow("programs, own device") << "PGPRINTDLG" << true << false;
    QTest::newRow("grave markers, Escape") << "GMPRINTDLG" << true << true;
}

// Set-up may change the device at once, but leaving by Cancel or Escape must not pass on the typed
// count: result 0, one copy and no LLAND.
void TestStationeryDialogs::setupAndCancel()
{
    QFETCH(QString, kind);
    QFETCH(bool, ownDevice);
    QFETCH(bool, escape);
    std::vector<QPrinter *> setUp;
    // Keeps the printer's address to show which device was set up, and turns the page so that the
    // change can be read back from the dialog's device.
    const platform::ScopedHook setup(printerSetupHook(), [&](QWidget *, QPrinter &p) {
        setUp.push_back(&p);
        p.setPageOrientation(QPageLayout::Landscape);
    });
    Opener opener(4, 0, QStringLiteral("GM01"));
    QPrinter device;
    pdfDevice(device);
    const auto dialog = make(kind, opener, ownDevice ? nullptr : &device);
    dialog->show();
    dialog->PUSHBUTTON2->click();

    // The set-up works on the dialog's device and the dialog stays for the count.
    QCOMPARE(setUp.size(), size_t(1));
    QCOMPARE(setUp[0], &dialog->device());
    QCOMPARE(dialog->device().pageLayout().orientation(), QPageLayout::Landscape);
    QVERIFY(dialog->isVisible());

    // GM01 above puts the form sizes on offer. The click sets the count to 1 straight away.
    if (kind == QLatin1String("GMPRINTDLG"))
        dialog->RADIOBUTTON2->click();
    dialog->SINGLELINEEDIT1->setText(QStringLiteral("9"));
    if (escape)
        QTest::keyClick(dialog->SINGLELINEEDIT1, Qt::Key_Escape);
    else
        dialog->PUSHBUTTON3->click();
    QVERIFY(!dialog->isVisible());
    QCOMPARE(dialog->result(), 0);
    QCOMPARE(dialog->device().copyCount(), 1);
    QVERIFY(!dialog->LLAND);
    // The typed 9 is taken over by Print alone, so it is lost here. NCARDS keeps the opener's 4,
    // or the 1 set by the click on the small form.
    QCOMPARE(dialog->NCARDS, kind == QLatin1String("GMPRINTDLG") ? 1 : 4);
}

// Supplies the main function with a QApplication, which must exist before any widget is made.
QTEST_MAIN(TestStationeryDialogs)
#include "test_stationerydialogs.moc"
