// The controls no window creates yet, made and worked as a window would: pictures drawn
// into real widgets, keys pressed in real edits, a real table model in the browser.
#include "tools/carried/CarriedControls.h"

#include <QLineEdit>
#include <QStandardItemModel>
#include <QtTest>

using namespace tools;
using platform::imaging::Image;

namespace {

// RGB32 has no transparency, so the colour can be found again by an exact pixel comparison.
Image solid(int width, int height, QColor colour)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    return Image::fromQImage(image);
}

// Keyboard focus needs an active window. The wait gives up after its time limit and returns false,
// which callers turn into a failed check.
bool showActive(QWidget &window)
{
    window.show();
    window.activateWindow();
    return QTest::qWaitForWindowActive(&window);
}

// The part of a control's picture painted in the colour.
QRect paintedIn(QWidget &control, QColor colour)
{
    // grab paints the control afresh into a picture, so changed members show without a repaint
    // being asked for. The result is the bounding box of the matching pixels: hits at (1, 1) and
    // (5, 3) give a 5 x 3 rectangle at (1, 1). No hit leaves the null rectangle.
    const QImage shot = control.grab().toImage();
    QRect found;
    for (int y = 0; y < shot.height(); ++y) {
        for (int x = 0; x < shot.width(); ++x) {
            if (shot.pixelColor(x, y) == colour)
                found |= QRect(x, y, 1, 1);
        }
    }
    return found;
}

// Opens the editor of whatever double click reaches it.
class EditorOwner : public QWidget
{
    Q_OBJECT
public:
    // Counts the calls, so a double click delivered twice shows as 2.
    int opened = 0;
    Q_INVOKABLE void OPENEDIT() { ++opened; }
};

} // namespace

class TestCarriedControls : public QObject
{
    Q_OBJECT

private slots:
    void pictureControls_data();
    void pictureControls();
    void enterMovesOn();
    void smartChain_data();
    void smartChain();
    void readOnlyBrowser();
};

void TestCarriedControls::pictureControls_data()
{
    QTest::addColumn<bool>("scaled"); // ISCONTROL, else ICONTROL
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<QRect>("drawn");  // empty: nothing drawn

    // 102 x 102 with a one-pixel border: a 100 x 100 client area, CX = CY = 2.
    QTest::newRow("scaled, wide") << true << QSize(200, 100) << QRect(1, 1, 100, 50);
    // The smaller of the two ratios wins: 100/50 = 2 and 100/200 = 0.5 give 0.5, so 50 x 200
    // becomes 25 x 100. The picture sits at the top left of the client area, not in its middle.
    QTest::newRow("scaled, tall") << true << QSize(50, 200) << QRect(1, 1, 25, 100);
    QTest::newRow("scaled, small grows") << true << QSize(10, 10) << QRect(1, 1, 100, 100);
    QTest::newRow("scaled, empty picture") << true << QSize(0, 0) << QRect();
    // Here the proportions are not kept and the border is painted over too: the full 102 x 102
    // from (0, 0).
    QTest::newRow("stretched over the control") << false << QSize(200, 100) << QRect(0, 0, 102, 102);
    QTest::newRow("stretched, empty picture") << false << QSize(0, 0) << QRect();
}

void TestCarriedControls::pictureControls()
{
    QFETCH(bool, scaled);
    QFETCH(QSize, picture);
    QFETCH(QRect, drawn);

    const QColor red(255, 0, 0);
    // An empty size passes a valid pointer to an empty Image, a different case from the null
    // PBITMAP at the end. bitmap is declared before window, so it outlives the controls that were
    // given its address.
    const Image bitmap = picture.isEmpty() ? Image() : solid(picture.width(), picture.height(), red);
    QWidget window;
    window.resize(200, 200);
    QFrame *control = nullptr;
    if (scaled) {
        auto *is = new ISCONTROL(&window, 100, QPoint(10, 10), QSize(102, 102), WS_BORDER, false, &bitmap);
        QCOMPARE(is->CX, 2);
        QCOMPARE(is->CY, 2);
        control = is;
    } else {
        auto *i = new ICONTROL(&window, 100, QPoint(10, 10), QSize(102, 102), WS_BORDER, false, &bitmap);
        QCOMPARE(i->OWN, &window);
        control = i;
    }
    QCOMPARE(control->geometry(), QRect(10, 10, 102, 102));
    QCOMPARE(paintedIn(*control, red), drawn);

    // Without a picture at all, nothing of its own either.
    if (auto *is = qobject_cast<ISCONTROL *>(control))
        is->PBITMAP = nullptr;
    else
        static_cast<ICONTROL *>(control)->PBITMAP = nullptr;
    QCOMPARE(paintedIn(*control, red), QRect());
}

void TestCarriedControls::enterMovesOn()
{
    QWidget window;
    auto *first = new SLESPECIAL(&window);
    auto *second = new SLESPECIAL(&window);
    second->move(0, 40);
    QVERIFY(showActive(window));
    first->setFocus();
    QTest::keyClicks(first, QStringLiteral("ab"));
    // Typing "ab" leaves the cursor at 2, and Left moves it to 1 without leaving the edit.
    QTest::keyClick(first, Qt::Key_Left);
    QCOMPARE(QApplication::focusWidget(), first); // other keys edit as usual
    QCOMPARE(first->cursorPosition(), 1);
    QTest::keyClick(first, Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), second);
    QCOMPARE(first->text(), QStringLiteral("ab"));
    // The keypad's Enter is another key code than Return and must work alike. From the last edit
    // the focus wraps round to the first.
    QTest::keyClick(second, Qt::Key_Enter, Qt::KeypadModifier);
    QCOMPARE(QApplication::focusWidget(), first);
}

// from and to count the plain edits as well: in "oSoSo" the SMARTSLE controls are 1 and 3, so
// Enter on 3 wraps to 1. Enter wraps at the end, whereas Up and Down stop there.
void TestCarriedControls::smartChain_data()
{
    QTest::addColumn<QString>("layout"); // S: a SMARTSLE, o: another control, in creation order
    QTest::addColumn<int>("from");       // index among the controls
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("to");

    QTest::newRow("Enter on the last goes to the first") << "SSS" << 2 << int(Qt::Key_Return) << 0;
    QTest::newRow("Enter goes to the next") << "SSS" << 0 << int(Qt::Key_Return) << 1;
    QTest::newRow("Down on the last stays") << "SSS" << 2 << int(Qt::Key_Down) << 2;
    QTest::newRow("Down goes to the next") << "SSS" << 1 << int(Qt::Key_Down) << 2;
    QTest::newRow("Up on the first stays") << "SSS" << 0 << int(Qt::Key_Up) << 0;
    QTest::newRow("Up on the last goes back one") << "SSS" << 2 << int(Qt::Key_Up) << 1;
    QTest::newRow("other controls skipped forwards") << "SooS" << 0 << int(Qt::Key_Return) << 3;
    QTest::newRow("other controls skipped backwards") << "SooS" << 3 << int(Qt::Key_Up) << 0;
    QTest::newRow("other controls at the ends") << "oSoSo" << 3 << int(Qt::Key_Return) << 1;
    QTest::newRow("single: Enter") << "oSo" << 1 << int(Qt::Key_Return) << 1;
    QTest::newRow("single: Up") << "S" << 0 << int(Qt::Key_Up) << 0;
    QTest::newRow("single: Down") << "S" << 0 << int(Qt::Key_Down) << 0;
}

void TestCarriedControls::smartChain()
{
    QFETCH(QString, layout);
    QFETCH(int, from);
    QFETCH(int, key);
    QFETCH(int, to);

    DATAWINDOW window;
    QList<QLineEdit *> controls;
    for (qsizetype i = 0; i < layout.size(); ++i) {
        QLineEdit *c = layout[i] == u'S' ? new SMARTSLE(&window, 100 + int(i), QPoint(0, int(i) * 30), QSize(120, 24), WS_BORDER)
                                         : new QLineEdit(&window);
        if (layout[i] != u'S')
            c->move(150, int(i) * 30);
        c->setText(QStringLiteral("text %1").arg(i));
        controls << c;
    }
    // ACONTROLS() has to list the plain edits too, four entries for "SooS".
    QCOMPARE(window.ACONTROLS().size(), layout.size());
    QVERIFY(showActive(window));
    controls[from]->setFocus();
    // Clearing the selection first means that the one checked below was made by the key. This
    // matters in the rows where from equals to.
    controls[from]->deselect();
    QTest::keyClick(controls[from], Qt::Key(key));
    QCOMPARE(QApplication::focusWidget(), controls[to]);
    QCOMPARE(controls[to]->selectedText(), controls[to]->text()); // the whole text selected
}

void TestCarriedControls::readOnlyBrowser()
{
    QStandardItemModel model(2, 2);
    for (int r = 0; r < 2; ++r) {
        for (int c = 0; c < 2; ++c)
            model.setItem(r, c, new QStandardItem(QStringLiteral("cell %1 %2").arg(r).arg(c)));
    }
    // The browser sits two levels below top, so OPENEDIT has to be found beyond its direct parent.
    // In the second round no window above it has the method, and the double click must do nothing.
    for (const bool withEditor : {true, false}) {
        QWidget plainTop;
        EditorOwner editorTop;
        QWidget *top = withEditor ? static_cast<QWidget *>(&editorTop) : &plainTop;
        auto *owner = new QWidget(top);
        owner->resize(300, 200);
        auto *browser = new ROBROWSER(owner);
        browser->setModel(&model);
        browser->resize(300, 200);
        QVERIFY(showActive(*top));
        QVERIFY(!browser->__BEGINEDITFIELD(browser, QChar(u'a')));

        const QModelIndex cell = model.index(1, 1);
        // visualRect is in viewport coordinates, so the double click goes to the viewport and not
        // to the browser itself.
        const QPoint at = browser->visualRect(cell).center();
        QTest::mouseDClick(browser->viewport(), Qt::LeftButton, {}, at);
        // F2 and typing act on the current cell, which is therefore set to the one whose text is
        // checked afterwards.
        browser->setCurrentIndex(cell);
        QTest::keyClick(browser, Qt::Key_F2);
        QTest::keyClicks(browser, QStringLiteral("x"));
        QVERIFY(browser->findChildren<QLineEdit *>().isEmpty()); // no cell editor opened
        QCOMPARE(model.item(1, 1)->text(), QStringLiteral("cell 1 1"));
        // editorTop exists in both rounds but is outside the browser's parents in the second, so
        // its count stays 0 there.
        QCOMPARE(editorTop.opened, withEditor ? 1 : 0);
    }
}

// The moc file is included below because classes with Q_OBJECT are defined in this source file.
QTEST_MAIN(TestCarriedControls)
#include "test_carriedcontrols.moc"
