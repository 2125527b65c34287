#pragma once
// The card print dialog "Print prayer cards" (count, sheet form, adjustments, printer
// set-up) and the cancel dialog "Printing . . ." shown while a job runs.
#include "printing/CardPrintHost.h"
#include "printing/PrintJob.h"
#include "platform/runtime/Hook.h"
#include "printing/StationeryDialogs.h"

#include <QDialog>
#include <QPointer>

#include <functional>
#include <optional>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPrinter;
class QPushButton;
class QRadioButton;

namespace printing {

// What the printer adjustments dialog answers when confirmed: the offsets (1/32 inch),
// the scale (percent), and whether they are to be kept with the format; the same answer
// the other stationery's print dialogs take.
using PrintAdjustment = StationeryAdjustment;
// Opens the adjustments dialog over the print dialog with its current values; nothing
// when cancelled. Without an opener the "&Adjustments" button is disabled.
using PrintAdjustOpener = StationeryAdjustOpener;
platform::Hook<PrintAdjustOpener> &printAdjustHook();
// The "Print adjustments" dialog (PrintAdjust.cpp), the opener the hook starts with.
PrintAdjustOpener programPrintAdjust();

class PCPRINTDLG : public QDialog
{
    Q_OBJECT
public:
    PCPRINTDLG(CardPrintHost &owner, QPrinter &device);

    // Read after the dialog closed with Print.
    int NFORM = 0;
    int NCARDS = 0;
    int NSADJ = 0;
    int NHADJ = 0;
    int NVADJ = 0;
    PrintRequest request() const { return {NCARDS, NFORM, NSADJ, NHADJ, NVADJ}; }

    QLineEdit *SINGLELINEEDIT1;
    QLabel *FIXEDTEXT1;
    QPushButton *PUSHBUTTON1; // &Print
    QPushButton *PUSHBUTTON2; // &Setup
    QPushButton *PUSHBUTTON3; // &Cancel
    QGroupBox *GROUPBOX1;
    QRadioButton *RADIOBUTTON1; // 8 1/2 x 11
    QRadioButton *RADIOBUTTON2; // 8 1/2 x 10
    QPushButton *PUSHBUTTON4;   // &Adjustments
    QRadioButton *RADIOBUTTON3; // 8 1/2 x 11, reverse side

private:
    void print();
    void setup();
    void adjust();

    CardPrintHost &owner_;
    QPrinter &device_;
};

class PRINTABORT : public QDialog
{
    Q_OBJECT
public:
    PRINTABORT(QWidget &owner, PCPRINTER &job);

    QLabel *FIXEDTEXT1;
    QPushButton *PUSHBUTTON1; // &Cancel

protected:
    // The job decides when the dialog goes; Escape cancels the job as the button does.
    void reject() override;

private:
    QPointer<PCPRINTER> job_;
};

} // namespace printing
