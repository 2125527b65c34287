#pragma once
// The font state: the face, size, styles and colour of the text at the caret of the
// rich-text field being edited, and its paragraph alignment. The shell keeps one,
// shows it on its formatting toolbar and hands it to the card editor and the prayer
// windows; the rich-text fields report into it.
//
// The shell implements FontStateHost and installs itself at start (fontStateHostHook);
// the controls never include the shell. Without a host, reports go nowhere.
#include "platform/runtime/Hook.h"

#include <QColor>
#include <QString>

namespace objects {

struct FontState
{
    int NPTS = 0; // whole points, the fraction dropped
    bool LBOLD = false;
    bool LITALIC = false;
    bool LUNDERLINE = false;
    QString SFACE;
    int NRED = 0;
    int NGREEN = 0;
    int NBLUE = 0;
    int NALIGN = 0; // 1 left, 2 right, 3 centre, 4 justify; 0 none shown yet
    // The alignment item shown pressed in place of NALIGN's: the prayer manager's left,
    // centre and right press their own item and leave NALIGN to the text's next report,
    // which (a fresh state) clears this. 0: NALIGN's item.
    int alignmentShown = 0;

    // The colour as the components give it, each cut to 8 bits.
    QColor colour() const { return QColor(NRED & 0xFF, NGREEN & 0xFF, NBLUE & 0xFF); }
    void setColour(const QColor &c)
    {
        NRED = c.red();
        NGREEN = c.green();
        NBLUE = c.blue();
    }
    bool operator==(const FontState &) const = default;
};

class FontStateHost
{
public:
    virtual ~FontStateHost();
    // Stores the format a field reports, then shows it: the character format
    // (SETFONTINFO), then the alignment (SETALIGNMENT).
    virtual void reportFontState(const FontState &state) = 0;
};

platform::Hook<FontStateHost *> &fontStateHostHook();

} // namespace objects
