#include "objects/FontList.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>

namespace objects {

namespace {

QStringList &fontList()
{
    static QStringList list;
    return list;
}

// Qt tells families of one name from different foundries apart as "Name [foundry]".
// A stored face name must be one any machine can look up, so the list offers the bare
// family name.
QString withoutFoundry(const QString &family)
{
    const qsizetype open = family.lastIndexOf(QLatin1String(" ["));
    return open > 0 && family.endsWith(QLatin1Char(']')) ? family.left(open) : family;
}

// Each family once, however often the system reports it: from several foundries or
// files, in both writing systems. Two entries of one name would be the same font to
// every picker, and a face is looked up without regard to letter case.
void appendFamilies(QStringList &list, QSet<QString> &seen, const QStringList &reportedFamilies)
{
    for (const QString &reported : reportedFamilies) {
        const QString family = withoutFoundry(reported);
        const QString key = family.toCaseFolded();
        if (family.size() > kFontNameWidth || seen.contains(key))
            continue;
        seen.insert(key);
        list << family.leftJustified(kFontNameWidth, QLatin1Char(' '));
    }
}

} // namespace

void sortFontNames(QStringList &names)
{
    std::stable_sort(names.begin(), names.end(),
                     [](const QString &a, const QString &b) { return a.toUpper() < b.toUpper(); });
}

bool _FILLAFONTS()
{
    // The font database needs the windowing system.
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return false;
    fontList() = fontListOf(QFontDatabase::families(QFontDatabase::Latin), QFontDatabase::families(QFontDatabase::Symbol));
    return true;
}

QStringList fontListOf(const QStringList &latin, const QStringList &symbol)
{
    QStringList list;
    QSet<QString> seen;
    appendFamilies(list, seen, latin);
    appendFamilies(list, seen, symbol);
    sortFontNames(list);
    return list;
}

const QStringList &installedFontList() { return fontList(); }

std::optional<QString> listedFontName(const QString &face)
{
    const QString wanted = face.trimmed();
    if (wanted.isEmpty())
        return std::nullopt;
    for (const QString &entry : fontList()) {
        const QString name = entry.trimmed();
        if (name.compare(wanted, Qt::CaseInsensitive) == 0)
            return name;
    }
    return std::nullopt;
}

const QStringList &fontSizeList()
{
    static const QStringList sizes = {
        QStringLiteral("5"),  QStringLiteral("6"),  QStringLiteral("7"),  QStringLiteral("8"),  QStringLiteral("9"),
        QStringLiteral("10"), QStringLiteral("11"), QStringLiteral("12"), QStringLiteral("13"), QStringLiteral("14"),
        QStringLiteral("15"), QStringLiteral("16"), QStringLiteral("17"), QStringLiteral("18"), QStringLiteral("20"),
        QStringLiteral("22"), QStringLiteral("24"), QStringLiteral("26"), QStringLiteral("28"), QStringLiteral("30"),
        QStringLiteral("32"), QStringLiteral("36"), QStringLiteral("40"), QStringLiteral("48"), QStringLiteral("60"),
        QStringLiteral("72"),
    };
    return sizes;
}

std::optional<int> parseFontSize(const QString &text)
{
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,4}$"));
    const QString t = text.trimmed();
    if (!digits.match(t).hasMatch())
        return std::nullopt;
    const int points = t.toInt();
    if (points < 1 || points > 1638)
        return std::nullopt;
    return points;
}

QString unknownFaceText(const QString &typed)
{
    return QStringLiteral("There is no font named \"%1\" on this computer. Choose a face from the list.").arg(typed);
}

QString badSizeText(const QString &typed)
{
    return QStringLiteral("\"%1\" is not a font size. Type a whole number of points from 1 to 1638.").arg(typed);
}

} // namespace objects
