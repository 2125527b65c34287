/*
 * Holds both ends of a talk over standard input and output. TableHolder starts the running test
 * program again with the table's path in an environment variable; there holdTableIfAsked opens the
 * file, answers, and waits for "let go". It must be called before any test runs, or the second
 * process would run the tests itself. The words sent and compared must stay the same on both
 * sides.
 */
#include "support_child.h"

#include "platform/db/NtxIndex.h"
#include "platform/db/WorkArea.h"
#include "platform/runtime/Error.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTextStream>

namespace testsupport {

namespace {

const char *kHoldRole = "VELLORA_HOLD_TABLE";

} // namespace

QString readReply(QProcess &other)
{
    // A line already buffered is taken first, since waitForReadyRead waits for new data only.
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

TableHolder::TableHolder(const QString &table) : process_(std::make_unique<QProcess>())
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kHoldRole), table);
    process_->setProcessEnvironment(env);
    // Error output goes straight to the test's own, so it cannot mix with the replies.
    process_->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_->start(QCoreApplication::applicationFilePath(), QStringList());
    reply_ = process_->waitForStarted() ? readReply(*process_) : QStringLiteral("(not started)");
    held_ = reply_ == QLatin1String("held");
}

TableHolder::~TableHolder() { letGo(); }

bool TableHolder::letGo()
{
    // Reached when the destructor follows an earlier letGo, or when the child could not open the
    // table and ended with code 1, which gives false.
    if (process_->state() == QProcess::NotRunning)
        return process_->exitStatus() == QProcess::NormalExit && process_->exitCode() == 0;
    const bool answered = ask(*process_, QStringLiteral("let go")) == QLatin1String("let go");
    // The end of input also stops the child's loop if the command did not.
    process_->closeWriteChannel();
    if (!process_->waitForFinished(60000))
        process_->kill();
    held_ = false;
    return answered && process_->exitStatus() == QProcess::NormalExit && process_->exitCode() == 0;
}

std::optional<int> holdTableIfAsked()
{
    const QString table = qEnvironmentVariable(kHoldRole);
    if (table.isEmpty())
        return std::nullopt;
    QTextStream out(stdout);
    QTextStream in(stdin);
    // An index file alone, as a reindex holds the one it builds; else the table.
    platform::db::WorkArea area;
    platform::db::NtxIndex index;
    const bool indexFile = table.endsWith(QLatin1String(".ntx"), Qt::CaseInsensitive);
    try {
        if (indexFile)
            index.open(table, false, false);
        else
            area.open(table, false, false);
    } catch (const platform::ERROR &e) {
        out << "not held: " << e.DESCRIPTION << Qt::endl;
        return 1;
    }
    // Qt::endl flushes; a line left in the buffer would keep the parent waiting.
    out << "held" << Qt::endl;
    while (!in.atEnd()) {
        if (in.readLine().trimmed() == QLatin1String("let go"))
            break;
    }
    // Closed before the answer, so the parent can open the file once it reads "let go".
    if (indexFile)
        index.close();
    else
        area.close();
    out << "let go" << Qt::endl;
    return 0;
}

} // namespace testsupport
