#include "shell/SheetPreview.h"

#include "shell/ShellWindow.h"

#include <QApplication>
#include <QMdiArea>
#include <QPainter>
#include <QPainterPath>
#include <QToolBar>

#include <algorithm>
#include <cmath>

namespace shell {

namespace {

enum class Tab { None, Right, Top };

// One sheet drawing: the sheet in inches, its tab strip, the grid of cards, the card
// that is filled and the texts of its size.
struct SheetDrawing
{
    const char *name;
    QSize pixels;
    double widthIn, heightIn;
    Tab tab;
    double tabIn;
    int columns, rows;
    int filledColumn, filledRow;
    bool folded; // each card is two panels with a fold line down its middle
    const char *sheetWidth, *sheetHeight;
    const char *cardWidth, *cardHeight;
};

const SheetDrawing kSheets[] = {
    {"ID_4UP", {350, 262}, 11.0, 8.5, Tab::Right, 1.0, 2, 2, 0, 0, true, "11\"", "8 1/2\"", "2.50\"", "4.25\""},
    {"ID_6UP", {252, 282}, 8.5, 11.0, Tab::Top, 0.25, 3, 2, 2, 1, false, "8 1/2\"", "11\"", "2.833\"", "5.375\""},
    {"ID_8UP1", {302, 244}, 10.0, 8.5, Tab::None, 0.0, 4, 2, 3, 0, false, "10\"", "8 1/2\"", "2.50\"", "4.25\""},
    {"ID_8UP", {350, 262}, 11.0, 8.5, Tab::Right, 1.0, 4, 2, 0, 0, false, "11\"", "8 1/2\"", "2.50\"", "4.25\""},
};

const QColor kField(192, 192, 192);
const QColor kCard(244, 226, 206);

void arrowHead(QPainter &p, QPointF tip, QPointF from)
{
    const QLineF back(tip, from);
    QLineF a = back;
    a.setLength(5);
    QLineF b = a;
    a.setAngle(back.angle() + 25);
    b.setAngle(back.angle() - 25);
    QPainterPath head;
    head.moveTo(tip);
    head.lineTo(a.p2());
    head.lineTo(b.p2());
    head.closeSubpath();
    p.fillPath(head, Qt::black);
}

// A line with a head at both ends and its label beside the middle.
void dimension(QPainter &p, QPointF a, QPointF b, const QString &label)
{
    p.setPen(QPen(Qt::black, 1));
    p.drawLine(a, b);
    arrowHead(p, a, b);
    arrowHead(p, b, a);
    const QPointF mid = (a + b) / 2;
    const QFontMetrics fm(p.font());
    const QRectF box = fm.boundingRect(label).adjusted(-2, 0, 2, 0);
    QRectF at(0, 0, box.width(), box.height());
    at.moveCenter(mid);
    // The label stands on the line, with the line broken behind it.
    p.fillRect(at, p.background());
    p.drawText(at, Qt::AlignCenter, label);
}

QImage draw(const SheetDrawing &s)
{
    QImage image(s.pixels, QImage::Format_RGB32);
    image.fill(kField);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, false);
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(10);
    p.setFont(font);

    // Room on the left and at the bottom for the sheet's own arrows.
    const double margin = 10, left = 34, bottom = 30;
    const double scale = std::min((s.pixels.width() - left - margin) / s.widthIn, (s.pixels.height() - bottom - margin) / s.heightIn);
    // Whole pixels, so that the lines come out sharp.
    const QRectF sheet(QRectF(left, margin, s.widthIn * scale, s.heightIn * scale).toRect());
    p.fillRect(sheet, Qt::white);

    // The cards' area: the sheet less its tab strip.
    QRectF cards = sheet;
    if (s.tab == Tab::Right)
        cards.setRight(sheet.right() - s.tabIn * scale);
    else if (s.tab == Tab::Top)
        cards.setTop(sheet.top() + s.tabIn * scale);
    cards = QRectF(cards.toRect());
    const double cw = std::round(cards.width() / s.columns);
    const double ch = std::round(cards.height() / s.rows);
    const QRectF filled(cards.left() + s.filledColumn * cw, cards.top() + s.filledRow * ch, cw, ch);
    p.fillRect(filled, kCard);

    if (s.folded) {
        p.setPen(QPen(QColor(160, 160, 160), 1));
        for (int c = 0; c < s.columns; ++c) {
            const double x = cards.left() + (c + 0.5) * cw;
            p.drawLine(QPointF(x, cards.top()), QPointF(x, cards.bottom()));
        }
    }
    p.setPen(QPen(Qt::black, 1, Qt::DashLine));
    for (int c = 1; c < s.columns; ++c)
        p.drawLine(QPointF(cards.left() + c * cw, cards.top()), QPointF(cards.left() + c * cw, cards.bottom()));
    for (int r = 1; r < s.rows; ++r)
        p.drawLine(QPointF(cards.left(), cards.top() + r * ch), QPointF(cards.right(), cards.top() + r * ch));
    p.setPen(QPen(Qt::black, 1));
    if (s.tab == Tab::Right)
        p.drawLine(QPointF(cards.right(), sheet.top()), QPointF(cards.right(), sheet.bottom()));
    else if (s.tab == Tab::Top)
        p.drawLine(QPointF(sheet.left(), cards.top()), QPointF(sheet.right(), cards.top()));
    p.drawRect(sheet);

    // The sheet's size below and to the left of it.
    p.setBackground(kField);
    dimension(p, QPointF(sheet.left(), sheet.bottom() + 14), QPointF(sheet.right(), sheet.bottom() + 14),
              QString::fromUtf8(s.sheetWidth));
    dimension(p, QPointF(left - 16, sheet.top()), QPointF(left - 16, sheet.bottom()), QString::fromUtf8(s.sheetHeight));
    // One card's (for a folded card, one panel's) size inside the filled card.
    p.setBackground(kCard);
    const double pw = s.folded ? cw / 2 : cw;
    dimension(p, QPointF(filled.left() + 2, filled.top() + 14), QPointF(filled.left() + pw - 2, filled.top() + 14),
              QString::fromUtf8(s.cardWidth));
    const double vx = filled.left() + pw / 2;
    dimension(p, QPointF(vx, filled.top() + 24), QPointF(vx, filled.bottom() - 2), QString::fromUtf8(s.cardHeight));
    return image;
}

} // namespace

QImage sheetPicture(const QString &name)
{
    for (const SheetDrawing &s : kSheets) {
        if (name == QLatin1String(s.name))
            return draw(s);
    }
    return {};
}

TSIZE::TSIZE(QWidget *owner, const QString &bitmapName) : QWidget(owner), name_(bitmapName), picture_(sheetPicture(bitmapName))
{
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    setAutoFillBackground(false);
    hide();
    resize(picture_.size());
}

void TSIZE::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.drawImage(0, 0, picture_);
}

// ---- the shell's side ------------------------------------------------------------------

namespace {

struct SheetItem
{
    int id;
    const char *bitmap;
};

// The sheet items of the "&Selection" menu, in their order there.
const SheetItem kSheetItems[] = {
    {IDM_OPENVELLORAS4, "ID_4UP"},
    {IDM_OPENVELLORAS6, "ID_6UP"},
    {IDM_OPENVELLORAS8A, "ID_8UP1"},
    {IDM_OPENVELLORAS8, "ID_8UP"},
};

} // namespace

void STANDARDSHELLWINDOW::MENUSELECT(int id)
{
    // While a child window is open the toolbar shows, and no picture does.
    if (toolbar_ && !toolbar_->isHidden())
        return;
    if (OTSIZE) {
        delete OTSIZE.data();
        OTSIZE = nullptr;
    }
    for (int k = 0; k < int(std::size(kSheetItems)); ++k) {
        if (kSheetItems[k].id != id)
            continue;
        auto *popup = new TSIZE(this, QString::fromLatin1(kSheetItems[k].bitmap));
        OTSIZE = popup;
        // Beside the menu: one step of 17 pixels down per item, from the canvas's corner.
        // 205 pixels clears a menu drawn in the classic width; a wider menu (another
        // style, a larger font) would hide part of the picture, so the picture then
        // starts just right of the open menu.
        QPoint place(205, 1 + 17 * k);
        if (QWidget *open = QApplication::activePopupWidget()) {
            const int right = mdi_->mapFromGlobal(open->mapToGlobal(QPoint(open->width(), 0))).x();
            place.setX(std::max(place.x(), right + 1));
        }
        popup->move(mdi_->mapTo(this, place));
        popup->show();
        popup->raise();
        return;
    }
}

} // namespace shell
