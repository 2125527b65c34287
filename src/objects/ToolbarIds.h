#pragma once
// The command ids of the shell's toolbar buttons (and of the font dialog, a toolbar
// command without a button). The shell builds its toolbar with them; the card editor's
// and the prayer manager's command rows carry them, and the shell shows each button as
// the active window's row of its id says.
// They live here, below all three, so each names the same button the same way.

namespace objects {

enum ToolbarCommandId : int {
    IDT_OPENQUICKHELP = 13109,
    IDT_SELECTFONT = 13110,
    IDT_TEXTLEFT = 13111,
    IDT_TEXTCENTER = 13112,
    IDT_TEXTRIGHT = 13113,
    IDT_TEXTJUSTIFY = 13114,
    IDT_SAVE = 13115,         // "Save Changes"
    IDT_PRINTIT = 13117,      // "Print"
    IDT_SELECTPRAYER = 13119, // the card editor's prayer picker
    IDT_EDITLAYOUT = 13121,   // the card editor's select mode
    IDT_EDITFORM = 13122,     // text mode
    IDT_FORMVIEW = 13123,     // preview mode
    IDT_EDITBACK = 13124,     // background mode
    IDT_FONTBOLD = 13130,
    IDT_FONTITALIC = 13131,
    IDT_FONTUNDERLINE = 13132,
    IDT_FONTCOLOR = 13133,
};

} // namespace objects
