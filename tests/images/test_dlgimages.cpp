// The image library dialog over a folder of real pictures: what it lists (types in any
// letter case, plain files only), what it selects and previews, rename and delete as
// the user works them, the picture dragged out of the preview, and scanned pictures
// saved into the folder.
#include "platform/gui/ModalDialog.h"
#include "support_dialogs.h"
#include "support_disk.h"
#include "support_images.h"
#include "support_sane.h"
#include "support_seams.h"
#include "support_twain.h"

#include "images/DlgImages.h"
#include "images/DlgRename.h"
#include "images/Kivtwain.h"
#include "images/ScanSave.h"
#include "images/twain/SourceManagerLibrary.h"
#include "objects/AControl.h"

#include <QCheckBox>
#include <QDir>
#include <QDrag>
#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QTimer>
#include <QUrl>
#include <QtTest>

#include <cstring>

using namespace testsupport;
using images::DLGIMAGES;

namespace {

const QString kDeleteCaption = QStringLiteral("Delete selected image file?");
const QString kDeleteText = QStringLiteral("The selected image file will be permanently deleted.");
const QStringList kAll{"Aster.Jpg", "dove.BMP", "Fern.tif", "Iris.PCX", "Lily.jpg", "Rose.bmp"};

// The image folder of every test: one picture of each type, extensions in mixed case,
// and what must not be listed: a text file, a folder named like a picture, a link to a
// picture, a picture under a type nobody asked for.
struct Library
{
    DataFolder data;
    QString folder;
    explicit Library(bool withPictures = true)
    {
        folder = data.sub(QStringLiteral("assets"));
        if (withPictures)
            addAll();
    }
    void addAll()
    {
        add(QStringLiteral("Rose.bmp"), encodedByQt(pattern(12, 9, 24), "BMP"));
        add(QStringLiteral("dove.BMP"), encodedByQt(pattern(9, 12, 8), "BMP"));
        add(QStringLiteral("Lily.jpg"), encodedByQt(pattern(16, 8, 24), "JPG"));
        add(QStringLiteral("Aster.Jpg"), encodedByQt(pattern(8, 16, 24), "JPG"));
        add(QStringLiteral("Iris.PCX"), pcxFile(pattern(10, 10, 8), 8));
        add(QStringLiteral("Fern.tif"), encodedByQt(pattern(11, 7, 24), "TIFF"));
        add(QStringLiteral("notes.txt"), "not a picture");
        add(QStringLiteral("Moss.png"), encodedByQt(pattern(4, 4, 24), "PNG"));
        QDir(folder).mkdir(QStringLiteral("x.bmp"));
        QFile::link(folder + QStringLiteral("Rose.bmp"), folder + QStringLiteral("linked.bmp"));
    }
    QString add(const QString &name, const QByteArray &bytes) { return writeFile(folder + name, bytes); }
    bool has(const QString &name) const { return QFileInfo::exists(folder + name); }
};

QStringList items(const DLGIMAGES &d)
{
    QStringList list;
    for (int i = 0; i < d.LISTBOX1->count(); ++i)
        list << d.LISTBOX1->item(i)->text();
    return list;
}

// The file the preview shows, by name; empty when it shows none.
QString previewed(const DLGIMAGES &d)
{
    if (!d.TWAINIMG->ISVALID())
        return QString();
    return QFileInfo(d.TWAINIMG->FILENAME()).fileName();
}

void showDialog(DLGIMAGES &d)
{
    d.show();
    QVERIFY(QTest::qWaitForWindowExposed(&d));
}

// The user clicks an item of the list.
void choose(DLGIMAGES &d, const QString &name)
{
    const QList<QListWidgetItem *> found = d.LISTBOX1->findItems(name, Qt::MatchExactly);
    QVERIFY2(found.size() == 1, qPrintable(name));
    d.LISTBOX1->scrollToItem(found.front());
    QTest::mouseClick(d.LISTBOX1->viewport(), Qt::LeftButton, {}, d.LISTBOX1->visualItemRect(found.front()).center());
    QCOMPARE(d.selectedName(), name);
}

// Answers the rename dialog by typing the name and pressing "&Rename" (then Cancel, if
// the name was refused); counts the dialogs shown.
struct RenameScript
{
    QString name;
    int shown = 0;
    QString offered; // the name the dialog showed
    platform::ScopedHook<platform::gui::DialogDriver> hook{platform::gui::dialogDriverHook(), [this](QDialog &dialog) {
        auto *rename = qobject_cast<images::DLGRENAME *>(&dialog);
        if (!rename)
            return;
        ++shown;
        offered = rename->SINGLELINEEDIT1->text();
        rename->SINGLELINEEDIT1->setText(name);
        rename->PUSHBUTTON1->click();
    }};
};

// Drags started from the dialog, with the files each carried.
struct DragLog
{
    QList<QList<QUrl>> drags;
    platform::ScopedHook<images::FileDragRunner> hook{images::fileDragHook(), [this](QDrag &drag) {
        drags << drag.mimeData()->urls();
        return Qt::CopyAction;
    }};
};

// A left press over the preview and a move, through the window as the mouse gives them.
void dragFromPreview(DLGIMAGES &d, QPoint offset = QPoint(0, 0))
{
    const QPoint at = d.TWAINIMG->geometry().center() + offset;
    QTest::mousePress(d.windowHandle(), Qt::LeftButton, {}, at);
    QTest::mouseMove(d.windowHandle(), at + QPoint(30, 30));
    QTest::mouseRelease(d.windowHandle(), Qt::LeftButton, {}, at + QPoint(30, 30));
}

// A 24-bit packed DIB of a picture, as a scan delivers it.
images::HGLOBAL dibOf(const QImage &picture)
{
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB888);
    const int stride = (rgb.width() * 3 + 3) & ~3;
    const int bytes = 40 + stride * rgb.height();
    images::HGLOBAL block = images::globalAlloc(bytes);
    auto *p = static_cast<unsigned char *>(images::globalLock(block));
    const int32_t header[] = {40, rgb.width(), rgb.height()};
    std::memcpy(p, header, sizeof header);
    const uint16_t planes = 1, bits = 24;
    std::memcpy(p + 12, &planes, 2);
    std::memcpy(p + 14, &bits, 2);
    for (int y = 0; y < rgb.height(); ++y) {
        const uchar *line = rgb.constScanLine(rgb.height() - 1 - y);
        unsigned char *out = p + 40 + y * stride;
        for (int x = 0; x < rgb.width(); ++x) {
            out[3 * x] = line[3 * x + 2];
            out[3 * x + 1] = line[3 * x + 1];
            out[3 * x + 2] = line[3 * x];
        }
    }
    images::globalUnlock(block);
    return block;
}

} // namespace

class TestDlgImages : public QObject
{
    Q_OBJECT

private slots:
    void opensOnTheFolder()
    {
        Library lib;
        BoxScript boxes;
        DLGIMAGES d;
        QCOMPARE(d.windowTitle(), QStringLiteral("Select an image"));
        QVERIFY(d.isModal());
        QCOMPARE(d.FIXEDTEXT1->text(), QStringLiteral("Image selection list"));
        QCOMPARE(d.FIXEDTEXT2->text(), QStringLiteral("List files of type:"));
        QCOMPARE(d.PUSHBUTTON1->text(), QStringLiteral("&Rename"));
        QCOMPARE(d.PUSHBUTTON2->text(), QStringLiteral("&Delete"));
        QCOMPARE(d.PUSHBUTTON3->text(), QStringLiteral("&Cancel"));
        QCOMPARE(d.PUSHBUTTON4->text(), QStringLiteral("S&can new image"));
        int i = 0;
        for (QCheckBox *box : {d.CHECKBOX1, d.CHECKBOX2, d.CHECKBOX3, d.CHECKBOX4}) {
            QCOMPARE(box->text(), (QStringList{"BMP", "JPG", "PCX", "TIF"}.at(i++)));
            QVERIFY(box->isChecked());
        }
        textsFit(d);
        QCOMPARE(items(d), kAll);
        QCOMPARE(d.selectedName(), QStringLiteral("Aster.Jpg"));
        QCOMPARE(previewed(d), QStringLiteral("Aster.Jpg"));
        QCOMPARE(d.CFILE, QStringLiteral("Aster.Jpg"));
        QVERIFY(d.TWAINIMG->IMAGEFIT());
        QVERIFY(!d.TWAINIMG->isEnabled());
        QVERIFY(d.ADRAGFILES.isEmpty());
        QVERIFY(!d.LNOSEL);
        QVERIFY(boxes.boxes.empty());
    }

    // Every type of the list decodes in the preview, whatever the case of its extension.
    void previewsEveryType()
    {
        Library lib;
        DLGIMAGES d;
        showDialog(d);
        for (const QString &name : kAll) {
            choose(d, name);
            QCOMPARE(previewed(d), name);
            QCOMPARE(d.CFILE, name);
        }
        // The keyboard moves the selection, and the preview follows.
        QTest::keyClick(d.LISTBOX1, Qt::Key_Up);
        QCOMPARE(previewed(d), QStringLiteral("Lily.jpg"));
    }

    void filters_data()
    {
        QTest::addColumn<QList<int>>("unchecked"); // box numbers 1-4
        QTest::addColumn<QStringList>("listed");
        QTest::newRow("all") << QList<int>{} << kAll;
        QTest::newRow("no BMP") << QList<int>{1} << QStringList{"Aster.Jpg", "Fern.tif", "Iris.PCX", "Lily.jpg"};
        QTest::newRow("BMP only") << QList<int>{2, 3, 4} << QStringList{"dove.BMP", "Rose.bmp"};
        QTest::newRow("JPG only") << QList<int>{1, 3, 4} << QStringList{"Aster.Jpg", "Lily.jpg"};
        QTest::newRow("PCX and TIF") << QList<int>{1, 2} << QStringList{"Fern.tif", "Iris.PCX"};
        QTest::newRow("none") << QList<int>{1, 2, 3, 4} << QStringList{};
    }
    void filters()
    {
        QFETCH(QList<int>, unchecked);
        QFETCH(QStringList, listed);
        Library lib;
        DLGIMAGES d;
        showDialog(d);
        choose(d, QStringLiteral("Iris.PCX"));
        QCheckBox *boxes[] = {d.CHECKBOX1, d.CHECKBOX2, d.CHECKBOX3, d.CHECKBOX4};
        for (int n : unchecked)
            QTest::mouseClick(boxes[n - 1], Qt::LeftButton);
        if (unchecked.isEmpty()) { // off and on again
            QTest::mouseClick(d.CHECKBOX1, Qt::LeftButton);
            QTest::mouseClick(d.CHECKBOX1, Qt::LeftButton);
        }
        QCOMPARE(items(d), listed);
        // A refill selects the first item; the preview keeps what it showed.
        QCOMPARE(d.selectedName(), listed.value(0));
        QCOMPARE(previewed(d), QStringLiteral("Iris.PCX"));
        QCOMPARE(d.CFILE, QStringLiteral("Iris.PCX"));
    }

    // The name handed to the dialog (or to GETFILES) picks the first item beginning with
    // it, letter case aside; none found, the first item.
    void selection_data()
    {
        QTest::addColumn<QString>("select");
        QTest::addColumn<QString>("selected");
        QTest::newRow("none") << "" << "Aster.Jpg";
        QTest::newRow("whole name") << "Rose.bmp" << "Rose.bmp";
        QTest::newRow("other case") << "DOVE.bmp" << "dove.BMP";
        QTest::newRow("prefix") << "l" << "Lily.jpg";
        QTest::newRow("prefix of several") << "i" << "Iris.PCX";
        QTest::newRow("unlisted") << "Zinnia.bmp" << "Aster.Jpg";
        QTest::newRow("not a picture") << "notes.txt" << "Aster.Jpg";
    }
    void selection()
    {
        QFETCH(QString, select);
        QFETCH(QString, selected);
        Library lib;
        DLGIMAGES d(nullptr, select);
        QCOMPARE(d.selectedName(), selected);
        QCOMPARE(previewed(d), selected);
        d.GETFILES(QStringLiteral("Fern"));
        QCOMPARE(d.selectedName(), QStringLiteral("Fern.tif"));
        d.GETFILES(select);
        QCOMPARE(d.selectedName(), selected);
        // Selecting by name is no choice of the user's: the preview stays.
        QCOMPARE(previewed(d), selected);
    }

    void emptyOrMissingFolder()
    {
        Library lib(false);
        BoxScript boxes;
        RenameScript rename;
        for (bool missing : {false, true}) {
            if (missing)
                QVERIFY(QDir(lib.folder).removeRecursively());
            DLGIMAGES d;
            showDialog(d);
            QVERIFY(items(d).isEmpty());
            QCOMPARE(d.selectedName(), QString());
            QCOMPARE(previewed(d), QString());
            d.PUSHBUTTON1->click(); // a beep, no dialog
            d.PUSHBUTTON2->click(); // nothing
            QCOMPARE(rename.shown, 0);
            QVERIFY(boxes.boxes.empty());
        }
    }

    // Rename works on the selected item, then shows it selected and previewed under its
    // new name; a refused name changes nothing.
    void renaming_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("listed");
        QTest::addColumn<QString>("selected");
        QTest::addColumn<int>("warnings");
        QTest::newRow("new name") << "Briar.jpg"
                                  << QStringList{"Aster.Jpg", "Briar.jpg", "dove.BMP", "Fern.tif", "Iris.PCX", "Rose.bmp"}
                                  << "Briar.jpg" << 0;
        QTest::newRow("letter case only") << "LILY.JPG"
                                          << QStringList{"Aster.Jpg", "dove.BMP", "Fern.tif", "Iris.PCX", "LILY.JPG", "Rose.bmp"}
                                          << "LILY.JPG" << 0;
        QTest::newRow("duplicate") << "Rose.bmp" << kAll << "Lily.jpg" << 1;
        QTest::newRow("duplicate, other case") << "ASTER.JPG" << kAll << "Lily.jpg" << 1;
        QTest::newRow("out of the folder") << "../Lily.jpg" << kAll << "Lily.jpg" << 1;
        QTest::newRow("no extension: not listed") << "Lily"
                                                  << QStringList{"Aster.Jpg", "dove.BMP", "Fern.tif", "Iris.PCX", "Rose.bmp"}
                                                  << "Aster.Jpg" << 0;
    }
    void renaming()
    {
        QFETCH(QString, typed);
        QFETCH(QStringList, listed);
        QFETCH(QString, selected);
        QFETCH(int, warnings);
        Library lib;
        BoxScript boxes;
        RenameScript rename;
        rename.name = typed;
        DLGIMAGES d;
        showDialog(d);
        choose(d, QStringLiteral("Lily.jpg"));
        d.PUSHBUTTON1->click();
        QCOMPARE(rename.shown, 1);
        QCOMPARE(rename.offered, QStringLiteral("Lily.jpg"));
        QCOMPARE(boxes.count(QStringLiteral("Error renaming file")), warnings);
        QCOMPARE(items(d), listed);
        QCOMPARE(d.selectedName(), selected);
        QCOMPARE(previewed(d), selected);
        QCOMPARE(d.CFILE, selected);
        QVERIFY(!QFileInfo::exists(lib.data.path(QStringLiteral("Lily.jpg"))));
    }

    // After a type box refilled the list, the selection and the preview differ: rename
    // checks and renames the selected file, never the previewed one.
    void renameActsOnTheSelection()
    {
        Library lib;
        BoxScript boxes;
        RenameScript rename;
        rename.name = QStringLiteral("Dusk.bmp");
        DLGIMAGES d;
        showDialog(d);
        choose(d, QStringLiteral("Rose.bmp"));
        QTest::mouseClick(d.CHECKBOX2, Qt::LeftButton); // JPG off: dove.BMP selected, Rose previewed
        QCOMPARE(d.selectedName(), QStringLiteral("dove.BMP"));
        QCOMPARE(previewed(d), QStringLiteral("Rose.bmp"));
        d.PUSHBUTTON1->click();
        QCOMPARE(rename.offered, QStringLiteral("dove.BMP"));
        QVERIFY(lib.has(QStringLiteral("Rose.bmp")));
        QVERIFY(lib.has(QStringLiteral("Dusk.bmp")));
        QVERIFY(!lib.has(QStringLiteral("dove.BMP")));
        QCOMPARE(d.selectedName(), QStringLiteral("Dusk.bmp"));
        QCOMPARE(previewed(d), QStringLiteral("Dusk.bmp"));
        // The selected file gone meanwhile: a beep, no dialog, nothing renamed.
        QVERIFY(QFile::remove(lib.folder + QStringLiteral("Dusk.bmp")));
        d.PUSHBUTTON1->click();
        QCOMPARE(rename.shown, 1);
        QVERIFY(boxes.boxes.empty());
    }

    void deleting_data()
    {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<int>("reply");
        QTest::addColumn<QString>("selected"); // afterwards, and previewed
        QTest::newRow("last item") << "Rose.bmp" << int(platform::BOXREPLYOK) << "Lily.jpg";
        QTest::newRow("middle item") << "Fern.tif" << int(platform::BOXREPLYOK) << "Iris.PCX";
        QTest::newRow("first item") << "Aster.Jpg" << int(platform::BOXREPLYOK) << "dove.BMP";
        QTest::newRow("cancelled, last item") << "Rose.bmp" << int(platform::BOXREPLYCANCEL) << "Rose.bmp";
        QTest::newRow("cancelled, middle item") << "Fern.tif" << int(platform::BOXREPLYCANCEL) << "Fern.tif";
    }
    void deleting()
    {
        QFETCH(QString, chosen);
        QFETCH(int, reply);
        QFETCH(QString, selected);
        const bool deleted = reply == platform::BOXREPLYOK;
        Library lib;
        BoxScript boxes;
        boxes.answer(kDeleteCaption, {reply});
        DLGIMAGES d;
        showDialog(d);
        choose(d, chosen);
        d.PUSHBUTTON2->click();
        QCOMPARE(boxes.captions(), QStringList{kDeleteCaption});
        QCOMPARE(boxes.texts(kDeleteCaption), QStringList{kDeleteText});
        QCOMPARE(boxes.boxes.front().type, uint32_t(33));
        QCOMPARE(boxes.boxes.front().owner, &d);
        QCOMPARE(lib.has(chosen), !deleted);
        QStringList listed = kAll;
        if (deleted)
            listed.removeOne(chosen);
        QCOMPARE(items(d), listed);
        QCOMPARE(d.selectedName(), selected);
        QCOMPARE(previewed(d), selected);
        // The link to a deleted picture stays a link: the file went, not what it named.
        QVERIFY(QFileInfo(lib.folder + QStringLiteral("linked.bmp")).isSymLink());
        QVERIFY(QFileInfo(lib.folder + QStringLiteral("x.bmp")).isDir());
    }

    // The only picture deleted: the list is empty, the preview shows nothing and offers
    // nothing to drag, and the buttons find nothing to act on.
    void deletingTheOnlyPicture()
    {
        Library lib(false);
        lib.add(QStringLiteral("Only.bmp"), encodedByQt(pattern(5, 5, 24), "BMP"));
        BoxScript boxes;
        boxes.answer(kDeleteCaption, {platform::BOXREPLYOK});
        RenameScript rename;
        DragLog drags;
        DLGIMAGES d;
        showDialog(d);
        QCOMPARE(previewed(d), QStringLiteral("Only.bmp"));
        d.PUSHBUTTON2->click();
        QVERIFY(!lib.has(QStringLiteral("Only.bmp")));
        QVERIFY(items(d).isEmpty());
        QCOMPARE(previewed(d), QString());
        QCOMPARE(d.TWAINIMG->FILENAME(), QString());
        QCOMPARE(d.CFILE, QString());
        dragFromPreview(d);
        QVERIFY(drags.drags.isEmpty());
        QVERIFY(d.ADRAGFILES.isEmpty());
        d.PUSHBUTTON1->click();
        d.PUSHBUTTON2->click();
        QCOMPARE(rename.shown, 0);
        QCOMPARE(boxes.boxes.size(), size_t(1));
    }

    // A folder that may not be changed: the user hears why, and the list, the selection
    // and the picture stay as they were.
    void failedDelete()
    {
        DataFolder data;
        SmallDisk disk(2048, data.dir.path());
        REQUIRE_SMALL_DISK(disk);
        const QString folder = data.sub(QStringLiteral("assets"));
        writeFile(folder + QStringLiteral("Rose.bmp"), encodedByQt(pattern(6, 6, 24), "BMP"));
        writeFile(folder + QStringLiteral("Dove.bmp"), encodedByQt(pattern(6, 6, 8), "BMP"));
        BoxScript boxes;
        boxes.answer(kDeleteCaption, {platform::BOXREPLYOK});
        DLGIMAGES d;
        showDialog(d);
        choose(d, QStringLiteral("Rose.bmp"));
        disk.setReadOnly(true);
        d.PUSHBUTTON2->click();
        disk.setReadOnly(false);
        QCOMPARE(boxes.captions(), (QStringList{kDeleteCaption, QStringLiteral("Error deleting file")}));
        const QString why = boxes.texts(QStringLiteral("Error deleting file")).value(0);
        QVERIFY2(why.contains(QStringLiteral("Rose.bmp")) && why.contains(QStringLiteral("read-only")), qPrintable(why));
        QVERIFY(QFileInfo::exists(folder + QStringLiteral("Rose.bmp")));
        QCOMPARE(items(d), (QStringList{"Dove.bmp", "Rose.bmp"}));
        QCOMPARE(d.selectedName(), QStringLiteral("Rose.bmp"));
        QCOMPARE(previewed(d), QStringLiteral("Rose.bmp"));
    }

    // A press over the preview and a move drag the previewed file, and only that one;
    // a press elsewhere drags nothing; a picture deleted behind the dialog's back is
    // not offered.
    void dragOutOfThePreview()
    {
        Library lib;
        DragLog drags;
        DLGIMAGES d;
        showDialog(d);
        choose(d, QStringLiteral("Iris.PCX"));
        dragFromPreview(d);
        QCOMPARE(drags.drags.size(), 1);
        QCOMPARE(drags.drags.front(), QList<QUrl>{QUrl::fromLocalFile(QFileInfo(lib.folder + QStringLiteral("Iris.PCX")).absoluteFilePath())});
        QCOMPARE(d.ADRAGFILES.size(), 1);

        // Beside the preview, on the type boxes' row: nothing.
        const QPoint beside = d.CHECKBOX1->geometry().bottomLeft() + QPoint(2, 6);
        QTest::mousePress(d.windowHandle(), Qt::LeftButton, {}, beside);
        QTest::mouseMove(d.windowHandle(), d.TWAINIMG->geometry().center());
        QTest::mouseRelease(d.windowHandle(), Qt::LeftButton, {}, d.TWAINIMG->geometry().center());
        QCOMPARE(drags.drags.size(), 1);

        // The right button: nothing.
        const QPoint at = d.TWAINIMG->geometry().center();
        QTest::mousePress(d.windowHandle(), Qt::RightButton, {}, at);
        QTest::mouseMove(d.windowHandle(), at + QPoint(30, 30));
        QTest::mouseRelease(d.windowHandle(), Qt::RightButton, {}, at + QPoint(30, 30));
        QCOMPARE(drags.drags.size(), 1);

        QVERIFY(QFile::remove(lib.folder + QStringLiteral("Iris.PCX")));
        dragFromPreview(d);
        QCOMPARE(drags.drags.size(), 1);
    }

    // The save dialog itself, as the user works it: its caption and filter, the image
    // folder it opens on, and the question before it replaces a picture there; answered
    // Yes, the scan takes that picture's place.
    void theSaveDialogItself()
    {
        Library lib;
        BoxScript boxes;
        QString caption, folder, question;
        QStringList filters;
        bool typed = false;
        QTimer user;
        QObject::connect(&user, &QTimer::timeout, [&] {
            QWidget *modal = QApplication::activeModalWidget();
            if (auto *dialog = qobject_cast<QFileDialog *>(modal); dialog && !typed) {
                typed = true;
                caption = dialog->windowTitle();
                filters = dialog->nameFilters();
                folder = dialog->directory().canonicalPath();
                auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
                QVERIFY(name);
                name->setText(QStringLiteral("Rose.bmp"));
                // Pressed from a timer of its own: the question it brings up has a loop
                // of its own, in which this one answers it.
                QTimer::singleShot(0, name, [name] { QTest::keyClick(name, Qt::Key_Return); });
            } else if (auto *box = qobject_cast<QMessageBox *>(modal)) {
                question = box->text();
                box->button(QMessageBox::Yes)->click();
            }
        });
        user.start(20);
        DLGIMAGES d;
        showDialog(d);
        const QImage scanned = pattern(13, 7, 24).convertToFormat(QImage::Format_RGB32);
        d.ONTWAINDIBACQUIRE(reinterpret_cast<quintptr>(dibOf(scanned)));
        QVERIFY(typed);
        QCOMPARE(caption, QStringLiteral("Save scanned image as .BMP file"));
        QCOMPARE(filters, QStringList{QStringLiteral("*.BMP")});
        QCOMPARE(folder, QDir(lib.folder).canonicalPath());
        QVERIFY2(question.contains(QStringLiteral("Rose.bmp")) && question.contains(QStringLiteral("replace")),
                 qPrintable(question));
        const QImage back(lib.folder + QStringLiteral("Rose.bmp"), "BMP");
        QCOMPARE(differences(back.convertToFormat(QImage::Format_RGB32), scanned), QString());
        QCOMPARE(d.selectedName(), QStringLiteral("Rose.bmp"));
        QVERIFY2(boxes.boxes.empty(), qPrintable(boxes.captions().join(u',')));
    }

    // Scanned pictures reach the folder under the name typed (as typed: no extension is
    // added), the list selects the new one, the preview stays; a cancelled name keeps
    // nothing. Every picture's memory goes back.
    void scanSaving_data()
    {
        QTest::addColumn<QString>("chosen"); // relative to the data folder; empty: cancelled
        QTest::addColumn<QString>("written");
        QTest::addColumn<QString>("selected");
        QTest::newRow("bmp") << "assets/Scan1.bmp" << "Scan1.bmp" << "Scan1.bmp";
        QTest::newRow("upper case extension") << "assets/Dusk.BMP" << "Dusk.BMP" << "Dusk.BMP";
        QTest::newRow("other folder") << "elsewhere/Wren.bmp" << "Wren.bmp" << "Wren.bmp";
        QTest::newRow("name blanks") << "assets/ Moth .bmp" << "Moth.bmp" << "Moth.bmp";
        QTest::newRow("no extension") << "assets/Scan2" << "Scan2" << "Aster.Jpg";
        QTest::newRow("cancelled") << "" << "" << "Lily.jpg";
    }
    void scanSaving()
    {
        QFETCH(QString, chosen);
        QFETCH(QString, written);
        QFETCH(QString, selected);
        Library lib;
        BoxScript boxes;
        int asked = 0;
        QWidget *owner = nullptr;
        const platform::ScopedHook dialog(images::scanFileDialogHook(), [&](QWidget *o) {
            ++asked;
            owner = o;
            return chosen.isEmpty() ? QString() : lib.data.path(chosen);
        });
        const QStringList before = QDir(lib.folder).entryList(QDir::Files);
        const std::size_t blocks = images::liveGlobalBlocks();
        DLGIMAGES d;
        showDialog(d);
        choose(d, QStringLiteral("Lily.jpg"));
        const QImage scanned = pattern(13, 7, 24).convertToFormat(QImage::Format_RGB32);
        d.ONTWAINDIBACQUIRE(reinterpret_cast<quintptr>(dibOf(scanned)));
        QCOMPARE(images::liveGlobalBlocks(), blocks);
        QCOMPARE(asked, 1);
        QCOMPARE(owner, &d);
        QVERIFY2(boxes.boxes.empty(), qPrintable(boxes.captions().join(u',')));
        QStringList after = before;
        if (!written.isEmpty())
            after << written;
        after.sort();
        QStringList now = QDir(lib.folder).entryList(QDir::Files);
        now.sort();
        QCOMPARE(now, after);
        if (!written.isEmpty()) {
            const QImage back(lib.folder + written, "BMP");
            QCOMPARE(differences(back.convertToFormat(QImage::Format_RGB32), scanned), QString());
            QCOMPARE(d.CFILE, written);
        }
        QVERIFY(!QFileInfo::exists(lib.data.path(QStringLiteral("elsewhere/Wren.bmp"))));
        QCOMPARE(d.selectedName(), selected);
        QCOMPARE(previewed(d), QStringLiteral("Lily.jpg"));
    }

    // A name that is in the image folder already: replaced only once the user agreed,
    // also when the save dialog showed another folder and so did not ask.
    void scanOverAnExistingFile_data()
    {
        QTest::addColumn<int>("reply");
        QTest::newRow("yes") << int(platform::BOXREPLYYES);
        QTest::newRow("no") << int(platform::BOXREPLYNO);
    }
    void scanOverAnExistingFile()
    {
        QFETCH(int, reply);
        Library lib;
        BoxScript boxes;
        boxes.answer(QStringLiteral("Save scanned image as .BMP file"), {reply});
        QFile rose(lib.folder + QStringLiteral("Rose.bmp"));
        QVERIFY(rose.open(QIODevice::ReadOnly));
        const QByteArray old = rose.readAll();
        rose.close();
        const platform::ScopedHook dialog(images::scanFileDialogHook(),
                                          [&](QWidget *) { return lib.data.path(QStringLiteral("elsewhere/ROSE.bmp")); });
        DLGIMAGES d;
        d.ONTWAINDIBACQUIRE(reinterpret_cast<quintptr>(dibOf(pattern(3, 3, 24))));
        QCOMPARE(boxes.captions(), QStringList{QStringLiteral("Save scanned image as .BMP file")});
        QVERIFY(boxes.boxes.front().text.contains(QStringLiteral("Rose.bmp")));
        QVERIFY(!QFileInfo::exists(lib.folder + QStringLiteral("ROSE.bmp")));
        QVERIFY(rose.open(QIODevice::ReadOnly));
        QCOMPARE(rose.readAll() == old, reply != platform::BOXREPLYYES);
        rose.close();
        // Chosen in the image folder itself, the dialog asked already: no second question.
        const platform::ScopedHook again(images::scanFileDialogHook(),
                                         [&](QWidget *) { return lib.folder + QStringLiteral("Rose.bmp"); });
        d.ONTWAINDIBACQUIRE(reinterpret_cast<quintptr>(dibOf(pattern(3, 3, 24))));
        QCOMPARE(boxes.boxes.size(), size_t(1));
        QCOMPARE(d.selectedName(), QStringLiteral("Rose.bmp"));
    }

    // A picture the disk does not take is not kept in part, and the user is told.
    void scanIntoAReadOnlyFolder()
    {
        DataFolder data;
        SmallDisk disk(2048, data.dir.path());
        REQUIRE_SMALL_DISK(disk);
        const QString folder = data.sub(QStringLiteral("assets"));
        writeFile(folder + QStringLiteral("Rose.bmp"), encodedByQt(pattern(6, 6, 24), "BMP"));
        BoxScript boxes;
        const platform::ScopedHook dialog(images::scanFileDialogHook(), [&](QWidget *) { return folder + QStringLiteral("New.bmp"); });
        DLGIMAGES d;
        disk.setReadOnly(true);
        d.ONTWAINDIBACQUIRE(reinterpret_cast<quintptr>(dibOf(pattern(20, 20, 24))));
        disk.setReadOnly(false);
        QCOMPARE(boxes.texts(QStringLiteral("Error")), QStringList{QStringLiteral("Error creating file")});
        QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList{QStringLiteral("Rose.bmp")});
        QCOMPARE(items(d), QStringList{QStringLiteral("Rose.bmp")});
        QCOMPARE(d.CFILE, QStringLiteral("Rose.bmp"));
    }

    void errorTexts_data()
    {
        QTest::addColumn<uint>("code");
        QTest::addColumn<QString>("text");
        QTest::newRow("0") << 0u << "Unable to load or open Source Manager";
        QTest::newRow("1") << 1u << "Unable to open Datasource";
        QTest::newRow("2") << 2u << "Unable to enable Datasource";
        QTest::newRow("3") << 3u << "Capability set outside state 4 (SOURCE_OPEN)";
        QTest::newRow("5") << 5u << "Capability set failed";
        QTest::newRow("100") << 100u << "Cannot allocate memory in SetCapOneValue";
        QTest::newRow("101") << 101u << "Error Locking bitmap into memory";
        QTest::newRow("102") << 102u << "Error creating file";
        QTest::newRow("4") << 4u << "!! Unknown Error !!";
        QTest::newRow("7") << 7u << "!! Unknown Error !!";
    }
    void errorTexts()
    {
        QFETCH(uint, code);
        QFETCH(QString, text);
        Library lib(false);
        BoxScript boxes;
        DLGIMAGES d;
        // Called by name, as the scanning session calls its owner.
        QVERIFY(QMetaObject::invokeMethod(&d, "ONTWAINERROR", Qt::DirectConnection, Q_ARG(uint, code)));
        QCOMPARE(boxes.boxes.size(), size_t(1));
        QCOMPARE(boxes.boxes.front().text, text);
        QCOMPARE(boxes.boxes.front().owner, &d);
        QCOMPARE(boxes.boxes.front().type & 0xF0, uint32_t(platform::MB_ICONSTOP));
    }

    // "S&can new image" with a scanner that delivers two pictures: each is named in the
    // save dialog and written into the folder; one named without an extension is written
    // as typed but not listed; the list then selects the last one saved. The preview
    // stays, and the pictures' memory all goes back.
    void scanIntoTheLibrary()
    {
        Library lib;
        BoxScript boxes;
        const std::size_t blocks = images::liveGlobalBlocks();
        ScriptedTwain twain;
        twain.queueImages(2, 16, 8, 8);
        QStringList names{QStringLiteral("Scan2"), QStringLiteral("Scan1.bmp")};
        QStringList asked;
        DLGIMAGES *running = nullptr;
        const platform::ScopedHook dialog(images::scanFileDialogHook(), [&](QWidget *owner) {
            asked << owner->objectName();
            // The user tries to close the library meanwhile: refused, the scan goes on.
            QTest::keyClick(running, Qt::Key_Escape);
            running->close();
            return lib.folder + names.takeFirst();
        });
        DLGIMAGES d;
        running = &d;
        showDialog(d);
        choose(d, QStringLiteral("Fern.tif"));
        QVERIFY(d.PUSHBUTTON4->isEnabled());
        d.PUSHBUTTON4->click();
        QCOMPARE(asked, (QStringList{"DLGIMAGES", "DLGIMAGES"}));
        QVERIFY2(boxes.boxes.empty(), qPrintable(boxes.captions().join(u',')));
        QCOMPARE(images::liveGlobalBlocks(), blocks);
        QVERIFY(!images::scanRunning());
        for (const QString &name : {QStringLiteral("Scan1.bmp"), QStringLiteral("Scan2")}) {
            const QImage back(lib.folder + name, "BMP");
            QCOMPARE(back.size(), QSize(16, 8));
            QVERIFY(back.isGrayscale());
        }
        QStringList listed = kAll;
        listed.insert(listed.indexOf(QStringLiteral("Rose.bmp")) + 1, QStringLiteral("Scan1.bmp"));
        QCOMPARE(items(d), listed);
        QCOMPARE(d.selectedName(), QStringLiteral("Scan1.bmp"));
        QCOMPARE(d.CFILE, QStringLiteral("Scan1.bmp"));
        QCOMPARE(previewed(d), QStringLiteral("Fern.tif"));
        QVERIFY(d.isEnabled());
        QVERIFY(d.isVisible());
        // Once the scan is over, the dialog closes as ever.
        QTest::keyClick(&d, Qt::Key_Escape);
        QVERIFY(!d.isVisible());
    }

    // The save dialog cancelled: the picture is dropped, nothing is written, and the list
    // selects the picture last previewed.
    void scanCancelled()
    {
        Library lib;
        BoxScript boxes;
        const std::size_t blocks = images::liveGlobalBlocks();
        ScriptedTwain twain;
        twain.queueImages(1);
        const platform::ScopedHook dialog(images::scanFileDialogHook(), [](QWidget *) { return QString(); });
        const QStringList before = QDir(lib.folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        DLGIMAGES d;
        showDialog(d);
        choose(d, QStringLiteral("Iris.PCX"));
        QTest::mouseClick(d.CHECKBOX1, Qt::LeftButton); // the selection moves to the first item
        d.PUSHBUTTON4->click();
        QCOMPARE(images::liveGlobalBlocks(), blocks);
        QCOMPARE(QDir(lib.folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
        QCOMPARE(d.selectedName(), QStringLiteral("Iris.PCX"));
        QVERIFY(boxes.boxes.empty());
    }

    // A scanner that fails: the error box, owned by the dialog, and nothing written.
    void scanFails()
    {
        Library lib;
        BoxScript boxes;
        ScriptedTwain twain;
        twain.queueImages(1);
        twain.answer(images::twain::DG_CONTROL, images::twain::DAT_IDENTITY, images::twain::MSG_OPENDS,
                     images::twain::TWRC_FAILURE, -1);
        int asked = 0;
        const platform::ScopedHook dialog(images::scanFileDialogHook(), [&](QWidget *) {
            ++asked;
            return QString();
        });
        DLGIMAGES d;
        showDialog(d);
        d.PUSHBUTTON4->click();
        QCOMPARE(boxes.texts(QStringLiteral("Error")), QStringList{QStringLiteral("Unable to open Datasource")});
        QCOMPARE(boxes.boxes.front().owner, &d);
        QCOMPARE(asked, 0);
        QCOMPARE(items(d), kAll);
    }

    // SANE there but no scanner: the error says so on a line of its own, and what to do.
    void scanWithoutAScanner()
    {
        WITH_SANE_SETTINGS({{QStringLiteral("dll.conf"), QString()}});
        Library lib;
        BoxScript boxes;
        DLGIMAGES d;
        QVERIFY(d.PUSHBUTTON4->isEnabled());
        d.PUSHBUTTON4->click();
        QCOMPARE(boxes.texts(QStringLiteral("Error")),
                 QStringList{QStringLiteral("Unable to open Datasource\n\nNo scanner was found. Check that the scanner is "
                                            "connected and switched on (and that its driver is installed), then try again.")});
        QCOMPARE(d.OTWAIN->STATE(), uint32_t(images::KIVTWAIN::SOURCE_MANAGER_LOADED));
        QCOMPARE(items(d), kAll);
    }

    // No source manager on the machine: nothing to scan with, the button says so.
    void scanButtonWithoutSourceManager()
    {
        struct Missing : images::twain::SourceManagerLibrary
        {
            QString path() const override { return QStringLiteral("/nowhere/TWAIN_32.DLL"); }
            bool exists() const override { return false; }
            bool load() override { return false; }
            images::twain::DSMENTRYPROC entry() override { return nullptr; }
            void unload() override {}
        };
        const platform::ScopedHook missing(images::twain::sourceManagerLibraryHook(),
                                           [] { return std::unique_ptr<images::twain::SourceManagerLibrary>(new Missing); });
        Library lib(false);
        BoxScript boxes;
        DLGIMAGES d;
        QVERIFY(!d.OTWAIN->ISTWAINAVAILABLE());
        QVERIFY(!d.PUSHBUTTON4->isEnabled());
        QVERIFY(boxes.boxes.empty());
    }

    void noSelectionMode()
    {
        Library lib;
        DLGIMAGES d;
        d.SETNOSEL(false);
        QVERIFY(d.PUSHBUTTON1->isEnabled());
        d.SETNOSEL(true);
        QVERIFY(d.LNOSEL);
        QVERIFY(!d.PUSHBUTTON1->isEnabled());
        d.SETNOSEL(false);
        QVERIFY(!d.LNOSEL);
        QVERIFY(!d.PUSHBUTTON1->isEnabled());
    }

    // Cancel, Escape, Enter in the list and the window's close each end the dialog.
    void closing()
    {
        Library lib;
        BoxScript boxes;
        RenameScript rename;
        for (int how = 0; how < 4; ++how) {
            DLGIMAGES d;
            int notices = 0;
            d.setDestroyNotice([&] { ++notices; });
            const int result = runModal(d, [&] {
                if (how == 0)
                    d.PUSHBUTTON3->click();
                else if (how == 1)
                    QTest::keyClick(&d, Qt::Key_Escape);
                else if (how == 2)
                    QTest::keyClick(d.LISTBOX1, Qt::Key_Return);
                else
                    d.close();
            });
            QCOMPARE(result, 0);
            QCOMPARE(notices, 0);
            d.DESTROY();
            d.DESTROY();
            QCOMPARE(notices, 1);
        }
        QCOMPARE(QDir(lib.folder).entryList(QDir::Files | QDir::NoSymLinks).size(), 8);
        QCOMPARE(rename.shown, 0);
        QVERIFY(boxes.boxes.empty());
    }
};

QTEST_MAIN(TestDlgImages)
#include "test_dlgimages.moc"
