// The card beneath a frame: every object of the card drawn in the card's layer order,
// as the printed card has it, so the frame's key-coloured pixels show what lies there.
#include "card/ObjectDescriptor.h"
#include "objects/AControl.h"
#include "objects/CardHost.h"
#include "objects/ImageDrawing.h"
#include "objects/KivPaintLib.h"
#include "objects/TControl.h"
#include "platform/runtime/Files.h"

#include <QPainter>

namespace objects {

void TCONTROL::EXPOSEIT(QPainter &painter)
{
    if (!own_)
        return;
    drawCardPictures(*own_, painter, {.except = this});
    drawCardTexts(*own_, painter);
}

void drawCardPictures(CardHost &host, QPainter &painter, const CardPictures &which)
{
    const int T = host.NTOPY();

    // Pictures: beneath the background, the background, on top of it, then the rest;
    // within a layer the back-most slot first.
    for (const QChar pass : which.layers) {
        for (int row = CardHost::kSlotCount; row >= 1; --row) {
            ObjectControl *control = host.slotControl(row);
            auto *plain = dynamic_cast<ACONTROL *>(control);
            auto *frame = dynamic_cast<TCONTROL *>(control);
            if (!plain && !(frame && which.framesToo))
                continue;
            const card::ObjectDescriptor descriptor(host.slotDescriptor(row));
            if (descriptor.layerLetter() != pass)
                continue;
            const QString file = control->content().trimmed();
            if (!platform::File(file))
                continue;
            painter.setRenderHint(QPainter::SmoothPixmapTransform, false);

            const QRect g = control->widget()->geometry();
            const int X = g.x(), W = g.width(), H = g.height();
            const int Y = T - (g.y() + H);
            const int top = T - Y - H;
            const bool fits = descriptor.fits();
            const bool framed = descriptor.isFrame();
            const int rotation = descriptor.rotation();
            // A fitted picture of no size draws nothing at all.
            const int zW = fits ? GETZOOMWIDTH(control) : 0;
            const int zH = fits ? GETZOOMHEIGHT(control) : 0;
            if (fits && (zW <= 0 || zH <= 0))
                continue;

            if (pass == QLatin1Char('B')) {
                if (fits)
                    _STRETCHDIBA(painter, X + 1, top + 1, zW, zH + 1, file, rotation);
                else
                    _STRETCHDIBA(painter, X + 1, top + 1, W, H + 1, file, rotation);
            } else if (framed) {
                // Another frame shows as its keyed picture; this one never draws itself.
                if (control == which.except)
                    continue;
                if (fits)
                    _STRETCHDIBT(painter, X + 1, top - 2, zW, zH + 1, file, rotation);
                else
                    _STRETCHDIBT(painter, X + 1, top - 2, W, H + 1, file, rotation);
            } else if (plain) {
                // A plain picture is drawn as its image object holds it, already turned.
                KIVPAINTLIB *image = plain->IMAGE();
                image->USEGDI(false);
                if (fits)
                    image->STRETCHDRAWDC(painter, X + 2, top, zW, zH);
                else
                    image->STRETCHDRAWDC(painter, X + 2, top, W - 2, H - 2);
                image->USEGDI(true);
            }
        }
    }
}

void drawCardTexts(CardHost &host, QPainter &painter)
{
    // Text on top of every picture: rotatable text from the back, rich text from the front.
    for (int row = CardHost::kSlotCount; row >= 1; --row) {
        ObjectControl *control = host.slotControl(row);
        if (control && control->controlKind() == ObjectControl::Kind::RotatableText) {
            painter.save();
            host.METADESC(*control, row, painter);
            painter.restore();
        }
    }
    for (int row = 1; row <= CardHost::kSlotCount; ++row) {
        ObjectControl *control = host.slotControl(row);
        if (control && control->controlKind() == ObjectControl::Kind::RichText) {
            painter.save();
            host.METARICH(*control, row, painter);
            painter.restore();
        }
    }
}

} // namespace objects
