#pragma once
// The card's stored texts (Object descriptors, Font specifications) are fixed-width:
// every field lies at its columns, numbers right-aligned in them. These two helpers are
// how every column of them is read and written.
#include <QString>
#include <QStringView>

namespace card {

// A number column as the runtime reads one: leading blanks, an optional sign, digits up
// to the first other character; no digits read as 0. Held at a billion either way.
int readNumber(QStringView text);

// The text cut or padded with blanks to width characters.
QString fitted(const QString &text, int width);

} // namespace card
