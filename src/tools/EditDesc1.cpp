#include "tools/EditDesc1.h"

#include <QAbstractButton>
#include <QFontMetricsF>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

#include <algorithm>
#include <cmath>

namespace tools {

namespace {

const QString kCaption = QStringLiteral("Edit a rotatable text field");
const QString kCrLf = QStringLiteral("\r\n");

// A rectangle given in dialog units of the dialog's font, in pixels: a horizontal unit is
// a quarter of the font's average letter width, a vertical one an eighth of its height,
// so the dialog grows with a larger font.
QRect dialogUnits(const QWidget &dialog, int x, int y, int width, int height)
{
    const QFontMetricsF metrics(dialog.font());
    const double letters = metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")) / 52;
    const int baseX = std::max(1, int(std::lround(letters)));
    const int baseY = std::max(1, int(std::ceil(metrics.height())));
    auto h = [baseX](int u) { return u * baseX / 4; };
    auto v = [baseY](int u) { return u * baseY / 8; };
    return QRect(h(x), v(y), h(width), v(height));
}

QPushButton *button(QWidget *owner, const QString &text, const QRect &where)
{
    auto *b = new QPushButton(text, owner);
    b->setGeometry(where);
    // Enter presses the button that has the focus; neither is the default, since Enter in
    // the edit starts a new line.
    b->setAutoDefault(true);
    return b;
}

// Every label and button at least as wide as its text, the dialog (fixed in size)
// large enough to hold them all.
void fitToText(QWidget &dialog)
{
    QSize size = dialog.size();
    const int margin = dialogUnits(dialog, 0, 0, 7, 7).width();
    for (QWidget *w : dialog.findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        if (qobject_cast<QLabel *>(w) || qobject_cast<QAbstractButton *>(w))
            w->resize(std::max(w->width(), w->sizeHint().width()), std::max(w->height(), w->sizeHint().height()));
        size = size.expandedTo(QSize(w->geometry().right() + 1 + margin, w->geometry().bottom() + 1 + margin));
    }
    dialog.setFixedSize(size);
}

// The edit works with bare line feeds; the stored text may use any line break.
QString toEdit(const QString &text)
{
    QString s = text.trimmed();
    s.replace(kCrLf, QStringLiteral("\n"));
    s.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return s;
}

QString fromEdit(const QString &text)
{
    QString s = text.trimmed();
    s.replace(QLatin1Char('\n'), kCrLf);
    return s;
}

} // namespace

EDITDESC1::EDITDESC1(QWidget *owner, const QString &text)
    : QDialog(owner), CTEXT(text), label_(QStringLiteral("EDITDESC1"), kCaption)
{
    setModal(true);
    setObjectName(QStringLiteral("EDITDESC1"));
    setWindowTitle(kCaption);
    setFixedSize(dialogUnits(*this, 0, 0, 228, 132).size());

    FIXEDTEXT1 = new QLabel(QStringLiteral("Enter text for rotatable text field."), this);
    FIXEDTEXT1->setGeometry(dialogUnits(*this, 12, 8, 156, 12));
    PUSHBUTTON1 = button(this, QStringLiteral("&OK"), dialogUnits(*this, 50, 107, 53, 13));
    PUSHBUTTON2 = button(this, QStringLiteral("&Cancel"), dialogUnits(*this, 116, 107, 53, 13));
    MULTILINEEDIT1 = new QPlainTextEdit(this);
    MULTILINEEDIT1->setGeometry(dialogUnits(*this, 14, 23, 200, 73));
    MULTILINEEDIT1->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    // Lines stay as typed (the field breaks lines only where the user did) and the edit
    // scrolls both ways instead.
    MULTILINEEDIT1->setLineWrapMode(QPlainTextEdit::NoWrap);
    MULTILINEEDIT1->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    MULTILINEEDIT1->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Tab moves on to the buttons, as in any dialog; a tab character has no place in the
    // field's text.
    MULTILINEEDIT1->setTabChangesFocus(true);
    fitToText(*this);

    MULTILINEEDIT1->setPlainText(toEdit(text));
    MULTILINEEDIT1->setFocus(Qt::OtherFocusReason);

    connect(PUSHBUTTON1, &QPushButton::clicked, this, &EDITDESC1::ok);
    // Escape and the window's close button end the dialog the same way (reject).
    connect(PUSHBUTTON2, &QPushButton::clicked, this, &QDialog::reject);
}

void EDITDESC1::ok()
{
    CTEXT = fromEdit(MULTILINEEDIT1->toPlainText());
    done(1);
}

} // namespace tools
