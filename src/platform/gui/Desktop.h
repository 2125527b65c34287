#pragma once
// Web addresses handed to the desktop: the browser or mail program the user has chosen
// opens them. Only web pages and mail addresses ever leave the program this way, never
// a file or a program, whatever text a card or a prayer holds.
#include "platform/runtime/Hook.h"

#include <QString>
#include <QUrl>

#include <functional>

namespace platform::gui {

// The address a link's text opens: an http or https address as it is, a bare "www."
// address as http, a mailto address with its recipients, subject and body only (every
// other item, "attach", "cc", "bcc" or any header, is dropped); surrounding blanks do
// not count. An empty URL for anything else (a file, ftp, javascript, a program, plain
// words, an address with blanks in it, a mail address that is not a plain address).
QUrl webAddress(const QString &link);

// Opens a URL on the desktop; the default is QDesktopServices::openUrl. Tests put
// their own in place to see what would open.
using UrlOpener = std::function<bool(const QUrl &url)>;
platform::Hook<UrlOpener> &urlOpenerHook();

// What a caller lets open: a card's or a prayer's link may be a web page or a mail
// address; the program's own menus and help pages only ever open web pages.
enum class LinkKinds { WebOrMail, WebOnly };

// Opens the link's web address (webAddress) when it is of a kind allowed; false when it
// is none, is not allowed or the desktop could not open it. A failure is not the user's
// business beyond nothing opening.
bool openWebAddress(const QString &link, LinkKinds allowed = LinkKinds::WebOrMail);

} // namespace platform::gui
