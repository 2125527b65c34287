#include "platform/gui/Desktop.h"

#include <QDesktopServices>

namespace platform::gui {

QUrl webAddress(const QString &link)
{
    const QString text = link.trimmed();
    if (text.isEmpty() || text.contains(QLatin1Char(' ')) || text.contains(QLatin1Char('\t'))
        || text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r')))
        return QUrl();
    QString address = text;
    if (address.startsWith(QLatin1String("www."), Qt::CaseInsensitive))
        address = QStringLiteral("http://") + address;
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid())
        return QUrl();
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        return url.host().isEmpty() ? QUrl() : url;
    if (scheme == QLatin1String("mailto"))
        return url.path().isEmpty() ? QUrl() : url;
    return QUrl();
}

platform::Hook<UrlOpener> &urlOpenerHook()
{
    static platform::Hook<UrlOpener> hook{UrlOpener([](const QUrl &url) { return QDesktopServices::openUrl(url); })};
    return hook;
}

bool openWebAddress(const QString &link, LinkKinds allowed)
{
    const QUrl url = webAddress(link);
    if (url.isEmpty())
        return false;
    if (allowed == LinkKinds::WebOnly && url.scheme().compare(QLatin1String("mailto"), Qt::CaseInsensitive) == 0)
        return false;
    const UrlOpener &open = urlOpenerHook().get();
    return open && open(url);
}

} // namespace platform::gui
