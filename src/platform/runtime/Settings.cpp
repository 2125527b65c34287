#include "platform/runtime/Settings.h"

#include <QDir>

#include <utility>

namespace platform {

RuntimeSettings &runtime()
{
    static RuntimeSettings s;
    return s;
}

void RuntimeSettings::startInCurrentFolder()
{
    SetDefault(QDir::currentPath());
    searchPath = defaultFolder;
}

void SetDefault(const QString &folder)
{
    QString f = folder;
    f.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (!f.isEmpty() && !f.endsWith(QLatin1Char('/')))
        f += QLatin1Char('/');
    runtime().defaultFolder = f;
}

QString GetDefault() { return runtime().defaultFolder; }
void VOSetPath(const QString &path) { runtime().searchPath = path; }
QString VOGetPath() { return runtime().searchPath; }

bool SetCentury(bool on) { return std::exchange(runtime().century, on); }
int SetEpoch(int year) { return std::exchange(runtime().epoch, year); }
bool SetDeleted(bool hide) { return std::exchange(runtime().deleted, hide); }
bool SetExclusive(bool on) { return std::exchange(runtime().exclusive, on); }
bool SetCentury() { return runtime().century; }
int SetEpoch() { return runtime().epoch; }
bool SetDeleted() { return runtime().deleted; }
bool SetExclusive() { return runtime().exclusive; }

} // namespace platform
