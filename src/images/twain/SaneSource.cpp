/*
 * Presents an open SANE device as a TWAIN source. handle() sends each request to a capability,
 * layout, interface or transfer method, and state_ follows TWAIN's numbering: 4 open, 5 enabled, 6
 * transfer ready, 7 transfer done. startScan() runs a batch on a worker thread, which queues its
 * pages back to this object's thread; pageScanned() stores them in pending_ and announces them by
 * a message that processEvent() turns into MSG_XFERREADY. nativeTransfer() and pendingTransfers()
 * then empty that queue. Both threads share a Scan, and capability and layout requests are refused
 * while scan_ is set.
 */
#include "images/twain/SaneSource.h"

#include <sane/saneopts.h>

#include <QCryptographicHash>
#include <QEventLoop>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

#include "images/twain/GlobalMemory.h"
#include "images/twain/MessageQueue.h"
#include "images/twain/SaneDialogs.h"
#include "images/twain/SaneDib.h"
#include "platform/runtime/MessageBox.h"

namespace images::twain {

namespace {

// Clears the field first and copies at most one byte less than it holds, so the text ends in a
// zero however long it is.
void copyName(TW_STR32 &into, const QString &text)
{
    std::memset(into, 0, sizeof(TW_STR32));
    const QByteArray bytes = text.toLatin1().left(int(sizeof(TW_STR32)) - 1);
    std::memcpy(into, bytes.constData(), size_t(bytes.size()));
}

// Fixed-point values as a one-value container carries them: Whole in the low half.
TW_UINT32 toFix32(double value)
{
    // Rounds to the nearest 1/65536 and splits the result. For -1.5, n is -98304, whose upper half
    // is -2 and lower half 32768: the whole part is rounded down and the fraction is added to it.
    // The value must lie between -32768 and just under 32768 to fit.
    const int32_t n = int32_t(std::floor(value * 65536.0 + 0.5));
    const auto whole = uint16_t(int16_t(n >> 16));
    const auto frac = uint16_t(n & 0xffff);
    return TW_UINT32(whole) | (TW_UINT32(frac) << 16);
}

// The reverse of toFix32(): 0x8000FFFE has the signed low half -2 and the fraction 32768 / 65536,
// which makes -1.5.
double fromFix32(TW_UINT32 item) { return double(int16_t(item & 0xffff)) + double(item >> 16) / 65536.0; }

// Bytes an item takes in an enumeration's packed list. TWTY_FIX32 and the 32-bit integers fall to
// the default of four.
int itemSize(TW_UINT16 type)
{
    switch (type) {
    case TWTY_INT8:
    case TWTY_UINT8:
        return 1;
    case TWTY_INT16:
    case TWTY_UINT16:
    case TWTY_BOOL:
        return 2;
    default:
        return 4;
    }
}

// A number read from a one-value container of any numeric type.
std::optional<double> numberOf(TW_UINT16 type, TW_UINT32 item)
{
    // Narrowing before widening restores the sign: 0xFFFF as an INT16 is -1, as a UINT16 it is
    // 65535. A type that is not listed gives nullopt, which setCapability() answers with
    // TWCC_BADVALUE.
    switch (type) {
    case TWTY_INT8:
        return double(int8_t(item & 0xff));
    case TWTY_UINT8:
        return double(item & 0xff);
    case TWTY_INT16:
        return double(int16_t(item & 0xffff));
    case TWTY_UINT16:
    case TWTY_BOOL:
        return double(item & 0xffff);
    case TWTY_INT32:
        return double(int32_t(item));
    case TWTY_UINT32:
        return double(item);
    case TWTY_FIX32:
        return fromFix32(item);
    default:
        return std::nullopt;
    }
}

// Builds the container in a global block and returns it unlocked; getCapability() hands it to the
// application through hContainer. Null means there was no memory for it.
HGLOBAL oneValue(TW_UINT16 type, TW_UINT32 item)
{
    HGLOBAL block = globalAlloc(sizeof(TW_ONEVALUE));
    auto *one = static_cast<TW_ONEVALUE *>(globalLock(block));
    if (!one) {
        globalFree(block);
        return nullptr;
    }
    one->ItemType = type;
    one->Item = item;
    globalUnlock(block);
    return block;
}

HGLOBAL enumeration(TW_UINT16 type, const std::vector<TW_UINT32> &items, TW_UINT32 current)
{
    // The items begin at ItemList inside the structure, so the size is counted from that offset.
    // sizeof would add the array's declared element and any padding to it.
    const size_t header = offsetof(TW_ENUMERATION, ItemList);
    const int size = itemSize(type);
    HGLOBAL block = globalAlloc(header + items.size() * size_t(size));
    auto *e = static_cast<TW_ENUMERATION *>(globalLock(block));
    if (!e) {
        globalFree(block);
        return nullptr;
    }
    e->ItemType = type;
    e->NumItems = TW_UINT32(items.size());
    e->CurrentIndex = 0;
    e->DefaultIndex = 0;
    auto *list = reinterpret_cast<uint8_t *>(e) + header;
    for (size_t i = 0; i < items.size(); ++i) {
        const TW_UINT32 v = items[i];
        std::memcpy(list + i * size_t(size), &v, size_t(size)); // little-endian: the low bytes
        if (v == current)
            e->CurrentIndex = TW_UINT32(i);
    }
    globalUnlock(block);
    return block;
}

// The values are item bits already coded for `type`, through toFix32() for a TWTY_FIX32. The
// default is reported as the current value.
HGLOBAL range(TW_UINT16 type, TW_UINT32 min, TW_UINT32 max, TW_UINT32 step, TW_UINT32 current)
{
    HGLOBAL block = globalAlloc(sizeof(TW_RANGE));
    auto *r = static_cast<TW_RANGE *>(globalLock(block));
    if (!r) {
        globalFree(block);
        return nullptr;
    }
    r->ItemType = type;
    r->MinValue = min;
    r->MaxValue = max;
    r->StepSize = step;
    r->DefaultValue = current;
    r->CurrentValue = current;
    globalUnlock(block);
    return block;
}

// Looks for the word anywhere in the name, as backends word their modes differently. A name with
// "colo" in it is left out, so "Color Lineart" does not pass for black and white.
bool isLineartMode(const QString &mode)
{
    const QString m = mode.toLower();
    return (m.contains(QLatin1String("lineart")) || m.contains(QLatin1String("binary"))) && !m.contains(QLatin1String("colo"));
}
bool isGrayMode(const QString &mode)
{
    const QString m = mode.toLower();
    return m.startsWith(QLatin1String("gray")) || m.startsWith(QLatin1String("grey"));
}
// Colour line art and colour halftone also begin with "color", but are not offered as TWPT_RGB.
bool isColourMode(const QString &mode)
{
    const QString m = mode.toLower();
    return (m.startsWith(QLatin1String("color")) || m.startsWith(QLatin1String("colour")))
           && !m.contains(QLatin1String("lineart")) && !m.contains(QLatin1String("halftone"));
}

// A status without a closer TWAIN condition becomes TWCC_OPERATIONERROR; failure() keeps the
// detail in its message text.
TW_UINT16 conditionOf(SANE_Status status)
{
    switch (status) {
    case SANE_STATUS_JAMMED:
        return TWCC_PAPERJAM;
    case SANE_STATUS_NO_MEM:
        return TWCC_LOWMEMORY;
    case SANE_STATUS_ACCESS_DENIED:
        return TWCC_DENIED;
    default:
        return TWCC_OPERATIONERROR;
    }
}

// Made on the scan's worker thread: worded through the worker's own copy of SANE's
// functions.
PendingTransfer failure(const SaneApi &api, SANE_Status status)
{
    return {PendingTransfer::Failed, {}, conditionOf(status),
            QStringLiteral("The scanner reported: ") + saneStatusText(api, status)};
}

// A cancel is not an error, so it carries TWCC_SUCCESS; nativeTransfer() reports it as
// TWRC_CANCEL.
PendingTransfer cancelled() { return {PendingTransfer::Cancelled, {}, TWCC_SUCCESS, QString()}; }

} // namespace

// A name too long for the field keeps its beginning and gets a tilde and eight hex digits of its
// SHA-1, so that long names which begin alike can still be told apart. With TWAIN's 34-byte
// TW_STR32 there is room for 33 characters: 24 + 1 + 8.
QString productNameOf(const SaneDeviceInfo &device)
{
    constexpr int room = int(sizeof(TW_STR32)) - 1;
    const QByteArray name = device.name.toLatin1();
    if (name.size() <= room)
        return QString::fromLatin1(name);
    const QByteArray sum = QCryptographicHash::hash(name, QCryptographicHash::Sha1).toHex().left(8);
    return QString::fromLatin1(name.left(room - 9) + '~' + sum);
}

// The device name follows vendor and model in brackets, which tells two scanners of the same model
// apart. If vendor and model are both empty, the name stands alone.
QString deviceTitleOf(const SaneDeviceInfo &device)
{
    const QString title = (device.vendor + QLatin1Char(' ') + device.model).trimmed();
    return title.isEmpty() ? device.name : title + QStringLiteral(" (") + device.name + QLatin1Char(')');
}

// ProductName goes through productNameOf() so that copyName() has nothing to cut from it; a plain
// cut could make two devices look the same. The Id field is left at zero.
TW_IDENTITY identityOf(const SaneDeviceInfo &device)
{
    TW_IDENTITY id{};
    id.Version.MajorNum = 1;
    id.Version.MinorNum = 0;
    id.Version.Language = TWLG_USA;
    id.Version.Country = TWCY_USA;
    copyName(id.Version.Info, QStringLiteral("SANE ") + device.type);
    id.ProtocolMajor = 1;
    id.ProtocolMinor = 9;
    id.SupportedGroups = DG_CONTROL | DG_IMAGE;
    copyName(id.Manufacturer, device.vendor);
    copyName(id.ProductFamily, device.model);
    copyName(id.ProductName, productNameOf(device));
    return id;
}

// ---- options ----------------------------------------------------------------------

const SANE_Option_Descriptor *SaneOptions::find(const char *name, int *index) const
{
    // Option 0 holds the number of options, itself included, so the search starts at 1 and stops
    // before `count`. Descriptors are looked up anew on each call, because setting one option may
    // change the others.
    SANE_Int count = 0;
    if (api_->controlOption(handle_, 0, SANE_ACTION_GET_VALUE, &count, nullptr) != SANE_STATUS_GOOD)
        return nullptr;
    for (int i = 1; i < count; ++i) {
        const SANE_Option_Descriptor *d = api_->getOptionDescriptor(handle_, i);
        if (d && d->name && std::strcmp(d->name, name) == 0) {
            // An inactive option is treated as one the device does not have, so the readers and
            // setters below need no test for it.
            if (!SANE_OPTION_IS_ACTIVE(d->cap))
                return nullptr;
            if (index)
                *index = i;
            return d;
        }
    }
    return nullptr;
}

std::optional<double> SaneOptions::number(const char *name) const
{
    int index = 0;
    const SANE_Option_Descriptor *d = find(name, &index);
    // `value` has room for one word. An option that holds an array, such as a gamma table, would
    // be written past its end and is therefore turned away by its size.
    if (!d || d->size != SANE_Int(sizeof(SANE_Word))
        || (d->type != SANE_TYPE_INT && d->type != SANE_TYPE_FIXED && d->type != SANE_TYPE_BOOL))
        return std::nullopt;
    SANE_Word value = 0;
    if (api_->controlOption(handle_, index, SANE_ACTION_GET_VALUE, &value, nullptr) != SANE_STATUS_GOOD)
        return std::nullopt;
    return d->type == SANE_TYPE_FIXED ? SANE_UNFIX(value) : double(value);
}

SANE_Status SaneOptions::setNumber(const char *name, double value, bool *inexact)
{
    int index = 0;
    const SANE_Option_Descriptor *d = find(name, &index);
    // A missing or read-only option is reported as UNSUPPORTED, which setCapability() turns into
    // TWCC_CAPUNSUPPORTED.
    if (!d || !SANE_OPTION_IS_SETTABLE(d->cap) || d->size != SANE_Int(sizeof(SANE_Word)))
        return SANE_STATUS_UNSUPPORTED;
    // A fixed-point option takes 2.5 as 163840, that is 2.5 * 65536; an integer option takes the
    // nearest whole number.
    SANE_Word word = 0;
    if (d->type == SANE_TYPE_FIXED)
        word = SANE_FIX(value);
    else if (d->type == SANE_TYPE_INT || d->type == SANE_TYPE_BOOL)
        word = SANE_Word(std::lround(value));
    else
        return SANE_STATUS_UNSUPPORTED;
    // A device may take a nearby value instead of the one asked for and say so with
    // SANE_INFO_INEXACT. Callers that pass `inexact` turn this into TWRC_CHECKSTATUS.
    SANE_Int info = 0;
    const SANE_Status status = api_->controlOption(handle_, index, SANE_ACTION_SET_VALUE, &word, &info);
    if (inexact)
        *inexact = (info & SANE_INFO_INEXACT) != 0;
    return status;
}

QString SaneOptions::string(const char *name) const
{
    int index = 0;
    const SANE_Option_Descriptor *d = find(name, &index);
    if (!d || d->type != SANE_TYPE_STRING || d->size <= 0)
        return {};
    // One byte more than the option's size, so that even a value that fills it completely ends in
    // a zero.
    std::vector<char> buffer(size_t(d->size) + 1, '\0');
    if (api_->controlOption(handle_, index, SANE_ACTION_GET_VALUE, buffer.data(), nullptr) != SANE_STATUS_GOOD)
        return {};
    return QString::fromUtf8(buffer.data());
}

SANE_Status SaneOptions::setString(const char *name, const QString &value)
{
    int index = 0;
    const SANE_Option_Descriptor *d = find(name, &index);
    if (!d || d->type != SANE_TYPE_STRING || !SANE_OPTION_IS_SETTABLE(d->cap))
        return SANE_STATUS_UNSUPPORTED;
    const QByteArray bytes = value.toUtf8();
    // An option's size counts the closing zero: with a size of 6, the five bytes of "Color" fit
    // and six bytes do not.
    if (bytes.size() >= d->size)
        return SANE_STATUS_INVAL;
    // The buffer has the option's full size, not the text's, because SANE lets a backend write the
    // value it took back into it.
    std::vector<char> buffer(size_t(d->size), '\0');
    std::memcpy(buffer.data(), bytes.constData(), size_t(bytes.size()));
    return api_->controlOption(handle_, index, SANE_ACTION_SET_VALUE, buffer.data(), nullptr);
}

QStringList SaneOptions::strings(const char *name) const
{
    QStringList out;
    const SANE_Option_Descriptor *d = find(name);
    if (d && d->constraint_type == SANE_CONSTRAINT_STRING_LIST && d->constraint.string_list)
        for (const SANE_String_Const *s = d->constraint.string_list; *s; ++s)
            out << QString::fromUtf8(*s);
    return out;
}

QList<double> SaneOptions::numbers(const char *name) const
{
    QList<double> out;
    const SANE_Option_Descriptor *d = find(name);
    // A word list begins with its own length: {3, 100, 200, 300} yields three numbers. An option
    // without such a list yields none.
    if (d && d->constraint_type == SANE_CONSTRAINT_WORD_LIST && d->constraint.word_list)
        for (SANE_Int i = 1; i <= d->constraint.word_list[0]; ++i) {
            const SANE_Word w = d->constraint.word_list[i];
            out << (d->type == SANE_TYPE_FIXED ? SANE_UNFIX(w) : double(w));
        }
    return out;
}

// When it returns false, *min and *max are left as they were; showSettings() relies on this for
// its preset limits.
bool SaneOptions::range(const char *name, double *min, double *max) const
{
    const SANE_Option_Descriptor *d = find(name);
    if (!d || d->constraint_type != SANE_CONSTRAINT_RANGE || !d->constraint.range)
        return false;
    const bool fixed = d->type == SANE_TYPE_FIXED;
    *min = fixed ? SANE_UNFIX(d->constraint.range->min) : double(d->constraint.range->min);
    *max = fixed ? SANE_UNFIX(d->constraint.range->max) : double(d->constraint.range->max);
    return true;
}

SANE_Unit SaneOptions::unit(const char *name) const
{
    const SANE_Option_Descriptor *d = find(name);
    return d ? d->unit : SANE_UNIT_NONE;
}

namespace {

// The value is kept as the raw bytes SANE gave, so options of different types can be compared and
// set back in the same way.
struct SavedOption {
    QByteArray name;
    QByteArray value;
};

// Keyed by device name and kept until the program ends, so the values outlast the session that
// read them. No lock guards the map, so it must stay with one thread.
std::map<QString, std::vector<SavedOption>> &deviceDefaults()
{
    static std::map<QString, std::vector<SavedOption>> defaults;
    return defaults;
}

} // namespace

// The first time a device is seen, its settable values are recorded and nothing is changed. Each
// later time they are put back, so a session starts from what the first one found and not from
// what the last one left.
void startFromDefaults(const SaneApi *api, SANE_Handle handle, const QString &device)
{
    SANE_Int count = 0;
    if (api->controlOption(handle, 0, SANE_ACTION_GET_VALUE, &count, nullptr) != SANE_STATUS_GOOD)
        return;
    // A value that can be read and set; the descriptor is fetched right before each use,
    // since setting one option may change the others.
    auto valueOption = [&](int i) -> const SANE_Option_Descriptor * {
        const SANE_Option_Descriptor *d = api->getOptionDescriptor(handle, i);
        // A button has no value, and setting it would set off its action; a group is just a
        // heading. Neither can be saved and put back.
        if (!d || !d->name || !*d->name || d->type == SANE_TYPE_BUTTON || d->type == SANE_TYPE_GROUP || d->size <= 0
            || !SANE_OPTION_IS_ACTIVE(d->cap) || !SANE_OPTION_IS_SETTABLE(d->cap))
            return nullptr;
        return d;
    };
    // Gives an empty array on failure. valueOption() lets through sizes above zero, so empty
    // cannot be mistaken for a value.
    auto read = [&](int i, int size) {
        QByteArray value(size, '\0');
        if (api->controlOption(handle, i, SANE_ACTION_GET_VALUE, value.data(), nullptr) != SANE_STATUS_GOOD)
            value.clear();
        return value;
    };
    auto &all = deviceDefaults();
    const auto known = all.find(device);
    if (known == all.end()) {
        std::vector<SavedOption> saved;
        for (int i = 1; i < count; ++i)
            if (const SANE_Option_Descriptor *d = valueOption(i))
                if (QByteArray value = read(i, d->size); !value.isEmpty())
                    saved.push_back({QByteArray(d->name), value});
        all.emplace(device, std::move(saved));
        return;
    }
    // Twice: an option set back may make another one active again.
    for (int round = 0; round < 2; ++round) {
        for (const SavedOption &o : known->second) {
            // The saved list holds names and no numbers, so each option is searched for by name;
            // the first match ends the search whether or not it was set.
            for (int i = 1; i < count; ++i) {
                const SANE_Option_Descriptor *d = api->getOptionDescriptor(handle, i);
                if (!d || !d->name || o.name != d->name)
                    continue;
                // Sets what differs and leaves the rest alone, as a set may disturb other options.
                // Saved bytes of another size than the option has now would not fit it and are
                // passed over.
                if (valueOption(i) && d->size == o.value.size() && read(i, d->size) != o.value) {
                    // A copy, because the backend may write the value it took into the buffer, and
                    // the saved default has to stay as it was.
                    QByteArray value = o.value;
                    api->getOptionDescriptor(handle, i);
                    api->controlOption(handle, i, SANE_ACTION_SET_VALUE, value.data(), nullptr);
                }
                break;
            }
        }
    }
}

// ---- the scan -----------------------------------------------------------------------

struct SaneSource::Scan {
    // Set by cancelScan() and looked at by the worker between its SANE calls. It is not cleared
    // again: each batch gets a new Scan.
    std::atomic<bool> cancel{false};
    // Bytes read of the current frame. scanPage() sets it back to zero for each frame, so the
    // progress starts over with each pass of a three-pass device.
    std::atomic<qint64> done{0};
    std::atomic<qint64> expected{0}; // bytes of the frame being read; -1 when unknown
    std::atomic<int> pages{0};
    // The worker's own end of the batch and the user-interface thread's cancels take
    // turns, and none reaches SANE once the batch has ended.
    std::mutex ending;
    // Signalled when a page is taken, when a cancel is asked for and when the batch has ended. The
    // worker waits on it before scanning further, finishScan() for `ended`; both hold `ending`.
    std::condition_variable changed;
    bool ended = false;
    // How many pages the application has taken: the worker scans the next page while
    // the application takes the last one, and holds no more than that. Under `ending`.
    int taken = 0;
    // The user-interface thread's: the last page of the batch has come; the application
    // gave up the batch, and what is still to come is dropped.
    bool lastCame = false;
    bool discard = false;
};

namespace {

// Reads one frame to its end. GOOD when the whole frame came.
SANE_Status readFrame(const SaneApi &api, SANE_Handle handle, std::atomic<bool> &cancel, std::atomic<qint64> &done,
                      QByteArray &data)
{
    std::vector<SANE_Byte> buffer(64 * 1024);
    for (;;) {
        // Looked at before each block, so a cancel takes effect even while the device keeps
        // delivering.
        if (cancel)
            return SANE_STATUS_CANCELLED;
        SANE_Int length = 0;
        const SANE_Status status = api.read(handle, buffer.data(), SANE_Int(buffer.size()), &length);
        // EOF is how SANE ends a frame, not an error.
        if (status == SANE_STATUS_EOF)
            return SANE_STATUS_GOOD;
        if (status != SANE_STATUS_GOOD)
            return status;
        // A length beyond the buffer would make the append below read past its end.
        if (length < 0 || length > SANE_Int(buffer.size()))
            return SANE_STATUS_IO_ERROR;
        // Checked before the append, so the frame in memory never grows past the largest DIB.
        // scanPage() words NO_MEM as a picture that is too large.
        if (data.size() + qint64(length) > kMaxDibBytes)
            return SANE_STATUS_NO_MEM;
        data.append(reinterpret_cast<const char *>(buffer.data()), length);
        done += length;
    }
}

// One page: all its frames (three of them from a three-pass device), as a DIB.
PendingTransfer scanPage(const SaneApi &api, SANE_Handle handle, std::atomic<bool> &cancel,
                         std::atomic<qint64> &done, std::atomic<qint64> &expected, double xDpi, double yDpi)
{
    SanePicture picture;
    picture.xDpi = xDpi;
    picture.yDpi = yDpi;
    // The worker has already started the first frame itself, since there it must tell an empty
    // feeder from an error. This loop starts the further passes of the same page.
    for (bool first = true;; first = false) {
        if (!first) {
            const SANE_Status status = api.start(handle);
            if (status != SANE_STATUS_GOOD)
                return status == SANE_STATUS_CANCELLED || cancel ? cancelled() : failure(api, status);
        }
        // Asked for after the start of the frame, when SANE's parameters are exact; before it they
        // are an estimate.
        SANE_Parameters p{};
        SANE_Status status = api.getParameters(handle, &p);
        if (status != SANE_STATUS_GOOD)
            return failure(api, status);
        done = 0;
        expected = p.lines > 0 && p.bytes_per_line > 0 ? qint64(p.lines) * p.bytes_per_line : -1;
        QByteArray data;
        // Reserving spares the array from growing block by block. An announced size above the
        // limit is not reserved; readFrame() stops such a frame if that much really comes.
        if (expected > 0 && expected <= kMaxDibBytes)
            data.reserve(int(expected));
        status = readFrame(api, handle, cancel, done, data);
        // The flag is looked at as well, because a cancel may make the device report some other
        // status. Without this the user would see an error for a scan they had stopped.
        if (status == SANE_STATUS_CANCELLED || cancel)
            return cancelled();
        if (status == SANE_STATUS_NO_MEM)
            return {PendingTransfer::Failed, {}, TWCC_LOWMEMORY,
                    QStringLiteral("The scanned picture is too large to hand over.")};
        if (status != SANE_STATUS_GOOD)
            return failure(api, status);
        picture.width = p.pixels_per_line;
        picture.depth = p.depth;
        picture.bytesPerLine = p.bytes_per_line;
        // Counts whole lines: 1050 bytes at 100 per line are 10, and the rest is not used.
        const int lines = p.bytes_per_line > 0 ? int(data.size() / p.bytes_per_line) : 0;
        // A hand-held scanner does not know its length beforehand: what came is the picture.
        picture.height = p.lines > 0 ? p.lines : lines;
        switch (p.format) {
        case SANE_FRAME_GRAY:
        case SANE_FRAME_RGB:
            picture.colour = p.format == SANE_FRAME_RGB;
            picture.planes = {data};
            break;
        case SANE_FRAME_RED:
        case SANE_FRAME_GREEN:
        case SANE_FRAME_BLUE:
            picture.colour = true;
            // resize() keeps the planes of earlier passes. A pass that never came leaves its plane
            // empty, and sanePictureToDib() then refuses the picture for having too few lines.
            picture.planes.resize(3);
            // SANE numbers red, green and blue one after the other, so the difference is 0, 1 or 2
            // and the passes may come in any order.
            picture.planes[size_t(p.format - SANE_FRAME_RED)] = data;
            break;
        default:
            return {PendingTransfer::Failed, {}, TWCC_OPERATIONERROR,
                    QStringLiteral("The scanner sent a picture in a form this program cannot read.")};
        }
        // A grey or RGB page normally ends after its single frame; a three-pass one goes round
        // until the device marks the last.
        if (p.last_frame)
            break;
    }
    QString why;
    QByteArray dib = sanePictureToDib(picture, &why);
    if (dib.isEmpty())
        return {PendingTransfer::Failed, {}, TWCC_OPERATIONERROR, why};
    return {PendingTransfer::Picture, dib, TWCC_SUCCESS, QString()};
}

} // namespace

// ---- the source ---------------------------------------------------------------------

SaneSource::SaneSource(const SaneApi *api, SANE_Handle handle, const SaneDeviceInfo &device, TW_UINT32 id,
                       std::vector<SaneDeviceInfo> devices, std::function<void(const SaneDeviceInfo &)> chosen)
    : api_(api), handle_(handle), device_(device), options_(api, handle), id_(id), devices_(std::move(devices)),
      chosen_(std::move(chosen))
{
}

// The order matters. A transfer still waiting in nativeTransfer() has its loop ended, shutDown()
// joins the worker, and then the handle the worker was using is closed.
SaneSource::~SaneSource()
{
    if (waiting_)
        waiting_->quit();
    shutDown();
    api_->close(handle_);
}

// The cancel comes before finishScan(), which would otherwise wait for the batch to end by itself.
// Calls the worker has already queued do no harm afterwards: they compare their Scan with scan_,
// which is empty by then. The source ends up open but not enabled.
void SaneSource::shutDown()
{
    cancelScan();
    finishScan();
    pending_.clear();
    announced_ = false;
    dialog_.reset();
    state_ = 4;
}

QWidget *SaneSource::window() const { return dialog_ && dialog_->isVisible() ? dialog_.get() : nullptr; }

// Stores the reason for the application's next DAT_STATUS request and returns the code, so a
// refusal can be a single return statement.
TW_UINT16 SaneSource::fail(TW_UINT16 condition)
{
    condition_ = condition;
    return TWRC_FAILURE;
}

TW_UINT16 SaneSource::handle(TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, TW_MEMREF data)
{
    // The condition is given out once and then goes back to success, so a second request does not
    // report the same failure again.
    if (dat == DAT_STATUS) {
        if (msg != MSG_GET || !data)
            return fail(TWCC_BADPROTOCOL);
        auto *status = static_cast<TW_STATUS *>(data);
        status->ConditionCode = condition_;
        status->Reserved = 0;
        condition_ = TWCC_SUCCESS;
        return TWRC_SUCCESS;
    }
    if (!data)
        return fail(TWCC_BADVALUE);
    TW_UINT16 rc = TWRC_FAILURE;
    // An application passes the messages of its loop through here. Touching condition_ for them
    // would wipe out a failure it has not yet asked about.
    if (dg == DG_CONTROL && dat == DAT_EVENT && msg == MSG_PROCESSEVENT)
        return processEvent(static_cast<TW_EVENT *>(data)); // keeps the last condition
    if (dg == DG_CONTROL && dat == DAT_CAPABILITY)
        rc = capability(msg, static_cast<TW_CAPABILITY *>(data));
    else if (dg == DG_CONTROL && dat == DAT_USERINTERFACE && msg == MSG_ENABLEDS)
        rc = enable(static_cast<const TW_USERINTERFACE *>(data));
    else if (dg == DG_CONTROL && dat == DAT_USERINTERFACE && msg == MSG_DISABLEDS)
        rc = disable();
    else if (dg == DG_CONTROL && dat == DAT_PENDINGXFERS)
        rc = pendingTransfers(msg, static_cast<TW_PENDINGXFERS *>(data));
    else if (dg == DG_IMAGE && dat == DAT_IMAGELAYOUT)
        rc = imageLayout(msg, static_cast<TW_IMAGELAYOUT *>(data));
    else if (dg == DG_IMAGE && dat == DAT_IMAGENATIVEXFER && msg == MSG_GET)
        rc = nativeTransfer(static_cast<TW_HANDLE *>(data));
    else
        return fail(TWCC_BADPROTOCOL);
    // A failure has already stored its condition through fail(). Leaving the members alone in that
    // case also matters when nativeTransfer() returns TWRC_FAILURE because the source was
    // destroyed while it waited.
    if (rc != TWRC_FAILURE)
        condition_ = TWCC_SUCCESS;
    return rc;
}

// ---- capabilities -------------------------------------------------------------------

TW_UINT16 SaneSource::capability(TW_UINT16 msg, TW_CAPABILITY *cap)
{
    // The device answers one caller at a time: not while it scans.
    if (scan_)
        return fail(TWCC_SEQERROR);
    // Values may be read in any state as long as no scan runs, but set in state 4 alone, before
    // the source is enabled.
    switch (msg) {
    case MSG_GET:
    case MSG_GETCURRENT:
    case MSG_GETDEFAULT:
        return getCapability(msg, cap);
    case MSG_SET:
        return state_ == 4 ? setCapability(cap) : fail(TWCC_SEQERROR);
    default:
        return fail(TWCC_CAPBADOPERATION);
    }
}

TW_UINT16 SaneSource::pixelType() const
{
    const QString mode = options_.string(SANE_NAME_SCAN_MODE);
    if (isLineartMode(mode))
        return TWPT_BW;
    if (isColourMode(mode))
        return TWPT_RGB;
    // Reached for grey and halftone modes and for devices without a mode option: one bit per
    // sample counts as black and white, more as grey.
    return sampleDepth() == 1 ? TWPT_BW : TWPT_GRAY;
}

QList<TW_UINT16> SaneSource::pixelTypes() const
{
    QList<TW_UINT16> out;
    const QStringList modes = options_.strings(SANE_NAME_SCAN_MODE);
    const bool gray = std::any_of(modes.begin(), modes.end(), isGrayMode);
    // modeFor() also accepts a grey mode that can run at one bit, so black and white may be
    // offered without a line-art mode.
    if (!modeFor(TWPT_BW).isEmpty())
        out << TWPT_BW;
    // A device that lists no modes at all is offered as grey.
    if (gray || modes.isEmpty())
        out << TWPT_GRAY;
    if (std::any_of(modes.begin(), modes.end(), isColourMode))
        out << TWPT_RGB;
    return out;
}

QString SaneSource::modeFor(TW_UINT16 type) const
{
    const QStringList modes = options_.strings(SANE_NAME_SCAN_MODE);
    // Takes the first match in the order the device lists its modes. An empty string means there
    // is none.
    auto first = [&modes](bool (*is)(const QString &)) {
        for (const QString &m : modes)
            if (is(m))
                return m;
        return QString();
    };
    switch (type) {
    case TWPT_BW: {
        const QString lineart = first(isLineartMode);
        if (!lineart.isEmpty())
            return lineart;
        // Without a line-art mode black and white is grey at one bit.
        return sampleDepths().contains(1) ? first(isGrayMode) : QString();
    }
    case TWPT_GRAY:
        return first(isGrayMode);
    case TWPT_RGB:
        return first(isColourMode);
    default:
        return {};
    }
}

// Without a depth option the mode's name decides: one bit for line art, otherwise eight.
int SaneSource::sampleDepth() const
{
    if (const std::optional<double> depth = options_.number(SANE_NAME_BIT_DEPTH))
        return int(*depth);
    return isLineartMode(options_.string(SANE_NAME_SCAN_MODE)) ? 1 : 8;
}

// Reads a word list. A device that gives its depths as a range, or not at all, yields an empty
// list, and the callers have a case for that.
QList<int> SaneSource::sampleDepths() const
{
    QList<int> out;
    for (double d : options_.numbers(SANE_NAME_BIT_DEPTH))
        out << int(d);
    return out;
}

// Finds the first source with "feeder" or "adf" in its name, in upper or lower case, for example
// "Automatic Document Feeder". The entry is returned in the device's own spelling, as setString()
// has to send it like that.
QString SaneSource::feederEntry() const
{
    for (const QString &entry : options_.strings(SANE_NAME_SCAN_SOURCE)) {
        const QString e = entry.toLower();
        if (e.contains(QLatin1String("feeder")) || e.contains(QLatin1String("adf")))
            return entry;
    }
    return {};
}

bool SaneSource::hasFeeder() const { return !feederEntry().isEmpty(); }

bool SaneSource::feederEnabled() const
{
    // Compared with the entry feederEntry() picks, the same one setCapability() selects to turn
    // the feeder on.
    const QString feeder = feederEntry();
    return !feeder.isEmpty() && options_.string(SANE_NAME_SCAN_SOURCE) == feeder;
}

double SaneSource::resolution(bool vertical) const
{
    // Tries the option for the direction asked, then the common one, then the horizontal one, so a
    // device with a single resolution answers for both directions. The result is always above
    // zero, with 72 as the last resort, because the unit conversions divide by it.
    const char *names[] = {vertical ? SANE_NAME_SCAN_Y_RESOLUTION : SANE_NAME_SCAN_X_RESOLUTION,
                           SANE_NAME_SCAN_RESOLUTION, SANE_NAME_SCAN_X_RESOLUTION};
    for (const char *name : names)
        if (const std::optional<double> dpi = options_.number(name); dpi && *dpi > 0)
            return *dpi;
    return 72.0;
}

double SaneSource::unitsPerInch(bool vertical) const
{
    // How many of the units the application chose make one inch. Pixels depend on the resolution,
    // which may differ between the two directions; inches fall to the default.
    switch (units_) {
    case TWUN_CENTIMETERS:
        return 2.54;
    case TWUN_PICAS:
        return 6.0;
    case TWUN_POINTS:
        return 72.0;
    case TWUN_TWIPS:
        return 1440.0;
    case TWUN_PIXELS:
        return resolution(vertical);
    default:
        return 1.0;
    }
}

double SaneSource::toUnits(double value, SANE_Unit unit, bool vertical) const
{
    // Goes through inches: 215.9 mm are 8.5 inches, which gives 21.59 when the application works
    // in centimetres.
    const double inches = unit == SANE_UNIT_MM ? value / 25.4 : unit == SANE_UNIT_PIXEL ? value / resolution(vertical) : value;
    return inches * unitsPerInch(vertical);
}

double SaneSource::fromUnits(double value, SANE_Unit unit, bool vertical) const
{
    // The way back: 21.59 centimetres are 8.5 inches, and 215.9 for an option in millimetres.
    const double inches = value / unitsPerInch(vertical);
    return unit == SANE_UNIT_MM ? inches * 25.4 : unit == SANE_UNIT_PIXEL ? inches * resolution(vertical) : inches;
}

TW_UINT16 SaneSource::getCapability(TW_UINT16 msg, TW_CAPABILITY *cap)
{
    // Each case fills in the type and the current value and, where there is a choice, a list or a
    // range. The container is picked at the end from what was filled in.
    TW_UINT16 type = TWTY_UINT16;
    TW_UINT32 current = 0;
    std::vector<TW_UINT32> list;
    bool isRange = false;
    TW_UINT32 min = 0, max = 0, step = 0;

    switch (cap->Cap) {
    case ICAP_XFERMECH:
        current = TWSX_NATIVE;
        list = {TWSX_NATIVE};
        break;
    case ICAP_PIXELTYPE:
        current = pixelType();
        for (TW_UINT16 t : pixelTypes())
            list.push_back(t);
        break;
    case ICAP_BITDEPTH: {
        const TW_UINT16 pt = pixelType();
        const int depth = sampleDepth();
        // TWAIN counts bits per pixel, SANE bits per sample: colour at 8 bits is reported as 24,
        // grey as 8.
        current = TW_UINT32(pt == TWPT_BW ? 1 : pt == TWPT_RGB ? 3 * depth : depth);
        if (pt == TWPT_BW)
            list = {1};
        // One bit is left out for grey and colour, since it is offered under black and white.
        // Depths of 8 and 16 become 24 and 48 in colour.
        for (int d : sampleDepths())
            if (d > 1 && pt != TWPT_BW)
                list.push_back(TW_UINT32(pt == TWPT_RGB ? 3 * d : d));
        break;
    }
    case ICAP_XRESOLUTION:
    case ICAP_YRESOLUTION: {
        type = TWTY_FIX32;
        const bool vertical = cap->Cap == ICAP_YRESOLUTION;
        current = toFix32(resolution(vertical));
        const char *name = options_.has(SANE_NAME_SCAN_RESOLUTION) ? SANE_NAME_SCAN_RESOLUTION
                           : vertical                               ? SANE_NAME_SCAN_Y_RESOLUTION
                                                                    : SANE_NAME_SCAN_X_RESOLUTION;
        double lo = 0, hi = 0;
        for (double dpi : options_.numbers(name))
            list.push_back(toFix32(dpi));
        // A list of resolutions has priority. A range is offered if there is none, in steps of one
        // dpi whatever step the device has.
        if (list.empty() && options_.range(name, &lo, &hi)) {
            isRange = true;
            min = toFix32(lo);
            max = toFix32(hi);
            step = toFix32(1.0);
        }
        break;
    }
    case ICAP_UNITS:
        current = units_;
        list = {TWUN_INCHES, TWUN_CENTIMETERS, TWUN_PICAS, TWUN_POINTS, TWUN_TWIPS, TWUN_PIXELS};
        break;
    case ICAP_CONTRAST:
    case ICAP_BRIGHTNESS: {
        const char *name = cap->Cap == ICAP_CONTRAST ? SANE_NAME_CONTRAST : SANE_NAME_BRIGHTNESS;
        double lo = 0, hi = 0;
        const std::optional<double> value = options_.number(name);
        // An empty range would make the division below one by zero, so the capability counts as
        // missing.
        if (!value || !options_.range(name, &lo, &hi) || hi <= lo)
            return fail(TWCC_CAPUNSUPPORTED);
        // TWAIN's -1000..1000 spread over the device's own range.
        type = TWTY_FIX32;
        // On a device range of -100 to 100, a value of 50 is (150 / 200) * 2000 - 1000 = 500.
        current = toFix32(std::round((*value - lo) / (hi - lo) * 2000.0 - 1000.0));
        isRange = true;
        min = toFix32(-1000);
        max = toFix32(1000);
        step = toFix32(1);
        break;
    }
    case ICAP_PHYSICALWIDTH:
    case ICAP_PHYSICALHEIGHT: {
        const bool vertical = cap->Cap == ICAP_PHYSICALHEIGHT;
        const char *br = vertical ? SANE_NAME_SCAN_BR_Y : SANE_NAME_SCAN_BR_X;
        const char *tl = vertical ? SANE_NAME_SCAN_TL_Y : SANE_NAME_SCAN_TL_X;
        double lo = 0, hi = 0, tlLo = 0, tlHi = 0;
        if (!options_.range(br, &lo, &hi))
            return fail(TWCC_CAPUNSUPPORTED);
        // Without a range for the top-left corner the scan area is taken to begin at zero.
        if (!options_.range(tl, &tlLo, &tlHi))
            tlLo = 0;
        type = TWTY_FIX32;
        // The width or height runs from the smallest top-left to the largest bottom-right
        // position: 0 to 215.9 mm gives 8.5 when the units are inches.
        current = toFix32(toUnits(hi - tlLo, options_.unit(br), vertical));
        break;
    }
    case CAP_XFERCOUNT:
        type = TWTY_INT16;
        // Going through 16 bits keeps the upper half clear: -1, for no limit, is sent as
        // 0x0000FFFF.
        current = TW_UINT16(xferCount_);
        break;
    case CAP_FEEDERENABLED:
    case CAP_AUTOFEED:
        // Both capabilities are answered from the one SANE source option, so they report the same
        // value.
        if (!hasFeeder())
            return fail(TWCC_CAPUNSUPPORTED);
        type = TWTY_BOOL;
        current = feederEnabled() ? 1 : 0;
        list = {0, 1};
        break;
    default:
        return fail(TWCC_CAPUNSUPPORTED);
    }

    HGLOBAL container = nullptr;
    // MSG_GET describes the whole choice. MSG_GETCURRENT and MSG_GETDEFAULT get the current value
    // alone, and so does MSG_GET where the device offers neither a list nor a range.
    if (msg == MSG_GET && isRange) {
        cap->ConType = TWON_RANGE;
        container = range(type, min, max, step, current);
    } else if (msg == MSG_GET && !list.empty()) {
        cap->ConType = TWON_ENUMERATION;
        container = enumeration(type, list, current);
    } else {
        cap->ConType = TWON_ONEVALUE;
        container = oneValue(type, current);
    }
    if (!container)
        return fail(TWCC_LOWMEMORY);
    cap->hContainer = container;
    return TWRC_SUCCESS;
}

TW_UINT16 SaneSource::setCapability(TW_CAPABILITY *cap)
{
    auto *block = static_cast<HGLOBAL>(cap->hContainer);
    // Checks the block's size before reading from it. The block remains the application's: it is
    // locked and unlocked here, but not freed.
    if (cap->ConType != TWON_ONEVALUE || !block || globalSize(block) < sizeof(TW_ONEVALUE))
        return fail(TWCC_BADVALUE);
    const auto *one = static_cast<const TW_ONEVALUE *>(globalLock(block));
    if (!one)
        return fail(TWCC_LOWMEMORY);
    // Copied out so that the block is unlocked again before any of the returns and device calls
    // below.
    const TW_UINT16 itemType = one->ItemType;
    const TW_UINT32 item = one->Item;
    globalUnlock(block);
    const std::optional<double> number = numberOf(itemType, item);
    if (!number)
        return fail(TWCC_BADVALUE);
    const double value = *number;
    const auto whole = long(std::lround(value));

    // Turns a SANE status into TWAIN's answer: UNSUPPORTED means the device lacks the option, any
    // other error that it refused the value. A value that was taken but rounded gives
    // TWRC_CHECKSTATUS, which tells the application to read it back.
    auto done = [this](SANE_Status status, bool inexact = false) -> TW_UINT16 {
        if (status != SANE_STATUS_GOOD)
            return fail(status == SANE_STATUS_UNSUPPORTED ? TWCC_CAPUNSUPPORTED : TWCC_BADVALUE);
        return inexact ? TWRC_CHECKSTATUS : TWRC_SUCCESS;
    };

    switch (cap->Cap) {
    case ICAP_XFERMECH:
        return whole == TWSX_NATIVE ? TWRC_SUCCESS : fail(TWCC_BADVALUE);
    case ICAP_PIXELTYPE: {
        const QString mode = modeFor(TW_UINT16(whole));
        if (mode.isEmpty() || whole < 0)
            return fail(TWCC_BADVALUE);
        // The mode is set before the depth, because a change of mode may change which depths the
        // device allows. If it is refused, the depth stays untouched.
        if (options_.has(SANE_NAME_SCAN_MODE) && options_.string(SANE_NAME_SCAN_MODE) != mode)
            if (SANE_Status s = options_.setString(SANE_NAME_SCAN_MODE, mode); s != SANE_STATUS_GOOD)
                return done(s);
        // Here a grey mode stands in for line art, and one bit per sample is what makes it black
        // and white.
        if (whole == TWPT_BW && !isLineartMode(mode))
            return done(options_.setNumber(SANE_NAME_BIT_DEPTH, 1));
        // After black and white the depth may still be one bit. Eight is preferred, or else the
        // last depth listed: with 1 and 16 on offer, 16 is set.
        if (whole != TWPT_BW && sampleDepth() == 1) {
            const QList<int> depths = sampleDepths();
            const int eight = depths.contains(8) ? 8 : depths.isEmpty() ? 8 : depths.last();
            return done(options_.setNumber(SANE_NAME_BIT_DEPTH, eight));
        }
        return TWRC_SUCCESS;
    }
    case ICAP_BITDEPTH: {
        const TW_UINT16 pt = pixelType();
        if (pt == TWPT_BW)
            return whole == 1 ? TWRC_SUCCESS : fail(TWCC_BADVALUE);
        // In colour the depth may be given per pixel or per sample: 24 and 8 both ask for eight
        // bits per sample.
        long depth = whole;
        if (pt == TWPT_RGB && (whole == 24 || whole == 48))
            depth = whole / 3;
        // A depth that is not in the list still succeeds if it is the one in force, so a device
        // with a fixed depth can confirm it.
        if (depth <= 1 || !sampleDepths().contains(int(depth)))
            return sampleDepth() == depth ? TWRC_SUCCESS : fail(TWCC_BADVALUE);
        return done(options_.setNumber(SANE_NAME_BIT_DEPTH, double(depth)));
    }
    case ICAP_XRESOLUTION:
    case ICAP_YRESOLUTION: {
        if (value <= 0)
            return fail(TWCC_BADVALUE);
        const bool vertical = cap->Cap == ICAP_YRESOLUTION;
        // A vertical option of its own is set alone. Without one the common option is used, and
        // that changes both directions.
        const char *name = vertical && options_.has(SANE_NAME_SCAN_Y_RESOLUTION) ? SANE_NAME_SCAN_Y_RESOLUTION
                           : options_.has(SANE_NAME_SCAN_RESOLUTION)             ? SANE_NAME_SCAN_RESOLUTION
                                                                                  : SANE_NAME_SCAN_X_RESOLUTION;
        bool inexact = false;
        const SANE_Status s = options_.setNumber(name, value, &inexact);
        // The resolution is read back as well, in case the device rounds without saying so. A
        // difference of more than 0.001 dpi counts as inexact.
        return done(s, inexact || std::abs(resolution(vertical) - value) > 1e-3);
    }
    case ICAP_UNITS:
        // TWAIN numbers the units without gaps from inches to pixels, so the two ends are enough.
        // The choice affects this source's conversions and sends nothing to the device.
        if (whole < TWUN_INCHES || whole > TWUN_PIXELS)
            return fail(TWCC_BADVALUE);
        units_ = TW_UINT16(whole);
        return TWRC_SUCCESS;
    case ICAP_CONTRAST:
    case ICAP_BRIGHTNESS: {
        const char *name = cap->Cap == ICAP_CONTRAST ? SANE_NAME_CONTRAST : SANE_NAME_BRIGHTNESS;
        double lo = 0, hi = 0;
        if (!options_.has(name) || !options_.range(name, &lo, &hi) || hi <= lo)
            return fail(TWCC_CAPUNSUPPORTED);
        if (value < -1000 || value > 1000)
            return fail(TWCC_BADVALUE);
        bool inexact = false;
        // The reverse of getCapability(): 500 on a device range of -100 to 100 is -100 + 0.75 *
        // 200 = 50.
        const SANE_Status s = options_.setNumber(name, lo + (value + 1000.0) / 2000.0 * (hi - lo), &inexact);
        return done(s, inexact);
    }
    case CAP_XFERCOUNT: {
        // Taken from the low 16 bits, so 0xFFFF means -1 under a signed and an unsigned type
        // alike. -1 asks for as many pages as come; zero and lower numbers have no meaning.
        const auto count = int16_t(item & 0xffff);
        if (count == 0 || count < -1)
            return fail(TWCC_BADVALUE);
        xferCount_ = count;
        return TWRC_SUCCESS;
    }
    case CAP_FEEDERENABLED:
    case CAP_AUTOFEED: {
        const QString feeder = feederEntry();
        if (feeder.isEmpty())
            return fail(TWCC_CAPUNSUPPORTED);
        QString target = feeder;
        // SANE has no switch for the feeder, only a choice of source. Turning it off selects the
        // first other entry, and a device with nothing else refuses.
        if (whole == 0) {
            target.clear();
            for (const QString &entry : options_.strings(SANE_NAME_SCAN_SOURCE))
                if (entry != feeder) {
                    target = entry;
                    break;
                }
            if (target.isEmpty())
                return fail(TWCC_BADVALUE);
        }
        return done(options_.setString(SANE_NAME_SCAN_SOURCE, target));
    }
    case ICAP_PHYSICALWIDTH:
    case ICAP_PHYSICALHEIGHT:
        // The size of the scan area is the device's own and can be read but not set.
        return fail(TWCC_CAPBADOPERATION);
    default:
        return fail(TWCC_CAPUNSUPPORTED);
    }
}

TW_UINT16 SaneSource::imageLayout(TW_UINT16 msg, TW_IMAGELAYOUT *layout)
{
    if (scan_)
        return fail(TWCC_SEQERROR);
    const char *names[4] = {SANE_NAME_SCAN_TL_X, SANE_NAME_SCAN_TL_Y, SANE_NAME_SCAN_BR_X, SANE_NAME_SCAN_BR_Y};
    // A device without all four corner options has no layout to offer, and the reads further down
    // count on a value from each.
    for (const char *name : names)
        if (!options_.number(name))
            return fail(TWCC_BADPROTOCOL);
    // In the same order as `names`. The odd places, top and bottom, are the vertical ones, which
    // is why the loops pass i % 2 == 1 to the conversions.
    TW_FIX32 *frame[4] = {&layout->Frame.Left, &layout->Frame.Top, &layout->Frame.Right, &layout->Frame.Bottom};
    auto put = [](TW_FIX32 *into, double value) {
        const TW_UINT32 fix = toFix32(value);
        into->Whole = TW_INT16(int16_t(fix & 0xffff));
        into->Frac = TW_UINT16(fix >> 16);
    };
    auto get = [](const TW_FIX32 &fix) { return double(fix.Whole) + double(fix.Frac) / 65536.0; };

    if (msg == MSG_GET || msg == MSG_GETCURRENT || msg == MSG_GETDEFAULT) {
        for (int i = 0; i < 4; ++i)
            put(frame[i], toUnits(*options_.number(names[i]), options_.unit(names[i]), i % 2 == 1));
        layout->DocumentNumber = 1;
        layout->PageNumber = 1;
        layout->FrameNumber = 1;
        return TWRC_SUCCESS;
    }
    if (msg != MSG_SET)
        return fail(TWCC_BADPROTOCOL);
    if (state_ != 4)
        return fail(TWCC_SEQERROR);
    double want[4];
    for (int i = 0; i < 4; ++i)
        want[i] = fromUnits(get(*frame[i]), options_.unit(names[i]), i % 2 == 1);
    // An area without width or height, or one that starts before the origin, is refused before any
    // option has been changed.
    if (!(want[2] > want[0]) || !(want[3] > want[1]) || want[0] < 0 || want[1] < 0)
        return fail(TWCC_BADVALUE);
    // Bottom-right first when the area moves right or down, so that the corners never
    // cross on the way; then top-left, then bottom-right once more.
    bool inexact = false;
    const int order[6] = {2, 3, 0, 1, 2, 3};
    for (int k = 0; k < 6; ++k) {
        const int i = order[k];
        bool rounded = false;
        const SANE_Status s = options_.setNumber(names[i], want[i], &rounded);
        // The first two sets just make room, with the old top-left corner still in place, and may
        // fail or be rounded. The last four set each corner value finally, so their results are
        // the ones that count.
        if (s != SANE_STATUS_GOOD && k >= 2)
            return fail(TWCC_BADVALUE);
        if (k >= 2)
            inexact = inexact || rounded;
    }
    return inexact ? TWRC_CHECKSTATUS : TWRC_SUCCESS;
}

// ---- enabling and transfers ---------------------------------------------------------

TW_UINT16 SaneSource::enable(const TW_USERINTERFACE *ui)
{
    if (state_ != 4)
        return fail(TWCC_SEQERROR);
    showUI_ = ui->ShowUI != 0;
    // The parent handle is a QWidget pointer here, not a native window handle.
    parent_ = static_cast<QWidget *>(ui->hParent);
    state_ = 5;
    dialog_ = std::make_unique<SaneSourceDialog>(deviceTitleOf(device_), showUI_);
    connect(dialog_.get(), &SaneSourceDialog::scanRequested, this, &SaneSource::startScan);
    connect(dialog_.get(), &SaneSourceDialog::closeRequested, this, &SaneSource::requestClose);
    connect(dialog_.get(), &SaneSourceDialog::cancelRequested, this, &SaneSource::cancelScan);
    connect(dialog_.get(), &SaneSourceDialog::deviceChosen, this, &SaneSource::chooseDevice);
    // Filled from the device before the dialog appears. Without an interface there is nothing to
    // choose, and the application's capabilities stand.
    if (showUI_)
        showSettings();
    // A window of its own, not a child: the application disables its window while the
    // source is enabled, and a child would be disabled with it. Kept above that window.
    dialog_->winId();
    // The winId() call makes the native window; before it windowHandle() would be null and there
    // would be nothing to tie to the application's window.
    if (parent_ && parent_->window()->windowHandle() && dialog_->windowHandle())
        dialog_->windowHandle()->setTransientParent(parent_->window()->windowHandle());
    // adjustSize() comes first, since centring needs the size the dialog will have.
    if (parent_ && parent_->isVisible()) {
        dialog_->adjustSize();
        QRect place = dialog_->frameGeometry();
        place.moveCenter(parent_->window()->frameGeometry().center());
        dialog_->move(place.topLeft());
    }
    dialog_->show();
    dialog_->raise();
    dialog_->activateWindow();
    // Nobody presses a button in this case, so the batch starts by itself. It comes last because
    // startScan() needs state 5 and the dialog.
    if (!showUI_)
        startScan();
    return TWRC_SUCCESS;
}

int SaneSource::deviceIndex() const
{
    for (size_t i = 0; i < devices_.size(); ++i)
        if (devices_[i].name == device_.name)
            return int(i);
    return -1;
}

void SaneSource::showSettings()
{
    QStringList titles;
    for (const SaneDeviceInfo &d : devices_)
        titles << deviceTitleOf(d);
    // A device that is not in the list is shown as the only entry, so that index 0 below stands
    // for it.
    if (deviceIndex() < 0)
        titles = QStringList{deviceTitleOf(device_)};
    dialog_->setDevices(titles, std::max(0, deviceIndex()));
    dialog_->setModes(options_.strings(SANE_NAME_SCAN_MODE), options_.string(SANE_NAME_SCAN_MODE));
    const char *name = options_.has(SANE_NAME_SCAN_RESOLUTION) ? SANE_NAME_SCAN_RESOLUTION : SANE_NAME_SCAN_X_RESOLUTION;
    QList<int> steps;
    for (double dpi : options_.numbers(name))
        steps << int(std::lround(dpi));
    // Stays in force if the device gives no range, as range() then leaves both values alone.
    double lo = 1, hi = 9600;
    options_.range(name, &lo, &hi);
    // Rounding inwards keeps the limits within what the device takes: 50.5 to 1200.5 becomes 51 to
    // 1200.
    dialog_->setResolutions(int(std::ceil(lo)), int(std::floor(hi)), steps, int(std::lround(resolution(false))));
}

void SaneSource::chooseDevice(int index)
{
    if (!dialog_ || index < 0 || size_t(index) >= devices_.size() || devices_[size_t(index)].name == device_.name)
        return;
    // The handle must not be swapped while a scan uses it or pages of it are waiting, so the
    // dialog's list is set back to the device in use.
    if (state_ != 5 || scan_ || !pending_.empty()) {
        dialog_->setDevice(std::max(0, deviceIndex()));
        return;
    }
    // The source goes over to the device chosen: opened first, so that one that cannot
    // be opened (another program has it) leaves the source as it was.
    const SaneDeviceInfo wanted = devices_[size_t(index)];
    SANE_Handle handle = nullptr;
    SANE_Status status;
    {
        // The busy cursor lasts for this block, so it is gone before any message is shown.
        const SaneBusyCursor busy;
        status = api_->open(wanted.name.toUtf8().constData(), &handle);
    }
    if (status != SANE_STATUS_GOOD || !handle) {
        dialog_->setDevice(std::max(0, deviceIndex()));
        dialog_->setStatus(QStringLiteral("The scanner %1 could not be opened: %2")
                               .arg(deviceTitleOf(wanted), saneStatusText(status)),
                           true);
        return;
    }
    // The new device is brought to its starting values while the old one is still the source's.
    // Then the old handle is closed and the members go over together.
    startFromDefaults(api_, handle, wanted.name);
    api_->close(handle_);
    handle_ = handle;
    device_ = wanted;
    // SaneOptions works on the handle it was made with. Without a new one, showSettings() would
    // ask the handle just closed.
    options_ = SaneOptions(api_, handle_);
    showSettings();
    dialog_->setStatus(QString(), false);
    // Kept for the next scan, which opens it unless the application names another.
    if (chosen_)
        chosen_(device_);
}

TW_UINT16 SaneSource::disable()
{
    // In states 6 and 7 the application has to end or reset its transfers first, which brings the
    // source back to 5.
    if (state_ != 5)
        return fail(TWCC_SEQERROR);
    shutDown();
    return TWRC_SUCCESS;
}

void SaneSource::announce()
{
    // Once: the application takes every picture pending from one announcement.
    if (state_ == 5 && !announced_) {
        // Stays set until processEvent() sees the message, so pages that arrive in the meantime
        // post no second one.
        announced_ = true;
        post(MSG_XFERREADY);
    }
}

void SaneSource::post(TW_UINT16 twainMessage)
{
    // The message comes back through processEvent() when the application passes it on. id_ marks
    // it as this source's own.
    postMessage(WindowMessage{parent_.data(), kSourceMessage, id_, twainMessage});
}

void SaneSource::requestClose()
{
    // This just asks: the application answers by disabling the source. During a scan, or with
    // pages waiting, the request is dropped.
    if (state_ == 5 && !scan_ && pending_.empty())
        post(MSG_CLOSEDSREQ);
}

TW_UINT16 SaneSource::processEvent(TW_EVENT *event)
{
    event->TWMessage = MSG_NULL;
    const auto *message = static_cast<const WindowMessage *>(event->pEvent);
    // TWRC_NOTDSEVENT leaves the message to the application, which then dispatches it itself.
    if (!message || message->message != kSourceMessage || message->wParam != id_)
        return TWRC_NOTDSEVENT;
    // Cleared whatever follows, so that a later page can be announced again.
    if (message->lParam == MSG_XFERREADY)
        announced_ = false;
    // Checked again because the pages may have been given up since the message was posted. The
    // message still counts as the source's own then, with MSG_NULL for nothing to do.
    if (state_ == 5 && message->lParam == MSG_XFERREADY && !pending_.empty()) {
        state_ = 6;
        event->TWMessage = MSG_XFERREADY;
    } else if (state_ == 5 && message->lParam == MSG_CLOSEDSREQ) {
        event->TWMessage = MSG_CLOSEDSREQ;
    }
    return TWRC_DSEVENT;
}

TW_UINT16 SaneSource::nativeTransfer(TW_HANDLE *into)
{
    if (state_ != 6)
        return fail(TWCC_SEQERROR);
    if (pending_.empty() && moreToCome()) {
        // The next page of a batch asked for before it has come: the transfer waits for
        // it, as TWAIN's does, while the windows paint and Cancel works.
        const QPointer<SaneSource> self(this);
        QEventLoop wait;
        // Through this pointer pageScanned(), scanFinished() and the destructor can end the wait.
        waiting_ = &wait;
        wait.exec();
        // Any event may have run inside the loop, even one that destroyed the source. This has to
        // be the first test after it, as the members can no longer be read in that case.
        if (!self)
            return TWRC_FAILURE; // closed meanwhile; nothing of it is left to touch
        waiting_ = nullptr;
        // The application may have disabled the source or reset its transfers during the wait.
        if (state_ != 6)
            return fail(TWCC_SEQERROR);
        if (pending_.empty() && moreToCome()) {
            // The wait was ended from outside (the program is ending): the rest of the
            // batch is given up, and so is this transfer.
            scan_->discard = true;
            cancelScan();
        }
    }
    if (pending_.empty()) {
        // The batch ended without another page (the feeder ran empty): a transfer that
        // delivers nothing.
        *into = nullptr;
        // State 7 as after a delivered page, so the application goes on with MSG_ENDXFER in the
        // usual way.
        state_ = 7;
        return TWRC_CANCEL;
    }
    PendingTransfer &next = pending_.front();
    switch (next.kind) {
    case PendingTransfer::Picture: {
        HGLOBAL block = globalAlloc(size_t(next.dib.size()));
        void *bytes = globalLock(block);
        // The page stays in pending_ and the state stays 6, so the application can ask for it
        // again once there is memory.
        if (!bytes) {
            globalFree(block);
            return fail(TWCC_LOWMEMORY);
        }
        std::memcpy(bytes, next.dib.constData(), size_t(next.dib.size()));
        globalUnlock(block);
        *into = block;
        // The application now has its own copy of the bytes. pageTaken() lets the worker go on to
        // another page.
        pending_.pop_front();
        pageTaken();
        state_ = 7;
        return TWRC_XFERDONE;
    }
    case PendingTransfer::Cancelled:
        pending_.pop_front();
        *into = nullptr;
        state_ = 7;
        return TWRC_CANCEL;
    case PendingTransfer::Failed:
    default: {
        // Copied first, because pop_front() destroys the entry `next` refers to. The state stays 6
        // after a failure, and MSG_ENDXFER or MSG_RESET leads on from there.
        const TW_UINT16 condition = next.condition;
        pending_.pop_front();
        return fail(condition);
    }
    }
}

TW_UINT16 SaneSource::pendingTransfers(TW_UINT16 msg, TW_PENDINGXFERS *pending)
{
    switch (msg) {
    case MSG_GET:
        break;
    case MSG_ENDXFER:
        if (state_ != 6 && state_ != 7)
            return fail(TWCC_SEQERROR);
        // In state 7 nativeTransfer() has already removed the page. In state 6 it is still at the
        // front and is dropped here, and the worker must be told, or it would keep waiting for it
        // to be taken.
        if (state_ == 6 && !pending_.empty()) {
            // The application passes on this one.
            if (pending_.front().kind == PendingTransfer::Picture)
                pageTaken();
            pending_.pop_front();
        }
        // The application can go straight on to another transfer while a page waits or may still
        // come; otherwise the source is merely enabled again.
        state_ = pending_.empty() && !moreToCome() ? 5 : 6;
        break;
    case MSG_RESET:
        if (state_ != 6)
            return fail(TWCC_SEQERROR);
        pending_.clear();
        // The pages still to come are given up with those that came.
        if (scan_) {
            // Set before the cancel, so that pages the worker has already queued to this thread
            // are dropped when they arrive.
            scan_->discard = true;
            cancelScan();
        }
        state_ = 5;
        // Without a dialog nobody could close the source after a batch the application
        // gave up on: it asks to be closed itself.
        if (!showUI_)
            post(MSG_CLOSEDSREQ);
        break;
    default:
        return fail(TWCC_BADPROTOCOL);
    }
    // While a feeder goes on, how many pages are still to come nobody knows.
    pending->Count = moreToCome() ? TW_UINT16(0xFFFF) : TW_UINT16(pending_.size());
    pending->Reserved = 0;
    return TWRC_SUCCESS;
}

// ---- scanning -----------------------------------------------------------------------

void SaneSource::startScan()
{
    // One batch at a time, and the pages of the last one must have been taken before another
    // begins.
    if (state_ != 5 || scan_ || !pending_.empty() || !dialog_)
        return;
    if (showUI_) {
        const QString mode = dialog_->mode();
        // The mode goes before the resolution, since it may change what resolutions the device
        // allows. An unchanged choice is not sent again.
        if (!mode.isEmpty() && mode != options_.string(SANE_NAME_SCAN_MODE))
            if (SANE_Status s = options_.setString(SANE_NAME_SCAN_MODE, mode); s != SANE_STATUS_GOOD) {
                dialog_->setStatus(QStringLiteral("The scanner refused the mode \"%1\": %2").arg(mode, saneStatusText(s)),
                                   true);
                return;
            }
        const int dpi = dialog_->resolution();
        // Compared after rounding, as the dialog shows whole numbers: a device at 299.9 dpi counts
        // as 300 and is left alone.
        if (dpi > 0 && std::lround(resolution(false)) != dpi) {
            const char *name = options_.has(SANE_NAME_SCAN_RESOLUTION) ? SANE_NAME_SCAN_RESOLUTION
                                                                        : SANE_NAME_SCAN_X_RESOLUTION;
            if (SANE_Status s = options_.setNumber(name, dpi); s != SANE_STATUS_GOOD) {
                dialog_->setStatus(
                    QStringLiteral("The scanner refused the resolution %1 dpi: %2").arg(dpi).arg(saneStatusText(s)),
                    true);
                return;
            }
        }
    }
    // Read here and handed over by value, because from its start on the worker is the one that
    // talks to the device. A limit of 0 means no limit.
    const bool feeder = feederEnabled();
    const int limit = xferCount_ > 0 ? xferCount_ : 0;
    const double xDpi = resolution(false);
    const double yDpi = resolution(true);
    // Shared, not owned by the source alone: the worker, the timer and the queued calls each hold
    // it, so it stays valid after scan_ has been reset.
    auto scan = std::make_shared<Scan>();
    scan_ = scan;
    dialog_->setStatus(QString(), false);
    dialog_->setScanning(true);

    auto *timer = new QTimer(dialog_.get());
    // The name is how finishScan() finds the timer again to delete it.
    timer->setObjectName(QStringLiteral("progressTimer"));
    connect(timer, &QTimer::timeout, dialog_.get(), [this, scan] {
        if (scan != scan_ || !dialog_)
            return;
        const qint64 expected = scan->expected;
        // 250000 of 1000000 bytes is 25 percent; -1 stands for a length that is not known.
        dialog_->setProgress(expected > 0 ? int(scan->done * 100 / expected) : -1);
    });
    timer->start(100);

    // The worker takes with it everything it needs: SANE's functions (the loader they
    // come from is this thread's, where other sessions load and unload it meanwhile),
    // the handle and the settings.
    const SaneApi api = *api_;
    SANE_Handle handle = handle_;
    // The worker uses `this` just as the target of its queued calls. The destructor joins the
    // thread through shutDown(), so the object outlives it.
    worker_ = std::thread([this, api, handle, scan, feeder, limit, xDpi, yDpi] {
        std::optional<PendingTransfer> end; // how the batch ended, unless with its last page
        int pages = 0;
        for (;;) {
            // The first page waits for nothing. After that one page may lie untaken: with 2
            // scanned and 0 taken the worker waits, and with 1 taken it goes on.
            if (pages > 0) {
                std::unique_lock<std::mutex> lock(scan->ending);
                scan->changed.wait(lock, [&] { return scan->cancel || pages - scan->taken <= 1; });
            }
            if (scan->cancel) {
                end = cancelled();
                break;
            }
            const SANE_Status status = api.start(handle);
            if (status == SANE_STATUS_GOOD && scan->cancel) {
                // Cancelled just before this page began: the cancel did not reach it.
                end = cancelled();
                break;
            }
            // NO_DOCS before the first page is a failure the user should hear of; after it, `end`
            // stays empty and the batch closes without a message.
            if (status != SANE_STATUS_GOOD) {
                // An empty feeder after some pages is the end of the batch.
                if (!(status == SANE_STATUS_NO_DOCS && pages > 0))
                    end = status == SANE_STATUS_CANCELLED || scan->cancel ? cancelled() : failure(api, status);
                break;
            }
            PendingTransfer page = scanPage(api, handle, scan->cancel, scan->done, scan->expected, xDpi, yDpi);
            if (page.kind != PendingTransfer::Picture) {
                end = std::move(page);
                break;
            }
            scan->pages = ++pages;
            // Each page goes as it comes: a feeder's batch is never held whole.
            const bool last = !feeder || (limit > 0 && pages >= limit);
            // Queued to this object's thread, so pending_ and the state are changed there alone.
            // The comparison drops pages of a batch that has been finished in the meantime.
            QMetaObject::invokeMethod(
                this, [this, scan, page = std::move(page), last]() mutable {
                    if (scan == scan_)
                        pageScanned(std::move(page), last);
                },
                Qt::QueuedConnection);
            if (last)
                break;
        }
        {
            // Ends the batch, and the device is ready for the next one.
            const std::lock_guard<std::mutex> lock(scan->ending);
            scan->ended = true;
            api.cancel(handle);
        }
        scan->changed.notify_all();
        // Queued after the pages, so scanFinished() runs when they have all been handled.
        QMetaObject::invokeMethod(
            this, [this, scan, end = std::move(end)]() mutable {
                if (scan == scan_)
                    scanFinished(std::move(end));
            },
            Qt::QueuedConnection);
    });
}

void SaneSource::cancelScan()
{
    if (!scan_)
        return;
    // The flag comes before the call to SANE, so a worker woken by the cancel finds it set
    // whatever status it gets. This method does not wait for the worker; the end arrives through
    // scanFinished().
    scan_->cancel = true;
    // SANE lets a frontend cancel from another thread so that a sane_start or sane_read
    // that waits (a scanner warming up, a feeder waiting for paper) returns at once; the
    // flag alone would be seen only once it had returned.
    const std::lock_guard<std::mutex> lock(scan_->ending);
    if (!scan_->ended)
        api_->cancel(handle_);
    // Wakes a worker that is waiting for a page to be taken. The lock is held, so the signal
    // cannot fall between the worker's test of the flag and its sleep.
    scan_->changed.notify_all();
}

void SaneSource::pageTaken()
{
    // The worker may already be finished while its pages are still being taken; then there is
    // nobody to tell.
    if (!scan_)
        return;
    {
        const std::lock_guard<std::mutex> lock(scan_->ending);
        ++scan_->taken;
    }
    scan_->changed.notify_all();
}

void SaneSource::pageScanned(PendingTransfer page, bool last)
{
    if (scan_->discard)
        return;
    pending_.push_back(std::move(page));
    // From here on moreToCome() is false, though the worker thread itself may not have ended yet.
    scan_->lastCame = last;
    // A transfer that asked for this page early is waiting in nativeTransfer() and can now deliver
    // it.
    if (waiting_)
        waiting_->quit();
    // The first page is announced; the application takes those that follow at the end of
    // each transfer, as long as the pending count says more are coming.
    announce();
}

// True means that a page may come, not that it will: a feeder can turn out to be empty, and the
// waiting transfer then returns TWRC_CANCEL.
bool SaneSource::moreToCome() const { return scan_ && !scan_->discard && !scan_->lastCame; }

void SaneSource::finishScan()
{
    if (scan_ && worker_.joinable()) {
        // A cancel that fell between two of the worker's calls reached no waiting call:
        // it is repeated until the worker has ended, so that nothing here waits for a
        // device that may never answer. Not sooner than every two seconds: a backend
        // that has taken the cancel may still be ending its page (SANE's test backend
        // joins its reader thread there), and a second cancel in the middle of that
        // joins the same thread twice and never returns.
        std::unique_lock<std::mutex> lock(scan_->ending);
        // Skipped when nothing was cancelled; the join below then waits for the worker's normal
        // end.
        while (scan_->cancel && !scan_->ended) {
            api_->cancel(handle_);
            // Waiting releases the lock, which the worker needs in order to mark the batch as
            // ended.
            scan_->changed.wait_for(lock, std::chrono::seconds(2), [this] { return scan_->ended; });
        }
    }
    if (worker_.joinable())
        worker_.join();
    // After this, queued calls of the old batch no longer match scan_ and do nothing.
    scan_.reset();
    if (dialog_)
        if (auto *timer = dialog_->findChild<QTimer *>(QStringLiteral("progressTimer")))
            delete timer;
}

void SaneSource::scanFinished(std::optional<PendingTransfer> end)
{
    // Read first, because finishScan() resets scan_. The join in there is short, as this call was
    // the worker's last act.
    const bool discarded = scan_ && scan_->discard;
    finishScan();
    if (!dialog_)
        return;
    dialog_->setScanning(false);
    if (end && end->kind == PendingTransfer::Failed) {
        dialog_->setStatus(end->message, true);
        // Without an interface the error also gets a message box of its own.
        if (!showUI_)
            platform::WARNINGBOX(dialog_.get(), QStringLiteral("Scanner"), end->message).SHOW();
    } else if (end && end->kind == PendingTransfer::Cancelled) {
        dialog_->setStatus(QStringLiteral("The scan was cancelled."), false);
    }
    // The application has given up this batch, so its end is not put in the queue either.
    if (discarded)
        return;
    // The end is queued like a page, behind those that came. The application then learns of it as
    // the result of a transfer: TWRC_CANCEL or a failure with its condition.
    if (end)
        pending_.push_back(std::move(*end));
    // Needed even if nothing was added: the waiting transfer must wake to find that no page will
    // come.
    if (waiting_)
        waiting_->quit();
    // A batch that ended before its first page has not been announced yet. Without this the
    // application would never ask for the transfer that reports the failure or the cancel.
    if (!pending_.empty())
        announce();
}

} // namespace images::twain
