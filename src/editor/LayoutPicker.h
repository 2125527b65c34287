#pragma once
// The layout picker: lists the saved layouts of one sheet format by name, preselects
// the layout opened last (or else the newest of the format family), and opens, starts,
// renames or deletes a layout. Renames and deletions change the table at once, each
// under a record lock of its own.
#include <QDialog>
#include <QString>
#include <QStringList>

class QLabel;
class QListWidget;
class QPushButton;

namespace data {
class LAYOUTS;
}

namespace editor {

// The layout of the picker "DlgSelectLayout".
class DLGSELECTLAYOUT : public QDialog
{
    Q_OBJECT
public:
    explicit DLGSELECTLAYOUT(QWidget *owner);

    QPushButton *PUSHBUTTON1; // "&Open"
    QPushButton *PUSHBUTTON2; // "&Rename"
    QLabel *FIXEDTEXT2;
    QPushButton *PUSHBUTTON3; // "&Delete"
    QPushButton *PUSHBUTTON4; // "&Cancel"
    QPushButton *PUSHBUTTON5; // "&New"
    QListWidget *LISTBOX1;
};

class SELECTLAYOUT : public DLGSELECTLAYOUT
{
    Q_OBJECT
public:
    // family: its first two letters are the Format family whose newest layout is
    // preselected when no name is given.
    SELECTLAYOUT(QWidget *owner, const QString &format, const QString &caption, const QString &family,
                 const QString &preselected);

    QString CFOR;
    QString LDE;          // out: the chosen name as the table holds it; empty for New
    bool LRNMDEL = false; // out: a layout was renamed or deleted meanwhile

private:
    void openSelected();
    void rename();
    void remove();
    // The names of the layouts of CFOR the server shows, sorted as a sorted list box
    // sorts (letter case aside). Throws platform::ERROR when the table cannot be read.
    QStringList names(data::LAYOUTS &server) const;
    // Refills the list with the names, and disables Open, Rename and Delete when there
    // are none. Leaves the selection to the caller.
    void fill(const QStringList &names);
    int currentItem() const; // 1-based; 0 when none is selected
};

// The 1-based position of the first item whose text, trimmed, is the text, trimmed
// (exact, letter case counts); 0 when none is. The item found is selected; when none
// is, nothing is.
int FINDITEMCS(QListWidget &list, const QString &text);

// The name of the layout with the newest Save stamp among those whose format begins
// with the family's first two letters; among equal stamps the later record. Empty
// when the family has none. Built in memory: no index file is written. Clears the
// server's filter and reads the table once.
QString newestLayoutOfFamily(data::LAYOUTS &server, const QString &family);

} // namespace editor
