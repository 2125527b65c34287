#include "support_child.h"

#include <QProcess>

namespace testsupport {

QString readReply(QProcess &other)
{
    while (!other.canReadLine()) {
        if (!other.waitForReadyRead(60000))
            return QStringLiteral("(no answer)");
    }
    return QString::fromUtf8(other.readLine()).trimmed();
}

QString ask(QProcess &other, const QString &command)
{
    other.write((command + QLatin1Char('\n')).toUtf8());
    return readReply(other);
}

} // namespace testsupport
