#include "editor/LayoutLoading.h"

#include "data/Formats.h"
#include "data/Layouts.h"
#include "data/TableFaults.h"
#include "editor/CardObjects.h"
#include "editor/EditorErrors.h"
#include "editor/Velloras.h"
#include "platform/runtime/Settings.h"

#include <QDir>

namespace editor {

std::optional<QSize> readCardSize(const QString &format)
{
    data::InUseWatch watch;
    data::FORMATS formats;
    // Held by another workstation the table is not without the format: that is told.
    if (watch.refused(formats))
        throw watch.failure(formats);
    std::optional<QSize> size;
    if (formats.isOpen() && formats.locateFormat(format))
        size = QSize(int(formats.SWID().toNumber()), int(formats.SHIG().toNumber()));
    formats.CLOSE();
    return size;
}

bool tableReadOnly(const VELLORAS &editor)
{
    data::LAYOUTS *layouts = editor.OLSV();
    return layouts && layouts->isOpen() && layouts->area().table().isReadOnly();
}

void tellUnshownPictures(VELLORAS &editor)
{
    const std::vector<UnshownPicture> unshown = unshownPictures(editor);
    if (unshown.empty())
        return;
    // Shown blank, the card would look and print like another card without a word.
    QString list;
    for (const UnshownPicture &p : unshown)
        list += QStringLiteral("\n    %1  (%2)").arg(p.name, p.found ? QStringLiteral("cannot be read") : QStringLiteral("not found"));
    warn(&editor, QStringLiteral("Pictures missing"),
         QStringLiteral("The card \"%1\" uses pictures that cannot be shown, so it is shown without them "
                        "and would print without them:\n%2\n\nPut the pictures back where they were, or "
                        "into the folder \"assets\" in the data folder %3, and open the card again. The "
                        "card keeps their names: saving it does not lose them.")
             .arg(editor.CLAYOUT().trimmed(), list, QDir::toNativeSeparators(platform::GetDefault())));
}

} // namespace editor
