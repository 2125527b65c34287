// Reads fuzzed bytes as a shipped-data stamp ("shipped.stamp", "_shipped.stamp"), from
// text and from a file of a temporary folder of this process.
// Any bytes must end in a stamp or in none, never a crash; a stamp read holds plain file
// names and whole digests only, and what its writer makes of it reads back the same.
#include "FuzzCheck.h"
#include "data/ShippedStamp.h"

#include <QRegularExpression>
#include <QTemporaryDir>

#include <cstdint>

using namespace data;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static QTemporaryDir dir;
    check(dir.isValid());
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));

    const std::optional<ShippedStamp> stamp = parseShippedStamp(bytes);
    const QString path = dir.filePath(takenStampName());
    put(path, bytes);
    // A file past any stamp's size is not read at all.
    check(readShippedStamp(path) == (size <= 64 * 1024 ? stamp : std::nullopt));
    if (!stamp)
        return 0;

    static const QRegularExpression digest(QStringLiteral("^[0-9a-f]{64}$"));
    for (const auto &[name, hex] : stamp->digests) {
        check(!name.isEmpty() && !name.contains(u'/') && !name.contains(u'\\') && !name.contains(u' '));
        check(digest.match(QString::fromLatin1(hex)).hasMatch());
    }
    const QByteArray text = shippedStampText(*stamp);
    check(parseShippedStamp(text) == stamp);
    check(shippedStampText(*parseShippedStamp(text)) == text);
    return 0;
}
