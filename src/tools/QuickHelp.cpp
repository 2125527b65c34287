#include "tools/QuickHelp.h"

#include "objects/RichEdit20.h"
#include "platform/gui/ModalDialog.h"
#include "platform/runtime/DialogUnits.h"
#include "platform/runtime/Error.h"
#include "platform/runtime/Files.h"
#include "platform/runtime/Settings.h"

#include <QFile>
#include <QFileInfo>
#include <QGroupBox>

namespace tools {

using platform::dialogUnits;

QUICKHELP::QUICKHELP(QWidget *owner, const QString &file) : QDialog(owner)
{
    setObjectName(QStringLiteral("QUICKHELP"));
    setModal(true);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(dialogUnits(*this, 0, 0, 417, 251).size());

    RICHEDIT1 = new objects::RICHEDIT20(this);
    RICHEDIT1->setObjectName(QStringLiteral("RICHEDIT1"));
    RICHEDIT1->setGeometry(dialogUnits(*this, 0, 0, 416, 251));
    RICHEDIT1->setReadOnly(true);
    RICHEDIT1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    RICHEDIT1->BACKGROUNDCOLOR(QColor(233, 244, 254));

    // A group box of no height: it only holds the focus, so the page opens without a
    // caret blinking in text that cannot be changed.
    GROUPBOX1 = new QGroupBox(this);
    GROUPBOX1->setObjectName(QStringLiteral("GROUPBOX1"));
    GROUPBOX1->setGeometry(dialogUnits(*this, 0, 0, 3, 0));
    GROUPBOX1->setFocusPolicy(Qt::TabFocus);

    setWindowTitle(QStringLiteral("Dialog Caption"));
    POSTINIT(file);
}

void QUICKHELP::POSTINIT(const QString &file)
{
    if (!file.isEmpty() && QFileInfo(file).isFile()) {
        QFile in(file);
        if (in.open(QIODevice::ReadOnly)) {
            try {
                RICHEDIT1->setValue(in.readAll(), file);
                shownFile_ = file;
            } catch (const platform::ERROR &) {
                // Beyond what the reader takes: the page stays empty.
            }
        }
    }
    // setValue gives the control a document of its own: it stays read-only.
    RICHEDIT1->setReadOnly(true);
    GROUPBOX1->setFocus(Qt::OtherFocusReason);
}

platform::Hook<QuickHelpDriver> &quickHelpDriverHook()
{
    static platform::Hook<QuickHelpDriver> hook;
    return hook;
}

void showQuickHelp(QWidget *owner, const QString &caption, const QString &file)
{
    QUICKHELP viewer(owner, file);
    viewer.setWindowTitle(caption);
    // A copy: the driver may put another in place while it runs.
    const QuickHelpDriver driver = quickHelpDriverHook().get();
    platform::gui::DialogDriver works;
    if (driver)
        works = [&driver, &viewer](QDialog &) { driver(viewer); };
    platform::gui::runModalDialog(viewer, works);
}

QString quickHelpFile(const QString &name)
{
    return platform::resolvePath(platform::GetDefault() + QStringLiteral("qhfiles/") + name);
}

void showPrayersQuickHelp(QWidget *owner)
{
    showQuickHelp(owner, QStringLiteral("Quick help for Prayers"), quickHelpFile(QStringLiteral("QHPrayers.rtf")));
}

} // namespace tools
