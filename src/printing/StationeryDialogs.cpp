/*
 * Runs the print dialogs of the stationery from one dialog class and a table of kinds that supply
 * texts, sizes and control order. The constructor creates and places the controls, then takes the
 * count and the adjustments from the owner and settles the printing device. Pressing Print checks
 * the count, turns it into a number of sheets on that device and closes with 1; the printing
 * itself is left to the caller. Adjustments come through a hook and reach the owner's format only
 * when the user keeps them.
 */
#include "printing/StationeryDialogs.h"

#include "printing/PrinterSettings.h"
#include "platform/runtime/DialogUnits.h"
#include "platform/runtime/MessageBox.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>

#include <cmath>
#include <cstring>

namespace printing {

using card::PrintSettings;
using platform::dialogButton;
using platform::dialogUnits;

platform::Hook<StationeryAdjustOpener> &stationeryAdjustHook()
{
    // Built on the first call, so start-up code in another file can set the hook without depending
    // on the order of static construction.
    static platform::Hook<StationeryAdjustOpener> hook;
    return hook;
}

namespace {

// The kinds that use this list copy it on their first call, so they must not be asked for before
// this file's statics are constructed.
const std::vector<const char *> kButtonsFirst{"PUSHBUTTON1", "PUSHBUTTON2", "PUSHBUTTON3",
                                              "PUSHBUTTON4", "SINGLELINEEDIT1", "FIXEDTEXT1"};

} // namespace

const StationeryKind &folderKind()
{
    // A dialog holds only a reference to its kind, so the kind must outlive it; a function static
    // does.
    static const StationeryKind kind{"FOPRINTDLG", QStringLiteral("Print Folders"),
                                     QStringLiteral("Enter actual number of folders required"),
                                     QStringLiteral("folders"), 263, 132, 1, kButtonsFirst};
    return kind;
}

const StationeryKind &acknowledgmentKind()
{
    static const StationeryKind kind{"AKPRINTDLG", QStringLiteral("Print Acknowledgments"),
                                     QStringLiteral("Enter number of acknowledgment cards required:"),
                                     QStringLiteral("acknowledgment cards"), 263, 132, 2, kButtonsFirst};
    return kind;
}

const StationeryKind &programKind()
{
    // The prompt speaks of folders: a program is printed on a folder.
    static const StationeryKind kind{"PGPRINTDLG", QStringLiteral("Print Programs"),
                                     QStringLiteral("Enter actual number of folders required"),
                                     QStringLiteral("programs"), 262, 133, 1, kButtonsFirst};
    return kind;
}

const StationeryKind &registerBookKind()
{
    static const StationeryKind kind{"RBPRINTDLG", QStringLiteral("Print a register book page"),
                                     QStringLiteral("Enter number of  pages required:"),
                                     QStringLiteral("pages"), 262, 132, 1, kButtonsFirst};
    return kind;
}

const StationeryKind &calendarKind()
{
    // The count field is created first here, so Tab reaches it before the buttons. The height of
    // 111 units is below the 120 at which layOut switches to the closer button column.
    static const StationeryKind kind{
        "CAPRINTDLG", QStringLiteral("Print calendars"), QStringLiteral("Enter actual number of calendars required:"),
        QStringLiteral("calendars"), 263, 111, 1,
        {"SINGLELINEEDIT1", "FIXEDTEXT1", "PUSHBUTTON1", "PUSHBUTTON2", "PUSHBUTTON3", "PUSHBUTTON4"}};
    return kind;
}

const StationeryKind &bookmarkKind()
{
    // Five to a sheet when the format gives no usable number: 12 bookmarks then take 3 sheets.
    static const StationeryKind kind{
        "BKPRINTDLG", QStringLiteral("Print Bookmarks"), QStringLiteral("Enter number of bookmarks required"),
        QStringLiteral("bookmarks"), 263, 133, 5,
        {"PUSHBUTTON1", "PUSHBUTTON2", "PUSHBUTTON3", "SINGLELINEEDIT1", "FIXEDTEXT1", "PUSHBUTTON4"}};
    return kind;
}

const StationeryKind &graveMarkerKind()
{
    // GROUPBOX1 must stand before the radio buttons in this list, because create makes them its
    // children. The closing true turns on the choice of form size.
    static const StationeryKind kind{"GMPRINTDLG",
                                     QStringLiteral("Print Grave Markers"),
                                     QStringLiteral("Enter number of Grave Markers required"),
                                     QStringLiteral("grave markers"),
                                     263,
                                     132,
                                     2,
                                     {"PUSHBUTTON1", "PUSHBUTTON2", "PUSHBUTTON3", "PUSHBUTTON4", "SINGLELINEEDIT1",
                                      "FIXEDTEXT1", "GROUPBOX1", "RADIOBUTTON1", "RADIOBUTTON2", "RADIOBUTTON3"},
                                     true};
    return kind;
}

StationeryPrintDialog::StationeryPrintDialog(const StationeryKind &kind, StationeryOpener &owner, QPrinter *device)
    : QDialog(owner.window()), kind_(kind), OOWNERWIN(owner)
{
    setModal(true);
    setObjectName(QString::fromLatin1(kind.name));
    setWindowTitle(kind.caption);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    // Must come before layOut, which uses the four buttons, the count field and the prompt without
    // a check: the order of a kind has to name all six.
    for (const char *control : kind.order)
        create(control);
    layOut();

    NCARDS = owner.NCARDS();
    const PrintSettings &settings = owner.APRINTS();
    // The conversion to int drops a fraction, so a stored 2.7 is taken as 2.
    NSADJ = int(settings[PrintSettings::kAdjustScale].toNumber());
    NHADJ = int(settings[PrintSettings::kAdjustX].toNumber());
    NVADJ = int(settings[PrintSettings::kAdjustY].toNumber());

    // A window that has no device of its own to print on gets one for this print: a
    // missing device must not fail only when Print is pressed.
    if (!device) {
        own_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printing::useSharedPrinter(*own_);
    }
    // A device passed in stays the caller's and must outlive the dialog; one made here goes away
    // with own_.
    OPRNDEV = device ? device : own_.get();

    showCount();

    // For a kind without forms NFORM stays 0.
    if (kind.forms) {
        // Only the one grave-marker sheet comes in three form sizes.
        if (owner.SELECTEDFORMAT().trimmed() != QLatin1String("GM01")) {
            // Hidden, not deleted: print still reads RADIOBUTTON2, which stays unchecked here and
            // so leaves LLAND false.
            for (QWidget *w : std::initializer_list<QWidget *>{GROUPBOX1, RADIOBUTTON1, RADIOBUTTON2, RADIOBUTTON3})
                w->hide();
            NFORM = 1;
        } else {
            RADIOBUTTON1->setChecked(false);
            RADIOBUTTON2->setChecked(false);
            RADIOBUTTON3->setChecked(true);
            NFORM = 2;
        }
        // setChecked does not send clicked, so the count the owner offered stays in the field
        // until the user picks a form.
        for (QRadioButton *r : {RADIOBUTTON1, RADIOBUTTON2, RADIOBUTTON3})
            connect(r, &QRadioButton::clicked, this, &StationeryPrintDialog::formChosen);
    }

    PUSHBUTTON1->setDefault(true);
    // The hook is looked at once, as the dialog is built; setting it later does not enable the
    // button of an open dialog.
    PUSHBUTTON4->setEnabled(static_cast<bool>(stationeryAdjustHook()));
    connect(PUSHBUTTON1, &QPushButton::clicked, this, &StationeryPrintDialog::print);
    connect(PUSHBUTTON2, &QPushButton::clicked, this, &StationeryPrintDialog::setup);
    connect(PUSHBUTTON3, &QPushButton::clicked, this, &QDialog::reject);
    connect(PUSHBUTTON4, &QPushButton::clicked, this, &StationeryPrintDialog::adjust);
}

// Defined here because deleting own_ needs the full QPrinter type, which the header only declares.
StationeryPrintDialog::~StationeryPrintDialog() = default;

void StationeryPrintDialog::create(const char *control)
{
    // Compares the characters, not the pointers. A name in a kind's order must match one of the
    // branches below, since made is null until one does and is used at the end.
    auto is = [control](const char *name) { return std::strcmp(control, name) == 0; };
    QWidget *made = nullptr;
    if (is("PUSHBUTTON1"))
        made = PUSHBUTTON1 = dialogButton(this, QStringLiteral("&Print"), QRect());
    else if (is("PUSHBUTTON2"))
        made = PUSHBUTTON2 = dialogButton(this, QStringLiteral("&Setup"), QRect());
    else if (is("PUSHBUTTON3"))
        made = PUSHBUTTON3 = dialogButton(this, QStringLiteral("&Cancel"), QRect());
    else if (is("PUSHBUTTON4"))
        made = PUSHBUTTON4 = dialogButton(this, QStringLiteral("&Adjustments"), QRect());
    else if (is("SINGLELINEEDIT1")) {
        made = SINGLELINEEDIT1 = new QLineEdit(this);
        SINGLELINEEDIT1->setMaxLength(3);
        SINGLELINEEDIT1->setAlignment(Qt::AlignRight);
    } else if (is("FIXEDTEXT1")) {
        made = FIXEDTEXT1 = new QLabel(kind_.prompt, this);
    } else if (is("GROUPBOX1")) {
        made = GROUPBOX1 = new QGroupBox(QStringLiteral("Select form size"), this);
    } else if (is("RADIOBUTTON1")) {
        made = RADIOBUTTON1 = new QRadioButton(QStringLiteral("2 per 8 1/2''  x  11'' page (top and bottom)"), GROUPBOX1);
    } else if (is("RADIOBUTTON2")) {
        made = RADIOBUTTON2 = new QRadioButton(QStringLiteral("1 per  5 1/2''  x  8 1/2'' form"), GROUPBOX1);
    } else if (is("RADIOBUTTON3")) {
        made = RADIOBUTTON3 = new QRadioButton(QStringLiteral("1 per 8 1/2'' x 11'' page (top only)"), GROUPBOX1);
    }
    made->setObjectName(QString::fromLatin1(control));
}

void StationeryPrintDialog::layOut()
{
    // The buttons stand in a column at the right, the prompt and the count field in a
    // row near the bottom; the short calendar dialog draws its column closer together.
    const bool shortOne = kind_.unitsHigh < 120;
    // With a width of 263 units the column starts at 194; a button 54 wide ends at 248 and leaves
    // a margin of 15.
    const int column = kind_.unitsWide - 69;
    const int rowY = kind_.unitsHigh - 41;
    const int tops[4] = {shortOne ? 10 : 20, shortOne ? 32 : 48, shortOne ? 54 : 75, shortOne ? 76 : 103};
    QPushButton *buttons[4] = {PUSHBUTTON1, PUSHBUTTON2, PUSHBUTTON3, PUSHBUTTON4};
    for (int i = 0; i < 4; ++i)
        buttons[i]->setGeometry(dialogUnits(*this, column, tops[i], 54, i == 2 ? 13 : 12));
    SINGLELINEEDIT1->setGeometry(dialogUnits(*this, 158, rowY, 26, 12));
    FIXEDTEXT1->setGeometry(dialogUnits(*this, 10, rowY + 1, 146, 13));
    FIXEDTEXT1->setBuddy(SINGLELINEEDIT1);
    if (GROUPBOX1) {
        GROUPBOX1->setGeometry(dialogUnits(*this, 16, 8, 161, 64));
        // The y given is in the dialog's units, but a radio button is placed relative to its group
        // box, so the box's position is taken off. At y 22 in a box starting at 8, the button
        // stands about 14 units below the box's top.
        auto place = [this](QRadioButton *r, int y, int w) {
            r->setGeometry(dialogUnits(*this, 26, y, w, 11).translated(-GROUPBOX1->pos()));
            r->resize(r->size().expandedTo(r->sizeHint()));
        };
        place(RADIOBUTTON3, 22, 117);
        place(RADIOBUTTON1, 38, 148);
        place(RADIOBUTTON2, 53, 108);
        // right() and bottom() of a QRect name the last pixel inside it, hence the 1 added to get
        // a size. The box only grows, so long radio texts are not cut off.
        const QRect need = GROUPBOX1->childrenRect().adjusted(0, 0, 6, 4);
        GROUPBOX1->resize(GROUPBOX1->size().expandedTo(QSize(need.right() + 1, need.bottom() + 1)));
    }

    // A font wider than the one the dialog was drawn for: the prompt keeps its whole text,
    // and what stands to its right moves over rather than covering it.
    const int gap = dialogUnits(*this, 0, 0, 4, 4).width();
    FIXEDTEXT1->resize(std::max(FIXEDTEXT1->width(), FIXEDTEXT1->sizeHint().width()), FIXEDTEXT1->height());
    if (FIXEDTEXT1->geometry().right() + gap > SINGLELINEEDIT1->x())
        SINGLELINEEDIT1->move(FIXEDTEXT1->geometry().right() + gap, SINGLELINEEDIT1->y());
    int left = SINGLELINEEDIT1->geometry().right() + gap;
    // The box counts even for a format that hides it, because the constructor hides it only after
    // layOut has run.
    if (GROUPBOX1)
        left = std::max(left, GROUPBOX1->geometry().right() + gap);
    for (QPushButton *b : buttons) {
        b->resize(std::max(b->width(), b->sizeHint().width()), std::max(b->height(), b->sizeHint().height()));
        if (b->x() < left)
            b->move(left, b->y());
    }
    const QSize designed = dialogUnits(*this, 0, 0, kind_.unitsWide, kind_.unitsHigh).size();
    resize(designed);
    platform::fitToText(*this);
}

void StationeryPrintDialog::showCount()
{
    // Pads to three places, so 2 is shown as two spaces and a 2; print's pattern accepts the
    // spaces.
    SINGLELINEEDIT1->setText(QStringLiteral("%1").arg(NCARDS, 3));
}

void StationeryPrintDialog::print()
{
    // A count the user can check on the sheets: a whole number a sheet run can hold.
    // An empty or wrong field would otherwise print nothing and look like a print.
    static const QRegularExpression whole(QStringLiteral("^\\s*(\\d{1,3})\\s*$"));
    const QRegularExpressionMatch m = whole.match(SINGLELINEEDIT1->text());
    // 0 stands for no usable count: an empty field, "1a" and a typed 0 all lead to the same
    // warning, and the dialog stays open.
    const int items = m.hasMatch() ? m.captured(1).toInt() : 0;
    if (items < 1) {
        platform::WARNINGBOX(this, windowTitle(),
                             QStringLiteral("Enter the number of %1 as a whole number from 1 to 999.").arg(kind_.items))
            .SHOW();
        SINGLELINEEDIT1->setFocus();
        SINGLELINEEDIT1->selectAll();
        return;
    }
    // Asked before anything is changed, so a No returns to the open dialog with NCARDS and the
    // copy count as they were.
    if (!mayReplaceOutputFile(this, *OPRNDEV))
        return;
    NCARDS = items;
    // The format's own number of items a sheet, when it gives a sensible one, counts
    // before the kind's usual one.
    const double perSheet = OOWNERWIN.APRINTS()[PrintSettings::kCards].toNumber();
    const double divisor = perSheet > 0 && perSheet <= 10 ? perSheet : double(kind_.perSheet);
    // Rounded up so that a part sheet is still printed: 7 items at 2 a sheet give 3.5, so 4
    // sheets. The divisor is above 0 by the check before it or by the kind's own number.
    OPRNDEV->setCopyCount(int(std::ceil(NCARDS / divisor)));
    // forms is tested first because the other kinds have no RADIOBUTTON2 and its pointer is null
    // there.
    if (kind_.forms && RADIOBUTTON2->isChecked())
        LLAND = true;
    done(1);
}

// A choice confirmed here goes straight to the device, so cancelling the print dialog afterwards
// does not take it back.
void StationeryPrintDialog::setup() { openPrinterSetup(this, *OPRNDEV); }

bool takeAdjustment(const StationeryAdjustOpener &open, QWidget *owner, int &h, int &v, int &s,
                    PrintSettings &settings)
{
    if (!open)
        return false;
    const std::optional<StationeryAdjustment> a = open(owner, h, v, s);
    if (!a)
        return false;
    // Taken before LUPDT is looked at: an adjustment the user does not keep still changes the
    // caller's values for this print, while settings stays untouched.
    s = a->NADJS;
    h = a->NADJH;
    v = a->NADJV;
    if (!a->LUPDT)
        return false;
    settings[PrintSettings::kAdjustScale] = platform::Value(double(s));
    settings[PrintSettings::kAdjustX] = platform::Value(double(h));
    settings[PrintSettings::kAdjustY] = platform::Value(double(v));
    return true;
}

void StationeryPrintDialog::adjust()
{
    // APRINTS() hands over the owner's own settings, so the entries change there first and
    // UPFORMAT then stores them. A later Cancel of the print dialog does not undo this.
    if (takeAdjustment(stationeryAdjustHook().get(), this, NHADJ, NVADJ, NSADJ, OOWNERWIN.APRINTS()))
        OOWNERWIN.UPFORMAT();
}

void StationeryPrintDialog::formChosen()
{
    // The form numbers do not follow the button numbers: RADIOBUTTON2 is form 3 and RADIOBUTTON3
    // is form 2. Picking a form also replaces a typed count with what one such page holds, so a
    // typed 40 becomes 2 for the page printed top and bottom.
    if (RADIOBUTTON2->isChecked()) {
        NFORM = 3;
        NCARDS = 1;
    } else if (RADIOBUTTON3->isChecked()) {
        NFORM = 2;
        NCARDS = 1;
    } else if (RADIOBUTTON1->isChecked()) {
        NCARDS = 2;
        NFORM = 1;
    }
    showCount();
}

} // namespace printing
