// The scan session's capability negotiation: fixed-point numbers, reading a current value
// out of each kind of container, setting one value, the image layout and the scanner
// properties built on them.
#include <QtTest>

#include "images/Kivtwain.h"
#include "images/twain/MessageQueue.h"
#include "support_twain.h"

using namespace images;
using namespace images::twain;
using testsupport::KivtwainProbe;
using testsupport::ScriptedTwain;
using testsupport::TwainOwner;
using testsupport::TwainTrace;

namespace {

// A session with its source open (state 4), or enabled (5).
struct OpenSource {
    // Members are destroyed in reverse order, so the session goes first, while the owner it points
    // to and the scripted source still exist. Keep the session last.
    ScriptedTwain twain;
    TwainOwner owner;
    KivtwainProbe session{&owner};

    // Walks the session up the states the tests start from: opening the manager gives state 3,
    // opening the source 4, enabling it 5. The two switches of the scripted source are set first,
    // because enabling may already happen in here.
    explicit OpenSource(bool enabled = false)
    {
        twain.announceOnEnable(false);
        twain.closeAfterImages(false);
        session.OPENSOURCEMANAGER();
        session.OPENDEFAULTSOURCE();
        if (enabled)
            session.ENABLESOURCE();
        // Opening sends calls of its own. Their record is dropped here, so that a test asking for
        // calls().empty() asks about its own steps alone.
        twain.clearCalls();
    }
};

// Packs a number as TW_FIX32 lies in memory on a little-endian machine: Whole in the low half,
// Frac in the high half. fix(1, 0x8000), meaning 1.5, gives 0x80000001. The cast through uint16_t
// keeps a negative whole's sign bits out of the fraction: fix(-1, 0x8000) gives 0x8000FFFF.
uint32_t fix(int16_t whole, uint16_t frac) { return uint32_t(uint16_t(whole)) | (uint32_t(frac) << 16); }

} // namespace

// Runs the real session code against ScriptedTwain in place of a scanner's driver. A test can look
// at three sides of a call: what the session answers, which triplets and values reached the
// source, and which errors the owner was told of.
class KivtwainCapsTest : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls this before each test function, and again for each data row, so a message left
    // by one run cannot turn up in the next.
    void init() { clearMessages(); }

    // The expected pairs follow from one rule: multiply by 65536, add 0.5, cut toward zero, then
    // split the 32-bit result into a signed high word and an unsigned low word. For 0.1 that is
    // 6553.6 + 0.5, cut to 6554.
    void toFixedPoint_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("whole");
        QTest::addColumn<uint>("frac");
        QTest::newRow("300") << 300.0 << 300 << 0u;
        QTest::newRow("1.5") << 1.5 << 1 << 0x8000u;
        QTest::newRow("0.1") << 0.1 << 0 << 6554u;
        QTest::newRow("0") << 0.0 << 0 << 0u;
        // Adding 0.5 and cutting toward zero moves exact negative values up by one step: -81920 +
        // 0.5 is cut to -81919, which is 0xFFFEC001, so the whole is -2 and the fraction 0xC001.
        QTest::newRow("-1.25") << -1.25 << -2 << 0xC001u;
        QTest::newRow("-0.5") << -0.5 << -1 << 0x8001u;   // -32767.5 cut toward zero
        QTest::newRow("-32768") << -32768.0 << -32768 << 1u;
        QTest::newRow("32767.5") << 32767.5 << 32767 << 0x8000u;
        // Values beyond the range stop at its ends instead of wrapping: 0x7FFFFFFF above, which
        // splits into 32767 and 0xFFFF, and 0x80000000 below, which splits into -32768 and 0.
        QTest::newRow("too large") << 40000.0 << 32767 << 0xFFFFu;
        QTest::newRow("too small") << -40000.0 << -32768 << 0u;
    }

    void toFixedPoint()
    {
        QFETCH(double, value);
        QFETCH(int, whole);
        QFETCH(uint, frac);
        const uint32_t v = KivtwainProbe::__TOFIX32(value);
        TW_FIX32 stored;
        std::memcpy(&stored, &v, 4);   // as the four bytes of the standard's structure
        QCOMPARE(int(stored.Whole), whole);
        QCOMPARE(uint(stored.Frac), frac);
    }

    void fromFixedPoint_data()
    {
        QTest::addColumn<int>("whole");
        QTest::addColumn<uint>("frac");
        QTest::addColumn<double>("value");
        QTest::newRow("1.5") << 1 << 0x8000u << 1.5;
        QTest::newRow("-0.5") << -1 << 0x8000u << -0.5;
        QTest::newRow("300") << 300 << 0u << 300.0;
        QTest::newRow("lowest") << -32768 << 0u << -32768.0;
        // This is the pair toFixedPoint expects for -1.25. Read back it is -81919 / 65536, about
        // -1.249985, so a negative number does not survive the round trip exactly; tests that read
        // one back need a tolerance.
        QTest::newRow("-1.24998") << -2 << 0xC001u << (-2.0 * 65536 + 0xC001) / 65536.0;
    }

    void fromFixedPoint()
    {
        QFETCH(int, whole);
        QFETCH(uint, frac);
        QFETCH(double, value);
        QCOMPARE(KivtwainProbe::__FIX32TOREAL8(fix(int16_t(whole), uint16_t(frac))), value);
    }

    void itemSizesAndTypes()
    {
        // The index is the number of the TWAIN item type, so the order of this table matters. The
        // first type past its end, 13, answers size 0.
        const uint16_t sizes[] = {1, 2, 4, 1, 2, 4, 2, 4, 16, 34, 66, 130, 256};
        for (uint16_t t = 0; t < 13; ++t)
            QCOMPARE(KivtwainProbe::__GETSIZEOF(t), sizes[t]);
        QCOMPARE(KivtwainProbe::__GETSIZEOF(13), uint16_t(0));
        QVERIFY(KivtwainProbe::__COMPARETYPE(TWTY_UINT16, TWTY_INT16));
        QVERIFY(KivtwainProbe::__COMPARETYPE(TWTY_INT32, TWTY_UINT32));
        QVERIFY(KivtwainProbe::__COMPARETYPE(TWTY_INT8, TWTY_UINT8));
        QVERIFY(KivtwainProbe::__COMPARETYPE(TWTY_FIX32, TWTY_FIX32));
        // Equal size is not enough for a match: UINT16 and BOOL both take two bytes, UINT32 and
        // FIX32 both four, yet neither pair may be read as the other. Only a difference in sign is
        // overlooked.
        QVERIFY(!KivtwainProbe::__COMPARETYPE(TWTY_UINT16, TWTY_BOOL));
        QVERIFY(!KivtwainProbe::__COMPARETYPE(TWTY_UINT32, TWTY_FIX32));
        QVERIFY(!KivtwainProbe::__COMPARETYPE(TWTY_UINT16, TWTY_UINT32));
    }

    void unitConversions()
    {
        KIVTWAIN s;
        QCOMPARE(qRound(s.CONVERT_DPI2PPM(1) * 10000), 398701);
        // 100 pixels a metre are one pixel a centimetre, hence 2.54 an inch.
        QCOMPARE(s.CONVERT_PPM2DPI(100), 2.54);
        QCOMPARE(int(s.CONVERT_DPI2PPM(300)), 11811);
    }

    void readingACurrentValue_data()
    {
        QTest::addColumn<uint>("conType");
        QTest::addColumn<QByteArray>("container");
        QTest::addColumn<uint>("wanted");
        QTest::addColumn<bool>("read");
        QTest::addColumn<uint>("value");
        QTest::newRow("one value, int16 as word")
            << uint(TWON_ONEVALUE) << ScriptedTwain::oneValue(TWTY_INT16, 7) << uint(TWTY_UINT16) << true << 7u;
        QTest::newRow("one value, fix32 as word")
            << uint(TWON_ONEVALUE) << ScriptedTwain::oneValue(TWTY_FIX32, fix(300, 0)) << uint(TWTY_UINT16) << false
            << 0u;
        QTest::newRow("one value, bool as word")
            << uint(TWON_ONEVALUE) << ScriptedTwain::oneValue(TWTY_BOOL, 1) << uint(TWTY_UINT16) << false << 0u;
        // 70000 does not fit in 16 bits, so this row also shows that a four-byte item is read
        // whole.
        QTest::newRow("one value, uint32 as int32")
            << uint(TWON_ONEVALUE) << ScriptedTwain::oneValue(TWTY_UINT32, 70000) << uint(TWTY_INT32) << true
            << 70000u;
        // The current index counts from 0: index 2 of three items picks 300. The next row's index
        // 3 is therefore the first one outside the list.
        QTest::newRow("enumeration, current item")
            << uint(TWON_ENUMERATION) << ScriptedTwain::enumeration(TWTY_UINT16, {100, 200, 300}, 2)
            << uint(TWTY_UINT16) << true << 300u;
        QTest::newRow("enumeration, index past the end")
            << uint(TWON_ENUMERATION) << ScriptedTwain::enumeration(TWTY_UINT16, {100, 200, 300}, 3)
            << uint(TWTY_UINT16) << false << 0u;
        // The container still announces three items, so index 2 passes a check against the count.
        // The block is cut to 17 bytes, though, and the third item lies beyond them: the length of
        // the block has to be checked too.
        QTest::newRow("enumeration, index past the block")
            << uint(TWON_ENUMERATION) << ScriptedTwain::enumeration(TWTY_UINT16, {100, 200, 300}, 2).left(17)
            << uint(TWTY_UINT16) << false << 0u;
        QTest::newRow("range") << uint(TWON_RANGE) << ScriptedTwain::range(TWTY_UINT16, 5) << uint(TWTY_UINT16)
                               << false << 0u;
        // The bytes are a well-formed one-value container holding 5; the container type alone
        // makes the read fail.
        QTest::newRow("array") << uint(TWON_ARRAY) << ScriptedTwain::oneValue(TWTY_UINT16, 5) << uint(TWTY_UINT16)
                               << false << 0u;
        QTest::newRow("short block") << uint(TWON_ONEVALUE) << QByteArray(3, '\0') << uint(TWTY_UINT16) << false
                                     << 0u;
    }

    void readingACurrentValue()
    {
        QFETCH(uint, conType);
        QFETCH(QByteArray, container);
        QFETCH(uint, wanted);
        QFETCH(bool, read);
        QFETCH(uint, value);
        OpenSource open;
        open.twain.setCapability(ICAP_UNITS, uint16_t(conType), container);
        // Counted after the scripted container is in place, so the comparison at the end sees just
        // the blocks that the read itself allocated and has to give back.
        const std::size_t blocks = liveGlobalBlocks();
        // A marker unlike any expected value, which shows whether a failed read wrote to the
        // caller's variable.
        uint32_t out = 0xDEADBEEF;
        const uint32_t before = out;
        QCOMPARE(open.session.GETCAPCURRENT(ICAP_UNITS, uint16_t(wanted), &out), read);
        if (read) {
            // A two-byte read vouches for the low half only. The upper half may still hold the
            // marker's 0xDEAD, so it is masked off before comparing.
            const uint32_t mask = KivtwainProbe::__GETSIZEOF(uint16_t(wanted)) == 2 ? 0xffffu : 0xffffffffu;
            QCOMPARE(out & mask, value);
        } else {
            QCOMPARE(out, before);   // left as it was
        }
        QCOMPARE(liveGlobalBlocks(), blocks);   // the container is freed
    }

    void readingWithoutAnOpenSource()
    {
        ScriptedTwain twain;
        // The trace has to exist before the session: a session made earlier writes nothing to it,
        // as noMemoryForTheContainer shows.
        TwainTrace trace;
        KivtwainProbe s;
        QVERIFY(s.OPENSOURCEMANAGER());
        trace.clear();
        twain.clearCalls();
        uint16_t word = 5;
        QVERIFY(!s.GETCAPCURRENT_WORD(ICAP_UNITS, &word));
        QCOMPARE(word, uint16_t(5));
        QCOMPARE(s.XRESOLUTION(), 0.0);
        QVERIFY(twain.calls().empty());
        // One line from the word read and one from XRESOLUTION. Both reads are turned away by the
        // session itself, before a triplet is sent.
        QCOMPARE(trace.lines(), (QStringList{"KIVTWAIN : Error : 3", "KIVTWAIN : Error : 3"}));
    }

    void settingAValue()
    {
        OpenSource open;
        QVERIFY(open.session.SETCAPONEVALUE(ICAP_PIXELTYPE, TWTY_UINT16, TWPT_RGB));
        // lastSet gives the item type and the raw 32-bit item as the source received them, so a
        // wrong type is noticed as well as a wrong value.
        QCOMPARE(*open.twain.lastSet(ICAP_PIXELTYPE), (std::pair<uint16_t, uint32_t>(TWTY_UINT16, TWPT_RGB)));
        QVERIFY(open.session.SETCAPFIX32(ICAP_XRESOLUTION, 1.5));
        QCOMPARE(open.twain.lastSet(ICAP_XRESOLUTION)->second, fix(1, 0x8000));
        // A refused value is only the answer false; the owner hears of no error.
        open.twain.setCapabilityFilter([](uint16_t, uint16_t, uint32_t) { return std::nullopt; });
        QVERIFY(!open.session.SETCAPONEVALUE(ICAP_PIXELTYPE, TWTY_UINT16, TWPT_BW));
        QCOMPARE(open.session.ERRORCODE(), TWRC_FAILURE);
        QVERIFY(open.owner.errors.empty());
    }

    void settingOutsideStateFour_data()
    {
        QTest::addColumn<bool>("enabled");
        QTest::newRow("manager open") << false;
        QTest::newRow("source enabled") << true;
    }

    void settingOutsideStateFour()
    {
        QFETCH(bool, enabled);
        OpenSource open(enabled);
        // Closing the source brings the session back to state 3, while the other row stays in
        // state 5. The two rows thus stand on either side of state 4, the one state that allows
        // setting.
        if (!enabled)
            open.session.CLOSESOURCE();
        open.twain.setCapability(ICAP_PIXELTYPE, TWON_ONEVALUE, ScriptedTwain::oneValue(TWTY_UINT16, TWPT_GRAY));
        open.twain.clearCalls();
        TwainTrace trace;
        KivtwainProbe &s = open.session;
        QVERIFY(!s.SETCAPONEVALUE(ICAP_PIXELTYPE, TWTY_UINT16, TWPT_RGB));
        QVERIFY(!s.SETIMAGELAYOUT(0, 0, 1, 1));
        // The property still answers what the source has (when it can be read).
        QCOMPARE(s.setPIXELTYPE(TWPT_RGB), enabled ? TWPT_GRAY : uint16_t(0));
        // One error for each refused set, the third from inside setPIXELTYPE. In the closed-source
        // row the read that follows fails as well, but the owner is not told of it.
        QCOMPARE(open.owner.errors, (std::vector<uint>{3, 3, 3}));
        QVERIFY(!open.twain.lastSet(ICAP_PIXELTYPE));
        // Triplets are written as group/data/message: 1/1/6 is DG_CONTROL, DAT_CAPABILITY,
        // MSG_SET, and 2/258/6 is DG_IMAGE, DAT_IMAGELAYOUT, MSG_SET. Neither set may reach the
        // source.
        QVERIFY(!open.twain.triplets().contains(QStringLiteral("1/1/6")));
        QVERIFY(!open.twain.triplets().contains(QStringLiteral("2/258/6")));
    }

    void noMemoryForTheContainer()
    {
        OpenSource open;
        TwainTrace trace;
        KIVTWAIN &s = open.session;
        {
            // The hook refuses every allocation while it lives. The inner braces end it before the
            // checks, so they run with working memory.
            platform::ScopedHook faults(globalMemoryFaultHook(), GlobalMemoryFaults{[](std::size_t) { return false; }, {}});
            QVERIFY(!s.SETCAPONEVALUE(ICAP_PIXELTYPE, TWTY_UINT16, TWPT_RGB));
        }
        QCOMPARE(open.owner.errors, std::vector<uint>{100});
        QVERIFY(open.twain.calls().empty());
        QVERIFY(trace.lines().isEmpty());   // this session was made before tracing began
    }

    void traceTextsOfRefusedSets()
    {
        ScriptedTwain twain;
        TwainTrace trace;
        KIVTWAIN s;
        QVERIFY(s.OPENSOURCEMANAGER());
        trace.clear();
        s.SETCAPONEVALUE(ICAP_UNITS, TWTY_UINT16, 0);
        s.SETIMAGELAYOUT(0, 0, 1, 1);
        QCOMPARE(trace.lines(),
                 (QStringList{"KIVTWAIN : Error 3", "KIVTWAIN : capability set outside state 4 (SOURCE_OPEN)"}));
        // The next failure needs state 4: without an open source the set would stop at the state
        // check and never try to allocate.
        QVERIFY(s.OPENDEFAULTSOURCE());
        trace.clear();
        {
            platform::ScopedHook faults(globalMemoryFaultHook(), GlobalMemoryFaults{[](std::size_t) { return false; }, {}});
            s.SETCAPONEVALUE(ICAP_UNITS, TWTY_UINT16, 0);
        }
        QCOMPARE(trace.lines(), QStringList{"KIVTWAIN : Cannot Allocate Global Memory for TWAIN.100"});
    }

    void layoutRoundTrip()
    {
        OpenSource open;
        KIVTWAIN &s = open.session;
        // The arguments are left, top, width and height, while the frame carries corners: right is
        // 1 + 4 = 5 and bottom 1 + 6 = 7. GETIMAGELAYOUT has to subtract again to answer 4 and 6.
        QVERIFY(s.SETIMAGELAYOUT(1, 1, 4, 6));
        const TW_IMAGELAYOUT sent = open.twain.layout();
        QCOMPARE(sent.Frame.Left.Whole, int16_t(1));
        QCOMPARE(sent.Frame.Top.Whole, int16_t(1));
        QCOMPARE(sent.Frame.Right.Whole, int16_t(5));
        QCOMPARE(sent.Frame.Bottom.Whole, int16_t(7));
        QCOMPARE(sent.Frame.Right.Frac, uint16_t(0));
        QCOMPARE(sent.DocumentNumber + sent.PageNumber + sent.FrameNumber, uint32_t(0));
        double l = 0, t = 0, w = 0, h = 0;
        QVERIFY(s.GETIMAGELAYOUT(&l, &t, &w, &h));
        QCOMPARE(l, 1.0);
        QCOMPARE(t, 1.0);
        QCOMPARE(w, 4.0);
        QCOMPARE(h, 6.0);
        QVERIFY(s.SETIMAGELAYOUT(0.5, 0.25, 2.5, 3.5));
        QVERIFY(s.GETIMAGELAYOUT(&l, &t, &w, &h));
        QCOMPARE(l, 0.5);
        QCOMPARE(w, 2.5);
        QCOMPARE(h, 3.5);
        // A source that will not tell leaves all four at 0.
        open.twain.answer(DG_IMAGE, DAT_IMAGELAYOUT, MSG_GET, TWRC_FAILURE);
        // The four variables still hold the previous layout, so zeros here prove that the failed
        // read wrote them.
        QVERIFY(!s.GETIMAGELAYOUT(&l, &t, &w, &h));
        QCOMPARE(l + t + w + h, 0.0);
    }

    void resolutions()
    {
        OpenSource open;
        KIVTWAIN &s = open.session;
        QCOMPARE(s.setXRESOLUTION(300), 300.0);
        QCOMPARE(s.XRESOLUTION(), 300.0);
        // A source that rounds the value: the property answers what it kept.
        open.twain.setCapabilityFilter([](uint16_t, uint16_t, uint32_t) -> std::optional<uint32_t> {
            // The value a filter returns is kept by the source in place of the one sent. 299.99
            // becomes 19660145 / 65536, about 299.9900055, hence the tolerance below.
            return KivtwainProbe::__TOFIX32(299.99);
        });
        QCOMPARE(s.setXRESOLUTION(300), KivtwainProbe::__FIX32TOREAL8(KivtwainProbe::__TOFIX32(299.99)));
        QVERIFY(qAbs(s.XRESOLUTION() - 299.99) < 0.0001);
        // An empty filter lets the source keep what it is sent again. setRESOLUTION then has to
        // change both axes, and setYRESOLUTION only its own.
        open.twain.setCapabilityFilter({});
        QCOMPARE(s.setRESOLUTION(150), 150.0);
        QCOMPARE(s.XRESOLUTION(), 150.0);
        QCOMPARE(s.YRESOLUTION(), 150.0);
        QCOMPARE(s.setYRESOLUTION(200), 200.0);
        QCOMPARE(s.XRESOLUTION(), 150.0);
    }

    void properties()
    {
        OpenSource open;
        KIVTWAIN &s = open.session;
        // Nothing known yet: each property answers its failure value.
        QCOMPARE(s.CURRENTUNITS(), uint16_t(0));
        QCOMPARE(s.PIXELDEPTH(), uint16_t(0));
        QCOMPARE(s.CONTRAST(), 0.0);
        QCOMPARE(s.PHYSICALWIDTH(), 0.0);
        QCOMPARE(s.XFERCOUNT(), int16_t(0));
        QVERIFY(!s.AUTOFEED());

        QCOMPARE(s.setCURRENTUNITS(TWUN_CENTIMETERS), TWUN_CENTIMETERS);
        QCOMPARE(s.setPIXELTYPE(TWPT_GRAY), TWPT_GRAY);
        QCOMPARE(s.setPIXELDEPTH(8), uint16_t(8));
        // The setter answers the number it was given, not what was stored: -12.5 is kept as
        // -819199 / 65536, which the exact comparison here would reject. The getter below shows
        // the stored value.
        QCOMPARE(s.setCONTRAST(-12.5), -12.5);
        QVERIFY(qAbs(s.CONTRAST() + 12.5) < 0.0001);
        QCOMPARE(s.setBRIGHTNESS(40), 40.0);
        QCOMPARE(s.BRIGHTNESS(), 40.0);
        QCOMPARE(s.setXFERCOUNT(-1), int16_t(-1));
        QCOMPARE(s.XFERCOUNT(), int16_t(-1));
        QCOMPARE(open.twain.lastSet(CAP_XFERCOUNT)->first, TWTY_INT16);
        QVERIFY(s.setFEEDERENABLED(true));
        QVERIFY(s.FEEDERENABLED());
        QCOMPARE(*open.twain.lastSet(CAP_FEEDERENABLED), (std::pair<uint16_t, uint32_t>(TWTY_BOOL, 1)));
        // The answer is the new state of the switch, not success, so false is right for a set that
        // worked.
        QVERIFY(!s.setFEEDERENABLED(false));
        QVERIFY(!s.FEEDERENABLED());

        open.twain.setCapability(ICAP_PHYSICALWIDTH, TWON_ONEVALUE,
                                 ScriptedTwain::oneValue(TWTY_FIX32, KivtwainProbe::__TOFIX32(8.5)));
        open.twain.setCapability(ICAP_PHYSICALHEIGHT, TWON_ONEVALUE,
                                 ScriptedTwain::oneValue(TWTY_FIX32, KivtwainProbe::__TOFIX32(11.69)));
        QCOMPARE(s.PHYSICALWIDTH(), 8.5);
        QVERIFY(qAbs(s.PHYSICALHEIGHT() - 11.69) < 0.0001);

        // Refused sets: contrast and count answer their failure value, the feeder
        // switch answers what it was given.
        open.twain.setCapabilityFilter([](uint16_t, uint16_t, uint32_t) { return std::nullopt; });
        QCOMPARE(s.setCONTRAST(10), 0.0);
        QCOMPARE(s.setBRIGHTNESS(10), 0.0);
        QCOMPARE(s.setXFERCOUNT(3), int16_t(0));
        QVERIFY(s.setAUTOFEED(true));
        QVERIFY(!s.AUTOFEED());
        // The depth setter answers what the source holds after the refusal, the 8 set earlier,
        // unlike contrast, brightness and count, which answer 0.
        QCOMPARE(s.setPIXELDEPTH(16), uint16_t(8));
        QVERIFY(open.owner.errors.empty());
    }
};

QTEST_MAIN(KivtwainCapsTest)
#include "test_kivtwain_caps.moc"
