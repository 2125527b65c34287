#pragma once
// The data shipped with the program, made at build time from readable sources
// (resources/data/): the format table, the prayer library, the empty layout table and
// the preferences table. The start-up upkeep brings these files into the data folder.
#include "data/PlainRtf.h"
#include "platform/runtime/Value.h"

#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

namespace data {

// The files writeShippedData() makes, by name.
QStringList shippedFileNames();

// One record of the format source: its identifier and its fields by name.
struct FormatRecord
{
    QString foid;
    std::vector<std::pair<QString, platform::Value>> fields;
};

// Reads and checks the format source (see resources/data/formats.txt). Throws
// platform::ERROR naming the file and line of the first fault.
std::vector<FormatRecord> readFormats(const QString &path);

struct PrayerRecord
{
    QString title;
    RtfStyle style;
    QString txctr;
    QStringList paragraphs;
};

// Reads and checks the prayer source (see resources/data/prayers.txt). Throws
// platform::ERROR naming the file and line of the first fault.
std::vector<PrayerRecord> readPrayers(const QString &path);

// One object of a sample layout as layout.dbf stores it: its 80-character descriptor
// (OBn) and its content (OTn: a picture's path, a field's RTF or a rotatable text).
struct LayoutObject
{
    QString descriptor;
    QString content;
};

// A sample layout: its format, its name and its objects, slot 1 (the front-most) first.
struct SampleLayout
{
    QString foid;
    QString name;
    std::vector<LayoutObject> objects;
};

// Reads and checks the sample layouts (see resources/data/layouts.txt) against the
// formats (card sizes), the prayers (the library's texts) and the shipped pictures.
// Throws platform::ERROR naming the file and line of the first fault.
std::vector<SampleLayout> readLayouts(const QString &path, const std::vector<FormatRecord> &formats,
                                      const std::vector<PrayerRecord> &prayers);

// The 51-character font specification of a style, in the marked form the font dialog
// writes (card::fontspec::write).
QString fontSpecification(const RtfStyle &style);

// Reads formats.txt, prayers.txt and layouts.txt from sourceDir and writes the shipped
// files into targetDir (created when missing), the sample layouts' pictures into its
// folder "assets" (shippedPictureNames()), and the set's stamp (ShippedStamp.h). Every file is made beside the targets first
// and moved into place only when all are complete. Throws platform::ERROR.
void writeShippedData(const QString &sourceDir, const QString &targetDir);

} // namespace data
