#include "platform/gui/Desktop.h"

#include <QDesktopServices>
#include <QRegularExpression>

namespace platform::gui {

namespace {

// One mail address as a card may carry it: no blanks, no characters that would start a
// query, a fragment or a second header once the address is handed on.
bool plainMailAddress(const QString &address)
{
    static const QRegularExpression form(
        QStringLiteral("^[\\p{L}\\p{N}.!$'*+/=^_`{|}~-]+@[\\p{L}\\p{N}](?:[\\p{L}\\p{N}.-]*[\\p{L}\\p{N}])?$"),
        QRegularExpression::UseUnicodePropertiesOption);
    return form.match(address).hasMatch();
}

// Text of a query value without control characters; line breaks stay where keep says.
QString withoutControls(const QString &text, bool keepLineBreaks)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (keepLineBreaks && (c == QLatin1Char('\r') || c == QLatin1Char('\n') || c == QLatin1Char('\t')))
            out += c;
        else if (c.category() == QChar::Other_Control)
            out += QLatin1Char(' ');
        else
            out += c;
    }
    return out;
}

// A mail address is handed on with its recipients, subject and body only. Mail programs
// honour further items ("attach", "cc", "bcc", headers of any name), and a card's or a
// prayer's text must not make one attach a file or copy the mail elsewhere unseen. Item
// names count as the mail program reads them, percent-decoded and in any letter case;
// the kept values are encoded afresh, so nothing inside them can start another item.
QUrl mailAddress(const QUrl &url)
{
    const QStringList recipients = url.path(QUrl::FullyDecoded).split(QLatin1Char(','));
    QStringList to;
    for (const QString &r : recipients) {
        if (!plainMailAddress(r))
            return QUrl();
        to << QString::fromLatin1(QUrl::toPercentEncoding(r, "@+"));
    }
    QString subject, body;
    bool haveSubject = false, haveBody = false;
    const QString query = url.query(QUrl::FullyEncoded);
    for (const QString &item : query.split(QLatin1Char('&'), Qt::SkipEmptyParts)) {
        const qsizetype eq = item.indexOf(QLatin1Char('='));
        if (eq < 0)
            continue;
        const QString name = QUrl::fromPercentEncoding(item.left(eq).toLatin1()).trimmed().toLower();
        const QString value = QUrl::fromPercentEncoding(item.mid(eq + 1).toLatin1());
        if (name == QLatin1String("subject") && !haveSubject) {
            subject = withoutControls(value, false);
            haveSubject = true;
        } else if (name == QLatin1String("body") && !haveBody) {
            body = withoutControls(value, true);
            haveBody = true;
        }
    }
    QString address = QStringLiteral("mailto:") + to.join(QLatin1Char(','));
    QStringList kept;
    if (haveSubject && !subject.isEmpty())
        kept << QStringLiteral("subject=") + QString::fromLatin1(QUrl::toPercentEncoding(subject));
    if (haveBody && !body.isEmpty())
        kept << QStringLiteral("body=") + QString::fromLatin1(QUrl::toPercentEncoding(body));
    if (!kept.isEmpty())
        address += QLatin1Char('?') + kept.join(QLatin1Char('&'));
    const QUrl handed = QUrl::fromEncoded(address.toLatin1(), QUrl::StrictMode);
    return handed.isValid() ? handed : QUrl();
}

} // namespace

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
        return mailAddress(url);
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
