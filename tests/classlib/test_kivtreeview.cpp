// The tree view whose items can show their expand button before they have children.
#include "classlib/controls/KivTreeView.h"

#include <QTest>

using namespace library;

namespace {

// An empty parent stands for the top level, any other is looked up by name. An unknown parent
// gives an empty list, which is what the "unknown parent" row expects.
QStringList namesUnder(const KIVTREEVIEW &view, const QString &parent)
{
    QStringList names;
    if (parent.isEmpty()) {
        for (int i = 0; i < view.topLevelItemCount(); ++i)
            names << TREEVIEW::nameOf(view.topLevelItem(i));
    } else if (QTreeWidgetItem *p = view.__GETHANDLEFROMSYMBOL(parent)) {
        for (int i = 0; i < p->childCount(); ++i)
            names << TREEVIEW::nameOf(p->child(i));
    }
    return names;
}

// Pixels that are not the view's background in the strip left of the item's text, where
// the expand button is drawn.
int branchInk(KIVTREEVIEW &view, QTreeWidgetItem *item)
{
    // The picture is taken of the viewport, so its coordinates are those visualItemRect() answers
    // in.
    const QImage shown = view.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QRect text = view.visualItemRect(item);
    // A pixel near the lower right corner serves as the background sample, so the items must leave
    // that corner blank.
    const QRgb background = shown.pixel(shown.width() - 2, shown.height() - 2);
    int ink = 0;
    // Rows run to bottom() inclusive, as QRect counts it inside the rectangle; columns stop just
    // before the text.
    for (int y = text.top(); y <= text.bottom(); ++y)
        for (int x = 0; x < text.left(); ++x)
            ink += shown.pixel(x, y) != background;
    return ink;
}

} // namespace

class TestKivTreeView : public QObject
{
    Q_OBJECT

private slots:
    void insertion_data();
    void insertion();
    void expandButtonBeforeChildren();
    void childrenFilledWhenOpened();
    void lookupsFollowTheTree();
};

void TestKivTreeView::insertion_data()
{
    // The column names must match those insertion() fetches.
    QTest::addColumn<QString>("parent");
    QTest::addColumn<QString>("after");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("inserted");
    QTest::addColumn<QStringList>("order"); // the parent's children afterwards
    // Starting tree: top FAMILY (children COHEN, LEVI), PRAYERS.
    QTest::newRow("last at the top") << "" << "LAST" << "NEW" << "New" << true << QStringList{"FAMILY", "PRAYERS", "NEW"};
    // The parent is given in lower case to show that its lookup ignores case.
    QTest::newRow("first under a parent") << "family" << "FIRST" << "ABRAMS" << "Abrams" << true
                                          << QStringList{"ABRAMS", "COHEN", "LEVI"};
    QTest::newRow("after a named sibling") << "FAMILY" << "cohen" << "KATZ" << "Katz" << true << QStringList{"COHEN", "KATZ", "LEVI"};
    // "Katz" falls between "Cohen" and "Levi", so the order is the same as after a named sibling,
    // but found from the texts.
    QTest::newRow("sorted by text") << "FAMILY" << "SORT" << "KATZ" << "Katz" << true << QStringList{"COHEN", "KATZ", "LEVI"};
    QTest::newRow("unknown parent") << "NOBODY" << "LAST" << "KATZ" << "Katz" << false << QStringList{};
    // PRAYERS stands at the top, not under FAMILY: a name may occur once in the whole view, in
    // whatever case.
    QTest::newRow("name in use") << "FAMILY" << "LAST" << "prayers" << "Prayers" << false << QStringList{"COHEN", "LEVI"};
    // COHEN exists, but under FAMILY, so it is no place to insert after at the top.
    QTest::newRow("sibling of another parent") << "" << "COHEN" << "KATZ" << "Katz" << false
                                               << QStringList{"FAMILY", "PRAYERS"};
    QTest::newRow("no name") << "FAMILY" << "LAST" << "  " << "Nameless" << false << QStringList{"COHEN", "LEVI"};
}

void TestKivTreeView::insertion()
{
    QFETCH(QString, parent);
    QFETCH(QString, after);
    QFETCH(QString, name);
    QFETCH(QString, text);
    QFETCH(bool, inserted);
    QFETCH(QStringList, order);
    // Both settings of the flag run through the same row. The view is built anew in each pass
    // because an accepted insertion changes the tree.
    for (bool hasChildren : {false, true}) {
        KIVTREEVIEW view;
        QVERIFY(view.ADDITEM(QString(), {QStringLiteral("FAMILY"), QStringLiteral("Family")}, true));
        QVERIFY(view.ADDITEM(QStringLiteral("FAMILY"), {QStringLiteral("COHEN"), QStringLiteral("Cohen")}));
        QVERIFY(view.ADDITEM(QStringLiteral("FAMILY"), {QStringLiteral("LEVI"), QStringLiteral("Levi")}));
        QVERIFY(view.ADDITEM(QString(), {QStringLiteral("PRAYERS"), QStringLiteral("Prayers")}));
        // Result and order are checked together: a refusal must also leave the parent's children
        // as they were.
        QCOMPARE(view.INSERTITEM(parent, after, {name, text}, hasChildren), inserted);
        QCOMPARE(namesUnder(view, parent), order);
        QTreeWidgetItem *item = view.__GETHANDLEFROMSYMBOL(name);
        if (inserted) {
            QCOMPARE(item->text(0), text);
            QCOMPARE(item->childIndicatorPolicy(), hasChildren ? QTreeWidgetItem::ShowIndicator
                                                               : QTreeWidgetItem::DontShowIndicatorWhenChildless);
        } else if (item) {
            // A refused insertion leaves the item of that name as it was.
            QCOMPARE(item->childIndicatorPolicy(), QTreeWidgetItem::DontShowIndicatorWhenChildless);
        }
    }
}

void TestKivTreeView::expandButtonBeforeChildren()
{
    KIVTREEVIEW view;
    // Tall enough to leave blank space below three rows, where branchInk() takes its background
    // sample.
    view.resize(200, 120);
    QVERIFY(view.ADDITEM(QString(), {QStringLiteral("WITH"), QStringLiteral("Has children")}, true));
    QVERIFY(view.ADDITEM(QString(), {QStringLiteral("WITHOUT"), QStringLiteral("Childless")}, false));
    QVERIFY(view.ADDITEM(QString(), {QStringLiteral("PLAIN"), QStringLiteral("Plain")}));
    view.show();
    // The items are measured and drawn only after the window is up.
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    // WITH has no child at this point, so the ink comes from the flag alone.
    QVERIFY(branchInk(view, view.__GETHANDLEFROMSYMBOL(QStringLiteral("WITH"))) > 0);
    QCOMPARE(branchInk(view, view.__GETHANDLEFROMSYMBOL(QStringLiteral("WITHOUT"))), 0);
    QCOMPARE(branchInk(view, view.__GETHANDLEFROMSYMBOL(QStringLiteral("PLAIN"))), 0);
}

void TestKivTreeView::childrenFilledWhenOpened()
{
    KIVTREEVIEW view;
    QVERIFY(view.ADDITEM(QString(), {QStringLiteral("FOLDER"), QStringLiteral("Folder")}, true));
    // The handler runs inside expandItem(), so the new child can be checked as soon as that call
    // returns.
    connect(&view, &QTreeWidget::itemExpanded, &view, [&view](QTreeWidgetItem *item) {
        // Without this test a second opening would try to add FILLED again.
        if (item->childCount() == 0)
            view.ADDITEM(TREEVIEW::nameOf(item), {QStringLiteral("FILLED"), QStringLiteral("Filled in")});
    });
    QTreeWidgetItem *folder = view.__GETHANDLEFROMSYMBOL(QStringLiteral("FOLDER"));
    QCOMPARE(folder->childCount(), 0);
    view.expandItem(folder);
    QCOMPARE(namesUnder(view, QStringLiteral("FOLDER")), QStringList{QStringLiteral("FILLED")});
}

void TestKivTreeView::lookupsFollowTheTree()
{
    KIVTREEVIEW view;
    // The text is the name in lower case, so sorting by text and by name agree until a text is
    // changed.
    auto add = [&view](const QString &parent, const QString &name, const QString &after = QStringLiteral("LAST")) {
        return view.INSERTITEM(parent, after, {name, name.toLower()});
    };
    auto found = [&view](const QString &name) { return view.__GETHANDLEFROMSYMBOL(name) != nullptr; };
    QVERIFY(add(QString(), QStringLiteral("FAMILY")));
    QVERIFY(add(QStringLiteral("FAMILY"), QStringLiteral("COHEN")));
    QVERIFY(add(QStringLiteral("FAMILY"), QStringLiteral("LEVI")));
    QVERIFY(add(QStringLiteral("LEVI"), QStringLiteral("GRANDCHILD")));
    QVERIFY(add(QString(), QStringLiteral("PRAYERS")));
    // The lookup drops surrounding blanks as well as case, while the item keeps the spelling it
    // was given.
    QCOMPARE(TREEVIEW::nameOf(view.__GETHANDLEFROMSYMBOL(QStringLiteral(" grandChild "))), QStringLiteral("GRANDCHILD"));

    // Deleted with its children: the names are free again, and found where they go now.
    delete view.__GETHANDLEFROMSYMBOL(QStringLiteral("LEVI"));
    QVERIFY(!found(QStringLiteral("LEVI")));
    QVERIFY(!found(QStringLiteral("GRANDCHILD")));
    QVERIFY(add(QStringLiteral("PRAYERS"), QStringLiteral("LEVI")));
    QVERIFY(add(QStringLiteral("LEVI"), QStringLiteral("GRANDCHILD")));
    // Two steps up from GRANDCHILD must be PRAYERS; an entry left from the deleted branch would
    // lead elsewhere.
    QCOMPARE(view.__GETHANDLEFROMSYMBOL(QStringLiteral("GRANDCHILD"))->parent()->parent(),
             view.__GETHANDLEFROMSYMBOL(QStringLiteral("PRAYERS")));

    // Taken out of the view, a branch is not found; put back, it is, children and all.
    QTreeWidgetItem *family = view.takeTopLevelItem(0);
    QVERIFY(!found(QStringLiteral("FAMILY")));
    QVERIFY(!found(QStringLiteral("COHEN")));
    // A branch outside the view cannot serve as a parent either, though its items still exist.
    QVERIFY(!add(QStringLiteral("FAMILY"), QStringLiteral("KATZ")));
    // The caller owns a branch it has taken out; adding it gives it back to the view, now behind
    // PRAYERS.
    view.addTopLevelItem(family);
    QVERIFY(found(QStringLiteral("COHEN")));
    QVERIFY(add(QStringLiteral("FAMILY"), QStringLiteral("KATZ"), QStringLiteral("COHEN")));
    QCOMPARE(namesUnder(view, QStringLiteral("FAMILY")), (QStringList{"COHEN", "KATZ"}));
    // Names of a branch put back count as used again, here against a top-level insertion in lower
    // case.
    QVERIFY(!add(QString(), QStringLiteral("katz")));

    // A new text leaves the name as it was; sorting goes by the text.
    view.__GETHANDLEFROMSYMBOL(QStringLiteral("KATZ"))->setText(0, QStringLiteral("zz"));
    QVERIFY(found(QStringLiteral("KATZ")));
    QVERIFY(add(QStringLiteral("FAMILY"), QStringLiteral("MIZRAHI"), QStringLiteral("SORT")));
    // "mizrahi" sorts between "cohen" and "zz". By name, KATZ would have come before MIZRAHI.
    QCOMPARE(namesUnder(view, QStringLiteral("FAMILY")), (QStringList{"COHEN", "MIZRAHI", "KATZ"}));

    // Emptied, nothing is found, and every name can be used again.
    view.clear();
    for (const char *name : {"FAMILY", "COHEN", "LEVI", "GRANDCHILD", "PRAYERS", "KATZ"})
        QVERIFY(!found(QString::fromLatin1(name)));
    // COHEN was a child before and goes to the top now, so nothing of its old place may linger.
    QVERIFY(add(QString(), QStringLiteral("COHEN")));
    QVERIFY(found(QStringLiteral("COHEN")));
}

QTEST_MAIN(TestKivTreeView)
#include "test_kivtreeview.moc"
