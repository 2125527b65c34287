#pragma once
// The framework's tree view, whose items are found by name, and the library's own that
// can insert an item already showing its expand button, so its children can be filled in
// when the user opens it.
#include <QHash>
#include <QList>
#include <QString>
#include <QTreeWidget>

namespace library {

// An item as the caller describes it: its name (a symbol, found without regard to case)
// and the text shown.
struct TREEVIEWITEM
{
    QString NAMESYM;
    QString TEXTVALUE;
};

class TREEVIEW : public QTreeWidget
{
    Q_OBJECT
public:
    explicit TREEVIEW(QWidget *owner = nullptr);
    ~TREEVIEW() override;

    // Inserts the item below the parent (an empty name: at the top) after the sibling
    // named `after`, or "FIRST", "LAST" or "SORT" (in order of text). False, with nothing
    // inserted, for an unknown parent or sibling, a name without letters or one in use.
    bool INSERTITEM(const QString &parent, const QString &after, const TREEVIEWITEM &item);
    // The item of that name; null for none.
    QTreeWidgetItem *__GETHANDLEFROMSYMBOL(const QString &name) const;
    // The name of an item of this view.
    static QString nameOf(const QTreeWidgetItem *item);

private:
    // The items of those rows below the parent, and all their children.
    QList<QTreeWidgetItem *> branches(const QModelIndex &parent, int first, int last) const;
    void indexItems(const QModelIndex &parent, int first, int last);
    void forgetItems(const QModelIndex &parent, int first, int last);

    // Items are found by name through this index, not by walking the tree: a tree of
    // thousands of items is filled one insertion at a time, and each insertion looks up
    // several names. The index follows the view's own news of rows coming and going, so
    // an item deleted, taken out or put back by any means is found or not as it should be.
    QHash<QString, QTreeWidgetItem *> byName_;
};

class KIVTREEVIEW : public TREEVIEW
{
    Q_OBJECT
public:
    using TREEVIEW::TREEVIEW;

    // Appends the item to the parent's children.
    bool ADDITEM(const QString &parent, const TREEVIEWITEM &item, bool hasChildren = false);
    // As the framework inserts it; an item inserted with hasChildren shows its expand
    // button before it has any child.
    bool INSERTITEM(const QString &parent, const QString &after, const TREEVIEWITEM &item, bool hasChildren = false);
};

} // namespace library
