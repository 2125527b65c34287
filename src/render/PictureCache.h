#pragma once
// Decoded pictures kept for everything that shows or prints them. Opening a card decodes
// each picture file once: the image control showing it, the renderer composing the card
// and every frame composing the card beneath itself take the same pixels. A page-sized
// scan takes seconds to decode and as much memory as the rest of the program.
//
// A picture is known by its resolved path and its file's stamp (device, inode, size and
// modification and change times): a file rewritten, or another one renamed into the
// name, is decoded again. What is kept for one file:
// - the picture as its file decodes (`decoded`);
// - the picture as 32 bits per pixel, turned by so many degrees (`turned`);
// - the frame picture with its key-coloured pixels made transparent (`keyed`).
// Each is made once and handed out shared (QImage's implicit sharing): a holder that
// changes its picture gets its own copy, and the one kept stays as it was.
//
// The pixels kept stay under a limit, the least recently used going first; a picture
// larger than the limit is handed out but not kept. A file that is not there or does
// not decode is never kept: every caller gets the failure it would get decoding it.
#include "platform/imaging/Image.h"
#include "platform/runtime/Error.h"

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QtGlobal>

#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <optional>

namespace platform::rtf {
class RichText;
}

namespace render {

// What tells one version of a file from another.
struct FileStamp
{
    qint64 size = -1; // -1: the file is not there
    qint64 modifiedNs = 0;
    qint64 changedNs = 0;
    quint64 device = 0;
    quint64 inode = 0;
    bool operator==(const FileStamp &) const = default;
};

// The stamp of the file at that (resolved) path.
FileStamp fileStamp(const QString &path);

// A frame picture ready to be drawn over a card: premultiplied, every pixel of exactly
// the key colour fully transparent, every other keeping its own alpha. Its rows run
// bottom-up when bottomUp is set (a picture stored that way is drawn upside down to come
// out right).
struct KeyedFrame
{
    QImage pixels;
    bool bottomUp = false;
    bool isNull() const { return pixels.isNull(); }
};

class PictureCache
{
public:
    static constexpr qint64 kDefaultLimit = qint64(160) << 20;

    explicit PictureCache(qint64 limitBytes = kDefaultLimit);
    PictureCache(const PictureCache &) = delete;
    PictureCache &operator=(const PictureCache &) = delete;

    // The picture as the file decodes, whatever its depth. The file is opened by the name
    // given (so a failure names it as the caller knows it). The empty picture when it
    // cannot be decoded; failure, when given, then receives why.
    platform::imaging::Image decoded(const QString &fileName, std::optional<platform::ERROR> *failure = nullptr);

    // The picture copied to 32 bits and turned by degrees (+90 a quarter turn clockwise).
    // The empty picture when the file is not there or cannot be decoded (failure, when
    // given, receives why it did not decode). opaque, when given, tells whether every
    // pixel's fourth byte is 255 (worked out once per picture, not on every call).
    platform::imaging::Image turned(const QString &fileName, int degrees, bool *opaque = nullptr,
                                    std::optional<platform::ERROR> *failure = nullptr);

    // Whether the picture turned by degrees is kept now: asking decodes nothing.
    bool holdsTurned(const QString &fileName, int degrees);

    // The file's picture turned by degrees and keyed for drawing as a frame; null when
    // the file is not there, cannot be decoded or is not a whole 32-bit picture.
    KeyedFrame keyed(const QString &fileName, int degrees);

    // Forgets every picture kept (the holders keep theirs).
    void clear();
    // The most the pixels kept may take; a smaller limit drops pictures at once.
    void setLimit(qint64 bytes);
    qint64 limit() const;
    // The bytes of pixels kept now.
    qint64 heldBytes() const;
    // How many times a picture file was decoded since the cache was made.
    int decodes() const;

    // A picture drawn to the size and place it takes on a device, kept under a key of
    // the caller's (what it was drawn from, and how): a card composed again after an
    // object moved blits its pictures at their size instead of scaling each page-sized
    // picture again. make draws it when the key is not kept. Only as many bytes as
    // kScaledLimit are kept, the least recently used going first.
    static constexpr qint64 kScaledLimit = qint64(64) << 20;
    QImage scaled(const QByteArray &key, const std::function<QImage()> &make);
    // How many scaled pictures were drawn since the cache was made.
    int scalings() const;

    // A rich-text field's document read from its stored content (render::fieldText),
    // kept by content and alignment letter: a card painted again and again is not read
    // again. A few dozen documents are kept, the least recently used going first. For
    // the thread that draws (a document lays itself out as it is drawn).
    std::shared_ptr<const platform::rtf::RichText> fieldText(const QString &content, QChar alignment);
    // How many times a field's content was read since the cache was made.
    int textReads() const;

private:
    enum class Form { Decoded, Turned, Keyed };
    struct Entry
    {
        QString path;
        Form form;
        int degrees;
        FileStamp stamp;
        platform::imaging::Image image; // Decoded, Turned
        KeyedFrame frame;               // Keyed
        bool opaque;
        qint64 bytes;
    };

    const Entry *findLocked(const QString &path, Form form, int degrees, const FileStamp &stamp);
    void keepLocked(Entry entry);
    void trimLocked(qint64 room);
    platform::imaging::Image decodedAt(const QString &path, const FileStamp &stamp, const QString &openName,
                                       std::optional<platform::ERROR> *failure);

    struct KeptText
    {
        QString content;
        QChar alignment;
        QString font; // the application's font the document was made with
        std::shared_ptr<const platform::rtf::RichText> text;
    };
    static constexpr size_t kTextsKept = 48;
    struct KeptScaled
    {
        QByteArray key;
        QImage image;
    };
    std::list<KeptScaled> scaled_; // most recently used first
    qint64 scaledBytes_ = 0;
    int scalings_ = 0;
    std::list<KeptText> texts_; // most recently used first
    int textReads_ = 0;

    mutable std::mutex mutex_;
    std::list<Entry> entries_; // most recently used first
    qint64 held_ = 0;
    qint64 limit_;
    int decodes_ = 0;
};

// The program's one cache, which every painter and image control shares.
PictureCache &pictureCache();

} // namespace render
