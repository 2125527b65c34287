#pragma once
// KIVMOUSETRACKSELECTION: lets the user drag out a rectangle, or a straight line, with the
// mouse over a window. TRACKSTART runs a modal loop until the left button goes up,
// showing the shape (and, if asked, its size as "120x45") by inverting what the window
// shows, so that drawing a shape a second time takes it away again; TRACKRECT then gives
// the shape in screen pixels.
//
// There is no drawing on the screen as such here: the inverting drawing goes onto a
// see-through layer laid over the target, which shows inverted pixels of a picture taken
// of the target where the shape is and nothing elsewhere.
#include <QPointer>
#include <QRect>
#include <QWidget>

#include <cstdint>
#include <memory>

namespace images {

class TrackLayer;

// The tracked shape in screen pixels, y growing downward: a rectangle with the right and
// bottom edges just outside it, or a line from (left, top) to (right, bottom).
struct TrackShape
{
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
};

class KIVMOUSETRACKSELECTION
{
public:
    // The target is the window the user drags over (a data window's form surface is a
    // widget too); its client area bounds a rectangle.
    explicit KIVMOUSETRACKSELECTION(QWidget *target);
    ~KIVMOUSETRACKSELECTION();
    KIVMOUSETRACKSELECTION(const KIVMOUSETRACKSELECTION &) = delete;
    KIVMOUSETRACKSELECTION &operator=(const KIVMOUSETRACKSELECTION &) = delete;

    // The last shape tracked, in screen pixels. The program has no bounding-box type of
    // its own, so this is a QRect whose x(), y() is (left, top) and whose width() and
    // height() are right - left and bottom - top: a rectangle's frame covers exactly
    // that many pixels, an untouched click is empty at the start point, and a line ends
    // at (x() + width(), y() + height()), its width and height negative when it runs
    // left or up. Empty after DESTROY.
    QRect TRACKRECT() const;
    bool SHOWCOORDS() const { return LSHOWCOORDS; }
    bool LINEMODE() const { return LLINEMODE; }
    bool setSHOWCOORDS(bool show) { return LSHOWCOORDS = show; }
    bool setLINEMODE(bool line) { return LLINEMODE = line; }

    // Inverts the shape (and its size text) over the target; nothing for an empty shape.
    void __DRAWSELECT();
    // Puts left <= right and top <= bottom.
    void __NORMALIZERECT();

    // Call when the left button has just gone down over the target: tracks the mouse
    // from where it is now until the left button is released (a release that comes
    // before any press ends it too). Only mouse input is taken meanwhile; keys pressed
    // during it reach their windows once it ends.
    void TRACKSTART();

    // Releases the layer and the shape; later calls do nothing.
    void DESTROY();

private:
    class Loop;

    QPointer<QWidget> HWNDTARGET;
    QPointer<TrackLayer> HDCSCREEN;
    std::unique_ptr<TrackShape> PTRRECT;
    bool LSHOWCOORDS = false;
    bool LLINEMODE = false;
    Loop *running_ = nullptr; // the tracking loop while TRACKSTART runs

    friend class Loop;
};

} // namespace images
