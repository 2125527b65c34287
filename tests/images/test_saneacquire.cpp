// A whole acquisition as the card editor and the image library run it: KIVTWAIN's modal
// acquisition over the program's SANE source manager and SANE's test backend, the
// source's dialog worked as a user would.
#include <QtTest>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <cstring>
#include <dlfcn.h>

#include "support_sane.h"
#include "images/Kivtwain.h"
#include "images/twain/GlobalMemory.h"
#include "images/twain/MessageQueue.h"
#include "images/twain/SaneDialogs.h"
#include "images/twain/SaneSourceManager.h"
#include "platform/runtime/MessageBox.h"

using namespace images;
using namespace images::twain;

namespace {

// The test backend now and then leaves a read buffer behind when a scan ends; kept
// mapped, the leak report names it and the suppressions know it.
void keepBackendMapped()
{
    static void *backend = nullptr;
    if (!backend)
        backend = dlopen("/usr/lib/x86_64-linux-gnu/sane/libsane-test.so.1", RTLD_NOW | RTLD_NOLOAD);
}

// The owner of a session: keeps the size of every picture it is given and the errors.
class Owner : public QWidget
{
    Q_OBJECT
public:
    KIVTWAIN *session = nullptr;
    bool feeder = false;
    int16_t pagesWanted = 3; // of the feeder; -1 all it holds
    QList<QSize> pictures;
    QList<uint> errors;
    std::function<void()> atPicture;   // while the picture is being taken
    std::function<void()> afterPicture; // once it is

    Q_INVOKABLE void ONTWAINDIBACQUIRE(quintptr hDib)
    {
        auto block = reinterpret_cast<HGLOBAL>(hDib);
        const auto *bytes = static_cast<const uchar *>(globalLock(block));
        qint32 width = 0, height = 0;
        std::memcpy(&width, bytes + 4, 4);
        std::memcpy(&height, bytes + 8, 4);
        globalUnlock(block);
        globalFree(block);
        pictures << QSize(width, height);
        if (atPicture)
            atPicture();
        if (afterPicture)
            QTimer::singleShot(0, this, afterPicture);
    }
    Q_INVOKABLE void ONTWAINERROR(uint nError) { errors << nError; }
    Q_INVOKABLE QVariant ONTWAINSOURCEOPEN()
    {
        keepBackendMapped();
        if (feeder) {
            session->setFEEDERENABLED(true);
            session->setXFERCOUNT(pagesWanted);
        }
        return true;
    }
};

// Clicks a button of the source's window once it shows.
void clickWhenShown(const char *button)
{
    auto *timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, timer, [timer, button] {
        if (QWidget *window = saneSourceWindow())
            if (auto *b = window->findChild<QPushButton *>(QLatin1String(button)); b && b->isEnabled()) {
                timer->stop();
                timer->deleteLater();
                QTest::mouseClick(b, Qt::LeftButton);
            }
    });
    timer->start(20);
}


} // namespace

class SaneAcquireTest : public QObject
{
    Q_OBJECT
private slots:
    void cleanup() { clearMessages(); }

    void scanOneWithTheDialog()
    {
        Owner owner;
        owner.show();
        KIVTWAIN session(&owner);
        owner.session = &session;
        const std::size_t blocks = liveGlobalBlocks();
        clickWhenShown("scanButton");
        owner.afterPicture = [] { clickWhenShown("closeButton"); };
        session.MODALACQUIRE();
        QCOMPARE(owner.errors, QList<uint>());
        QCOMPARE(owner.pictures, (QList<QSize>{QSize(78, 98)}));
        QCOMPARE(session.STATE(), uint32_t(KIVTWAIN::PRE_SESSION));
        QVERIFY(owner.isEnabled());
        QVERIFY(!saneSourceWindow());
        QCOMPARE(liveGlobalBlocks(), blocks);
    }

    void threeFromTheFeeder()
    {
        Owner owner;
        owner.feeder = true;
        KIVTWAIN session(&owner);
        owner.session = &session;
        session.setSHOWUI(false);
        session.MODALACQUIRE();
        QCOMPARE(owner.errors, QList<uint>());
        QCOMPARE(owner.pictures.size(), 3);
        QCOMPARE(session.STATE(), uint32_t(KIVTWAIN::PRE_SESSION));
        QVERIFY(!saneSourceWindow());
    }

    // With the source's dialog a feeder's pages reach the owner as they come: the first is
    // taken (and named, in the program) while the feeder is still at work, and the batch
    // is never held whole. The test feeder holds ten pages.
    void feederPagesComeAsTheyAreScanned()
    {
        Owner owner;
        owner.feeder = true;
        owner.pagesWanted = -1;
        KIVTWAIN session(&owner);
        owner.session = &session;
        QList<bool> stillScanning;
        owner.atPicture = [&] {
            auto *dialog = qobject_cast<SaneSourceDialog *>(saneSourceWindow());
            stillScanning << (dialog && dialog->scanning());
        };
        owner.afterPicture = [&] {
            if (owner.pictures.size() == 10)
                clickWhenShown("closeButton");
        };
        clickWhenShown("scanButton");
        session.MODALACQUIRE();
        QCOMPARE(owner.errors, QList<uint>());
        QCOMPARE(owner.pictures.size(), 10);
        QVERIFY(stillScanning.value(0));
        QCOMPARE(session.STATE(), uint32_t(KIVTWAIN::PRE_SESSION));
        QVERIFY(!saneSourceWindow());
    }

    void cancelledScanDeliversNothing()
    {
        // A device that sends one byte a read, the first after half an hour: the scan is
        // still running when Cancel is clicked, however busy the machine.
        WITH_SANE_SETTINGS({{QStringLiteral("read-limit"), QStringLiteral("true")},
                            {QStringLiteral("read-limit-size"), QStringLiteral("1")},
                            {QStringLiteral("read-delay"), QStringLiteral("true")},
                            {QStringLiteral("read-delay-duration"), QStringLiteral("1800000000")}});
        Owner owner;
        KIVTWAIN session(&owner);
        session.setSHOWUI(false);
        clickWhenShown("cancelButton");
        session.MODALACQUIRE();
        QCOMPARE(owner.pictures.size(), 0);
        QCOMPARE(owner.errors, QList<uint>());
        QCOMPARE(session.STATE(), uint32_t(KIVTWAIN::PRE_SESSION));
        QVERIFY(!saneSourceWindow());
    }

    void deviceErrorEndsTheAcquisition()
    {
        WITH_SANE_SETTINGS(testsupport::failingDevice(QStringLiteral("SANE_STATUS_IO_ERROR")));
        QStringList boxes;
        platform::ScopedHook answer(platform::messageBoxHook(), [&boxes](const platform::MessageBoxRequest &r) {
            boxes << r.text;
            return int(platform::BOXREPLYOK);
        });
        Owner owner;
        KIVTWAIN session(&owner);
        session.setSHOWUI(false);
        session.MODALACQUIRE();
        QCOMPARE(owner.pictures.size(), 0);
        QCOMPARE(boxes, QStringList{QStringLiteral("The scanner reported: Error during device I/O")});
        QCOMPARE(session.STATE(), uint32_t(KIVTWAIN::PRE_SESSION));
        QVERIFY(!saneSourceWindow());
    }

    // SANE is started once a process, however many scans begin from the first state: each
    // start keeps a little memory of SANE's for good. The test backend says when it starts.
    void saneStartsOncePerProcess()
    {
        if (!testsupport::inSaneSettingsRun()) {
            qputenv("SANE_DEBUG_TEST", "1");
            QString printed;
            const QString failed = testsupport::runWithSaneSettings({}, &printed);
            qunsetenv("SANE_DEBUG_TEST");
            QVERIFY2(failed.isEmpty(), qPrintable(failed));
            QCOMPARE(printed.count(QStringLiteral("sane_init: SANE test backend")), 1);
            return;
        }
        for (int scan = 0; scan < 3; ++scan) {
            Owner owner;
            KIVTWAIN session(&owner);
            session.setSHOWUI(false);
            session.MODALACQUIRE();
            QCOMPARE(owner.pictures.size(), 1);
            QCOMPARE(session.STATE(), uint32_t(KIVTWAIN::PRE_SESSION));
        }
    }

    void withoutSaneThereIsNoScanner()
    {
        platform::ScopedHook missing(saneLibraryPathHook(), QStringLiteral("/nonexistent/libsane.so.1"));
        Owner owner;
        KIVTWAIN session(&owner);
        QVERIFY(!session.ISTWAINAVAILABLE());
        QCOMPARE(session.STATE(), uint32_t(KIVTWAIN::PRE_SESSION));
        session.MODALACQUIRE();
        QCOMPARE(owner.errors, QList<uint>{0});
        QCOMPARE(owner.pictures.size(), 0);
    }
};

QTEST_MAIN(SaneAcquireTest)
#include "test_saneacquire.moc"
