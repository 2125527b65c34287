#include "card/FixedText.h"

#include <algorithm>

namespace card {

int readNumber(QStringView text)
{
    qsizetype i = 0;
    while (i < text.size() && text.at(i) == u' ')
        ++i;
    bool negative = false;
    if (i < text.size() && (text.at(i) == u'-' || text.at(i) == u'+')) {
        negative = text.at(i) == u'-';
        ++i;
    }
    qint64 value = 0;
    for (; i < text.size() && text.at(i) >= u'0' && text.at(i) <= u'9'; ++i)
        value = std::min<qint64>(value * 10 + (text.at(i).unicode() - '0'), 1'000'000'000);
    return int(negative ? -value : value);
}

QString fitted(const QString &text, int width) { return text.left(width).leftJustified(width, QLatin1Char(' ')); }

} // namespace card
