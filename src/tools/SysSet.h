#pragma once
// The "Preferences" dialog: the three printing preferences (printing::printPreferences),
// shown, returned to their defaults, and stored in sysset.dbf of the default folder by
// "&Update". "&Update" ends the dialog with 1 only when the table took the new values;
// when it cannot (missing, held by another workstation, damaged) the user is told they
// were not saved and the dialog stays open, the preferences in force unchanged. Values
// the table took before the disk failed to finish the save are in force, and the user
// is told they may not have reached the disk.
#include "printing/PrinterSettings.h"

#include <QDialog>
#include <QString>

class QCheckBox;
class QGroupBox;
class QPushButton;
class QRadioButton;

namespace tools {

class SYSSETDLG : public QDialog
{
    Q_OBJECT
public:
    explicit SYSSETDLG(QWidget *owner);

    QGroupBox *GROUPBOX1;
    QRadioButton *RADIOBUTTON1; // "Edge justified"
    QRadioButton *RADIOBUTTON2; // "Centered"
    QPushButton *PUSHBUTTON1;   // "&Update"
    QPushButton *PUSHBUTTON2;   // "&Cancel"
    QGroupBox *GROUPBOX2;
    QRadioButton *RADIOBUTTON3; // "Right edge exits first"
    QRadioButton *RADIOBUTTON4; // "Left edge exits first"
    QCheckBox *CHECKBOX1;       // "Set printer paper size parameters"
    QPushButton *PUSHBUTTON3;   // "Reset &Defaults"
};

class SYSSET : public SYSSETDLG
{
    Q_OBJECT
public:
    explicit SYSSET(QWidget *owner);

    QWidget *OOWNER;

    void BUTTONCLICK(QPushButton *button);

private:
    void update();
    void resetDefaults();
};

// What became of the preferences written to the table.
struct StoredPreferences
{
    // Whether the table's first record holds them: the next start reads them back.
    bool held = false;
    // Why they were not written, or, when held, why the save could not be finished once
    // the record was written (the disk may not have it yet); empty when all went well.
    QString trouble;
};

// Writes the preferences into the first record of the preferences table at path,
// opened exclusively; a table without a record gets one. A write that failed leaves
// the record as it was.
StoredPreferences storePreferences(const QString &path, const printing::PrintPreferences &prefs);

} // namespace tools
