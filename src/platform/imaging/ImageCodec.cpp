/*
 * Turns encoded picture bytes into Image values and back, and borrows GraphicsMagick for resizing
 * and for listing EXIF tags. A decode recognises the format from the first bytes, tries Qt's
 * readers, and hands the same bytes to GraphicsMagick when Qt yields nothing; that result goes
 * through toQImage, which picks the depth. Writing and resizing go the other way, through
 * toMagick. GraphicsMagick's limits are process-wide state, so each entry point that uses the
 * library calls ensureStarted first. Failures leave as ERROR with an EG_ code, the library's own
 * exceptions being translated on the way.
 */
#include "platform/imaging/ImageCodec.h"

#include "platform/db/DbFile.h"
#include "platform/imaging/QtDecoder.h"
#include "platform/imaging/TiffSession.h"
#include "platform/runtime/Error.h"
#include "platform/runtime/Files.h"

#include <Magick++.h>

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>

#include <QtEndian>

#include <bit>
#include <cstring>
#include <list>
#include <memory>
#include <mutex>
#include <optional>

namespace platform::imaging {

using namespace MagickLib;

namespace {

const QString kSubsystem = QStringLiteral("IMAGING");

// GraphicsMagick is started once, on first use, from whichever thread gets there first.
// Its own signal handlers stay out: the program and the sanitizers own the signals.
void ensureStarted()
{
    // Threads that arrive while the first call is still running wait for it to finish, so no
    // decode can start before the limits below are in force.
    static std::once_flag once;
    std::call_once(once, [] {
        ExceptionInfo exception;
        GetExceptionInfo(&exception);
        InitializeMagickEx(nullptr, MAGICK_OPT_NO_SIGNAL_HANDER, &exception);
        DestroyExceptionInfo(&exception);
        // Checked against every header before pixels are allocated. With no disk and
        // no memory-mapped files allowed, a picture over the memory limit is refused
        // instead of being moved to a disk cache.
        SetMagickResourceLimit(WidthResource, DecodeLimits::maxWidth);
        SetMagickResourceLimit(HeightResource, DecodeLimits::maxHeight);
        SetMagickResourceLimit(PixelsResource, DecodeLimits::maxPixels);
        SetMagickResourceLimit(MemoryResource, DecodeLimits::maxMemoryBytes);
        SetMagickResourceLimit(MapResource, 0);
        SetMagickResourceLimit(DiskResource, 0);
    });
}

struct ImageInfoDeleter
{
    // unique_ptr calls this for non-null pointers only, so a failed allocation needs no test here.
    void operator()(ImageInfo *info) const { DestroyImageInfo(info); }
};
struct ImageListDeleter
{
    // Frees the whole chain of frames, not just the first. The decoder returns a linked list even
    // for a single picture, so a plain DestroyImage would leak the later pages.
    void operator()(MagickLib::Image *list) const { DestroyImageList(list); }
};
using ImageInfoPtr = std::unique_ptr<ImageInfo, ImageInfoDeleter>;
using ImageListPtr = std::unique_ptr<MagickLib::Image, ImageListDeleter>;

// Ties GraphicsMagick's error record to a scope, so its strings are released on every way out,
// throws included. It cannot be copied because two copies would free the same strings.
class Exception
{
public:
    Exception() { GetExceptionInfo(&info); }
    ~Exception() { DestroyExceptionInfo(&info); }
    Exception(const Exception &) = delete;
    Exception &operator=(const Exception &) = delete;
    ExceptionInfo info;
};

// The formats we decode, told by their first bytes. Only these reach the decoder, so a
// file that happens to be PostScript, SVG or a script is never handed to a delegate.
const char *sniff(const QByteArray &b)
{
    // Past the end this gives 0x100, a value no byte can have, so every comparison below fails on
    // a short file without a length test of its own. The quint8 cast keeps bytes from 0x80 up from
    // turning negative.
    const auto at = [&](int i) { return i < b.size() ? quint8(b[i]) : 0x100; };
    if (b.startsWith("BM"))
        return "BMP";
    // The third byte is the FF that opens the next marker after the start-of-image marker FF D8.
    if (at(0) == 0xFF && at(1) == 0xD8 && at(2) == 0xFF)
        return "JPEG";
    // PCX has a signature of just one byte, so the version (0, 2, 3, 4 or 5) and the encoding (0
    // or 1) are tested as well, to keep unrelated files that begin with 0A out.
    if (at(0) == 0x0A && (at(1) <= 5 && at(1) != 1) && at(2) <= 1)
        return "PCX";
    // The lengths are spelled out because these signatures contain a zero byte, at which a plain C
    // string would end. The forms with a plus sign are BigTIFF, in both byte orders.
    if (b.startsWith(QByteArray("II*\0", 4)) || b.startsWith(QByteArray("MM\0*", 4))
        || b.startsWith(QByteArray("II+\0", 4)) || b.startsWith(QByteArray("MM\0+", 4)))
        return "TIFF";
    if (b.startsWith("\x89PNG\r\n\x1a\n"))
        return "PNG";
    if (b.startsWith("GIF87a") || b.startsWith("GIF89a"))
        return "GIF";
    // Null means unknown; checkedFormat turns it into EG_UNSUPPORTED before any decoder sees the
    // bytes.
    return nullptr;
}

// The decoder's own words, less its command-line hints and the empty file name it
// quotes for pictures read from memory.
QString reasonOf(const ExceptionInfo &e)
{
    static const QRegularExpression hint(QStringLiteral("\\s*\\(see -limit \\w+\\)"));
    static const QRegularExpression emptyName(QStringLiteral("\\s*\"\"$"));
    QString text = QString::fromLocal8Bit(e.reason ? e.reason : "").remove(hint);
    const QString detail = QString::fromLocal8Bit(e.description ? e.description : "").remove(emptyName).trimmed();
    // The detail is added in brackets only when something is left of it, so a picture read from
    // memory does not end in an empty pair.
    if (!detail.isEmpty())
        text += QStringLiteral(" (%1)").arg(detail);
    return text;
}

// Errors fail the decode, and so does a damaged-data warning (a truncated JPEG decodes
// to grey with only a warning). Other warnings, such as unknown TIFF tags, do not.
void throwIfFailed(const ExceptionInfo &e, const QString &operation, const QString &fileName)
{
    // The tests run from the particular to the general. Resource and delegate errors also lie at
    // or above ErrorException, so with the last test first they would all be reported as
    // corruption. A severity that matches none of the tests returns quietly.
    const int severity = e.severity;
    const bool limit = severity == ResourceLimitError || severity == ResourceLimitWarning
                       || severity == ResourceLimitFatalError;
    if (limit)
        throw makeError(kSubsystem, EG_LIMIT, operation,
                        QStringLiteral("The picture is too large to open: %1").arg(reasonOf(e)), fileName);
    if (severity == MissingDelegateError || severity == MissingDelegateFatalError)
        throw makeError(kSubsystem, EG_UNSUPPORTED, operation,
                        QStringLiteral("This kind of picture cannot be read: %1").arg(reasonOf(e)), fileName);
    if (severity >= ErrorException || severity == CorruptImageWarning)
        throw makeError(kSubsystem, EG_CORRUPTION, operation,
                        QStringLiteral("The picture is damaged or incomplete: %1").arg(reasonOf(e)), fileName);
}

// What the decoder gets wrong about some bitmap files, read from the file's own header.
struct BmpQuirks
{
    // A 32-bit bitmap with the plain 40-byte header: its fourth byte is unused (many
    // writers leave it 0), but the decoder takes it for alpha and would make the
    // picture invisible.
    bool unusedFourthByte = false;
    // A 16-bit bitmap: the decoder widens its 5- or 6-bit channels without repeating
    // their top bits, so white comes out as 247. The channels' widths, 0 for none.
    int channelBits[3] = {0, 0, 0};
};

// Reads the header straight from the file's bytes and never throws: a file too short or too old to
// judge gives no quirks, and the decoded pixels are then used as they came.
BmpQuirks bmpQuirks(const QByteArray &file)
{
    BmpQuirks quirks;
    // 14 bytes of file header plus the 40-byte info header; every fixed offset read below lies
    // inside them.
    if (file.size() < 14 + 40)
        return quirks;
    const auto *p = reinterpret_cast<const uchar *>(file.constData());
    const quint32 headerSize = qFromLittleEndian<quint32>(p + 14);
    const quint16 bits = qFromLittleEndian<quint16>(p + 28);
    const quint32 compression = qFromLittleEndian<quint32>(p + 30);
    // The older 12-byte header keeps its fields at other offsets, so the values just read would
    // mean nothing for it.
    if (headerSize < 40)
        return quirks;
    if (bits == 32 && headerSize == 40 && compression == 0)
        quirks.unusedFourthByte = true;
    if (bits == 16 && (compression == 0 || compression == 3)) {
        // Without masks in the file a 16-bit pixel is five bits each of red, green and blue, in
        // that order from the top, with the highest bit unused.
        quint32 masks[3] = {0x7C00, 0x03E0, 0x001F};
        if (compression == 3) {
            // The masks follow a 40-byte header, or sit inside a larger one.
            if (file.size() < 14 + 40 + 12)
                return quirks;
            // Offset 54 serves both layouts: it is just past a 40-byte header (14 + 40), and a
            // larger header holds its masks at that same place.
            for (int i = 0; i < 3; ++i)
                masks[i] = qFromLittleEndian<quint32>(p + 54 + 4 * i);
        }
        // The number of set bits in a mask is the channel's width: F800, 07E0 and 001F give 5, 6
        // and 5. A channel of 8 bits or more needs no widening and is recorded as 0, as is an
        // empty mask.
        for (int i = 0; i < 3; ++i) {
            const int width = std::popcount(masks[i] & 0xFFFFu);
            quirks.channelBits[i] = width > 0 && width < 8 ? width : 0;
        }
    }
    return quirks;
}

// Widens the channels of a 16-bit bitmap as they should have been: n bits to 8 by
// repeating the top bits below them (31 of 5 bits is 255, 16 is 132). The decoder's
// value c of an n-bit value v is v << (16 - n) narrowed from 16 bits to 8; v is
// recovered from it by proportion.
void widenChannels(QImage &pixels, const int (&channelBits)[3])
{
    // All zero is the usual case, every format but a 16-bit bitmap, and costs no pass over the
    // pixels.
    if (!channelBits[0] && !channelBits[1] && !channelBits[2])
        return;
    // One table per channel, in the order red, green, blue, so the arithmetic runs 768 times at
    // most instead of once for every pixel.
    uchar table[3][256];
    for (int channel = 0; channel < 3; ++channel) {
        const int n = channelBits[channel];
        for (int c = 0; c < 256; ++c) {
            if (!n) {
                table[channel][c] = uchar(c);
                continue;
            }
            const int top = (1 << n) - 1;
            // For n = 5 and v = 31 the decoder's value is 31 << 11 = 63488, narrowed to 247. Going
            // back, 247 * 257 / 2048 is 30.995, which rounds to 31. The minimum keeps values near
            // 255 from rounding up to a v that does not fit in n bits.
            const int v = std::min(top, int(std::lround(c * 257.0 / double(1 << (16 - n)))));
            int wide = 0;
            // Lays copies of v side by side from the top bit down until 8 bits are full. With n =
            // 5 the shifts are 3 and -2, so v = 16 gives 128 | 4 = 132; with n = 3 they are 5, 2
            // and -1. At -n nothing of v would be left, so the loop stops there.
            for (int shift = 8 - n; shift > -n; shift -= n)
                wide |= shift >= 0 ? v << shift : v >> -shift;
            table[channel][c] = uchar(wide);
        }
    }
    // Only the two formats that toQImage uses for true colour are rewritten; pixels in a palette
    // format are left as they are.
    const bool alpha = pixels.format() == QImage::Format_ARGB32;
    for (int y = 0; y < pixels.height(); ++y) {
        if (alpha) {
            auto *line = reinterpret_cast<QRgb *>(pixels.scanLine(y));
            for (int x = 0; x < pixels.width(); ++x)
                line[x] = qRgba(table[0][qRed(line[x])], table[1][qGreen(line[x])], table[2][qBlue(line[x])],
                                qAlpha(line[x]));
        } else if (pixels.format() == QImage::Format_BGR888) {
            // Bytes lie blue, green, red in this format, while the tables are ordered red, green,
            // blue, hence the crossed indexes 2 and 0.
            uchar *line = pixels.scanLine(y);
            for (int x = 0; x < pixels.width(); ++x) {
                line[3 * x] = table[2][line[3 * x]];
                line[3 * x + 1] = table[1][line[3 * x + 1]];
                line[3 * x + 2] = table[0][line[3 * x + 2]];
            }
        }
    }
}

ImageInfoPtr imageInfoFor(const char *format)
{
    // Cloning null gives a fresh record with the library's defaults, owned by the returned
    // pointer.
    ImageInfoPtr info(CloneImageInfo(nullptr));
    // An explicit format with affirm set: the decoder is the one we sniffed, never one
    // GraphicsMagick guesses.
    std::snprintf(info->magick, sizeof info->magick, "%s", format);
    // The prefix names the format a second time, in the way GraphicsMagick reads it from a file
    // name; nothing follows it because the data comes from memory.
    std::snprintf(info->filename, sizeof info->filename, "%s:", format);
    info->affirm = MagickTrue;
    return info;
}

// Gives the sniffed format or throws, never null. The result points at a string literal, so
// callers may keep it after the encoded bytes are gone.
const char *checkedFormat(const QByteArray &encoded, const QString &operation, const QString &fileName)
{
    if (encoded.isEmpty())
        throw makeError(kSubsystem, EG_CORRUPTION, operation, QStringLiteral("The picture file is empty"), fileName);
    const char *format = sniff(encoded);
    if (!format)
        throw makeError(kSubsystem, EG_UNSUPPORTED, operation,
                        QStringLiteral("Not a picture in a format that can be read (BMP, JPEG, PCX, TIFF, PNG, GIF)"),
                        fileName);
    return format;
}

// Copies a decoded frame into a QImage of the smallest depth that holds it: palette pictures
// without alpha become 1 or 8 bits, grey ones of up to 8 bits a channel likewise, the rest 24
// bits, or 32 with alpha. The frame's matte flag decides about alpha, so a caller who wants it
// ignored must clear it beforehand. The frame stays the caller's, though its colours may be
// converted in place.
QImage toQImage(MagickLib::Image *im, int &bitsPerPixel, const QString &fileName)
{
    const auto corrupt = [&](const QString &why) {
        return makeError(kSubsystem, EG_CORRUPTION, QStringLiteral("LOAD"), why, fileName);
    };
    const qint64 w = qint64(im->columns), h = qint64(im->rows);
    if (w <= 0 || h <= 0)
        throw corrupt(QStringLiteral("The picture has no pixels"));
    // Done before any pixel is read, because everything below takes the channels for red, green
    // and blue. A CMYK JPEG, for example, is converted here.
    if (!IsRGBCompatibleColorspace(im->colorspace) && !TransformColorspace(im, RGBColorspace))
        throw corrupt(QStringLiteral("The picture's colours cannot be converted"));

    Exception ex;
    QImage out;
    // A palette picture with alpha does not qualify, because its alpha would be lost here; it
    // takes the last branch and becomes 32 bits.
    const bool indexed = im->storage_class == PseudoClass && !im->matte && im->colormap && im->colors > 0
                         && im->colors <= 256;
    if (indexed) {
        const bool mono = im->colors <= 2;
        out = QImage(int(w), int(h), mono ? QImage::Format_Mono : QImage::Format_Indexed8);
        // QImage reports a failed allocation by being null instead of throwing, so each of the
        // three branches has to test for it.
        if (out.isNull())
            throw makeError(kSubsystem, EG_LIMIT, QStringLiteral("LOAD"), QStringLiteral("Not enough memory for the picture"), fileName);
        QList<QRgb> table;
        for (unsigned i = 0; i < im->colors; ++i) {
            const PixelPacket &c = im->colormap[i];
            table.append(qRgb(ScaleQuantumToChar(c.red), ScaleQuantumToChar(c.green), ScaleQuantumToChar(c.blue)));
        }
        // A 1-bit picture needs two table entries even when the file's palette has a single
        // colour; black fills the gap.
        while (mono && table.size() < 2)
            table.append(qRgb(0, 0, 0));
        out.setColorTable(table);
        // Indexes above the palette are pulled down to its last entry, so a damaged file cannot
        // point outside the colour table: with 10 colours, index 12 reads as 9.
        const unsigned last = im->colors - 1;
        for (qint64 y = 0; y < h; ++y) {
            // The order matters: the index pointer refers to the row acquired last, so it has to
            // be fetched again after each row and is of no use if the row failed.
            const PixelPacket *row = AcquireImagePixels(im, 0, long(y), static_cast<unsigned long>(w), 1, &ex.info);
            const IndexPacket *index = row ? AccessImmutableIndexes(im) : nullptr;
            if (!index)
                throw corrupt(QStringLiteral("The picture's pixels cannot be read: %1").arg(reasonOf(ex.info)));
            uchar *line = out.scanLine(int(y));
            if (mono) {
                // QImage does not clear new pixels, and the loop below only sets bits, so the row
                // must start as zeros.
                std::memset(line, 0, size_t(out.bytesPerLine()));
                for (qint64 x = 0; x < w; ++x)
                    if (qMin<unsigned>(index[x], last) & 1u)
                        line[x >> 3] |= uchar(0x80u >> (x & 7));
            } else {
                // The leftmost pixel is the highest bit of a byte: x = 10 lands in byte 1 with the
                // mask 0x80 >> 2 = 0x20.
                for (qint64 x = 0; x < w; ++x)
                    line[x] = uchar(qMin<unsigned>(index[x], last));
            }
        }
        bitsPerPixel = mono ? 1 : 8;
    } else if (!im->matte && (im->is_monochrome || (im->is_grayscale && im->depth <= 8))) {
        // A grey or black-and-white file the decoder holds as plain pixels (TIFF does)
        // stays 1 or 8 bits, with a grey palette.
        const bool mono = im->is_monochrome;
        out = QImage(int(w), int(h), mono ? QImage::Format_Mono : QImage::Format_Indexed8);
        if (out.isNull())
            throw makeError(kSubsystem, EG_LIMIT, QStringLiteral("LOAD"), QStringLiteral("Not enough memory for the picture"), fileName);
        QList<QRgb> table;
        for (int i = 0; i < (mono ? 2 : 256); ++i)
            table.append(mono ? (i ? qRgb(255, 255, 255) : qRgb(0, 0, 0)) : qRgb(i, i, i));
        out.setColorTable(table);
        // DispatchImage delivers one byte per pixel, far more than a 1-bit row holds: 100 pixels
        // take 100 bytes against 16. Mono rows are therefore fetched into this buffer and packed
        // afterwards, while 8-bit rows are written straight into the picture.
        QByteArray grey(qsizetype(w), '\0');
        for (qint64 y = 0; y < h; ++y) {
            uchar *line = out.scanLine(int(y));
            uchar *target = mono ? reinterpret_cast<uchar *>(grey.data()) : line;
            // In a grey picture the three channels are equal, so red alone gives the level, which
            // is also its index in the grey palette.
            if (!DispatchImage(im, 0, long(y), static_cast<unsigned long>(w), 1, "R", CharPixel, target, &ex.info))
                throw corrupt(QStringLiteral("The picture's pixels cannot be read: %1").arg(reasonOf(ex.info)));
            if (mono) {
                std::memset(line, 0, size_t(out.bytesPerLine()));
                for (qint64 x = 0; x < w; ++x)
                    if (target[x] >= 128)
                        line[x >> 3] |= uchar(0x80u >> (x & 7));
            }
        }
        bitsPerPixel = mono ? 1 : 8;
    } else {
        const bool alpha = im->matte;
        out = QImage(int(w), int(h), alpha ? QImage::Format_ARGB32 : QImage::Format_BGR888);
        if (out.isNull())
            throw makeError(kSubsystem, EG_LIMIT, QStringLiteral("LOAD"), QStringLiteral("Not enough memory for the picture"), fileName);
        const char *map = alpha ? "BGRA" : "BGR";
        const qint64 rowBytes = w * (alpha ? 4 : 3);
        // ARGB32 in memory is blue, green, red, alpha on a little-endian machine; on a
        // big-endian one the bytes are reversed.
        if (alpha && QSysInfo::ByteOrder == QSysInfo::BigEndian)
            map = "ARGB";
        // DispatchImage writes rows without gaps, while QImage pads each to 4 bytes. At 24 bits a
        // row 4 pixels wide is 12 bytes and the picture can be filled in one call; 5 pixels are 15
        // bytes padded to 16, and the rows must go one at a time.
        const bool contiguous = out.bytesPerLine() == rowBytes;
        // In the contiguous case the step is the whole height, so the body runs once.
        for (qint64 y = 0; y < h; y += contiguous ? h : 1) {
            const unsigned long rows = contiguous ? static_cast<unsigned long>(h) : 1UL;
            if (!DispatchImage(im, 0, long(y), static_cast<unsigned long>(w), rows, map, CharPixel, out.scanLine(int(y)), &ex.info))
                throw corrupt(QStringLiteral("The picture's pixels cannot be read: %1").arg(reasonOf(ex.info)));
        }
        bitsPerPixel = alpha ? 32 : 24;
    }

    // The decoder passes on whatever the file says: a bitmap's negative figure comes
    // as a huge one, read unsigned.
    double perMetre = 0;
    // Converts to dots per metre, as QImage keeps them: 300 per inch times 39.37 is 11811. When
    // the file names no unit, perMetre stays 0 and the figures are ignored, since they would then
    // be no more than an aspect ratio.
    if (im->units == PixelsPerInchResolution)
        perMetre = 100.0 / 2.54;
    else if (im->units == PixelsPerCentimeterResolution)
        perMetre = 100.0;
    if (perMetre > 0)
        setResolution(out, im->x_resolution * perMetre, im->y_resolution * perMetre);
    return out;
}

// Null means the format cannot be written, which encode reports as EG_UNSUPPORTED. The alpha flag
// matters for BMP alone.
const char *writerFor(FileFormat format, bool alpha)
{
    switch (format) {
    // BMP3 writes the plain 40-byte header every reader knows; alpha needs the newer one.
    case FileFormat::Bmp: return alpha ? "BMP" : "BMP3";
    case FileFormat::Jpeg: return "JPEG";
    case FileFormat::Pcx: return "PCX";
    case FileFormat::Png: return "PNG";
    case FileFormat::Tiff: return "TIFF";
    case FileFormat::Gif: return "GIF";
    case FileFormat::Ico:
    case FileFormat::Jpeg2000: break;
    }
    return nullptr;
}

// Builds a GraphicsMagick picture with its own copy of the pixels, so the local QImages may go
// when it returns.
Magick::Image toMagick(const Image &page)
{
    const QImage q = page.toQImage();
    const unsigned w = unsigned(q.width()), h = unsigned(q.height());
    if (page.bitsPerPixel() == 32) {
        const QImage argb = q.convertToFormat(QImage::Format_ARGB32);
        const char *map = QSysInfo::ByteOrder == QSysInfo::BigEndian ? "ARGB" : "BGRA";
        Magick::Image img(w, h, map, Magick::CharPixel, argb.constBits());
        // A 32-bit picture whose pixels are all opaque is passed on without an alpha channel.
        img.matte(page.hasAlpha());
        return img;
    }
    const QImage bgr = q.format() == QImage::Format_BGR888 ? q : q.convertToFormat(QImage::Format_BGR888);
    const qsizetype rowBytes = qsizetype(w) * 3;
    QByteArray packed;
    const uchar *pixels = bgr.constBits();
    // The constructor expects rows without gaps, so the padding QImage adds is squeezed out first.
    // When the row length has no padding, the pixels are used where they are.
    if (bgr.bytesPerLine() != rowBytes) {
        packed.resize(rowBytes * h);
        for (unsigned y = 0; y < h; ++y)
            std::memcpy(packed.data() + rowBytes * y, bgr.constScanLine(int(y)), size_t(rowBytes));
        pixels = reinterpret_cast<const uchar *>(packed.constData());
    }
    Magick::Image img(w, h, "BGR", Magick::CharPixel, pixels);
    // A palette picture goes back out as one: with no more colours than the palette
    // holds, the quantizer keeps every colour exactly.
    if (page.bitsPerPixel() <= 8)
        img.type(Magick::PaletteType);
    return img;
}

} // namespace

// Returns the whole file, never empty. Errors carry the name as the caller wrote it, not the
// resolved path.
QByteArray ImageCodec::readFile(const QString &fileName)
{
    const QString path = resolvePath(fileName);
    const QFileInfo info(path);
    if (!info.exists() || !info.isFile())
        throw makeError(kSubsystem, EG_OPEN, QStringLiteral("LOAD"), QStringLiteral("The picture file does not exist"), fileName, 2);
    // Tested before reading, so an oversized file is turned away without its bytes being loaded.
    if (info.size() > DecodeLimits::maxFileBytes)
        throw makeError(kSubsystem, EG_LIMIT, QStringLiteral("LOAD"),
                        QStringLiteral("The picture file is too large (%1 bytes)").arg(info.size()), fileName);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw makeError(kSubsystem, EG_OPEN, QStringLiteral("LOAD"),
                        QStringLiteral("The picture file cannot be opened: %1").arg(file.errorString()), fileName, 5);
    QByteArray bytes = file.readAll();
    // readAll returns whatever it got and has no failure value, so an error halfway shows only
    // here; without this test the partial bytes would be taken for a damaged picture.
    if (file.error() != QFileDevice::NoError)
        throw makeError(kSubsystem, EG_READ, QStringLiteral("LOAD"),
                        QStringLiteral("The picture file cannot be read: %1").arg(file.errorString()), fileName);
    // The size is tested again on the bytes themselves, because the file can grow between the
    // first test and the read.
    if (bytes.size() > DecodeLimits::maxFileBytes)
        throw makeError(kSubsystem, EG_LIMIT, QStringLiteral("LOAD"), QStringLiteral("The picture file is too large"), fileName);
    if (bytes.isEmpty())
        throw makeError(kSubsystem, EG_CORRUPTION, QStringLiteral("LOAD"), QStringLiteral("The picture file is empty"), fileName);
    return bytes;
}

// Qt goes first; an empty result, as opposed to an exception, sends the same bytes on to
// GraphicsMagick. If given, used receives the decoder that was chosen, and it is already set when
// the GraphicsMagick decode throws.
Image ImageCodec::decode(QByteArray encoded, const QString &fileName, int page, Decoder *used)
{
    const QString op = QStringLiteral("LOAD");
    const char *format = checkedFormat(encoded, op, fileName);
    if (page < 0)
        throw makeError(kSubsystem, EG_BOUND, op, QStringLiteral("There is no page %1").arg(page), fileName);
    if (std::optional<DecodedPixels> read = decodeWithQt(encoded, format, page, fileName)) {
        Image out(std::move(read->pixels), read->bitsPerPixel);
        out.exif_ = std::move(read->exif);
        if (used)
            *used = Decoder::Qt;
        return out;
    }
    if (used)
        *used = Decoder::GraphicsMagick;
    // The bytes are moved, not shared, so that the other decoder can really free them once it is
    // done with them.
    return decodeWithGraphicsMagick(std::move(encoded), fileName, page);
}

// Repeats the format and page checks of decode, so it may be called directly as well.
Image ImageCodec::decodeWithGraphicsMagick(QByteArray encoded, const QString &fileName, int page)
{
    ensureStarted();
    const QString op = QStringLiteral("LOAD");
    const char *format = checkedFormat(encoded, op, fileName);
    if (page < 0)
        throw makeError(kSubsystem, EG_BOUND, op, QStringLiteral("There is no page %1").arg(page), fileName);

    ImageInfoPtr info = imageInfoFor(format);
    // The first page wanted and how many: just this one is decoded, and list then starts with it.
    info->subimage = unsigned(page);
    info->subrange = 1;
    Exception ex;
    ImageListPtr list;
    {
        const TiffSession session(std::strcmp(format, "TIFF") == 0);
        list.reset(BlobToImage(info.get(), encoded.constData(), size_t(encoded.size()), &ex.info));
    }
    // Errors can be recorded in two places, the record passed to the call and the one attached to
    // the returned picture, so both are examined.
    try {
        throwIfFailed(ex.info, op, fileName);
        if (!list)
            throw makeError(kSubsystem, EG_CORRUPTION, op, QStringLiteral("The picture cannot be decoded"), fileName);
        throwIfFailed(list->exception, op, fileName);
    } catch (const ERROR &) {
        // Asking for a page past the end fails like a damaged file; tell them apart.
        if (page > 0 && page >= pageCount(encoded, fileName))
            throw makeError(kSubsystem, EG_BOUND, op, QStringLiteral("There is no page %1").arg(page), fileName);
        throw;
    }
    // Has to come before the next line, which lets go of the bytes the header is read from.
    const BmpQuirks quirks = std::strcmp(format, "BMP") == 0 ? bmpQuirks(encoded) : BmpQuirks();
    encoded = QByteArray(); // decoded now: the file's bytes need not outlive this point
    // Cleared before the conversion, so toQImage sees no alpha and produces a 24-bit picture.
    if (quirks.unusedFourthByte)
        list->matte = MagickFalse;
    int bitsPerPixel = 0;
    QImage pixels = toQImage(list.get(), bitsPerPixel, fileName);
    widenChannels(pixels, quirks.channelBits);
    Image out(std::move(pixels), bitsPerPixel);
    // The camera's tags are kept as the file had them; they are read only when asked for.
    size_t exifLength = 0;
    // The profile belongs to the decoded picture, so it is copied while the list still exists. A
    // block over 64 KiB is dropped and the picture is kept without it.
    if (const unsigned char *exif = GetImageProfile(list.get(), "EXIF", &exifLength); exif && exifLength <= 65536)
        out.exif_ = QByteArray(reinterpret_cast<const char *>(exif), qsizetype(exifLength));
    return out;
}

// Counts the pages by reading headers without decoding pixels. The result is at least 1; a file in
// which no page can be found throws instead.
int ImageCodec::pageCount(const QByteArray &encoded, const QString &fileName)
{
    ensureStarted();
    const QString op = QStringLiteral("OPEN");
    const char *format = checkedFormat(encoded, op, fileName);
    refuseOversized(encoded, format, 0, op, fileName);
    ImageInfoPtr info = imageInfoFor(format);
    Exception ex;
    ImageListPtr list;
    {
        const TiffSession session(std::strcmp(format, "TIFF") == 0);
        list.reset(PingBlob(info.get(), encoded.constData(), size_t(encoded.size()), &ex.info));
    }
    throwIfFailed(ex.info, op, fileName);
    int pages = 0;
    // No subimage was set, so the list has an entry for every page found. Each carries its own
    // error record, and one damaged page fails the whole count.
    for (MagickLib::Image *p = list.get(); p; p = p->next) {
        throwIfFailed(p->exception, op, fileName);
        ++pages;
    }
    if (pages == 0)
        throw makeError(kSubsystem, EG_CORRUPTION, op, QStringLiteral("The picture cannot be decoded"), fileName);
    return pages;
}

// Encodes the pages into one file in memory. An empty list gives empty bytes, and more than one
// page is accepted for TIFF alone.
QByteArray ImageCodec::encode(const QList<Image> &pages, FileFormat format, const QString &fileName)
{
    ensureStarted();
    const QString op = QStringLiteral("SAVE");
    if (pages.isEmpty())
        return QByteArray();
    // One page with transparency is enough to choose the writer for all of them.
    bool alpha = false;
    for (const Image &p : pages)
        alpha = alpha || p.hasAlpha();
    const char *writer = writerFor(format, alpha);
    if (!writer)
        throw makeError(kSubsystem, EG_UNSUPPORTED, op, QStringLiteral("Pictures cannot be written in this format"), fileName);
    if (pages.size() > 1 && format != FileFormat::Tiff)
        throw makeError(kSubsystem, EG_ARG, op, QStringLiteral("Only a TIFF file holds several pages"), fileName);
    try {
        std::list<Magick::Image> frames;
        for (const Image &p : pages) {
            frames.push_back(toMagick(p));
            Magick::Image &f = frames.back();
            f.quiet(true); // warnings do not fail a write
            f.magick(writer);
            const QImage q = p.toQImage();
            if (q.dotsPerMeterX() > 0 && q.dotsPerMeterY() > 0) {
                f.resolutionUnits(Magick::PixelsPerInchResolution);
                // Density is handed over in whole dots per inch: 11811 per metre times 0.0254 is
                // 299.9994, rounded to 300.
                f.density(Magick::Geometry(unsigned(qRound(q.dotsPerMeterX() * 0.0254)),
                                           unsigned(qRound(q.dotsPerMeterY() * 0.0254))));
            }
            if (format == FileFormat::Jpeg)
                f.quality(90);
            // LZW loses nothing, so a TIFF saved and read again has the same pixels.
            if (format == FileFormat::Tiff)
                f.compressType(Magick::LZWCompression);
        }
        Magick::Blob blob;
        {
            const TiffSession session(format == FileFormat::Tiff);
            // The last argument joins all frames into a single file; this is what puts several
            // pages into one TIFF.
            Magick::writeImages(frames.begin(), frames.end(), &blob, true);
        }
        if (blob.length() == 0)
            throw makeError(kSubsystem, EG_WRITE, op, QStringLiteral("The picture could not be encoded"), fileName);
        // Copies the bytes out, since the blob is released on return.
        return QByteArray(static_cast<const char *>(blob.data()), qsizetype(blob.length()));
    } catch (const Magick::ErrorResourceLimit &e) {
        throw makeError(kSubsystem, EG_LIMIT, op, QStringLiteral("The picture is too large to save: %1").arg(QString::fromLocal8Bit(e.what())), fileName);
    } catch (const Magick::Exception &e) {
        throw makeError(kSubsystem, EG_WRITE, op, QStringLiteral("The picture could not be encoded: %1").arg(QString::fromLocal8Bit(e.what())), fileName);
    }
}

// Replaces the file in one step. QSaveFile writes to a temporary file and renames it in commit,
// and if this function throws before that, the temporary file is discarded and the old one stays
// as it was.
void ImageCodec::writeFile(const QString &fileName, const QByteArray &bytes)
{
    const QString op = QStringLiteral("SAVE");
    // QSaveFile would write to whatever a link in the file's place leads to.
    if (isSymLink(resolvePath(fileName)))
        throw makeError(kSubsystem, EG_CREATE, op, QStringLiteral("The picture file is a symbolic link, which is not followed for writing"),
                        fileName, db::kOsSymbolicLink);
    QSaveFile file(resolvePath(fileName));
    if (!file.open(QIODevice::WriteOnly))
        throw makeError(kSubsystem, EG_CREATE, op, QStringLiteral("The picture file cannot be created: %1").arg(file.errorString()), fileName);
    // A short write counts as failure and skips the commit, so an incomplete picture never takes
    // the old one's place.
    if (file.write(bytes) != bytes.size() || !file.commit())
        throw makeError(kSubsystem, EG_WRITE, op, QStringLiteral("The picture file cannot be written: %1").arg(file.errorString()), fileName);
}

// Width and height must already be above 0: they are cast to unsigned, where a negative one would
// become an enormous size. The blur is passed on as given, so any default for it has to be applied
// by the caller. The result is at 32 bits whatever the source was.
Image ImageCodec::resize(const Image &image, int width, int height, ResizeFilter filter, double blur)
{
    ensureStarted();
    const QString op = QStringLiteral("RESIZE");
    FilterTypes type = TriangleFilter;
    switch (filter) {
    case ResizeFilter::Box: type = BoxFilter; break;
    case ResizeFilter::Triangle: type = TriangleFilter; break;
    case ResizeFilter::Gaussian: type = GaussianFilter; break;
    case ResizeFilter::Hamming: type = HammingFilter; break;
    }
    const bool alpha = image.hasAlpha();
    try {
        // Without alpha the source is brought to 24 bits first. This keeps toMagick from making a
        // palette picture of it, as the filter has to blend colours that are not in the palette.
        Magick::Image source = toMagick(alpha ? image : image.convertedTo(24));
        Exception ex;
        // The source picture is only borrowed and must outlive the call; the scaled one is new and
        // owned by the pointer.
        ImageListPtr scaled(ResizeImage(source.constImage(), static_cast<unsigned long>(width),
                                        static_cast<unsigned long>(height), type, blur, &ex.info));
        throwIfFailed(ex.info, op, QString());
        if (!scaled)
            throw makeError(kSubsystem, EG_LIMIT, op, QStringLiteral("Not enough memory to resize the picture"));
        int bits = 0;
        const QImage pixels = toQImage(scaled.get(), bits, QString());
        // toQImage may have chosen fewer bits, for a grey result say, so the depth is settled
        // here.
        return make(pixels, 32);
    } catch (const Magick::ErrorResourceLimit &e) {
        throw makeError(kSubsystem, EG_LIMIT, op, QStringLiteral("The picture is too large to resize: %1").arg(QString::fromLocal8Bit(e.what())));
    } catch (const Magick::Exception &e) {
        throw makeError(kSubsystem, EG_CORRUPTION, op, QStringLiteral("The picture could not be resized: %1").arg(QString::fromLocal8Bit(e.what())));
    }
}

// Lists the tags of a bare EXIF block, or nothing when the library finds none in it. Numbers and
// values come from one listing, names from a second; if the two cannot be matched, the tags keep
// their number as a name.
QList<ExifTag> ImageCodec::readExif(const QByteArray &exifBlock)
{
    ensureStarted();
    // GraphicsMagick reads the tags of a picture's EXIF profile: a one-pixel picture
    // carries the block, and its attributes give the tags by number and by name.
    ImageInfoPtr info(CloneImageInfo(nullptr));
    ImageListPtr carrier(AllocateImage(info.get()));
    if (!carrier)
        return {};
    carrier->columns = carrier->rows = 1;
    if (!SetImageProfile(carrier.get(), "EXIF", reinterpret_cast<const unsigned char *>(exifBlock.constData()),
                         size_t(exifBlock.size())))
        return {};
    const ImageAttribute *byNumber = GetImageAttribute(carrier.get(), "EXIF:!");
    if (!byNumber || !byNumber->value)
        return {};
    // Each entry starts a line with "#hhhh="; a value may itself hold line breaks.
    static const QRegularExpression entry(QStringLiteral("(?:^|\\n)#([0-9A-Fa-f]{4})="));
    // Latin-1 maps each byte to one character, so no byte of a value is lost or merged, whatever
    // encoding it was in.
    const QString numbered = QString::fromLatin1(byNumber->value);
    QList<ExifTag> tags;
    QRegularExpressionMatchIterator it = entry.globalMatch(numbered);
    // All starts are collected first, because a value ends only where the next entry begins.
    QList<QRegularExpressionMatch> starts;
    while (it.hasNext())
        starts.append(it.next());
    for (qsizetype i = 0; i < starts.size(); ++i) {
        const qsizetype from = starts[i].capturedEnd();
        // The match includes the line break before the number sign, so the break is not part of
        // the value. In "#010F=A", a line break and "#0112=1", the first value runs from 6 to 7
        // and is "A". The last value takes the rest of the text.
        const qsizetype to = i + 1 < starts.size() ? starts[i + 1].capturedStart() : numbered.size();
        ExifTag tag;
        tag.number = quint16(starts[i].captured(1).toUInt(nullptr, 16));
        tag.value = numbered.mid(from, to - from);
        // Four hex digits with leading zeros, in capitals: 0x010F becomes "#010F". The number
        // stays the name unless the second listing supplies a better one.
        tag.name = QStringLiteral("#%1").arg(tag.number, 4, 16, QLatin1Char('0')).toUpper();
        tags.append(tag);
    }
    // The named list holds the same tags in the same order, "unknown" where a tag has
    // no name; its lines pair up with the numbered ones when no value broke a line.
    if (const ImageAttribute *byName = GetImageAttribute(carrier.get(), "EXIF:*"); byName && byName->value) {
        const QStringList lines = QString::fromLatin1(byName->value).split(QLatin1Char('\n'));
        // Equal counts are the sign that line i belongs to tag i. With a line break inside a value
        // the counts differ, and no names are taken rather than wrong ones.
        if (lines.size() == tags.size())
            for (qsizetype i = 0; i < tags.size(); ++i) {
                // Cut at the first equals sign, as a value may contain more of them.
                const QString name = lines[i].section(QLatin1Char('='), 0, 0);
                if (!name.isEmpty() && name != QLatin1String("unknown"))
                    tags[i].name = name;
            }
    }
    return tags;
}

// Wraps pixels at the given depth, converting them only when their format differs. The EXIF block
// is left empty, so a caller who wants it kept must copy it over.
Image ImageCodec::make(const QImage &image, int bitsPerPixel)
{
    // Comes before the depth is looked at, so an empty picture gives the empty Image even for a
    // depth that would otherwise throw.
    if (image.isNull())
        return Image();
    switch (bitsPerPixel) {
    case 1:
        if (image.format() == QImage::Format_Mono)
            return Image(image, 1);
        // ThresholdDither picks black or white for each pixel by itself; Qt's default would spread
        // the error over the neighbours and speckle flat areas.
        return Image(image.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither), 1);
    case 8:
        // Returned as it is, which keeps the palette and its order.
        if (image.format() == QImage::Format_Indexed8)
            return Image(image, 8);
        return Image(image.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither), 8);
    case 24:
        // When the format already matches, convertToFormat returns the same shared pixels, so no
        // test is needed here or for 32 bits.
        return Image(image.convertToFormat(QImage::Format_BGR888), 24);
    case 32:
        return Image(image.convertToFormat(QImage::Format_ARGB32), 32);
    default:
        throw makeError(kSubsystem, EG_ARG, QStringLiteral("CONVERT"),
                        QStringLiteral("Pictures are held at 1, 8, 24 or 32 bits per pixel, not %1").arg(bitsPerPixel));
    }
}

} // namespace platform::imaging
