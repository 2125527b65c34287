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
// Error codes for ONTWAINERROR: 0 the source manager could not be loaded or opened, 1 the
// source could not be opened (or the owner refused it), 2 it could not be enabled, 3 a
// capability or the layout was to be set outside state 4, 100 no memory for a capability,
// 101 a picture to be saved could not be locked, 102 its file could not be written.
//
// Everything runs on the user-interface thread. The trace lines go to the logging
// category "vellora.twain" (debug level); a session traces when that level is enabled
// as it is created (QT_LOGGING_RULES="vellora.twain.debug=true").
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>

#include "images/twain/GlobalMemory.h"
#include "images/twain/Twain.h"

namespace images {

struct WindowMessage;

namespace twain {
class SourceManagerLibrary;
}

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
    // Steps down to state 1 and frees what the session holds; the owner hears nothing
    // more (it may be half destroyed itself when it holds the session as a member).
    virtual ~KIVTWAIN();
    KIVTWAIN(const KIVTWAIN &) = delete;
    KIVTWAIN &operator=(const KIVTWAIN &) = delete;

    // Steps down to state 1 from any state and frees the session's blocks; a second
    // call does nothing.
    void DESTROY();

    // --- the session ---
    QObject *OWNER() const;
    // Takes the object when it is a window; answers the owner afterwards.
    QObject *setOWNER(QObject *owner);
    uint32_t STATE() const;
    uint16_t ERRORCODE() const;
    QString ERRORSTRING() const;
    int16_t CONDITIONCODE();
    bool DROPTOSTATE(uint32_t target);

    // --- source manager and data source ---
    void REGISTERAPP(uint32_t major, uint16_t minor, uint16_t language, uint16_t country, const QString &version,
                     const QString &manufacturer, const QString &family, const QString &product);
    bool ISTWAINAVAILABLE();
    bool OPENSOURCEMANAGER();
    bool CLOSESOURCEMANAGER();
    bool SELECTSOURCE();
    QStringList ENUMSOURCES();
    QString DEFAULTSOURCE();
    QString SOURCENAME() const;
    QString setSOURCENAME(const QString &name);
    bool OPENSOURCE(const QString &name);
    bool OPENDEFAULTSOURCE();
    bool ENABLESOURCE();
    bool DISABLESOURCE();
    bool CLOSESOURCE();
    bool SHOWUI() const;
    bool setSHOWUI(bool show);

    // --- acquisition ---
    // Raises the session to an enabled source, runs the modal loop that transfers every
    // picture to the owner, and steps back to the state it began in.
    void MODALACQUIRE();
    bool BEGINACQUIRE();
    void MODALEVENTLOOP();
    bool TWAINDISPATCH(WindowMessage *message);
    void XFERREADY(WindowMessage *message);
    bool NATIVEXFER();
    bool ENDXFER();
    bool CANCELXFERS();
    uint16_t XFERMODE() const;
    uint16_t setXFERMODE(uint16_t mode);
    int16_t PENDINGCOUNT() const;
    // Writes the DIB as a bitmap file, whole or not at all; the block stays the caller's.
    bool SAVENATIVE(HGLOBAL dib, const QString &fileName);

    // --- capabilities ---
    bool GETCAPCURRENT(uint16_t cap, uint16_t itemType, void *out);
    bool GETCAPCURRENT_DWORD(uint16_t cap, uint32_t *out);
    bool GETCAPCURRENT_SHORT(uint16_t cap, int16_t *out);
    bool GETCAPCURRENT_LONG(uint16_t cap, int32_t *out);
    bool GETCAPCURRENT_WORD(uint16_t cap, uint16_t *out);
    bool SETCAPONEVALUE(uint16_t cap, uint16_t itemType, uint32_t value);
    bool SETCAPONEVALUE_FIX32(uint16_t cap, uint32_t fix32);
    bool SETCAPFIX32(uint16_t cap, double value);
    double CONVERT_DPI2PPM(double dpi) const;
    double CONVERT_PPM2DPI(double ppm) const;
    bool GETIMAGELAYOUT(double *left, double *top, double *width, double *height);
    bool SETIMAGELAYOUT(double left, double top, double width, double height);

    // --- scanner properties ---
    uint16_t CURRENTUNITS();
    uint16_t setCURRENTUNITS(uint16_t units);
    double XRESOLUTION();
    double setXRESOLUTION(double dpi);
    double YRESOLUTION();
    double setYRESOLUTION(double dpi);
    double setRESOLUTION(double dpi);
    double CONTRAST();
    double setCONTRAST(double value);
    double BRIGHTNESS();
    double setBRIGHTNESS(double value);
    uint16_t PIXELTYPE();
    uint16_t setPIXELTYPE(uint16_t type);
    uint16_t PIXELDEPTH();
    uint16_t setPIXELDEPTH(uint16_t depth);
    double PHYSICALWIDTH();
    double PHYSICALHEIGHT();
    int16_t XFERCOUNT();
    int16_t setXFERCOUNT(int16_t count);
    bool AUTOFEED();
    bool setAUTOFEED(bool on);
    bool FEEDERENABLED();
    bool setFEEDERENABLED(bool on);

    // --- the owner callbacks: each passes the event on when the owner has the method ---
    virtual void ONTWAINERROR(uint32_t code);
    virtual void ONTWAINSTATECHANGE(uint32_t state);
    virtual void ONTWAINDIBACQUIRE(HGLOBAL dib);
    virtual bool ONTWAINSOURCEOPEN();

protected:
    static uint32_t __TOFIX32(double value);
    static double __FIX32TOREAL8(uint32_t fix32);
    static uint16_t __GETSIZEOF(uint16_t itemType);
    static bool __COMPARETYPE(uint16_t a, uint16_t b);
    twain::TW_UINT16 __DS_CALL(uint32_t dg, uint16_t dat, uint16_t msg, void *data);
    twain::TW_UINT16 __SM_CALL(uint32_t dg, uint16_t dat, uint16_t msg, void *data);
    bool __DS(uint32_t dg, uint16_t dat, uint16_t msg, void *data);
    bool __SM(uint32_t dg, uint16_t dat, uint16_t msg, void *data);
    void setSTATE(uint32_t state);
    QString CONDITIONSTRING();
    void __DEFAULTAPP();
    void __TRACE(const QString &text) const;
    void __FLUSHMESSAGEQUEUE();
    bool __LOADSOURCEMANAGER();
    bool __UNLOADSOURCEMANAGER();

private:
    // A precondition that does not hold: logged, and the caller fails without a call.
    static void failedPrecondition(const char *condition, const char *operation, int number);
    static QString stateText(uint32_t state);
    // A fixed-point capability's current value; 0.0 when it cannot be read.
    double readFix32(uint16_t cap);
    // Opens the source manager when it is not open, asks, and steps back down; error 0
    // when it cannot be opened.
    void askSourceManager(const std::function<void()> &ask);
    // Lists the sources to visit until it answers false; true when it stopped one.
    bool walkSources(const std::function<bool(const twain::TW_IDENTITY &)> &visit);
    // Cleared when the session is destroyed, so code that ran the owner's callbacks or
    // window messages can tell that it must not touch the session any more.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    bool lastXferFailed_ = false;
    bool loopRunning_ = false;

    bool LTRACE = false;
    uint32_t DWCURSTATE = PRE_SESSION;
    twain::TW_IDENTITY *PTRAPPID = nullptr;
    twain::TW_IDENTITY *PTRSOURCEID = nullptr;
    QString CSOURCENAME;
    uint16_t WRETURNCODE = twain::TWRC_SUCCESS;
    twain::TW_USERINTERFACE *PTRUSERINTERFACE = nullptr;
    bool LSHOWUI = true;
    twain::TW_PENDINGXFERS *PTRPENDINGXFERS = nullptr;
    uint16_t WXFERMODE = twain::TWSX_NATIVE;
    QPointer<QWidget> HWNDOWNER;
    QPointer<QObject> OOWNER;
    twain::DSMENTRYPROC PTRDSM_ENTRY = nullptr;
    std::unique_ptr<twain::SourceManagerLibrary> HDSMLIBRARY;
};

} // namespace images

namespace images {

// Whether a modal acquisition runs anywhere in the program. While one does, its owner
// must not be closed nor the program quit: the scan's callbacks still run in it.
bool scanRunning();
// Runs the function once no acquisition runs any more: at once when none does, else
// from the event loop after the last one has returned (in the order they were asked).
void whenNoScanRuns(std::function<void()> then);

} // namespace images
