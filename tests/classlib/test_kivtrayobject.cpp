// The tray icon through the notification area's real Qt tray icons: what shows, when it
// shows, what a click tells the window, and that nothing stays behind.
#include "classlib/system/KivTrayObject.h"

#include "classlib/system/WindowMessage.h"

#include <QLoggingCategory>
#include <QPixmap>
#include <QSystemTrayIcon>
#include <QtTest>

#include <memory>
#include <vector>

using namespace library;
using platform::Value;

// Compares three views of a tray icon: what KIVTRAYOBJECT says of itself, the Qt icon found in the
// notification area by window and identifier, and the number of icons in the area. Counts are
// compared with one taken earlier in the same test. Clicks are imitated by emitting the Qt icon's
// activated signal; they reach the window as posted messages, so a test must deliver posted events
// before it looks at what the window received.
Q_DECLARE_METATYPE(platform::Value)

namespace {

// One solid colour per icon lets a single pixel tell which picture is shown.
QIcon plainIcon(const QColor &colour)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(colour);
    return QIcon(pixmap);
}

// The colour in the middle of an area icon's picture (invalid for no picture).
QColor shownColour(const QSystemTrayIcon *icon)
{
    if (!icon || icon->icon().isNull())
        return {};
    return icon->icon().pixmap(16, 16).toImage().pixelColor(8, 8);
}

// A window that keeps the messages it is sent.
class Window : public QWidget
{
public:
    // Holds copies of the fields, because the event itself does not outlive its delivery.
    struct Received
    {
        uint32_t message;
        uint64_t wParam;
        int64_t lParam;
    };
    std::vector<Received> received;

    // The default title and the red icon are expected values in several tests below, so changing
    // them here breaks those.
    explicit Window(const QString &title = QStringLiteral("Card reminders"), const QColor &colour = Qt::red)
    {
        setWindowTitle(title);
        setWindowIcon(plainIcon(colour));
    }

protected:
    bool event(QEvent *e) override
    {
        if (e->type() == WindowMessage::eventType()) {
            const auto *m = static_cast<WindowMessage *>(e);
            received.push_back({m->UMSG, m->WPARAM, m->LPARAM});
            return true;
        }
        return QWidget::event(e);
    }
};

// Searches under the window the object has now. After a change of window the old place has to be
// searched with notifyAreaIcon directly.
QSystemTrayIcon *areaIconOf(const KIVTRAYOBJECT &tray)
{
    return notifyAreaIcon(tray.WINDOW(), tray.iconId());
}

} // namespace

class TestKivTrayObject : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void initTakesTheWindowsOwn();
    void initArguments_data();
    void initArguments();
    void showTwiceModifiesHideTwiceRemovesOnce();
    void longTooltipShowsItsFirst63();
    void propertyChangesShowAtOnce();
    void iconFreedByItsOwnerWhileShown();
    void windowNilWhileShown();
    void windowChangedWhileShown();
    void windowDestroyedWhileShown();
    void destroyTwiceAndLaterUse();
    void twoInstancesOnOneWindow();
    void clickReachesTheWindow_data();
    void clickReachesTheWindow();
    void nothingLeftAfterDestruction();
    void areaRefusesWhatItCannotDo();
    void lateBoundEntries();
};

void TestKivTrayObject::initTestCase()
{
    // Without a display Qt's own tray code complains on every icon shown that the
    // platform offers no tray window to watch; that is no fault of ours.
    QLoggingCategory::setFilterRules(QStringLiteral("qt.core.qobject.connect.warning=false"));
}

void TestKivTrayObject::initTakesTheWindowsOwn()
{
    Window window(QStringLiteral("Yahrzeit list"), Qt::blue);
    const int before = notifyAreaIconCount();
    // The braces are needed: with round ones, this line would declare a function that takes a
    // Value reference named window.
    KIVTRAYOBJECT tray{Value(&window)};

    QCOMPARE(tray.WINDOW(), &window);
    QVERIFY(tray.ICON());
    QCOMPARE(tray.ICON()->HANDLE()->pixmap(16, 16).toImage().pixelColor(8, 8), QColor(Qt::blue));
    QCOMPARE(tray.TOOLTIP(), QStringLiteral("Yahrzeit list"));
    // 32770 is 0x8002, the number used when the caller gives none.
    QCOMPARE(tray.MESSAGE(), 32770u);
    QVERIFY(!tray.ISVISIBLE());
    // Constructing the object puts nothing into the area; that waits for SHOW.
    QVERIFY(!areaIconOf(tray));
    QCOMPARE(notifyAreaIconCount(), before);

    tray.SHOW();
    QSystemTrayIcon *shown = areaIconOf(tray);
    QVERIFY(shown);
    QVERIFY(shown->isVisible());
    QCOMPARE(shown->toolTip(), QStringLiteral("Yahrzeit list"));
    QCOMPARE(shownColour(shown), QColor(Qt::blue));
}

void TestKivTrayObject::initArguments_data()
{
    QTest::addColumn<int>("windowKind"); // 0 none, 1 a widget, 2 an object that is no widget
    QTest::addColumn<bool>("giveIcon");
    QTest::addColumn<Value>("tooltip");
    QTest::addColumn<Value>("message");
    QTest::addColumn<bool>("expectIcon");
    QTest::addColumn<QColor>("expectColour");
    QTest::addColumn<QString>("expectTooltip");
    QTest::addColumn<uint>("expectMessage");

    QTest::newRow("all given") << 1 << true << Value("Own tip") << Value(0x8010) << true << QColor(Qt::green)
                               << "Own tip" << 0x8010u;
    // A tooltip that is no text counts as not given, so the window's title is taken.
    QTest::newRow("tooltip not a text") << 1 << true << Value(12) << Value() << true << QColor(Qt::green)
                                        << "Card reminders" << 32770u;
    // An empty text does count as given and must not fall back to the title.
    QTest::newRow("empty tooltip is a text") << 1 << false << Value("") << Value(0x400) << true << QColor(Qt::red)
                                             << "" << 0x400u;
    QTest::newRow("message not a number") << 1 << false << Value() << Value("x") << true << QColor(Qt::red)
                                          << "Card reminders" << 32770u;
    // A negative number is treated like a missing one and yields the default.
    QTest::newRow("negative message") << 1 << false << Value() << Value(-5) << true << QColor(Qt::red)
                                      << "Card reminders" << 32770u;
    // Without a window the other arguments are dropped too: no icon, an empty tooltip and message
    // 0, not the default.
    QTest::newRow("no window") << 0 << true << Value("Ignored") << Value(0x8010) << false << QColor() << ""
                               << 0u;
    // Any object that is no widget is handled as if no window had been given.
    QTest::newRow("object that is no window") << 2 << true << Value("Ignored") << Value(0x8010) << false
                                              << QColor() << "" << 0u;
}

void TestKivTrayObject::initArguments()
{
    QFETCH(int, windowKind);
    QFETCH(bool, giveIcon);
    QFETCH(Value, tooltip);
    QFETCH(Value, message);
    QFETCH(bool, expectIcon);
    QFETCH(QColor, expectColour);
    QFETCH(QString, expectTooltip);
    QFETCH(uint, expectMessage);

    Window window;
    QObject notAWindow;
    // Declared before the tray object, so it is destroyed after it.
    ICON green(new QIcon(plainIcon(Qt::green)));
    const Value w = windowKind == 1 ? Value(&window) : windowKind == 2 ? Value(&notAWindow) : Value();
    KIVTRAYOBJECT tray(w, giveIcon ? Value(&green) : Value(), tooltip, message);

    QCOMPARE(tray.WINDOW(), windowKind == 1 ? &window : nullptr);
    QCOMPARE(bool(tray.ICON()), expectIcon);
    QCOMPARE(tray.TOOLTIP(), expectTooltip);
    QCOMPARE(tray.MESSAGE(), expectMessage);

    tray.SHOW();
    // Even the rows without a window show an icon; it is filed under a null window.
    QVERIFY(tray.ISVISIBLE());
    QSystemTrayIcon *shown = areaIconOf(tray);
    QVERIFY(shown);
    QCOMPARE(shown->toolTip(), expectTooltip);
    QCOMPARE(shownColour(shown), expectColour);
}

void TestKivTrayObject::showTwiceModifiesHideTwiceRemovesOnce()
{
    Window window;
    KIVTRAYOBJECT tray{Value(&window)};
    const int before = notifyAreaIconCount();

    tray.SHOW();
    QSystemTrayIcon *first = areaIconOf(tray);
    QVERIFY(first);
    // Notices the deletion of the area's icon, which the plain pointer could not show.
    QPointer<QSystemTrayIcon> watch(first);
    tray.SHOW();
    QCOMPARE(areaIconOf(tray), first); // changed in place, not added again
    QVERIFY(watch);
    // Two SHOW calls add one icon; the second just updates it.
    QCOMPARE(notifyAreaIconCount(), before + 1);

    tray.HIDE();
    QVERIFY(!tray.ISVISIBLE());
    QVERIFY(!areaIconOf(tray));
    QVERIFY(!watch); // the area's icon itself is gone, not just hidden
    QCOMPARE(notifyAreaIconCount(), before);
    tray.HIDE();
    QVERIFY(!tray.ISVISIBLE());
    // A second HIDE must not take away anyone else's icon.
    QCOMPARE(notifyAreaIconCount(), before);

    tray.SHOW();
    QVERIFY(areaIconOf(tray));
    QVERIFY(areaIconOf(tray)->isVisible());
}

void TestKivTrayObject::longTooltipShowsItsFirst63()
{
    Window window;
    KIVTRAYOBJECT tray{Value(&window)};
    QString text;
    for (int i = 0; i < 100; ++i)
        text += QChar(u'a' + i % 26);
    // Lies beyond the cut, so it appears in TOOLTIP but not in the area.
    text[70] = QChar(0xE9); // é is one character in Windows-1252 too

    tray.setTOOLTIP(text);
    tray.SHOW();
    // The object keeps the full text; just the copy handed to the area is shortened.
    QCOMPARE(tray.TOOLTIP(), text);
    QCOMPARE(areaIconOf(tray)->toolTip(), text.left(63));

    // Shown already: the change reaches the area at once.
    const QString accented = QString(63, QChar(0xE9)) + QStringLiteral("xyz");
    // The lower-case name is deliberate here: property names are matched without regard to case.
    tray.assign(QStringLiteral("tooltip"), {Value(accented)});
    // All 63 accented letters survive, so each counts as one. Measured in UTF-8 they would take
    // 126 bytes and be cut in the middle.
    QCOMPARE(areaIconOf(tray)->toolTip(), QString(63, QChar(0xE9)));
    QCOMPARE(tray.TOOLTIP(), accented);
}

void TestKivTrayObject::propertyChangesShowAtOnce()
{
    Window window;
    ICON yellow(new QIcon(plainIcon(Qt::yellow)));
    KIVTRAYOBJECT tray{Value(&window)};
    tray.SHOW();
    QSystemTrayIcon *shown = areaIconOf(tray);

    // NIL set later means an empty tooltip, unlike in the constructor, where it means the window's
    // title.
    tray.assign(QStringLiteral("TOOLTIP"), {Value()});
    QVERIFY(tray.ISVISIBLE());
    QCOMPARE(shown->toolTip(), QString());
    QCOMPARE(tray.TOOLTIP(), QString());

    tray.assign(QStringLiteral("ICON"), {Value(&yellow)});
    QCOMPARE(tray.ICON(), &yellow);
    QCOMPARE(shownColour(shown), QColor(Qt::yellow));

    // A value that is no icon clears the picture, but the entry stays in the area.
    tray.assign(QStringLiteral("ICON"), {Value(QStringLiteral("not an icon"))});
    QVERIFY(!tray.ICON());
    QVERIFY(shown->icon().isNull());

    // A hidden icon takes its changes with it to the next SHOW.
    tray.HIDE();
    // While hidden, the setters store the values without adding anything to the area; SHOW then
    // hands over both at once.
    tray.setICON(Value(&yellow));
    tray.setTOOLTIP(QStringLiteral("Back again"));
    QVERIFY(!areaIconOf(tray));
    tray.SHOW();
    QCOMPARE(areaIconOf(tray)->toolTip(), QStringLiteral("Back again"));
    QCOMPARE(shownColour(areaIconOf(tray)), QColor(Qt::yellow));
}

void TestKivTrayObject::iconFreedByItsOwnerWhileShown()
{
    Window window;
    auto cyan = std::make_unique<ICON>(new QIcon(plainIcon(Qt::cyan)));
    KIVTRAYOBJECT tray{Value(&window), Value(cyan.get())};
    tray.SHOW();
    QCOMPARE(shownColour(areaIconOf(tray)), QColor(Qt::cyan));

    cyan.reset();
    // The object does not own an icon given to it, so it has to notice when that icon is deleted.
    QVERIFY(!tray.ICON());
    // The next change must not read the freed picture (the sanitizer watches).
    tray.setTOOLTIP(QStringLiteral("Still here"));
    QCOMPARE(areaIconOf(tray)->toolTip(), QStringLiteral("Still here"));
    // The update replaces the whole entry, so with the icon gone the picture goes as well.
    QVERIFY(areaIconOf(tray)->icon().isNull());
}

void TestKivTrayObject::windowNilWhileShown()
{
    Window window;
    KIVTRAYOBJECT tray{Value(&window)};
    const int before = notifyAreaIconCount();
    tray.SHOW();
    QCOMPARE(notifyAreaIconCount(), before + 1);

    // Taking the window away hides the icon, in contrast to changing it, which moves the icon
    // along.
    tray.assign(QStringLiteral("WINDOW"), {Value()});
    QVERIFY(!tray.ISVISIBLE());
    QVERIFY(!tray.WINDOW());
    // Searched under the old window, since the object no longer knows it.
    QVERIFY(!notifyAreaIcon(&window, tray.iconId()));
    QCOMPARE(notifyAreaIconCount(), before);

    // OWNER and WINDOW are the same property. Giving a window back does not show the icon again;
    // that takes a new SHOW.
    tray.setOWNER(Value(&window));
    QCOMPARE(tray.OWNER(), &window);
    QVERIFY(!tray.ISVISIBLE());
    tray.SHOW();
    QVERIFY(notifyAreaIcon(&window, tray.iconId()));
}

void TestKivTrayObject::windowChangedWhileShown()
{
    Window first, second;
    KIVTRAYOBJECT tray{Value(&first)};
    const int before = notifyAreaIconCount();
    tray.SHOW();

    // The area files icons by window and identifier, so the old entry is removed and a new one
    // added under the second window; the total stays the same.
    tray.setWINDOW(Value(&second));
    QVERIFY(tray.ISVISIBLE());
    QVERIFY(!notifyAreaIcon(&first, tray.iconId()));
    QVERIFY(notifyAreaIcon(&second, tray.iconId()));
    QCOMPARE(notifyAreaIconCount(), before + 1);

    // Clicks now go to the new window only.
    emit notifyAreaIcon(&second, tray.iconId())->activated(QSystemTrayIcon::Trigger);
    // The click was posted, not sent; without this call the list below would still be empty.
    QCoreApplication::sendPostedEvents();
    QCOMPARE(second.received.size(), size_t(1));
    QVERIFY(first.received.empty());

    tray.HIDE();
    QCOMPARE(notifyAreaIconCount(), before);
}

void TestKivTrayObject::windowDestroyedWhileShown()
{
    auto window = std::make_unique<Window>();
    KIVTRAYOBJECT tray{Value(window.get())};
    const int before = notifyAreaIconCount();
    tray.SHOW();
    QCOMPARE(notifyAreaIconCount(), before + 1);

    window.reset();
    // No events run in between, so the icon must be removed during the window's destruction and
    // not later.
    QCOMPARE(notifyAreaIconCount(), before);
    QVERIFY(!tray.ISVISIBLE());
    QVERIFY(!tray.WINDOW());
    // What the object still holds (the window's own picture, the tooltip) is usable.
    QCOMPARE(tray.TOOLTIP(), QStringLiteral("Card reminders"));
    // The object can be shown again without its window, and its entry is then found under a null
    // window.
    tray.SHOW();
    QSystemTrayIcon *shown = notifyAreaIcon(nullptr, tray.iconId());
    QVERIFY(shown);
    QCOMPARE(shownColour(shown), QColor(Qt::red));
    // A click with no window to tell goes nowhere.
    emit shown->activated(QSystemTrayIcon::Trigger);
    // Would deliver a message had one been posted; the test passes if nothing goes wrong here.
    QCoreApplication::sendPostedEvents();
}

void TestKivTrayObject::destroyTwiceAndLaterUse()
{
    Window window;
    const int before = notifyAreaIconCount();
    {
        KIVTRAYOBJECT tray{Value(&window)};
        tray.SHOW();
        // The object made this icon from the window's picture and so has to free it itself.
        QPointer<ICON> own(tray.ICON());
        QVERIFY(own);

        QCOMPARE(tray.DESTROY(), &tray);
        QVERIFY(!tray.ISVISIBLE());
        QCOMPARE(notifyAreaIconCount(), before);
        QVERIFY(!own); // the window's picture it held is freed

        tray.DESTROY();
        bool known = false;
        // The third DESTROY, this time by name; it still answers the object and counts as known.
        QCOMPARE(tray.send(QStringLiteral("DESTROY"), {}, &known).toObject(), &tray);
        QVERIFY(known);
        // After DESTROY each of these calls must do nothing: neither show the icon nor fail.
        tray.SHOW();
        tray.REFRESH();
        tray.setTOOLTIP(QStringLiteral("too late"));
        tray.setWINDOW(Value(&window));
        tray.setMESSAGE(5);
        QVERIFY(!tray.ISVISIBLE());
        QVERIFY(!areaIconOf(tray));
        QCOMPARE(notifyAreaIconCount(), before);
    } // and the collection after it does nothing either
    QCOMPARE(notifyAreaIconCount(), before);
    QVERIFY(window.received.empty());
}

void TestKivTrayObject::twoInstancesOnOneWindow()
{
    Window window;
    const int before = notifyAreaIconCount();
    KIVTRAYOBJECT a(Value(&window), Value(), Value("First"));
    KIVTRAYOBJECT b(Value(&window), Value(), Value("Second"));
    // Both objects share the window, so the identifier is what keeps their entries apart.
    QVERIFY(a.iconId() != b.iconId());

    a.SHOW();
    b.SHOW();
    QCOMPARE(notifyAreaIconCount(), before + 2);
    QCOMPARE(areaIconOf(a)->toolTip(), QStringLiteral("First"));
    QCOMPARE(areaIconOf(b)->toolTip(), QStringLiteral("Second"));

    b.setTOOLTIP(QStringLiteral("Second, changed"));
    // Changing one entry must leave its neighbour on the same window alone.
    QCOMPARE(areaIconOf(a)->toolTip(), QStringLiteral("First"));

    a.HIDE();
    QVERIFY(!areaIconOf(a));
    QVERIFY(areaIconOf(b));
    QVERIFY(b.ISVISIBLE());
    b.DESTROY();
    QCOMPARE(notifyAreaIconCount(), before);
}

void TestKivTrayObject::clickReachesTheWindow_data()
{
    QTest::addColumn<int>("reason");
    QTest::addColumn<Value>("message");
    QTest::addColumn<uint>("expectMessage");
    // The lParam tells the window which kind of click it was, and each kind has its own value.
    QTest::addColumn<int>("expectLParam"); // 0: nothing arrives

    QTest::newRow("left click") << int(QSystemTrayIcon::Trigger) << Value() << 0x8002u << 0x202;
    QTest::newRow("double click") << int(QSystemTrayIcon::DoubleClick) << Value() << 0x8002u << 0x203;
    // Rows with a number of their own show that a change made after SHOW reaches the area; rows
    // with NIL stay at 0x8002.
    QTest::newRow("right click") << int(QSystemTrayIcon::Context) << Value(0x8123) << 0x8123u << 0x205;
    QTest::newRow("middle click") << int(QSystemTrayIcon::MiddleClick) << Value(0x401) << 0x401u << 0x208;
    QTest::newRow("unknown") << int(QSystemTrayIcon::Unknown) << Value() << 0x8002u << 0;
}

void TestKivTrayObject::clickReachesTheWindow()
{
    QFETCH(int, reason);
    QFETCH(Value, message);
    QFETCH(uint, expectMessage);
    QFETCH(int, expectLParam);

    Window window;
    // A second icon on the same window, so that a click credited to the wrong one shows in the
    // identifier.
    KIVTRAYOBJECT other{Value(&window)};
    KIVTRAYOBJECT tray{Value(&window)};
    tray.SHOW();
    other.SHOW();
    // Changed while shown: the area tells the window the new number.
    tray.assign(QStringLiteral("MESSAGE"), {message});
    QCOMPARE(tray.MESSAGE(), expectMessage);

    emit areaIconOf(tray)->activated(QSystemTrayIcon::ActivationReason(reason));
    QCoreApplication::sendPostedEvents();
    if (expectLParam == 0) {
        QVERIFY(window.received.empty());
        // Leaves here because the list is empty and the checks below read its first entry.
        return;
    }
    // Stops the test on a wrong count, so index 0 below exists.
    QCOMPARE(window.received.size(), size_t(1));
    QCOMPARE(window.received[0].message, expectMessage);
    QCOMPARE(window.received[0].wParam, uint64_t(tray.iconId()));
    QCOMPARE(window.received[0].lParam, int64_t(expectLParam));
}

void TestKivTrayObject::nothingLeftAfterDestruction()
{
    Window window;
    const int before = notifyAreaIconCount();
    // Both pointers live outside the block to see what happens to the objects after the tray
    // object is gone.
    QPointer<ICON> own;
    QPointer<QSystemTrayIcon> shown;
    {
        auto tray = std::make_unique<KIVTRAYOBJECT>(Value(&window));
        tray->SHOW();
        own = tray->ICON();
        shown = areaIconOf(*tray);
        QVERIFY(own);
        QVERIFY(shown);
    }
    QVERIFY(!own);
    QVERIFY(!shown);
    QCOMPARE(notifyAreaIconCount(), before);

    // An icon given by its caller stays the caller's.
    ICON given(new QIcon(plainIcon(Qt::magenta)));
    {
        KIVTRAYOBJECT tray{Value(&window), Value(&given)};
        tray.SHOW();
    }
    // Ownership follows origin: an icon made from the window's picture goes with the tray object,
    // one passed in stays alive.
    QVERIFY(given.HANDLE());
    QCOMPARE(notifyAreaIconCount(), before);

    // An object kept by its window goes with it, while the window is half torn down.
    auto owner = std::make_unique<Window>();
    // The last argument makes the window the parent, so the window deletes the object and nothing
    // here may do so.
    QPointer<KIVTRAYOBJECT> kept = new KIVTRAYOBJECT(Value(owner.get()), Value(), Value(), Value(), owner.get());
    kept->SHOW();
    QCOMPARE(notifyAreaIconCount(), before + 1);
    owner.reset();
    QVERIFY(!kept);
    // The child's destructor has to take its entry out of the area although its window is already
    // being destroyed.
    QCOMPARE(notifyAreaIconCount(), before);
}

void TestKivTrayObject::areaRefusesWhatItCannotDo()
{
    Window window;
    QIcon picture = plainIcon(Qt::darkGreen);
    NOTIFYICONDATA data;
    data.hWnd = &window;
    data.uID = 0xABCD0001; // far from the ids the objects take
    data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    data.uCallbackMessage = 0x8002;
    data.hIcon = &picture;
    std::strcpy(data.szTip, "Area");
    const int before = notifyAreaIconCount();

    // Changing or removing needs an entry with this window and identifier, and none has been added
    // yet.
    QVERIFY(!Shell_NotifyIconA(NIM_MODIFY, &data));
    QVERIFY(!Shell_NotifyIconA(NIM_DELETE, &data));
    QVERIFY(!Shell_NotifyIconA(NIM_ADD, nullptr));
    NOTIFYICONDATA wrongSize = data;
    // Any size other than the expected one has the request refused, so cbSize must keep its preset
    // value in ordinary use.
    wrongSize.cbSize = 504;
    QVERIFY(!Shell_NotifyIconA(NIM_ADD, &wrongSize));
    QVERIFY(!Shell_NotifyIconA(7, &data));
    // None of the refused requests may have left an entry behind.
    QCOMPARE(notifyAreaIconCount(), before);

    QVERIFY(Shell_NotifyIconA(NIM_ADD, &data));
    // Adding the same window and identifier twice is refused; the first entry stays as it is.
    QVERIFY(!Shell_NotifyIconA(NIM_ADD, &data));
    QCOMPARE(notifyAreaIconCount(), before + 1);
    // The area copied what it shows.
    data.hIcon = nullptr;
    std::strcpy(data.szTip, "Changed");
    // Changing the structure after the call has no effect until it is passed in again.
    QCOMPARE(notifyAreaIcon(&window, data.uID)->toolTip(), QStringLiteral("Area"));
    QCOMPARE(shownColour(notifyAreaIcon(&window, data.uID)), QColor(Qt::darkGreen));
    // Without NIF_MESSAGE a click is not reported.
    data.uFlags = NIF_TIP;
    QVERIFY(Shell_NotifyIconA(NIM_MODIFY, &data));
    QCOMPARE(notifyAreaIcon(&window, data.uID)->toolTip(), QStringLiteral("Changed"));
    QVERIFY(notifyAreaIcon(&window, data.uID)->icon().isNull());
    emit notifyAreaIcon(&window, data.uID)->activated(QSystemTrayIcon::Trigger);
    QCoreApplication::sendPostedEvents();
    QVERIFY(window.received.empty());
    QVERIFY(Shell_NotifyIconA(NIM_DELETE, &data));
    QCOMPARE(notifyAreaIconCount(), before);
}

void TestKivTrayObject::lateBoundEntries()
{
    Window window;
    ICON blue(new QIcon(plainIcon(Qt::blue)));
    KIVTRAYOBJECT tray{Value(&window)};
    bool known = false;

    // Entries are found whatever their case, and SHOW answers the object itself.
    QCOMPARE(tray.send(QStringLiteral("show"), {}, &known).toObject(), &tray);
    QVERIFY(known);
    QCOMPARE(tray.send(QStringLiteral("IsVisible")), Value(true));
    QCOMPARE(tray.send(QStringLiteral("OWNER")).toObject(), &window);
    QCOMPARE(tray.send(QStringLiteral("MESSAGE")), Value(32770));
    QCOMPARE(tray.send(QStringLiteral("TOOLTIP")), Value("Card reminders"));

    // An assignment answers the value now held, here the icon just given.
    QCOMPARE(tray.assign(QStringLiteral("icon"), {Value(&blue)}, &known).toObject(), &blue);
    QVERIFY(known);
    QCOMPARE(tray.send(QStringLiteral("ICON")).toObject(), &blue);
    QCOMPARE(shownColour(areaIconOf(tray)), QColor(Qt::blue));
    // NIL brings back the default number; it does not set 0.
    tray.assign(QStringLiteral("MESSAGE"), {Value()});
    QCOMPARE(tray.MESSAGE(), 32770u);

    // An unknown name answers NIL and clears the flag, which is how a caller tells it from an
    // entry that answers NIL.
    QVERIFY(tray.send(QStringLiteral("FLASH"), {}, &known).isNil());
    QVERIFY(!known);
    // ISVISIBLE can be read but not assigned, so the attempt counts as unknown and the icon stays
    // shown.
    QVERIFY(tray.assign(QStringLiteral("ISVISIBLE"), {Value(false)}, &known).isNil());
    QVERIFY(!known);
    QVERIFY(tray.ISVISIBLE());

    QCOMPARE(tray.send(QStringLiteral("HIDE")).toObject(), &tray);
    QVERIFY(!areaIconOf(tray));
    // Called on a hidden object, AXIT still answers the object; the destructor runs after it at
    // the end of the test.
    QCOMPARE(tray.send(QStringLiteral("AXIT")).toObject(), &tray);
}

QTEST_MAIN(TestKivTrayObject)
#include "test_kivtrayobject.moc"
