/*
 * Paints its pictures in code into a QImage, puts each on a label as a pixmap and stretches it
 * over a rectangle given in dialog units. The splash runs on two timers: SHOW starts the one that
 * ends the window, then holds its caller in a local event loop, and TIMER later closes and deletes
 * the object. The two picture windows differ in the image and the band they hand to their shared
 * base constructor, which does the layout. Centring uses a window's current size, so the size must
 * be set first.
 */
#include "shell/carried/StartupDialogs.h"

#include "platform/runtime/DialogUnits.h"
#include "shell/Version.h"

#include <QEventLoop>
#include <QGuiApplication>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QTimer>

namespace shell {

namespace {

// A card with a candle on it: the program's emblem in the pictures below.
void drawCandleCard(QPainter &p, const QRectF &card)
{
    // Candle and flame are placed by fractions of the card, so the same code serves the wide
    // splash card and the narrow ones on the sheets. The candle starts at 0.42 of the width and is
    // 0.16 wide, which centres it: on the splash card (left 32, width 96) its middle is 72.32 +
    // 7.68 = 80.
    p.setPen(QPen(QColor(90, 70, 120), 2));
    p.setBrush(QColor(252, 250, 255));
    p.drawRoundedRect(card, 6, 6);
    const double w = card.width(), h = card.height();
    const QRectF candle(card.left() + w * 0.42, card.top() + h * 0.42, w * 0.16, h * 0.42);
    // The pen stays off after the return, so a caller must set its own before it draws text or
    // outlines.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(240, 232, 210));
    p.drawRect(candle);
    QPainterPath flame;
    const QPointF tip(candle.center().x(), card.top() + h * 0.16);
    flame.moveTo(tip);
    flame.quadTo(QPointF(candle.right() + w * 0.04, candle.top() - h * 0.08), QPointF(candle.center().x(), candle.top() - h * 0.02));
    flame.quadTo(QPointF(candle.left() - w * 0.04, candle.top() - h * 0.08), tip);
    p.setBrush(QColor(240, 170, 40));
    p.drawPath(flame);
}

// Centres a window on the screen it will show on.
void centreOnScreen(QWidget &w)
{
    const QScreen *screen = w.parentWidget() ? w.parentWidget()->screen() : QGuiApplication::primaryScreen();
    if (screen)
        w.move(screen->availableGeometry().center() - QPoint(w.width() / 2, w.height() / 2));
}

QLabel *pictureLabel(QWidget *owner, const QImage &picture, const QRect &where)
{
    // The owner is the label's parent and deletes it. Scaled contents fill the rectangle without
    // keeping the picture's proportions.
    auto *label = new QLabel(owner);
    label->setPixmap(QPixmap::fromImage(picture));
    label->setScaledContents(true);
    label->setGeometry(where);
    return label;
}

} // namespace

QImage SPLASHSCREEN::splashPicture()
{
    QImage image(500, 181, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, image.height());
    sky.setColorAt(0, QColor(62, 44, 98));
    sky.setColorAt(1, QColor(168, 146, 204));
    p.fillRect(image.rect(), sky);
    drawCandleCard(p, QRectF(32, 22, 96, 137));
    p.setPen(Qt::white);
    QFont title(QStringLiteral("Times New Roman"));
    title.setPixelSize(46);
    title.setBold(true);
    p.setFont(title);
    p.drawText(QRectF(150, 30, 340, 70), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Vellora Pro"));
    QFont tagline(QStringLiteral("Times New Roman"));
    tagline.setPixelSize(20);
    tagline.setItalic(true);
    p.setFont(tagline);
    p.drawText(QRectF(152, 100, 340, 40), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Vellora Publishing System"));
    return image;
}

SPLASHSCREEN::SPLASHSCREEN(QWidget *parent)
    : QDialog(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setModal(false);
    setObjectName(QStringLiteral("SPLASHSCREEN"));
    setWindowTitle(QStringLiteral("Dialog Caption"));
    setFixedSize(platform::dialogUnits(*this, 0, 0, 333, 129).size());
    pictureLabel(this, splashPicture(), platform::dialogUnits(*this, 0, 0, 333, 111));
    SPLASHTEXT = new QLabel(QStringLiteral("Vellora Pro ") + productVersion(), this);
    SPLASHTEXT->setObjectName(QStringLiteral("SPLASHTEXT"));
    SPLASHTEXT->setAlignment(Qt::AlignCenter);
    SPLASHTEXT->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    QFont font(QStringLiteral("MS Sans Serif"), 10);
    font.setBold(true);
    SPLASHTEXT->setFont(font);
    SPLASHTEXT->setGeometry(platform::dialogUnits(*this, 64, 114, 192, 12));
    // The line is as tall as its bold font needs; the window grows with it.
    SPLASHTEXT->resize(SPLASHTEXT->size().expandedTo(SPLASHTEXT->sizeHint()));
    // bottom() is the label's last pixel row, so adding 3 leaves two rows free below it: a label
    // ending at row 204 needs a window 207 high. The size can only grow here, and only in height.
    setFixedSize(size().expandedTo(QSize(width(), SPLASHTEXT->geometry().bottom() + 3)));
}

void SPLASHSCREEN::SHOW()
{
    centreOnScreen(*this);
    show();
    raise();
    // Started before the pause, so the lifetime includes it: about 2000 of the 3000 ms remain when
    // SHOW returns.
    QTimer::singleShot(kLifetimeMs, this, &SPLASHSCREEN::TIMER);
    // Painted and seen before the start goes on; the events keep flowing meanwhile.
    QEventLoop pause;
    QTimer::singleShot(kPauseMs, &pause, &QEventLoop::quit);
    pause.exec();
}

void SPLASHSCREEN::TIMER()
{
    // Closing only hides the window; the deletion waits for the event loop. The splash must
    // therefore be created with new, and its pointer not used after this.
    close();
    deleteLater();
}

PictureWindow::PictureWindow(QWidget *parent, const QString &name, const QImage &picture, const QString &pictureName,
                             int y, int height)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
{
    setModal(false);
    setObjectName(name);
    setWindowTitle(QStringLiteral("Dialog Caption"));
    setFixedSize(platform::dialogUnits(*this, 0, 0, 444, 236).size());
    // The dialog colour behind the picture.
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Window);
    // A picture drawn at 1.5 pixels a unit keeps its proportions: 444 x 236 units match 666 x 354
    // pixels, and a band 104 high matches 156.
    FIXEDBITMAP1 = pictureLabel(this, picture, platform::dialogUnits(*this, 0, y, 444, height));
    FIXEDBITMAP1->setObjectName(QStringLiteral("FIXEDBITMAP1"));
    FIXEDBITMAP1->setAccessibleName(pictureName);
    centreOnScreen(*this);
}

QImage OPENSHOW::picture()
{
    // Choosing a sheet: three sheets of cards, and the question which one.
    QImage image(666, 354, QImage::Format_RGB32);
    image.fill(QColor(244, 240, 250));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const int columns[] = {2, 3, 4};
    for (int s = 0; s < 3; ++s) {
        const QRectF sheet(40 + s * 150, 60, 130, 170);
        p.setPen(QPen(QColor(120, 110, 140), 2));
        p.setBrush(Qt::white);
        p.drawRect(sheet);
        const int n = columns[s];
        // Five pixels stay free at each side of the sheet: with 3 columns each gets 120 / 3 = 40,
        // and its card is 36 wide, leaving a gap of 4.
        const double w = (sheet.width() - 10) / n;
        for (int c = 0; c < n; ++c)
            drawCandleCard(p, QRectF(sheet.left() + 5 + c * w + 2, sheet.top() + 10, w - 4, sheet.height() - 20));
    }
    p.setPen(QPen(QColor(62, 44, 98), 6));
    p.setBrush(QColor(255, 255, 255));
    p.drawEllipse(QRectF(505, 85, 120, 120));
    QFont mark(QStringLiteral("Times New Roman"));
    mark.setPixelSize(96);
    mark.setBold(true);
    p.setFont(mark);
    p.drawText(QRectF(505, 85, 120, 120), Qt::AlignCenter, QStringLiteral("?"));
    QFont caption(QStringLiteral("Arial"));
    caption.setPixelSize(22);
    p.setFont(caption);
    p.drawText(QRectF(0, 270, image.width(), 50), Qt::AlignCenter, QStringLiteral("Which sheet will you print on?"));
    return image;
}

// picture() is static, so it can run before the base class is constructed.
OPENSHOW::OPENSHOW(QWidget *parent)
    : PictureWindow(parent, QStringLiteral("OPENSHOW"), picture(), QStringLiteral("IDT_QUESSEL"), 0, 236)
{
}

QImage OPENSHOW_1::picture()
{
    // The sheet sizes side by side: 4, 6 and 8 cards a sheet.
    QImage image(666, 156, QImage::Format_RGB32);
    image.fill(QColor(244, 240, 250));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const int cards[] = {4, 6, 8};
    QFont number(QStringLiteral("Arial"));
    number.setPixelSize(28);
    number.setBold(true);
    for (int s = 0; s < 3; ++s) {
        const QRectF sheet(30 + s * 215, 14, 150, 128);
        p.setPen(QPen(QColor(120, 110, 140), 2));
        p.setBrush(Qt::white);
        p.drawRect(sheet);
        // The cards stand in two rows, so each count must be even: 6 gives 3 columns. The rows
        // cover 20 to 76 and 80 to 136, inside a sheet from 14 to 142.
        const int n = cards[s] / 2;
        const double w = (sheet.width() - 8) / n;
        for (int row = 0; row < 2; ++row) {
            for (int c = 0; c < n; ++c)
                drawCandleCard(p, QRectF(sheet.left() + 4 + c * w + 2, sheet.top() + 4 + row * 60 + 2, w - 4, 56));
        }
        p.setPen(QColor(62, 44, 98));
        p.setFont(number);
        // The last sheet ends at 610, so its number's box runs from 616 to 666, exactly the
        // image's edge; wider spacing would need a wider image.
        p.drawText(QRectF(sheet.right() + 6, sheet.top(), 50, sheet.height()), Qt::AlignVCenter | Qt::AlignLeft,
                   QString::number(cards[s]));
    }
    return image;
}

OPENSHOW_1::OPENSHOW_1(QWidget *parent)
    : PictureWindow(parent, QStringLiteral("OPENSHOW_1"), picture(), QStringLiteral("IDT_TAMSEL"), 65, 104)
{
}

} // namespace shell
