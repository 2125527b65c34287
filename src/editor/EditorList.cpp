#include "editor/EditorList.h"

#include "card/SheetFormat.h"

#include "data/Layouts.h"
#include "editor/EditorHost.h"

#include <QTimer>

#include <algorithm>
#include <vector>

namespace editor {

namespace {

std::vector<VELLORAS *> &openEditors()
{
    static std::vector<VELLORAS *> editors;
    return editors;
}

} // namespace

void addOpenEditor(VELLORAS &editor) { openEditors().push_back(&editor); }

void removeOpenEditor(const VELLORAS &editor) { std::erase(openEditors(), &editor); }

VELLORAS *editorOfLayout(const VELLORAS &asking, const QString &format, const QString &layout)
{
    // Compared as the layout table finds a layout: trimmed, the name cut to its field.
    const QString foid = format.trimmed();
    const QString name = data::LAYOUTS::layoutName(layout).trimmed();
    for (VELLORAS *other : openEditors()) {
        if (other != &asking && &other->host() == &asking.host() && other->CFORMAT().trimmed() == foid
            && !other->CLAYOUT().trimmed().isEmpty() && data::LAYOUTS::layoutName(other->CLAYOUT()).trimmed() == name)
            return other;
    }
    return nullptr;
}

void reopenPicker(EditorHost &host, QObject *context, VELLORAS::SheetEntry entry, const QString &format)
{
    // After the editor is gone, not from inside its close: the new editor's picker runs a
    // modal loop of its own. Through the sheet command that opened the editor, on its own
    // format: the format of whichever editor opened last would offer the wrong sheet's
    // layouts.
    using SheetEntry = VELLORAS::SheetEntry;
    const QString key = format.trimmed();
    if (entry == SheetEntry::None) {
        switch (card::SheetFormat::of(key).sheet()) {
        case card::Sheet::FourUp: entry = SheetEntry::FourUp; break;
        case card::Sheet::SixUp: entry = SheetEntry::SixUp; break;
        case card::Sheet::EightUp: entry = SheetEntry::EightUp; break;
        case card::Sheet::None: break;
        }
    }
    EditorHost *shell = &host;
    QTimer::singleShot(0, context, [shell, entry, key] {
        switch (entry) {
        case SheetEntry::FourUp: shell->OPENVELLORAS4(key); break;
        case SheetEntry::SixUp: shell->OPENVELLORAS6(key); break;
        case SheetEntry::EightUp: shell->OPENVELLORAS8(key); break;
        case SheetEntry::EightUpOnTen: shell->OPENVELLORAS8A(key); break;
        case SheetEntry::None: break;
        }
    });
}

} // namespace editor
