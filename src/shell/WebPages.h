#pragma once
// The web pages the shell's menu opens in the user's browser: one table of command
// names and addresses, and the one way they are opened.
#include <QString>

#include <vector>

namespace shell {

struct WebPage
{
    const char *command; // the shell's command: "WEBFAQS", "WEB1" .. "WEB11"
    const char *address;
};
const std::vector<WebPage> &webPages();
// The address of a command's page; empty for a name that is none.
QString webPageAddress(const QString &command);

// Hands an http or https address to the desktop (platform::gui::urlOpenerHook); any
// other address, or text that is none, is never opened. True when the desktop took it.
// The menu's web commands tell the user when it did not, with webPageNotOpenedText.
bool openWebPage(const QString &address);
// The message of a page the desktop did not open: it holds the address to copy.
QString webPageNotOpenedText(const QString &address);

} // namespace shell
