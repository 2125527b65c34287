#include "printing/PrintJob.h"

#include "card/SheetFormat.h"
#include "printing/PrintRun.h"
#include "printing/PrinterSettings.h"
#include "platform/units/Units.h"
#include "printing/SheetRenderer.h"

#include <QCoreApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <QTransform>

#include <cmath>
#include <cstdlib>

namespace printing {

using card::PrintSettings;

platform::Hook<PrintingDeviceSetup> &printingDeviceHook()
{
    static platform::Hook<PrintingDeviceSetup> hook;
    return hook;
}

platform::Hook<LandscapeTurn> &landscapeTurnHook()
{
    static platform::Hook<LandscapeTurn> hook;
    return hook;
}

int cardsPerSheet(const QString &format) { return card::SheetFormat::of(format).cardsPerSheet(); }

int sheetsFor(int cards, const QString &format) { return card::SheetFormat::of(format).sheetsFor(cards); }

SheetPlacement placeSheet(const PrintRequest &request, const PrintSettings &settings, bool landscape,
                          const PrintPreferences &prefs)
{
    SheetPlacement p;
    const auto within = [](int value, int limit) { return value != 0 && std::abs(value) <= limit; };
    if (within(request.NSADJ, kMaxScalePercent))
        p.scale = 1.0 + request.NSADJ / 100.0;
    if (within(request.NHADJ, kMaxOffsetSteps))
        p.horizontal = request.NHADJ / 32.0;
    if (within(request.NVADJ, kMaxOffsetSteps))
        p.vertical = request.NVADJ / 32.0;

    // The 8 1/2 x 10 sheet is the format's sheet an inch shorter along its 11-inch side;
    // the format's own values stay for the next print.
    double height = settings[PrintSettings::kSheetHeight].toNumber();
    double width = settings[PrintSettings::kSheetWidth].toNumber();
    if (request.NFORM == 2) {
        if (landscape)
            width = 10;
        else
            height = 10;
    }
    if (prefs.LPSETSIZ) {
        const auto tenths = [](double inches) { return int(inches * 254); };
        p.paperSize = landscape ? std::pair(tenths(width), tenths(height)) : std::pair(tenths(height), tenths(width));
        return p;
    }
    // A sheet smaller than the printer's paper lies against one edge of the feed (or in
    // its middle); the output moves to where the sheet lies.
    if (landscape) {
        if (width > 0 && width < 11 && prefs.LRITEDGE)
            p.horizontal += 11 - width;
        if (height > 0 && height < 8.5) {
            if (!prefs.LPMFEDGE)
                p.vertical += (8.5 - height) / 2;
            else if (prefs.LRITEDGE)
                p.vertical += 8.5 - height;
        }
    } else {
        if (height > 0 && height < 11)
            p.vertical += 11 - height;
        if (!prefs.LPMFEDGE && width > 0 && width < 8.5)
            p.horizontal += (8.5 - width) / 2;
    }
    return p;
}

void _SETPAPERSIZE(QPrinter &device, int length, int width)
{
    const int legalShort = int(8.5 * 254);
    const int legalLong = 14 * 254;
    if ((length == legalLong && width == legalShort) || (length == legalShort && width == legalLong)) {
        device.setPageSize(QPageSize(QPageSize::Legal));
        return;
    }
    // A page size is given upright: width across the feed, length along it.
    device.setPageSize(QPageSize(QSizeF(width / 10.0, length / 10.0), QPageSize::Millimeter, QString(),
                                 QPageSize::ExactMatch));
}

QRect cardTarget(const PrintSettings &settings, int i, const SheetDevice &device, double scale, double horizontal,
                 double vertical, int shift)
{
    const double cardX = settings[2 * i - 1].toNumber();
    const double cardY = settings[2 * i].toNumber();
    const int x = int(cardX * device.dpiX) + int(horizontal * device.dpiX) + shift;
    const int y = int(cardY * device.dpiY) + int(vertical * device.dpiY);
    const int w = int((settings[PrintSettings::kCardWidth].toNumber() - 0.5) * device.dpiX * scale);
    const int h = int((settings[PrintSettings::kCardHeight].toNumber() - 0.5) * device.dpiY * scale);
    return QRect(x, device.height - (y + h), w, h);
}

namespace {

// The resolution the card's pictures are composed at for the device.
int pictureDpi(const QPrinter &device)
{
    const int dpi = device.resolution();
    return dpi > 0 ? dpi : platform::units::CardPixels::kPerInch;
}

} // namespace

PCPRINTER::PCPRINTER(const QString &name, QPrinter &device, const card::Card &card, const PrintSettings &settings,
                     const QString &format, double scale, int mode, double horizontal, double vertical)
    : device_(device),
      sheet_(std::make_unique<SheetRenderer>(card, settings, format, SheetPlacement{scale, horizontal, vertical, {}}, mode))
{
    device_.setDocName(name);
}

PCPRINTER::~PCPRINTER() = default;

bool PCPRINTER::IsValid() const { return printing::canPrint(device_); }

void PCPRINTER::Abort()
{
    if (!running_ || aborted_)
        return;
    aborted_ = true;
}

bool PCPRINTER::Start()
{
    if (running_)
        return false;
    failure_.clear();
    aborted_ = false;
    running_ = true;
    // A printer makes the copies itself; a PDF file gets one page per sheet.
    const int pages = device_.supportsMultipleCopies() ? 1 : std::max(1, device_.copyCount());
    // The card is composed once for the job, at the printer's resolution, and played
    // into every position of every sheet.
    sheet_->picture(pictureDpi(device_));
    // The format places its cards from the paper's edges. A device's own page margins
    // (a PDF file's default ones, a driver's unprintable border) would move the whole
    // sheet by their width, differently on every printer: the painter counts from the
    // paper's corner instead, and what a printer cannot reach it leaves white.
    device_.setFullPage(true);
    const bool done = runPrintJob(
        device_,
        [&](QPainter &painter) {
            for (int page = 0; page < pages; ++page) {
                if (page > 0 && !device_.newPage()) {
                    failure_ = QStringLiteral("The printer refused a new sheet.");
                    return false;
                }
                if (!PRINTEREXPOSE(painter))
                    return false;
            }
            // Cancel pressed while the last card was drawn still cancels.
            return !aborted_;
        },
        failure_);
    running_ = false;
    return done && !aborted_;
}

bool PCPRINTER::PRINTEREXPOSE(QPainter &painter)
{
    const QRect area = device_.pageLayout().fullRectPixels(device_.resolution());
    const SheetDevice sheet{device_.logicalDpiX(), device_.logicalDpiY(), area.width(), area.height()};
    // Cancel is heard between cards.
    const bool drawn = sheet_->drawSheet(painter, sheet, pictureDpi(device_), [this] {
        QCoreApplication::processEvents();
        return !aborted_;
    });
    if (!drawn && !aborted_)
        failure_ = sheet_->failure();
    return drawn;
}

} // namespace printing
