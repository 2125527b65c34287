#pragma once
// The two layout name dialogs: the save-name dialog of saving (SAVELAYOUT) and the
// rename dialog of the layout picker (RENAMELAYOUT). Each checks the name within one
// format, since a layout is known by its format and name, and each refuses an empty
// name. Names are at most 40 characters, the width of LODE.
#include "platform/runtime/DialogUnits.h"

#include <QDialog>
#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;

namespace editor {

class VELLORAS;
class SELECTLAYOUT;

using platform::dialogButton;
using platform::dialogUnits;
using platform::fitToText;

// The layout of the save-name dialog "DlgSaveLayout".
class DLGSAVELAYOUT : public QDialog
{
    Q_OBJECT
public:
    explicit DLGSAVELAYOUT(QWidget *owner);

    QLineEdit *SINGLELINEEDIT1;
    QLabel *FIXEDTEXT1;
    QPushButton *PUSHBUTTON1; // "&Save"
    QPushButton *PUSHBUTTON2; // "&Cancel"
};

class SAVELAYOUT : public DLGSAVELAYOUT
{
    Q_OBJECT
public:
    // The editor's own layout server answers whether the name exists.
    SAVELAYOUT(VELLORAS *owner, const QString &caption, const QString &name, const QString &format);

    QString CLAY; // out: the accepted name, trimmed
    QString CFOR;

private:
    void save();
    VELLORAS *owner_;
};

// The layout of the rename dialog "DlgRenameLayout".
class DLGRENAMELAYOUT : public QDialog
{
    Q_OBJECT
public:
    explicit DLGRENAMELAYOUT(QWidget *owner);

    QLineEdit *SINGLELINEEDIT1;
    QPushButton *PUSHBUTTON1; // "&OK"
    QPushButton *PUSHBUTTON2; // "&Cancel"
    QLabel *FIXEDTEXT1;
};

class RENAMELAYOUT : public DLGRENAMELAYOUT
{
    Q_OBJECT
public:
    // The picker's format is the one the name is checked in.
    RENAMELAYOUT(SELECTLAYOUT *owner, const QString &name);

    QString CNEWNAME; // out: the new name, trimmed

private:
    void ok();
    SELECTLAYOUT *owner_;
};

} // namespace editor
