// Commands of the shell whose windows and dialogs come with other parts of the program.
#include "shell/ShellWindow.h"

#include "images/DlgImages.h"
#include "platform/gui/ModalDialog.h"
#include "tools/SysSet.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMetaMethod>

namespace shell {

void STANDARDSHELLWINDOW::SYSTEMSET()
{
    tools::SYSSET dialog(this);
    platform::gui::runModal(dialog);
}

void STANDARDSHELLWINDOW::OPENIMAGES()
{
    // The one held is brought up. It may be hidden: closed while a card's scan ran inside
    // it, it cannot go until that scan is over, and meanwhile it shows again.
    if (auto *held = qobject_cast<images::DLGIMAGES *>(OIMGR.data())) {
        held->show();
        held->raise();
        held->activateWindow();
        return;
    }
    images::DLGIMAGES dialog(this);
    OIMGR = &dialog;
    dialog.setDestroyNotice([shell = QPointer<STANDARDSHELLWINDOW>(this)] {
        if (shell)
            shell->OIMGR = nullptr;
    });
    images::runLibrary(dialog);
    dialog.DESTROY();
}

void STANDARDSHELLWINDOW::OPENQUICKHELP()
{
    // The quick help of the window activated last, if it is still there and has one.
    QWidget *active = OACTIVE;
    if (!active)
        return;
    const QMetaObject *meta = active->metaObject();
    for (const char *signature : {"QUICKHELP(QObject*)", "QUICKHELP(QWidget*)"}) {
        const int index = meta->indexOfMethod(signature);
        if (index < 0)
            continue;
        if (QByteArray(signature).contains("QWidget"))
            meta->method(index).invoke(active, Qt::DirectConnection, Q_ARG(QWidget *, this));
        else
            meta->method(index).invoke(active, Qt::DirectConnection, Q_ARG(QObject *, this));
        return;
    }
}

void STANDARDSHELLWINDOW::QUICKHELPKEY()
{
    if (activeChild() && OACTIVE)
        OPENQUICKHELP();
    else
        MAINQUICKHELP();
}

void STANDARDSHELLWINDOW::closeActiveChild()
{
    // The frame's close is the close box's: it asks the window itself, which may refuse
    // (a print or a scan running, the save question cancelled).
    if (QMdiSubWindow *frame = mdi_->currentSubWindow())
        frame->close();
}

void STANDARDSHELLWINDOW::VIEWIMAGES()
{
    images::DLGIMAGES dialog(this, QString(), true);
    images::runLibrary(dialog);
    dialog.DESTROY();
}

} // namespace shell
