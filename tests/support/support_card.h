#pragma once
// Fixtures of the card tests: pictures made by code and written as files, a layout put
// together slot by slot, editors opened on a layout without the picker, and the card
// as printing plays it and as the canvas shows it, compared region by region.
#include "support_editor.h"

#include "card/Card.h"
#include "editor/Velloras.h"

#include <QImage>
#include <QPicture>
#include <QPointer>
#include <QRect>
#include <QString>

#include <vector>

namespace testsupport {

inline constexpr QRgb kKeyColour = 0xFFDCC4DF; // RGB(220,196,223)

// Writes the picture as a file (format by the name's extension: bmp, jpg, png) and
// returns its path.
QString writePicture(const QString &path, const QImage &picture);
// A picture of one colour; a frame picture: key colour inside a border of that colour.
QImage solidPicture(int width, int height, QRgb colour);
QImage framePicture(int width, int height, int border, QRgb colour);

// Descriptors of the layouts the tests put together (descriptor coordinates: y is the
// box's bottom edge above the card's bottom).
QString imageDescriptor(int x, int y, int w, int h, QChar layer, QChar fit = QLatin1Char('S'), int rotation = 0);
QString frameDescriptor(int x, int y, int w, int h, QChar layer = QLatin1Char('O'), QChar fit = QLatin1Char('S'),
                        int rotation = 0);
QString richDescriptor(int x, int y, int w, int h, const QString &fill = QString(9, QLatin1Char(' ')));
QString rotatableDescriptor(int x, int y, int w, int h, QChar side, QChar align, const QString &spec51);
// Rich text of one paragraph in one colour and size (points), as a field stores it.
QString richText(const QString &text, int points = 12, QRgb colour = 0xFF000000);

// Editors still open at the end of a test are closed with it.
struct OpenEditors
{
    std::vector<QPointer<editor::VELLORAS>> list;
    editor::VELLORAS *add(editor::VELLORAS *e);
    ~OpenEditors();
};

// Opens the layout through a recent-selection key (no picker), in the area (may be null).
editor::VELLORAS *openLayout(TestHost &host, const QString &format, const QString &name, QMdiArea *area = nullptr);

// The card picture played over a white image of the card at dpi dots per inch (the
// image's resolution set to it).
QImage playedCard(const printing::CardPicture &card, const QSize &cardSize, int dpi);
// The card of a layout record of the data folder's tables, read without an editor
// (format and layout table as the editor opens them).
card::Card cardFromTables(const QString &format, const QString &name);
// The card drawn without an editor into a card picture, as the editor's METAGET makes
// one, played at dpi as playedCard does.
QImage drawnCard(const card::Card &card, int dpi);
// The card as the editor's canvas shows it now (the card's rectangle only).
QImage shownCard(editor::VELLORAS &editor);
// The mean of |a - b| over the colour channels of the pixels of the rectangle.
double meanDifference(const QImage &a, const QImage &b, const QRect &area);
// The share of the rectangle's pixels that are not white.
double inkShare(const QImage &image, const QRect &area);
// The average colour of the rectangle.
QColor averageColour(const QImage &image, const QRect &area);

// Keeps the picture as a PNG in the folder named by VELLORA_CARD_SHOTS, when it is set,
// for a person to look at.
void keepShot(const QImage &image, const QString &name);

} // namespace testsupport
