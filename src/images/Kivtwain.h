#pragma once
// KIVTWAIN: one session of the program with the scanner source manager and at most one
// open data source, with TWAIN's states 1 to 7. Its owner (a window) hears of every
// picture, error and state change through methods it may or may not have, found by name:
//
//     Q_INVOKABLE void ONTWAINDIBACQUIRE(quintptr hDib);   // owner frees hDib (images::globalFree)
//     Q_INVOKABLE void ONTWAINERROR(uint nError);
//     Q_INVOKABLE void ONTWAINSTATECHANGE(uint state);
//     Q_INVOKABLE QVariant ONTWAINSOURCEOPEN();            // a bool false stops the acquisition
//
// Everything runs on the user-interface thread.
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <functional>

#include "images/twain/GlobalMemory.h"
#include "images/twain/Twain.h"

namespace images {

class KIVTWAIN
{
public:
    // States, with the names the traces use.
    enum : uint32_t {
        NO_TWAIN_STATE = 0,
        PRE_SESSION = 1,
        SOURCE_MANAGER_LOADED = 2,
        SOURCE_MANAGER_OPEN = 3,
        SOURCE_OPEN = 4,
        SOURCE_ENABLED = 5,
        TRANSFER_READY = 6,
        TRANSFERRING = 7,
    };

    // The owner is taken when it is a window (see OWNER).
    explicit KIVTWAIN(QObject *owner = nullptr);
    ~KIVTWAIN();
    KIVTWAIN(const KIVTWAIN &) = delete;
    KIVTWAIN &operator=(const KIVTWAIN &) = delete;

    void DESTROY();

    QObject *OWNER() const;
    QObject *setOWNER(QObject *owner);
    uint32_t STATE() const;
    bool ISTWAINAVAILABLE();
    bool SHOWUI() const;
    bool setSHOWUI(bool show);

    // Raises the session to an enabled source, runs the modal loop that transfers every
    // picture to the owner, and steps back to the state it began in.
    void MODALACQUIRE();

private:
    uint32_t DWCURSTATE = PRE_SESSION;
    bool LSHOWUI = true;
    QPointer<QObject> OOWNER;
};

} // namespace images

namespace images {

// Whether a modal acquisition runs anywhere in the program. While one does, its owner
// must not be closed nor the program quit: the scan's callbacks still run in it.
bool scanRunning();
// Runs the function once no acquisition runs any more: at once when none does.
void whenNoScanRuns(std::function<void()> then);

} // namespace images
