#pragma once
// DLGIMAGES: the image library, "Select an image". It lists the pictures of the image
// folder ("assets\" below the default folder) by type, previews the one chosen, renames
// and deletes files, scans new pictures into the folder, and lets the user drag the
// previewed picture out onto a card as a file.
//
// The list shows plain files (no links, no folders) whose extension is one of the
// checked types, letter case aside ("Dove.BMP" is a BMP), sorted without regard to case.
// Rename and Delete act on the selected item; the preview never shows or offers to drag
// a picture that is gone.
#include <QDialog>
#include <QPoint>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

#include "images/twain/GlobalMemory.h"
#include "platform/runtime/Hook.h"

class QAbstractButton;
class QCheckBox;
class QDrag;
class QLabel;
class QListWidget;
class QPushButton;

namespace objects {
class ACONTROL;
}

namespace images {

class KIVTWAIN;

// Carries out the drag of a picture file out of the library and answers what the
// target did with it. Without one the desktop's drag and drop runs it; a test delivers
// the drag to a window of its choice.
using FileDragRunner = std::function<Qt::DropAction(QDrag &drag)>;
platform::Hook<FileDragRunner> &fileDragHook();

class DLGIMAGES;
// Shows the image library until the user closes it and answers its result; with a
// dialog driver installed (platform::gui::dialogDriverHook), the driver works it
// instead. The caller waits as for a modal dialog, but the library does not block the
// program's other windows: its pictures are dragged onto open cards, and the desktop
// takes no drop on a window a modal dialog blocks.
int runLibrary(DLGIMAGES &dialog);

class DLGIMAGES : public QDialog
{
    Q_OBJECT
public:
    // The name of a file to select first (an empty or unlisted one selects the first
    // item); the third argument is taken and not used.
    explicit DLGIMAGES(QWidget *owner = nullptr, const QString &select = QString(), bool extra = false);
    ~DLGIMAGES() override;

    QListWidget *LISTBOX1;
    QLabel *FIXEDTEXT1;        // "Image selection list"
    QPushButton *PUSHBUTTON1;  // "&Rename"
    QPushButton *PUSHBUTTON2;  // "&Delete"
    QLabel *FIXEDTEXT2;        // "List files of type:"
    QCheckBox *CHECKBOX1;      // "BMP"
    QCheckBox *CHECKBOX2;      // "JPG"
    QCheckBox *CHECKBOX3;      // "PCX"
    QCheckBox *CHECKBOX4;      // "TIF"
    QPushButton *PUSHBUTTON3;  // "&Cancel"
    QPushButton *PUSHBUTTON4;  // "S&can new image"
    objects::ACONTROL *TWAINIMG; // the preview
    std::unique_ptr<KIVTWAIN> OTWAIN;
    QString CFILE;             // the file last previewed or saved by a scan (no folder)
    QPoint ODOWNPOINT;         // the last press
    QStringList ADRAGFILES;    // what the next drag offers
    bool LNOSEL = false;

    // The image folder as it is on disk, with its separator.
    static QString folderPath();

    // Refills the list from the folder and selects the first item that begins with the
    // name (letter case aside), else the first item; the preview is left as it is.
    void GETFILES(const QString &cSelect = QString());
    // The user chose an item: it is previewed.
    void LISTBOXSELECT();
    void BUTTONCLICK(QAbstractButton *button);
    // Saves one scanned picture into the image folder under a name the user gives.
    void SCANSAVE(HGLOBAL hDib);
    Q_INVOKABLE void ONTWAINDIBACQUIRE(quintptr hDib);
    Q_INVOKABLE void ONTWAINERROR(uint nError);
    void SETNOSEL(bool lNoSel);
    // Closes the dialog for good: the session goes, and whoever holds the dialog is told
    // (once) through the notice.
    void DESTROY();
    void setDestroyNotice(std::function<void()> notice) { destroyNotice_ = std::move(notice); }

    // The selected item's text; empty when none is selected.
    QString selectedName() const;

    // Escape and the window's close button; refused while a scan runs, whose pictures
    // still come to this dialog.
    void reject() override;

protected:
    void mousePressEvent(QMouseEvent *event) override;  // MOUSEBUTTONDOWN
    void mouseMoveEvent(QMouseEvent *event) override;   // MOUSEDRAG

private:
    void layOut();
    bool fileExists(const QString &name) const;
    void showPreview(const QString &name);
    void clearPreview();
    void selectRow(int row);
    void renameSelected();
    void deleteSelected();
    void scan();
    bool mayReplace(const QString &chosen, QString &name);

    std::function<void()> destroyNotice_;
    bool destroyed_ = false;
    bool dragStarted_ = false;
};

} // namespace images
