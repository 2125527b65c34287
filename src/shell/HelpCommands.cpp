// The shell's help and web commands: the help topics of the Help menu, and the web pages
// of the Help and Order Prayer Cards menus.
#include "shell/ShellWindow.h"
#include "shell/WebPages.h"

#include "platform/gui/Desktop.h"
#include "platform/runtime/MessageBox.h"

namespace shell {

const std::vector<WebPage> &webPages()
{
    // The product's own site, the stationery supplier's, the Kestrane product's, the
    // Quessel company's and the software company's.
    static const std::vector<WebPage> pages = {
        {"WEBFAQS", "https://www.vellorapro.com/vlr_faqs.html"},
        {"WEB1", "https://www.vellorapro.com/vlr_contact.html"},
        {"WEB2", "https://www.vellorapro.com/vlr_download.html"},
        {"WEB3", "https://www.vellorastationery.com/prayer_cards.html"},
        {"WEB4", "https://www.vellorastationery.com/funeralservice.html"},
        {"WEB5", "https://www.vellorastationery.com/laminating_pouches.html"},
        {"WEB6", "https://www.kestrane.com/prayer_cards.html"},
        {"WEB7", "https://www.vellorasoftware.com/"},
        {"WEB8", "https://www.quessel.com/"},
        {"WEB9", "https://www.quessel.com/sigline.cfm"},
        {"WEB10", "https://www.quessel.com/Portraits.cfm"},
        {"WEB11", "https://www.kestrane.com/download.html"},
    };
    return pages;
}

QString webPageAddress(const QString &command)
{
    for (const WebPage &page : webPages()) {
        if (command.compare(QLatin1String(page.command), Qt::CaseInsensitive) == 0)
            return QString::fromLatin1(page.address);
    }
    return QString();
}

QString webPageNotOpenedText(const QString &address)
{
    return QStringLiteral("No web browser could be started for this page. To see it, copy its address into your "
                          "web browser:\n\n%1").arg(address);
}

bool openWebPage(const QString &address)
{
    return platform::gui::openWebAddress(address, platform::gui::LinkKinds::WebOnly);
}

// A page that does not open (no browser on this computer) is not simply lost: the
// message shows its address, which the user can select and copy into a browser.
void STANDARDSHELLWINDOW::openWebPageOf(const QString &command)
{
    const QString address = webPageAddress(command);
    if (address.isEmpty() || openWebPage(address))
        return;
    platform::WARNINGBOX box(this, QStringLiteral("Web page not opened"), webPageNotOpenedText(address));
    box.SHOW();
    box.DESTROY();
}

void STANDARDSHELLWINDOW::MAINQUICKHELP() { showHelpTopic(QStringLiteral("Main Menu Overview")); }
void STANDARDSHELLWINDOW::HELPCONTENTS() { showHelpTopic(QStringLiteral("Contents")); }
void STANDARDSHELLWINDOW::HELPINDEX() { showHelpTopic(QStringLiteral("HelpIndex")); }
void STANDARDSHELLWINDOW::HELPUSINGHELP() { showHelpTopic(QStringLiteral("HelpOnHelp")); }

} // namespace shell
