#pragma once
// A scripted scanner source manager for tests of anything that scans: it takes the place
// of the program's own source manager through sourceManagerLibraryHook() while an object
// of ScriptedTwain lives, answers every call the way a well-behaved source manager with
// one or more sources would, records each call, and lets a test change the answer of any
// call, queue pictures, and have the source announce them or ask to be closed.
//
// The common case, a scan that delivers two pictures and then closes its dialog:
//
//     testsupport::ScriptedTwain twain;
//     twain.queueImages(2);              // two 8-bit pictures, 16 x 8 pixels
//     session.MODALACQUIRE();            // the owner gets ONTWAINDIBACQUIRE twice
//
// Once the source is enabled it announces the queued pictures at once and asks to be
// closed after the last one (or at once when none is queued); announceOnEnable(false) and
// closeAfterImages(false) leave both to the test (announceTransfer, requestClose).
#include <QByteArray>
#include <QVariant>
#include <QWidget>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "images/twain/GlobalMemory.h"
#include "images/twain/Twain.h"

#include "images/Kivtwain.h"

namespace testsupport {

class ScriptedTwain
{
public:
    // What the program finds where it looks for the source manager.
    enum class Library { Present, Missing, DoesNotLoad, NoEntryPoint };

    // One call as the source manager received it.
    struct Call {
        bool toSource = false;   // destination was a source identity, not the manager
        images::twain::TW_UINT32 dg = 0;
        images::twain::TW_UINT16 dat = 0;
        images::twain::TW_UINT16 msg = 0;
        images::twain::TW_UINT16 rc = 0;   // what it answered
    };

    // One picture transfer as the source will answer it: TWRC_XFERDONE with the block,
    // or TWRC_CANCEL / TWRC_FAILURE without one.
    struct Transfer {
        images::twain::TW_UINT16 rc = images::twain::TWRC_XFERDONE;
        images::HGLOBAL dib = nullptr;
    };

    // The messages the source posts to its parent window.
    static constexpr uint32_t XFERREADY_MESSAGE = 0x0400 + 0x7a1;
    static constexpr uint32_t CLOSEREQ_MESSAGE = 0x0400 + 0x7a2;

    explicit ScriptedTwain(Library library = Library::Present);
    ~ScriptedTwain();
    ScriptedTwain(const ScriptedTwain &) = delete;
    ScriptedTwain &operator=(const ScriptedTwain &) = delete;

    // The installed sources by product name; the first is the default. Two at the start:
    // "Scripted Flatbed" and "Scripted Feeder".
    void setSources(const QStringList &names);

    // The next `times` calls of that triplet (-1: all of them) answer rc and do nothing else.
    void answer(images::twain::TW_UINT32 dg, images::twain::TW_UINT16 dat, images::twain::TW_UINT16 msg,
                images::twain::TW_UINT16 rc, int times = 1);
    // The condition code a status query reports (TWCC_SUCCESS at the start).
    void setConditionCode(images::twain::TW_UINT16 code);
    // The answer of the select-source dialog: TWRC_SUCCESS (chosen) or TWRC_CANCEL.
    void setUserSelect(images::twain::TW_UINT16 rc);

    // Pictures the source will deliver, in order. The pending count at the end of each
    // transfer is the number still queued, unless pendingCounts() says otherwise.
    void queueImages(int count, int width = 16, int height = 8, int bitCount = 8);
    void queueTransfer(images::twain::TW_UINT16 rc, images::HGLOBAL dib = nullptr);
    // Counts the next ends of transfer report, in order, in place of the queue's length.
    void pendingCounts(std::vector<images::twain::TW_UINT16> counts);
    void announceOnEnable(bool on);
    void closeAfterImages(bool on);
    // Posts the source's message to its parent window now.
    void announceTransfer();
    void requestClose();

    // Capabilities: the current value a MSG_GETCURRENT returns, as a container of that
    // kind holding exactly these bytes after its header (built by the helpers below).
    void setCapability(images::twain::TW_UINT16 cap, images::twain::TW_UINT16 conType, QByteArray container);
    static QByteArray oneValue(images::twain::TW_UINT16 itemType, images::twain::TW_UINT32 item);
    static QByteArray enumeration(images::twain::TW_UINT16 itemType, const std::vector<images::twain::TW_UINT32> &items,
                                  images::twain::TW_UINT32 currentIndex);
    static QByteArray range(images::twain::TW_UINT16 itemType, images::twain::TW_UINT32 current);
    // A set is accepted and becomes the current value (as a one-value container), after
    // this filter: it answers the value to store, or nothing to refuse the set.
    using SetFilter = std::function<std::optional<images::twain::TW_UINT32>(
        images::twain::TW_UINT16 cap, images::twain::TW_UINT16 itemType, images::twain::TW_UINT32 value)>;
    void setCapabilityFilter(SetFilter filter);
    // The last value set for a capability (item type and value), if any.
    std::optional<std::pair<images::twain::TW_UINT16, images::twain::TW_UINT32>> lastSet(
        images::twain::TW_UINT16 cap) const;
    // The image layout the source keeps (set and got through DAT_IMAGELAYOUT).
    images::twain::TW_IMAGELAYOUT layout() const;

    // What happened.
    const std::vector<Call> &calls() const;
    // The calls as "DG/DAT/MSG" in decimal, status and event queries left out, for
    // comparing a sequence at a glance.
    QStringList triplets() const;
    void clearCalls();
    int loads() const;
    int unloads() const;
    QWidget *parentWindow() const;             // the window passed with MSG_OPENDSM
    images::twain::TW_USERINTERFACE lastUserInterface() const;
    QString openedSource() const;              // product name of the source last opened
    images::twain::TW_IDENTITY lastOpenRequest() const;   // the identity MSG_OPENDS was given
    images::twain::TW_IDENTITY application() const;       // the origin of the last call

    // A packed DIB: 40-byte header, grey palette for 1 and 8 bits, rows padded to four
    // bytes, pixels a pattern; the block belongs to the caller.
    static images::HGLOBAL makeDib(int width, int height, int bitCount);
};

// An owner window that records every callback of a scan session. Pictures are freed as
// they come unless onPicture takes them (it then owns the block).
class TwainOwner : public QWidget
{
    Q_OBJECT
public:
    explicit TwainOwner(QWidget *parent = nullptr) : QWidget(parent) {}

    std::vector<uint> states;
    std::vector<uint> errors;
    int pictures = 0;
    std::vector<bool> enabledAtPicture;       // whether the owner was enabled at each picture
    std::vector<uint32_t> stateAtPicture;     // the state each picture arrived in, when session is set
    std::vector<bool> scanRunningAtPicture;
    std::function<void(images::HGLOBAL)> onPicture;
    QVariant sourceOpenAnswer;                // what ONTWAINSOURCEOPEN answers (nothing: go on)
    int sourceOpenAsked = 0;
    images::KIVTWAIN *session = nullptr;

    Q_INVOKABLE void ONTWAINDIBACQUIRE(quintptr hDib);
    Q_INVOKABLE void ONTWAINERROR(uint nError) { errors.push_back(nError); }
    Q_INVOKABLE void ONTWAINSTATECHANGE(uint state) { states.push_back(state); }
    Q_INVOKABLE QVariant ONTWAINSOURCEOPEN()
    {
        ++sourceOpenAsked;
        return sourceOpenAnswer;
    }
};

// The session with its internal calls open to tests.
class KivtwainProbe : public images::KIVTWAIN
{
public:
    using images::KIVTWAIN::KIVTWAIN;
    using images::KIVTWAIN::__COMPARETYPE;
    using images::KIVTWAIN::__DS;
    using images::KIVTWAIN::__DS_CALL;
    using images::KIVTWAIN::__FIX32TOREAL8;
    using images::KIVTWAIN::__FLUSHMESSAGEQUEUE;
    using images::KIVTWAIN::__GETSIZEOF;
    using images::KIVTWAIN::__LOADSOURCEMANAGER;
    using images::KIVTWAIN::__SM;
    using images::KIVTWAIN::__SM_CALL;
    using images::KIVTWAIN::__TOFIX32;
    using images::KIVTWAIN::__UNLOADSOURCEMANAGER;
    using images::KIVTWAIN::CONDITIONSTRING;
};

// Switches the scan session's traces on while it lives (for sessions created meanwhile:
// a session decides as it is created) and collects them, with the warnings of refused
// calls, instead of printing them.
class TwainTrace
{
public:
    TwainTrace();
    ~TwainTrace();
    TwainTrace(const TwainTrace &) = delete;
    TwainTrace &operator=(const TwainTrace &) = delete;
    // The trace lines, "KIVTWAIN : " and all.
    QStringList lines() const;
    QStringList warnings() const;
    void clear();
};

} // namespace testsupport
