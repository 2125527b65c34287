#pragma once
// Text on disk (table fields, memo files, RTF) is Windows-1252; text in memory is
// QString. Every conversion between the two goes through here.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace platform {

QString fromCp1252(QByteArrayView bytes);
// Characters Windows-1252 cannot hold become '?'.
QByteArray toCp1252(QStringView text);
// The characters of the text that Windows-1252 cannot hold, each once, in the order
// they first appear (a character beyond the 16-bit range as its two halves together);
// empty when the whole text can be stored as it is.
QString notInCp1252(QStringView text);

} // namespace platform
