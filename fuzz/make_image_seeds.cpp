// Writes seed inputs for fuzz_imaging: small pictures of every format and depth the
// decoders take (BMP 1, 4, 8, 16, 24 and 32 bits with and without alpha, run-length 8
// bits, one with a resolution past belief and one whose size overflows, PCX 1, 8 and 24 bits, TIFF 1, 8, 24 and 32
// bits and three pages, PNG, GIF, JPEG colour, grey, CMYK and with EXIF tags) and a
// scanner's packed DIB, all made by code: each of Qt's readers and GraphicsMagick gets
// files of its own.
#include "TestImages.h"
#include "platform/imaging/Image.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>

#include <cstdio>

using namespace platform::imaging;
using namespace testsupport;

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s corpus-folder\n", argv[0]);
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QDir out(QString::fromLocal8Bit(argv[1]));
    QDir().mkpath(out.path());
    const auto put = [&](const QString &name, const QByteArray &bytes) {
        QFile f(out.filePath(name));
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            std::fprintf(stderr, "cannot write %s\n", qPrintable(name));
    };

    const QImage p1 = pattern(13, 5, 1), p4 = pattern(6, 5, 4), p8 = pattern(7, 5, 8), p24 = pattern(7, 5, 24),
                 p32 = pattern(7, 5, 32);
    const QImage grey = greyPattern(7, 5);

    put(QStringLiteral("bmp1.bmp"), encodedByQt(p1, "BMP"));
    put(QStringLiteral("bmp4.bmp"), bmpFile(p4, Bmp::FourBit));
    put(QStringLiteral("bmp8.bmp"), encodedByQt(p8, "BMP"));
    put(QStringLiteral("bmp8rle.bmp"), bmpFile(p8, Bmp::Rle8));
    put(QStringLiteral("bmp24.bmp"), encodedByQt(p24, "BMP"));
    put(QStringLiteral("bmp32.bmp"), Image::fromQImage(p32).encode(FileFormat::Bmp));
    put(QStringLiteral("bmp32plain.bmp"), bmpFile(p24, Bmp::Rgb32));
    put(QStringLiteral("bmp32alpha.bmp"), bmpFile(p32, Bmp::Argb32));
    put(QStringLiteral("bmp16.bmp"), bmpFile(p24, Bmp::Rgb565));
    // A resolution field beyond belief (found by fuzzing: -5181 pixels per metre).
    put(QStringLiteral("bmpresolution.bmp"), bmpWithResolution(-5181, 2834));
    for (const auto &[name, img] : {std::pair{QStringLiteral("pcx1.pcx"), p1}, std::pair{QStringLiteral("pcx8.pcx"), p8},
                                    std::pair{QStringLiteral("pcx24.pcx"), p24.convertToFormat(QImage::Format_RGB888)}})
        put(name, Image::fromQImage(img).encode(FileFormat::Pcx));
    put(QStringLiteral("tif1.tif"), encodedByQt(p1, "TIFF"));
    put(QStringLiteral("tif8.tif"), encodedByQt(p8, "TIFF"));
    put(QStringLiteral("tifgrey.tif"), encodedByQt(grey, "TIFF"));
    put(QStringLiteral("tif24.tif"), Image::fromQImage(p24).encode(FileFormat::Tiff));
    put(QStringLiteral("tif32.tif"), encodedByQt(p32, "TIFF"));
    put(QStringLiteral("png1.png"), encodedByQt(p1, "PNG"));
    put(QStringLiteral("png8.png"), encodedByQt(p8, "PNG"));
    put(QStringLiteral("png24.png"), encodedByQt(p24, "PNG"));
    put(QStringLiteral("png32.png"), encodedByQt(p32, "PNG"));
    put(QStringLiteral("gif8.gif"), Image::fromQImage(p8).encode(FileFormat::Gif));
    put(QStringLiteral("jpg24.jpg"), encodedByQt(p24, "JPEG"));
    put(QStringLiteral("jpggrey.jpg"), encodedByQt(grey, "JPEG"));
    put(QStringLiteral("jpgexif.jpg"), withExif(encodedByQt(p24, "JPEG"), exifBlock()));
    put(QStringLiteral("jpgcmyk.jpg"), cmykJpeg(p24));
    put(QStringLiteral("scanner.dib"), Image::fromQImage(p24).packedDib());
    put(QStringLiteral("scanner8.dib"), Image::fromQImage(p8).packedDib());

    put(QStringLiteral("tif3pages.tif"), multiPageTiff({p24, p8, p1}));
    // A header whose width and height multiply past 64 bits of bytes (found by fuzzing).
    put(QStringLiteral("bmphuge.bmp"),
        QByteArray::fromBase64("Qk3CAAAAAAAAADYAAAAoAAAAB3dibXAAAFIBACAAAAAAAIwAAAAAAKGhAAAAAPoeFADvHisA5B5CANkeWQDOHnAAwx6HANVb"
                               "FADKWysAv1tCALQkWQCpW3AAnluHALCYAwMDAwMDAwMDAwMDAwMDAwMDpZgrAJqYQgCPmFkAhJhwAHmYhwBumJ4A1VsUAMpb"
                               "KwC/W0IAtFtZAKlbcACeW4cAk1ueAPoeFADvHisA5B5CANkeWQDOHnAAwx6HALgengA="));
    return 0;
}
