#include "support_dialogs.h"

#include <QAbstractButton>
#include <QDialog>
#include <QLabel>
#include <QTimer>
#include <QtTest>

namespace testsupport {

int runModal(QDialog &dialog, const std::function<void()> &work)
{
    QTimer::singleShot(0, &dialog, [&dialog, work] {
        if (QTest::qWaitForWindowActive(&dialog))
            work();
    });
    QTimer::singleShot(20000, &dialog, [&dialog] { dialog.done(-1); });
    return dialog.exec();
}

void textsFit(QDialog &dialog)
{
    const QRect inside(QPoint(0, 0), dialog.size());
    const QList<QWidget *> children = dialog.findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
    for (QWidget *w : children) {
        QVERIFY2(inside.contains(w->geometry()), qPrintable(w->objectName()));
        if (qobject_cast<QLabel *>(w) || qobject_cast<QAbstractButton *>(w))
            QVERIFY2(w->width() >= w->sizeHint().width(), qPrintable(w->objectName()));
        for (QWidget *other : children) {
            if (other != w)
                QVERIFY2(!w->geometry().intersects(other->geometry()),
                         qPrintable(w->objectName() + QStringLiteral(" overlaps ") + other->objectName()));
        }
    }
}

} // namespace testsupport
