#include "printing/PrayerPages.h"

#include "printing/PrintRun.h"
#include "printing/PrinterSettings.h"
#include "data/TableFaults.h"
#include "data/VlPrayers.h"
#include "render/PicturePlay.h"
#include "platform/db/WorkArea.h"
#include "platform/runtime/ErrorCatch.h"
#include "printing/PrintPrayers.h"

#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <QPicture>
#include <QPrinter>

using platform::Value;

namespace printing {

QRect prayerCell(int cell, int dpiX, int dpiY, int height)
{
    const int width = int(3.75 * dpiX);
    const int tall = int(4.75 * dpiY);
    const int left = cell == 2 || cell == 4 ? int(4.25 * dpiX) : 0;
    const int top = cell >= 3 ? height - int(5.0 * dpiY) : 0;
    return QRect(left, top, width, tall);
}

namespace {

// Why the prayers could not be read, in the words the user knows (held by another
// workstation, damaged, ...), and which file it was, so that it can be put right.
QString readFailure(const platform::ErrorCatch &errors)
{
    if (!errors.first)
        return errors.reason();
    const platform::ERROR &e = *errors.first;
    QString reason = data::tableFaultReason(e);
    const QString name = QFileInfo(e.FILENAME).fileName();
    // A table another workstation holds is named as the user knows it: the prayers.
    if (!name.isEmpty() && !e.isSharingConflict() && !reason.contains(name, Qt::CaseInsensitive))
        reason += QStringLiteral("\nFile: %1").arg(QDir::toNativeSeparators(e.FILENAME));
    return reason;
}

} // namespace

bool findPrayer(data::VLPRAYERS &server, const QString &name)
{
    if (server.ORDER() > 0)
        return server.seekTitle(name) && !server.EOF_();
    // Without the title index (it is made again by the reindex command) the table is
    // searched from the top.
    const QString wanted = name.trimmed();
    return server.LOCATE([wanted](platform::db::WorkArea &a) { return a.fieldGet(u"PRNAME").toText().trimmed() == wanted; }) &&
           !server.EOF_();
}

PPPRINTER::PPPRINTER(const QString &name, QPrinter &device, PRINTPRAYERSDLG &dialog, THISLISTVIEW &list, bool selected)
    : device_(device), ODLG(dialog), OLISTVIEW(list), LSELECTED(selected)
{
    device_.setDocName(name);
}

bool PPPRINTER::IsValid() const { return printing::canPrint(device_); }

bool PPPRINTER::Start()
{
    failure_.clear();
    cutShort_.clear();
    pages_ = 0;
    return runPrintJob(device_, [this](QPainter &painter) { return PRINTEREXPOSE(painter); }, failure_);
}

void PPPRINTER::printInto(QPainter &painter, const QRect &cell, const QString &name, const QString &text)
{
    CPRAYERTEXT = text;
    ODLG.RICHEDIT1VALUE(CPRAYERTEXT);
    const QPicture picture = ODLG.METAGET();
    if (picture.boundingRect().isEmpty())
        return;
    render::playPicture(painter, picture, cell);
    if (!ODLG.lastFitted())
        cutShort_ << name;
}

bool PPPRINTER::PRINTEREXPOSE(QPainter &painter)
{
    // One logical unit is one device pixel of the printable area.
    const int height = device_.height();
    const int dpiX = device_.logicalDpiX();
    const int dpiY = device_.logicalDpiY();

    platform::ErrorCatch errors;
    data::VLPRAYERS server(Value(), Value(true), Value(true));
    if (!server.isOpen()) {
        failure_ = QStringLiteral("The prayers cannot be read, so nothing was printed.\n%1").arg(readFailure(errors));
        return false;
    }
    const auto newPage = [&]() {
        if (pages_ > 0 && !device_.newPage()) {
            failure_ = QStringLiteral("The printer refused a new page.");
            return false;
        }
        ++pages_;
        return true;
    };

    // A prayer that cannot be read would end the loop early and look complete, or leave
    // its cell empty as one deleted elsewhere does: the job stops, saying so. A job that
    // stops prints nothing at all (runPrintJob), so the words say that.
    const auto allRead = [&] {
        if (!errors.caught())
            return true;
        failure_ = QStringLiteral("The prayers cannot all be read, so nothing was printed.\n%1").arg(readFailure(errors));
        return false;
    };
    bool done = true;
    if (!LSELECTED) {
        server.GOTOP();
        while (done && !server.EOF_()) {
            if (!(done = newPage()))
                break;
            for (int cell = 1; cell <= 4 && !server.EOF_(); ++cell) {
                const QString name = server.FIELDGET(QStringLiteral("PRNAME")).toText().trimmed();
                printInto(painter, prayerCell(cell, dpiX, dpiY, height), name,
                          server.FIELDGET(QStringLiteral("PRTEXT")).toText());
                server.SKIP(1);
            }
            done = allRead();
        }
    } else {
        const QStringList names = OLISTVIEW.selectedNames();
        for (int count = 0; done && count < names.size(); count += 4) {
            if (!(done = newPage()))
                break;
            for (int cell = 1; cell <= 4 && count + cell <= names.size(); ++cell) {
                const QString &name = names[count + cell - 1];
                // A prayer renamed or deleted since the list was made leaves its cell empty.
                if (findPrayer(server, name))
                    printInto(painter, prayerCell(cell, dpiX, dpiY, height), name,
                              server.FIELDGET(QStringLiteral("PRTEXT")).toText());
            }
            done = allRead();
        }
    }
    server.CLOSE();
    return done;
}

} // namespace printing
