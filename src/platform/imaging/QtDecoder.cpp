#include "platform/imaging/QtDecoder.h"

#include "platform/imaging/TiffSession.h"
#include "platform/runtime/Error.h"

#include <QBuffer>
#include <QColorSpace>
#include <QImageReader>
#include <QSet>
#include <QtEndian>

#include <atomic>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace platform::imaging {

namespace {

const QString kSubsystem = QStringLiteral("IMAGING");

// Reads of the file's fields that never go past its end: a field beyond it reads as 0,
// and has() tells whether a stretch is there at all.
class Bytes
{
public:
    Bytes(const QByteArray &bytes, bool littleEndian)
        : p_(reinterpret_cast<const uchar *>(bytes.constData())), n_(bytes.size()), little_(littleEndian)
    {
    }
    bool has(qint64 at, qint64 length) const { return at >= 0 && length >= 0 && at <= n_ && length <= n_ - at; }
    quint8 u8(qint64 at) const { return has(at, 1) ? p_[at] : 0; }
    quint16 u16(qint64 at) const
    {
        return !has(at, 2) ? 0 : little_ ? qFromLittleEndian<quint16>(p_ + at) : qFromBigEndian<quint16>(p_ + at);
    }
    quint32 u32(qint64 at) const
    {
        return !has(at, 4) ? 0 : little_ ? qFromLittleEndian<quint32>(p_ + at) : qFromBigEndian<quint32>(p_ + at);
    }
    bool holds(qint64 at, const char *text, qint64 length) const
    {
        return has(at, length) && std::memcmp(p_ + at, text, size_t(length)) == 0;
    }
    QByteArray copy(qint64 at, qint64 length) const
    {
        return has(at, length) ? QByteArray(reinterpret_cast<const char *>(p_ + at), qsizetype(length)) : QByteArray();
    }

private:
    const uchar *p_;
    qint64 n_;
    bool little_;
};

const QRgb kBlack = qRgb(0, 0, 0), kWhite = qRgb(255, 255, 255);

// How Qt is to read one file, and what to put right afterwards so the picture is the
// one GraphicsMagick gives.
struct Plan
{
    const char *qtFormat = nullptr;
    // A two-colour picture comes out with this colour table: Qt orders black and white
    // its own way in some files.
    QList<QRgb> twoColours;
    // The file's resolution in dots per metre as GraphicsMagick reads it (0: none). Qt
    // reads it otherwise: rounded down, a 0 taken as "keep the default" for one axis.
    double xDotsPerMetre = 0;
    double yDotsPerMetre = 0;
    QByteArray exif;
    // A plain 24-bit bitmap: its rows, from rowsAt, are the picture's lines as a
    // 24-bit QImage holds them (blue, green, red, each line padded to 4 bytes), bottom
    // line first when height is positive.
    bool plainRows = false;
    qint64 rowsAt = 0;
    qint32 width = 0;
    qint32 height = 0;
};

std::optional<Plan> planBmp(const QByteArray &file)
{
    const Bytes b(file, true);
    if (!b.has(0, 14 + 40))
        return std::nullopt;
    const quint32 headerSize = b.u32(14);
    const qint32 width = qint32(b.u32(18)), height = qint32(b.u32(22));
    const quint16 planes = b.u16(26), bits = b.u16(28);
    const quint32 compression = b.u32(30), coloursUsed = b.u32(46);
    if ((headerSize != 40 && headerSize != 108 && headerSize != 124) || width <= 0 || height == 0
        || height == INT_MIN || planes != 1)
        return std::nullopt;
    // A file that says it is longer than it is was cut short.
    if (b.u32(2) > quint32(file.size()))
        return std::nullopt;
    Plan plan;
    plan.qtFormat = "bmp";
    const qint64 tableAt = 14 + qint64(headerSize);
    qint64 tableBytes = 0;
    // The larger headers carry an alpha mask, which GraphicsMagick takes up whatever the
    // depth; Qt only for 32 bits with bit fields.
    const quint32 alphaMask = headerSize > 40 ? b.u32(66) : 0;
    switch (bits) {
    case 1:
    case 4:
    case 8: {
        if (compression != 0 || coloursUsed > (1u << bits) || alphaMask != 0)
            return std::nullopt;
        const qint64 colours = coloursUsed ? coloursUsed : (1u << bits);
        tableBytes = 4 * colours;
        if (!b.has(tableAt, tableBytes) || (bits == 1 && colours != 2))
            return std::nullopt;
        // Qt puts white first in a black-and-white bitmap; the file's order is kept.
        if (bits == 1)
            for (qint64 i = 0; i < 2; ++i)
                plan.twoColours.append(qRgb(b.u8(tableAt + 4 * i + 2), b.u8(tableAt + 4 * i + 1), b.u8(tableAt + 4 * i)));
        break;
    }
    case 24:
        if (compression != 0 || alphaMask != 0)
            return std::nullopt;
        break;
    case 32: {
        // With the plain header the fourth byte is unused and Qt leaves it out, as
        // Windows does; a larger header's bit fields may give it as alpha.
        const bool plain = compression == 0 && headerSize == 40;
        const bool fields = compression == 3 && headerSize >= 108 && b.u32(54) == 0x00FF0000u
                            && b.u32(58) == 0x0000FF00u && b.u32(62) == 0x000000FFu
                            && (alphaMask == 0 || alphaMask == 0xFF000000u);
        if (!plain && !fields)
            return std::nullopt;
        break;
    }
    default: // 16 bits a pixel: Qt does not widen the channels to full range
        return std::nullopt;
    }
    // The rows start after the colour table, and every row the header promises is
    // there: Qt would show missing rows as black.
    const qint64 rowsAt = b.u32(10);
    const qint64 stride = ((qint64(width) * bits + 31) / 32) * 4;
    const qint64 rows = std::llabs(qint64(height));
    // Divided, not multiplied: a header's width and height may be anything, and their
    // product of bytes need not fit in 64 bits.
    if (rowsAt < tableAt + tableBytes || !b.has(rowsAt, 0) || stride > (qint64(file.size()) - rowsAt) / rows)
        return std::nullopt;
    // Pixels per metre as GraphicsMagick reads them: unsigned, so a negative figure is
    // a huge one, and each on its own (Qt keeps the default for a 0).
    plan.xDotsPerMetre = double(b.u32(38)) / 100.0 * 100.0;
    plan.yDotsPerMetre = double(b.u32(42)) / 100.0 * 100.0;
    plan.plainRows = bits == 24;
    plan.rowsAt = rowsAt;
    plan.width = width;
    plan.height = height;
    return plan;
}

// The picture of a plain 24-bit bitmap made in the file's own bytes: the rows moved to
// the start of the buffer and put top line first, the buffer then held by the picture.
// A page-sized scan is then never held as file bytes and as pixels at once (let alone
// as Qt's 32-bit reading of it). The bytes must be held by no one else.
QImage plainRowsInPlace(QByteArray &encoded, const Plan &plan)
{
    Q_ASSERT(plan.plainRows && encoded.isDetached());
    const qint64 stride = ((qint64(plan.width) * 24 + 31) / 32) * 4;
    const qint64 rows = std::llabs(qint64(plan.height));
    char *bytes = encoded.data();
    std::memmove(bytes, bytes + plan.rowsAt, size_t(stride * rows));
    if (plan.height > 0) {
        QByteArray line(qsizetype(stride), Qt::Uninitialized);
        for (qint64 top = 0, bottom = rows - 1; top < bottom; ++top, --bottom) {
            char *a = bytes + top * stride, *b = bytes + bottom * stride;
            std::memcpy(line.data(), a, size_t(stride));
            std::memcpy(a, b, size_t(stride));
            std::memcpy(b, line.constData(), size_t(stride));
        }
    }
    auto *held = new QByteArray(std::move(encoded));
    QImage image(reinterpret_cast<uchar *>(held->data()), plan.width, int(rows), qsizetype(stride), QImage::Format_BGR888,
                 [](void *bytes) { delete static_cast<QByteArray *>(bytes); }, held);
    if (image.isNull())
        delete held;
    return image;
}

std::optional<Plan> planJpeg(const QByteArray &file)
{
    const Bytes b(file, false);
    if (b.u8(0) != 0xFF || b.u8(1) != 0xD8)
        return std::nullopt;
    Plan plan;
    plan.qtFormat = "jpeg";
    bool frame = false, whole = false, jfif = false, scanned = false;
    int frameType = 0, precision = 0, components = 0, units = 0, xDensity = 0, yDensity = 0;
    // Segment by segment to the end-of-image marker. A file cut short never gets there:
    // Qt would show it with a grey end, GraphicsMagick calls it damaged.
    qint64 at = 2;
    while (b.has(at, 1)) {
        if (b.u8(at) != 0xFF)
            return std::nullopt; // bytes where a marker belongs
        while (b.u8(at) == 0xFF && b.has(at, 1))
            ++at;
        if (!b.has(at, 1))
            break;
        const int marker = b.u8(at++);
        if (marker == 0xD9) {
            whole = true;
            break;
        }
        if ((marker >= 0xD0 && marker <= 0xD7) || marker == 0x01)
            continue;
        if (marker == 0x00 || marker == 0xD8)
            return std::nullopt;
        const qint64 length = b.u16(at);
        if (length < 2 || !b.has(at, length))
            return std::nullopt;
        const qint64 payload = at + 2, payloadLength = length - 2;
        // libjpeg takes the density from the last JFIF segment before the picture data.
        if (marker == 0xE0 && !scanned && payloadLength >= 14 && b.holds(payload, "JFIF\0", 5)) {
            jfif = true;
            units = b.u8(payload + 7);
            xDensity = b.u16(payload + 8);
            yDensity = b.u16(payload + 10);
        } else if (marker == 0xE1 && plan.exif.isEmpty() && payloadLength > 4
                   && b.copy(payload, 4).compare("exif", Qt::CaseInsensitive) == 0) {
            // GraphicsMagick's test for the camera's block.
            plan.exif = b.copy(payload, payloadLength);
        } else if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {
            if (frame || payloadLength < 6)
                return std::nullopt;
            frame = true;
            frameType = marker;
            precision = b.u8(payload);
            components = b.u8(payload + 5);
        }
        at += length;
        if (marker == 0xDA) {
            if (!frame)
                return std::nullopt;
            scanned = true;
            // The coded data runs to the next marker: 0xFF followed by neither a
            // stuffed 0 nor a restart marker.
            while (b.has(at, 2)
                   && !(b.u8(at) == 0xFF && b.u8(at + 1) != 0 && (b.u8(at + 1) < 0xD0 || b.u8(at + 1) > 0xD7)))
                ++at;
            if (!b.has(at, 2))
                return std::nullopt;
        }
    }
    // Huffman-coded, 8 bits, grey or colour. CMYK goes to GraphicsMagick, which reads
    // the Adobe marker's inversion as the program always has.
    if (!whole || !frame || frameType > 0xC2 || precision != 8 || (components != 1 && components != 3))
        return std::nullopt;
    // GraphicsMagick takes the JFIF density unless it is 1 (an aspect ratio of one).
    if (jfif && xDensity != 1 && yDensity != 1 && (units == 1 || units == 2)) {
        const double perMetre = units == 1 ? 100.0 / 2.54 : 100.0;
        plan.xDotsPerMetre = xDensity * perMetre;
        plan.yDotsPerMetre = yDensity * perMetre;
    }
    return plan;
}

std::optional<Plan> planPng(const QByteArray &file)
{
    const Bytes b(file, false);
    if (!b.holds(0, "\x89PNG\r\n\x1a\n", 8) || b.u32(8) != 13 || !b.holds(12, "IHDR", 4))
        return std::nullopt;
    const int depth = b.u8(24), type = b.u8(25);
    const bool eightBits = depth == 8 && (type == 0 || type == 2 || type == 3 || type == 4 || type == 6);
    const bool palette = type == 3 && (depth == 1 || depth == 2 || depth == 4);
    const bool blackAndWhite = type == 0 && depth == 1;
    if (!eightBits && !palette && !blackAndWhite)
        return std::nullopt;
    Plan plan;
    plan.qtFormat = "png";
    if (blackAndWhite)
        plan.twoColours = {kBlack, kWhite};
    // Every chunk whole, up to the closing one. The first pHYs before the picture data
    // gives the resolution, as libpng reads it, when it is in metres.
    bool physical = false;
    for (qint64 at = 8;;) {
        if (!b.has(at, 12))
            return std::nullopt;
        const qint64 length = b.u32(at);
        if (length > 0x7FFFFFFF || !b.has(at, 12 + length))
            return std::nullopt;
        if (b.holds(at + 4, "IEND", 4))
            break;
        if (b.holds(at + 4, "IDAT", 4))
            physical = true;
        if (b.holds(at + 4, "pHYs", 4) && length == 9 && !physical) {
            physical = true;
            if (b.u8(at + 16) == 1) {
                plan.xDotsPerMetre = double(b.u32(at + 8)) / 100.0 * 100.0;
                plan.yDotsPerMetre = double(b.u32(at + 12)) / 100.0 * 100.0;
            }
        }
        at += 12 + length;
    }
    return plan;
}

std::optional<Plan> planTiff(const QByteArray &file, int page)
{
    const bool little = file.startsWith(QByteArray("II*\0", 4));
    if (!little && !file.startsWith(QByteArray("MM\0*", 4)))
        return std::nullopt; // BigTIFF and the like
    const Bytes t(file, little);
    // The directory of the page, through the chain of directories.
    qint64 ifd = t.u32(4);
    QSet<qint64> seen;
    for (int i = 0;; ++i) {
        if (ifd == 0 || seen.contains(ifd) || !t.has(ifd, 2) || !t.has(ifd + 2, 12 * qint64(t.u16(ifd)) + 4))
            return std::nullopt;
        if (i == page)
            break;
        seen.insert(ifd);
        ifd = t.u32(ifd + 2 + 12 * qint64(t.u16(ifd)));
    }
    const int entries = t.u16(ifd);
    const auto entryOf = [&](quint16 tag) -> qint64 {
        for (int i = 0; i < entries; ++i)
            if (t.u16(ifd + 2 + 12 * qint64(i)) == tag)
                return ifd + 2 + 12 * qint64(i);
        return -1;
    };
    // Value i of a SHORT or LONG field; nothing when it is not one or not there.
    const auto valueOf = [&](qint64 entry, quint32 i) -> std::optional<quint32> {
        const quint16 type = t.u16(entry + 2);
        const quint32 count = t.u32(entry + 4);
        const int size = type == 3 ? 2 : type == 4 ? 4 : 0;
        if (!size || i >= count)
            return std::nullopt;
        const qint64 at = (qint64(size) * count <= 4 ? entry + 8 : qint64(t.u32(entry + 8))) + qint64(size) * i;
        if (!t.has(at, size))
            return std::nullopt;
        return size == 2 ? t.u16(at) : t.u32(at);
    };
    // A field of one value, or the value libtiff supposes when it is absent. Nothing for
    // one of another type or count: libtiff drops or reads those its own way, and the
    // file goes to GraphicsMagick.
    const auto field = [&](quint16 tag, quint32 absent) -> std::optional<quint32> {
        const qint64 entry = entryOf(tag);
        if (entry < 0)
            return absent;
        return t.u32(entry + 4) == 1 ? valueOf(entry, 0) : std::nullopt;
    };
    // A field with a value for each sample, the same for all (or given once).
    const auto perSample = [&](quint16 tag, quint32 absent, quint32 samples) -> std::optional<quint32> {
        const qint64 entry = entryOf(tag);
        if (entry < 0)
            return absent;
        const quint32 count = t.u32(entry + 4);
        if (count != 1 && count != samples)
            return std::nullopt;
        const std::optional<quint32> first = valueOf(entry, 0);
        for (quint32 i = 1; first && i < count; ++i)
            if (valueOf(entry, i) != first)
                return std::nullopt;
        return first;
    };
    constexpr quint32 kNone = 0xFFFFFFFFu;
    const auto samples = field(277, 1);
    if (!samples)
        return std::nullopt;
    const auto compression = field(259, 1), photometric = field(262, kNone), planar = field(284, 1),
               orientation = field(274, 1), fillOrder = field(266, 1), predictor = field(317, 1),
               sampleFormat = perSample(339, 1, *samples), bitsPerSample = perSample(258, 1, *samples);
    if (!compression || !photometric || !planar || !orientation || !fillOrder || !predictor || !sampleFormat
        || !bitsPerSample)
        return std::nullopt;
    // No alpha (extra samples), no tiles: GraphicsMagick keeps unassociated alpha exact
    // where Qt multiplies it in.
    if (entryOf(338) >= 0 || entryOf(322) >= 0 || *planar != 1 || *orientation != 1 || *fillOrder != 1
        || *sampleFormat != 1 || (*predictor != 1 && *predictor != 2))
        return std::nullopt;
    const quint32 bits = *bitsPerSample;
    const quint32 c = *compression, p = *photometric;
    // None, LZW, Deflate, PackBits; the fax codings for black and white.
    const bool plain = c == 1 || c == 5 || c == 8 || c == 32946 || c == 32773;
    const bool fax = c == 2 || c == 3 || c == 4;
    Plan plan;
    plan.qtFormat = "tiff";
    if (*samples == 1 && bits == 1 && (p == 0 || p == 1) && (plain || fax))
        plan.twoColours = {kBlack, kWhite};
    else if (!((*samples == 1 && bits == 8 && p == 1 && plain) || (*samples == 3 && bits == 8 && p == 2 && plain)))
        return std::nullopt;

    // The resolution as GraphicsMagick has it: libtiff's float of the fraction, in the
    // file's unit (inches when it names none).
    const auto rational = [&](quint16 tag) -> std::optional<double> {
        const qint64 entry = entryOf(tag);
        if (entry < 0)
            return 0.0;
        if (t.u16(entry + 2) != 5 || t.u32(entry + 4) != 1 || !t.has(t.u32(entry + 8), 8))
            return std::nullopt;
        const quint32 num = t.u32(t.u32(entry + 8)), den = t.u32(t.u32(entry + 8) + 4);
        return double(float(num && den ? double(num) / double(den) : 0.0));
    };
    const auto unit = field(296, 2);
    const auto x = rational(282), y = rational(283);
    if (!unit || !x || !y)
        return std::nullopt;
    if (*unit == 2 || *unit == 3) {
        const double perMetre = *unit == 2 ? 100.0 / 2.54 : 100.0;
        plan.xDotsPerMetre = *x * perMetre;
        plan.yDotsPerMetre = *y * perMetre;
    }
    return plan;
}

// Pixels in a format the program keeps, with every palette index inside its palette.
bool usable(const QImage &image)
{
    switch (image.format()) {
    case QImage::Format_Mono:
    case QImage::Format_MonoLSB:
        return image.colorCount() == 2;
    case QImage::Format_Indexed8: {
        const int colours = image.colorCount();
        if (colours == 0)
            return false;
        if (colours == 256)
            return true;
        for (int y = 0; y < image.height(); ++y) {
            const uchar *line = image.constScanLine(y);
            for (int x = 0; x < image.width(); ++x)
                if (line[x] >= colours)
                    return false;
        }
        return true;
    }
    case QImage::Format_Grayscale8:
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
        return true;
    default:
        return false;
    }
}

bool opaque(const QList<QRgb> &table)
{
    for (QRgb c : table)
        if (qAlpha(c) != 255)
            return false;
    return true;
}

// The pixels in the format the program keeps for their depth, converted in place
// where Qt can (24 bits from Qt's 32).
DecodedPixels finish(QImage image, const Plan &plan, const QString &fileName)
{
    DecodedPixels out;
    const QImage::Format format = image.format();
    const bool palette = format == QImage::Format_Mono || format == QImage::Format_MonoLSB
                         || format == QImage::Format_Indexed8;
    if (palette && !opaque(image.colorTable())) {
        image = std::move(image).convertToFormat(QImage::Format_ARGB32);
        out.bitsPerPixel = 32;
    } else if (format == QImage::Format_Mono || format == QImage::Format_MonoLSB) {
        if (format == QImage::Format_MonoLSB)
            image = std::move(image).convertToFormat(QImage::Format_Mono);
        const QList<QRgb> &want = plan.twoColours;
        if (want.size() == 2 && want[0] != want[1] && image.colorTable() == QList<QRgb>{want[1], want[0]}) {
            image.invertPixels();
            image.setColorTable(want);
        }
        out.bitsPerPixel = 1;
    } else if (format == QImage::Format_Indexed8 && image.colorCount() <= 2) {
        // GraphicsMagick holds a palette of one or two colours at 1 bit, a lone colour
        // with black beside it.
        QList<QRgb> table = image.colorTable();
        while (table.size() < 2)
            table.append(kBlack);
        QImage mono(image.size(), QImage::Format_Mono);
        if (mono.isNull())
            throw makeError(kSubsystem, EG_LIMIT, QStringLiteral("LOAD"), QStringLiteral("Not enough memory for the picture"), fileName);
        mono.setColorTable(table);
        for (int y = 0; y < image.height(); ++y) {
            const uchar *from = image.constScanLine(y);
            uchar *to = mono.scanLine(y);
            std::memset(to, 0, size_t(mono.bytesPerLine()));
            for (int x = 0; x < image.width(); ++x)
                if (from[x] & 1u)
                    to[x >> 3] |= uchar(0x80u >> (x & 7));
        }
        image = std::move(mono);
        out.bitsPerPixel = 1;
    } else if (format == QImage::Format_Indexed8) {
        out.bitsPerPixel = 8;
    } else if (format == QImage::Format_Grayscale8) {
        // The same bytes as an 8-bit palette of greys.
        image.reinterpretAsFormat(QImage::Format_Indexed8);
        QList<QRgb> greys(256);
        for (int i = 0; i < 256; ++i)
            greys[i] = qRgb(i, i, i);
        image.setColorTable(greys);
        out.bitsPerPixel = 8;
    } else if (format == QImage::Format_RGB32) {
        image = std::move(image).convertToFormat(QImage::Format_BGR888);
        out.bitsPerPixel = 24;
    } else {
        out.bitsPerPixel = 32;
    }
    if (image.isNull())
        throw makeError(kSubsystem, EG_LIMIT, QStringLiteral("LOAD"), QStringLiteral("Not enough memory for the picture"), fileName);
    setResolution(image, plan.xDotsPerMetre, plan.yDotsPerMetre);
    // The pixels are the file's as they are, as GraphicsMagick gives them: no colour
    // space for painting to convert from.
    image.setColorSpace(QColorSpace());
    out.pixels = std::move(image);
    out.exif = plan.exif;
    return out;
}

// Qt's JPEG reader passes libjpeg's warnings on (corrupt data, a premature end of a
// segment, stray bytes) only as messages of its logging category, and decodes on where
// GraphicsMagick calls the file damaged. While a thread reads a JPEG here, a message of
// that category marks the read as failed instead of being printed. The handler is put
// in once, in front of whatever handler there was, and passes every other message on.
std::atomic<QtMessageHandler> previousHandler{nullptr};
thread_local bool *jpegWarned = nullptr;

void noteJpegWarnings(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (jpegWarned && context.category && std::strcmp(context.category, "qt.gui.imageio.jpeg") == 0) {
        *jpegWarned = true;
        return;
    }
    if (const QtMessageHandler previous = previousHandler.load())
        previous(type, context, message);
}

class JpegWarnings
{
public:
    explicit JpegWarnings(bool active) : active_(active)
    {
        if (!active_)
            return;
        static std::once_flag once;
        std::call_once(once, [] { previousHandler = qInstallMessageHandler(noteJpegWarnings); });
        jpegWarned = &seen_;
    }
    ~JpegWarnings()
    {
        if (active_)
            jpegWarned = nullptr;
    }
    JpegWarnings(const JpegWarnings &) = delete;
    JpegWarnings &operator=(const JpegWarnings &) = delete;
    bool seen() const { return seen_; }

private:
    bool active_;
    bool seen_ = false;
};

// Qt refuses pictures above 128 MiB unless told otherwise; a 600 dpi scan of a letter
// page is more. Its limit is set to the one GraphicsMagick keeps.
void allowLimits()
{
    static std::once_flag once;
    std::call_once(once, [] { QImageReader::setAllocationLimit(int(DecodeLimits::maxMemoryBytes >> 20)); });
}

} // namespace

void checkDecodeLimits(qint64 width, qint64 height, const QString &operation, const QString &fileName)
{
    if (width > DecodeLimits::maxWidth || height > DecodeLimits::maxHeight || width * height > DecodeLimits::maxPixels)
        throw makeError(kSubsystem, EG_LIMIT, operation,
                        QStringLiteral("The picture is too large to open: %1 x %2 pixels (at most %3 x %4, %5 in all)")
                            .arg(width)
                            .arg(height)
                            .arg(DecodeLimits::maxWidth)
                            .arg(DecodeLimits::maxHeight)
                            .arg(DecodeLimits::maxPixels),
                        fileName);
}

void setResolution(QImage &image, double xDotsPerMetre, double yDotsPerMetre)
{
    const auto believable = [](double v) {
        return std::isfinite(v) && v >= 0.5 && v <= double(DecodeLimits::maxDotsPerMetre);
    };
    if (believable(xDotsPerMetre) && believable(yDotsPerMetre)) {
        image.setDotsPerMeterX(int(std::lround(xDotsPerMetre)));
        image.setDotsPerMeterY(int(std::lround(yDotsPerMetre)));
        return;
    }
    static const QImage fresh(1, 1, QImage::Format_Mono);
    image.setDotsPerMeterX(fresh.dotsPerMeterX());
    image.setDotsPerMeterY(fresh.dotsPerMeterY());
}

namespace {

const char *qtFormatOf(const char *format)
{
    if (std::strcmp(format, "BMP") == 0)
        return "bmp";
    if (std::strcmp(format, "JPEG") == 0)
        return "jpeg";
    if (std::strcmp(format, "PNG") == 0)
        return "png";
    if (std::strcmp(format, "TIFF") == 0)
        return "tiff";
    return nullptr;
}

// Qt's reader of the file, on the page, with its header checked against the limits
// (EG_LIMIT). False when Qt has no such page.
bool openChecked(QImageReader &reader, int page, const QString &operation, const QString &fileName)
{
    allowLimits();
    // The pixels as stored: an EXIF orientation is the camera's note, not applied.
    reader.setAutoTransform(false);
    if (page > 0 && !reader.jumpToImage(page))
        return false;
    if (const QSize size = reader.size(); size.isValid())
        checkDecodeLimits(size.width(), size.height(), operation, fileName);
    return true;
}

} // namespace

void refuseOversized(const QByteArray &encoded, const char *format, int page, const QString &operation,
                     const QString &fileName)
{
    const char *qtFormat = qtFormatOf(format);
    if (!qtFormat)
        return;
    const TiffSession session(std::strcmp(qtFormat, "tiff") == 0);
    QBuffer buffer;
    buffer.setData(encoded);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, qtFormat);
    openChecked(reader, page, operation, fileName);
}

std::optional<DecodedPixels> decodeWithQt(QByteArray &encoded, const char *format, int page, const QString &fileName)
{
    const char *qtFormat = qtFormatOf(format);
    if (!qtFormat)
        return std::nullopt;
    const bool tiff = std::strcmp(qtFormat, "tiff") == 0;
    std::optional<Plan> plan;
    if (tiff)
        plan = planTiff(encoded, page);
    else if (page == 0 && std::strcmp(qtFormat, "bmp") == 0)
        plan = planBmp(encoded);
    else if (page == 0 && std::strcmp(qtFormat, "jpeg") == 0)
        plan = planJpeg(encoded);
    else if (page == 0 && std::strcmp(qtFormat, "png") == 0)
        plan = planPng(encoded);

    // Bytes no one else holds may become the picture's own.
    const bool inPlace = plan && plan->plainRows && encoded.isDetached();
    QImage image;
    {
        const TiffSession session(tiff);
        const JpegWarnings warnings(std::strcmp(qtFormat, "jpeg") == 0);
        QBuffer buffer;
        buffer.setData(encoded);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer, qtFormat);
        // Whichever decoder reads it, a picture too large is refused from its header,
        // in the same words.
        if (!openChecked(reader, page, QStringLiteral("LOAD"), fileName) || !plan
            || (!inPlace && !reader.read(&image)) || session.errorReported() || warnings.seen())
            return std::nullopt;
    }
    if (inPlace) {
        image = plainRowsInPlace(encoded, *plan);
        if (image.isNull()) // the bytes were rearranged: no other decoder can read them now
            throw makeError(kSubsystem, EG_LIMIT, QStringLiteral("LOAD"), QStringLiteral("Not enough memory for the picture"),
                            fileName);
        setResolution(image, plan->xDotsPerMetre, plan->yDotsPerMetre);
        image.setColorSpace(QColorSpace());
        return DecodedPixels{std::move(image), 24, plan->exif};
    }
    if (image.isNull() || !usable(image))
        return std::nullopt;
    encoded = QByteArray(); // read now: the file's bytes need not outlive this point
    return finish(std::move(image), *plan, fileName);
}

} // namespace platform::imaging
