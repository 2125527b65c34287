#include "editor/EditorOpenKey.h"

#include "card/FixedText.h"
#include "card/SheetFormat.h"

namespace editor {

EditorOpenKey EditorOpenKey::parse(const QString &key)
{
    EditorOpenKey k;
    const QString four = key.left(4);
    if (!four.trimmed().isEmpty()) {
        k.format = four;
        if (!card::SheetFormat::inCardFamily(four))
            k.format = card::SheetFormat::defaultId();
    }
    if (key.size() >= 5 && key.at(4) != QLatin1Char(' '))
        k.digit = card::readNumber(QStringView(key).mid(4, 1));
    return k;
}

} // namespace editor
