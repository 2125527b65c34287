// Scanning a new picture into the selected image object of the card: the scan runs
// through the editor's scanner, each picture it delivers is named in the save dialog,
// written into the image folder and, once it is there whole, becomes the object's
// picture.
#include "editor/Velloras.h"
#include "images/DibFile.h"
#include "images/Kivtwain.h"
#include "images/ScanSave.h"
#include "objects/AControl.h"
#include "platform/db/DbFile.h"
#include "platform/runtime/Files.h"
#include "platform/runtime/MessageBox.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>


namespace editor {

namespace {

// The framework's error box: a stop sign, OK, and its own caption.
void errorBox(QWidget *owner, const QString &text)
{
    platform::TEXTBOX box(owner, QStringLiteral("Error"), text, platform::MB_OK | platform::MB_ICONSTOP);
    box.SHOW();
    box.DESTROY();
}

// The dialog asked before replacing a file only where the user was looking. The picture
// goes into the image folder whatever folder that was, and there a file of that name
// (in any letter case, as the program finds files) is one of the library's pictures:
// it is not replaced without asking.
bool mayWriteOver(QWidget *owner, const QString &chosen, const QString &target)
{
    const QFileInfo existing(platform::resolvePath(target));
    // A link in its place is never written through: the write says so.
    if (!existing.exists() || existing.isSymLink())
        return true;
    const QFileInfo confirmed(chosen);
    if (confirmed.exists() && existing.exists() && confirmed.canonicalFilePath() == existing.canonicalFilePath())
        return true;
    platform::TEXTBOX ask(owner, QStringLiteral("Save scanned image as .BMP file"),
                          QStringLiteral("%1 already exists in the image folder.\nDo you want to replace it?")
                              .arg(existing.fileName()),
                          platform::MB_YESNO | platform::MB_ICONEXCLAMATION | platform::MB_DEFBUTTON2);
    return ask.SHOW() == platform::BOXREPLYYES;
}

// Why the picture could not be written, as far as the system said.
QString writeFailure(const QString &target)
{
    const QString where = QDir::toNativeSeparators(platform::resolvePath(target));
    if (platform::isSymLink(platform::resolvePath(target)))
        return QStringLiteral("%1 is a link to another file; it is left as it is.").arg(where);
    // FError() is the code the runtime keeps (112 a full disk), not an errno.
    if (const int code = platform::FError())
        return QStringLiteral("%1: %2").arg(where, platform::db::osCodeText(uint32_t(code)));
    return where;
}

// The plain image object the scan puts its pictures into, and its slot; none when the
// control is gone, is no plain image object or is not on the card.
objects::ACONTROL *scanTargetOf(const VELLORAS &e, objects::ObjectControl *control, int &slot)
{
    auto *plain = dynamic_cast<objects::ACONTROL *>(control);
    slot = plain ? e.__GETLAYOUTBYOBJECT(control) : 0;
    return slot ? plain : nullptr;
}

// The span of one scan of the editor: whatever ends it, the editor may close again.
struct ScanSpan
{
    bool &flag;
    objects::ControlPointer &target;
    ScanSpan(bool &f, objects::ControlPointer &t, objects::ObjectControl *control) : flag(f), target(t)
    {
        flag = true;
        target = control;
    }
    ~ScanSpan()
    {
        flag = false;
        target = nullptr;
    }
    ScanSpan(const ScanSpan &) = delete;
    ScanSpan &operator=(const ScanSpan &) = delete;
};

} // namespace

void VELLORAS::SCANNEW()
{
    int slot = 0;
    objects::ACONTROL *target = scanTargetOf(*this, selected_, slot);
    if (!target || !scanner_)
        return;
    // One scan at a time in the whole program: a second one would run its modal loop
    // inside the first one's.
    if (images::scanRunning() || scanning_) {
        QApplication::beep();
        return;
    }
    ScanSpan span(scanning_, scanTarget_, target);
    scanner_->MODALACQUIRE();
}

void VELLORAS::ONTWAINDIBACQUIRE(quintptr hDib)
{
    // The block is the editor's from here: it goes back whatever becomes of the picture.
    struct Release
    {
        images::HGLOBAL block;
        ~Release() { images::globalFree(block); }
    } release{reinterpret_cast<images::HGLOBAL>(hDib)};
    SCANSAVE(hDib);
}

void VELLORAS::SCANSAVE(quintptr hDib)
{
    const QString chosen = images::askScanFileName(this);
    if (chosen.isEmpty())
        return;
    // Only the name counts: the picture goes into the image folder, as typed (no
    // extension is added).
    const QString name = images::scanFileNameOf(chosen);
    const QString target = images::imageFolder() + name;
    if (!mayWriteOver(this, chosen, target))
        return;
    if (name.isEmpty()) {
        errorBox(this, images::twainErrorText(102) + QStringLiteral("\n\nNo file name was given."));
        return;
    }
    // A picture not written whole is none: the object keeps the one it has. The image
    // folder of a new data folder is made by its first scan.
    images::makeImageFolder();
    if (!images::SAVEDIBFILE(reinterpret_cast<images::HGLOBAL>(hDib), target) || !platform::File(target)) {
        errorBox(this, images::twainErrorText(102) + QStringLiteral("\n\n") + writeFailure(target));
        return;
    }
    // The object the scan began with, while it is still on the card: the picture stays
    // in the image folder in any case.
    int slot = 0;
    if (scanTargetOf(*this, scanning_ ? scanTarget_.get() : selected_.get(), slot))
        takePicture(slot, target);
}

void VELLORAS::ONTWAINERROR(uint nError) { errorBox(this, images::scanErrorText(scanner_.get(), nError)); }

} // namespace editor
