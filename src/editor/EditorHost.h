#pragma once
// What a card editor needs of the shell window that hosts it. The shell implements
// this; the editor never includes the shell.
#include "objects/FontStateHost.h"
#include "objects/ToolbarIds.h"
#include "platform/gui/CommandTable.h"

#include <QString>

namespace editor {

class VELLORAS;

// The shell toolbar's buttons the editor switches.
using enum objects::ToolbarCommandId;

class EditorHost
{
public:
    // One entry of the Recent selections.
    struct RecentSelection
    {
        QString format;
        QString name;
    };

    virtual ~EditorHost() = default;

    // Entry n (1 to 5) of the Recent selections, as the shell holds it.
    virtual RecentSelection recentSelection(int n) const = 0;
    // GETLAST5: rebuild the Recent selections (after a save, a rename or a deletion).
    virtual void GETLAST5() = 0;

    // The shell's toolbar: shown while editors are open; its mode buttons tell the mode.
    virtual void showToolbar() = 0;
    // What the editor's command rows say (enabled(), checked()) has changed: its mode,
    // its view-only state, a dialog it holds open. The toolbar shows the rows of the
    // window in front, which is this editor unless another has come forward since.
    virtual void commandStateChanged(const platform::gui::CommandTable &commands) = 0;
    // The toolbar's font-name and font-size boxes.
    virtual void setFontBoxesEnabled(bool enabled) = 0;
    // The status bar's permanent text (the mode line; " " when an editor closes).
    virtual void setStatusText(const QString &text) = 0;
    // The status bar's message: the selected object's position and size while the user
    // places it. The permanent text stays and shows again when the message goes.
    virtual void setMessageText(const QString &text) = 0;

    // The toolbar's font state, which the rich-text fields and the font commands share,
    // and showing it on the formatting toolbar.
    virtual objects::FontState &fontState() = 0;
    virtual void SETFONTINFO() = 0;
    virtual void SETALIGNMENT() = 0;

    // OACTIVE: the editor was activated and is now the child the shell's toolbar and
    // font commands serve.
    virtual void setActiveEditor(VELLORAS *editor) = 0;
    // REMOVECHILD: the editor is going away; forget it (the shell hides the toolbar when
    // no child is left).
    virtual void REMOVECHILD(VELLORAS *editor) = 0;
    // The shell's LQUITING: it is closing every window to end the program.
    virtual bool isQuitting() const = 0;
    // The sheet commands, which an editor opened from a sheet selection calls when it
    // closes to offer the picker again; key is the format identifier alone.
    virtual void OPENVELLORAS4(const QString &key) = 0;
    virtual void OPENVELLORAS6(const QString &key) = 0;
    virtual void OPENVELLORAS8(const QString &key) = 0;
    // The 8-up sheet of 8 1/2 x 10 inches (sets the shell's L8X10).
    virtual void OPENVELLORAS8A(const QString &key) = 0;

    // Shows a topic of the program's help ("Select Mode", ...).
    virtual void showHelpTopic(const QString &topic) = 0;
};

} // namespace editor
