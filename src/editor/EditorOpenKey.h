#pragma once
// The Editor open key: a format identifier and one digit ("PC030"; "PC032" for entry 2
// of the recent selections).
#include <QString>

namespace editor {

struct EditorOpenKey
{
    QString format; // the key's first four characters, "PC01" when they are not of the "PC" family; empty when blank
    int digit = -1; // the fifth character's value (a non-digit gives 0); -1 when it is missing or blank

    static EditorOpenKey parse(const QString &key);
};

} // namespace editor
