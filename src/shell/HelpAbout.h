#pragma once
// The About box: the product's name, its tagline, the systems it was made for, the logo
// and the version of the program.
#include <QDialog>

class QLabel;
class QPushButton;

namespace shell {

class HELPABOUT : public QDialog
{
    Q_OBJECT
public:
    explicit HELPABOUT(QWidget *owner = nullptr);

    // Runs the box modally until OK, Enter, Escape or the close box ends it (through
    // the upkeep dialogs' driver, so a test can work it).
    Q_INVOKABLE void SHOW();

    QPushButton *PUSHBUTTON1;
    QLabel *FIXEDTEXT1, *FIXEDTEXT2, *FIXEDTEXT4, *FIXEDTEXT7;
    QLabel *logo; // the icon control: the logo

private:
    void POSTINIT();
};

// Makes the About box known by its class name, which the "&About" item asks for.
void registerAboutBox();

} // namespace shell
