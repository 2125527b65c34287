/*
 * Plays one composed card picture into the card positions of a sheet. Each position's rectangle is
 * worked out unturned first. The half turn of the reverse side then goes to the painter when a
 * card is drawn, or to the rectangle when a caller asks where it lands, so both give the same
 * place.
 */
#include "printing/SheetRenderer.h"

#include "card/SheetFormat.h"
#include "render/CardRenderer.h"

#include <QPainter>
#include <QTransform>

namespace printing {

SheetRenderer::SheetRenderer(const card::Card &card, const card::PrintSettings &settings, const QString &format,
                             const SheetPlacement &placement, int form)
    : card_(card), settings_(settings), format_(format), placement_(placement), form_(form >= 2 ? form : 1)
{
}

int SheetRenderer::positions() const { return card::SheetFormat::of(format_, settings_).positions(); }

namespace {

// The reverse side of a sheet that goes through the printer turned round: the whole
// page half a turn about its centre.
QTransform halfTurn(const SheetDevice &device) { return QTransform(-1, 0, 0, -1, device.width, device.height); }

} // namespace

QRect SheetRenderer::unturned(int i, const SheetDevice &device) const
{
    // The reverse side of some sheets lies an inch to the right of the front.
    const bool shifted = form_ == 3 && card::SheetFormat::of(format_, settings_).shiftedOnReverse();
    return cardTarget(settings_, i, device, placement_.scale, placement_.horizontal, placement_.vertical,
                      shifted ? device.dpiX : 0);
}

bool SheetRenderer::turned() const
{
    return form_ == 3 && card::SheetFormat::of(format_, settings_).turnedOnReverse();
}

QRect SheetRenderer::cardRect(int i, const SheetDevice &device) const
{
    const QRect target = unturned(i, device);
    // On a device of 2550 by 3300 pixels, a card at (100, 200) sized 300 by 400 turns to (2150,
    // 2700) with the same size.
    return turned() ? halfTurn(device).mapRect(target) : target;
}

const CardPicture &SheetRenderer::picture(int dpi)
{
    if (pictureDpi_ != dpi) {
        render::CardRenderer renderer(card_, render::pictureCache());
        picture_ = cardPicture(renderer, dpi);
        pictureDpi_ = dpi;
    }
    return picture_;
}

bool SheetRenderer::drawSheet(QPainter &painter, const SheetDevice &device, int dpi,
                              const std::function<bool()> &keepGoing)
{
    // Cleared first, so after a false return an empty failure() means that keepGoing stopped the
    // sheet.
    failure_.clear();
    const CardPicture &card = picture(dpi);
    const int n = positions();
    const bool reverse = turned();
    for (int i = 1; i <= n; ++i) {
        if (keepGoing && !keepGoing())
            return false;
        const QRect target = unturned(i, device);
        if (card.frame().isEmpty() || target.isEmpty() || !painter.isActive()) {
            failure_ = QStringLiteral("Card %1 of the sheet could not be drawn, so the sheet was not printed "
                                      "as it should be.")
                           .arg(i);
            return false;
        }
        painter.save();
        // The turn is combined with the transform the painter already has. The target must
        // therefore be the unturned one: cardRect's would be turned twice and land back at the
        // front's place.
        if (reverse)
            painter.setWorldTransform(halfTurn(device), true);
        playCard(painter, card, target);
        painter.restore();
    }
    return true;
}

} // namespace printing
