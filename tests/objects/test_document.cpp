// The multi-page document over a real 3-page TIFF: pages copied and locked out as
// image objects and given back; and the exact-match array search.
#include "objects/carried/AScanExact.h"
#include "objects/KivMultiPage.h"

#include "support_images.h"

#include <QTemporaryDir>
#include <QtTest>

// QTest stores column values in QVariant, so Value must be a known metatype before scanExact_data
// and scanExact can use it. The macro has to stand at global scope.
Q_DECLARE_METATYPE(platform::Value)

using namespace objects;
using namespace testsupport;
using platform::Value;
using platform::ValueArray;
using platform::imaging::Image;
using platform::imaging::ImageDocument;

namespace {

// Keeps the events as names in the order they came, so a test can compare the whole sequence with
// one list and a failure prints readable text.
class DocumentListener : public QObject, public KivMultiPageListener
{
public:
    QStringList heard;
    void ONKIVPAINTLIBMULTI(KIVMULTIPAGE &, DocumentEvent event) override
    {
        // An event that is neither INITPTR nor DESTROY is recorded as CREATEFROMFILE.
        heard.append(event == DocumentEvent::INITPTR ? QStringLiteral("INITPTR")
                     : event == DocumentEvent::DESTROY ? QStringLiteral("DESTROY")
                                                       : QStringLiteral("CREATEFROMFILE"));
    }
};

// The pages differ in size and depth, and lockingPages depends on it: page 1 has 8 bits a pixel
// and page 2 has 32. The list is static, so the returned reference stays valid.
const QList<QImage> &threePages()
{
    static const QList<QImage> pages = {solid(4, 3, qRgb(255, 0, 0)), pattern(5, 2, 8), pattern(2, 6, 32)};
    return pages;
}

} // namespace

// The document tests share one temporary folder but use a file name each, since closing a document
// can rewrite its file. The scanExact tests need no file.
class TestDocument : public QObject
{
    Q_OBJECT

    QTemporaryDir tmp_;

    QString threePageFile(const QString &name)
    {
        return writeFile(tmp_.filePath(name), multiPageTiff(threePages()));
    }

private slots:
    // A failure in initTestCase makes QTest skip the remaining tests, so they can rely on the
    // folder.
    void initTestCase() { QVERIFY(tmp_.isValid()); }

    void pagesOfATiff()
    {
        // The listener is declared before the document and so outlives it, which matters because
        // closing the document reports to it.
        DocumentListener owner;
        KIVMULTIPAGE doc(threePageFile(QStringLiteral("read.tif")), &owner);
        QVERIFY(doc.ISVALID());
        QCOMPARE(owner.heard, QStringList{QStringLiteral("CREATEFROMFILE")});
        QCOMPARE(doc.PAGECOUNT(), 3);
        for (int i = 0; i < 3; ++i) {
            // A clone is a copy on its own: it has no document to go back to, unlike a page from
            // LOCKPAGE.
            std::unique_ptr<KIVPAINTLIB> page = doc.CLONEIMAGE(i);
            QVERIFY(page && page->ISVALID());
            QVERIFY(!page->document());
            const QString diff = differences(page->PDIBOBJECT().toQImage(), threePages().at(i));
            QVERIFY2(diff.isEmpty(), qPrintable(diff));
        }
        // Pages count from 0, so 3 is just past the end. An open document answers with an image
        // object that is not valid; a closed one, tested below, answers with a null pointer.
        std::unique_ptr<KIVPAINTLIB> beyond = doc.CLONEIMAGE(3);
        QVERIFY(beyond && !beyond->ISVALID());

        doc.DESTROY();
        QCOMPARE(owner.heard.last(), QStringLiteral("DESTROY"));
        QCOMPARE(doc.PAGECOUNT(), 0);
        QVERIFY(!doc.CLONEIMAGE(0));
        QVERIFY(!doc.LOCKPAGE(0));

        KIVMULTIPAGE damaged(writeFile(tmp_.filePath(QStringLiteral("cut.tif")), damagedCorpus().at(2).bytes));
        // A damaged file may fail on opening or only when its first page is read. The first check
        // must come first, since CLONEIMAGE can return null and its result is dereferenced here.
        QVERIFY(!damaged.ISVALID() || damaged.CLONEIMAGE(0)->ISVALID() == false);
    }

    // Locked pages go back once each, in locking order, unchanged unless said; a page
    // destroyed by its holder gives itself back; a changed page is written on close.
    void lockingPages()
    {
        const QString file = threePageFile(QStringLiteral("lock.tif"));
        {
            KIVMULTIPAGE doc(file);
            std::unique_ptr<KIVPAINTLIB> first = doc.LOCKPAGE(0);
            std::unique_ptr<KIVPAINTLIB> second = doc.LOCKPAGE(1);
            std::unique_ptr<KIVPAINTLIB> third = doc.LOCKPAGE(2);
            // Page 7 does not exist, yet the lock hands out an empty image that takes its place in
            // the list of locked pages. It stays there until the document closes.
            std::unique_ptr<KIVPAINTLIB> missing = doc.LOCKPAGE(7);
            QVERIFY(!missing->ISVALID());
            QCOMPARE(doc.ALOCKEDPAGES(), (QList<KIVPAINTLIB *>{first.get(), second.get(), third.get(), missing.get()}));
            QCOMPARE(first->document(), &doc);

            // Destroying a locked page unlocks it; a later unlock of it does nothing.
            second->DESTROY();
            QCOMPARE(doc.ALOCKEDPAGES(), (QList<KIVPAINTLIB *>{first.get(), third.get(), missing.get()}));
            // The page has already left the list, so this call must not write it back, even with
            // the changed flag set. The file is checked for that at the end.
            doc.UNLOCKPAGE(second.get(), true);

            // An image the document never locked is ignored.
            KIVPAINTLIB stranger(Image::fromQImage(solid(2, 2, qRgb(0, 0, 0))));
            doc.UNLOCKPAGE(&stranger, true);
            QCOMPARE(doc.ALOCKEDPAGES().size(), 3);

            // Turn the third page (32 bits already: it stays locked) and give it back changed.
            QCOMPARE(third->BITPERPIXEL(), 32);
            third->ROTATEDEG(90);
            QVERIFY(third->document());
            doc.UNLOCKPAGE(third.get(), true);
            // The second call finds the page no longer locked and leaves everything as it is.
            doc.UNLOCKPAGE(third.get(), true);
            QVERIFY(third->ISVALID()); // still the holder's picture
            QVERIFY(!third->document());

            // An edit of a page of another depth gives it back unchanged: it lives on alone.
            std::unique_ptr<KIVPAINTLIB> indexed = doc.LOCKPAGE(1);
            QCOMPARE(indexed->BITPERPIXEL(), 8);
            indexed->INVERT();
            QVERIFY(!indexed->document());
            QVERIFY(!doc.ALOCKEDPAGES().contains(indexed.get()));

            // Closing gives back the rest (the empty page is dropped) and writes the change.
            doc.DESTROY();
            QVERIFY(doc.ALOCKEDPAGES().isEmpty());
            QVERIFY(!first->document());
            QVERIFY(first->ISVALID());
        }
        // The file is opened afresh after the document's block has ended, so this reads what was
        // written and not what was held in memory.
        const ImageDocument written = ImageDocument::open(file);
        QCOMPARE(written.pageCount(), 3);
        QCOMPARE(written.page(2).size(), QSize(6, 2)); // turned
        QCOMPARE(written.page(1).size(), QSize(5, 2)); // not written back
        // Neither the late unlock of the destroyed page nor the inversion of the detached one may
        // have reached the file.
        QVERIFY(differences(written.page(1).toQImage(), threePages().at(1)).isEmpty());
    }

    // The document may go first: its pages forget it.
    void documentGoesFirst()
    {
        // Declared outside the block so that the page outlives its document.
        std::unique_ptr<KIVPAINTLIB> page;
        {
            KIVMULTIPAGE doc(threePageFile(QStringLiteral("first.tif")));
            page = doc.LOCKPAGE(0);
        }
        QVERIFY(page->ISVALID());
        // The link must be cleared when the document goes, or the DESTROY below would give the
        // page back to an object that no longer exists.
        QVERIFY(!page->document());
        page->DESTROY();
    }

    void buildingADocument()
    {
        const QString file = tmp_.filePath(QStringLiteral("new.tif"));
        DocumentListener owner;
        {
            KIVMULTIPAGE doc(&owner);
            QVERIFY(doc.CREATE(file));
            const KIVPAINTLIB red(Image::fromQImage(solid(3, 3, qRgb(255, 0, 0))));
            const KIVPAINTLIB green(Image::fromQImage(solid(3, 3, qRgb(0, 255, 0))));
            // The pages go from red, red to red, green, red with the insertion at index 1, and the
            // deletion of index 0 leaves green, red.
            doc.ADDPAGE(red);
            doc.ADDPAGE(red);
            doc.INSERTPAGE(green, 1);
            doc.DELETEPAGE(0);
            QCOMPARE(doc.PAGECOUNT(), 2);
            QVERIFY(!QFile::exists(file)); // written when the document closes
        }
        // Creating a new file is reported like opening one, and leaving the block reports the
        // close even without a call to DESTROY.
        QCOMPARE(owner.heard, (QStringList{QStringLiteral("CREATEFROMFILE"), QStringLiteral("DESTROY")}));
        const ImageDocument written = ImageDocument::open(file);
        QCOMPARE(written.pageCount(), 2);
        QCOMPARE(written.page(0).toQImage().pixel(1, 1), qRgb(0, 255, 0));
        QCOMPARE(written.page(1).toQImage().pixel(1, 1), qRgb(255, 0, 0));

        DocumentListener held;
        // Taking over an already open ImageDocument reports INITPTR instead of CREATEFROMFILE.
        KIVMULTIPAGE adopted(ImageDocument::open(file), &held);
        QCOMPARE(held.heard, QStringList{QStringLiteral("INITPTR")});
        QCOMPARE(adopted.PAGECOUNT(), 2);
    }

    // Positions count from 1 and 0 means not found. A negative count searches backward from the
    // end when no start is given.
    void scanExact_data()
    {
        QTest::addColumn<Value>("target");
        QTest::addColumn<Value>("value");
        QTest::addColumn<int>("start");  // 0: not given
        QTest::addColumn<int>("count");  // 0x7fff: not given
        QTest::addColumn<int>("found");
        const int none = 0x7fff;
        const Value numbers = ValueArray{1, 2, 3, 2};
        const Value texts = ValueArray{QStringLiteral("ab"), QStringLiteral("abc")};
        QTest::newRow("shorter text is no match") << texts << Value(QStringLiteral("abc")) << 0 << none << 2;
        QTest::newRow("longer text is no match") << texts << Value(QStringLiteral("a")) << 0 << none << 0;
        QTest::newRow("first from the front") << numbers << Value(2) << 0 << none << 2;
        // The array is 1, 2, 3, 2, so two steps back look at positions 4 and 3, and the 2 at
        // position 4 is met first. With a count of -1 only position 4 is looked at and the 1 is
        // missed.
        QTest::newRow("backward over two") << numbers << Value(2) << 0 << -2 << 4;
        QTest::newRow("backward over one misses") << numbers << Value(1) << 0 << -1 << 0;
        QTest::newRow("start past the end") << Value(ValueArray{1, 2, 3}) << Value(3) << 4 << none << 0;
        // Only position 2 is searched, and the 1 stands at position 1.
        QTest::newRow("one element from 2") << Value(ValueArray{1, 2, 3}) << Value(1) << 2 << 1 << 0;
        QTest::newRow("start at the last") << Value(ValueArray{1, 2, 3}) << Value(3) << 3 << none << 3;
        QTest::newRow("count 0") << numbers << Value(1) << 0 << 0 << 0;
        QTest::newRow("not an array") << Value(QStringLiteral("abc")) << Value(QStringLiteral("abc")) << 0 << none << 0;
        QTest::newRow("empty array") << Value(ValueArray{}) << Value(1) << 0 << none << 0;
        QTest::newRow("number is no text") << Value(ValueArray{QStringLiteral("1"), 1}) << Value(1) << 0 << none << 2;
        // Arrays match by identity: another array with the same contents is not found.
        // scanExactSameObjects has the counterpart.
        QTest::newRow("equal array is not the same") << Value(ValueArray{Value(ValueArray{1})}) << Value(ValueArray{1}) << 0 << none << 0;
    }
    void scanExact()
    {
        QFETCH(Value, target);
        QFETCH(Value, value);
        QFETCH(int, start);
        QFETCH(int, count);
        QFETCH(int, found);
        const std::optional<int> s = start ? std::optional<int>(start) : std::nullopt;
        // A count of 0 is a real case that searches nothing, so "not given" needs another marker
        // here. For the start, 0 can serve, as positions begin at 1.
        const std::optional<int> c = count != 0x7fff ? std::optional<int>(count) : std::nullopt;
        QCOMPARE(ASCANEXACT(target, value, s, c), found);
    }

    void scanExactSameObjects()
    {
        const Value inner = ValueArray{1};
        // Putting the array into another one keeps its identity, so it is found at position 2.
        const Value outer = ValueArray{Value(2), inner};
        QCOMPARE(ASCANEXACT(outer, inner), 2);
        QObject a, b;
        QCOMPARE(ASCANEXACT(Value(ValueArray{Value(&a), Value(&b)}), Value(&b)), 2);
        // A function may stand in place of the value, and the first element it accepts counts: of
        // 1, 5, 9 that is 5, at position 2.
        QCOMPARE(ASCANEXACT(Value(ValueArray{1, 5, 9}), [](const Value &v) { return v.toNumber() > 4; }), 2);
    }
};

QTEST_MAIN(TestDocument)
#include "test_document.moc"
