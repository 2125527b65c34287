#pragma once
// How the card editor tells the user of a table failure it cannot go on from: a
// warning box that says what could not be done. A damaged data file or a read-only data
// folder is told in plain words, with what the user can do about it; any other failure
// with its description and file.
#include <QString>

class QWidget;

namespace platform {
class ERROR;
}
namespace platform::db {
class DBSERVER;
}

namespace editor {

// A warning box with the caption and text, owned by owner, shown until the user closes it.
void warn(QWidget *owner, const QString &caption, const QString &text);

// consequence follows "so" in the message ("this card cannot be opened"); caption is
// the caption of the box for failures other than a damaged or read-only file.
void reportError(QWidget *owner, const platform::ERROR &error,
                 const QString &caption = QStringLiteral("Layout table error"),
                 const QString &consequence = QStringLiteral("this cannot be done"));

// Throws the failure of a server whose table did not open, so that nothing is asked of
// a table that is not there.
void requireOpen(const platform::db::DBSERVER &server);

// Whether the server's table may only be read; if so, says that consequence follows
// from it (see data::readOnlyText) in a box owned by owner.
bool refuseReadOnly(QWidget *owner, platform::db::DBSERVER &server, const QString &caption, const QString &consequence);

} // namespace editor
