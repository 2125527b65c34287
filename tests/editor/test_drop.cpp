// Picture files dropped on the card: real drag and drop events sent to the editor's
// canvas, real picture files (and files that are none, or are gone), in each mode.
#include "support_card.h"
#include "support_editor.h"
#include "support_opened.h"

#include "objects/AControl.h"
#include "objects/MultiRich.h"
#include "objects/TControl.h"

#include <QDragEnterEvent>
#include <QFile>
#include <QMimeData>
#include <QUrl>
#include <QtTest>

using namespace testsupport;
using editor::EditorMode;
using editor::VELLORAS;
using objects::ObjectControl;

namespace {

const QString kInvalid = QStringLiteral("Invalid image file");

// The card of every test (PC01, 240 x 408): a rich-text field in slot 1 lying over the
// top-left corner of the picture in slot 3, a frame in slot 2, the background picture
// in slot 4 and a small picture in slot 5. Points below are card points (bottom-up).
const QPoint kOnTextOverPicture(30, 330);
const QPoint kOnPictureBesideText(100, 290);
const QPoint kOnFrame(150, 40);
const QPoint kOnSmallPicture(20, 20);
const QPoint kOnBackgroundOnly(150, 200);
const QPoint kOnNothing(225, 395);

struct Card
{
    QString old;   // the picture every image object starts with
    QString bmp;   // a picture to drop
    QString jpg;   // another
    QString junk;  // a file that is no picture
    QString gone;  // a file that no longer exists
};

Card makeCard(const EditorFolder &folder)
{
    Card c;
    c.old = writePicture(folder.path(QStringLiteral("old.bmp")), framePicture(20, 20, 3, qRgb(200, 0, 0)));
    c.bmp = writePicture(folder.path(QStringLiteral("drop/lily.bmp")), framePicture(16, 12, 2, qRgb(0, 0, 200)));
    c.jpg = writePicture(folder.path(QStringLiteral("drop/rose.jpg")), solidPicture(30, 10, qRgb(0, 150, 0)));
    c.junk = folder.path(QStringLiteral("drop/notes.jpg"));
    QFile junk(c.junk);
    if (junk.open(QIODevice::WriteOnly))
        junk.write(QByteArray("no picture here\n").repeated(20));
    c.gone = folder.path(QStringLiteral("drop/gone.bmp"));
    addLayout(QStringLiteral("PC01"), QStringLiteral("Drops"), QStringLiteral("2024010110:00:00"),
              {{1, richDescriptor(10, 300, 80, 60), richText(QStringLiteral("In memory"))},
               {2, frameDescriptor(120, 10, 60, 60, QLatin1Char('O'), QLatin1Char('S'), 90), c.old},
               {3, imageDescriptor(10, 280, 100, 100, QLatin1Char('O')), c.old},
               {4, imageDescriptor(40, 40, 160, 328, QLatin1Char('B')), c.old},
               {5, imageDescriptor(5, 5, 40, 40, QLatin1Char('O'), QLatin1Char('S'), 180), c.old}});
    return c;
}

QString fileOf(const Card &c, const QString &key)
{
    if (key == u"bmp")
        return c.bmp;
    if (key == u"jpg")
        return c.jpg;
    if (key == u"junk")
        return c.junk;
    return c.gone;
}

QMimeData *filesMime(const QStringList &files)
{
    auto *mime = new QMimeData;
    QList<QUrl> urls;
    for (const QString &f : files)
        urls << QUrl::fromLocalFile(f);
    mime->setUrls(urls);
    return mime;
}

// A drag as the desktop delivers it to the canvas: entering at the point, moving there.
// Answers whether the move was taken as droppable.
bool dragTo(VELLORAS &e, const QPoint &cardPoint, const QMimeData &mime, bool enter = true)
{
    const QPoint at = e.cardGeometry().toWidget(cardPoint);
    if (enter) {
        QDragEnterEvent entering(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(e.canvas(), &entering);
    }
    QDragMoveEvent moving(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(e.canvas(), &moving);
    return moving.isAccepted();
}

bool dropAt(VELLORAS &e, const QPoint &cardPoint, const QMimeData &mime)
{
    QDropEvent dropping(QPointF(e.cardGeometry().toWidget(cardPoint)), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(e.canvas(), &dropping);
    return dropping.isAccepted();
}

bool anyImageEnabled(const VELLORAS &e)
{
    for (int n = 1; n <= editor::LayoutSlots::kCount; ++n) {
        const ObjectControl *c = e.ALAYOUT()[n].control();
        if (c && c->isImage() && c->widget()->isEnabled())
            return true;
    }
    return false;
}

} // namespace

class TestDrop : public QObject
{
    Q_OBJECT

private slots:
    // Where a drop lands and what it carries decide whether a picture is taken: the
    // first visible object under the point must be an image object (the mode decides
    // which are visible), the first file must exist and be a picture. Only a taken
    // picture marks the layout changed; every image control ends disabled.
    void droppingFiles_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QPoint>("point");
        QTest::addColumn<QStringList>("files");   // keys: bmp, jpg, junk, gone
        QTest::addColumn<bool>("droppable");      // the drag over the point was taken
        QTest::addColumn<int>("slot");            // the slot whose picture changed; 0 none
        QTest::addColumn<QString>("taken");       // its new picture's key
        QTest::addColumn<int>("warnings");        // "Invalid image file" boxes
        const int select = int(EditorMode::Select), background = int(EditorMode::Background), preview = int(EditorMode::Preview);
        const QStringList bmp{"bmp"}, jpg{"jpg"};
        QTest::newRow("bmp on a frame") << select << kOnFrame << bmp << true << 2 << "bmp" << 0;
        QTest::newRow("jpg on a picture") << select << kOnSmallPicture << jpg << true << 5 << "jpg" << 0;
        QTest::newRow("three files: the first") << select << kOnSmallPicture << QStringList{"jpg", "bmp", "junk"} << true << 5
                                                << "jpg" << 0;
        QTest::newRow("no picture on a picture") << select << kOnSmallPicture << QStringList{"junk", "bmp"} << true << 0 << ""
                                                 << 1;
        QTest::newRow("no picture on a frame") << select << kOnFrame << QStringList{"junk"} << true << 0 << "" << 1;
        QTest::newRow("missing file") << select << kOnSmallPicture << QStringList{"gone", "bmp"} << true << 0 << "" << 0;
        QTest::newRow("text field in front") << select << kOnTextOverPicture << bmp << false << 0 << "" << 0;
        QTest::newRow("picture beside the text") << select << kOnPictureBesideText << bmp << true << 3 << "bmp" << 0;
        QTest::newRow("empty card") << select << kOnNothing << bmp << false << 0 << "" << 0;
        QTest::newRow("background in select mode") << select << kOnBackgroundOnly << bmp << false << 0 << "" << 0;
        QTest::newRow("background in background mode") << background << kOnBackgroundOnly << bmp << true << 4 << "bmp" << 0;
        QTest::newRow("other picture in background mode") << background << kOnSmallPicture << bmp << false << 0 << "" << 0;
        QTest::newRow("preview takes nothing") << preview << kOnSmallPicture << bmp << false << 0 << "" << 0;
    }
    void droppingFiles()
    {
        QFETCH(int, mode);
        QFETCH(QPoint, point);
        QFETCH(QStringList, files);
        QFETCH(bool, droppable);
        QFETCH(int, slot);
        QFETCH(QString, taken);
        QFETCH(int, warnings);
        EditorFolder folder;
        const Card card = makeCard(folder);
        OpenedEditor opened(QStringLiteral("PC01"), QStringLiteral("Drops"));
        VELLORAS *e = opened.e;
        QVERIFY(e);
        enterMode(*e, EditorMode(mode));
        QCOMPARE(e->NMODE(), EditorMode(mode));
        QVERIFY(!anyImageEnabled(*e));
        QVERIFY(e->canvas()->acceptDrops());
        QStringList before;
        for (int n = 1; n <= 5; ++n)
            before << e->ALAYOUT()[n].descriptor.text();

        QStringList paths;
        for (const QString &key : files)
            paths << fileOf(card, key);
        const std::unique_ptr<QMimeData> mime(filesMime(paths));
        QCOMPARE(dragTo(*e, point, *mime), droppable);
        QCOMPARE(anyImageEnabled(*e), droppable); // the object under the pointer, while the drag lasts
        QCOMPARE(dropAt(*e, point, *mime), slot != 0);

        QVERIFY(!anyImageEnabled(*e));
        QCOMPARE(opened.boxes.count(kInvalid), warnings);
        QCOMPARE(e->LCHANGE(), slot != 0);
        for (int n = 1; n <= 5; ++n) {
            const ObjectControl *c = e->ALAYOUT()[n].control();
            QVERIFY(c);
            if (n == slot) {
                QCOMPARE(c->content(), fileOf(card, taken));
                // A new picture starts upright: the old one's turn is gone with it.
                QCOMPARE(e->ALAYOUT()[n].descriptor.rotation(), 0);
                if (auto *frame = dynamic_cast<const objects::TCONTROL *>(c))
                    QCOMPARE(frame->ROTATION(), 0);
                QCOMPARE(e->ALAYOUT()[n].descriptor.text().left(76), before[n - 1].left(76));
            } else {
                if (c->isImage())
                    QCOMPARE(c->content(), card.old);
                QCOMPARE(e->ALAYOUT()[n].descriptor.text(), before[n - 1]);
            }
        }
        QCOMPARE(e->NMODE(), EditorMode(mode)); // the drop leaves the mode and the selection alone
    }

    // A drag that passes over two pictures and leaves without a drop leaves both disabled;
    // a drag that carries no files is not taken at all.
    void dragPassingOver()
    {
        EditorFolder folder;
        const Card card = makeCard(folder);
        OpenedEditor opened(QStringLiteral("PC01"), QStringLiteral("Drops"), OpenMode::Select);
        VELLORAS *e = opened.e;
        QVERIFY(e);
        const std::unique_ptr<QMimeData> mime(filesMime({card.bmp}));
        QVERIFY(dragTo(*e, kOnSmallPicture, *mime));
        QVERIFY(dragTo(*e, kOnNothing, *mime, false) == false);
        QVERIFY(dragTo(*e, kOnFrame, *mime, false));
        QVERIFY(e->ALAYOUT()[5].control()->widget()->isEnabled());
        QVERIFY(e->ALAYOUT()[2].control()->widget()->isEnabled());
        QDragLeaveEvent leaving;
        QCoreApplication::sendEvent(e->canvas(), &leaving);
        QVERIFY(!anyImageEnabled(*e));
        QVERIFY(!e->LCHANGE());

        QMimeData words;
        words.setText(QStringLiteral("just words"));
        QDragEnterEvent entering(e->cardGeometry().toWidget(kOnSmallPicture), Qt::CopyAction, &words, Qt::LeftButton,
                                 Qt::NoModifier);
        QCoreApplication::sendEvent(e->canvas(), &entering);
        QVERIFY(!entering.isAccepted());
        QVERIFY(!anyImageEnabled(*e));
        QVERIFY(!dropAt(*e, kOnSmallPicture, words));
        QCOMPARE(e->ALAYOUT()[5].control()->content(), card.old);
        QVERIFY(!e->LCHANGE());
    }

    // Over a field the window has disabled, the drag is the canvas's: the field is in
    // front of the picture, so nothing is droppable and the drop changes neither the
    // field's text (a file's name must not land in it) nor the picture beneath.
    void dropOnADisabledField()
    {
        EditorFolder folder;
        const Card card = makeCard(folder);
        OpenedEditor opened(QStringLiteral("PC01"), QStringLiteral("Drops"), OpenMode::Select);
        VELLORAS *e = opened.e;
        QVERIFY(e);
        auto *field = dynamic_cast<objects::MULTIRICH *>(e->ALAYOUT()[1].control());
        QVERIFY(field && !field->isEnabled());
        const std::unique_ptr<QMimeData> mime(filesMime({card.bmp}));
        mime->setText(card.bmp);
        // The point over the picture, in the field's viewport.
        const QPoint at = field->viewport()->mapFrom(e->canvas(), e->cardGeometry().toWidget(kOnTextOverPicture));
        QVERIFY(field->viewport()->rect().contains(at));
        QDragEnterEvent entering(at, Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(field->viewport(), &entering);
        QDragMoveEvent moving(at, Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(field->viewport(), &moving);
        QVERIFY(!moving.isAccepted());
        QVERIFY(!anyImageEnabled(*e));
        QDropEvent dropping(QPointF(at), Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(field->viewport(), &dropping);
        QVERIFY(!dropping.isAccepted());
        QCOMPARE(field->toPlainText(), QStringLiteral("In memory"));
        QCOMPARE(e->ALAYOUT()[3].control()->content(), card.old);
        QVERIFY(!e->LCHANGE());
    }
};

QTEST_MAIN(TestDrop)
#include "test_drop.moc"
