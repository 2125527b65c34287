#include "images/twain/SaneApi.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStringList>
#include <QThread>
#include <dlfcn.h>
#include <vector>

namespace images::twain {

namespace {

struct Loaded {
    SaneApi api;
    // The library the functions come from. It stays loaded for good: SANE, started from
    // it, is never ended, and its backends' memory stays where SANE can reach it.
    void *first = nullptr;
    std::vector<void *> others; // the later loads, closed in the reverse order
    int loads = 0;
};

Loaded &loaded()
{
    static Loaded l;
    return l;
}

// The loader's state belongs to the user-interface thread, where sessions load and
// unload the library; a worker thread reading it would race them.
void checkThread()
{
    const QCoreApplication *app = QCoreApplication::instance();
    Q_ASSERT_X(!app || QThread::currentThread() == app->thread(), "images::twain::saneApi",
               "the SANE loader is the user-interface thread's; a worker takes its functions with it");
    Q_UNUSED(app);
}

template <typename F>
bool resolve(void *handle, const char *name, F &into)
{
    into = reinterpret_cast<F>(dlsym(handle, name));
    return into != nullptr;
}

bool resolveAll(void *h, SaneApi &api)
{
    return resolve(h, "sane_init", api.init) && resolve(h, "sane_exit", api.exit)
           && resolve(h, "sane_get_devices", api.getDevices) && resolve(h, "sane_open", api.open)
           && resolve(h, "sane_close", api.close)
           && resolve(h, "sane_get_option_descriptor", api.getOptionDescriptor)
           && resolve(h, "sane_control_option", api.controlOption)
           && resolve(h, "sane_get_parameters", api.getParameters) && resolve(h, "sane_start", api.start)
           && resolve(h, "sane_read", api.read) && resolve(h, "sane_cancel", api.cancel)
           && resolve(h, "sane_strstatus", api.strstatus);
}

QString unknownStatus(SANE_Status status) { return QStringLiteral("SANE status %1").arg(int(status)); }

} // namespace

const SaneApi *saneApi()
{
    checkThread();
    Loaded &l = loaded();
    return l.loads > 0 ? &l.api : nullptr;
}

bool loadSane(const QString &path)
{
    checkThread();
    Loaded &l = loaded();
    void *handle = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        return false;
    SaneApi api;
    if (!resolveAll(handle, api)) {
        dlclose(handle);
        return false;
    }
    if (!l.first) {
        l.api = api;
        l.first = handle;
    } else {
        l.others.push_back(handle);
    }
    ++l.loads;
    return true;
}

void unloadSane()
{
    checkThread();
    Loaded &l = loaded();
    if (l.loads == 0)
        return;
    --l.loads;
    if (!l.others.empty()) {
        dlclose(l.others.back());
        l.others.pop_back();
    }
}

QString findLibraryFile(const QString &name)
{
    if (name.isEmpty())
        return {};
    if (name.contains(QLatin1Char('/')))
        return QFileInfo(name).isFile() ? name : QString();
    QStringList folders;
    for (const QString &dir : qEnvironmentVariable("LD_LIBRARY_PATH").split(QLatin1Char(':'), Qt::SkipEmptyParts))
        folders << dir;
    // The folder the C library came from names the machine's own library folder
    // (/lib/x86_64-linux-gnu on Debian), which the linker's cache lists too.
    Dl_info info{};
    if (dladdr(reinterpret_cast<void *>(&dlopen), &info) && info.dli_fname) {
        const QString libc = QFileInfo(QFile::decodeName(info.dli_fname)).absolutePath();
        folders << libc;
        if (libc.startsWith(QLatin1String("/lib")))
            folders << QStringLiteral("/usr") + libc;
    }
    folders << QStringLiteral("/usr/local/lib") << QStringLiteral("/usr/lib64") << QStringLiteral("/usr/lib")
            << QStringLiteral("/lib64") << QStringLiteral("/lib");
    for (const QString &dir : folders) {
        const QString candidate = QDir(dir).filePath(name);
        if (QFileInfo(candidate).isFile())
            return candidate;
    }
    return {};
}

QString saneStatusText(SANE_Status status)
{
    if (const SaneApi *api = saneApi())
        return saneStatusText(*api, status);
    return unknownStatus(status);
}

QString saneStatusText(const SaneApi &api, SANE_Status status)
{
    if (api.strstatus)
        if (const char *text = api.strstatus(status))
            return QString::fromUtf8(text);
    return unknownStatus(status);
}


} // namespace images::twain
