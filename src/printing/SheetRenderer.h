#pragma once
// One sheet of cards drawn from the card alone: the card's picture, composed once for
// the device, placed at every card position the format's Print settings give, moved
// and scaled as the print request asks and turned for the reverse side. The print job
// draws its sheets through it; nothing of it needs a window.
#include "card/Card.h"
#include "card/PrintSettings.h"
#include "printing/CardMetafile.h"
#include "printing/PrintJob.h"

#include <QRect>
#include <QString>

#include <functional>
#include <optional>

class QPainter;

namespace printing {

class SheetRenderer
{
public:
    // The card of the sheet format (its id in formats.dbf) with the format's Print
    // settings; the placement of the print (placeSheet) and its sheet form (1 8 1/2 x 11,
    // 2 8 1/2 x 10, 3 8 1/2 x 11 on its reverse side; anything below 2 is 1).
    SheetRenderer(const card::Card &card, const card::PrintSettings &settings, const QString &format,
                  const SheetPlacement &placement, int form);

    // The card positions of one sheet.
    int positions() const;
    // Where card position i (1 to positions()) lands on the device, in device pixels of
    // the whole paper, after the turn of the reverse side.
    QRect cardRect(int i, const SheetDevice &device) const;

    // The card picture for a device of dpi dots per inch: composed on the first call for
    // that resolution and kept, so every position and every sheet plays the same one.
    const CardPicture &picture(int dpi);

    // Draws one sheet with the painter (device pixels of the whole paper, the painter's
    // origin at the paper's corner), the card composed for dpi. keepGoing, when given, is
    // asked before each card: false stops the sheet (false returned, no failure). False
    // with failure() set when a card cannot be drawn.
    bool drawSheet(QPainter &painter, const SheetDevice &device, int dpi,
                   const std::function<bool()> &keepGoing = {});
    QString failure() const { return failure_; }

private:
    // Card position i's rectangle before the reverse side's turn.
    QRect unturned(int i, const SheetDevice &device) const;
    bool turned() const;

    card::Card card_;
    card::PrintSettings settings_;
    QString format_;
    SheetPlacement placement_;
    int form_;
    std::optional<int> pictureDpi_;
    CardPicture picture_;
    QString failure_;
};

} // namespace printing
