#include "printing/PrintRun.h"

#include "printing/PrinterSettings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QPrinter>
#include <QTemporaryFile>

#include <memory>

namespace printing {

namespace {

// Where a job printing to a file writes meanwhile: a temporary file in the system's
// temporary folder, copied into the file chosen only once the job has printed every
// page. The copy is written into the file chosen as Qt's writer would have written it
// (through a link in its place, keeping its owner, mode and links), so a printout that
// replaces a file is the same file as before; only its contents wait for the job.
class FileOutput
{
public:
    explicit FileOutput(QPrinter &device) : device_(device)
    {
        // Only a device writing PDF: a new file name can move a device of another
        // output format onto the PDF writer.
        if (device.outputFormat() != QPrinter::PdfFormat || device.outputFileName().isEmpty())
            return;
        chosen_ = device.outputFileName();
        QFile file(chosen_);
        const bool existed = file.exists();
        // A file the printer cannot write is left to it: the job then fails as it begins,
        // naming the file, and writes nothing.
        if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
            return;
        file.close();
        // What the job made: the file itself, where a link in its place points.
        if (!existed)
            made_ = QFileInfo(chosen_).canonicalFilePath();
        auto staged = std::make_unique<QTemporaryFile>(QDir(QDir::tempPath()).filePath(QStringLiteral("vellora-print-XXXXXX")));
        if (!staged->open())
            return; // the job writes the file chosen itself, as it always could
        staged->close();
        staged_ = std::move(staged);
        device_.setOutputFileName(staged_->fileName());
    }

    ~FileOutput()
    {
        if (staged_)
            device_.setOutputFileName(chosen_);
        // A file this job made and did not fill goes again; one that was there before
        // the job is the user's, and stays.
        if (!made_.isEmpty() && !finished_)
            QFile::remove(made_);
    }

    FileOutput(const FileOutput &) = delete;
    FileOutput &operator=(const FileOutput &) = delete;

    // Puts the finished printout into the file chosen; false, saying why, when it cannot.
    bool finish(QString &failure)
    {
        finished_ = true;
        if (!staged_)
            return true;
        QFile from(staged_->fileName());
        QFile to(chosen_);
        bool written = from.open(QIODevice::ReadOnly) && to.open(QIODevice::WriteOnly | QIODevice::Truncate);
        while (written && !from.atEnd()) {
            const QByteArray block = from.read(1 << 16);
            written = from.error() == QFileDevice::NoError && to.write(block) == block.size();
        }
        if (to.isOpen())
            to.close();
        if (written && to.error() == QFileDevice::NoError)
            return true;
        const QString reason = from.error() != QFileDevice::NoError ? from.errorString() : to.errorString();
        failure = QStringLiteral("The printout could not be written to the file \"%1\": %2.")
                      .arg(QDir::toNativeSeparators(chosen_), reason);
        finished_ = made_.isEmpty(); // a file the job made holds no whole printout: it goes
        return false;
    }

private:
    QPrinter &device_;
    QString chosen_;
    std::unique_ptr<QTemporaryFile> staged_;
    QString made_;          // the file the job made, when there was none
    bool finished_ = false; // the job printed every page
};

} // namespace

bool runPrintJob(QPrinter &device, const std::function<bool(QPainter &)> &print, QString &failure)
{
    // Told in the words of the printer or file the user chose, whatever the job writes to.
    const QString cannotOpen = cannotOpenText(device);
    FileOutput output(device);
    QPainter painter;
    if (!painter.begin(&device)) {
        failure = cannotOpen;
        return false;
    }
    const bool done = print(painter);
    if (!done)
        device.abort();
    const bool ended = painter.end();
    if (!done)
        return false;
    if (!ended) {
        failure = QStringLiteral("The printer could not finish the job.");
        return false;
    }
    return output.finish(failure);
}

} // namespace printing
