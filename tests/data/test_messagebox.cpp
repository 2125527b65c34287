// The message boxes: what a test hook sees, and the reply codes of the real box.
#include "platform/runtime/MessageBox.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <QtTest>

using namespace platform;

// Checks the box classes in two ways. Two of the tests show a real modal box: SHOW does not return
// until the box is answered, so a timer started beforehand finds the active box from within its
// loop, records what the test needs and presses a button or key. The other installs a hook that
// replies in the user's place and keeps each request for checking afterwards.
class TestMessageBox : public QObject
{
    Q_OBJECT

private slots:
    void replyCodesOfTheButtons_data()
    {
        QTest::addColumn<uint>("type");
        QTest::addColumn<int>("button"); // QMessageBox::StandardButton to press; 0: Escape
        QTest::addColumn<int>("reply");
        QTest::newRow("ok") << uint(MB_OK) << int(QMessageBox::Ok) << 4;
        // Escape gives the reply of the button that backs out: 4 as for Ok when it stands alone, 3
        // as for No in a yes-no box, 1 as for Cancel where there is one.
        QTest::newRow("ok, escape") << uint(MB_OK | MB_ICONEXCLAMATION) << 0 << 4;
        QTest::newRow("ok-cancel, cancel") << uint(MB_OKCANCEL | MB_ICONQUESTION) << int(QMessageBox::Cancel) << 1;
        QTest::newRow("yes-no, yes") << uint(MB_YESNO | MB_ICONQUESTION) << int(QMessageBox::Yes) << 6;
        QTest::newRow("yes-no, no") << uint(MB_YESNO) << int(QMessageBox::No) << 3;
        QTest::newRow("yes-no, escape") << uint(MB_YESNO) << 0 << 3;
        QTest::newRow("yes-no-cancel, escape") << uint(MB_YESNOCANCEL) << 0 << 1;
        QTest::newRow("retry-cancel, retry") << uint(MB_RETRYCANCEL | MB_ICONSTOP) << int(QMessageBox::Retry) << int(BOXREPLYRETRY);
    }
    void replyCodesOfTheButtons()
    {
        QFETCH(uint, type);
        QFETCH(int, button);
        QFETCH(int, reply);
        bool seen = false;
        // Answer the modal box from inside its own loop, as a user would.
        QTimer timer;
        // The timer repeats because a tick may come before the box is the active modal widget;
        // such a tick returns and the next one tries again.
        timer.setInterval(10);
        connect(&timer, &QTimer::timeout, this, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box)
                return;
            // Compared here, while the box is still up, and checked once SHOW has returned.
            seen = box->windowTitle() == QLatin1String("Caption") && box->text() == QLatin1String("Text");
            timer.stop();
            // 0 is QMessageBox::NoButton, so it cannot be mistaken for a real button.
            if (button)
                box->button(QMessageBox::StandardButton(button))->click();
            else
                QTest::keyClick(box, Qt::Key_Escape);
        });
        timer.start();
        TEXTBOX box(nullptr, QStringLiteral("Caption"), QStringLiteral("Text"), type);
        QCOMPARE(box.SHOW(), reply);
        QVERIFY(seen);
    }

    // A long caption over a short question still reads whole in the title bar.
    void longCaptionFits()
    {
        const QString caption = QStringLiteral("Changes have been made.");
        int width = 0;
        QTimer timer;
        timer.setInterval(10);
        connect(&timer, &QTimer::timeout, this, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box)
                return;
            timer.stop();
            // Read before the click, which ends the box.
            width = box->width();
            box->button(QMessageBox::No)->click();
        });
        timer.start();
        TEXTBOX box(nullptr, caption, QStringLiteral("Save those changes?"), MB_YESNO | MB_ICONQUESTION);
        QCOMPARE(box.SHOW(), int(BOXREPLYNO));
        QFont bold = QApplication::font();
        bold.setBold(true);
        // The bound follows the application font instead of a fixed width: the caption's advance
        // in bold plus 100 pixels.
        QVERIFY2(width >= QFontMetrics(bold).horizontalAdvance(caption) + 100, qPrintable(QString::number(width)));
    }

    void handlerAnswersInsteadOfTheUser()
    {
        std::vector<MessageBoxRequest> seen;
        {
            // Held in an inner block so that leaving it removes the hook, which is checked right
            // after; the recorded requests outlive it.
            const ScopedHook answer(messageBoxHook(), [&](const MessageBoxRequest &r) {
                seen.push_back(r);
                return int(BOXREPLYNO);
            });
            WARNINGBOX warning(nullptr, QStringLiteral("Settings returned to original values"),
                               QStringLiteral("To permanently save these default settings, press 'Update'"));
            // The handler's reply comes back unchanged, even though this box has no No button.
            QCOMPARE(warning.SHOW(), int(BOXREPLYNO));
            // 36 is 4 + 32, MB_YESNO with MB_ICONQUESTION, as the recorded type confirms below.
            TEXTBOX question(nullptr, QStringLiteral("Prayer already exists"), QStringLiteral("Overwrite existing prayer?"), 36);
            question.SHOW();
        }
        QVERIFY(!messageBoxHook());
        QCOMPARE(seen.size(), size_t(2));
        QVERIFY(seen[0].warning);
        QCOMPARE(seen[0].type, uint32_t(MB_OK | MB_ICONEXCLAMATION));
        QCOMPARE(seen[1].caption, QStringLiteral("Prayer already exists"));
        QCOMPARE(seen[1].type, uint32_t(MB_YESNO | MB_ICONQUESTION));
        QVERIFY(!seen[1].warning);
        // MB_DEFBUTTON2 moves the default to the second button, No; without such a flag the first
        // one, Retry, is taken.
        QCOMPARE(defaultBoxReply(MB_YESNO | MB_DEFBUTTON2), int(BOXREPLYNO));
        QCOMPARE(defaultBoxReply(MB_RETRYCANCEL), int(BOXREPLYRETRY));
    }
};

QTEST_MAIN(TestMessageBox)
#include "test_messagebox.moc"
