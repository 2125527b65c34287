// The card editor's command table: every command the shell's toolbar and menu, the keys
// and the editor's context menus run in it by name, with the state its toolbar item
// shows. A new command is one row here and its handler.
#include "editor/EditorHost.h"
#include "editor/Velloras.h"
#include "tools/RichTextCommands.h"

namespace editor {

namespace {

using platform::gui::Command;

Command row(const char *name, int id, const char *label, const char *description, std::function<void()> handler)
{
    Command command;
    command.name = QString::fromLatin1(name);
    command.id = id;
    command.label = QString::fromLatin1(label);
    command.description = QString::fromLatin1(description);
    command.handler = std::move(handler);
    return command;
}

} // namespace

void VELLORAS::buildCommandTable()
{
    // A view-only copy shown as printed has no mode to switch to and nothing to save.
    const auto viewOnlyPreview = [this] { return viewOnly_ && mode_ == EditorMode::Preview; };

    // The mode entries: the button of the mode in force is the one of the four that
    // cannot be pressed.
    struct ModeRow
    {
        const char *name;
        int id;
        EditorMode mode;
        const char *label;
        const char *description;
        std::function<void()> enter;
    };
    const ModeRow modes[] = {
        {"EDITLAYOUT", IDT_EDITLAYOUT, EditorMode::Select, "Edit &Layout", "Select object", [this] { EDITLAYOUT(); }},
        {"EDITFORM", IDT_EDITFORM, EditorMode::Text, "Edit &Form", "Edit Text", [this] { EDITFORM(); }},
        {"EDITBACK", IDT_EDITBACK, EditorMode::Background, "Edit &Background", "Select background", [this] { EDITBACK(); }},
        {"FORMVIEW", IDT_FORMVIEW, EditorMode::Preview, "&Preview as printed", "Preview", [this] { FORMVIEW(); }},
    };
    for (const ModeRow &m : modes) {
        Command &command = commands_.add(row(m.name, m.id, m.label, m.description, m.enter));
        const EditorMode mode = m.mode;
        command.enabled = [this, mode, viewOnlyPreview] { return !viewOnlyPreview() && mode_ != mode; };
    }
    commands_.add(row("SAVE", IDT_SAVE, "&Save changes", "Save Changes", [this] { SAVE(); })).enabled =
        [viewOnlyPreview] { return !viewOnlyPreview(); };
    // Every mode prints.
    commands_.add(row("PRINTIT", IDT_PRINTIT, "&Print", "Print", [this] { PRINTIT(); }));
    commands_.add(row("SELECTPRAYER", IDT_SELECTPRAYER, "&Select a Prayer", "Select a Prayer", [this] { SELECTPRAYER(); }))
        .enabled = [this] { return LTEDIT(); };
    commands_.add(row("QUICKHELP", 0, "", "", [this] { QUICKHELP(); }));

    // The formatting commands the prayer manager has too, and the rich-text field's
    // other menu items.
    richText_->addRows(commands_);
    commands_.add(QStringLiteral("BGCOLOR"), [this] { BGCOLOR(); });
    commands_.add(QStringLiteral("BGCOLORCLEAR"), [this] { BGCOLORCLEAR(); });
    commands_.add(QStringLiteral("CLEAR"), [this] { CLEAR(); });

    // The context menus of the card (select and background mode) and of its objects.
    const std::pair<const char *, std::function<void()>> objectCommands[] = {
        {"ADDIMAGE", [this] { ADDIMAGE(); }},
        {"ADDTIMAGE", [this] { ADDTIMAGE(); }},
        {"ADDRTEXTFIELD", [this] { ADDRTEXTFIELD(); }},
        {"ADDDESC270", [this] { ADDDESC270(); }},
        {"ADDDESC90", [this] { ADDDESC90(); }},
        {"SETOVER", [this] { SETOVER(); }},
        {"SETUNDER", [this] { SETUNDER(); }},
        {"SELECTIMAGE", [this] { SELECTIMAGE(); }},
        {"SCANNEW", [this] { SCANNEW(); }},
        {"IMAGESTRETCH", [this] { IMAGESTRETCH(); }},
        {"IMAGEROTATE", [this] { IMAGEROTATE(); }},
        {"DESCEDIT", [this] { DESCEDIT(); }},
        {"NUMFONT", [this] { NUMFONT(); }},
        {"NUMBERLEFT", [this] { NUMBERLEFT(); }},
        {"NUMBERCENTER", [this] { NUMBERCENTER(); }},
        {"NUMBERRIGHT", [this] { NUMBERRIGHT(); }},
        {"DELETEOBJECT", [this] { DELETEOBJECT(); }},
        {"MOVETOBACK", [this] { MOVETOBACK(); }},
        {"MOVETOFRONT", [this] { MOVETOFRONT(); }},
    };
    for (const auto &[name, handler] : objectCommands)
        commands_.add(QString::fromLatin1(name), handler);
}

} // namespace editor
