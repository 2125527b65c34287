#include "platform/runtime/DialogUnits.h"

#include <QAbstractButton>
#include <QFontMetricsF>
#include <QLabel>
#include <QPushButton>

#include <algorithm>
#include <cmath>

namespace platform {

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

QPushButton *dialogButton(QWidget *owner, const QString &text, const QRect &where)
{
    auto *b = new QPushButton(text, owner);
    b->setGeometry(where);
    // Enter presses the button that has the focus, or else the dialog's default one.
    b->setAutoDefault(true);
    return b;
}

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

} // namespace platform
