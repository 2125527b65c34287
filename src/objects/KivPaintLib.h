#pragma once
// KIVPAINTLIB, the program's image object: it owns one picture of the imaging library
// (its "handle") and offers loading, queries, in-place edits, drawing onto a QPainter,
// saving and the string form (the picture as the bytes of an encoded file).
//
// The object is empty (no picture) or holding one. It never shows a message and never
// throws: a failed load leaves it empty and answers FALSE, and the other methods do
// nothing on an empty object. Its owner (any QObject that implements
// KivPaintLibListener) hears of every load, edit and destruction, synchronously, after
// the picture has changed.
#include "platform/imaging/Image.h"
#include "platform/runtime/Error.h"

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QString>

#include <memory>
#include <optional>

class QPainter;
class QWidget;

namespace objects {

// Tells the user, in a warning box, why a picture chosen for the card was refused: a
// picture beyond the imaging library's limits is named too large, with the limits; any
// other failure gets the caller's "Invalid image file" text.
void refusePicture(const std::optional<platform::ERROR> &failure, const QString &invalidText);

class KIVMULTIPAGE;
class KIVPAINTLIB;

// What an owner is told, named as the program has always named the events.
enum class ImageEvent {
    CREATEFROMFILE, CREATEFROMPTR, CREATEFROMHBITMAP, CREATEFROMHDIB, CREATEFROMRESOURCENAME,
    CREATEFROMRESOURCEID, CREATE, CREATEFROMSCREEN, INITPTR, DESTROY, USEGDI,
    MAKEGRAYSCALE, INVERT, RESIZEBILINEAR, RESIZEBOX, RESIZEGAUSSIAN, RESIZEHAMMING, ROTATE,
    CONTRAST, LIGHTNESS, INTENSITY, CROP, FROMCLIPBOARD,
};
QString eventName(ImageEvent event);

// Implemented by an owner that wants the image object's notifications; an owner that
// does not implement it is skipped silently.
class KivPaintLibListener
{
public:
    virtual void ONKIVPAINTLIB(KIVPAINTLIB &image, ImageEvent event) = 0;

protected:
    ~KivPaintLibListener() = default;
};

class KIVPAINTLIB
{
public:
    using Image = platform::imaging::Image;

    // An empty image object (INIT with nothing).
    explicit KIVPAINTLIB(QObject *owner = nullptr);
    // INIT with a file name: the owner is set first, so it hears the load.
    explicit KIVPAINTLIB(const QString &fileName, QObject *owner = nullptr);
    // INIT with a picture the caller already holds (a copy, a document page): taken as
    // it is, and INITPTR is sent. A page keeps the document it came from, which gets it
    // back unchanged when this object is destroyed.
    explicit KIVPAINTLIB(Image picture, QObject *owner = nullptr, KIVMULTIPAGE *document = nullptr);
    // AXIT: destroys the picture.
    ~KIVPAINTLIB();

    KIVPAINTLIB(const KIVPAINTLIB &) = delete;
    KIVPAINTLIB &operator=(const KIVPAINTLIB &) = delete;

    QObject *owner() const { return owner_.data(); }
    KIVMULTIPAGE *document() const { return document_; }
    // The picture itself (empty when the object is).
    const Image &PDIBOBJECT() const { return picture_; }

    // Releases the picture and gives a locked document page back unchanged; sends
    // DESTROY. Nothing at all happens on an empty object.
    void DESTROY();

    // Creation: each first destroys the current picture, then sends its event whether
    // or not the new picture loaded, and answers ISVALID.
    // The name loses its trailing blanks and is lower-cased (names match without regard
    // to case); an ".ico" name loads nothing.
    bool CREATEFROMFILE(const QString &fileName);
    // The two halves of CREATEFROMFILE, for a caller that must know a file is readable
    // before it gives up the picture it holds: the decode alone (touching no object),
    // then CREATEFROMFILE with the decoded picture.
    // failure, when given, receives why a file did not decode.
    static Image decodeFile(const QString &fileName, std::optional<platform::ERROR> *failure = nullptr);
    bool createFromDecodedFile(Image decoded);
    // Encoded file bytes in memory. The bytes are copied: the caller keeps its own.
    bool CREATEFROMPTR(const QByteArray &encoded);
    // Pixels the program already holds (a bitmap).
    bool CREATEFROMHBITMAP(const QImage &bitmap);
    // A packed DIB, as a scanner or the clipboard delivers one.
    bool CREATEFROMHDIB(const QByteArray &packedDib);
    // A picture among the program's resources (":/..." or a path).
    bool CREATEFROMRESOURCENAME(const QString &name);
    // The program's picture resource of that number: the resource named "#<number>".
    bool CREATEFROMRESOURCEID(quint32 id);
    // A new picture of that size and depth (1, 8, 24 or 32), white when white is true,
    // else black.
    bool CREATE(int width, int height, int bitsPerPixel, bool white);
    // The screen rectangle, cut back to the screen.
    bool CREATEFROMSCREEN(int left, int top, int right, int bottom);

    // An independent copy at that depth, with no owner and no document; nullptr when
    // this object is empty, an empty object when the depth cannot be made.
    std::unique_ptr<KIVPAINTLIB> COPY(int bitsPerPixel) const;

    // Properties; 0, FALSE or empty on an empty object.
    bool ISVALID() const { return !picture_.isNull(); }
    int WIDTH() const { return picture_.width(); }
    int HEIGHT() const { return picture_.height(); }
    int BITPERPIXEL() const { return picture_.bitsPerPixel(); }
    // The packed DIB (header, colour table, bits) and the bits alone.
    QByteArray INFOHEADER() const;
    QByteArray BITMAPBITS() const;
    // The pixels as a bitmap of the caller's own (what CREATEFROMHBITMAP takes back).
    QImage HANDLE() const;
    bool USEGDI() const { return ISVALID() && useGdi_; }
    // Sets the drawing-path flag (kept for the callers' sake: every path draws alike),
    // sends USEGDI and answers TRUE; FALSE on an empty object.
    bool USEGDI(bool on);
    // Whether the picture's transparent pixels (its alpha) are honoured when drawn; a
    // picture loads transparent when it has transparent pixels.
    bool ISTRANSPARENT() const { return ISVALID() && transparent_; }
    bool ISTRANSPARENT(bool on);
    // The picture's own background colour, kept with the picture.
    bool HASBACKGROUNDCOLOR() const { return ISVALID() && background_.has_value(); }
    bool GETBACKGROUNDCOLOR(QColor &colour) const;
    bool SETBACKGROUNDCOLOR(const QColor &colour);

    // Drawing. None sends an event; an empty object draws nothing.
    // The methods that take a window draw into it from within its own painting (its
    // paint event, or a grab or render of it); called at any other time they draw
    // nothing, as a window is only ever painted when it asks to be.
    // At its own size with its top-left corner at (0, 0), or at (x, y).
    void SHOW(QWidget *window) const;
    void SHOWDC(QPainter &painter) const;
    void SHOWEX(QWidget *window, int x, int y) const;
    void SHOWEXDC(QPainter &painter, int x, int y) const;
    // At (x, y), scaled by the factor (1 its own size; 0 or less draws nothing).
    void STRETCH(QWidget *window, int x, int y, double factor) const;
    void STRETCHDC(QPainter &painter, int x, int y, double factor) const;
    // The whole picture stretched into the rectangle; the painter's smooth-pixmap hint
    // is the stretch mode.
    void STRETCHDRAW(QWidget *window, int x, int y, int width, int height) const;
    void STRETCHDRAWDC(QPainter &painter, int x, int y, int width, int height) const;
    // The source rectangle of the picture stretched over the destination rectangle.
    void STRETCHEX(QWidget *window, const QRect &destination, const QRect &source) const;
    void STRETCHEXDC(QPainter &painter, const QRect &destination, const QRect &source) const;
    // Scaled down to fit the window's client area, drawn at its top-left corner.
    void SHOWFITTOWINDOW(QWidget *window) const;
    // Scaled down to fit the window's client area (aspect kept, never enlarged), drawn
    // at the painter's origin.
    void SHOWFITTOWINDOWINDC(const QWidget *window, QPainter &painter) const;
    // The source rectangle of the picture stretched over the destination rectangle.
    // When the picture is transparent, the background picture (if given) or else the
    // colour (if given) shows through its transparent parts; an opaque picture covers
    // the rectangle. smooth asks for smoothed stretching.
    void STRETCHEXDRAWDCBACKGROUND(QPainter &painter, const QRect &destination, const QRect &source, bool smooth,
                                   const std::optional<QColor> &colour, const KIVPAINTLIB *background) const;

    // In-place edits. All but CROP first make the picture 32 bits per pixel (once: a
    // picture already at 32 bits is not copied again); that step gives a document page
    // back unchanged and tells the owner nothing of its own.
    void GRAYSCALE();
    void INVERT();
    // Resized to width x height (sizes of 0 or less change nothing but still send the
    // event), with a bilinear, box, Gaussian or Hamming filter; blur above 1 blurs,
    // below 1 sharpens (0 or less: 1).
    void RESIZEBILINEAR(int width, int height);
    void RESIZEBOX(int width, int height, double blur);
    void RESIZEGAUSSIAN(int width, int height, double blur);
    void RESIZEHAMMING(int width, int height, double blur);
    // Turns by an angle in radians, or in degrees; +90 degrees is a quarter turn
    // clockwise. The flag is kept for the callers' sake. Both send ROTATE.
    void ROTATE(double radians, quint32 flag = 0);
    void ROTATEDEG(double degrees, quint32 flag = 0);
    // Colour changes, alpha kept, every channel clamped to 0..255:
    // contrast moves red, green and blue away from (factor above 1) or towards (below 1)
    // the middle value: c' = middle + (c - middle) x factor;
    void CHANGECONTRAST(double factor, quint8 middle);
    // lightness adds the amount (-255 to 255) to red, green and blue;
    void CHANGELIGHTNESS(int amount);
    // intensity applies a gain, an offset and a gamma: c' = 255 x gain x (c / 255)^(1 / gamma)
    // + offset (a gamma of 0 or less counts as 1).
    void CHANGEINTENSITY(double gain, quint8 offset, double gamma);
    // Keeps the rectangle from (left, top) to (right, bottom), exclusive, at the
    // picture's own depth.
    void CROP(int left, int top, int right, int bottom);

    // The picture onto the clipboard; and the clipboard's picture in place of this one,
    // for an object that holds a picture (when the clipboard holds none, the picture
    // stays). Both need the application's clipboard; the flag is kept for the callers'
    // sake.
    void TOCLIPBOARD() const;
    void FROMCLIPBOARD(quint32 flag = 0);

    // The other picture's pixels copied into this one with their top-left corner at
    // (x, y), exactly (alpha included) and cut back to this picture; the result is at 24
    // bits, or 32 when either picture is. TRUE when a pixel was copied. No event.
    bool PASTESUBIMAGE(const KIVPAINTLIB *other, int x, int y);
    // The other picture drawn over this one at the point ((0, 0) when none is given);
    // with blend TRUE its transparent parts let this picture through, else it covers its
    // rectangle. The result is at 32 bits. No event.
    void COMPOSITE(bool blend, const std::optional<QPoint> &at, const KIVPAINTLIB *other);

    // The EXIF tags the picture's file carried, for the model -1 (the camera's standard
    // tags; other models would be a maker's own notes, of which none are read). Tags are
    // numbered by their place, from 0. Empty texts and a count of 0 without tags.
    int EXIFTAGCOUNT() const;
    int EXIFMODEL() const { return exifModel_; }
    int EXIFMODEL(int model);
    // The value of the tag of that short name ("Make", any case) or number ("#010F").
    QString EXIFGETTAG(const QString &name) const;
    QString EXIFGETTAGSHORTNAME(quint32 tag) const;
    QString EXIFGETTAGDESCRIPTION(quint32 tag) const;
    QString EXIFGETTAGVALUE(quint32 tag) const;

    // Writes the picture to a file; failures are not reported (an empty object writes
    // nothing). SAVEAS takes the format from the name's extension.
    void SAVEAS(const QString &fileName) const;
    void SAVEASJPEG(const QString &fileName) const;
    void SAVEASPNG(const QString &fileName) const;
    void SAVEASTIFF(const QString &fileName) const;

    // The string form: the picture encoded in the string format ("BMP" unless set);
    // empty for an empty object or a format that cannot be written.
    QByteArray ASSTRING() const;
    // Loads the picture from encoded bytes (CREATEFROMPTR, with its event) and answers
    // the bytes given.
    QByteArray ASSTRING(const QByteArray &encoded);
    QString ASSTRINGFILEFORMAT() const { return stringFormat_; }
    // Stored in upper case; a name the table does not know encodes as BMP.
    QString ASSTRINGFILEFORMAT(const QString &format);

private:
    friend class KIVMULTIPAGE;

    void __NOTIFYOWNER(ImageEvent event);
    // A newly created picture: transparent when it has transparent pixels.
    void adopt(Image picture);
    // Any change of the picture; the transparency flag stays as it is.
    void setPicture(Image picture);
    // The 32-bit step before an in-place edit.
    void normalise();
    // An in-place edit: the 32-bit step, then the change of the straight ARGB pixels
    // (when the step left a picture), then the event.
    template <typename Change> void editPixels(ImageEvent event, Change &&change);
    void resize(int width, int height, platform::imaging::ResizeFilter filter, double blur, ImageEvent event);
    QList<platform::imaging::ExifTag> exifTags() const;
    void saveAs(const QString &fileName, platform::imaging::FileFormat format) const;

    Image picture_;
    QPointer<QObject> owner_;
    KIVMULTIPAGE *document_ = nullptr; // cleared by the document when it takes the page back
    bool notifyOff_ = false;           // LNOTIFYOFF
    bool useGdi_ = true;
    bool transparent_ = false;
    bool hasAlpha_ = false; // some pixel is not fully opaque
    std::optional<QColor> background_;
    QByteArray exif_; // the EXIF block of the file the picture came from
    int exifModel_ = -1; // NEXIFMODEL
    QString stringFormat_ = QStringLiteral("BMP"); // CSTRINGFORMAT
};

// The format code the string form encodes with for a format name ("JPG" -> 2); 0 (BMP)
// for a name the table does not hold.
int stringFormatCode(const QString &formatName);

} // namespace objects
