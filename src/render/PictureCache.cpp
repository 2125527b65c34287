/*
 * Keeps decoded, turned and keyed pictures, scaled copies and field texts in lists ordered by last
 * use, all guarded by one mutex. A picture request resolves the path, stamps the file and looks
 * under the lock; on a miss it does the slow work unlocked and locks again to store the result.
 * keyed builds on turned, which builds on decodedAt. The methods ending in Locked expect the
 * caller to hold the mutex, which is not recursive, so code holding it must not call the public
 * methods.
 */
#include "render/PictureCache.h"

#include "render/ImageDrawing.h"
#include "render/RichField.h"
#include "platform/rtf/RichText.h"
#include "platform/runtime/Files.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>

#include <new>
#include <utility>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

namespace render {

using platform::imaging::Image;

// The size stays -1 when stat fails or the path is not a regular file, a directory for instance;
// keepLocked refuses to store anything under such a stamp.
FileStamp fileStamp(const QString &path)
{
    FileStamp stamp;
#ifdef Q_OS_UNIX
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode)) {
        stamp.size = st.st_size;
        stamp.modifiedNs = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
        stamp.changedNs = qint64(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
        stamp.device = st.st_dev;
        stamp.inode = st.st_ino;
    }
#else
    // Device and inode stay 0 here, so versions are told apart by size and times alone.
    const QFileInfo file(path);
    if (file.isFile()) {
        stamp.size = file.size();
        stamp.modifiedNs = file.lastModified().toMSecsSinceEpoch() * 1000000;
        stamp.changedNs = file.fileTime(QFileDevice::FileMetadataChangeTime).toMSecsSinceEpoch() * 1000000;
    }
#endif
    return stamp;
}

PictureCache::PictureCache(qint64 limitBytes) : limit_(limitBytes) {}

// The walk also drops entries of this path that carry another stamp, so a miss leaves none of the
// file's older versions behind. The pointer returned is good only while the lock is held; callers
// copy what they need before releasing it.
const PictureCache::Entry *PictureCache::findLocked(const QString &path, Form form, int degrees, const FileStamp &stamp)
{
    for (auto it = entries_.begin(); it != entries_.end();) {
        if (it->path != path) {
            ++it;
            continue;
        }
        if (!(it->stamp == stamp)) {
            // Another version of the file: nothing kept from the old one is any use.
            held_ -= it->bytes;
            it = entries_.erase(it);
            continue;
        }
        if (it->form == form && it->degrees == degrees) {
            // splice relinks the node at the front without copying the entry, which keeps the back
            // of the list the least recently used.
            entries_.splice(entries_.begin(), entries_, it);
            return &entries_.front();
        }
        ++it;
    }
    return nullptr;
}

// Makes room before something is added. At the default limit of 167772160 bytes, four pictures of
// 34799360 bytes fit; a fifth would make 173996800, so the one at the back goes first.
void PictureCache::trimLocked(qint64 room)
{
    while (!entries_.empty() && held_ + room > limit_) {
        held_ -= entries_.back().bytes;
        entries_.pop_back();
    }
}

void PictureCache::keepLocked(Entry entry)
{
    // This must precede the trimming: an entry larger than the limit would otherwise empty the
    // whole list and still not fit.
    if (entry.bytes > limit_ || entry.stamp.size < 0)
        return;
    trimLocked(entry.bytes);
    held_ += entry.bytes;
    entries_.push_front(std::move(entry));
}

// path and stamp identify the entry, while openName is only the name the file is opened by.
Image PictureCache::decodedAt(const QString &path, const FileStamp &stamp, const QString &openName,
                              std::optional<platform::ERROR> *failure)
{
    {
        // A file gone takes what was kept of it along.
        std::lock_guard lock(mutex_);
        if (const Entry *kept = findLocked(path, Form::Decoded, 0, stamp))
            return kept->image;
    }
    Image picture;
    try {
        picture = Image::fromFile(openName);
    } catch (const platform::ERROR &e) {
        if (failure)
            *failure = e;
        // The first lock ended with its block, so taking the mutex again here does not deadlock. A
        // failed decode is counted too.
        std::lock_guard lock(mutex_);
        ++decodes_;
        return Image();
    }
    std::lock_guard lock(mutex_);
    ++decodes_;
    keepLocked(Entry{path, Form::Decoded, 0, stamp, picture, {}, false, picture.toQImage().sizeInBytes()});
    return picture;
}

Image PictureCache::decoded(const QString &fileName, std::optional<platform::ERROR> *failure)
{
    const QString path = platform::resolvePath(fileName);
    // The stamp is taken before the file is read. If the file is rewritten meanwhile, the entry
    // carries the old stamp and the next lookup discards it.
    return decodedAt(path, fileStamp(path), fileName, failure);
}

Image PictureCache::turned(const QString &fileName, int degrees, bool *opaque, std::optional<platform::ERROR> *failure)
{
    // Set before any return, so a failed call also leaves opaque true; the caller has to check the
    // picture for being empty.
    if (opaque)
        *opaque = true;
    // Returning here leaves failure untouched, so an empty picture can come without a reason.
    if (!platform::File(fileName))
        return Image();
    const QString path = platform::resolvePath(fileName);
    const FileStamp stamp = fileStamp(path);
    {
        std::lock_guard lock(mutex_);
        if (const Entry *kept = findLocked(path, Form::Turned, degrees, stamp)) {
            if (opaque)
                *opaque = kept->opaque;
            return kept->image;
        }
    }
    try {
        Image copy = decodedAt(path, stamp, path, failure);
        if (copy.isNull())
            return Image();
        copy = copy.convertedTo(32);
        copy.rotate(degrees);
        // Looking through a page-sized scan for a transparent pixel costs more than
        // drawing it, and the same picture is drawn on every paint: asked once.
        const bool whole = !copy.hasAlpha();
        if (opaque)
            *opaque = whole;
        std::lock_guard lock(mutex_);
        keepLocked(Entry{path, Form::Turned, degrees, stamp, copy, {}, whole, copy.toQImage().sizeInBytes()});
        return copy;
    } catch (const platform::ERROR &e) {
        if (failure)
            *failure = e;
        // Memory running out while decoding, copying or turning also ends in the empty picture,
        // with failure not set.
        return Image();
    } catch (const std::bad_alloc &) {
        return Image();
    }
}

// Asking counts as a use: the entry moves to the front, and entries of an older version of the
// file are dropped.
bool PictureCache::holdsTurned(const QString &fileName, int degrees)
{
    const QString path = platform::resolvePath(fileName);
    const FileStamp stamp = fileStamp(path);
    std::lock_guard lock(mutex_);
    return findLocked(path, Form::Turned, degrees, stamp) != nullptr;
}

KeyedFrame PictureCache::keyed(const QString &fileName, int degrees)
{
    if (!platform::File(fileName))
        return KeyedFrame();
    const QString path = platform::resolvePath(fileName);
    const FileStamp stamp = fileStamp(path);
    {
        std::lock_guard lock(mutex_);
        if (const Entry *kept = findLocked(path, Form::Keyed, degrees, stamp))
            return kept->frame;
    }
    // Called without the lock, since turned takes it itself. The turned picture may stay cached
    // beside the keyed one, and each counts towards the limit.
    KeyedFrame frame = detail::keyedFrame(turned(fileName, degrees));
    if (frame.isNull())
        return frame;
    std::lock_guard lock(mutex_);
    keepLocked(Entry{path, Form::Keyed, degrees, stamp, Image(), frame, false, frame.pixels.sizeInBytes()});
    return frame;
}

// The counters of decodes, scalings and text reads run on, as they count from the cache's making.
void PictureCache::clear()
{
    std::lock_guard lock(mutex_);
    entries_.clear();
    held_ = 0;
    texts_.clear();
    scaled_.clear();
    scaledBytes_ = 0;
}

void PictureCache::setLimit(qint64 bytes)
{
    std::lock_guard lock(mutex_);
    limit_ = bytes;
    // No room is asked for, so this drops just enough to meet the new limit. Scaled copies have
    // their own fixed limit and are not touched.
    trimLocked(0);
}

qint64 PictureCache::limit() const
{
    std::lock_guard lock(mutex_);
    return limit_;
}

qint64 PictureCache::heldBytes() const
{
    std::lock_guard lock(mutex_);
    // Counts the decoded, turned and keyed pictures; the scaled copies are summed apart in
    // scaledBytes_.
    return held_;
}

int PictureCache::decodes() const
{
    std::lock_guard lock(mutex_);
    return decodes_;
}

// Only the key is compared and no file stamp is checked, so the key must hold everything that
// affects the pixels, the file's version included.
QImage PictureCache::scaled(const QByteArray &key, const std::function<QImage()> &make)
{
    {
        std::lock_guard lock(mutex_);
        for (auto it = scaled_.begin(); it != scaled_.end(); ++it) {
            if (it->key == key) {
                scaled_.splice(scaled_.begin(), scaled_, it);
                return scaled_.front().image;
            }
        }
    }
    // Drawn outside the lock: another painter may want another picture meanwhile.
    QImage image = make();
    std::lock_guard lock(mutex_);
    ++scalings_;
    const qint64 bytes = image.sizeInBytes();
    // An image of exactly the limit is still kept: 4096 x 4096 at 4 bytes a pixel is 67108864
    // bytes, and the loop below then empties the list for it.
    if (image.isNull() || bytes > kScaledLimit)
        return image;
    while (!scaled_.empty() && scaledBytes_ + bytes > kScaledLimit) {
        scaledBytes_ -= scaled_.back().image.sizeInBytes();
        scaled_.pop_back();
    }
    scaled_.push_front(KeptScaled{key, image});
    scaledBytes_ += bytes;
    return image;
}

int PictureCache::scalings() const
{
    std::lock_guard lock(mutex_);
    return scalings_;
}

std::shared_ptr<const platform::rtf::RichText> PictureCache::fieldText(const QString &content, QChar alignment)
{
    // The application's font is the document's own where the text names none.
    const QString font = QGuiApplication::font().toString();
    std::lock_guard lock(mutex_);
    for (auto it = texts_.begin(); it != texts_.end(); ++it) {
        if (it->alignment == alignment && it->content == content && it->font == font) {
            texts_.splice(texts_.begin(), texts_, it);
            return texts_.front().text;
        }
    }
    // Unlike decoding, the reading happens under the lock: other users of the cache wait for it,
    // and the function called must not come back into this cache.
    std::shared_ptr<const platform::rtf::RichText> text = render::fieldText(content, alignment);
    ++textReads_;
    texts_.push_front(KeptText{content, alignment, font, text});
    // The new text goes in first, so the 49th pushes out the oldest. Whoever still holds that one
    // keeps it alive through the shared pointer.
    if (texts_.size() > kTextsKept)
        texts_.pop_back();
    return text;
}

int PictureCache::textReads() const
{
    std::lock_guard lock(mutex_);
    return textReads_;
}

PictureCache &pictureCache()
{
    // Made on the first call; the language makes this initialisation safe when several threads
    // arrive at once.
    static PictureCache cache;
    return cache;
}

} // namespace render
