#pragma once
// The pictures of the shell's toolbars and window, drawn here rather than shipped as
// files: the framework's stock toolbar images the program uses, the program's own strip
// of eight 16 x 16 images, and the program icon.
#include <QIcon>
#include <QImage>
#include <QPixmap>

namespace shell {

// A stock toolbar image by the framework's number: 2 open file, 4 save, 5 print, 8 bold,
// 9 italic, 10 underline, 21 align left, 22 centre, 23 align right, 24 justify,
// 85 colour, 120 help. Other numbers give an empty icon.
QIcon stockImage(int number);

// The program's 128 x 16 strip: 1 a black letter F, 2 a red book, 3 a blue letter T,
// 4 a blue arrow pointer, 5 a magnifying glass, 6 a blue letter V, 7 the blue letters TL,
// 8 a blue letter B with a small 9.
QPixmap vlBitmapStrip();
// One image of the strip, 1 to 8; an empty icon otherwise.
QIcon stripImage(int number);

// The program icon (resource 101): the logo.
QIcon programIcon();

// The logo: the initials "VP" in grey RGB(192,192,192) above a grey rule, on black; 32 by
// 32 pixels in 16 colours, none of them see-through.
QImage vlrLogoImage();

// The logo as an icon.
class VLRLOGO : public QIcon
{
public:
    VLRLOGO();
};

} // namespace shell
