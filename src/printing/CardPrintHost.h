#pragma once
// What the card print dialogs need of the window whose card they print. The card editor
// implements it; printing never includes the editor.
#include "card/PrintSettings.h"

#include <QString>

class QWidget;

namespace printing {

class CardPrintHost
{
public:
    virtual ~CardPrintHost() = default;

    // The window the print dialogs open over.
    virtual QWidget &printWindow() = 0;
    // The sheet format of the card (its id in formats.dbf) and its Print settings.
    virtual QString printFormat() const = 0;
    virtual const card::PrintSettings &printSettings() const = 0;
    // Takes adjustments the user set for this card's prints.
    virtual void setPrintSettings(const card::PrintSettings &settings) = 0;
    // The number of cards the print dialog offers.
    virtual int cardsToPrint() const = 0;
    // Whether the print dialog offers the 8 1/2 x 10 sheet first.
    virtual bool offersTenInchSheet() const = 0;
    // Keeps the card's adjustments with its format for the next prints.
    virtual void keepAdjustments() = 0;
};

} // namespace printing
