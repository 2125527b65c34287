/*
 * Answers TWAIN calls by driving SANE scanners. dsmEntry takes a call and passes it on: without a
 * destination to sourceManagerCall, which registers applications, lists devices and opens sources,
 * and with one to the open source of that Id. Both work on one SourceManager record shared by the
 * process, which holds the applications, sources, device list and last condition code. An
 * application must open the manager before anything else, and must close its sources before it
 * closes the manager. The library objects count their loads in the same record, and the last
 * unload clears its sessions.
 */
#include "images/twain/SaneSourceManager.h"

#include <QPointer>
#include <QWidget>
#include <cstring>
#include <map>
#include <vector>

#include "images/twain/SaneApi.h"
#include "images/twain/SaneDialogs.h"
#include "images/twain/SaneSource.h"

namespace images::twain {

namespace {

constexpr const char *kSaneLibrary = "libsane.so.1";

// One session that has opened the manager. The cursor is kept per session, so two sessions can
// walk the shared device list without moving each other's place.
struct Application {
    QPointer<QWidget> parent;
    size_t cursor = 0; // the next source GETNEXT lists
};

// Ties an open device to the Id of the application that opened it; calls from another application
// are refused by comparing that Id. The entry owns the source, so erasing it destroys the source.
struct OpenSource {
    TW_UINT32 application = 0;
    std::unique_ptr<SaneSource> source;
};

struct SourceManager {
    // Counts library objects that are loaded now, not calls of load(): a repeated load() on one
    // object adds nothing.
    int loads = 0;
    // SANE is started at the first open and never ended: each start keeps a little of
    // SANE's memory for good, so a program that started it at every scan would lose that
    // much each time. Left running, what it holds stays within its reach.
    bool saneUp = false;
    // The reason for the latest failure, shared by the applications. A DAT_STATUS get hands it out
    // and sets it back to success.
    TW_UINT16 condition = TWCC_SUCCESS;
    // Starts at 1, which leaves 0 to mean an identity that has not been opened.
    TW_UINT32 nextApplication = 1;
    TW_UINT32 nextSource = 1; // never reused: a late message of a closed source finds nobody
    std::map<TW_UINT32, Application> applications;
    std::map<TW_UINT32, OpenSource> sources;
    std::vector<SaneDeviceInfo> devices;
    // True once a listing was tried, even if it failed and left devices empty.
    bool listed = false;
    // The device the user chose last (in a source's dialog or the select-source list),
    // by SANE's name: the default source from then on, for as long as SANE lists it.
    QString chosen;
};

SourceManager &manager()
{
    static SourceManager m;
    return m;
}

// Stores the reason and returns the bare failure code, so a caller can write "return fail(...)";
// the application then asks for the reason with DAT_STATUS.
TW_UINT16 fail(TW_UINT16 condition)
{
    manager().condition = condition;
    return TWRC_FAILURE;
}

// Replaces the shared list. It is emptied first, so a failed listing leaves no devices rather than
// the old ones, and pointers into the old list become invalid.
void listDevices(const SaneApi *api)
{
    SourceManager &m = manager();
    m.devices.clear();
    m.listed = true;
    const SANE_Device **list = nullptr;
    SANE_Status status;
    {
        // The inner block ends the busy cursor as soon as SANE answers. SANE_FALSE asks for
        // network scanners too, not just local ones, which can take a while.
        const SaneBusyCursor busy;
        status = api->getDevices(&list, SANE_FALSE);
    }
    if (status != SANE_STATUS_GOOD || !list)
        return;
    // SANE ends the array with a null pointer and owns its strings, which stay valid only until
    // the next listing; hence the copies into QString.
    for (const SANE_Device **d = list; *d; ++d) {
        // A device is opened by its name, so an entry without one is of no use here.
        if (!(*d)->name)
            continue;
        auto text = [](const char *s) { return s ? QString::fromUtf8(s) : QString(); };
        m.devices.push_back({text((*d)->name), text((*d)->vendor), text((*d)->model), text((*d)->type)});
    }
}

// The default source: the device chosen last while it is listed, else the first one.
const SaneDeviceInfo *defaultDevice()
{
    // The result points into m.devices and must not be kept across another listDevices().
    SourceManager &m = manager();
    for (const SaneDeviceInfo &d : m.devices)
        if (d.name == m.chosen)
            return &d;
    return m.devices.empty() ? nullptr : &m.devices.front();
}

QString nameOf(const TW_IDENTITY &identity)
{
    // The length is capped at the field's 34 bytes, so a name that fills the field without a
    // terminating zero is still read within bounds.
    return QString::fromLatin1(identity.ProductName, int(strnlen(identity.ProductName, sizeof(TW_STR32))));
}

// Opens the device whose product name the identity carries, or the default device when the name is
// blank and the Id is 0. The identity is overwritten with the device's own data and the new Id on
// success only; a failure leaves it as it came.
TW_UINT16 openSource(const SaneApi *api, TW_UINT32 application, TW_IDENTITY *identity)
{
    SourceManager &m = manager();
    const QString wanted = nameOf(*identity).trimmed();
    if (wanted.isEmpty() && identity->Id != 0)
        return fail(TWCC_NODS);
    auto find = [&]() -> const SaneDeviceInfo * {
        if (wanted.isEmpty())
            return defaultDevice();
        for (const SaneDeviceInfo &d : m.devices)
            if (productNameOf(d) == wanted)
                return &d;
        return nullptr;
    };
    if (!m.listed)
        listDevices(api);
    // A device already listed opens without a new search for hardware; only a miss costs a fresh
    // listing and a second look.
    const SaneDeviceInfo *device = find();
    if (!device) {
        listDevices(api); // plugged in since the list was made?
        device = find();
    }
    if (!device)
        return fail(TWCC_NODS);
    SANE_Handle handle = nullptr;
    SANE_Status status;
    {
        const SaneBusyCursor busy;
        // The temporary from toUtf8() lives until the end of this statement, so the pointer is
        // valid during the call.
        status = api->open(device->name.toUtf8().constData(), &handle);
    }
    // A good status without a handle counts as a failure too, and ends up as TWCC_OPERATIONERROR.
    if (status != SANE_STATUS_GOOD || !handle)
        return fail(status == SANE_STATUS_DEVICE_BUSY ? TWCC_MAXCONNECTIONS
                    : status == SANE_STATUS_ACCESS_DENIED ? TWCC_DENIED
                                                          : TWCC_OPERATIONERROR);
    startFromDefaults(api, handle, device->name);
    const TW_UINT32 id = m.nextSource++;
    *identity = identityOf(*device);
    identity->Id = id;
    m.sources[id] = OpenSource{application,
                               std::make_unique<SaneSource>(api, handle, *device, id, m.devices,
                                                            [](const SaneDeviceInfo &d) { manager().chosen = d.name; })};
    return TWRC_SUCCESS;
}

// Reached with the source's identity either as the data of a call to the manager or as the
// destination of the call; both ways need the same checks.
TW_UINT16 closeSource(TW_UINT32 application, const TW_IDENTITY *identity)
{
    SourceManager &m = manager();
    if (!identity)
        return fail(TWCC_BADVALUE);
    auto it = m.sources.find(identity->Id);
    if (it == m.sources.end() || it->second.application != application)
        return fail(TWCC_BADDEST);
    // State 4 is TWAIN's "source open but not enabled".
    if (it->second.source->state() != 4)
        return fail(TWCC_SEQERROR); // disable it first
    // The entry leaves the map before the source is destroyed, so a lookup made during the
    // destruction no longer finds it.
    std::unique_ptr<SaneSource> source = std::move(it->second.source);
    m.sources.erase(it);
    source.reset(); // closes the device
    return TWRC_SUCCESS;
}

// The order of the checks matters: opening comes before the application lookup because the caller
// has no entry yet, and the status request comes before the other operations so that it can report
// their failure.
TW_UINT16 sourceManagerCall(const SaneApi *api, TW_IDENTITY *origin, TW_UINT16 dat, TW_UINT16 msg, TW_MEMREF data)
{
    SourceManager &m = manager();
    if (dat == DAT_PARENT && msg == MSG_OPENDSM) {
        // An Id still registered means a second open without a close. An Id left over from a
        // closed session is not in the map and is simply replaced.
        if (origin->Id != 0 && m.applications.count(origin->Id))
            return fail(TWCC_SEQERROR);
        if (!m.saneUp) {
            SANE_Int version = 0;
            SANE_Status status;
            {
                const SaneBusyCursor busy;
                status = api->init(&version, nullptr);
            }
            if (status != SANE_STATUS_GOOD)
                return fail(TWCC_BUMMER);
            m.saneUp = true;
            m.listed = false;
        }
        Application application;
        // The data is the address of a variable holding the window pointer, hence the double step.
        // That variable must hold a QWidget pointer, as the cast from void cannot check it.
        if (data)
            application.parent = static_cast<QWidget *>(*static_cast<void **>(data));
        origin->Id = m.nextApplication++;
        m.applications[origin->Id] = application;
        m.condition = TWCC_SUCCESS;
        return TWRC_SUCCESS;
    }
    auto app = m.applications.find(origin->Id);
    if (app == m.applications.end()) {
        // A caller without a session learns why its call failed, and the shared condition is left
        // alone for the others.
        if (dat == DAT_STATUS && msg == MSG_GET && data) {
            static_cast<TW_STATUS *>(data)->ConditionCode = TWCC_SEQERROR;
            return TWRC_SUCCESS;
        }
        return fail(TWCC_SEQERROR);
    }
    if (dat == DAT_STATUS) {
        if (msg != MSG_GET || !data)
            return fail(TWCC_BADPROTOCOL);
        auto *status = static_cast<TW_STATUS *>(data);
        status->ConditionCode = m.condition;
        status->Reserved = 0;
        m.condition = TWCC_SUCCESS;
        return TWRC_SUCCESS;
    }
    if (dat == DAT_PARENT && msg == MSG_CLOSEDSM) {
        for (const auto &[id, open] : m.sources)
            if (open.application == origin->Id)
                return fail(TWCC_SEQERROR); // its sources are still open
        m.applications.erase(app);
        m.condition = TWCC_SUCCESS;
        return TWRC_SUCCESS;
    }
    if (dat != DAT_IDENTITY || !data)
        return fail(TWCC_BADPROTOCOL);
    auto *identity = static_cast<TW_IDENTITY *>(data);
    TW_UINT16 rc = TWRC_FAILURE;
    switch (msg) {
    case MSG_GETFIRST:
        // Starts a fresh listing and falls through to hand out its first entry. With two devices,
        // GETFIRST gives entry 0, GETNEXT gives entry 1, and the next GETNEXT finds the cursor at
        // 2 and returns TWRC_ENDOFLIST.
        listDevices(api);
        app->second.cursor = 0;
        [[fallthrough]];
    case MSG_GETNEXT:
        if (app->second.cursor >= m.devices.size())
            return TWRC_ENDOFLIST;
        *identity = identityOf(m.devices[app->second.cursor++]);
        rc = TWRC_SUCCESS;
        break;
    case MSG_GETDEFAULT:
        if (!m.listed)
            listDevices(api);
        if (!defaultDevice())
            return fail(TWCC_NODS);
        *identity = identityOf(*defaultDevice());
        rc = TWRC_SUCCESS;
        break;
    case MSG_USERSELECT: {
        listDevices(api);
        QStringList entries;
        int current = 0;
        const QString preselected = defaultDevice() ? defaultDevice()->name : QString();
        const QString named = nameOf(*identity);
        // The list as shown: another session may list the devices afresh meanwhile.
        const std::vector<SaneDeviceInfo> shown = m.devices;
        for (const SaneDeviceInfo &d : shown) {
            // A product name in the identity picks the row to preselect; without one it is the
            // default device. If nothing matches, row 0 stays.
            if (named.isEmpty() ? d.name == preselected : productNameOf(d) == named)
                current = int(entries.size());
            entries << deviceTitleOf(d);
        }
        const int row = selectSource(entries, current);
        // A row outside the list means the dialog was left without a choice; the default device
        // and the identity stay as they were.
        if (row < 0 || size_t(row) >= shown.size())
            rc = TWRC_CANCEL;
        else {
            // As a source manager does, the user's choice is the default source now.
            manager().chosen = shown[size_t(row)].name;
            *identity = identityOf(shown[size_t(row)]);
            rc = TWRC_SUCCESS;
        }
        break;
    }
    case MSG_OPENDS:
        return openSource(api, origin->Id, identity);
    case MSG_CLOSEDS:
        return closeSource(origin->Id, identity);
    default:
        return fail(TWCC_BADPROTOCOL);
    }
    m.condition = TWCC_SUCCESS;
    return rc;
}

// An application's Id and a source's Id must both be known here, and the source must belong to
// that application, before the call reaches the source.
TW_UINT16 dsmEntry(TW_IDENTITY *origin, TW_IDENTITY *dest, TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg,
                   TW_MEMREF data)
{
    const SaneApi *api = saneApi();
    if (!api)
        return TWRC_FAILURE;
    if (!origin)
        return fail(TWCC_BADPROTOCOL);
    SourceManager &m = manager();
    if (!dest)
        return dg == DG_CONTROL ? sourceManagerCall(api, origin, dat, msg, data) : fail(TWCC_BADPROTOCOL);

    // A call for a data source: the source of that Id opened by this application.
    if (!m.applications.count(origin->Id))
        return fail(TWCC_SEQERROR);
    if (dg == DG_CONTROL && dat == DAT_IDENTITY && msg == MSG_CLOSEDS)
        return closeSource(origin->Id, dest);
    auto it = m.sources.find(dest->Id);
    if (it == m.sources.end() || it->second.application != origin->Id)
        return fail(TWCC_BADDEST);
    return it->second.source->handle(dg, dat, msg, data);
}

// Closes every source and application, as when the last session goes without closing.
// SANE itself keeps running; its devices are listed afresh at the next open.
void closeEverything()
{
    SourceManager &m = manager();
    // The Id counters and the chosen device are kept, so an Id from before does not match a
    // session opened later.
    m.sources.clear();
    m.applications.clear();
    m.devices.clear();
    m.listed = false;
}

// Lets a session load and unload the SANE-backed manager like a library file. Each object holds at
// most one load, tracked by loaded_, and gives it back in unload() or at the latest in its
// destructor.
class SaneSourceManagerLibrary : public SourceManagerLibrary
{
public:
    explicit SaneSourceManagerLibrary(QString name) : name_(std::move(name)) {}
    ~SaneSourceManagerLibrary() override { unload(); }

    QString path() const override
    {
        const QString file = findLibraryFile(name_);
        return file.isEmpty() ? name_ : file;
    }
    bool exists() const override { return !findLibraryFile(name_).isEmpty(); }
    bool load() override
    {
        if (loaded_)
            return true;
        const QString file = findLibraryFile(name_);
        if (file.isEmpty() || !loadSane(file))
            return false;
        loaded_ = true;
        ++manager().loads;
        return true;
    }
    DSMENTRYPROC entry() override { return loaded_ ? &dsmEntry : nullptr; }
    void unload() override
    {
        if (!loaded_)
            return;
        loaded_ = false;
        // Open sources work through the SANE functions, so they have to be closed before
        // unloadSane().
        if (--manager().loads == 0)
            closeEverything();
        unloadSane();
    }

private:
    QString name_;
    bool loaded_ = false;
};

} // namespace

platform::Hook<QString> &saneLibraryPathHook()
{
    static platform::Hook<QString> hook;
    return hook;
}

std::unique_ptr<SourceManagerLibrary> makeSaneSourceManagerLibrary()
{
    const QString &path = saneLibraryPathHook().get();
    return makeSaneSourceManagerLibrary(path.isEmpty() ? QString::fromLatin1(kSaneLibrary) : path);
}

std::unique_ptr<SourceManagerLibrary> makeSaneSourceManagerLibrary(const QString &libraryPath)
{
    return std::make_unique<SaneSourceManagerLibrary>(libraryPath);
}

QWidget *saneSourceWindow()
{
    SourceManager &m = manager();
    // Goes from the highest Id down, so the source opened last is asked first.
    for (auto it = m.sources.rbegin(); it != m.sources.rend(); ++it)
        if (QWidget *window = it->second.source->window())
            return window;
    return nullptr;
}

} // namespace images::twain
