#pragma once
// Pictures made by code for the tests and the fuzz seeds: patterns whose every pixel
// differs (a misplaced pixel shows), and files of them written by Qt or by hand (PCX,
// BMP kinds Qt does not write, GIF, JPEG with EXIF tags, TIFF of several pages), so the
// decoders under test never judge their own output.
#include <QByteArray>
#include <QImage>
#include <QList>

namespace testsupport {

// Distinct colour of pixel (x, y).
QRgb patternColour(int x, int y);

// The pattern at 1 bit (black and white), 4 or 8 bits (a palette), 24 or 32 bits (with
// a varying alpha).
QImage pattern(int width, int height, int bits);

// The pattern's greys (qGray of each colour), 8 bits.
QImage greyPattern(int width, int height);

QByteArray encodedByQt(const QImage &image, const char *format, int quality = -1);
// PCX, run-length encoded: 1 bit (one plane), 4 bits (four planes of one bit, palette in
// the header), 8 bits (palette at the end), 24 bits (three planes).
QByteArray pcxFile(const QImage &image, int bits);

// BMP files neither Qt nor the program writes: 4 bits, run-length 8 bits, 16 bits
// (5-5-5, or 5-6-5 with its masks), 32 bits with the fourth byte 0 (as old writers
// leave it), and 32 bits with an alpha mask in the larger header.
enum class Bmp { FourBit, Rle8, Rgb555, Rgb565, Rgb32, Argb32 };
QByteArray bmpFile(const QImage &image, Bmp kind);

// The 7 x 5 pattern as a 24-bit BMP whose header gives these resolutions, in pixels per
// metre (biXPelsPerMeter, biYPelsPerMeter), whatever they are.
QByteArray bmpWithResolution(qint32 xPerMetre, qint32 yPerMetre);

// A CMYK JPEG of the picture (with Adobe's marker, as printers' tools write them),
// written by GraphicsMagick: Qt writes none.
QByteArray cmykJpeg(const QImage &image);

// A GIF of up to 256 colours, one frame, with colour transparent when asked.
QByteArray gifFile(const QImage &image, int transparent = -1);

// The first three fifths of the bytes: a file cut short.
QByteArray cut(const QByteArray &bytes);

// A camera's EXIF block: Make "Acme" (kept after the entries), Model "X1" (held in its
// entry) and Orientation 6, in that order, as a JPEG's APP1 segment carries it.
QByteArray exifBlock();
// The JPEG with the block inserted as an APP1 segment after its start marker.
QByteArray withExif(const QByteArray &jpeg, const QByteArray &block);
// A JPEG of the picture (quality 95) carrying exifBlock().
QByteArray jpegWithExif(const QImage &image);

// A TIFF of several pages, written through the imaging library's document.
QByteArray multiPageTiff(const QList<QImage> &pages);

} // namespace testsupport
