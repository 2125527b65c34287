#pragma once
// How the card editor tells the user of a table failure it cannot go on from: a
// warning box that says what could not be done. A damaged data file or a read-only data
// folder is told in plain words, with what the user can do about it; any other failure
// of a file with the file, its folder and what went wrong.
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

// The caption and text that tell of a failed table operation. consequence follows "so"
// in the text ("this card cannot be opened"); caption is the caption for failures other
// than the kinds data::tableFault knows and a file another workstation holds. A file
// that failed otherwise (gone from the folder, an upkeep journal that cannot be used) is
// named with its folder and what went wrong.
struct ErrorMessage
{
    QString caption;
    QString text;
};
ErrorMessage errorMessage(const platform::ERROR &error, const QString &caption, const QString &consequence);

// Shows that message in a warning box owned by owner.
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
