// The SANE-backed source manager driven with TWAIN's triplets, as a session drives it,
// over SANE's test backend: devices, opening, capabilities, layout, scans compared with
// what scanimage reads from the same device, the feeder, cancel, I/O errors, the
// source's own dialog and the select-source list.
#include <QtTest>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QSpinBox>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <Magick++.h>
#include <cstring>
#include <dlfcn.h>
#include <memory>

#include "platform/gui/ModalDialog.h"
#include "support_sane.h"
#include "images/DibFile.h"
#include "images/twain/GlobalMemory.h"
#include "images/twain/MessageQueue.h"
#include "images/twain/SaneDialogs.h"
#include "images/twain/SaneSourceManager.h"
#include "images/twain/Twain.h"
#include "platform/runtime/MessageBox.h"
#include "support_images.h"

using namespace images;
using namespace images::twain;

namespace {

QString nameOf(const TW_IDENTITY &id) { return QString::fromLatin1(id.ProductName); }

TW_UINT32 fix32(double v)
{
    const int32_t n = int32_t(std::floor(v * 65536.0 + 0.5));
    return TW_UINT32(uint16_t(int16_t(n >> 16))) | (TW_UINT32(uint16_t(n & 0xffff)) << 16);
}
double unfix32(TW_UINT32 item) { return double(int16_t(item & 0xffff)) + double(item >> 16) / 65536.0; }


// One application of the source manager, as a session is.
struct Session {
    std::unique_ptr<SourceManagerLibrary> library = makeSaneSourceManagerLibrary();
    DSMENTRYPROC dsm = nullptr;
    TW_IDENTITY app{};
    TW_IDENTITY source{};
    QWidget owner;

    bool open()
    {
        if (!library->exists() || !library->load() || !(dsm = library->entry()))
            return false;
        std::strcpy(app.ProductName, "Scan tests");
        app.ProtocolMajor = 1;
        app.SupportedGroups = DG_CONTROL | DG_IMAGE;
        void *parent = &owner;
        return dsm(&app, nullptr, DG_CONTROL, DAT_PARENT, MSG_OPENDSM, &parent) == TWRC_SUCCESS;
    }
    TW_UINT16 sm(TW_UINT16 dat, TW_UINT16 msg, void *data) { return dsm(&app, nullptr, DG_CONTROL, dat, msg, data); }
    TW_UINT16 ds(TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, void *data) { return dsm(&app, &source, dg, dat, msg, data); }
    bool openSource(const char *name)
    {
        source = TW_IDENTITY{};
        std::strcpy(source.ProductName, name);
        const bool opened = sm(DAT_IDENTITY, MSG_OPENDS, &source) == TWRC_SUCCESS;
        keepTestBackend();
        return opened;
    }
    // The test backend leaves a little memory behind (a read buffer when a scan ends, a
    // name once it listed its devices); kept mapped once SANE has loaded it, the leak
    // report names it and the suppressions know it.
    static void keepTestBackend()
    {
        static void *backend = nullptr;
        if (!backend)
            backend = dlopen("libsane-test.so.1", RTLD_NOW | RTLD_NOLOAD);
        if (!backend)
            backend = dlopen("/usr/lib/x86_64-linux-gnu/sane/libsane-test.so.1", RTLD_NOW | RTLD_NOLOAD);
    }
    TW_UINT16 smCondition()
    {
        TW_STATUS status{};
        sm(DAT_STATUS, MSG_GET, &status);
        return status.ConditionCode;
    }
    TW_UINT16 dsCondition()
    {
        TW_STATUS status{};
        ds(DG_CONTROL, DAT_STATUS, MSG_GET, &status);
        return status.ConditionCode;
    }
    TW_UINT16 set(TW_UINT16 cap, TW_UINT16 type, TW_UINT32 value)
    {
        TW_CAPABILITY c{cap, TWON_ONEVALUE, globalAlloc(sizeof(TW_ONEVALUE))};
        auto *one = static_cast<TW_ONEVALUE *>(globalLock(static_cast<HGLOBAL>(c.hContainer)));
        one->ItemType = type;
        one->Item = value;
        globalUnlock(static_cast<HGLOBAL>(c.hContainer));
        const TW_UINT16 rc = ds(DG_CONTROL, DAT_CAPABILITY, MSG_SET, &c);
        globalFree(static_cast<HGLOBAL>(c.hContainer));
        return rc;
    }
    // The current value as a one-value container gives it; type 0xffff when refused.
    std::pair<TW_UINT16, TW_UINT32> current(TW_UINT16 cap)
    {
        TW_CAPABILITY c{cap, TWON_ONEVALUE, nullptr};
        if (ds(DG_CONTROL, DAT_CAPABILITY, MSG_GETCURRENT, &c) != TWRC_SUCCESS)
            return {0xffff, 0};
        auto *block = static_cast<HGLOBAL>(c.hContainer);
        const auto *one = static_cast<const TW_ONEVALUE *>(globalLock(block));
        const TW_UINT16 type = one->ItemType;
        const TW_UINT32 item = one->Item;
        globalUnlock(block);
        globalFree(block);
        return {type, item};
    }
    TW_UINT16 enable(bool showUI)
    {
        TW_USERINTERFACE ui{TW_BOOL(showUI ? 1 : 0), 0, &owner};
        return ds(DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, &ui);
    }
    TW_UINT16 disable()
    {
        TW_USERINTERFACE ui{0, 0, &owner};
        return ds(DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, &ui);
    }
    // Waits for the source's next announcement and offers it back; the TWAIN message it
    // stood for, MSG_NULL when none came.
    TW_UINT16 nextEvent(int ms = 60000)
    {
        QElapsedTimer clock;
        clock.start();
        WindowMessage message;
        while (clock.elapsed() < ms) {
            if (peekMessage(message)) {
                TW_EVENT event{&message, MSG_NULL};
                if (ds(DG_CONTROL, DAT_EVENT, MSG_PROCESSEVENT, &event) == TWRC_DSEVENT)
                    return event.TWMessage;
                continue;
            }
            QThread::msleep(5);
        }
        return MSG_NULL;
    }
    // One native transfer and its end: the return code, the block, the count left.
    TW_UINT16 transfer(HGLOBAL *dib, int *left)
    {
        TW_HANDLE handle = nullptr;
        const TW_UINT16 rc = ds(DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET, &handle);
        *dib = static_cast<HGLOBAL>(handle);
        TW_PENDINGXFERS pending{};
        if (rc == TWRC_XFERDONE || rc == TWRC_CANCEL) {
            ds(DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, &pending);
            *left = pending.Count;
        }
        return rc;
    }
    ~Session()
    {
        if (dsm) {
            disable();
            ds(DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, &source);
            sm(DAT_PARENT, MSG_CLOSEDSM, nullptr);
        }
        library->unload();
        clearMessages();
    }
};

// The picture scanimage reads from the same device with the same settings, 16-bit
// samples cut to their high byte, SANE's 1-bit black as black.
QImage scanimage(const QStringList &settings)
{
    QProcess process;
    process.start(QStringLiteral("scanimage"), QStringList{QStringLiteral("-d"), QStringLiteral("test:0"),
                                                           QStringLiteral("--format=pnm")}
                                                   + settings);
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return {};
    const QByteArray data = process.readAllStandardOutput();
    // Header: magic, width, height and (but for P4) the largest value, then one blank.
    QList<int> numbers;
    int at = 2;
    const int wanted = data.startsWith("P4") ? 2 : 3;
    while (numbers.size() < wanted) {
        while (at < data.size() && (std::isspace(uchar(data[at])) || data[at] == '#')) {
            if (data[at] == '#')
                while (at < data.size() && data[at] != '\n')
                    ++at;
            ++at;
        }
        int n = 0;
        while (at < data.size() && std::isdigit(uchar(data[at])))
            n = n * 10 + (data[at++] - '0');
        numbers << n;
    }
    ++at;
    const int w = numbers[0], h = numbers[1];
    const int wide = numbers.size() > 2 && numbers[2] > 255 ? 2 : 1;
    QImage image(w, h, QImage::Format_RGB32);
    const auto *bytes = reinterpret_cast<const uchar *>(data.constData() + at);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            if (data.startsWith("P4")) {
                const bool black = (bytes[y * ((w + 7) / 8) + x / 8] >> (7 - x % 8)) & 1;
                image.setPixel(x, y, black ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
            } else if (data.startsWith("P5")) {
                const int g = bytes[(y * w + x) * wide]; // big-endian: the high byte first
                image.setPixel(x, y, qRgb(g, g, g));
            } else {
                const uchar *p = bytes + (y * w + x) * 3 * wide;
                image.setPixel(x, y, qRgb(p[0], p[wide], p[2 * wide]));
            }
        }
    return image;
}

// The picture GraphicsMagick reads from the file.
QImage readByMagick(const QString &file, int *depth)
{
    Magick::Image image;
    image.read(file.toStdString());
    *depth = int(image.depth());
    QImage out(int(image.columns()), int(image.rows()), QImage::Format_RGB32);
    for (int y = 0; y < out.height(); ++y)
        for (int x = 0; x < out.width(); ++x) {
            const Magick::ColorRGB c = image.pixelColor(size_t(x), size_t(y));
            out.setPixel(x, y, qRgb(qRound(c.red() * 255), qRound(c.green() * 255), qRound(c.blue() * 255)));
        }
    return out;
}

// The first widget of the window drawn lower than its text needs; empty when every row
// is whole.
QString squeezedRow(QWidget &window)
{
    for (QWidget *w : window.findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        if (!w->isVisibleTo(&window) || w->isWindow())
            continue;
        const int needed = w->hasHeightForWidth() ? w->heightForWidth(w->width()) : w->minimumSizeHint().height();
        if (w->height() < needed)
            return QStringLiteral("%1 %2 high, needs %3").arg(w->objectName()).arg(w->height()).arg(needed);
    }
    return QString();
}

} // namespace

class SaneSourceTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { Magick::InitializeMagick(nullptr); }

    void listsOpensAndClosesDevices()
    {
        Session s;
        QVERIFY(s.open());
        QVERIFY(s.app.Id != 0);
        TW_IDENTITY id{};
        QCOMPARE(s.sm(DAT_IDENTITY, MSG_GETFIRST, &id), TWRC_SUCCESS);
        QCOMPARE(nameOf(id), QStringLiteral("test:0"));
        QCOMPARE(QString::fromLatin1(id.Manufacturer), QStringLiteral("Noname"));
        QCOMPARE(QString::fromLatin1(id.ProductFamily), QStringLiteral("frontend-tester"));
        QCOMPARE(s.sm(DAT_IDENTITY, MSG_GETNEXT, &id), TWRC_SUCCESS);
        QCOMPARE(nameOf(id), QStringLiteral("test:1"));
        QCOMPARE(s.sm(DAT_IDENTITY, MSG_GETNEXT, &id), TWRC_ENDOFLIST);
        QCOMPARE(s.sm(DAT_IDENTITY, MSG_GETDEFAULT, &id), TWRC_SUCCESS);
        QCOMPARE(nameOf(id), QStringLiteral("test:0"));

        // By name; an unknown name is no source.
        QVERIFY(!s.openSource("test:7"));
        QCOMPARE(s.smCondition(), TWCC_NODS);
        QVERIFY(s.openSource("test:1"));
        QVERIFY(s.source.Id != 0);
        QCOMPARE(nameOf(s.source), QStringLiteral("test:1"));
        // Its manager is not closed while a source is open.
        QCOMPARE(s.sm(DAT_PARENT, MSG_CLOSEDSM, nullptr), TWRC_FAILURE);
        QCOMPARE(s.smCondition(), TWCC_SEQERROR);
        QCOMPARE(s.ds(DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, &s.source), TWRC_SUCCESS);
        // Closed: its Id leads nowhere.
        TW_PENDINGXFERS pending{};
        QCOMPARE(s.ds(DG_CONTROL, DAT_PENDINGXFERS, MSG_GET, &pending), TWRC_FAILURE);
        QCOMPARE(s.smCondition(), TWCC_BADDEST);

        // The default: empty name and Id 0.
        QVERIFY(s.openSource(""));
        QCOMPARE(nameOf(s.source), QStringLiteral("test:0"));
        QCOMPARE(s.sm(DAT_IDENTITY, MSG_CLOSEDS, &s.source), TWRC_SUCCESS);
        QCOMPARE(s.sm(DAT_PARENT, MSG_CLOSEDSM, nullptr), TWRC_SUCCESS);
        // A closed application is not served.
        QCOMPARE(s.sm(DAT_IDENTITY, MSG_GETFIRST, &id), TWRC_FAILURE);
    }

    void twoApplicationsShareTheManager()
    {
        Session first, second;
        QVERIFY(first.open());
        QVERIFY(second.open());
        QVERIFY(first.app.Id != second.app.Id);
        QVERIFY(first.openSource("test:0"));
        QVERIFY(second.openSource("test:1"));
        // One application cannot reach the other's source.
        TW_PENDINGXFERS pending{};
        QCOMPARE(first.dsm(&first.app, &second.source, DG_CONTROL, DAT_PENDINGXFERS, MSG_GET, &pending),
                 TWRC_FAILURE);
        first.library->unload(); // the other session goes on
        QCOMPARE(second.current(ICAP_PIXELTYPE).first, TWTY_UINT16);
    }

    void capabilitiesRoundTrip_data()
    {
        QTest::addColumn<int>("cap");
        QTest::addColumn<int>("type");
        QTest::addColumn<uint>("value");
        QTest::addColumn<uint>("readBack");
        QTest::newRow("colour") << int(ICAP_PIXELTYPE) << int(TWTY_UINT16) << uint(TWPT_RGB) << uint(TWPT_RGB);
        QTest::newRow("black and white") << int(ICAP_PIXELTYPE) << int(TWTY_UINT16) << uint(TWPT_BW) << uint(TWPT_BW);
        QTest::newRow("16-bit grey") << int(ICAP_BITDEPTH) << int(TWTY_UINT16) << 16u << 16u;
        QTest::newRow("x resolution") << int(ICAP_XRESOLUTION) << int(TWTY_FIX32) << fix32(300) << fix32(300);
        QTest::newRow("y resolution") << int(ICAP_YRESOLUTION) << int(TWTY_FIX32) << fix32(150) << fix32(150);
        QTest::newRow("centimetres") << int(ICAP_UNITS) << int(TWTY_UINT16) << uint(TWUN_CENTIMETERS)
                                     << uint(TWUN_CENTIMETERS);
        QTest::newRow("pixels") << int(ICAP_UNITS) << int(TWTY_UINT16) << uint(TWUN_PIXELS) << uint(TWUN_PIXELS);
        QTest::newRow("three transfers") << int(CAP_XFERCOUNT) << int(TWTY_INT16) << 3u << 3u;
        QTest::newRow("all transfers") << int(CAP_XFERCOUNT) << int(TWTY_INT16) << 0xffffu << 0xffffu;
        QTest::newRow("feeder") << int(CAP_FEEDERENABLED) << int(TWTY_BOOL) << 1u << 1u;
        QTest::newRow("auto feed") << int(CAP_AUTOFEED) << int(TWTY_BOOL) << 1u << 1u;
        QTest::newRow("native transfers") << int(ICAP_XFERMECH) << int(TWTY_UINT16) << uint(TWSX_NATIVE)
                                          << uint(TWSX_NATIVE);
    }
    void capabilitiesRoundTrip()
    {
        QFETCH(int, cap);
        QFETCH(int, type);
        QFETCH(uint, value);
        QFETCH(uint, readBack);
        Session s;
        QVERIFY(s.open());
        QVERIFY(s.openSource("test:0"));
        QCOMPARE(s.set(TW_UINT16(cap), TW_UINT16(type), value), TWRC_SUCCESS);
        const auto [gotType, got] = s.current(TW_UINT16(cap));
        QCOMPARE(int(gotType), type);
        QCOMPARE(uint(got), readBack);
    }

    void defaultsAndRefusals()
    {
        Session s;
        QVERIFY(s.open());
        QVERIFY(s.openSource("test:0"));
        // The project's test devices: 8-bit grey at 50 dpi, inches, flatbed.
        QCOMPARE(s.current(ICAP_PIXELTYPE), std::make_pair(TWTY_UINT16, TW_UINT32(TWPT_GRAY)));
        QCOMPARE(s.current(ICAP_BITDEPTH).second, 8u);
        QCOMPARE(unfix32(s.current(ICAP_XRESOLUTION).second), 50.0);
        QCOMPARE(s.current(ICAP_UNITS).second, TW_UINT32(TWUN_INCHES));
        QCOMPARE(s.current(CAP_FEEDERENABLED).second, 0u);
        QCOMPARE(s.current(CAP_XFERCOUNT).second, 0xffffu);
        // The whole area: 200 mm.
        QVERIFY(qAbs(unfix32(s.current(ICAP_PHYSICALWIDTH).second) - 200 / 25.4) < 1e-3);
        s.set(ICAP_UNITS, TWTY_UINT16, TWUN_PIXELS);
        QVERIFY(qAbs(unfix32(s.current(ICAP_PHYSICALHEIGHT).second) - 200 / 25.4 * 50) < 1e-2);
        // Colour depth counts the three samples.
        s.set(ICAP_PIXELTYPE, TWTY_UINT16, TWPT_RGB);
        QCOMPARE(s.current(ICAP_BITDEPTH).second, 24u);
        QCOMPARE(s.set(ICAP_BITDEPTH, TWTY_UINT16, 48), TWRC_SUCCESS);
        QCOMPARE(s.current(ICAP_BITDEPTH).second, 48u);

        // Refused: other transfer mechanisms, a depth the device lacks, no transfers at
        // all, units beyond the standard's, options this device has not.
        QCOMPARE(s.set(ICAP_XFERMECH, TWTY_UINT16, TWSX_MEMORY), TWRC_FAILURE);
        QCOMPARE(s.dsCondition(), TWCC_BADVALUE);
        QCOMPARE(s.set(ICAP_BITDEPTH, TWTY_UINT16, 12), TWRC_FAILURE);
        QCOMPARE(s.set(CAP_XFERCOUNT, TWTY_INT16, 0), TWRC_FAILURE);
        QCOMPARE(s.set(ICAP_UNITS, TWTY_UINT16, 9), TWRC_FAILURE);
        QCOMPARE(s.set(ICAP_CONTRAST, TWTY_FIX32, fix32(100)), TWRC_FAILURE);
        QCOMPARE(s.dsCondition(), TWCC_CAPUNSUPPORTED);
        QCOMPARE(s.current(ICAP_BRIGHTNESS).first, TW_UINT16(0xffff));
        QCOMPARE(s.set(ICAP_PHYSICALWIDTH, TWTY_FIX32, fix32(1)), TWRC_FAILURE);

        // The lists a MSG_GET offers: pixel types as an enumeration, resolution as a range.
        TW_CAPABILITY c{ICAP_PIXELTYPE, 0, nullptr};
        QCOMPARE(s.ds(DG_CONTROL, DAT_CAPABILITY, MSG_GET, &c), TWRC_SUCCESS);
        QCOMPARE(c.ConType, TWON_ENUMERATION);
        auto *e = static_cast<TW_ENUMERATION *>(globalLock(static_cast<HGLOBAL>(c.hContainer)));
        QCOMPARE(e->NumItems, 3u);
        QList<int> types;
        for (TW_UINT32 i = 0; i < e->NumItems; ++i) {
            TW_UINT16 t;
            std::memcpy(&t, e->ItemList + 2 * i, 2);
            types << t;
        }
        QCOMPARE(types, (QList<int>{TWPT_BW, TWPT_GRAY, TWPT_RGB}));
        QCOMPARE(e->CurrentIndex, 2u);
        globalUnlock(static_cast<HGLOBAL>(c.hContainer));
        globalFree(static_cast<HGLOBAL>(c.hContainer));
        c = TW_CAPABILITY{ICAP_XRESOLUTION, 0, nullptr};
        QCOMPARE(s.ds(DG_CONTROL, DAT_CAPABILITY, MSG_GET, &c), TWRC_SUCCESS);
        QCOMPARE(c.ConType, TWON_RANGE);
        auto *r = static_cast<TW_RANGE *>(globalLock(static_cast<HGLOBAL>(c.hContainer)));
        QCOMPARE(unfix32(r->MinValue), 1.0);
        QCOMPARE(unfix32(r->MaxValue), 1200.0);
        globalUnlock(static_cast<HGLOBAL>(c.hContainer));
        globalFree(static_cast<HGLOBAL>(c.hContainer));

        // Once enabled, nothing more is set.
        QCOMPARE(s.enable(true), TWRC_SUCCESS);
        QCOMPARE(s.set(ICAP_PIXELTYPE, TWTY_UINT16, TWPT_GRAY), TWRC_FAILURE);
        QCOMPARE(s.dsCondition(), TWCC_SEQERROR);
        QCOMPARE(s.current(ICAP_PIXELTYPE).second, TW_UINT32(TWPT_RGB));
        TW_IMAGELAYOUT layout{};
        QCOMPARE(s.ds(DG_IMAGE, DAT_IMAGELAYOUT, MSG_SET, &layout), TWRC_FAILURE);
        // Nor is an enabled source closed.
        QCOMPARE(s.ds(DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, &s.source), TWRC_FAILURE);
        QCOMPARE(s.disable(), TWRC_SUCCESS);
    }

    void layoutInTheCurrentUnits_data()
    {
        QTest::addColumn<int>("units");
        QTest::addColumn<double>("perMillimetre");
        QTest::newRow("inches") << int(TWUN_INCHES) << 1 / 25.4;
        QTest::newRow("centimetres") << int(TWUN_CENTIMETERS) << 0.1;
        QTest::newRow("points") << int(TWUN_POINTS) << 72 / 25.4;
        QTest::newRow("pixels") << int(TWUN_PIXELS) << 50 / 25.4;
    }
    void layoutInTheCurrentUnits()
    {
        QFETCH(int, units);
        QFETCH(double, perMillimetre);
        Session s;
        QVERIFY(s.open());
        QVERIFY(s.openSource("test:0"));
        QCOMPARE(s.set(ICAP_UNITS, TWTY_UINT16, TW_UINT32(units)), TWRC_SUCCESS);
        auto frameOf = [](const TW_IMAGELAYOUT &l) {
            auto v = [](const TW_FIX32 &f) { return f.Whole + f.Frac / 65536.0; };
            return QList<double>{v(l.Frame.Left), v(l.Frame.Top), v(l.Frame.Right), v(l.Frame.Bottom)};
        };
        auto near = [perMillimetre](const QList<double> &got, const QList<double> &mm) {
            for (int i = 0; i < 4; ++i)
                if (qAbs(got[i] - mm[i] * perMillimetre) > 0.01 + perMillimetre / 2) // the device rounds to 1 mm
                    return false;
            return true;
        };
        TW_IMAGELAYOUT layout{};
        QCOMPARE(s.ds(DG_IMAGE, DAT_IMAGELAYOUT, MSG_GET, &layout), TWRC_SUCCESS);
        QVERIFY(near(frameOf(layout), {0, 0, 40, 50}));
        // Moved right and down beyond the old corner, so the corners must not cross.
        auto put = [](TW_FIX32 &f, double v) {
            const TW_UINT32 x = fix32(v);
            f.Whole = TW_INT16(int16_t(x & 0xffff));
            f.Frac = TW_UINT16(x >> 16);
        };
        put(layout.Frame.Left, 60 * perMillimetre);
        put(layout.Frame.Top, 70 * perMillimetre);
        put(layout.Frame.Right, 100 * perMillimetre);
        put(layout.Frame.Bottom, 90 * perMillimetre);
        const TW_UINT16 rc = s.ds(DG_IMAGE, DAT_IMAGELAYOUT, MSG_SET, &layout);
        QVERIFY(rc == TWRC_SUCCESS || rc == TWRC_CHECKSTATUS);
        TW_IMAGELAYOUT back{};
        QCOMPARE(s.ds(DG_IMAGE, DAT_IMAGELAYOUT, MSG_GET, &back), TWRC_SUCCESS);
        QVERIFY2(near(frameOf(back), {60, 70, 100, 90}), qPrintable(QString::number(frameOf(back)[0])));
        // An empty or inverted area is refused and leaves the area as it was.
        put(layout.Frame.Right, 10 * perMillimetre);
        QCOMPARE(s.ds(DG_IMAGE, DAT_IMAGELAYOUT, MSG_SET, &layout), TWRC_FAILURE);
        QCOMPARE(s.dsCondition(), TWCC_BADVALUE);
        QCOMPARE(s.ds(DG_IMAGE, DAT_IMAGELAYOUT, MSG_GET, &back), TWRC_SUCCESS);
        QVERIFY(near(frameOf(back), {60, 70, 100, 90}));
    }

    void scanMatchesTheDevice_data()
    {
        QTest::addColumn<int>("pixelType");
        QTest::addColumn<int>("bitDepth");
        QTest::addColumn<QString>("picture");
        QTest::addColumn<QStringList>("settings");
        QTest::addColumn<int>("dibBits");
        QTest::addColumn<QString>("device"); // a line of test.conf changed: how the device sends
        QTest::newRow("8-bit grey grid") << int(TWPT_GRAY) << 8 << "Grid"
                                         << QStringList{"--mode", "Gray", "--depth", "8"} << 8 << "";
        QTest::newRow("8-bit grey pattern") << int(TWPT_GRAY) << 8 << "Color pattern"
                                            << QStringList{"--mode", "Gray", "--depth", "8"} << 8 << "";
        QTest::newRow("1-bit black and white") << int(TWPT_BW) << 1 << "Color pattern"
                                               << QStringList{"--mode", "Gray", "--depth", "1"} << 1 << "";
        QTest::newRow("24-bit colour") << int(TWPT_RGB) << 24 << "Color pattern"
                                       << QStringList{"--mode", "Color", "--depth", "8"} << 24 << "";
        QTest::newRow("16-bit grey") << int(TWPT_GRAY) << 16 << "Color pattern"
                                     << QStringList{"--mode", "Gray", "--depth", "16"} << 8 << "";
        QTest::newRow("48-bit colour") << int(TWPT_RGB) << 48 << "Color pattern"
                                       << QStringList{"--mode", "Color", "--depth", "16"} << 24 << "";
        // Red, green and blue in three frames of their own.
        QTest::newRow("three-pass colour") << int(TWPT_RGB) << 24 << "Color pattern"
                                           << QStringList{"--mode", "Color", "--depth", "8"} << 24
                                           << "three-pass true";
        // A length nobody knows beforehand: what comes is the picture.
        QTest::newRow("hand-held scanner") << int(TWPT_GRAY) << 8 << "Color pattern"
                                           << QStringList{"--mode", "Gray", "--depth", "8"} << 8
                                           << "hand-scanner true";
        // Lines longer than their pixels: the bytes past the last pixel are no picture.
        // scanimage writes them into its picture, askew: the line whole, cut short, is
        // what the device meant.
        QTest::newRow("lost pixels") << int(TWPT_RGB) << 24 << "Grid"
                                     << QStringList{"--mode", "Color", "--depth", "8", "--ppl-loss", "0"} << 24
                                     << "ppl-loss 7";
    }
    void scanMatchesTheDevice()
    {
        QFETCH(int, pixelType);
        QFETCH(int, bitDepth);
        QFETCH(QString, picture);
        QFETCH(QStringList, settings);
        QFETCH(int, dibBits);
        QFETCH(QString, device);
        QMap<QString, QString> conf{{QStringLiteral("test-picture"), QLatin1Char('"') + picture + QLatin1Char('"')}};
        if (!device.isEmpty())
            conf.insert(device.section(QLatin1Char(' '), 0, 0), device.section(QLatin1Char(' '), 1));
        WITH_SANE_SETTINGS(conf);
        QImage want = scanimage(settings << QStringLiteral("--resolution") << QStringLiteral("50"));
        QVERIFY(!want.isNull());
        if (const int lost = device.startsWith(QLatin1String("ppl-loss")) ? device.section(QLatin1Char(' '), 1).toInt() : 0)
            want = want.copy(0, 0, want.width() - lost, want.height());

        const std::size_t blocks = liveGlobalBlocks();
        {
            Session s;
            QVERIFY(s.open());
            QVERIFY(s.openSource("test:0"));
            QCOMPARE(s.set(ICAP_PIXELTYPE, TWTY_UINT16, TW_UINT32(pixelType)), TWRC_SUCCESS);
            QCOMPARE(s.set(ICAP_BITDEPTH, TWTY_UINT16, TW_UINT32(bitDepth)), TWRC_SUCCESS);
            QCOMPARE(s.enable(false), TWRC_SUCCESS);
            QVERIFY(saneSourceWindow()); // the progress of the scan
            QCOMPARE(s.nextEvent(), MSG_XFERREADY);
            HGLOBAL dib = nullptr;
            int left = -1;
            QCOMPARE(s.transfer(&dib, &left), TWRC_XFERDONE);
            QCOMPARE(left, 0);
            QVERIFY(dib);

            const auto *header = static_cast<const uchar *>(globalLock(dib));
            qint32 width, height, ppm;
            quint16 bits;
            if (dibBits == 1) { // 0 black, 1 white
                QCOMPARE(header[40] + header[41] + header[42], 0);
                QCOMPARE(header[44] + header[45] + header[46], 3 * 255);
            }
            std::memcpy(&width, header + 4, 4);
            std::memcpy(&height, header + 8, 4);
            std::memcpy(&bits, header + 14, 2);
            std::memcpy(&ppm, header + 24, 4);
            globalUnlock(dib);
            QCOMPARE(int(bits), dibBits);
            QCOMPARE(width, want.width());
            QCOMPARE(height, want.height());
            QCOMPARE(ppm, 1969); // 50 dpi

            QTemporaryDir dir;
            const QString file = dir.filePath(QStringLiteral("scan.bmp"));
            QVERIFY(SAVEDIBFILE(dib, file));
            globalFree(dib);

            QImage byQt(file);
            QCOMPARE(byQt.size(), want.size());
            QCOMPARE(byQt.depth(), dibBits == 24 ? 32 : dibBits); // Qt holds 24-bit pictures in 32
            if (dibBits == 1) {
                QCOMPARE(byQt.colorCount(), 2);
                QVERIFY(byQt.colorTable().contains(qRgb(0, 0, 0)) && byQt.colorTable().contains(qRgb(255, 255, 255)));
            }
            if (dibBits == 8) {
                QCOMPARE(byQt.colorCount(), 256);
                QCOMPARE(byQt.color(128), qRgb(128, 128, 128));
            }
            QCOMPARE(testsupport::differences(byQt.convertToFormat(QImage::Format_RGB32), want), QString());
            int magickDepth = 0;
            const QImage byMagick = readByMagick(file, &magickDepth);
            QCOMPARE(byMagick.size(), want.size());
            QCOMPARE(testsupport::differences(byMagick, want), QString());
            QCOMPARE(s.disable(), TWRC_SUCCESS);
            QVERIFY(!saneSourceWindow());
        }
        QCOMPARE(liveGlobalBlocks(), blocks);
    }

    // A feeder's pages up to the count asked for, each handed over as it comes: while
    // more are coming the pending count says nobody knows how many (65535), and it is 0
    // at the end of the last.
    void feederScansUpToTheCount()
    {
        Session s;
        QVERIFY(s.open());
        QVERIFY(s.openSource("test:0"));
        QCOMPARE(s.set(CAP_FEEDERENABLED, TWTY_BOOL, 1), TWRC_SUCCESS);
        QCOMPARE(s.set(CAP_XFERCOUNT, TWTY_INT16, 3), TWRC_SUCCESS);
        QCOMPARE(s.enable(false), TWRC_SUCCESS);
        QCOMPARE(s.nextEvent(), MSG_XFERREADY);
        TW_PENDINGXFERS pending{};
        QCOMPARE(s.ds(DG_CONTROL, DAT_PENDINGXFERS, MSG_GET, &pending), TWRC_SUCCESS);
        QCOMPARE(int(pending.Count), 0xFFFF);
        QList<int> left;
        for (int page = 0; page < 3; ++page) {
            HGLOBAL dib = nullptr;
            int got = -1;
            QCOMPARE(s.transfer(&dib, &got), TWRC_XFERDONE);
            QVERIFY(dib);
            globalFree(dib);
            left << got;
        }
        // After the second, the third may have come already.
        QCOMPARE(left.value(0), 0xFFFF);
        QVERIFY2(left.value(1) == 0xFFFF || left.value(1) == 1, qPrintable(QString::number(left.value(1))));
        QCOMPARE(left.value(2), 0);
        // Once all are taken there is nothing to transfer.
        TW_HANDLE none = nullptr;
        QCOMPARE(s.ds(DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET, &none), TWRC_FAILURE);
        QCOMPARE(s.dsCondition(), TWCC_SEQERROR);
    }

    void emptyFeederAndResetEndTheBatch()
    {
        // The test feeder holds ten pages: the first comes while the feeder goes on, and a
        // reset drops the rest, come or not.
        Session s;
        QVERIFY(s.open());
        QVERIFY(s.openSource("test:0"));
        QCOMPARE(s.set(CAP_AUTOFEED, TWTY_BOOL, 1), TWRC_SUCCESS);
        QCOMPARE(s.enable(false), TWRC_SUCCESS);
        QCOMPARE(s.nextEvent(), MSG_XFERREADY);
        HGLOBAL dib = nullptr;
        int left = -1;
        QCOMPARE(s.transfer(&dib, &left), TWRC_XFERDONE);
        globalFree(dib);
        QCOMPARE(left, 0xFFFF);
        TW_PENDINGXFERS pending{};
        QCOMPARE(s.ds(DG_CONTROL, DAT_PENDINGXFERS, MSG_RESET, &pending), TWRC_SUCCESS);
        QCOMPARE(int(pending.Count), 0);
        TW_HANDLE none = nullptr;
        QCOMPARE(s.ds(DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET, &none), TWRC_FAILURE);
    }

    // A scan whose device keeps it waiting (a scanner warming up, a feeder waiting for
    // paper; here the test device sends nothing for half an hour) ends at once when it
    // is cancelled: by Cancel in its window, which leaves a cancelled transfer, or by the
    // application disabling the source, which must not wait for the device.
    void cancelEndsAWaitingScan_data()
    {
        QTest::addColumn<bool>("byApplication");
        QTest::newRow("Cancel clicked") << false;
        QTest::newRow("source disabled") << true;
    }
    void cancelEndsAWaitingScan()
    {
        QFETCH(bool, byApplication);
        WITH_SANE_SETTINGS({{QStringLiteral("read-delay"), QStringLiteral("true")},
                            {QStringLiteral("read-delay-duration"), QStringLiteral("1800000000")}});
        Session s;
        QVERIFY(s.open());
        QVERIFY(s.openSource("test:0"));
        QCOMPARE(s.enable(false), TWRC_SUCCESS);
        auto *window = qobject_cast<SaneSourceDialog *>(saneSourceWindow());
        QVERIFY(window);
        auto *cancel = window->findChild<QPushButton *>(QStringLiteral("cancelButton"));
        QVERIFY(cancel && cancel->isEnabled());
        // The scan has begun: the device has said how much it will send (the progress
        // knows its end), and the worker waits for the first bytes.
        QTRY_COMPARE(window->findChild<QProgressBar *>(QStringLiteral("progressBar"))->maximum(), 100);
        if (byApplication) {
            QCOMPARE(s.disable(), TWRC_SUCCESS);
            QVERIFY(!saneSourceWindow());
            // The device is free for the next scan.
            QCOMPARE(s.ds(DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, &s.source), TWRC_SUCCESS);
            QVERIFY(s.openSource("test:0"));
            return;
        }
        QTest::mouseClick(cancel, Qt::LeftButton);
        QCOMPARE(s.nextEvent(), MSG_XFERREADY);
        HGLOBAL dib = nullptr;
        int left = -1;
        QCOMPARE(s.transfer(&dib, &left), TWRC_CANCEL);
        QVERIFY(!dib);
        QCOMPARE(left, 0);
    }

    void deviceErrorsFailTheTransfer_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<int>("condition");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("wholeArea");
        QTest::newRow("I/O") << "SANE_STATUS_IO_ERROR" << int(TWCC_OPERATIONERROR) << "Error during device I/O" << false;
        QTest::newRow("jammed") << "SANE_STATUS_JAMMED" << int(TWCC_PAPERJAM) << "Document feeder jammed" << false;
        QTest::newRow("cover open") << "SANE_STATUS_COVER_OPEN" << int(TWCC_OPERATIONERROR) << "Scanner cover is open"
                                    << false;
        // A picture larger than the pipe between the backend's reader and the scan holds:
        // a device that did send it would still be sending when its error ends the scan.
        QTest::newRow("I/O, whole area") << "SANE_STATUS_IO_ERROR" << int(TWCC_OPERATIONERROR)
                                         << "Error during device I/O" << true;
    }
    void deviceErrorsFailTheTransfer()
    {
        QFETCH(QString, status);
        QFETCH(int, condition);
        QFETCH(QString, text);
        QFETCH(bool, wholeArea);
        QMap<QString, QString> device = testsupport::failingDevice(status);
        if (wholeArea) {
            device.insert(QStringLiteral("br_x"), QStringLiteral("200.0"));
            device.insert(QStringLiteral("br_y"), QStringLiteral("200.0"));
        }
        WITH_SANE_SETTINGS(device);
        QStringList boxes;
        platform::ScopedHook answer(platform::messageBoxHook(), [&boxes](const platform::MessageBoxRequest &r) {
            boxes << r.text;
            return int(platform::BOXREPLYOK);
        });
        Session s;
        QVERIFY(s.open());
        QVERIFY(s.openSource("test:0"));
        QCOMPARE(s.enable(false), TWRC_SUCCESS);
        QCOMPARE(s.nextEvent(), MSG_XFERREADY);
        // Without the dialog the error comes in a box of its own, before the transfer fails.
        QCOMPARE(boxes, QStringList{QStringLiteral("The scanner reported: ") + text});
        HGLOBAL dib = nullptr;
        int left = -1;
        QCOMPARE(s.transfer(&dib, &left), TWRC_FAILURE);
        QVERIFY(!dib);
        QCOMPARE(int(s.dsCondition()), condition);
        TW_PENDINGXFERS pending{};
        QCOMPARE(s.ds(DG_CONTROL, DAT_PENDINGXFERS, MSG_RESET, &pending), TWRC_SUCCESS);
        QCOMPARE(s.disable(), TWRC_SUCCESS);
    }

    // A scan's worker works with what it took along, never with the library loader that
    // sessions on this thread load and unload meanwhile (the image library opened and
    // closed during a card's scan): its failure is worded all the same.
    void workerKeepsToWhatItTook()
    {
        WITH_SANE_SETTINGS(testsupport::failingDevice(QStringLiteral("SANE_STATUS_IO_ERROR")));
        QStringList boxes;
        platform::ScopedHook answer(platform::messageBoxHook(), [&boxes](const platform::MessageBoxRequest &r) {
            boxes << r.text;
            return int(platform::BOXREPLYOK);
        });
        Session s;
        QVERIFY(s.open());
        QVERIFY(s.openSource("test:0"));
        QCOMPARE(s.enable(false), TWRC_SUCCESS);
        TW_UINT16 event = MSG_NULL;
        for (int round = 0; round < 2000 && event == MSG_NULL; ++round) {
            {
                Session other;
                QVERIFY(other.open());
            }
            event = s.nextEvent(1);
        }
        QCOMPARE(event, MSG_XFERREADY);
        QCOMPARE(boxes, QStringList{QStringLiteral("The scanner reported: Error during device I/O")});
    }

    void dialogScansAndCloses()
    {
        Session s;
        s.owner.show();
        s.owner.setEnabled(false); // as the session disables its window
        QVERIFY(s.open());
        QVERIFY(s.openSource("test:1"));
        QCOMPARE(s.enable(true), TWRC_SUCCESS);
        auto *dialog = qobject_cast<SaneSourceDialog *>(saneSourceWindow());
        QVERIFY(dialog);
        QVERIFY(dialog->isVisible());
        QVERIFY(dialog->isEnabled()); // not a child the disabled window takes along
        QVERIFY(!dialog->parentWidget());
        QCOMPARE(dialog->findChild<QComboBox *>(QStringLiteral("deviceBox"))->currentText(),
                 QStringLiteral("Noname frontend-tester (test:1)"));
        auto *scan = dialog->findChild<QPushButton *>(QStringLiteral("scanButton"));
        QVERIFY(scan->isDefault());
        QCOMPARE(scan->text(), QStringLiteral("&Scan"));
        QCOMPARE(dialog->findChild<QPushButton *>(QStringLiteral("closeButton"))->text(), QStringLiteral("&Close"));

        // Colour at 30 dpi, chosen in the dialog; Enter scans.
        auto *mode = dialog->findChild<QComboBox *>(QStringLiteral("modeBox"));
        mode->setCurrentText(QStringLiteral("Color"));
        auto *dpi = dialog->findChild<QSpinBox *>(QStringLiteral("resolutionBox"));
        dpi->setValue(30);
        QTest::keyClick(dialog, Qt::Key_Return);
        QCOMPARE(s.nextEvent(), MSG_XFERREADY);
        HGLOBAL dib = nullptr;
        int left = -1;
        QCOMPARE(s.transfer(&dib, &left), TWRC_XFERDONE);
        QCOMPARE(left, 0);
        const auto *header = static_cast<const uchar *>(globalLock(dib));
        quint16 bits;
        qint32 width;
        std::memcpy(&width, header + 4, 4);
        std::memcpy(&bits, header + 14, 2);
        globalUnlock(dib);
        globalFree(dib);
        QCOMPARE(bits, quint16(24));
        QCOMPARE(width, qRound(40 / 25.4 * 30)); // 40 mm at 30 dpi
        QCOMPARE(s.current(ICAP_PIXELTYPE).second, TW_UINT32(TWPT_RGB));

        // The dialog stays for more scans; Close asks the application to close it, and so
        // does Escape.
        QVERIFY(dialog->isVisible());
        QTRY_VERIFY(scan->isEnabled()); // once the scan has ended, after its picture
        QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("closeButton")), Qt::LeftButton);
        QCOMPARE(s.nextEvent(), MSG_CLOSEDSREQ);
        QTest::keyClick(dialog, Qt::Key_Escape);
        QCOMPARE(s.nextEvent(), MSG_CLOSEDSREQ);
        QCOMPARE(s.disable(), TWRC_SUCCESS);
        QVERIFY(!saneSourceWindow());
    }

    // The scanner is the user's choice among those SANE lists, made in the source's own
    // dialog: the source goes over to it and scans from it (the other device is free,
    // and another application may have it meanwhile), and the next scan opens it by
    // default. A device another program holds is not taken, and the source stays as it
    // was.
    void userChoosesTheScanner()
    {
        Session s;
        QVERIFY(s.open());
        QVERIFY(s.openSource(""));
        QCOMPARE(nameOf(s.source), QStringLiteral("test:0"));
        QCOMPARE(s.enable(true), TWRC_SUCCESS);
        auto *dialog = qobject_cast<SaneSourceDialog *>(saneSourceWindow());
        QVERIFY(dialog);
        auto *device = dialog->findChild<QComboBox *>(QStringLiteral("deviceBox"));
        QVERIFY(device);
        QCOMPARE(device->count(), 2);
        QCOMPARE(device->currentText(), QStringLiteral("Noname frontend-tester (test:0)"));
        QVERIFY(device->isEnabled());

        // Held by another program, test:1 is not taken.
        {
            Session other;
            QVERIFY(other.open());
            QVERIFY(other.openSource("test:1"));
            QTest::keyClick(device, Qt::Key_Down);
            QCOMPARE(device->currentText(), QStringLiteral("Noname frontend-tester (test:0)"));
            QVERIFY2(dialog->status().startsWith(QStringLiteral("The scanner Noname frontend-tester (test:1) could "
                                                                "not be opened: ")),
                     qPrintable(dialog->status()));
        }
        QTest::keyClick(device, Qt::Key_Down);
        QCOMPARE(device->currentText(), QStringLiteral("Noname frontend-tester (test:1)"));
        QCOMPARE(dialog->status(), QString());
        Session other;
        QVERIFY(other.open());
        QVERIFY(!other.openSource("test:1"));
        QCOMPARE(other.smCondition(), TWCC_MAXCONNECTIONS);
        QVERIFY(other.openSource("test:0"));
        // The scan comes from test:1, the only device left to this source.
        QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("scanButton")), Qt::LeftButton);
        QCOMPARE(s.nextEvent(), MSG_XFERREADY);
        HGLOBAL dib = nullptr;
        int left = -1;
        QCOMPARE(s.transfer(&dib, &left), TWRC_XFERDONE);
        QVERIFY(dib);
        globalFree(dib);
        QCOMPARE(s.disable(), TWRC_SUCCESS);
        QCOMPARE(s.ds(DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, &s.source), TWRC_SUCCESS);

        // Kept: the default source is test:1 from now on.
        TW_IDENTITY id{};
        QCOMPARE(s.sm(DAT_IDENTITY, MSG_GETDEFAULT, &id), TWRC_SUCCESS);
        QCOMPARE(nameOf(id), QStringLiteral("test:1"));
        QCOMPARE(other.ds(DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, &other.source), TWRC_SUCCESS);
        QVERIFY(s.openSource(""));
        QCOMPARE(nameOf(s.source), QStringLiteral("test:1"));
        QCOMPARE(s.enable(true), TWRC_SUCCESS);
        dialog = qobject_cast<SaneSourceDialog *>(saneSourceWindow());
        device = dialog->findChild<QComboBox *>(QStringLiteral("deviceBox"));
        QCOMPARE(device->currentText(), QStringLiteral("Noname frontend-tester (test:1)"));
        // Back to the first, as the other tests of this program expect.
        QTest::keyClick(device, Qt::Key_Up);
        QCOMPARE(s.sm(DAT_IDENTITY, MSG_GETDEFAULT, &id), TWRC_SUCCESS);
        QCOMPARE(nameOf(id), QStringLiteral("test:0"));
    }

    void dialogShowsDeviceErrors()
    {
        WITH_SANE_SETTINGS(testsupport::failingDevice(QStringLiteral("SANE_STATUS_IO_ERROR")));
        Session s;
        QVERIFY(s.open());
        QVERIFY(s.openSource("test:0"));
        QCOMPARE(s.enable(true), TWRC_SUCCESS);
        auto *dialog = qobject_cast<SaneSourceDialog *>(saneSourceWindow());
        QVERIFY(dialog);
        QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("scanButton")), Qt::LeftButton);
        QCOMPARE(s.nextEvent(), MSG_XFERREADY);
        QCOMPARE(dialog->status(), QStringLiteral("The scanner reported: Error during device I/O"));
        HGLOBAL dib = nullptr;
        int left = -1;
        QCOMPARE(s.transfer(&dib, &left), TWRC_FAILURE);
        TW_PENDINGXFERS pending{};
        QCOMPARE(s.ds(DG_CONTROL, DAT_PENDINGXFERS, MSG_RESET, &pending), TWRC_SUCCESS);
        // The message stays; the dialog is ready for another try.
        QVERIFY(dialog->isVisible());
        QVERIFY(dialog->findChild<QPushButton *>(QStringLiteral("scanButton"))->isEnabled());
        QCOMPARE(dialog->status(), QStringLiteral("The scanner reported: Error during device I/O"));
    }

    // The status line under the settings takes its room from the window, also when its
    // message wraps over several lines: the rows above it stay whole.
    void statusLineLeavesTheRowsWhole_data()
    {
        QTest::addColumn<QString>("status");
        QTest::newRow("one line") << "The scanner reported: Document feeder jammed";
        QTest::newRow("several lines") << "The scanner Noname frontend-tester (test:1) could not be opened: Device busy. "
                                          "The scanner refused the resolution 1200 dpi: Invalid argument";
    }
    void statusLineLeavesTheRowsWhole()
    {
        QFETCH(QString, status);
        SaneSourceDialog dialog(QStringLiteral("Noname frontend-tester (test:0)"), true);
        dialog.setModes({QStringLiteral("Gray"), QStringLiteral("Color")}, QStringLiteral("Gray"));
        dialog.setResolutions(1, 1200, {}, 50);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // A scan came and went, and then its message.
        dialog.setScanning(true);
        dialog.setScanning(false);
        dialog.setStatus(status, true);
        QTRY_COMPARE(squeezedRow(dialog), QString());
        QCOMPARE(dialog.status(), status);
    }

    void userSelectsASource()
    {
        Session s;
        QVERIFY(s.open());
        QStringList shown;
        platform::ScopedHook driver(platform::gui::dialogDriverHook(), [&shown](QDialog &dialog) {
            auto *list = dialog.findChild<QListWidget *>(QStringLiteral("sourceList"));
            for (int i = 0; i < list->count(); ++i)
                shown << list->item(i)->text();
            list->setCurrentRow(1);
            dialog.accept();
        });
        TW_IDENTITY chosen{};
        QCOMPARE(s.sm(DAT_IDENTITY, MSG_USERSELECT, &chosen), TWRC_SUCCESS);
        Session::keepTestBackend();
        QCOMPARE(nameOf(chosen), QStringLiteral("test:1"));
        QCOMPARE(shown, (QStringList{QStringLiteral("Noname frontend-tester (test:0)"),
                                     QStringLiteral("Noname frontend-tester (test:1)")}));
        // The choice is the default source now, and the list shows it chosen next time.
        TW_IDENTITY byDefault{};
        QCOMPARE(s.sm(DAT_IDENTITY, MSG_GETDEFAULT, &byDefault), TWRC_SUCCESS);
        QCOMPARE(nameOf(byDefault), QStringLiteral("test:1"));
        int preselected = -1;
        platform::ScopedHook cancel(platform::gui::dialogDriverHook(), [&preselected](QDialog &dialog) {
            preselected = dialog.findChild<QListWidget *>(QStringLiteral("sourceList"))->currentRow();
            dialog.reject();
        });
        TW_IDENTITY none{};
        QCOMPARE(s.sm(DAT_IDENTITY, MSG_USERSELECT, &none), TWRC_CANCEL);
        QCOMPARE(preselected, 1);
        QCOMPARE(s.sm(DAT_IDENTITY, MSG_GETDEFAULT, &byDefault), TWRC_SUCCESS);
        QCOMPARE(nameOf(byDefault), QStringLiteral("test:1"));
        // Back to the first, as the other tests of this program expect.
        platform::ScopedHook first(platform::gui::dialogDriverHook(), [](QDialog &dialog) {
            dialog.findChild<QListWidget *>(QStringLiteral("sourceList"))->setCurrentRow(0);
            dialog.accept();
        });
        QCOMPARE(s.sm(DAT_IDENTITY, MSG_USERSELECT, &none), TWRC_SUCCESS);
        QCOMPARE(nameOf(none), QStringLiteral("test:0"));
    }

    void missingSaneIsNotThere()
    {
        auto library = makeSaneSourceManagerLibrary(QStringLiteral("/nonexistent/libsane.so.1"));
        QVERIFY(!library->exists());
        QVERIFY(!library->load());
        QVERIFY(!library->entry());
        library->unload();
        platform::ScopedHook missing(saneLibraryPathHook(), QStringLiteral("libsane-missing.so.1"));
        auto viaHook = makeSourceManagerLibrary();
        QVERIFY(viaHook);
        QVERIFY(!viaHook->exists());
        QVERIFY(!viaHook->load());
        // The real one is found where the system keeps it.
        auto real = makeSaneSourceManagerLibrary(QStringLiteral("libsane.so.1"));
        QVERIFY(real->exists());
        QVERIFY(real->path().endsWith(QStringLiteral("/libsane.so.1")));
    }
};

QTEST_MAIN(SaneSourceTest)
#include "test_sanesource.moc"
