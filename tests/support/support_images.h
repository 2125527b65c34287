#pragma once
// Picture fixtures for the object tests, all made by code from the shared test pictures:
// a corpus of every format and depth encoded as BMP, PCX, GIF, TIFF (one page or several),
// PNG and JPEG, plus a damaged copy of each.
#include "TestImages.h"
#include "support_seams.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QRect>
#include <QString>
#include <QTemporaryDir>

namespace testsupport {

// A picture of one colour.
QImage solid(int width, int height, QRgb colour);
// A 32-bit picture whose neighbouring pixels all differ, so an untouched pixel is told
// from a drawn one and a turn or a flip shows.
QImage allDifferent(int width, int height);

// One file of the corpus: what it is, its bytes, the picture it holds, its depth once
// decoded, and how far a decoded pixel may stray (JPEG is lossy).
struct CorpusFile
{
    QString name;
    QByteArray bytes;
    QImage source;
    int bits;
    int tolerance;
};
// Every format and bit depth the decoders take.
QList<CorpusFile> corpus();
// A damaged file of each kind (cut short, or a header that lies).
QList<CorpusFile> damagedCorpus();

// Pixels of got against want; alpha compared only when asked. Empty when they agree,
// else a description of the first pixel that differs.
QString differences(const QImage &got, const QImage &want, int tolerance = 0, bool alpha = false);

// The ink of a picture: the smallest rectangle holding the pixels clearly darker than
// the paper (grey below 150) within the area (the whole picture when none); null when
// there are none.
QRect inkBox(const QImage &image, QRect area = QRect());

// Writes the bytes to the file (folders made as needed) and returns its path.
QString writeFile(const QString &path, const QByteArray &bytes);

// The default folder set to a folder of the test's own for the span of the object.
struct DefaultFolder
{
    QString previous;
    explicit DefaultFolder(const QString &folder);
    ~DefaultFolder();
};

} // namespace testsupport
