#include "data/ShippedStamp.h"

#include "platform/runtime/Files.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QRegularExpression>

namespace data {

namespace {

const QByteArray kHead = "Vellora shipped data";
const QByteArray kVersion = "version ";
// A stamp is a few hundred bytes; anything much larger is not one.
constexpr qint64 kMaxStampSize = 64 * 1024;

} // namespace

QString shippedStampName() { return QStringLiteral("_shipped.stamp"); }
QString takenStampName() { return QStringLiteral("shipped.stamp"); }
QString shippedDataVersion() { return QStringLiteral(VELLORA_DATA_VERSION); }

QByteArray shippedFileDigest(const QString &path)
{
    QFile f(platform::resolvePath(path));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QByteArray bytes = f.readAll();
    if (f.error() != QFileDevice::NoError)
        return {};
    if (path.endsWith(QLatin1String(".dbf"), Qt::CaseInsensitive) && bytes.size() >= 4)
        bytes.replace(1, 3, QByteArray(3, '\0'));
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

ShippedStamp makeShippedStamp(const QString &folder, const QStringList &names, const QString &version)
{
    ShippedStamp stamp;
    stamp.version = version;
    for (const QString &name : names) {
        const QByteArray digest = shippedFileDigest(QDir(folder).filePath(name));
        if (!digest.isEmpty())
            stamp.digests[name] = digest;
    }
    return stamp;
}

QByteArray shippedStampText(const ShippedStamp &stamp)
{
    QByteArray text = kHead + '\n';
    if (!stamp.version.isEmpty())
        text += kVersion + stamp.version.toUtf8() + '\n';
    for (const auto &[name, digest] : stamp.digests)
        text += name.toUtf8() + ' ' + digest + '\n';
    return text;
}

std::optional<ShippedStamp> parseShippedStamp(const QByteArray &text)
{
    static const QRegularExpression entry(QStringLiteral("^([^ /\\\\]+) ([0-9a-f]{64})$"));
    static const QRegularExpression version(QStringLiteral("^[0-9A-Za-z.+-]+$"));
    const QList<QByteArray> lines = text.split('\n');
    if (lines.size() < 2 || lines.first() != kHead || !lines.last().isEmpty())
        return std::nullopt;
    ShippedStamp stamp;
    for (qsizetype i = 1; i < lines.size() - 1; ++i) {
        const QString line = QString::fromUtf8(lines[i]);
        if (i == 1 && lines[i].startsWith(kVersion)) {
            stamp.version = line.mid(kVersion.size());
            if (!version.match(stamp.version).hasMatch())
                return std::nullopt;
            continue;
        }
        const QRegularExpressionMatch m = entry.match(line);
        if (!m.hasMatch())
            return std::nullopt;
        stamp.digests[m.captured(1)] = m.captured(2).toLatin1();
    }
    return stamp;
}

std::optional<ShippedStamp> readShippedStamp(const QString &path)
{
    QFile f(platform::resolvePath(path));
    if (!f.open(QIODevice::ReadOnly) || f.size() > kMaxStampSize)
        return std::nullopt;
    return parseShippedStamp(f.readAll());
}

} // namespace data
