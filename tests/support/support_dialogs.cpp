/*
 * Lets a test answer modal dialogs while their own event loop runs, and measures how a dialog is
 * laid out. One way in is the dialog driver hook, where a driver takes the dialogs it wants and
 * chains to the one it displaced. The other posts the work as a timer ahead of exec, since exec
 * blocks until the dialog ends.
 */
#include "support_dialogs.h"

#include <QAbstractButton>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QTimer>
#include <QtTest>

#include <utility>

namespace testsupport {

DialogDriverFor::DialogDriverFor(std::function<bool(const QDialog &)> mine, platform::gui::DialogDriver driver)
    : mine_(std::move(mine)), driver_(std::move(driver)), hook_(platform::gui::dialogDriverHook(), [this](QDialog &dialog) {
          // Runs only when a dialog appears, so hook_ is complete by then; being the last member,
          // it is also removed before the two functions it calls are destroyed.
          if (mine_(dialog))
              driver_(dialog);
          else if (hook_.previous())
              hook_.previous()(dialog);
      })
{}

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
        // Widgets that merely touch pass: x 0 to 9 beside a neighbour starting at 10 does not
        // intersect.
        for (QWidget *other : children) {
            if (other != w)
                QVERIFY2(!w->geometry().intersects(other->geometry()),
                         qPrintable(w->objectName() + QStringLiteral(" overlaps ") + other->objectName()));
        }
        // The buttons and labels a group box holds show whole inside it as well.
        if (auto *group = qobject_cast<QGroupBox *>(w)) {
            const QRect box(QPoint(0, 0), group->size());
            for (QWidget *inner : group->findChildren<QWidget *>()) {
                if (!qobject_cast<QLabel *>(inner) && !qobject_cast<QAbstractButton *>(inner))
                    continue;
                const QString name = group->objectName() + QLatin1Char('/') + inner->objectName();
                // The search goes down every level, so mapTo is needed to bring a nested widget's
                // position into the group's coordinates.
                QVERIFY2(box.contains(QRect(inner->mapTo(group, QPoint(0, 0)), inner->size())), qPrintable(name));
                QVERIFY2(inner->width() >= inner->sizeHint().width(), qPrintable(name));
            }
        }
    }
}

} // namespace testsupport
