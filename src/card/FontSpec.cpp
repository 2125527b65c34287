#include "card/FontSpec.h"

#include "card/FixedText.h"

#include "platform/units/Units.h"


#include <algorithm>
#include <cmath>

namespace card::fontspec {

namespace {

QString builtIn(const char *fontPart)
{
    return QString::fromLatin1(fontPart).leftJustified(kFontPartWidth, QLatin1Char(' ')) + QStringLiteral("000000000");
}

QChar at(QStringView spec, int position)
{
    return position - 1 < spec.size() ? spec.at(position - 1) : QChar(u' ');
}

int flag(QStringView spec, int position)
{
    const QChar c = at(spec, position);
    if (c == u'0' || c == u' ' || c.isNull())
        return 0;
    return c.unicode() > 255 ? 255 : c.unicode();
}

QString rightAligned(int value, int width)
{
    return QString::number(value).rightJustified(width, QLatin1Char(' '), true);
}

} // namespace

QString newPrayer() { return builtIn("10-1340000Arial"); }
QString newRotatableText() { return builtIn("10-1370000Arial"); }
QString emptyRotatable() { return builtIn("10-1380000Arial"); }

QString normalised(QStringView spec)
{
    return spec.left(kWidth).toString().leftJustified(kWidth, QLatin1Char(' '));
}

int number(QStringView spec, int first, int width)
{
    return readNumber(first - 1 < spec.size() ? spec.mid(first - 1, width) : QStringView());
}

bool isMarked(QStringView spec) { return at(spec, 1) == u'!'; }

bool hasFace(QStringView spec) { return !face(spec).isEmpty(); }

QString face(QStringView spec)
{
    const QStringView col = spec.size() > 10 ? spec.mid(10, kFaceWidth) : QStringView();
    // A face name has no blank at either end, whatever stood beside it: a NUL, or the
    // rest of a name cut to the 31 characters a face name holds.
    QString name = col.toString();
    name.remove(QChar(u'\0'));
    return name.trimmed().left(31).trimmed();
}

int pointSize(QStringView spec)
{
    return isMarked(spec) ? number(spec, 2, 4) : number(spec, 1, 2);
}

int logicalHeight(QStringView spec, int logPixelsY)
{
    if (!isMarked(spec))
        return number(spec, 3, 3);
    return -platform::units::pointsToWholeDots(pointSize(spec), logPixelsY);
}

int weight(QStringView spec) { return number(spec, 6, 3); }
int italicFlag(QStringView spec) { return flag(spec, 9); }
int underlineFlag(QStringView spec) { return flag(spec, 10); }

QColor colour(QStringView spec)
{
    auto component = [&](int first) { return std::clamp(number(spec, first, 3), 0, 255); };
    return QColor(component(43), component(46), component(49));
}

QString write(const FontChoice &choice)
{
    int points = choice.pointTenths / 10;
    if (points < 4 || points > 400)
        points = 10;
    auto flagChar = [](int value) { return value == 0 ? QChar(u'0') : QChar(char16_t(std::clamp(value, 1, 255))); };
    QString faceName = choice.face.trimmed().left(kFaceWidth);
    if (faceName.isEmpty())
        faceName = QStringLiteral("Arial");
    const QColor c = choice.colour.isValid() ? choice.colour : QColor(Qt::black);
    return QStringLiteral("!") + rightAligned(points, 4) + rightAligned(std::clamp(choice.weight, 0, 999), 3)
           + flagChar(choice.italic) + flagChar(choice.underline) + faceName.leftJustified(kFaceWidth, QLatin1Char(' '))
           + rightAligned(c.red(), 3) + rightAligned(c.green(), 3) + rightAligned(c.blue(), 3);
}

FontChoice startingChoice(QStringView spec, int logPixelsY, int escapement)
{
    Q_UNUSED(escapement); // the dialog shows no turn; the caller keeps its own
    FontChoice start;
    start.colour = colour(spec);
    if (!hasFace(spec)) {
        start.face.clear();
        start.pointTenths = 0;
        start.weight = 0;
        return start;
    }
    start.face = face(spec);
    start.height = logicalHeight(spec, logPixelsY);
    // The dialog shows points; a height asks for a character height in pixels.
    const int h = std::abs(start.height);
    start.pointTenths = h ? int(std::lround(platform::units::dotsToPoints(h * 10.0, logPixelsY))) : 100;
    start.weight = weight(spec);
    start.italic = italicFlag(spec);
    start.underline = underlineFlag(spec);
    return start;
}

} // namespace card::fontspec
