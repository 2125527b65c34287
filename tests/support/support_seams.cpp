/*
 * Replaces the error and message box hooks with recorders that reply from a script, and points the
 * default folder at a temporary one. Constructors put these in place, and destructors or the hook
 * members bring the earlier state back. A box is recorded before its reply is worked out, so the
 * record also holds boxes that got their default button.
 */
#include "support_seams.h"

#include "data/DataServer.h"
#include "platform/db/DbCommands.h"
#include "platform/runtime/Settings.h"

#include <QDir>
#include <QFile>

#include <algorithm>

namespace testsupport {

ErrorLog::ErrorLog()
    : hook_(platform::errorBlockHook(), [this](platform::ERROR &e) {
          errors.push_back(e);
          return platform::Value(false);
      })
{
}

BoxScript::BoxScript() : hook_(platform::messageBoxHook(), [this](const platform::MessageBoxRequest &r) { return reply(r); })
{
}

int BoxScript::reply(const platform::MessageBoxRequest &r)
{
    boxes.push_back(r);
    if (onShow)
        onShow(r);
    if (custom) {
        const int code = custom(r);
        // Any negative code, not just -1, passes the box on to the replies by caption.
        if (code >= 0)
            return code;
    }
    const auto it = replies.find(r.caption);
    if (it != replies.end() && !it->second.empty()) {
        const int code = it->second.front();
        // The last code stays in the queue: with replies {6, 7} the first box gets 6 and each
        // later one 7.
        if (it->second.size() > 1)
            it->second.pop_front();
        return code;
    }
    if (!answers.empty()) {
        const int code = answers.front();
        answers.pop_front();
        return code;
    }
    return platform::defaultBoxReply(r.type);
}

int BoxScript::count(const QString &caption) const
{
    return int(std::count_if(boxes.begin(), boxes.end(), [&](const auto &b) { return b.caption == caption; }));
}

QStringList BoxScript::texts(const QString &caption) const
{
    QStringList t;
    for (const auto &b : boxes) {
        if (b.caption == caption)
            t << b.text;
    }
    return t;
}

QStringList BoxScript::captions() const
{
    QStringList out;
    for (const auto &b : boxes)
        out << b.caption;
    return out;
}

DataFolder::DataFolder()
    : oldDefault_(platform::GetDefault()), oldDeleted_(platform::SetDeleted(true)), oldExclusive_(platform::SetExclusive())
{
    platform::SetDefault(dir.path());
    data::setNetworkDataFolder(QString());
    data::resetNetPathWarning();
}

DataFolder::~DataFolder()
{
    // Open tables are closed while their files still exist: dir is a member, so the folder is
    // removed only after this body has run.
    platform::db::DBCLOSEALL();
    platform::SetDefault(oldDefault_);
    platform::SetDeleted(oldDeleted_);
    platform::SetExclusive(oldExclusive_);
    data::setNetworkDataFolder(QString());
}

bool DataFolder::has(const QString &name) const { return QFile::exists(path(name)); }

QStringList DataFolder::files() const { return QDir(dir.path()).entryList(QDir::Files, QDir::Name); }

QStringList DataFolder::entries() const
{
    return QDir(dir.path()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
}

QString DataFolder::sub(const QString &name) const
{
    QDir(dir.path()).mkpath(name);
    return dir.filePath(name) + QLatin1Char('/');
}

} // namespace testsupport
