#include "render/PictureFiles.h"

#include "render/PictureCache.h"

#include "platform/runtime/Files.h"
#include "platform/runtime/Settings.h"

#include <algorithm>

namespace render {

QString acceptedImagePath(const QString &fileName)
{
    if (platform::File(fileName))
        return fileName;
    // The library keeps its pictures in one folder; a layout moved from another
    // machine still finds them there by name.
    QString base = fileName;
    const qsizetype cut = std::max(base.lastIndexOf(QLatin1Char('\\')), base.lastIndexOf(QLatin1Char('/')));
    if (cut >= 0)
        base = base.mid(cut + 1);
    else if (base.size() >= 2 && base.at(1) == QLatin1Char(':'))
        base = base.mid(2);
    if (base.isEmpty())
        return QString();
    const QString candidate = platform::GetDefault() + QStringLiteral("assets\\") + base;
    return platform::File(candidate) ? candidate : QString();
}

platform::imaging::Image decodePicture(PictureCache &cache, const QString &fileName,
                                       std::optional<platform::ERROR> *failure)
{
    QString name = fileName;
    while (name.endsWith(QLatin1Char(' ')))
        name.chop(1);
    name = name.toLower();
    // Icons are not pictures a card can hold.
    if (name.endsWith(QLatin1String(".ico")))
        return platform::imaging::Image();
    return cache.decoded(name, failure);
}

} // namespace render
