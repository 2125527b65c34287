#pragma once
// Printing a card sheet: the values one print is made with, the printer job that plays
// the card into every card position of the sheet, and the print command's helpers.
// Positions are in device pixels of the whole paper: a card's origin is its lower left
// corner in inches from the paper's lower left corner, y upwards, on every device
// whatever margins it has.
#include "card/Card.h"
#include "card/PrintSettings.h"
#include "platform/runtime/Hook.h"
#include "printing/CardMetafile.h"
#include "printing/PrinterSettings.h"

#include <QObject>
#include <QPicture>
#include <QRect>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QPainter;
class QPrinter;

namespace printing {

class SheetRenderer;

// What the print dialog hands back on Print: cards asked for, the sheet form (1 8 1/2 x
// 11, 2 8 1/2 x 10, 3 8 1/2 x 11 on its reverse side), the scale adjustment in percent
// and the offsets in 1/32-inch steps (positive: right, up).
struct PrintRequest
{
    int NCARDS = 0;
    int NFORM = 1;
    int NSADJ = 0;
    int NHADJ = 0;
    int NVADJ = 0;
};

// How one print places its sheet: the card scale, the offsets in inches, and the paper
// size to give the printer (length along the feed, width; tenths of a millimetre) when
// the preferences say the printer takes the sheet's size rather than a shifted output.
struct SheetPlacement
{
    double scale = 1.0;
    double horizontal = 0;
    double vertical = 0;
    std::optional<std::pair<int, int>> paperSize;
};

// The offsets accepted on the print path, in 1/32-inch steps either way: two inches,
// so an offset stored in the format table beyond the adjustment dialog's range still
// applies.
inline constexpr int kMaxOffsetSteps = 64;
// The offsets the adjustment dialog offers and stores, in 1/32-inch steps either way.
inline constexpr int kMaxAdjustSteps = 32;
// The scale adjustment accepted, in percent either way.
inline constexpr int kMaxScalePercent = 20;

// Cards on one sheet of the format (card::SheetFormat).
int cardsPerSheet(const QString &format);
// The sheets needed for that many cards: ceil(cards / cards per sheet).
int sheetsFor(int cards, const QString &format);

// The scale, offsets and paper size of one print from the dialog's answer, the format's
// sheet (Print settings), the device's orientation and the preferences.
SheetPlacement placeSheet(const PrintRequest &request, const card::PrintSettings &settings, bool landscape,
                          const PrintPreferences &prefs);

// Gives the printer a paper size: length along the feed and width in tenths of a
// millimetre; 8 1/2 x 14 inches either way round is the legal size.
void _SETPAPERSIZE(QPrinter &device, int length, int width);

// Prepares the printing device of every print (the system's default printer); the
// printer set-up of the shell and tests (a PDF file) put theirs here.
using PrintingDeviceSetup = std::function<void(QPrinter &device)>;
platform::Hook<PrintingDeviceSetup> &printingDeviceHook();

// Which way the device's driver turns a portrait page to print landscape: 90, 270, or
// anything else when it does not say. Without an answer the preference stands.
using LandscapeTurn = std::function<int(const QPrinter &device)>;
platform::Hook<LandscapeTurn> &landscapeTurnHook();

// The device the cards are placed on: its resolutions and its printable area.
struct SheetDevice
{
    int dpiX = 0;
    int dpiY = 0;
    int width = 0;  // the paper, device pixels
    int height = 0;
};

// The rectangle of card position i (1-10) on the device: the origin moved by the
// offsets (x by the horizontal resolution, y by the vertical one) and by shift pixels
// to the right, the card (SUBW - 1/2) x (SUBH - 1/2) inches times the scale, growing
// right and up from its lower left corner.
QRect cardTarget(const card::PrintSettings &settings, int i, const SheetDevice &device, double scale,
                 double horizontal, double vertical, int shift = 0);

// The job that prints one card sheet, as many times as the device's copy count asks.
class PCPRINTER : public QObject
{
    Q_OBJECT
public:
    // The card of the given sheet format with its Print settings; mode: the sheet form
    // (1, 2 or 3; anything below 2 is 1).
    PCPRINTER(const QString &name, QPrinter &device, const card::Card &card, const card::PrintSettings &settings,
              const QString &format, double scale, int mode, double horizontal, double vertical);
    ~PCPRINTER() override;

    // The device can print: a printer of the system, or a PDF file named.
    bool IsValid() const;
    // Prints; true when every sheet was printed. False after Abort or a failure
    // (failure() says what); either leaves the file it prints to as it was (runPrintJob).
    bool Start();
    // Stops a running job at its next card; the job's Start then returns.
    void Abort();
    bool aborted() const { return aborted_; }
    QString failure() const { return failure_; }

private:
    bool PRINTEREXPOSE(QPainter &painter);

    QPrinter &device_;
    std::unique_ptr<SheetRenderer> sheet_;
    bool aborted_ = false;
    bool running_ = false;
    QString failure_;
};

} // namespace printing
