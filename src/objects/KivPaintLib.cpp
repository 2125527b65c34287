#include "objects/KivPaintLib.h"

#include "render/PictureFiles.h"

#include "platform/runtime/MessageBox.h"

#include "objects/ImageFit.h"
#include "objects/KivMultiPage.h"
#include "render/PictureCache.h"
#include "platform/runtime/Error.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPainter>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <numbers>

namespace objects {

using platform::ERROR;
using platform::imaging::FileFormat;
using platform::imaging::Image;

namespace {

// Runs a step of the imaging library; a failure leaves the empty picture, as a failed
// call of the library answers handle 0.
template <typename F> Image attempt(F &&make)
{
    try {
        return make();
    } catch (const ERROR &) {
        return Image();
    }
}

// A copy of the picture's pixels at 32 bits, straight (not premultiplied) ARGB.
QImage argbOf(const Image &picture) { return picture.toQImage().convertToFormat(QImage::Format_ARGB32); }

quint8 clampChannel(double value) { return quint8(std::clamp(std::lround(value), 0L, 255L)); }

// Runs the drawing with a painter on the window's client area (origin at its top-left
// corner, inside any frame), when the window is being painted.
template <typename Draw> void paintWindow(QWidget *window, Draw &&draw)
{
    if (!window || !window->testAttribute(Qt::WA_WState_InPaintEvent))
        return;
    QPainter painter(window);
    if (!painter.isActive())
        return;
    painter.translate(window->contentsRect().topLeft());
    draw(painter);
}

// What the common tags are, for a viewer that shows more than their short names.
QString exifDescription(quint16 number)
{
    switch (number) {
    case 0x010E: return QStringLiteral("Image description");
    case 0x010F: return QStringLiteral("Manufacturer of the camera");
    case 0x0110: return QStringLiteral("Model of the camera");
    case 0x0112: return QStringLiteral("Orientation of the picture");
    case 0x011A: return QStringLiteral("Horizontal resolution");
    case 0x011B: return QStringLiteral("Vertical resolution");
    case 0x0128: return QStringLiteral("Unit of the resolutions");
    case 0x0131: return QStringLiteral("Software used");
    case 0x0132: return QStringLiteral("Date and time of the last change");
    case 0x013B: return QStringLiteral("Person who made the picture");
    case 0x8298: return QStringLiteral("Copyright holder");
    case 0x829A: return QStringLiteral("Exposure time, in seconds");
    case 0x829D: return QStringLiteral("F number");
    case 0x8827: return QStringLiteral("ISO speed");
    case 0x9003: return QStringLiteral("Date and time the picture was taken");
    case 0x9004: return QStringLiteral("Date and time the picture was stored");
    case 0x9209: return QStringLiteral("Flash");
    case 0x920A: return QStringLiteral("Focal length of the lens, in millimetres");
    case 0xA002: return QStringLiteral("Width of the picture as taken");
    case 0xA003: return QStringLiteral("Height of the picture as taken");
    default: return QString();
    }
}

} // namespace

QString eventName(ImageEvent event)
{
    switch (event) {
    case ImageEvent::CREATEFROMFILE: return QStringLiteral("CREATEFROMFILE");
    case ImageEvent::CREATEFROMPTR: return QStringLiteral("CREATEFROMPTR");
    case ImageEvent::CREATEFROMHBITMAP: return QStringLiteral("CREATEFROMHBITMAP");
    case ImageEvent::CREATEFROMHDIB: return QStringLiteral("CREATEFROMHDIB");
    case ImageEvent::CREATEFROMRESOURCENAME: return QStringLiteral("CREATEFROMRESOURCENAME");
    case ImageEvent::CREATEFROMRESOURCEID: return QStringLiteral("CREATEFROMRESOURCEID");
    case ImageEvent::CREATE: return QStringLiteral("CREATE");
    case ImageEvent::CREATEFROMSCREEN: return QStringLiteral("CREATEFROMSCREEN");
    case ImageEvent::INITPTR: return QStringLiteral("INITPTR");
    case ImageEvent::DESTROY: return QStringLiteral("DESTROY");
    case ImageEvent::USEGDI: return QStringLiteral("USEGDI");
    case ImageEvent::MAKEGRAYSCALE: return QStringLiteral("MAKEGRAYSCALE");
    case ImageEvent::INVERT: return QStringLiteral("INVERT");
    case ImageEvent::RESIZEBILINEAR: return QStringLiteral("RESIZEBILINEAR");
    case ImageEvent::RESIZEBOX: return QStringLiteral("RESIZEBOX");
    case ImageEvent::RESIZEGAUSSIAN: return QStringLiteral("RESIZEGAUSSIAN");
    case ImageEvent::RESIZEHAMMING: return QStringLiteral("RESIZEHAMMING");
    case ImageEvent::ROTATE: return QStringLiteral("ROTATE");
    case ImageEvent::CONTRAST: return QStringLiteral("CONTRAST");
    case ImageEvent::LIGHTNESS: return QStringLiteral("LIGHTNESS");
    case ImageEvent::INTENSITY: return QStringLiteral("INTENSITY");
    case ImageEvent::CROP: return QStringLiteral("CROP");
    case ImageEvent::FROMCLIPBOARD: return QStringLiteral("FROMCLIPBOARD");
    }
    return QString();
}

int stringFormatCode(const QString &formatName)
{
    static const struct { const char *name; int code; } table[] = {
        {"BMP", 0}, {"ICO", 1}, {"JPG", 2}, {"JPEG", 2}, {"PCX", 10}, {"PNG", 13},
        {"TIF", 18}, {"TIFF", 18}, {"GIF", 25}, {"J2K", 30}, {"JP2", 30},
    };
    for (const auto &entry : table)
        if (formatName == QLatin1String(entry.name))
            return entry.code;
    return 0;
}

KIVPAINTLIB::KIVPAINTLIB(QObject *owner) : owner_(owner) {}

KIVPAINTLIB::KIVPAINTLIB(const QString &fileName, QObject *owner) : owner_(owner) { CREATEFROMFILE(fileName); }

KIVPAINTLIB::KIVPAINTLIB(Image picture, QObject *owner, KIVMULTIPAGE *document) : owner_(owner), document_(document)
{
    adopt(std::move(picture));
    __NOTIFYOWNER(ImageEvent::INITPTR);
}

KIVPAINTLIB::~KIVPAINTLIB()
{
    DESTROY();
    // An empty page is still on its document's list: take it off, so the document
    // never holds a dangling entry.
    if (document_)
        document_->forget(this);
}

void KIVPAINTLIB::__NOTIFYOWNER(ImageEvent event)
{
    if (notifyOff_)
        return;
    if (auto *listener = dynamic_cast<KivPaintLibListener *>(owner_.data()))
        listener->ONKIVPAINTLIB(*this, event);
}

void KIVPAINTLIB::DESTROY()
{
    if (!ISVALID())
        return;
    if (KIVMULTIPAGE *document = document_) {
        document->UNLOCKPAGE(this, false);
        document_ = nullptr;
    }
    setPicture(Image());
    transparent_ = false;
    background_.reset();
    exif_.clear();
    __NOTIFYOWNER(ImageEvent::DESTROY);
}

void KIVPAINTLIB::adopt(Image picture)
{
    exif_ = picture.exifBlock();
    setPicture(std::move(picture));
    transparent_ = hasAlpha_;
    useGdi_ = true;
}

void KIVPAINTLIB::setPicture(Image picture)
{
    picture_ = std::move(picture);
    hasAlpha_ = picture_.hasAlpha();
}

Image KIVPAINTLIB::decodeFile(const QString &fileName, std::optional<platform::ERROR> *failure)
{
    // Shared with every other user of the file: the renderer draws the same pixels.
    return render::decodePicture(render::pictureCache(), fileName, failure);
}

void refusePicture(const std::optional<platform::ERROR> &failure, const QString &invalidText)
{
    using platform::imaging::DecodeLimits;
    if (failure && failure->GENCODE == platform::EG_LIMIT) {
        const QString said = failure->DESCRIPTION.trimmed();
        platform::WARNINGBOX(nullptr, QStringLiteral("Picture too large"),
                             QStringLiteral("%1\n\n"
                                            "A picture may be at most %2 x %3 pixels and %4 million pixels in all, "
                                            "and its file at most %5 MB. Make it smaller in a picture editor "
                                            "(a card needs no more than 600 dots per inch), then choose it again.")
                                 .arg(said.isEmpty() ? QStringLiteral("The picture is too large to use.") : said)
                                 .arg(DecodeLimits::maxWidth)
                                 .arg(DecodeLimits::maxHeight)
                                 .arg(DecodeLimits::maxPixels / 1'000'000)
                                 .arg(DecodeLimits::maxFileBytes >> 20))
            .SHOW();
        return;
    }
    platform::WARNINGBOX(nullptr, QStringLiteral("Invalid image file"), invalidText).SHOW();
}

bool KIVPAINTLIB::CREATEFROMFILE(const QString &fileName)
{
    DESTROY();
    return createFromDecodedFile(decodeFile(fileName));
}

bool KIVPAINTLIB::createFromDecodedFile(Image decoded)
{
    DESTROY();
    adopt(std::move(decoded));
    __NOTIFYOWNER(ImageEvent::CREATEFROMFILE);
    return ISVALID();
}

bool KIVPAINTLIB::CREATEFROMPTR(const QByteArray &encoded)
{
    DESTROY();
    adopt(attempt([&] { return Image::fromData(encoded); }));
    __NOTIFYOWNER(ImageEvent::CREATEFROMPTR);
    return ISVALID();
}

bool KIVPAINTLIB::CREATEFROMHBITMAP(const QImage &bitmap)
{
    DESTROY();
    adopt(attempt([&] { return Image::fromQImage(bitmap); }));
    __NOTIFYOWNER(ImageEvent::CREATEFROMHBITMAP);
    return ISVALID();
}

bool KIVPAINTLIB::CREATEFROMHDIB(const QByteArray &packedDib)
{
    DESTROY();
    adopt(attempt([&] { return Image::fromPackedDib(packedDib); }));
    __NOTIFYOWNER(ImageEvent::CREATEFROMHDIB);
    return ISVALID();
}

bool KIVPAINTLIB::CREATEFROMRESOURCENAME(const QString &name)
{
    DESTROY();
    adopt(DIBCREATEFROMRESOURCE(name));
    __NOTIFYOWNER(ImageEvent::CREATEFROMRESOURCENAME);
    return ISVALID();
}

bool KIVPAINTLIB::CREATEFROMRESOURCEID(quint32 id)
{
    DESTROY();
    adopt(DIBCREATEFROMRESOURCE(QStringLiteral(":/#%1").arg(id)));
    __NOTIFYOWNER(ImageEvent::CREATEFROMRESOURCEID);
    return ISVALID();
}

bool KIVPAINTLIB::CREATE(int width, int height, int bitsPerPixel, bool white)
{
    using Limits = platform::imaging::DecodeLimits;
    DESTROY();
    if (width > 0 && height > 0 && width <= Limits::maxWidth && height <= Limits::maxHeight
        && qint64(width) * height <= Limits::maxPixels) {
        adopt(attempt([&] {
            QImage blank(width, height, QImage::Format_RGB888);
            if (blank.isNull())
                return Image();
            blank.fill(white ? Qt::white : Qt::black);
            return Image::fromQImage(blank).convertedTo(bitsPerPixel);
        }));
    }
    __NOTIFYOWNER(ImageEvent::CREATE);
    return ISVALID();
}

bool KIVPAINTLIB::CREATEFROMSCREEN(int left, int top, int right, int bottom)
{
    DESTROY();
    const QImage shot = DIBCOPYSCREENTOBITMAP(left, top, right, bottom);
    adopt(attempt([&] { return Image::fromQImage(shot); }));
    __NOTIFYOWNER(ImageEvent::CREATEFROMSCREEN);
    return ISVALID();
}

std::unique_ptr<KIVPAINTLIB> KIVPAINTLIB::COPY(int bitsPerPixel) const
{
    if (!ISVALID())
        return nullptr;
    return std::make_unique<KIVPAINTLIB>(attempt([&] { return picture_.convertedTo(bitsPerPixel); }));
}

QByteArray KIVPAINTLIB::INFOHEADER() const
{
    try {
        return picture_.packedDib();
    } catch (const std::bad_alloc &) {
        return QByteArray();
    }
}

QByteArray KIVPAINTLIB::BITMAPBITS() const
{
    const QByteArray dib = INFOHEADER();
    if (dib.isEmpty())
        return dib;
    return dib.mid(qsizetype(sizeof(platform::imaging::BitmapInfoHeader))
                   + platform::imaging::colourTableBytes(BITPERPIXEL()));
}

QImage KIVPAINTLIB::HANDLE() const { return picture_.toQImage(); }

bool KIVPAINTLIB::USEGDI(bool on)
{
    if (!ISVALID())
        return false;
    useGdi_ = on;
    __NOTIFYOWNER(ImageEvent::USEGDI);
    return true;
}

bool KIVPAINTLIB::ISTRANSPARENT(bool on)
{
    if (ISVALID())
        transparent_ = on;
    return on;
}

bool KIVPAINTLIB::GETBACKGROUNDCOLOR(QColor &colour) const
{
    if (!HASBACKGROUNDCOLOR())
        return false;
    colour = *background_;
    return true;
}

bool KIVPAINTLIB::SETBACKGROUNDCOLOR(const QColor &colour)
{
    if (!ISVALID() || !colour.isValid())
        return false;
    background_ = colour;
    return true;
}

void KIVPAINTLIB::SHOW(QWidget *window) const { SHOWEX(window, 0, 0); }

void KIVPAINTLIB::SHOWDC(QPainter &painter) const { SHOWEXDC(painter, 0, 0); }

void KIVPAINTLIB::SHOWEX(QWidget *window, int x, int y) const
{
    if (ISVALID())
        paintWindow(window, [&](QPainter &painter) { SHOWEXDC(painter, x, y); });
}

void KIVPAINTLIB::SHOWEXDC(QPainter &painter, int x, int y) const { STRETCHDRAWDC(painter, x, y, WIDTH(), HEIGHT()); }

void KIVPAINTLIB::STRETCH(QWidget *window, int x, int y, double factor) const
{
    if (ISVALID())
        paintWindow(window, [&](QPainter &painter) { STRETCHDC(painter, x, y, factor); });
}

void KIVPAINTLIB::STRETCHDC(QPainter &painter, int x, int y, double factor) const
{
    if (!ISVALID() || !(factor > 0) || !std::isfinite(factor))
        return;
    STRETCHDRAWDC(painter, x, y, int(WIDTH() * factor), int(HEIGHT() * factor));
}

void KIVPAINTLIB::STRETCHDRAW(QWidget *window, int x, int y, int width, int height) const
{
    if (ISVALID())
        paintWindow(window, [&](QPainter &painter) { STRETCHDRAWDC(painter, x, y, width, height); });
}

void KIVPAINTLIB::STRETCHEX(QWidget *window, const QRect &destination, const QRect &source) const
{
    if (ISVALID())
        paintWindow(window, [&](QPainter &painter) { STRETCHEXDC(painter, destination, source); });
}

void KIVPAINTLIB::STRETCHEXDC(QPainter &painter, const QRect &destination, const QRect &source) const
{
    STRETCHEXDRAWDCBACKGROUND(painter, destination, source, painter.testRenderHint(QPainter::SmoothPixmapTransform),
                              std::nullopt, nullptr);
}

void KIVPAINTLIB::SHOWFITTOWINDOW(QWidget *window) const
{
    if (ISVALID())
        DIBSHOWFITTOWINDOW(picture_, window);
}

void KIVPAINTLIB::STRETCHDRAWDC(QPainter &painter, int x, int y, int width, int height) const
{
    if (!ISVALID())
        return;
    if (transparent_ || !hasAlpha_) {
        picture_.stretchDraw(painter, x, y, width, height);
        return;
    }
    // A picture not taken as transparent covers its rectangle, whatever its alpha says.
    platform::imaging::drawStretched(painter, picture_.toQImage().convertToFormat(QImage::Format_RGB32), x, y, width,
                                     height, painter.testRenderHint(QPainter::SmoothPixmapTransform));
}

void KIVPAINTLIB::SHOWFITTOWINDOWINDC(const QWidget *window, QPainter &painter) const
{
    if (ISVALID())
        DIBSHOWFITTOWINDOWINDC(picture_, window, painter);
}

void KIVPAINTLIB::STRETCHEXDRAWDCBACKGROUND(QPainter &painter, const QRect &destination, const QRect &source, bool smooth,
                                            const std::optional<QColor> &colour, const KIVPAINTLIB *background) const
{
    if (!ISVALID() || destination.isEmpty())
        return;
    const QRect piece = source.intersected(QRect(QPoint(0, 0), picture_.size()));
    if (piece.isEmpty())
        return;
    QImage pixels = picture_.toQImage().copy(piece);
    if (transparent_) {
        if (background && background->ISVALID())
            background->STRETCHDRAWDC(painter, destination.x(), destination.y(), destination.width(), destination.height());
        else if (colour)
            painter.fillRect(destination, *colour);
    } else if (hasAlpha_) {
        pixels = pixels.convertToFormat(QImage::Format_RGB32);
    }
    platform::imaging::drawStretched(painter, pixels, destination.x(), destination.y(), destination.width(),
                                     destination.height(), smooth);
}

void KIVPAINTLIB::normalise()
{
    if (!ISVALID() || BITPERPIXEL() == 32)
        return;
    const bool transparent = transparent_;
    const std::optional<QColor> background = background_;
    const QByteArray exif = exif_;
    Image copy = attempt([&] { return picture_.convertedTo(32); });
    notifyOff_ = true;
    DESTROY();
    notifyOff_ = false;
    setPicture(std::move(copy));
    transparent_ = transparent;
    background_ = background;
    exif_ = exif;
}

template <typename Change> void KIVPAINTLIB::editPixels(ImageEvent event, Change &&change)
{
    if (!ISVALID())
        return;
    normalise();
    if (ISVALID()) {
        try {
            QImage pixels = argbOf(picture_);
            if (pixels.isNull())
                throw std::bad_alloc();
            change(pixels);
            setPicture(Image::fromQImage(pixels).convertedTo(32));
        } catch (const ERROR &) {
            setPicture(Image()); // not enough memory: the library would have failed the handle
        } catch (const std::bad_alloc &) {
            setPicture(Image());
        }
    }
    __NOTIFYOWNER(event);
}

void KIVPAINTLIB::resize(int width, int height, platform::imaging::ResizeFilter filter, double blur, ImageEvent event)
{
    if (!ISVALID())
        return;
    normalise();
    if (ISVALID() && width > 0 && height > 0)
        setPicture(attempt([&] { return picture_.resized(width, height, filter, blur); }));
    __NOTIFYOWNER(event);
}

void KIVPAINTLIB::GRAYSCALE()
{
    editPixels(ImageEvent::MAKEGRAYSCALE, [](QImage &pixels) {
        for (int y = 0; y < pixels.height(); ++y) {
            auto *line = reinterpret_cast<QRgb *>(pixels.scanLine(y));
            for (int x = 0; x < pixels.width(); ++x) {
                const int grey = qGray(line[x]);
                line[x] = qRgba(grey, grey, grey, qAlpha(line[x]));
            }
        }
    });
}

void KIVPAINTLIB::INVERT()
{
    editPixels(ImageEvent::INVERT, [](QImage &pixels) { pixels.invertPixels(QImage::InvertRgb); });
}

void KIVPAINTLIB::RESIZEBILINEAR(int width, int height)
{
    resize(width, height, platform::imaging::ResizeFilter::Triangle, 1.0, ImageEvent::RESIZEBILINEAR);
}

void KIVPAINTLIB::RESIZEBOX(int width, int height, double blur)
{
    resize(width, height, platform::imaging::ResizeFilter::Box, blur, ImageEvent::RESIZEBOX);
}

void KIVPAINTLIB::RESIZEGAUSSIAN(int width, int height, double blur)
{
    resize(width, height, platform::imaging::ResizeFilter::Gaussian, blur, ImageEvent::RESIZEGAUSSIAN);
}

void KIVPAINTLIB::RESIZEHAMMING(int width, int height, double blur)
{
    resize(width, height, platform::imaging::ResizeFilter::Hamming, blur, ImageEvent::RESIZEHAMMING);
}

// Each colour channel of each pixel through the function; alpha stays.
template <typename Map> static void mapChannels(QImage &pixels, Map &&map)
{
    quint8 table[256];
    for (int c = 0; c < 256; ++c)
        table[c] = map(c);
    for (int y = 0; y < pixels.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(pixels.scanLine(y));
        for (int x = 0; x < pixels.width(); ++x)
            line[x] = qRgba(table[qRed(line[x])], table[qGreen(line[x])], table[qBlue(line[x])], qAlpha(line[x]));
    }
}

void KIVPAINTLIB::CHANGECONTRAST(double factor, quint8 middle)
{
    editPixels(ImageEvent::CONTRAST, [&](QImage &pixels) {
        const double f = std::isfinite(factor) ? std::max(factor, 0.0) : 1.0;
        mapChannels(pixels, [&](int c) { return clampChannel(middle + (c - middle) * f); });
    });
}

void KIVPAINTLIB::CHANGELIGHTNESS(int amount)
{
    editPixels(ImageEvent::LIGHTNESS, [&](QImage &pixels) {
        mapChannels(pixels, [&](int c) { return clampChannel(double(c) + std::clamp(amount, -255, 255)); });
    });
}

void KIVPAINTLIB::CHANGEINTENSITY(double gain, quint8 offset, double gamma)
{
    editPixels(ImageEvent::INTENSITY, [&](QImage &pixels) {
        const double g = std::isfinite(gain) ? gain : 1.0;
        const double exponent = gamma > 0 && std::isfinite(gamma) ? 1.0 / gamma : 1.0;
        mapChannels(pixels, [&](int c) { return clampChannel(255.0 * g * std::pow(c / 255.0, exponent) + offset); });
    });
}

void KIVPAINTLIB::ROTATE(double radians, quint32 flag)
{
    if (!ISVALID())
        return;
    ROTATEDEG(radians * 180.0 / std::numbers::pi, flag);
}

void KIVPAINTLIB::ROTATEDEG(double degrees, quint32)
{
    if (!ISVALID())
        return;
    normalise();
    if (ISVALID()) {
        try {
            picture_.rotate(degrees);
        } catch (const ERROR &) {
            setPicture(Image()); // not enough memory to turn it: the library would have failed the handle
        }
    }
    __NOTIFYOWNER(ImageEvent::ROTATE);
}

void KIVPAINTLIB::CROP(int left, int top, int right, int bottom)
{
    if (!ISVALID())
        return;
    const QRect keep = QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)).intersected(QRect(QPoint(0, 0), picture_.size()));
    if (!keep.isEmpty() && keep.size() != picture_.size()) {
        const int depth = BITPERPIXEL();
        setPicture(attempt([&] { return Image::fromQImage(picture_.toQImage().copy(keep)).convertedTo(depth); }));
    }
    __NOTIFYOWNER(ImageEvent::CROP);
}

void KIVPAINTLIB::TOCLIPBOARD() const
{
    if (!ISVALID() || !qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return;
    QGuiApplication::clipboard()->setImage(picture_.toQImage());
}

void KIVPAINTLIB::FROMCLIPBOARD(quint32)
{
    if (!ISVALID())
        return;
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        const QImage pasted = QGuiApplication::clipboard()->image();
        if (!pasted.isNull()) {
            Image picture = attempt([&] { return Image::fromQImage(pasted); });
            if (!picture.isNull()) {
                exif_.clear();
                setPicture(std::move(picture));
            }
        }
    }
    __NOTIFYOWNER(ImageEvent::FROMCLIPBOARD);
}

bool KIVPAINTLIB::PASTESUBIMAGE(const KIVPAINTLIB *other, int x, int y)
{
    if (!ISVALID() || !other || !other->ISVALID())
        return false;
    const QRect target = QRect(QPoint(x, y), other->picture_.size()).intersected(QRect(QPoint(0, 0), picture_.size()));
    if (target.isEmpty())
        return false;
    const bool deep = BITPERPIXEL() == 32 || other->BITPERPIXEL() == 32;
    Image result = attempt([&] {
        QImage pixels = argbOf(picture_);
        const QImage piece = argbOf(other->picture_);
        if (pixels.isNull() || piece.isNull())
            return Image();
        for (int row = target.top(); row <= target.bottom(); ++row)
            std::memcpy(pixels.scanLine(row) + qsizetype(target.left()) * 4,
                        piece.constScanLine(row - y) + qsizetype(target.left() - x) * 4, size_t(target.width()) * 4);
        return Image::fromQImage(pixels).convertedTo(deep ? 32 : 24);
    });
    if (result.isNull())
        return false;
    setPicture(std::move(result));
    return true;
}

void KIVPAINTLIB::COMPOSITE(bool blend, const std::optional<QPoint> &at, const KIVPAINTLIB *other)
{
    if (!ISVALID() || !other || !other->ISVALID())
        return;
    Image result = attempt([&] {
        QImage pixels = argbOf(picture_);
        if (pixels.isNull())
            return Image();
        {
            QPainter painter(&pixels);
            const QPoint origin = at.value_or(QPoint(0, 0));
            const QImage over = blend ? other->picture_.toQImage() : argbOf(other->picture_).convertToFormat(QImage::Format_RGB32);
            painter.drawImage(origin, over);
        }
        return Image::fromQImage(pixels).convertedTo(32);
    });
    if (!result.isNull())
        setPicture(std::move(result));
}

QList<platform::imaging::ExifTag> KIVPAINTLIB::exifTags() const
{
    // Only the camera's standard tags are read; another model's notes are not.
    if (!ISVALID() || exifModel_ != -1)
        return {};
    return platform::imaging::exifTags(exif_);
}

int KIVPAINTLIB::EXIFTAGCOUNT() const { return int(exifTags().size()); }

int KIVPAINTLIB::EXIFMODEL(int model)
{
    exifModel_ = model;
    return exifModel_;
}

QString KIVPAINTLIB::EXIFGETTAG(const QString &name) const
{
    for (const platform::imaging::ExifTag &tag : exifTags())
        if (tag.name.compare(name, Qt::CaseInsensitive) == 0
            || QStringLiteral("#%1").arg(tag.number, 4, 16, QLatin1Char('0')).compare(name, Qt::CaseInsensitive) == 0)
            return tag.value;
    return QString();
}

QString KIVPAINTLIB::EXIFGETTAGSHORTNAME(quint32 tag) const
{
    const QList<platform::imaging::ExifTag> tags = exifTags();
    return tag < quint32(tags.size()) ? tags[qsizetype(tag)].name : QString();
}

QString KIVPAINTLIB::EXIFGETTAGDESCRIPTION(quint32 tag) const
{
    const QList<platform::imaging::ExifTag> tags = exifTags();
    if (tag >= quint32(tags.size()))
        return QString();
    const QString description = exifDescription(tags[qsizetype(tag)].number);
    return description.isEmpty() ? tags[qsizetype(tag)].name : description;
}

QString KIVPAINTLIB::EXIFGETTAGVALUE(quint32 tag) const
{
    const QList<platform::imaging::ExifTag> tags = exifTags();
    return tag < quint32(tags.size()) ? tags[qsizetype(tag)].value : QString();
}

void KIVPAINTLIB::saveAs(const QString &fileName, FileFormat format) const
{
    if (!ISVALID())
        return;
    try {
        picture_.save(fileName, format);
    } catch (const ERROR &) {
        // The callers never look at the outcome of a save.
    }
}

void KIVPAINTLIB::SAVEAS(const QString &fileName) const { saveAs(fileName, platform::imaging::formatForFileName(fileName)); }
void KIVPAINTLIB::SAVEASJPEG(const QString &fileName) const { saveAs(fileName, FileFormat::Jpeg); }
void KIVPAINTLIB::SAVEASPNG(const QString &fileName) const { saveAs(fileName, FileFormat::Png); }
void KIVPAINTLIB::SAVEASTIFF(const QString &fileName) const { saveAs(fileName, FileFormat::Tiff); }

QByteArray KIVPAINTLIB::ASSTRING() const
{
    if (!ISVALID())
        return QByteArray();
    try {
        return picture_.encode(FileFormat(stringFormatCode(stringFormat_)));
    } catch (const ERROR &) {
        return QByteArray();
    }
}

QByteArray KIVPAINTLIB::ASSTRING(const QByteArray &encoded)
{
    // The decoder reads the caller's bytes directly: there is no block of ours to free.
    CREATEFROMPTR(encoded);
    return encoded;
}

QString KIVPAINTLIB::ASSTRINGFILEFORMAT(const QString &format)
{
    stringFormat_ = format.toUpper();
    return stringFormat_;
}

} // namespace objects
