// Scanned pictures reaching the card: the scanner's callbacks on a real editor over
// real tables, real picture blocks, the image folder on disk (a read-only or full disk,
// a link in the picture's place), the save question when the card closes, and a card
// with a scanned picture saved, opened again and printed to PDF.
#include "platform/gui/ModalDialog.h"
#include "support_card.h"
#include "support_disk.h"
#include "support_editor.h"
#include "support_images.h"
#include "support_opened.h"
#include "support_pdf.h"
#include "support_shipped.h"
#include "support_twain.h"

#include "printing/PrinterSettings.h"
#include "printing/PrintDialogs.h"
#include "printing/PrintJob.h"
#include "images/DlgImages.h"
#include "images/Kivtwain.h"
#include "images/ScanSave.h"
#include "images/twain/GlobalMemory.h"
#include "images/twain/SaneSourceManager.h"
#include "objects/AControl.h"
#include "objects/KivPaintLib.h"
#include "objects/TControl.h"
#include "platform/runtime/Files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPageSize>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QtTest>

#include <cstdlib>
#include <cstring>
#include <deque>

using namespace testsupport;
using editor::VELLORAS;

namespace {

constexpr QRgb kRed = 0xFFFF0000;
constexpr QRgb kBlue = 0xFF0000FF;

// A scanned picture as the scanner hands it over: a packed DIB, bottom-up rows padded
// to four bytes, 24 bits a pixel, or 8 with a grey palette.
images::HGLOBAL dibOf(const QImage &picture, int bits = 24)
{
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB888);
    const int w = rgb.width(), h = rgb.height();
    const int stride = ((w * bits / 8) + 3) / 4 * 4;
    const int palette = bits == 8 ? 256 * 4 : 0;
    images::HGLOBAL block = images::globalAlloc(40 + palette + std::size_t(stride) * h);
    auto *p = static_cast<unsigned char *>(images::globalLock(block));
    const auto put32 = [](unsigned char *at, uint32_t v) { std::memcpy(at, &v, 4); };
    put32(p, 40);
    put32(p + 4, uint32_t(w));
    put32(p + 8, uint32_t(h));
    p[12] = 1;
    p[14] = uint8_t(bits);
    put32(p + 20, uint32_t(stride * h));
    put32(p + 24, 2835);
    put32(p + 28, 2835);
    unsigned char *pixels = p + 40 + palette;
    for (int i = 0; bits == 8 && i < 256; ++i)
        p[40 + i * 4] = p[40 + i * 4 + 1] = p[40 + i * 4 + 2] = uint8_t(i);
    for (int y = 0; y < h; ++y) {
        unsigned char *row = pixels + std::size_t(h - 1 - y) * stride;
        for (int x = 0; x < w; ++x) {
            const QRgb c = rgb.pixel(x, y);
            if (bits == 8) {
                row[x] = uint8_t(qGray(c));
            } else {
                row[x * 3] = uint8_t(qBlue(c));
                row[x * 3 + 1] = uint8_t(qGreen(c));
                row[x * 3 + 2] = uint8_t(qRed(c));
            }
        }
    }
    images::globalUnlock(block);
    return block;
}

quintptr handed(images::HGLOBAL block) { return reinterpret_cast<quintptr>(block); }

// Red on the left half, blue on the right: which way round a picture lies shows.
QImage halves(int w, int h)
{
    QImage picture(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            picture.setPixel(x, y, x < w / 2 ? kRed : kBlue);
    return picture;
}

// The user in the save dialog: each scan gets the next path of the list (empty:
// Cancel); what the dialog was shown over is kept, and what runs while it is open.
struct SaveAs
{
    std::deque<QString> paths;
    int asked = 0;
    QList<QWidget *> owners;
    std::function<void()> meanwhile;
    platform::ScopedHook<images::ScanFileDialog> hook{images::scanFileDialogHook(), [this](QWidget *owner) {
                                                          ++asked;
                                                          owners << owner;
                                                          if (meanwhile)
                                                              meanwhile();
                                                          if (paths.empty())
                                                              return QString();
                                                          const QString p = paths.front();
                                                          paths.pop_front();
                                                          return p;
                                                      }};
};

// Every card of these tests (PC01, 240 x 408): a plain picture in slot 1, a frame in
// slot 2, a rich-text field in slot 3.
struct ScanCard
{
    EditorFolder folder;
    QString old;
    QString assets;
    ScanCard()
    {
        assets = folder.sub(QStringLiteral("assets"));
        old = writePicture(folder.path(QStringLiteral("assets/old.bmp")), solidPicture(20, 20, qRgb(0, 150, 0)));
        addLayout(QStringLiteral("PC01"), QStringLiteral("Scans"), QStringLiteral("2024010110:00:00"),
                  {{1, imageDescriptor(20, 200, 120, 120, QLatin1Char('O')), old},
                   {2, frameDescriptor(150, 20, 60, 60), old},
                   {3, richDescriptor(20, 40, 100, 60), richText(QStringLiteral("In memory"))}});
    }
};

objects::ACONTROL *pictureOf(VELLORAS &e) { return dynamic_cast<objects::ACONTROL *>(e.ALAYOUT()[1].control()); }

// The card open in select mode (a loaded card opens in preview, where no object is on
// offer), its plain picture selected.
struct OpenedScans : OpenedEditor
{
    OpenedScans() : OpenedEditor(QStringLiteral("PC01"), QStringLiteral("Scans"), OpenMode::Select)
    {
        if (e)
            selectObject(*e, pictureOf(*e));
    }
};

// The card open in an editor, its boxes answered (the editor goes first).
struct Opened
{
    ScanCard c;
    OpenedScans card;
    BoxScript &boxes = card.boxes;
    VELLORAS *e = card.e;
};

// The files of the image folder but the one the card starts with.
QStringList scanned(const ScanCard &c)
{
    QStringList files = QDir(c.assets).entryList(QDir::Files | QDir::Hidden | QDir::System);
    files.removeAll(QStringLiteral("old.bmp"));
    return files;
}

// The first bytes of a file.
QByteArray headOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.read(2) : QByteArray();
}

} // namespace

class TestScan : public QObject
{
    Q_OBJECT

private slots:
    // A scanned picture goes into the image folder under the name chosen (only the
    // name: the folder the user looked in is not used, and no extension is added), and
    // becomes the picture of the selected image object. The layout is changed, the
    // selection and the mode stay, the picture's memory goes back.
    void scannedPictureTaken_data()
    {
        QTest::addColumn<QString>("chosen"); // relative to the data folder
        QTest::addColumn<QString>("written");
        QTest::addColumn<int>("bits");
        QTest::addColumn<bool>("noImageFolder"); // a new data folder's first scan makes it
        QTest::newRow("in the image folder") << "assets/Rose.bmp"
                                             << "Rose.bmp" << 24 << false;
        QTest::newRow("no extension: as typed") << "assets/Dove"
                                                << "Dove" << 24 << false;
        QTest::newRow("another folder") << "elsewhere/Lily.BMP"
                                        << "Lily.BMP" << 24 << false;
        QTest::newRow("name trimmed") << "elsewhere/ Candle .bmp"
                                      << "Candle.bmp" << 24 << false;
        QTest::newRow("grey scan") << "assets/grey.bmp"
                                   << "grey.bmp" << 8 << false;
        QTest::newRow("no image folder yet") << "elsewhere/First.bmp"
                                             << "First.bmp" << 24 << true;
    }
    void scannedPictureTaken()
    {
        QFETCH(QString, chosen);
        QFETCH(QString, written);
        QFETCH(int, bits);
        QFETCH(bool, noImageFolder);
        ScanCard c;
        QDir().mkpath(c.folder.path(QStringLiteral("elsewhere")));
        OpenedScans opened;
        VELLORAS *e = opened.e;
        QVERIFY(e);
        objects::ACONTROL *picture = pictureOf(*e);
        QVERIFY(picture);
        if (noImageFolder)
            QVERIFY(QDir(c.assets).removeRecursively());
        const std::size_t live = images::liveGlobalBlocks();

        SaveAs save;
        save.paths = {c.folder.path(chosen)};
        images::HGLOBAL block = dibOf(halves(64, 48), bits);
        const std::size_t size = images::globalSize(block);
        e->ONTWAINDIBACQUIRE(handed(block));

        QCOMPARE(save.asked, 1);
        QCOMPARE(save.owners.value(0), static_cast<QWidget *>(e));
        QVERIFY2(opened.boxes.boxes.empty(), qPrintable(opened.boxes.captions().join(u',')));
        QCOMPARE(images::liveGlobalBlocks(), live);
        QCOMPARE(scanned(c), QStringList{written});
        QCOMPARE(QFileInfo(c.assets + written).size(), qint64(14 + size));
        QCOMPARE(headOf(c.assets + written), QByteArray("BM"));
        QCOMPARE(QDir(c.folder.path(QStringLiteral("elsewhere"))).entryList(QDir::Files), QStringList());
        QCOMPARE(platform::resolvePath(picture->content()), c.assets + written);
        QCOMPARE(picture->IMAGE()->WIDTH(), 64);
        QCOMPARE(picture->IMAGE()->HEIGHT(), 48);
        const QImage shown = picture->IMAGE()->HANDLE();
        QCOMPARE(qRed(shown.pixel(5, 5)), bits == 8 ? qGray(kRed) : 255);
        QCOMPARE(qBlue(shown.pixel(60, 40)), bits == 8 ? qGray(kBlue) : 255);
        QVERIFY(e->LCHANGE());
        QCOMPARE(e->OSELEDIT().get(), static_cast<objects::ObjectControl *>(picture));
        QCOMPARE(e->NMODE(), editor::EditorMode::Select);
    }

    // "Scan new image" through the scanner: every picture of the scan is named, written
    // and taken in turn (the last one stays); the editor is disabled while the scan
    // runs, may not close meanwhile, and is as it was afterwards, its selection and mode
    // kept. A cancelled save dialog leaves the object as it was.
    void scanningThroughTheScanner_data()
    {
        QTest::addColumn<QStringList>("names"); // one a picture; empty: cancelled
        QTest::addColumn<QString>("kept");      // the object's picture at the end; empty: the old one
        QTest::newRow("one picture") << QStringList{QStringLiteral("one.bmp")} << "one.bmp";
        QTest::newRow("three from the feeder")
            << QStringList{QStringLiteral("a.bmp"), QStringLiteral("b.bmp"), QStringLiteral("c.bmp")} << "c.bmp";
        QTest::newRow("second of two cancelled") << QStringList{QStringLiteral("a.bmp"), QString()} << "a.bmp";
        QTest::newRow("cancelled") << QStringList{QString()} << "";
    }
    void scanningThroughTheScanner()
    {
        QFETCH(QStringList, names);
        QFETCH(QString, kept);
        const std::size_t live = images::liveGlobalBlocks();
        testsupport::ScriptedTwain twain;
        for (int i = 0; i < names.size(); ++i)
            twain.queueImages(1, 30 + 10 * i, 20);
        Opened o;
        QVERIFY(o.e);
        VELLORAS *e = o.e;
        SaveAs save;
        for (const QString &name : names)
            save.paths.push_back(name.isEmpty() ? QString() : o.c.folder.path(QStringLiteral("elsewhere/") + name));
        struct During
        {
            bool running = false, scanning = false, enabled = true, closed = true;
        };
        std::vector<During> during;
        save.meanwhile = [&] {
            During d;
            d.running = images::scanRunning();
            d.scanning = e->scanning();
            d.enabled = e->isEnabled();
            d.closed = e->close();
            during.push_back(d);
        };
        e->SCANNEW();

        QCOMPARE(save.asked, int(names.size()));
        for (const During &d : during) {
            QVERIFY(d.running);
            QVERIFY(d.scanning);
            QVERIFY(!d.enabled);
            QVERIFY(!d.closed);
        }
        QVERIFY2(o.boxes.boxes.empty(), qPrintable(o.boxes.captions().join(u',')));
        QCOMPARE(images::liveGlobalBlocks(), live);
        QStringList written = names;
        written.removeAll(QString());
        QCOMPARE(scanned(o.c), written);
        const QString expected = kept.isEmpty() ? o.c.old : o.c.assets + kept;
        QCOMPARE(platform::resolvePath(pictureOf(*e)->content()), expected);
        QCOMPARE(e->LCHANGE(), !kept.isEmpty());
        QVERIFY(!images::scanRunning());
        QVERIFY(!e->scanning());
        QVERIFY(e->isEnabled());
        QVERIFY(e->isVisible());
        QCOMPARE(e->OSELEDIT().get(), static_cast<objects::ObjectControl *>(pictureOf(*e)));
        QCOMPARE(e->NMODE(), editor::EditorMode::Select);
        QCOMPARE(e->scanner()->STATE(), uint32_t(images::KIVTWAIN::PRE_SESSION));
    }

    // One scan at a time in the whole program, over SANE's test devices: while the card
    // scans, the image library's "S&can new image" starts nothing, and while the library
    // scans, the card's "Scan new image" starts nothing; the scan that runs goes on and
    // ends as ever, and no second acquisition fails on the busy scanner.
    void oneScanAtATime_data()
    {
        QTest::addColumn<bool>("libraryFirst");
        QTest::newRow("card first") << false;
        QTest::newRow("library first") << true;
    }
    void oneScanAtATime()
    {
        QFETCH(bool, libraryFirst);
        Opened o;
        QVERIFY(o.e);
        VELLORAS *e = o.e;
        images::DLGIMAGES library;
        library.show();
        QVERIFY(library.PUSHBUTTON4->isEnabled());
        const uint32_t libraryState = library.OTWAIN->STATE();
        QWidget *first = nullptr;
        bool tried = false, secondShown = true;
        // Once the first scan's dialog shows, the other window's scan command, then Close.
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            QWidget *window = images::twain::saneSourceWindow();
            if (!window || tried)
                return;
            tried = true;
            first = window;
            if (libraryFirst)
                e->SCANNEW();
            else
                library.PUSHBUTTON4->click();
            secondShown = images::twain::saneSourceWindow() != first;
            if (auto *close = first->findChild<QPushButton *>(QStringLiteral("closeButton")))
                close->click();
        });
        poll.start(20);
        if (libraryFirst)
            library.PUSHBUTTON4->click();
        else
            e->SCANNEW();
        QVERIFY(tried);
        QVERIFY(!secondShown);
        QVERIFY2(o.boxes.boxes.empty(),
                 qPrintable(o.boxes.captions().join(u',') + QStringLiteral(": ") + o.boxes.texts(QStringLiteral("Error")).join(u',')));
        QCOMPARE(library.OTWAIN->STATE(), libraryState);
        QCOMPARE(e->scanner()->STATE(), uint32_t(images::KIVTWAIN::PRE_SESSION));
        QVERIFY(!images::scanRunning());
        QVERIFY(e->isEnabled());
        QVERIFY(library.isEnabled());
        QVERIFY(!images::twain::saneSourceWindow());
    }

    // Without a selected plain image object the scanner is not even asked; without a
    // source manager the scan fails with its error box and the card stays as it was.
    void scanThatCannotStart_data()
    {
        QTest::addColumn<int>("slot"); // selected: 0 nothing
        QTest::addColumn<bool>("managerThere");
        QTest::addColumn<QStringList>("boxes");
        QTest::newRow("frame selected") << 2 << true << QStringList();
        QTest::newRow("text selected") << 3 << true << QStringList();
        QTest::newRow("nothing selected") << 0 << true << QStringList();
        QTest::newRow("no source manager") << 1 << false << QStringList{QStringLiteral("Unable to load or open Source Manager")};
    }
    void scanThatCannotStart()
    {
        QFETCH(int, slot);
        QFETCH(bool, managerThere);
        QFETCH(QStringList, boxes);
        testsupport::ScriptedTwain twain(managerThere ? testsupport::ScriptedTwain::Library::Present
                                                      : testsupport::ScriptedTwain::Library::Missing);
        twain.queueImages(1);
        Opened o;
        QVERIFY(o.e);
        if (slot) {
            QVERIFY(selectObject(*o.e, o.e->ALAYOUT()[slot].control()));
        } else {
            o.e->__RELOAD(); // the controls made again: the selected one is gone
            QVERIFY(!o.e->OSELEDIT());
        }
        SaveAs save;
        save.paths = {o.c.folder.path(QStringLiteral("assets/new.bmp"))};
        o.e->SCANNEW();
        QCOMPARE(save.asked, 0);
        QStringList shown;
        for (const platform::MessageBoxRequest &r : o.boxes.boxes)
            shown << r.caption + QLatin1Char(':') + r.text;
        for (QString &b : boxes)
            b.prepend(QStringLiteral("Error:"));
        QCOMPARE(shown, boxes);
        if (managerThere)
            QCOMPARE(twain.loads(), 0);
        QVERIFY(twain.calls().empty());
        QVERIFY(scanned(o.c).isEmpty());
        QCOMPARE(pictureOf(*o.e)->content(), o.c.old);
        QVERIFY(!o.e->LCHANGE());
        QVERIFY(o.e->isEnabled());
    }

    // A source manager with no scanner: the error box says so on a line of its own.
    void scanWithoutAScanner()
    {
        testsupport::ScriptedTwain twain;
        twain.setSources({});
        Opened o;
        QVERIFY(o.e);
        SaveAs save;
        o.e->SCANNEW();
        QCOMPARE(save.asked, 0);
        QCOMPARE(o.boxes.texts(QStringLiteral("Error")),
                 QStringList{QStringLiteral("Unable to open Datasource\n\nNo scanner was found. Check that the scanner is "
                                            "connected and switched on (and that its driver is installed), then try again.")});
        QCOMPARE(o.e->scanner()->STATE(), uint32_t(images::KIVTWAIN::PRE_SESSION));
        QVERIFY(o.e->isEnabled());
    }

    // Only a plain image object on the card takes a scan: with a frame, a text field or
    // nothing selected "Scan new image" does nothing at all, and a picture delivered
    // anyway stays in the image folder without touching the card.
    void onlyAPlainImageTakesAScan_data()
    {
        QTest::addColumn<int>("slot"); // 0: nothing selected
        QTest::addColumn<bool>("preview");
        QTest::newRow("frame") << 2 << false;
        QTest::newRow("rich text") << 3 << false;
        QTest::newRow("nothing") << 0 << false;
        // Preview shows the card as printed, with no object on offer.
        QTest::newRow("picture in preview") << 1 << true;
    }
    void onlyAPlainImageTakesAScan()
    {
        QFETCH(int, slot);
        QFETCH(bool, preview);
        ScanCard c;
        OpenedEditor opened(QStringLiteral("PC01"), QStringLiteral("Scans"));
        VELLORAS *e = opened.e;
        QVERIFY(e);
        if (!preview)
            e->EDITLAYOUT();
        if (slot)
            QVERIFY(selectObject(*e, e->ALAYOUT()[slot].control()));
        SaveAs save;
        save.paths = {c.folder.path(QStringLiteral("assets/new.bmp"))};
        e->SCANNEW();
        QCOMPARE(save.asked, 0);
        QVERIFY(opened.boxes.boxes.empty());
        QVERIFY(!e->scanning());

        const QString before2 = e->ALAYOUT()[2].control()->content();
        images::HGLOBAL block = dibOf(halves(8, 8));
        const std::size_t live = images::liveGlobalBlocks();
        e->ONTWAINDIBACQUIRE(handed(block));
        QCOMPARE(images::liveGlobalBlocks(), live - 1);
        QCOMPARE(scanned(c), QStringList{QStringLiteral("new.bmp")});
        QCOMPARE(e->ALAYOUT()[1].control()->content(), c.old);
        QCOMPARE(e->ALAYOUT()[2].control()->content(), before2);
        QVERIFY(!e->LCHANGE());
    }

    // An image object that left the card (a deleted object whose control lingers) is
    // nothing to scan into.
    void objectNoLongerOnTheCard()
    {
        Opened o;
        QVERIFY(o.e);
        BoxScript &boxes = o.boxes;
        VELLORAS *e = o.e;
        auto *stray = new objects::ACONTROL(e->canvas(), 4199, QRect(0, 0, 20, 20));
        stray->show();
        QVERIFY(selectObject(*e, stray));
        SaveAs save;
        e->SCANNEW();
        QCOMPARE(save.asked, 0);
        QVERIFY(boxes.boxes.empty());
    }

    // The save dialog cancelled: nothing is written, the object keeps its picture, the
    // memory goes back.
    void cancelledSaveDialog()
    {
        Opened o;
        QVERIFY(o.e);
        ScanCard &c = o.c;
        BoxScript &boxes = o.boxes;
        VELLORAS *e = o.e;
        const std::size_t live = images::liveGlobalBlocks();
        SaveAs save; // no path: Cancel
        e->ONTWAINDIBACQUIRE(handed(dibOf(halves(8, 8))));
        QCOMPARE(save.asked, 1);
        QCOMPARE(images::liveGlobalBlocks(), live);
        QVERIFY(scanned(c).isEmpty());
        QCOMPARE(pictureOf(*e)->content(), c.old);
        QVERIFY(!e->LCHANGE());
        QVERIFY(boxes.boxes.empty());
    }

    // Several pictures of one scan: the dialog for each, each written, and each in turn
    // the object's picture; the last one stays.
    void severalPicturesOfOneScan()
    {
        Opened o;
        QVERIFY(o.e);
        ScanCard &c = o.c;
        BoxScript &boxes = o.boxes;
        VELLORAS *e = o.e;
        SaveAs save;
        save.paths = {c.folder.path(QStringLiteral("assets/p1.bmp")), c.folder.path(QStringLiteral("assets/p2.bmp")),
                      c.folder.path(QStringLiteral("assets/p3.bmp"))};
        const std::size_t live = images::liveGlobalBlocks();
        for (int width : {10, 20, 30})
            e->ONTWAINDIBACQUIRE(handed(dibOf(halves(width, 12))));
        QCOMPARE(save.asked, 3);
        QVERIFY(boxes.boxes.empty());
        QCOMPARE(images::liveGlobalBlocks(), live);
        QCOMPARE(scanned(c), (QStringList{QStringLiteral("p1.bmp"), QStringLiteral("p2.bmp"), QStringLiteral("p3.bmp")}));
        QCOMPARE(platform::resolvePath(pictureOf(*e)->content()), c.assets + QStringLiteral("p3.bmp"));
        QCOMPARE(pictureOf(*e)->IMAGE()->WIDTH(), 30);
    }

    // A picture that cannot be written whole is none: the user is told, the object keeps
    // its picture, no part of a file stays behind, the memory goes back.
    void pictureNotWritten_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("why"); // what the message says of the cause
        QTest::newRow("read-only disk") << "readonly" << "the folder is read-only";
        QTest::newRow("full disk") << "full" << "the disk is full";
        QTest::newRow("a link in its place") << "link" << "is a link to another file";
        QTest::newRow("image folder cannot be made") << "nofolder" << "";
    }
    void pictureNotWritten()
    {
        QFETCH(QString, how);
        QFETCH(QString, why);
        ScanCard c;
        std::optional<SmallDisk> disk;
        if (how == u"readonly" || how == u"full") {
            // The image folder on a small disk of its own (the card's picture lies in it).
            const QByteArray old = [&] {
                QFile f(c.old);
                return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
            }();
            QVERIFY(QFile::remove(c.old));
            disk.emplace(256, c.assets);
            REQUIRE_SMALL_DISK(*disk);
            writeFile(c.old, old);
        }
        const QString outside = c.folder.path(QStringLiteral("precious.txt"));
        writeFile(outside, "keep me");
        OpenedScans opened;
        VELLORAS *e = opened.e;
        QVERIFY(e);
        if (how == u"readonly")
            disk->setReadOnly(true);
        else if (how == u"full")
            QVERIFY(disk->fill());
        else if (how == u"link")
            QVERIFY(QFile::link(outside, c.assets + QStringLiteral("scan.bmp")));
        else if (QDir(c.assets).removeRecursively()) // a file where the folder would be made
            writeFile(QDir::cleanPath(c.assets), "not a folder");

        SaveAs save;
        save.paths = {c.folder.path(QStringLiteral("elsewhere/scan.bmp"))};
        const std::size_t live = images::liveGlobalBlocks();
        e->ONTWAINDIBACQUIRE(handed(dibOf(halves(200, 200))));
        QCOMPARE(images::liveGlobalBlocks(), live);
        QCOMPARE(opened.boxes.captions(), QStringList{QStringLiteral("Error")});
        QVERIFY2(opened.boxes.boxes[0].text.startsWith(QStringLiteral("Error creating file\n")), qPrintable(opened.boxes.boxes[0].text));
        QVERIFY2(opened.boxes.boxes[0].text.contains(why), qPrintable(opened.boxes.boxes[0].text));
        QCOMPARE(opened.boxes.boxes[0].owner, static_cast<QWidget *>(e));
        QCOMPARE(pictureOf(*e)->content(), c.old);
        QVERIFY(!e->LCHANGE());
        if (disk)
            disk->unfill();
        if (how == u"link") {
            QVERIFY(QFileInfo(c.assets + QStringLiteral("scan.bmp")).isSymLink());
            QFile f(outside);
            QVERIFY(f.open(QIODevice::ReadOnly));
            QCOMPARE(f.readAll(), QByteArray("keep me"));
        } else if (how != u"nofolder") {
            QVERIFY(scanned(c).filter(QStringLiteral("scan")).isEmpty());
            QCOMPARE(scanned(c).filter(platform::copyTempPrefix()), QStringList());
        }
    }

    // A picture of the image folder is replaced only when the user says so: the dialog
    // asked only if the user chose it there under its own name.
    void replacingALibraryPicture_data()
    {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<int>("reply"); // to the question; 0: none asked
        QTest::addColumn<bool>("replaced");
        QTest::newRow("chosen in the image folder: the dialog asked") << "assets/old.bmp" << 0 << true;
        QTest::newRow("chosen elsewhere, replace") << "elsewhere/old.bmp" << int(platform::BOXREPLYYES) << true;
        QTest::newRow("chosen elsewhere, keep") << "elsewhere/old.bmp" << int(platform::BOXREPLYNO) << false;
        QTest::newRow("other letter case, keep") << "assets/OLD.BMP" << int(platform::BOXREPLYNO) << false;
    }
    void replacingALibraryPicture()
    {
        QFETCH(QString, chosen);
        QFETCH(int, reply);
        QFETCH(bool, replaced);
        Opened o;
        QVERIFY(o.e);
        ScanCard &c = o.c;
        BoxScript &boxes = o.boxes;
        VELLORAS *e = o.e;
        if (reply)
            boxes.answer(QStringLiteral("Save scanned image as .BMP file"), {reply});
        SaveAs save;
        save.paths = {c.folder.path(chosen)};
        e->ONTWAINDIBACQUIRE(handed(dibOf(halves(30, 30))));
        QCOMPARE(boxes.count(QStringLiteral("Save scanned image as .BMP file")), reply ? 1 : 0);
        QCOMPARE(QFileInfo(c.old).size() == 14 + 40 + 30 * 92, replaced);
        QCOMPARE(scanned(c), QStringList());
        QCOMPARE(pictureOf(*e)->IMAGE()->WIDTH(), replaced ? 30 : 20);
        QCOMPARE(e->LCHANGE(), replaced);
    }

    // The scanner's failures, each in an error box over the editor; nothing else changes.
    void scannerErrors_data()
    {
        QTest::addColumn<uint>("code");
        QTest::addColumn<QString>("text");
        QTest::newRow("0") << 0u << "Unable to load or open Source Manager";
        QTest::newRow("1") << 1u << "Unable to open Datasource";
        QTest::newRow("2") << 2u << "Unable to enable Datasource";
        QTest::newRow("3") << 3u << "Capability set outside state 4 (SOURCE_OPEN)";
        QTest::newRow("4") << 4u << "!! Unknown Error !!";
        QTest::newRow("5") << 5u << "Capability set failed";
        QTest::newRow("100") << 100u << "Cannot allocate memory in SetCapOneValue";
        QTest::newRow("101") << 101u << "Error Locking bitmap into memory";
        QTest::newRow("102") << 102u << "Error creating file";
        QTest::newRow("103") << 103u << "!! Unknown Error !!";
    }
    void scannerErrors()
    {
        QFETCH(uint, code);
        QFETCH(QString, text);
        Opened o;
        QVERIFY(o.e);
        ScanCard &c = o.c;
        BoxScript &boxes = o.boxes;
        VELLORAS *e = o.e;
        QVERIFY(QMetaObject::invokeMethod(e, "ONTWAINERROR", Q_ARG(uint, code)));
        QCOMPARE(boxes.boxes.size(), std::size_t(1));
        QCOMPARE(boxes.boxes[0].caption, QStringLiteral("Error"));
        QCOMPARE(boxes.boxes[0].text, text);
        QCOMPARE(boxes.boxes[0].owner, static_cast<QWidget *>(e));
        QCOMPARE(boxes.boxes[0].type, uint32_t(platform::MB_OK | platform::MB_ICONSTOP));
        QVERIFY(!e->LCHANGE());
        QCOMPARE(pictureOf(*e)->content(), c.old);
    }

    // After a scan the card has changed: closing it asks to save.
    void closingAfterAScanAsksToSave()
    {
        ScanCard c;
        OpenedScans opened;
        opened.boxes.answer(QStringLiteral("Changes to Prayer Cards"), {platform::BOXREPLYNO});
        QPointer<VELLORAS> e = opened.e;
        QVERIFY(e);
        SaveAs save;
        save.paths = {c.folder.path(QStringLiteral("assets/scan.bmp"))};
        QVERIFY(QMetaObject::invokeMethod(e, "ONTWAINDIBACQUIRE", Q_ARG(quintptr, handed(dibOf(halves(8, 8))))));
        QVERIFY(e->close());
        QCOMPARE(opened.boxes.count(QStringLiteral("Changes to Prayer Cards")), 1);
        // Not saved: the layout keeps its old picture.
        QCOMPARE(readLayout(QStringLiteral("PC01"), QStringLiteral("Scans")).contents.value(0), c.old);
    }
    // A card with a scanned picture, saved and opened again, shows that picture, and
    // prints it where the object lies on the card, the right way round.
    void scannedCardSavedOpenedAndPrinted()
    {
        if (findTool("pdfinfo").isEmpty() || findTool("pdftoppm").isEmpty())
            QSKIP("poppler-utils are not installed");
        ShippedFolder folder; // PC03: a card of 480 x 408 pixels, printed 5 x 4.25 inches
        const QString grey = writePicture(folder.dir.filePath(QStringLiteral("grey.bmp")), solidPicture(4, 4, 0xFF808080));
        addLayout(QStringLiteral("PC03"), QStringLiteral("Blank"), QStringLiteral("2024010110:00:00"),
                  {{1, imageDescriptor(40, 200, 160, 120, QLatin1Char('O')), grey},
                   {2, imageDescriptor(0, 0, 480, 408, QLatin1Char('B')), grey}});
        DialogScript dialogs;
        dialogs.saveNames = {QStringLiteral("Scanned")};
        OpenedEditor opened;
        QPointer<VELLORAS> e = opened.open(QStringLiteral("PC03"), QStringLiteral("Blank"), OpenMode::Select);
        QVERIFY(e);
        QVERIFY(selectObject(*e, e->ALAYOUT()[1].control()));
        {
            SaveAs save;
            save.paths = {folder.dir.filePath(QStringLiteral("assets/Scanned.bmp"))};
            e->ONTWAINDIBACQUIRE(handed(dibOf(halves(80, 60))));
        }
        QVERIFY(e->SAVE());
        QVERIFY(e->close());
        QVERIFY(QTest::qWaitFor([&] { return e.isNull(); }));

        VELLORAS *again = opened.open(QStringLiteral("PC03"), QStringLiteral("Scanned"));
        QVERIFY(again);
        auto *picture = dynamic_cast<objects::ACONTROL *>(again->ALAYOUT()[1].control());
        QVERIFY(picture);
        QCOMPARE(platform::resolvePath(picture->content()), folder.dir.filePath(QStringLiteral("assets/Scanned.bmp")));
        QCOMPARE(picture->IMAGE()->WIDTH(), 80);
        QVERIFY2(opened.boxes.boxes.empty(), qPrintable(opened.boxes.captions().join(u',')));

        const QString pdf = folder.dir.filePath(QStringLiteral("card.pdf"));
        printing::printPreferences() = printing::PrintPreferences();
        platform::ScopedHook<printing::PrintingDeviceSetup> device(printing::printingDeviceHook(), [&pdf](QPrinter &p) {
            p.setOutputFormat(QPrinter::PdfFormat);
            p.setOutputFileName(pdf);
            p.setResolution(300);
            p.setPageSize(QPageSize(QPageSize::Letter));
            p.setPageMargins(QMarginsF(0, 0, 0, 0));
        });
        platform::ScopedHook<platform::gui::DialogDriver> print(platform::gui::dialogDriverHook(), [](QDialog &d) {
            if (auto *dlg = qobject_cast<printing::PCPRINTDLG *>(&d)) {
                dlg->SINGLELINEEDIT1->setText(QStringLiteral("1"));
                dlg->RADIOBUTTON1->setChecked(true);
                dlg->PUSHBUTTON1->click();
            }
        });
        again->PRINTIT();
        QVERIFY2(opened.boxes.boxes.empty(), qPrintable(opened.boxes.captions().join(u',')));
        constexpr int dpi = 100;
        const QImage page = pdfPage(pdf, 1, dpi);
        QVERIFY(!page.isNull());
        // A sheet of four cards (two by two, each 5 x 4.25 inches); the first lies at the
        // top left, where the grey of its background begins.
        const QRect sheet = inkExtent(page);
        QVERIFY2(std::abs(sheet.width() - 10 * dpi) <= 3 && std::abs(sheet.height() - int(8.5 * dpi)) <= 3,
                 qPrintable(QStringLiteral("sheet %1 x %2").arg(sheet.width()).arg(sheet.height())));
        const QRect cardArea(sheet.topLeft(), QSize(5 * dpi, int(4.25 * dpi)));
        // The object's box on the card (x 40, top 408 - 200 - 120, 160 x 120), the picture
        // drawn inside its border; red its left half, blue its right.
        const double sx = cardArea.width() / 480.0, sy = cardArea.height() / 408.0;
        const QRect box(cardArea.left() + int(42 * sx), cardArea.top() + int(88 * sy), int(158 * sx), int(118 * sy));
        const auto extentOf = [&page, &cardArea](auto isColour) {
            QRect r;
            for (int y = cardArea.top(); y <= cardArea.bottom(); ++y)
                for (int x = cardArea.left(); x <= cardArea.right(); ++x)
                    if (isColour(page.pixel(x, y)))
                        r |= QRect(x, y, 1, 1);
            return r;
        };
        const QRect red = extentOf([](QRgb p) { return qRed(p) > 200 && qGreen(p) < 60 && qBlue(p) < 60; });
        const QRect blue = extentOf([](QRgb p) { return qBlue(p) > 200 && qRed(p) < 60 && qGreen(p) < 60; });
        const auto near = [](const QRect &a, const QRect &b) {
            return std::abs(a.left() - b.left()) <= 3 && std::abs(a.top() - b.top()) <= 3 && std::abs(a.right() - b.right()) <= 3
                   && std::abs(a.bottom() - b.bottom()) <= 3;
        };
        const QRect left(box.left(), box.top(), box.width() / 2, box.height());
        const QRect right(box.left() + box.width() / 2, box.top(), box.width() - box.width() / 2, box.height());
        const auto text = [](const QRect &r) { return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()); };
        QVERIFY2(near(red, left), qPrintable(text(red) + QStringLiteral(" expected ") + text(left)));
        QVERIFY2(near(blue, right), qPrintable(text(blue) + QStringLiteral(" expected ") + text(right)));
    }
};

QTEST_MAIN(TestScan)
#include "test_scan.moc"
