/*
 * Builds the modal About box and makes it available by class name. The constructor creates and
 * places each control, then calls POSTINIT, which replaces the version line with the one read from
 * the program's own file. SHOW hands the finished box to the modal driver, and registerAboutBox
 * supplies a factory that makes a new box for a given owner.
 */
#include "shell/HelpAbout.h"

#include "platform/gui/ModalDialog.h"
#include "platform/runtime/DialogUnits.h"
#include "shell/ClassRegistry.h"
#include "shell/ToolbarIcons.h"
#include "shell/Version.h"

#include <QLabel>
#include <QPushButton>

namespace shell {

using platform::dialogUnits;

namespace {

QLabel *centredText(QDialog *d, const char *name, const QString &text, const QRect &where)
{
    // Being a child of the dialog, the label is deleted with it, so the pointers kept in the class
    // need no cleanup.
    auto *label = new QLabel(text, d);
    label->setObjectName(QLatin1String(name));
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    label->setGeometry(where);
    return label;
}

} // namespace

HELPABOUT::HELPABOUT(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("HELPABOUT"));
    setModal(true);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(dialogUnits(*this, 0, 0, 260, 110).size());

    PUSHBUTTON1 = platform::dialogButton(this, QStringLiteral("OK"), dialogUnits(*this, 200, 88, 53, 15));
    PUSHBUTTON1->setObjectName(QStringLiteral("PUSHBUTTON1"));
    PUSHBUTTON1->setDefault(true);
    FIXEDTEXT1 = centredText(this, "FIXEDTEXT1", QStringLiteral("Vellora Pro\u2122"), dialogUnits(*this, 45, 4, 181, 12));
    FIXEDTEXT2 = centredText(this, "FIXEDTEXT2", QStringLiteral("Vellora Publishing System"),
                             dialogUnits(*this, 56, 48, 166, 12));
    // This text only holds the place: POSTINIT overwrites it before the constructor returns.
    FIXEDTEXT4 = centredText(this, "FIXEDTEXT4", QStringLiteral("(Version 1.01.0000)"), dialogUnits(*this, 70, 27, 132, 11));
    FIXEDTEXT7 = centredText(this, "FIXEDTEXT7", QStringLiteral("(Windows  XP, VISTA, Ver. 7 , Ver. 8 and Ver. 10)"),
                             dialogUnits(*this, 55, 16, 167, 11));
    // The version line stands out in a colour of its own.
    QPalette versionColours = FIXEDTEXT4->palette();
    // palette() gives a read-only reference, so the colour is changed in a copy, which must be set
    // back on the label to take effect.
    versionColours.setColor(QPalette::WindowText, QColor(0, 0, 128));
    FIXEDTEXT4->setPalette(versionColours);

    logo = new QLabel(this);
    logo->setObjectName(QStringLiteral("logo"));
    logo->setPixmap(QPixmap::fromImage(vlrLogoImage()));
    logo->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    logo->setGeometry(dialogUnits(*this, 17, 12, 21, 20));

    // done(1) closes the box with QDialog::Accepted, whose value is 1; Escape and the close box go
    // through reject() and give 0.
    connect(PUSHBUTTON1, &QPushButton::clicked, this, [this] { done(1); });
    platform::fitToText(*this);
    // Where the box opens, over its owner.
    if (owner)
        move(owner->mapToGlobal(dialogUnits(*this, 80, 112, 0, 0).topLeft()));
    setWindowTitle(QStringLiteral("About Vellora Pro"));
    POSTINIT();
    PUSHBUTTON1->setFocus(Qt::OtherFocusReason);
}

void HELPABOUT::POSTINIT()
{
    // The program's own file: its version is compiled in. A file without a version gives
    // "(Version )".
    const platform::FILESPEC programFile(programFilePath());
    // A PRODUCTVERSION of "2.5" gives "(Version 2.5)". FIXEDTEXT4 must exist by now, which is why
    // the constructor calls this after making the labels.
    FIXEDTEXT4->setText(QStringLiteral("(Version ") + READFILEVERSION(&programFile).PRODUCTVERSION + QStringLiteral(")"));
}

void HELPABOUT::SHOW() { platform::gui::runModal(*this); }

void registerAboutBox()
{
    registerClass(QStringLiteral("HELPABOUT"), [](QWidget *owner) { return new HELPABOUT(owner); });
}

} // namespace shell
