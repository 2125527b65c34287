#pragma once
// The print dialogs of the stationery besides prayer cards: folders, acknowledgment
// cards, programs, register book pages, calendars, bookmarks and grave markers. Each
// asks for the number of items, opens the printer set-up and the printer adjustments,
// and sets the number of sheets on its printing device. No window of the program opens
// them yet; a window printing one of these kinds creates one per print, shows it
// modally and reads NCARDS, NFORM, the adjustments, LLAND and the device's copy count
// after it closed with 1.
#include "card/PrintSettings.h"
#include "platform/runtime/Hook.h"
#include "printing/PrinterSetup.h"

#include <QDialog>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPrinter;
class QPushButton;
class QRadioButton;

namespace printing {

// What a window printing stationery answers to its print dialog.
class StationeryOpener
{
public:
    virtual ~StationeryOpener() = default;
    // The window the dialog stands over.
    virtual QWidget *window() = 0;
    // The number of items offered at first.
    virtual int NCARDS() const = 0;
    // Its format's Print settings: items per sheet and the adjustments.
    virtual card::PrintSettings &APRINTS() = 0;
    // Stores the adjustments of its Print settings with its format.
    virtual void UPFORMAT() = 0;
    // Its format's identifier; only the grave-marker dialog asks.
    virtual QString SELECTEDFORMAT() const { return QString(); }
};

// What the printer adjustments dialog answers when confirmed: the offsets (1/32 inch),
// the scale (percent), and whether they are to be kept with the format.
struct StationeryAdjustment
{
    int NADJH = 0;
    int NADJV = 0;
    int NADJS = 0;
    bool LUPDT = false;
};
// Opens the adjustments dialog over the print dialog with its current offsets and
// scale; nothing when cancelled. Without one the "&Adjustments" button is disabled.
using StationeryAdjustOpener =
    std::function<std::optional<StationeryAdjustment>(QWidget *owner, int h, int v, int s)>;
platform::Hook<StationeryAdjustOpener> &stationeryAdjustHook();
// The adjustments button of a print dialog: asks open (nothing without one) over owner
// with the offsets h, v and the scale s; on OK takes its answer into them and, when the
// user keeps them with the format, into the adjustment entries of settings. True when
// settings changed and are to be stored with the format.
bool takeAdjustment(const StationeryAdjustOpener &open, QWidget *owner, int &h, int &v, int &s,
                    card::PrintSettings &settings);

// How the members of the family differ.
struct StationeryKind
{
    const char *name;   // the class and its template
    QString caption;
    QString prompt;
    QString items;      // what the count counts, for the message on a wrong count
    int unitsWide;      // template size in dialog units
    int unitsHigh;
    int perSheet;       // items on one sheet when the format does not say
    // The controls' names in creation order, which is also the order Tab visits them.
    std::vector<const char *> order;
    bool forms = false; // the choice of form size of the grave markers
};

class StationeryPrintDialog : public QDialog
{
    Q_OBJECT
public:
    // device: the printing device to set up and count on; without one the dialog makes
    // one of its own, which device() hands out while the dialog lives.
    StationeryPrintDialog(const StationeryKind &kind, StationeryOpener &owner, QPrinter *device);
    ~StationeryPrintDialog() override;

    QPrinter &device() const { return *OPRNDEV; }

    // Read after the dialog closed with 1.
    int NFORM = 0;
    int NCARDS = 0;
    int NSADJ = 0;
    int NHADJ = 0;
    int NVADJ = 0;
    bool LLAND = false;

    QPushButton *PUSHBUTTON1 = nullptr; // &Print
    QPushButton *PUSHBUTTON2 = nullptr; // &Setup
    QPushButton *PUSHBUTTON3 = nullptr; // &Cancel
    QPushButton *PUSHBUTTON4 = nullptr; // &Adjustments
    QLineEdit *SINGLELINEEDIT1 = nullptr;
    QLabel *FIXEDTEXT1 = nullptr;
    // Grave markers only; none in the other members.
    QGroupBox *GROUPBOX1 = nullptr;
    QRadioButton *RADIOBUTTON1 = nullptr; // two per 8 1/2 x 11 page
    QRadioButton *RADIOBUTTON2 = nullptr; // one per 5 1/2 x 8 1/2 form
    QRadioButton *RADIOBUTTON3 = nullptr; // one per 8 1/2 x 11 page, top only

private:
    void create(const char *control);
    void layOut();
    void print();
    void setup();
    void adjust();
    void formChosen();
    void showCount();

    const StationeryKind &kind_;
    StationeryOpener &OOWNERWIN;
    std::unique_ptr<QPrinter> own_;
    QPrinter *OPRNDEV;
};

const StationeryKind &folderKind();
const StationeryKind &acknowledgmentKind();
const StationeryKind &programKind();
const StationeryKind &registerBookKind();
const StationeryKind &calendarKind();
const StationeryKind &bookmarkKind();
const StationeryKind &graveMarkerKind();

class FOPRINTDLG : public StationeryPrintDialog
{
public:
    FOPRINTDLG(StationeryOpener &owner, QPrinter *device = nullptr) : StationeryPrintDialog(folderKind(), owner, device) {}
};
class AKPRINTDLG : public StationeryPrintDialog
{
public:
    AKPRINTDLG(StationeryOpener &owner, QPrinter *device = nullptr)
        : StationeryPrintDialog(acknowledgmentKind(), owner, device)
    {
    }
};
class PGPRINTDLG : public StationeryPrintDialog
{
public:
    PGPRINTDLG(StationeryOpener &owner, QPrinter *device = nullptr) : StationeryPrintDialog(programKind(), owner, device) {}
};
class RBPRINTDLG : public StationeryPrintDialog
{
public:
    RBPRINTDLG(StationeryOpener &owner, QPrinter *device = nullptr)
        : StationeryPrintDialog(registerBookKind(), owner, device)
    {
    }
};
class CAPRINTDLG : public StationeryPrintDialog
{
public:
    CAPRINTDLG(StationeryOpener &owner, QPrinter *device = nullptr) : StationeryPrintDialog(calendarKind(), owner, device) {}
};
class BKPRINTDLG : public StationeryPrintDialog
{
public:
    BKPRINTDLG(StationeryOpener &owner, QPrinter *device = nullptr) : StationeryPrintDialog(bookmarkKind(), owner, device) {}
};
class GMPRINTDLG : public StationeryPrintDialog
{
public:
    GMPRINTDLG(StationeryOpener &owner, QPrinter *device = nullptr)
        : StationeryPrintDialog(graveMarkerKind(), owner, device)
    {
    }
};

} // namespace printing
