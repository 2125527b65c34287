// A program linked with the render library alone: it draws a card picture with no
// widget library loaded, which the link check reads off the program's libraries.
#include "render/CardRenderer.h"

#include <QGuiApplication>

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    card::Card card;
    card.size = QSize(40, 30);
    render::PictureCache cache;
    return render::CardRenderer(card, cache).pictureLayer({}, 1.0).size() == QSize(40, 30) ? 0 : 1;
}
