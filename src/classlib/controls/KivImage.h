#pragma once
// Objects that own one image handle each and free it when destroyed or when they go out
// of use: a bitmap, a packed device-independent bitmap in a movable memory block, an icon.
// The handles are Qt's own pictures: a bitmap is a QImage (so its depth and colour table
// survive), an icon a QIcon, a packed bitmap a block of this file.
#include <QIcon>
#include <QImage>
#include <QObject>
#include <QSize>

#include "platform/runtime/GlobalMemory.h"

#include <cstddef>
#include <cstdint>

namespace library {

// Packed bitmaps are held in the platform's movable memory blocks.
using HGLOBAL = platform::HGLOBAL;
using HBITMAP = QImage *;
using HICON = QIcon *;

inline HGLOBAL GlobalAlloc(std::size_t bytes) { return platform::globalAlloc(bytes); }
// The block's bytes (null for a null handle); every lock wants its unlock.
inline uint8_t *GlobalLock(HGLOBAL block) { return static_cast<uint8_t *>(platform::globalLock(block)); }
inline void GlobalUnlock(HGLOBAL block) { platform::globalUnlock(block); }
inline std::size_t GlobalSize(HGLOBAL block) { return platform::globalSize(block); }
inline void GlobalFree(HGLOBAL block) { platform::globalFree(block); }
using platform::liveGlobalBlocks;

// Width and height as the framework answers a size.
using DIMENSION = QSize;

class KIVIMAGE
{
public:
    explicit KIVIMAGE(void *handle = nullptr) : handle_(handle) {}
    // Going out of use frees what is still held.
    virtual ~KIVIMAGE() = default;
    KIVIMAGE(const KIVIMAGE &) = delete;
    KIVIMAGE &operator=(const KIVIMAGE &) = delete;

    void *HANDLE() const { return handle_; }
    // Takes over the handle: a null one changes nothing, the one already held changes
    // nothing (freeing it first would leave the object holding a freed handle), any other
    // replaces the held one, which is freed.
    KIVIMAGE &SETHANDLE(void *handle);
    // Frees the handle now; the object is empty afterwards.
    KIVIMAGE &DESTROY();
    DIMENSION SIZE() const { return handle_ ? measure(handle_) : DIMENSION(0, 0); }

protected:
    // What a subclass does with its kind of handle.
    virtual void release(void *) {}
    virtual DIMENSION measure(void *) const { return DIMENSION(0, 0); }
    // The collection of an object that still holds its handle.
    void AXIT()
    {
        if (handle_)
            release(handle_);
    }

private:
    void *handle_;
};

class KIVBITMAP : public KIVIMAGE
{
public:
    explicit KIVBITMAP(HBITMAP bitmap = nullptr) : KIVIMAGE(bitmap) {}
    ~KIVBITMAP() override { AXIT(); }
    HBITMAP bitmap() const { return static_cast<HBITMAP>(HANDLE()); }
    KIVBITMAP &SETHANDLE(HBITMAP bitmap) { KIVIMAGE::SETHANDLE(bitmap); return *this; }

protected:
    void release(void *handle) override;
    DIMENSION measure(void *handle) const override;
};

// The block holds a packed bitmap: its header, the colour table, the pixels.
class KIVDIB : public KIVIMAGE
{
public:
    explicit KIVDIB(HGLOBAL dib = nullptr) : KIVIMAGE(dib) {}
    ~KIVDIB() override { AXIT(); }
    HGLOBAL block() const { return static_cast<HGLOBAL>(HANDLE()); }
    KIVDIB &SETHANDLE(HGLOBAL dib) { KIVIMAGE::SETHANDLE(dib); return *this; }

protected:
    void release(void *handle) override;
    // From the header: a 40-byte header's signed width and height (a top-down bitmap
    // answers its negative height), a 12-byte core header's unsigned ones.
    DIMENSION measure(void *handle) const override;
};

class KIVICON : public KIVIMAGE
{
public:
    explicit KIVICON(HICON icon = nullptr) : KIVIMAGE(icon) {}
    ~KIVICON() override { AXIT(); }
    HICON icon() const { return static_cast<HICON>(HANDLE()); }
    KIVICON &SETHANDLE(HICON icon) { KIVIMAGE::SETHANDLE(icon); return *this; }

protected:
    void release(void *handle) override;
    // The icon's own size, monochrome or in colour (of several images, the largest).
    DIMENSION measure(void *handle) const override;
};

// The framework's bitmap: a picture loaded from the program's resources, or taken over.
class BITMAP
{
public:
    BITMAP() = default;
    // The named bitmap resource; a width and height other than 0 scale it to that size.
    // The load option is kept for callers that read it back; our pictures need none.
    BITMAP(const QString &resource, uint32_t loadOption, int width, int height);
    virtual ~BITMAP() { delete handle_; }
    BITMAP(const BITMAP &) = delete;
    BITMAP &operator=(const BITMAP &) = delete;

    HBITMAP HANDLE() const { return handle_; }
    uint32_t LOADOPTION() const { return loadOption_; }
    DIMENSION SIZE() const { return handle_ ? handle_->size() : DIMENSION(0, 0); }
    void DESTROY()
    {
        delete handle_;
        handle_ = nullptr;
    }

protected:
    HBITMAP handle_ = nullptr;

private:
    uint32_t loadOption_ = 0;
};

// The framework's icon. An object, so that dynamic values can carry it and tell it apart.
class ICON : public QObject
{
    Q_OBJECT

public:
    explicit ICON(HICON icon = nullptr) : handle_(icon) {}
    ~ICON() override { delete handle_; }
    ICON(const ICON &) = delete;
    ICON &operator=(const ICON &) = delete;

    HICON HANDLE() const { return handle_; }

protected:
    HICON handle_ = nullptr;
};

// A framework bitmap that can take over an existing handle.
class KIVVOBITMAP : public BITMAP
{
public:
    using BITMAP::BITMAP;
    // A null handle, or the one held, changes nothing; another replaces the held one,
    // which is freed.
    KIVVOBITMAP &SETHANDLE(HBITMAP bitmap);
};

class KIVVOICON : public ICON
{
public:
    using ICON::ICON;
    KIVVOICON &SETHANDLE(HICON icon);
};

// The class library's tool strip: 47 pictures of 16 x 16 side by side, 16 colours.
class KIVTOOLSBAR1 : public BITMAP
{
public:
    explicit KIVTOOLSBAR1(uint32_t loadOption = 0, int width = 0, int height = 0)
        : BITMAP(QStringLiteral("KivtoolsBar1"), loadOption, width, height)
    {
    }
};

// The program's bitmap resources by name, drawn by code; a null image for an unknown name.
QImage bitmapResource(const QString &name);

} // namespace library
