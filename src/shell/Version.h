#pragma once
// The program's version, compiled in from the build's project version, the version
// reader that answers it for the program's own file.
#include "platform/runtime/FileSpec.h"
#include "platform/runtime/Hex.h"
#include "platform/runtime/Value.h"

#include <QMap>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace shell {

// The product version as the caption and the About box show it: "1.01.0006".
QString productVersion();
// The same form made from a dotted project version: major, minor in two digits and
// patch in four ("1.1.6" -> "1.01.0006"); missing parts count as 0.
QString productVersionFrom(const QString &projectVersion);
// The runtime's version text, the second line of an error report.
QString runtimeVersion();
// Full path of the running program file.
QString programFilePath();

// The string values of a file's version resource.
struct KIVFILEVERSION
{
    std::optional<platform::FILESPEC> FILESPEC; // the file read; empty until it was found
    QString COMPANYNAME;
    QString FILEDESCRIPTION;
    QString FILEVERSION;
    QString INTERNALNAME;
    QString LEGALCOPYRIGHT;
    QString ORIGINALFILENAME;
    QString PRODUCTNAME;
    QString PRODUCTVERSION;
};

// A version resource: the translation table (each entry: language in the low word,
// code page in the high word) and string blocks by name ("040904b0"), each a map of
// value names to texts.
struct VersionResource
{
    std::vector<uint32_t> translations;
    QMap<QString, QMap<QString, QString>> blocks;
};

// The program's own resource: one block for language 0409, code page 04B0.
const VersionResource &programVersionResource();

// Fills the record's texts from a resource: the block named by the first translation
// entry, the eight values looked up without regard to case. A missing table, block or
// value leaves texts empty.
void readVersionStrings(const VersionResource &resource, KIVFILEVERSION &record);

// Reads a file's version record. nullptr or a file that does not exist gives an empty
// record; only the program's own file carries a version resource here, so any other
// file gives empty texts (with FILESPEC set).
KIVFILEVERSION READFILEVERSION(const platform::FILESPEC *file);

// The hexadecimal texts live with the runtime; the shell answers them by these names too.
using platform::NUMBERTOHEX;
using platform::hexWord;
using platform::STRINGTOHEXBYTES;

} // namespace shell
