#include "printing/PrintDialogs.h"

#include "card/SheetFormat.h"
#include "platform/runtime/MessageBox.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace printing {

using card::PrintSettings;

platform::Hook<PrintAdjustOpener> &printAdjustHook()
{
    // The program's own dialog unless a test puts another opener in its place.
    static platform::Hook<PrintAdjustOpener> hook(programPrintAdjust());
    return hook;
}

PCPRINTDLG::PCPRINTDLG(CardPrintHost &owner, QPrinter &device)
    : QDialog(&owner.printWindow()), owner_(owner), device_(device)
{
    setWindowTitle(QStringLiteral("Print prayer cards"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);

    SINGLELINEEDIT1 = new QLineEdit(this);
    SINGLELINEEDIT1->setObjectName(QStringLiteral("SINGLELINEEDIT1"));
    SINGLELINEEDIT1->setMaxLength(3);
    SINGLELINEEDIT1->setAlignment(Qt::AlignRight);
    SINGLELINEEDIT1->setFixedWidth(SINGLELINEEDIT1->fontMetrics().horizontalAdvance(QStringLiteral("0000")) + 12);
    FIXEDTEXT1 = new QLabel(QStringLiteral("Enter actual number of cards required"), this);
    QFont underlined = FIXEDTEXT1->font();
    underlined.setUnderline(true);
    FIXEDTEXT1->setFont(underlined);
    FIXEDTEXT1->setBuddy(SINGLELINEEDIT1);
    PUSHBUTTON1 = new QPushButton(QStringLiteral("&Print"), this);
    PUSHBUTTON2 = new QPushButton(QStringLiteral("&Setup"), this);
    PUSHBUTTON3 = new QPushButton(QStringLiteral("&Cancel"), this);
    GROUPBOX1 = new QGroupBox(QStringLiteral("Print using form size"), this);
    RADIOBUTTON1 = new QRadioButton(QStringLiteral("8 1/2''  x  11''"), GROUPBOX1);
    RADIOBUTTON2 = new QRadioButton(QStringLiteral("8 1/2''  x  10''"), GROUPBOX1);
    PUSHBUTTON4 = new QPushButton(QStringLiteral("&Adjustments"), this);
    RADIOBUTTON3 = new QRadioButton(QStringLiteral("8 1/2'' x 11'' (use reverse side)"), GROUPBOX1);
    PUSHBUTTON1->setDefault(true);
    PUSHBUTTON1->setAutoDefault(true);

    auto *forms = new QVBoxLayout(GROUPBOX1);
    forms->addWidget(RADIOBUTTON2);
    forms->addWidget(RADIOBUTTON1);
    forms->addWidget(RADIOBUTTON3);
    auto *count = new QHBoxLayout;
    count->addWidget(FIXEDTEXT1);
    count->addWidget(SINGLELINEEDIT1);
    auto *left = new QVBoxLayout;
    left->addWidget(GROUPBOX1);
    left->addLayout(count);
    auto *buttons = new QVBoxLayout;
    for (QPushButton *b : {PUSHBUTTON1, PUSHBUTTON2, PUSHBUTTON3, PUSHBUTTON4})
        buttons->addWidget(b);
    buttons->addStretch();
    auto *all = new QHBoxLayout(this);
    all->addLayout(left);
    all->addSpacing(12);
    all->addLayout(buttons);

    NCARDS = owner.cardsToPrint();
    NSADJ = int(owner.printSettings()[PrintSettings::kAdjustScale].toNumber());
    NHADJ = int(owner.printSettings()[PrintSettings::kAdjustX].toNumber());
    NVADJ = int(owner.printSettings()[PrintSettings::kAdjustY].toNumber());

    // The form offered is the sheet of the card being printed: the 8 1/2 x 10 sheet only
    // for an 8-up card opened for that sheet (or, opened some other way, when that was
    // the 8-up sheet chosen last). The four-up sheet is 8 1/2 x 11 whatever 8-up sheet
    // was chosen meanwhile; the six-up sheet only comes on 8 1/2 x 11, front side.
    const bool tenInch = owner.offersTenInchSheet();
    RADIOBUTTON2->setChecked(tenInch);
    RADIOBUTTON1->setChecked(!tenInch);
    if (card::SheetFormat::of(owner.printFormat()).letterFrontOnly()) {
        RADIOBUTTON1->setChecked(true);
        RADIOBUTTON2->setEnabled(false);
        RADIOBUTTON3->setEnabled(false);
    }
    SINGLELINEEDIT1->setText(QStringLiteral("%1").arg(NCARDS, 3));
    PUSHBUTTON4->setEnabled(static_cast<bool>(printAdjustHook()));

    connect(PUSHBUTTON1, &QPushButton::clicked, this, &PCPRINTDLG::print);
    connect(PUSHBUTTON2, &QPushButton::clicked, this, &PCPRINTDLG::setup);
    connect(PUSHBUTTON3, &QPushButton::clicked, this, &QDialog::reject);
    connect(PUSHBUTTON4, &QPushButton::clicked, this, &PCPRINTDLG::adjust);
}

void PCPRINTDLG::print()
{
    // A count the user can check on the sheets: a whole number a sheet run can hold. A
    // letter typed after the number ("12x") is a slip of the finger: the number counts.
    static const QRegularExpression whole(QStringLiteral("^\\s*(\\d{1,3})\\s*\\p{L}*\\s*$"));
    const QRegularExpressionMatch m = whole.match(SINGLELINEEDIT1->text());
    const int cards = m.hasMatch() ? m.captured(1).toInt() : 0;
    if (cards < 1 || cards > 999) {
        platform::WARNINGBOX(this, windowTitle(),
                             QStringLiteral("Enter the number of cards as a whole number from 1 to 999."))
            .SHOW();
        SINGLELINEEDIT1->setFocus();
        SINGLELINEEDIT1->selectAll();
        return;
    }
    if (!mayReplaceOutputFile(this, device_))
        return;
    NCARDS = cards;
    device_.setCopyCount(sheetsFor(NCARDS, owner_.printFormat()));
    NFORM = RADIOBUTTON1->isChecked() ? 1 : RADIOBUTTON3->isChecked() ? 3 : 2;
    done(1);
}

void PCPRINTDLG::setup() { openPrinterSetup(this, device_); }

void PCPRINTDLG::adjust()
{
    // The format table keeps adjustments the user keeps for the next print (the
    // editor's UPFORMAT).
    card::PrintSettings settings = owner_.printSettings();
    const bool keep = takeAdjustment(printAdjustHook().get(), this, NHADJ, NVADJ, NSADJ, settings);
    owner_.setPrintSettings(settings);
    if (keep)
        owner_.keepAdjustments();
}

PRINTABORT::PRINTABORT(QWidget &owner, PCPRINTER &job) : QDialog(&owner), job_(&job)
{
    setWindowTitle(QStringLiteral("Printing . . ."));
    // No close box: the job ends the dialog, or the user through Cancel.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    // The editor and its shell take no input while the job draws from the editor.
    setWindowModality(Qt::WindowModal);
    FIXEDTEXT1 = new QLabel(QStringLiteral("Print job in progress . ."), this);
    PUSHBUTTON1 = new QPushButton(QStringLiteral("&Cancel"), this);
    PUSHBUTTON1->setDefault(true);
    auto *row = new QHBoxLayout(this);
    row->addWidget(FIXEDTEXT1);
    row->addSpacing(12);
    row->addWidget(PUSHBUTTON1);
    connect(PUSHBUTTON1, &QPushButton::clicked, this, &PRINTABORT::reject);
}

void PRINTABORT::reject()
{
    // The editor's job reference stays until the job has returned: the print command
    // clears it then, so the editor cannot be closed under a job still drawing from it.
    if (job_)
        job_->Abort();
    hide();
}

} // namespace printing
