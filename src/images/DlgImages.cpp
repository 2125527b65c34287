#include "images/DlgImages.h"

#include "images/DibFile.h"
#include "images/DlgRename.h"
#include "images/Kivtwain.h"
#include "images/ScanSave.h"
#include "objects/AControl.h"
#include "platform/gui/ModalDialog.h"
#include "platform/runtime/DialogUnits.h"
#include "platform/runtime/FileSpec.h"
#include "platform/runtime/Files.h"
#include "platform/runtime/MessageBox.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QDrag>
#include <QEventLoop>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalBlocker>
#include <QUrl>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unistd.h>

using platform::dialogButton;
using platform::dialogUnits;

namespace images {

int runLibrary(DLGIMAGES &dialog)
{
    if (platform::gui::dialogDriverHook())
        return platform::gui::runModal(dialog);
    dialog.setWindowModality(Qt::NonModal);
    QEventLoop loop;
    bool closed = false;
    QObject::connect(&dialog, &QDialog::finished, &loop, [&closed, &loop] {
        closed = true;
        loop.quit();
    });
    dialog.setResult(0);
    dialog.show();
    dialog.raise();
    dialog.activateWindow();
    // Ends with the dialog, or with the program (which ends every loop). Closed while a
    // scan of a card ran inside it, the dialog returns only once that scan is over; shown
    // again meanwhile, it waits to be closed once more.
    do {
        closed = false;
        loop.exec(QEventLoop::DialogExec);
    } while (closed && dialog.isVisible());
    return dialog.result();
}

platform::Hook<FileDragRunner> &fileDragHook()
{
    static platform::Hook<FileDragRunner> hook;
    return hook;
}

namespace {

// The extension each type box lists.
const char *const kTypes[] = {".bmp", ".jpg", ".pcx", ".tif"};

// Why a file could not be deleted, in the user's words.
QString deleteFailure(int error)
{
    switch (error) {
    case EACCES:
    case EPERM:
        return QStringLiteral("the image folder may not be changed (no permission to delete files there)");
    case EROFS:
        return QStringLiteral("the image folder is on a read-only disk");
    case EBUSY:
    case ETXTBSY:
        return QStringLiteral("the file is in use");
    case ENOENT:
        return QStringLiteral("the file is no longer there");
    default:
        return QString::fromLocal8Bit(std::strerror(error));
    }
}

} // namespace

QString DLGIMAGES::folderPath()
{
    QString path = platform::resolvePath(imageFolder());
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    return path;
}

DLGIMAGES::DLGIMAGES(QWidget *owner, const QString &select, bool /*extra*/) : QDialog(owner)
{
    setModal(true);
    setObjectName(QStringLiteral("DLGIMAGES"));
    setWindowTitle(QStringLiteral("Select an image"));
    auto named = [](QWidget *w, const char *name) { w->setObjectName(QLatin1String(name)); };

    TWAINIMG = new objects::ACONTROL(this, 0, dialogUnits(*this, 12, 9, 118, 134), true);
    named(TWAINIMG, "TWAINIMG");
    TWAINIMG->setWindowTitle(QStringLiteral("Scan Image"));
    TWAINIMG->setAccessibleName(QStringLiteral("Scan Image"));
    // Presses over the picture are the dialog's: they start the drag of its file.
    TWAINIMG->setEnabled(false);
    FIXEDTEXT2 = new QLabel(QStringLiteral("List files of type:"), this);
    named(FIXEDTEXT2, "FIXEDTEXT2");
    FIXEDTEXT2->setGeometry(dialogUnits(*this, 12, 157, 100, 10));
    CHECKBOX1 = new QCheckBox(QStringLiteral("BMP"), this);
    CHECKBOX2 = new QCheckBox(QStringLiteral("JPG"), this);
    CHECKBOX3 = new QCheckBox(QStringLiteral("PCX"), this);
    CHECKBOX4 = new QCheckBox(QStringLiteral("TIF"), this);
    const char *boxNames[] = {"CHECKBOX1", "CHECKBOX2", "CHECKBOX3", "CHECKBOX4"};
    int i = 0;
    for (QCheckBox *box : {CHECKBOX1, CHECKBOX2, CHECKBOX3, CHECKBOX4}) {
        named(box, boxNames[i]);
        box->setGeometry(dialogUnits(*this, 12 + 30 * i, 170, 28, 10));
        ++i;
    }
    PUSHBUTTON1 = dialogButton(this, QStringLiteral("&Rename"), dialogUnits(*this, 12, 192, 38, 14));
    named(PUSHBUTTON1, "PUSHBUTTON1");
    PUSHBUTTON2 = dialogButton(this, QStringLiteral("&Delete"), dialogUnits(*this, 52, 192, 38, 14));
    named(PUSHBUTTON2, "PUSHBUTTON2");
    PUSHBUTTON3 = dialogButton(this, QStringLiteral("&Cancel"), dialogUnits(*this, 92, 192, 38, 14));
    named(PUSHBUTTON3, "PUSHBUTTON3");
    PUSHBUTTON4 = dialogButton(this, QStringLiteral("S&can new image"), dialogUnits(*this, 12, 214, 118, 14));
    named(PUSHBUTTON4, "PUSHBUTTON4");
    FIXEDTEXT1 = new QLabel(QStringLiteral("Image selection list"), this);
    named(FIXEDTEXT1, "FIXEDTEXT1");
    FIXEDTEXT1->setGeometry(dialogUnits(*this, 143, 3, 132, 10));
    LISTBOX1 = new QListWidget(this);
    named(LISTBOX1, "LISTBOX1");
    LISTBOX1->setGeometry(dialogUnits(*this, 143, 14, 132, 212));
    LISTBOX1->setSelectionMode(QAbstractItemView::SingleSelection);
    LISTBOX1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    FIXEDTEXT1->setBuddy(LISTBOX1);
    // Enter presses the button that has the focus; elsewhere it closes the dialog, as
    // Escape does: it never renames or deletes a picture the user did not aim at.
    PUSHBUTTON3->setDefault(true);
    setTabOrder(LISTBOX1, PUSHBUTTON1);
    setTabOrder(PUSHBUTTON1, PUSHBUTTON2);
    setTabOrder(PUSHBUTTON2, PUSHBUTTON3);
    setTabOrder(PUSHBUTTON3, PUSHBUTTON4);
    setTabOrder(PUSHBUTTON4, CHECKBOX1);
    setTabOrder(CHECKBOX1, CHECKBOX2);
    setTabOrder(CHECKBOX2, CHECKBOX3);
    setTabOrder(CHECKBOX3, CHECKBOX4);
    layOut();

    for (QAbstractButton *b : std::initializer_list<QAbstractButton *>{PUSHBUTTON1, PUSHBUTTON2, PUSHBUTTON3, PUSHBUTTON4,
                                                                        CHECKBOX1, CHECKBOX2, CHECKBOX3, CHECKBOX4})
        connect(b, &QAbstractButton::clicked, this, [this, b] { BUTTONCLICK(b); });
    connect(LISTBOX1, &QListWidget::itemSelectionChanged, this, [this] { LISTBOXSELECT(); });

    // POSTINIT
    for (QCheckBox *box : {CHECKBOX1, CHECKBOX2, CHECKBOX3, CHECKBOX4})
        box->setChecked(true);
    GETFILES(select);
    TWAINIMG->IMAGEFIT(true);
    if (const QString name = selectedName(); !name.isEmpty() && fileExists(name))
        showPreview(name);
    LISTBOX1->setFocus(Qt::OtherFocusReason);
    OTWAIN = std::make_unique<KIVTWAIN>(this);
    if (!OTWAIN->ISTWAINAVAILABLE())
        PUSHBUTTON4->setEnabled(false);
}

DLGIMAGES::~DLGIMAGES() { DESTROY(); }

void DLGIMAGES::layOut()
{
    // The controls keep their places in dialog units, but a text may need more room
    // than its place gives with the font in use: a row then grows to the right, and the
    // list keeps clear of whatever stands left of it.
    auto fit = [](QWidget *w) { w->resize(w->size().expandedTo(w->sizeHint())); };
    const int gap = dialogUnits(*this, 0, 0, 4, 0).width();
    for (QWidget *w : std::initializer_list<QWidget *>{FIXEDTEXT2, FIXEDTEXT1, PUSHBUTTON4})
        fit(w);
    auto row = [&](std::initializer_list<QWidget *> widgets) {
        int x = widgets.begin()[0]->x();
        for (QWidget *w : widgets) {
            fit(w);
            w->move(x, w->y());
            x = w->geometry().right() + 1 + gap;
        }
        return x - gap;
    };
    int right = TWAINIMG->geometry().right() + 1;
    right = std::max(right, row({CHECKBOX1, CHECKBOX2, CHECKBOX3, CHECKBOX4}));
    right = std::max(right, row({PUSHBUTTON1, PUSHBUTTON2, PUSHBUTTON3}));
    right = std::max({right, FIXEDTEXT2->geometry().right() + 1, PUSHBUTTON4->geometry().right() + 1});
    const int listX = std::max(LISTBOX1->x(), right + 2 * gap);
    LISTBOX1->move(listX, LISTBOX1->y());
    FIXEDTEXT1->move(listX, FIXEDTEXT1->y());
    LISTBOX1->resize(std::max(LISTBOX1->width(), FIXEDTEXT1->width()), LISTBOX1->height());
    platform::fitToText(*this);
}

QString DLGIMAGES::selectedName() const
{
    const QListWidgetItem *item = LISTBOX1->currentItem();
    return item && item->isSelected() ? item->text() : QString();
}

bool DLGIMAGES::fileExists(const QString &name) const
{
    if (name.isEmpty())
        return false;
    const QFileInfo info(folderPath() + name);
    return info.isFile() && !info.isSymLink();
}

void DLGIMAGES::GETFILES(const QString &cSelect)
{
    QStringList names;
    const QCheckBox *boxes[] = {CHECKBOX1, CHECKBOX2, CHECKBOX3, CHECKBOX4};
    QStringList wanted;
    for (int i = 0; i < 4; ++i) {
        if (boxes[i]->isChecked())
            wanted << QLatin1String(kTypes[i]);
    }
    if (!wanted.isEmpty()) {
        // Plain files only: a link could lead out of the folder, and a delete or rename
        // must act on the picture the user sees, not on where a link points.
        const QDir folder(folderPath());
        const QStringList entries = folder.entryList(QDir::Files | QDir::NoSymLinks, QDir::NoSort);
        for (const QString &name : entries) {
            for (const QString &type : wanted) {
                if (name.endsWith(type, Qt::CaseInsensitive)) {
                    names << name;
                    break;
                }
            }
        }
    }
    std::sort(names.begin(), names.end(), [](const QString &a, const QString &b) {
        const int c = a.compare(b, Qt::CaseInsensitive);
        return c != 0 ? c < 0 : a < b;
    });

    const QSignalBlocker quiet(LISTBOX1);
    LISTBOX1->clear();
    LISTBOX1->addItems(names);
    if (names.isEmpty())
        return;
    int row = 0;
    if (!cSelect.isEmpty()) {
        const auto exact = std::find(names.cbegin(), names.cend(), cSelect);
        if (exact != names.cend()) {
            row = int(exact - names.cbegin());
        } else {
            const auto prefix = std::find_if(names.cbegin(), names.cend(), [&](const QString &n) {
                return n.startsWith(cSelect, Qt::CaseInsensitive);
            });
            row = prefix != names.cend() ? int(prefix - names.cbegin()) : 0;
        }
    }
    LISTBOX1->setCurrentRow(row, QItemSelectionModel::ClearAndSelect);
}

void DLGIMAGES::selectRow(int row)
{
    const QSignalBlocker quiet(LISTBOX1);
    if (row >= 0 && row < LISTBOX1->count())
        LISTBOX1->setCurrentRow(row, QItemSelectionModel::ClearAndSelect);
}

void DLGIMAGES::showPreview(const QString &name)
{
    CFILE = name;
    // Never the picture of another item: should this one not be readable, the preview
    // stays empty (the user is told why).
    TWAINIMG->setContent(QString());
    TWAINIMG->FILENAME(folderPath() + name);
    TWAINIMG->update();
    update();
}

void DLGIMAGES::clearPreview()
{
    TWAINIMG->setContent(QString());
    TWAINIMG->update();
    ADRAGFILES.clear();
}

void DLGIMAGES::LISTBOXSELECT()
{
    const QString name = selectedName();
    if (fileExists(name))
        showPreview(name);
}

void DLGIMAGES::BUTTONCLICK(QAbstractButton *button)
{
    if (button == PUSHBUTTON1)
        renameSelected();
    else if (button == PUSHBUTTON2)
        deleteSelected();
    else if (button == PUSHBUTTON3)
        done(0);
    else if (button == PUSHBUTTON4)
        scan();
    else if (button && button->objectName().startsWith(QLatin1String("CHECKBOX")))
        GETFILES();
}

void DLGIMAGES::renameSelected()
{
    const int row = LISTBOX1->currentRow();
    const QString name = selectedName();
    if (!fileExists(name)) {
        QApplication::beep();
        CFILE = name;
        return;
    }
    DLGRENAME rename(this, platform::FILESPEC(folderPath() + name));
    int select = row;
    if (platform::gui::runModal(rename) == 1) {
        GETFILES();
        select = -1;
        for (int i = 0; i < LISTBOX1->count() && select < 0; ++i) {
            if (LISTBOX1->item(i)->text() == rename.CNEWNAME)
                select = i;
        }
        for (int i = 0; i < LISTBOX1->count() && select < 0; ++i) {
            if (LISTBOX1->item(i)->text().startsWith(rename.CNEWNAME, Qt::CaseInsensitive))
                select = i;
        }
        // The old name is gone: neither shown nor dragged under it any more.
        if (!fileExists(QFileInfo(TWAINIMG->FILENAME()).fileName()))
            clearPreview();
    }
    selectRow(select >= 0 && select < LISTBOX1->count() ? select : 0);
    const QString now = selectedName();
    if (fileExists(now))
        showPreview(now);
    CFILE = now;
}

void DLGIMAGES::deleteSelected()
{
    const int row = LISTBOX1->currentRow();
    const QString name = selectedName();
    if (!fileExists(name))
        return;
    const int count = LISTBOX1->count();
    const int after = row == count - 1 ? count - 2 : row;
    platform::TEXTBOX ask(this, QStringLiteral("Delete selected image file?"),
                          QStringLiteral("The selected image file will be permanently deleted."),
                          platform::MB_OKCANCEL | platform::MB_ICONQUESTION);
    const int reply = ask.SHOW();
    ask.DESTROY();
    if (reply != platform::BOXREPLYOK)
        return;
    const QString path = folderPath() + name;
    if (::unlink(QFile::encodeName(path).constData()) != 0) {
        const int error = errno;
        platform::WARNINGBOX failed(this, QStringLiteral("Error deleting file"),
                                    QStringLiteral("The image file \"%1\" could not be deleted: %2.").arg(name, deleteFailure(error)));
        failed.SHOW();
        failed.DESTROY();
        return;
    }
    // The preview no longer shows, nor offers to drag, a picture that is gone.
    if (!fileExists(QFileInfo(TWAINIMG->FILENAME()).fileName()))
        clearPreview();
    if (CFILE == name)
        CFILE.clear();
    GETFILES();
    if (after >= 0 && after < LISTBOX1->count())
        selectRow(after);
    if (const QString now = selectedName(); fileExists(now))
        showPreview(now);
}

void DLGIMAGES::scan()
{
    // One scan at a time in the whole program: a card's scan may run below this dialog,
    // and a second acquisition would run its modal loop inside that one's.
    if (scanRunning()) {
        QApplication::beep();
        return;
    }
    if (OTWAIN)
        OTWAIN->MODALACQUIRE();
}

void DLGIMAGES::SCANSAVE(HGLOBAL hDib)
{
    const QString chosen = askScanFileName(this);
    if (!chosen.isEmpty()) {
        QString name = scanFileNameOf(chosen);
        if (!isPlainFileName(name)) {
            ONTWAINERROR(102);
        } else if (mayReplace(chosen, name)) {
            makeImageFolder();
            if (SAVEDIBFILE(hDib, folderPath() + name))
                CFILE = name;
            else
                ONTWAINERROR(102);
        }
    }
    GETFILES(CFILE);
}

bool DLGIMAGES::mayReplace(const QString &chosen, QString &name)
{
    // The program finds its files without regard to case: a file there under another
    // spelling is the one the picture would replace, and it keeps its spelling.
    const QStringList entries = QDir(folderPath()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    QString existing;
    for (const QString &entry : entries) {
        if (entry == name || (existing.isEmpty() && entry.compare(name, Qt::CaseInsensitive) == 0))
            existing = entry;
    }
    if (existing.isEmpty())
        return true;
    name = existing;
    // The save dialog asked already when the user chose that very file. Otherwise it
    // showed another folder (the picture goes into the image folder all the same) or
    // another spelling, and the question is asked here.
    if (QFileInfo(chosen).absoluteFilePath() == QFileInfo(folderPath() + existing).absoluteFilePath())
        return true;
    platform::TEXTBOX ask(this, QStringLiteral("Save scanned image as .BMP file"),
                          QStringLiteral("%1 already exists in the image folder.\nDo you want to replace it?").arg(existing),
                          platform::MB_YESNO | platform::MB_ICONEXCLAMATION | platform::MB_DEFBUTTON2);
    const bool yes = ask.SHOW() == platform::BOXREPLYYES;
    ask.DESTROY();
    return yes;
}

void DLGIMAGES::ONTWAINDIBACQUIRE(quintptr hDib)
{
    const auto block = reinterpret_cast<HGLOBAL>(hDib);
    SCANSAVE(block);
    globalFree(block);
}

void DLGIMAGES::ONTWAINERROR(uint nError)
{
    platform::TEXTBOX box(this, QStringLiteral("Error"), scanErrorText(OTWAIN.get(), nError),
                          platform::MB_OK | platform::MB_ICONSTOP);
    box.SHOW();
    box.DESTROY();
}

void DLGIMAGES::reject()
{
    if (scanRunning())
        return;
    QDialog::reject();
}

void DLGIMAGES::SETNOSEL(bool lNoSel)
{
    LNOSEL = lNoSel;
    if (LNOSEL)
        PUSHBUTTON1->setEnabled(false);
}

void DLGIMAGES::DESTROY()
{
    if (destroyed_)
        return;
    destroyed_ = true;
    if (isVisible())
        done(0);
    if (OTWAIN)
        OTWAIN->DESTROY();
    if (auto notice = std::exchange(destroyNotice_, nullptr))
        notice();
}

void DLGIMAGES::mousePressEvent(QMouseEvent *event)
{
    QDialog::mousePressEvent(event);
    ODOWNPOINT = event->position().toPoint();
    dragStarted_ = false;
    // Only the picture shown now, and only while its file is there.
    ADRAGFILES.clear();
    const QString shown = TWAINIMG->FILENAME();
    if (event->button() == Qt::LeftButton && TWAINIMG->geometry().contains(ODOWNPOINT) && !shown.isEmpty()) {
        const QFileInfo info(shown);
        if (info.isFile() && !info.isSymLink())
            ADRAGFILES = QStringList{info.absoluteFilePath()};
    }
}

void DLGIMAGES::mouseMoveEvent(QMouseEvent *event)
{
    QDialog::mouseMoveEvent(event);
    if (!(event->buttons() & Qt::LeftButton) || dragStarted_ || ADRAGFILES.isEmpty() || !TWAINIMG->geometry().contains(ODOWNPOINT))
        return;
    if ((event->position().toPoint() - ODOWNPOINT).manhattanLength() < QApplication::startDragDistance())
        return;
    dragStarted_ = true;
    auto *mime = new QMimeData;
    QList<QUrl> urls;
    for (const QString &file : std::as_const(ADRAGFILES))
        urls << QUrl::fromLocalFile(file);
    mime->setUrls(urls);
    QDrag drag(this);
    drag.setMimeData(mime);
    const QImage shown = TWAINIMG->renderClient();
    if (!shown.isNull())
        drag.setPixmap(QPixmap::fromImage(shown.scaled(64, 64, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    if (const FileDragRunner &runner = fileDragHook().get())
        runner(drag);
    else
        drag.exec(Qt::CopyAction, Qt::CopyAction);
}

} // namespace images
