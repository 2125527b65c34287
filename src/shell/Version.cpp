/*
 * Formats the version compiled into the program and answers version queries for files.
 * productVersionFrom makes the padded text that both runtimeVersion and the resource use.
 * READFILEVERSION first makes sure the file exists, then compares it with the running program, and
 * only on a match lets readVersionStrings copy the texts out of the resource.
 */
#include "shell/Version.h"

#include "platform/runtime/Codepage.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QStringList>
#include <QtGlobal>

#include <cmath>

#ifndef VELLORA_PRODUCT_VERSION
#error "the shell library is built with VELLORA_PRODUCT_VERSION set to the project version"
#endif

namespace shell {

using platform::Value;

// A part that is not a plain number reads as 0, and parts after the third are ignored. The widths
// are minimums: "1.123.6" gives "1.123.0006".
QString productVersionFrom(const QString &projectVersion)
{
    const QStringList parts = projectVersion.split(QLatin1Char('.'));
    const auto part = [&](int i) { return i < parts.size() ? parts.at(i).toUInt() : 0u; };
    return QStringLiteral("%1.%2.%3")
        .arg(part(0))
        .arg(part(1), 2, 10, QLatin1Char('0'))
        .arg(part(2), 4, 10, QLatin1Char('0'));
}

QString productVersion() { return productVersionFrom(QStringLiteral(VELLORA_PRODUCT_VERSION)); }

QString runtimeVersion()
{
    return QStringLiteral("Vellora Pro %1 (Qt %2)").arg(productVersion(), QString::fromLatin1(qVersion()));
}

QString programFilePath()
{
    // applicationFilePath needs the application object. Before that exists, the path comes from
    // the link the Linux kernel keeps for the running process.
    if (QCoreApplication::instance())
        return QCoreApplication::applicationFilePath();
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
}

const VersionResource &programVersionResource()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid for callers.
    static const VersionResource resource = [] {
        VersionResource r;
        r.translations = {0x04B00409u};
        r.blocks.insert(QStringLiteral("040904b0"),
                        {
                            {QStringLiteral("Comments"), QStringLiteral("Vellora Publishing System")},
                            {QStringLiteral("CompanyName"), QStringLiteral("Vellora")},
                            {QStringLiteral("FileDescription"), QStringLiteral("Vellora Pro")},
                            {QStringLiteral("FileVersion"), productVersion()},
                            {QStringLiteral("InternalName"), QStringLiteral("Vellora Pro")},
                            {QStringLiteral("LegalCopyright"), QStringLiteral("Copyright \u00a9 Vellora. All rights reserved.")},
                            {QStringLiteral("OriginalFilename"), QStringLiteral("VORAPP.EXE")},
                            {QStringLiteral("ProductName"), QStringLiteral("Vellora Pro")},
                            {QStringLiteral("ProductVersion"), productVersion()},
                        });
        return r;
    }();
    return resource;
}

namespace {

// Resource names are looked up without regard to case.
template <typename M> auto findNoCase(const M &map, const QString &key)
{
    // QMap's own lookup minds case, hence the walk through all keys. The result points into the
    // map, which must outlive it.
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        if (it.key().compare(key, Qt::CaseInsensitive) == 0)
            return it;
    }
    return map.cend();
}

bool isProgramFile(const QString &path)
{
    const QString own = QFileInfo(programFilePath()).canonicalFilePath();
    // Canonical paths let a symbolic link to the program count as the program. A path that cannot
    // be resolved comes back empty, and the first test keeps two such paths from matching.
    return !own.isEmpty() && QFileInfo(path).canonicalFilePath() == own;
}

} // namespace

void readVersionStrings(const VersionResource &resource, KIVFILEVERSION &record)
{
    if (resource.translations.empty())
        return;
    // The block is named by the first translation entry: language digits, then code page.
    const uint32_t entry = resource.translations.front();
    const QString hex = NUMBERTOHEX(entry & 0x80000000u ? Value(double(entry)) : Value(qint64(entry)));
    // Swaps the two words: "04B00409" gives "0409" + "04B0", which finds the block "040904b0"
    // because case is ignored. The cut relies on a text of eight digits.
    const QString blockName = hex.mid(4, 4) + hex.left(4);
    const auto block = findNoCase(resource.blocks, blockName);
    if (block == resource.blocks.cend())
        return;
    // Pairs each value name with the field it fills. "OriginalFileName" differs in case from the
    // resource's own key and is still found.
    const struct
    {
        const char *name;
        QString KIVFILEVERSION::*field;
    } values[] = {
        {"CompanyName", &KIVFILEVERSION::COMPANYNAME},       {"FileDescription", &KIVFILEVERSION::FILEDESCRIPTION},
        {"FileVersion", &KIVFILEVERSION::FILEVERSION},       {"InternalName", &KIVFILEVERSION::INTERNALNAME},
        {"LegalCopyright", &KIVFILEVERSION::LEGALCOPYRIGHT}, {"OriginalFileName", &KIVFILEVERSION::ORIGINALFILENAME},
        {"ProductName", &KIVFILEVERSION::PRODUCTNAME},       {"ProductVersion", &KIVFILEVERSION::PRODUCTVERSION},
    };
    for (const auto &v : values) {
        const auto value = findNoCase(block.value(), QString::fromLatin1(v.name));
        if (value != block.value().cend())
            record.*v.field = value.value();
    }
}

KIVFILEVERSION READFILEVERSION(const platform::FILESPEC *file)
{
    KIVFILEVERSION record;
    if (!file || !file->FIND())
        return record;
    const QString path = file->FULLPATH();
    // Set before the program check, so a file that exists but is not the program still reports
    // which file was read.
    record.FILESPEC = *file;
    if (isProgramFile(path))
        readVersionStrings(programVersionResource(), record);
    return record;
}

} // namespace shell
