/*
 * Plays a TWAIN source manager without a driver or scanner. ScriptedTwain fills one global script
 * and hooks in a library whose entry point is scriptedEntry(); each call goes through respond(),
 * which answers from the script and changes it, and is then logged with its return code. Events
 * take a detour: post() queues a window message, and the code under test must hand it back through
 * MSG_PROCESSEVENT to learn that a picture is ready or a close is wanted. TwainOwner records the
 * pictures delivered, and TwainTrace collects the log lines of the vellora.twain category.
 */
#include "support_twain.h"

#include <QLoggingCategory>
#include <QPointer>
#include <QWidget>
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <tuple>

#include "images/twain/MessageQueue.h"
#include "images/twain/SourceManagerLibrary.h"
#include "platform/runtime/Hook.h"

using namespace images::twain;

namespace testsupport {

namespace {

// The source manager's whole state: its entry point is a plain function, as a real
// library's is, so the state it answers from cannot be an object it is given.
struct Script {
    QStringList sources{QStringLiteral("Scripted Flatbed"), QStringLiteral("Scripted Feeder")};
    // By triplet, the return code and how often it is still given: a positive number counts down,
    // zero means used up and a negative one never runs out.
    std::map<std::tuple<TW_UINT32, TW_UINT16, TW_UINT16>, std::pair<TW_UINT16, int>> answers;
    // Reading the status does not reset this; it stays until a later failure or setConditionCode()
    // writes another.
    TW_UINT16 conditionCode = TWCC_SUCCESS;
    TW_UINT16 userSelect = TWRC_SUCCESS;
    std::deque<ScriptedTwain::Transfer> transfers;
    // Counts that MSG_ENDXFER reports ahead of the real queue length, so a test can make the
    // source claim more or fewer pictures than it has.
    std::deque<TW_UINT16> pendingCounts;
    bool announceOnEnable = true;
    bool closeAfterImages = true;
    // Container type and the raw bytes of the container, by capability.
    std::map<TW_UINT16, std::pair<TW_UINT16, QByteArray>> capabilities;
    // Item type and value as the caller sent them, even when the filter refused or changed them.
    std::map<TW_UINT16, std::pair<TW_UINT16, TW_UINT32>> lastSet;
    ScriptedTwain::SetFilter filter;
    TW_IMAGELAYOUT layout{};
    std::vector<ScriptedTwain::Call> calls;
    int loads = 0;
    int unloads = 0;
    int enumerated = 0;   // position of the GETFIRST/GETNEXT walk
    // Becomes null when the window is destroyed, so post() cannot pass on a dangling pointer.
    QPointer<QWidget> parent;
    TW_USERINTERFACE ui{};
    QString opened;
    TW_IDENTITY openRequest{};
    TW_IDENTITY application{};
};

// Set only while a ScriptedTwain lives. The entry point and the library check it for null; the
// other helpers rely on it being set.
Script *script = nullptr;

// Queues a message for the parent window given at MSG_OPENDSM. Nothing reaches the application
// until its message loop takes the message and offers it to MSG_PROCESSEVENT.
void post(uint32_t message)
{
    images::postMessage(images::WindowMessage{script->parent.data(), message, 0, 0});
}

// Copies at most 33 bytes into the zeroed field, so the last of its 34 bytes stays a terminator: a
// name of 40 characters loses its final 7.
void setName(char (&field)[34], const QString &name)
{
    std::memset(field, 0, sizeof field);
    const QByteArray bytes = name.toLatin1().left(33);
    std::memcpy(field, bytes.constData(), std::size_t(bytes.size()));
}

// Describes the source at a zero-based index, with Id one higher, so the first source has Id 1. An
// index outside the list, including the -1 of a failed indexOf(), gives false and leaves *out
// untouched.
bool identityFor(int index, TW_IDENTITY *out)
{
    if (index < 0 || index >= script->sources.size())
        return false;
    *out = TW_IDENTITY{};
    out->Id = TW_UINT32(index + 1);
    out->Version.MajorNum = 2;
    out->ProtocolMajor = 1;
    out->ProtocolMinor = 9;
    out->SupportedGroups = DG_CONTROL | DG_IMAGE;
    setName(out->Manufacturer, QStringLiteral("Scripted"));
    setName(out->ProductFamily, QStringLiteral("Scripted Scanners"));
    setName(out->ProductName, script->sources.at(index));
    return true;
}

// Reads or sets one capability. MSG_GET and MSG_GETCURRENT return the same stored container, and a
// capability that has none is reported as unsupported; MSG_SET takes a TW_ONEVALUE only.
TW_UINT16 capability(TW_UINT16 msg, TW_CAPABILITY *cap)
{
    // Packed fields are copied out before use: a reference to one may be misaligned.
    const TW_UINT16 id = cap->Cap;
    if (msg == MSG_GETCURRENT || msg == MSG_GET) {
        auto it = script->capabilities.find(id);
        if (it == script->capabilities.end()) {
            script->conditionCode = TWCC_CAPUNSUPPORTED;
            return TWRC_FAILURE;
        }
        // The caller gets a fresh copy in its own block, so freeing it leaves the stored container
        // ready for the next read.
        images::HGLOBAL block = images::globalAlloc(std::size_t(it->second.second.size()));
        if (!block)
            return TWRC_FAILURE;
        std::memcpy(images::globalLock(block), it->second.second.constData(), std::size_t(it->second.second.size()));
        images::globalUnlock(block);
        cap->ConType = it->second.first;
        cap->hContainer = block;
        return TWRC_SUCCESS;
    }
    if (msg == MSG_SET) {
        auto *block = static_cast<images::HGLOBAL>(cap->hContainer);
        // The size is checked before the copy below, which would otherwise read past the end of a
        // block that is too small.
        if (cap->ConType != TWON_ONEVALUE || images::globalSize(block) < sizeof(TW_ONEVALUE))
            return TWRC_FAILURE;
        TW_ONEVALUE one;
        std::memcpy(&one, images::globalLock(block), sizeof one);
        images::globalUnlock(block);
        const TW_UINT16 itemType = one.ItemType;
        const TW_UINT32 item = one.Item;
        // Noted before the filter runs, so lastSet() shows the request and not what became of it.
        script->lastSet[id] = {itemType, item};
        // Without a filter the value is stored as sent. A filter may return another value, as a
        // device that rounds a setting does, or nothing to refuse it.
        std::optional<TW_UINT32> stored = item;
        if (script->filter)
            stored = script->filter(id, itemType, item);
        if (!stored) {
            script->conditionCode = TWCC_BADVALUE;
            return TWRC_FAILURE;
        }
        // Replaces whatever container was there, so after a set an enumeration or range reads back
        // as a single value.
        script->capabilities[id] = {TWON_ONEVALUE, ScriptedTwain::oneValue(itemType, *stored)};
        return TWRC_SUCCESS;
    }
    return TWRC_FAILURE;
}

// Scripted answers come first and bypass everything below: they neither fill data nor post a
// message nor take a transfer. An answer given for 2 times covers two calls, and the third gets
// the built-in behaviour.
TW_UINT16 respond(TW_IDENTITY *dest, TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, TW_MEMREF data)
{
    auto scripted = script->answers.find({dg, dat, msg});
    if (scripted != script->answers.end() && scripted->second.second != 0) {
        if (scripted->second.second > 0)
            --scripted->second.second;
        return scripted->second.first;
    }
    (void)dest;
    if (dg == DG_CONTROL && dat == DAT_STATUS && msg == MSG_GET) {
        static_cast<TW_STATUS *>(data)->ConditionCode = script->conditionCode;
        return TWRC_SUCCESS;
    }
    if (dg == DG_CONTROL && dat == DAT_PARENT) {
        // For MSG_OPENDSM data points to the window handle, not to the window, hence the double
        // indirection; the handle here is the QWidget pointer itself.
        if (msg == MSG_OPENDSM)
            script->parent = data ? static_cast<QWidget *>(*static_cast<void **>(data)) : nullptr;
        return msg == MSG_OPENDSM || msg == MSG_CLOSEDSM ? TWRC_SUCCESS : TWRC_FAILURE;
    }
    if (dg == DG_CONTROL && dat == DAT_IDENTITY) {
        auto *id = static_cast<TW_IDENTITY *>(data);
        switch (msg) {
        case MSG_GETFIRST:
            // Rewinds the walk and then shares the step of MSG_GETNEXT. With two sources,
            // MSG_GETFIRST gives index 0, MSG_GETNEXT index 1, and the following MSG_GETNEXT finds
            // index 2 missing and ends the list.
            script->enumerated = 0;
            [[fallthrough]];
        case MSG_GETNEXT:
            return identityFor(script->enumerated++, id) ? TWRC_SUCCESS : TWRC_ENDOFLIST;
        case MSG_GETDEFAULT:
            return identityFor(0, id) ? TWRC_SUCCESS : TWRC_FAILURE;
        case MSG_USERSELECT:
            return script->userSelect;
        case MSG_OPENDS: {
            // Kept before the lookup, so a test can also see a request that failed.
            script->openRequest = *id;
            const QString wanted = QString::fromLatin1(id->ProductName);
            // An empty name opens the first source; an unknown one becomes -1, which identityFor()
            // refuses. The result goes through a local, so a failed open leaves the caller's
            // identity as it was.
            const int index = wanted.isEmpty() ? 0 : int(script->sources.indexOf(wanted));
            TW_IDENTITY found;
            if (!identityFor(index, &found)) {
                script->conditionCode = TWCC_NODS;
                return TWRC_FAILURE;
            }
            *id = found;
            script->opened = script->sources.at(index);
            return TWRC_SUCCESS;
        }
        case MSG_CLOSEDS:
            return TWRC_SUCCESS;
        default:
            return TWRC_FAILURE;
        }
    }
    if (dg == DG_CONTROL && dat == DAT_USERINTERFACE) {
        if (msg == MSG_ENABLEDS) {
            script->ui = *static_cast<TW_USERINTERFACE *>(data);
            // Enabling only posts. With pictures queued and announceOnEnable off, nothing is
            // posted until the test calls announceTransfer(); with none queued, the source asks to
            // be closed, unless closeAfterImages is off.
            if (!script->transfers.empty() && script->announceOnEnable)
                post(ScriptedTwain::XFERREADY_MESSAGE);
            else if (script->transfers.empty() && script->closeAfterImages)
                post(ScriptedTwain::CLOSEREQ_MESSAGE);
            return TWRC_SUCCESS;
        }
        return msg == MSG_DISABLEDS ? TWRC_SUCCESS : TWRC_FAILURE;
    }
    if (dg == DG_CONTROL && dat == DAT_EVENT && msg == MSG_PROCESSEVENT) {
        auto *event = static_cast<TW_EVENT *>(data);
        // The event carries a pointer to the application's own WindowMessage. Only the two
        // scripted messages are claimed as source events; for others the application is told to
        // dispatch them itself.
        const auto *message = static_cast<const images::WindowMessage *>(event->pEvent);
        event->TWMessage = MSG_NULL;
        if (message && message->message == ScriptedTwain::XFERREADY_MESSAGE) {
            event->TWMessage = MSG_XFERREADY;
            return TWRC_DSEVENT;
        }
        if (message && message->message == ScriptedTwain::CLOSEREQ_MESSAGE) {
            event->TWMessage = MSG_CLOSEDSREQ;
            return TWRC_DSEVENT;
        }
        return TWRC_NOTDSEVENT;
    }
    if (dg == DG_IMAGE && dat == DAT_IMAGENATIVEXFER && msg == MSG_GET) {
        if (script->transfers.empty()) {
            script->conditionCode = TWCC_SEQERROR;
            return TWRC_FAILURE;
        }
        const ScriptedTwain::Transfer next = script->transfers.front();
        script->transfers.pop_front();
        // Only a finished transfer hands its block to the caller, who then owns it. For other
        // codes the caller gets no handle, so the block is freed here.
        if (next.rc == TWRC_XFERDONE)
            *static_cast<TW_HANDLE *>(data) = next.dib;
        else
            images::globalFree(next.dib);
        return next.rc;
    }
    if (dg == DG_CONTROL && dat == DAT_PENDINGXFERS) {
        auto *pending = static_cast<TW_PENDINGXFERS *>(data);
        if (msg == MSG_ENDXFER) {
            if (!script->pendingCounts.empty()) {
                pending->Count = script->pendingCounts.front();
                script->pendingCounts.pop_front();
            } else {
                // The picture just fetched has already left the queue, so its size is what
                // remains: of 3 queued pictures, the first MSG_ENDXFER reports 2.
                pending->Count = TW_UINT16(script->transfers.size());
            }
            if (pending->Count == 0 && script->closeAfterImages)
                post(ScriptedTwain::CLOSEREQ_MESSAGE);
            return TWRC_SUCCESS;
        }
        if (msg == MSG_RESET) {
            // Resetting drops the pictures not yet fetched; their blocks still belong to the
            // script and are freed before the list is cleared.
            pending->Count = 0;
            for (const ScriptedTwain::Transfer &t : script->transfers)
                images::globalFree(t.dib);
            script->transfers.clear();
            if (script->closeAfterImages)
                post(ScriptedTwain::CLOSEREQ_MESSAGE);
            return TWRC_SUCCESS;
        }
        return TWRC_FAILURE;
    }
    if (dg == DG_CONTROL && dat == DAT_CAPABILITY)
        return capability(msg, static_cast<TW_CAPABILITY *>(data));
    if (dg == DG_IMAGE && dat == DAT_IMAGELAYOUT) {
        auto *layout = static_cast<TW_IMAGELAYOUT *>(data);
        if (msg == MSG_SET) {
            script->layout = *layout;
            return TWRC_SUCCESS;
        }
        if (msg == MSG_GET || msg == MSG_GETCURRENT) {
            *layout = script->layout;
            return TWRC_SUCCESS;
        }
        return TWRC_FAILURE;
    }
    // Reached by triplets that no branch above handles. Branches that refuse a message themselves
    // return failure and leave the condition code as it was.
    script->conditionCode = TWCC_BADPROTOCOL;
    return TWRC_FAILURE;
}

TW_UINT16 scriptedEntry(TW_IDENTITY *origin, TW_IDENTITY *dest, TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg,
                        TW_MEMREF data)
{
    // The code under test may still hold this function's address after the script is gone, so a
    // late call fails instead of using a null pointer.
    if (!script)
        return TWRC_FAILURE;
    if (origin)
        script->application = *origin;
    // Logged after the answer, so that the entry can hold the return code.
    const TW_UINT16 rc = respond(dest, dg, dat, msg, data);
    script->calls.push_back(ScriptedTwain::Call{dest != nullptr, dg, dat, msg, rc});
    return rc;
}

// The library that the hook hands out. Its kind decides at which step opening it fails: exists(),
// load() or entry().
class ScriptedLibrary : public SourceManagerLibrary
{
public:
    explicit ScriptedLibrary(ScriptedTwain::Library kind) : kind_(kind) {}
    QString path() const override { return QStringLiteral("/scripted/TWAIN_32.DLL"); }
    bool exists() const override { return kind_ != ScriptedTwain::Library::Missing; }
    bool load() override
    {
        // A refused load is not counted, so loads() and unloads() can be compared to see whether
        // each successful load was undone.
        if (kind_ == ScriptedTwain::Library::DoesNotLoad)
            return false;
        if (script)
            ++script->loads;
        return true;
    }
    DSMENTRYPROC entry() override { return kind_ == ScriptedTwain::Library::NoEntryPoint ? nullptr : &scriptedEntry; }
    void unload() override
    {
        if (script)
            ++script->unloads;
    }

private:
    ScriptedTwain::Library kind_;
};

} // namespace

// One object at a time, since the state is global. Messages left over from earlier are dropped, so
// that they cannot pass for events of this script.
ScriptedTwain::ScriptedTwain(Library library)
{
    Q_ASSERT(!script);
    script = new Script;
    images::clearMessages();
    sourceManagerLibraryHook().replace([library] { return std::make_unique<ScriptedLibrary>(library); });
}

// The hook is emptied first, so no new scripted library can be made while the state goes.
// Transfers nobody fetched still belong to the script and are freed here.
ScriptedTwain::~ScriptedTwain()
{
    sourceManagerLibraryHook().replace({});
    for (const Transfer &t : script->transfers)
        images::globalFree(t.dib);
    delete script;
    script = nullptr;
    images::clearMessages();
}

void ScriptedTwain::setSources(const QStringList &names) { script->sources = names; }

// A second call for the same triplet replaces the first, including what was left of its count.
void ScriptedTwain::answer(TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, TW_UINT16 rc, int times)
{
    script->answers[{dg, dat, msg}] = {rc, times};
}

void ScriptedTwain::setConditionCode(TW_UINT16 code) { script->conditionCode = code; }
void ScriptedTwain::setUserSelect(TW_UINT16 rc) { script->userSelect = rc; }

void ScriptedTwain::queueImages(int count, int width, int height, int bitCount)
{
    for (int i = 0; i < count; ++i)
        queueTransfer(TWRC_XFERDONE, makeDib(width, height, bitCount));
}

// Takes over the block: it is freed here unless a finished transfer hands it to the caller.
void ScriptedTwain::queueTransfer(TW_UINT16 rc, images::HGLOBAL dib) { script->transfers.push_back({rc, dib}); }

// Replaces counts still waiting. Once these are used up, MSG_ENDXFER reports the real queue length
// again.
void ScriptedTwain::pendingCounts(std::vector<TW_UINT16> counts)
{
    script->pendingCounts.assign(counts.begin(), counts.end());
}

void ScriptedTwain::announceOnEnable(bool on) { script->announceOnEnable = on; }
void ScriptedTwain::closeAfterImages(bool on) { script->closeAfterImages = on; }
void ScriptedTwain::announceTransfer() { post(XFERREADY_MESSAGE); }
void ScriptedTwain::requestClose() { post(CLOSEREQ_MESSAGE); }

void ScriptedTwain::setCapability(TW_UINT16 cap, TW_UINT16 conType, QByteArray container)
{
    script->capabilities[cap] = {conType, std::move(container)};
}

// The bytes are the structure's own memory, the form in which capability() copies them into a
// global block.
QByteArray ScriptedTwain::oneValue(TW_UINT16 itemType, TW_UINT32 item)
{
    TW_ONEVALUE one{itemType, item};
    return QByteArray(reinterpret_cast<const char *>(&one), sizeof one);
}

// Builds the header up to ItemList and then the packed items. The item type selects the width, so
// three items of width 2 add 6 bytes; a type beyond the table counts as 4 bytes wide.
QByteArray ScriptedTwain::enumeration(TW_UINT16 itemType, const std::vector<TW_UINT32> &items, TW_UINT32 currentIndex)
{
    static const int sizes[] = {1, 2, 4, 1, 2, 4, 2, 4, 16, 34, 66, 130, 256};
    const int size = itemType < 13 ? sizes[itemType] : 4;
    QByteArray bytes(int(offsetof(TW_ENUMERATION, ItemList)) + size * int(items.size()), '\0');
    TW_ENUMERATION head{};
    head.ItemType = itemType;
    head.NumItems = TW_UINT32(items.size());
    head.CurrentIndex = currentIndex;
    std::memcpy(bytes.data(), &head, offsetof(TW_ENUMERATION, ItemList));
    // At most 4 bytes come from each value. Narrower items keep its low-order bytes on a
    // little-endian machine, and the rest of a wider item stays zero from the fill above.
    for (std::size_t i = 0; i < items.size(); ++i)
        std::memcpy(bytes.data() + offsetof(TW_ENUMERATION, ItemList) + i * std::size_t(size), &items[i],
                    std::size_t(std::min(size, 4)));
    return bytes;
}

// Makes a range around the value: for a current of 100 it runs from 0 to 200 in steps of 1, with
// 100 as default and current.
QByteArray ScriptedTwain::range(TW_UINT16 itemType, TW_UINT32 current)
{
    TW_RANGE r{itemType, 0, current * 2, 1, current, current};
    return QByteArray(reinterpret_cast<const char *>(&r), sizeof r);
}

void ScriptedTwain::setCapabilityFilter(SetFilter filter) { script->filter = std::move(filter); }

// Empty when the capability was not set under this script. The value may differ from the one a
// later read returns, since a filter can change what is stored.
std::optional<std::pair<TW_UINT16, TW_UINT32>> ScriptedTwain::lastSet(TW_UINT16 cap) const
{
    auto it = script->lastSet.find(cap);
    if (it == script->lastSet.end())
        return std::nullopt;
    return it->second;
}

TW_IMAGELAYOUT ScriptedTwain::layout() const { return script->layout; }
// Refers to the live log: later calls extend it, clearCalls() empties it, and it must not be used
// after this object is gone.
const std::vector<ScriptedTwain::Call> &ScriptedTwain::calls() const { return script->calls; }

// Gives each call as decimal group/data/message, so DG_CONTROL, DAT_IDENTITY, MSG_GETFIRST reads
// "1/3/4". Status and event calls are left out, because their number depends on failures and on
// the messages passing through the loop.
QStringList ScriptedTwain::triplets() const
{
    QStringList out;
    for (const Call &c : script->calls)
        if (c.dat != DAT_STATUS && c.dat != DAT_EVENT)
            out << QStringLiteral("%1/%2/%3").arg(c.dg).arg(c.dat).arg(c.msg);
    return out;
}

void ScriptedTwain::clearCalls() { script->calls.clear(); }
int ScriptedTwain::loads() const { return script->loads; }
int ScriptedTwain::unloads() const { return script->unloads; }
QWidget *ScriptedTwain::parentWindow() const { return script->parent; }
TW_USERINTERFACE ScriptedTwain::lastUserInterface() const { return script->ui; }
QString ScriptedTwain::openedSource() const { return script->opened; }
TW_IDENTITY ScriptedTwain::lastOpenRequest() const { return script->openRequest; }
TW_IDENTITY ScriptedTwain::application() const { return script->application; }

// Builds a packed DIB in one global block: a 40-byte header, the palette, then the pixel rows. The
// caller owns the block, which is returned unlocked.
images::HGLOBAL ScriptedTwain::makeDib(int width, int height, int bitCount)
{
    // Up to 8 bits a pixel need a palette of 4-byte entries: 1 bit gives 2 colours, 8 bits give
    // 256, and 24 bits none.
    const int colours = bitCount <= 8 ? 1 << bitCount : 0;
    // Rows are padded to whole 32-bit units: 10 pixels of 24 bits take 240 bits, which round up to
    // 8 units or 32 bytes.
    const int stride = ((width * bitCount + 31) / 32) * 4;
    const std::size_t size = 40 + std::size_t(colours) * 4 + std::size_t(stride) * std::size_t(height);
    images::HGLOBAL block = images::globalAlloc(size);
    auto *bytes = static_cast<uint8_t *>(images::globalLock(block));
    auto put32 = [&](int at, uint32_t v) { std::memcpy(bytes + at, &v, 4); };
    auto put16 = [&](int at, uint16_t v) { std::memcpy(bytes + at, &v, 2); };
    put32(0, 40);
    put32(4, uint32_t(width));
    put32(8, uint32_t(height));
    put16(12, 1);
    put16(14, uint16_t(bitCount));
    put32(20, uint32_t(std::size_t(stride) * std::size_t(height)));
    put32(24, 2835);
    put32(28, 2835);
    for (int i = 0; i < colours; ++i) {
        // Spreads the palette evenly from black to white: 2 colours give 0 and 255, and 16 colours
        // go up in steps of 17.
        const uint8_t grey = uint8_t(colours > 1 ? i * 255 / (colours - 1) : 0);
        uint8_t *entry = bytes + 40 + i * 4;
        entry[0] = entry[1] = entry[2] = grey;
    }
    uint8_t *pixels = bytes + 40 + colours * 4;
    // A repeatable pattern of 3, 10, 17 and so on, wrapping past 255, so that misplaced bytes show
    // up in a comparison. Row padding is filled too.
    for (int i = 0; i < stride * height; ++i)
        pixels[i] = uint8_t(i * 7 + 3);
    images::globalUnlock(block);
    return block;
}

// Notes the window's and the session's state before anything else, since the onPicture callback
// may change them. The block is then the callback's to free; without one it is freed here. With no
// session set, stateAtPicture gets no entry and so can be shorter than the other lists.
void TwainOwner::ONTWAINDIBACQUIRE(quintptr hDib)
{
    ++pictures;
    enabledAtPicture.push_back(isEnabled());
    scanRunningAtPicture.push_back(images::scanRunning());
    if (session)
        stateAtPicture.push_back(session->STATE());
    auto *block = reinterpret_cast<images::HGLOBAL>(hDib);
    if (onPicture)
        onPicture(block);
    else
        images::globalFree(block);
}

namespace {
// Global because Qt's message handler is a plain function and cannot carry an object.
QStringList traceLines;
QStringList traceWarnings;
QtMessageHandler previousHandler = nullptr;

// Sorts the messages of the traced category into debug lines and all other levels, and swallows
// them. Messages of other categories go on to the handler that was there before.
void collect(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (context.category && qstrcmp(context.category, "vellora.twain") == 0) {
        (type == QtDebugMsg ? traceLines : traceWarnings) << text;
        return;
    }
    if (previousHandler)
        previousHandler(type, context, text);
}
} // namespace

// One trace at a time: a nested one would save collect() as the previous handler, which would then
// forward messages to itself. The lists are emptied here because they outlast the trace that
// filled them.
TwainTrace::TwainTrace()
{
    traceLines.clear();
    traceWarnings.clear();
    previousHandler = qInstallMessageHandler(&collect);
    QLoggingCategory::setFilterRules(QStringLiteral("vellora.twain.debug=true"));
}

TwainTrace::~TwainTrace()
{
    // setFilterRules() replaces the whole set of rules, so debug output is switched off by name
    // here, and rules set before the trace do not come back.
    QLoggingCategory::setFilterRules(QStringLiteral("vellora.twain.debug=false"));
    qInstallMessageHandler(previousHandler);
    previousHandler = nullptr;
}

QStringList TwainTrace::lines() const { return traceLines; }
QStringList TwainTrace::warnings() const { return traceWarnings; }

void TwainTrace::clear()
{
    traceLines.clear();
    traceWarnings.clear();
}

} // namespace testsupport
