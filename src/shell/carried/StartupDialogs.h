#pragma once
// Three borderless picture windows of the shell that no start-up step shows: the splash
// screen, which removes itself three seconds after it was shown, and two windows that
// each show one picture. The pictures are drawn by the program itself.
#include <QDialog>
#include <QImage>

class QLabel;

namespace shell {

class SPLASHSCREEN : public QDialog
{
    Q_OBJECT
public:
    static constexpr int kLifetimeMs = 3000; // from SHOW() to the window's end
    static constexpr int kPauseMs = 1000;    // SHOW() lets the splash be seen this long

    explicit SPLASHSCREEN(QWidget *parent = nullptr);

    // Shows the splash centred on the screen above every window and starts its one-shot
    // timer; then lets it paint and be seen for kPauseMs before returning. The pause
    // runs the event loop (the program stays responsive), so a caller must expect
    // events, the splash's own end excepted, to be handled meanwhile.
    void SHOW();
    // The timer's end: the splash closes and is deleted.
    void TIMER();

    QLabel *SPLASHTEXT; // the program's title line under the picture

    // The splash picture, 500 x 181 pixels.
    static QImage splashPicture();
};

// A borderless window filled with one picture (FIXEDBITMAP1) on the dialog colour,
// centred on the screen; it lives until it is closed or its parent goes.
class PictureWindow : public QDialog
{
    Q_OBJECT
public:
    QLabel *FIXEDBITMAP1;

protected:
    // The picture fills the rectangle given in dialog units of a window of 444 x 236.
    PictureWindow(QWidget *parent, const QString &name, const QImage &picture, const QString &pictureName, int y,
                  int height);
};

// The picture of choosing a sheet ("IDT_QUESSEL"), filling the window.
class OPENSHOW : public PictureWindow
{
    Q_OBJECT
public:
    explicit OPENSHOW(QWidget *parent = nullptr);
    static QImage picture();
};

// The band of the sheet sizes ("IDT_TAMSEL") across the middle of the window.
class OPENSHOW_1 : public PictureWindow
{
    Q_OBJECT
public:
    explicit OPENSHOW_1(QWidget *parent = nullptr);
    static QImage picture();
};

} // namespace shell
