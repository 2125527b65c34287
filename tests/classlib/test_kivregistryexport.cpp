// KIVREGISTRY's REGEDIT4 export, compared byte for byte with files written by hand.
#include "classlib/files/KivFileBin.h"
#include "classlib/files/KivMappedFile.h"
#include "classlib/registry/KivRegistry.h"

#include "RegistryFixtures.h"
#include "support_disk.h"

#include "platform/runtime/Error.h"
#include "platform/runtime/Files.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <memory>
#include <unistd.h>

using namespace library;
using namespace library::registry;
using platform::Value;
using platform::ValueArray;

namespace {

// A file that cannot be opened reads as "<missing>", so a failed compare tells an absent file from
// an empty one.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// QVERIFY and QCOMPARE return from this helper alone: after a failure here the calling test is
// marked failed but runs on. The file is closed when f goes out of scope, so a readAll that
// follows sees the bytes.
void writeAll(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(bytes), bytes.size());
}

// The environment must name the source folder in VELLORA_SOURCE_DIR; without it the path starts at
// /tests and normally leads to no file, which shows as "<missing>" in the compare.
QByteArray expected(const char *name)
{
    return readAll(qEnvironmentVariable("VELLORA_SOURCE_DIR") + QStringLiteral("/tests/classlib/data/") +
                   QLatin1String(name));
}

// Stores bytes under any type number, with the length taken from the array, so NULs inside the
// data or lacking at its end reach the store as the test gives them.
void put(KIVREGISTRY &reg, const QString &section, const QString &name, uint32_t type, const QByteArray &bytes)
{
    reg.PUTDATA(section, name, bytes.constData(), uint32_t(bytes.size()), type);
    QCOMPARE(reg.LASTERROR(), 0);
}

// The key of registry_export_tree.reg.
void buildVellora(KIVREGISTRY &reg)
{
    // The empty name is the key's default value, which the export writes as @. What is written
    // from here on must match registry_export_tree.reg byte for byte, so a change to one needs the
    // same change in the other.
    reg.WRITESTRING("", "", Value("a\\b"));
    reg.WRITEINT("", "Path", Value(1));
    put(reg, "", "Bin", REG_BINARY, QByteArray("\x01\xab", 2));
    put(reg, "", "Empty", REG_BINARY, QByteArray());
    reg.WRITESTRINGARRAY("", "List", Value(ValueArray{Value("a"), Value("b")}));
    reg.WRITESTRING("", "Say \"hi\"", Value("x"));
    reg.WRITESTRING("", "back\\slash", Value("q\"uote"));
    reg.WRITESTRING("", "Lines", Value("one\r\ntwo"));
    reg.WRITESTRING("", "Tab", Value("a\tb"));
    // The length 4 counts the NUL written at the end; without it QByteArray would stop at that NUL
    // and hold 3 bytes.
    put(reg, "", "Expand", REG_EXPAND_SZ, QByteArray("%P%\0", 4));
    // The data begins with NUL bytes, so without the explicit length the array would be empty.
    put(reg, "", "BigEnd", REG_DWORD_BIG_ENDIAN, QByteArray("\0\0\x01\x02", 4));
    reg.WRITESTRING("", "Accent", Value(QString::fromUtf8("Prière")));
    // Type 11 is the qword of valueLines_data, here with one byte instead of eight: data of a
    // length that does not fit its type.
    put(reg, "", "Odd", 11, "z");
    reg.WRITEINT("Sub", "v", Value(255));
    // Creating the key and closing its handle at once leaves Alpha without a value, so the export
    // has a bare key to show as well.
    reg._CLOSEKEY(reg._CREATEKEY("Alpha"));
    reg.WRITESTRING("Sub\\Deep", "", Value("deep"));
}

} // namespace

class TestKivRegistryExport : public QObject
{
    Q_OBJECT

    std::unique_ptr<regtest::FreshStore> store_;

private slots:
    // QtTest runs init before each test function and each data row, and cleanup after it even when
    // the test failed, so no key written by one row is seen by the next.
    void init() { store_ = std::make_unique<regtest::FreshStore>(); }
    void cleanup() { store_.reset(); }

    void wholeTree()
    {
        KIVREGISTRY reg(Value("Software\\Vellora"), Value(double(HKEY_CURRENT_USER)));
        buildVellora(reg);
        QTemporaryDir dir;
        const QString file = dir.filePath("vellora.reg");
        QVERIFY(reg.EXPORTTOFILE("", Value(file)));
        QCOMPARE(readAll(file), expected("registry_export_tree.reg"));
        // Nothing left beside it.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"vellora.reg"});

        // From the parent, by section, into an existing file: the same text, replaced whole.
        KIVREGISTRY parent(Value("Software"), Value(double(HKEY_CURRENT_USER)));
        // The call goes by method name this time. The object stands one key higher and the section
        // makes up for it, so the key lines, which hold the full path from the root, must come out
        // the same.
        QVERIFY(parent.send("EXPORTTOFILE", {Value("Vellora"), Value(file)}).toBool());
        QCOMPARE(readAll(file), expected("registry_export_tree.reg"));
    }

    // The root's own key line keeps its backslash; its subkeys have no doubled one.
    void rootKey()
    {
        KIVREGISTRY reg(Value(""), Value(double(HKEY_LOCAL_MACHINE)));
        reg.WRITEINT("Kiv", "n", Value(2));
        QTemporaryDir dir;
        const QString file = dir.filePath("root.reg");
        QVERIFY(reg.EXPORTTOFILE("", Value(file)));
        QCOMPARE(readAll(file), expected("registry_export_root.reg"));
    }

    // The rows show when a text is written in quotes: REG_SZ data that is empty, or that ends in
    // its one NUL and holds no line feed. Other REG_SZ data goes out as hex(1) with its bytes
    // unchanged, so nothing is lost or added when the line is read back.
    void valueLines_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<uint>("type");
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QByteArray>("line");
        // The stored bytes are a, one backslash, b and NUL. In the line the backslash is doubled
        // and the NUL dropped, which gives @="a\\b".
        QTest::newRow("default with a backslash") << "" << uint(REG_SZ) << QByteArray("a\\b\0", 4) << QByteArray("@=\"a\\\\b\"");
        // The four bytes are stored lowest first: 01 00 00 00 is the number 1, written as eight
        // hexadecimal digits.
        QTest::newRow("dword 1") << "Path" << uint(REG_DWORD) << QByteArray("\x01\0\0\0", 4) << QByteArray("\"Path\"=dword:00000001");
        // REG_BINARY has the plain hex: form; the other types written as bytes carry their number
        // in brackets.
        QTest::newRow("binary 01 AB") << "B" << uint(REG_BINARY) << QByteArray("\x01\xab", 2) << QByteArray("\"B\"=hex:01,AB");
        QTest::newRow("empty binary") << "B" << uint(REG_BINARY) << QByteArray() << QByteArray("\"B\"=hex:");
        // Both strings end in a NUL and one more NUL ends the list, so the five bytes appear in
        // full, terminators included.
        QTest::newRow("list a, b") << "L" << uint(REG_MULTI_SZ) << QByteArray("a\0b\0\0", 5) << QByteArray("\"L\"=hex(7):61,00,62,00,00");
        QTest::newRow("quote in the name") << "a\"b" << uint(REG_SZ) << QByteArray("\0", 1) << QByteArray("\"a\\\"b\"=\"\"");
        QTest::newRow("empty text") << "E" << uint(REG_SZ) << QByteArray() << QByteArray("\"E\"=\"\"");
        // A line feed within quotes would break the line in two, so the text is written as bytes
        // instead.
        QTest::newRow("line feed") << "T" << uint(REG_SZ) << QByteArray("a\nb\0", 4) << QByteArray("\"T\"=hex(1):61,0A,62,00");
        QTest::newRow("text without its NUL") << "T" << uint(REG_SZ) << QByteArray("ab", 2) << QByteArray("\"T\"=hex(1):61,62");
        QTest::newRow("NUL inside a text") << "T" << uint(REG_SZ) << QByteArray("a\0b\0", 4) << QByteArray("\"T\"=hex(1):61,00,62,00");
        // One byte is too short for the dword: form. As hex(4):07 it keeps both its type and its
        // real length.
        QTest::newRow("short dword") << "D" << uint(REG_DWORD) << QByteArray("\x07", 1) << QByteArray("\"D\"=hex(4):07");
        QTest::newRow("none") << "N" << uint(REG_NONE) << QByteArray("\xff", 1) << QByteArray("\"N\"=hex(0):FF");
        // The importer reads the type in hexadecimal.
        QTest::newRow("qword") << "Q" << 11u << QByteArray("\x01\0\0\0\0\0\0\0", 8) << QByteArray("\"Q\"=hex(b):01,00,00,00,00,00,00,00");
        QTest::newRow("type 0x1234") << "U" << 0x1234u << QByteArray("\x02", 1) << QByteArray("\"U\"=hex(1234):02");
    }
    void valueLines()
    {
        QFETCH(QString, name);
        QFETCH(uint, type);
        QFETCH(QByteArray, data);
        QFETCH(QByteArray, line);
        KIVREGISTRY reg{Value("Soft")};
        // The value goes into a subkey, so the section passed to _EXPORTENTRYTOSTRING has to be
        // followed and not just the object's own path.
        put(reg, "Key", name, type, data);
        QCOMPARE(reg._EXPORTENTRYTOSTRING("Key", name), line);
        // An entry that is not there gives no bytes at all, which differs from the line of an
        // empty value, such as "E"="".
        QCOMPARE(reg._EXPORTENTRYTOSTRING("Key", "missing"), QByteArray());
    }

    // A section that is not there gives FALSE and no file, and an old file stays.
    void missingSection()
    {
        KIVREGISTRY reg{Value("Soft")};
        QTemporaryDir dir;
        QVERIFY(!reg.EXPORTTOFILE("Nowhere", Value(dir.filePath("new.reg"))));
        QVERIFY(!QFile::exists(dir.filePath("new.reg")));
        const QString old = dir.filePath("old.reg");
        writeAll(old, "keep me");
        // The fresh store has no key Soft, since nothing was written, so even the empty section,
        // the object's own key, counts as missing.
        QVERIFY(!reg.EXPORTTOFILE("", Value(old)));
        QCOMPARE(readAll(old), QByteArray("keep me"));
    }

    // A file that cannot be written gives FALSE; a link in its place is not followed.
    void unwritableTarget()
    {
        KIVREGISTRY reg{Value("Soft")};
        // The value makes the key Soft exist. Without it the exports below would fail for want of
        // a section and say nothing about the target.
        reg.WRITEINT("", "n", Value(1));
        QTemporaryDir dir;
        QVERIFY(!reg.EXPORTTOFILE("", Value(dir.filePath("no/such/folder/x.reg"))));
        const QString aim = dir.filePath("aim.txt");
        writeAll(aim, "untouched");
        QVERIFY(QFile::link(aim, dir.filePath("link.reg")));
        QVERIFY(!reg.EXPORTTOFILE("", Value(dir.filePath("link.reg"))));
        // The link leads to aim.txt, so an export that wrote through it would have changed this
        // text.
        QCOMPARE(readAll(aim), QByteArray("untouched"));
    }

    // A file object the caller opened is written at its position, without the header,
    // and left open for the caller; one not open is made and closed again.
    void fileObjects()
    {
        KIVREGISTRY reg(Value("Software\\Vellora"), Value(double(HKEY_CURRENT_USER)));
        buildVellora(reg);
        QTemporaryDir dir;
        const QString path = dir.filePath("mine.reg");
        KIVFILEBIN file(path);
        QVERIFY(file.CREATE() != KIVFILEBIN::CLOSED);
        // The caller writes the header and the blank line itself. The compare with the complete
        // file below then holds only if the export adds no header of its own.
        file.WRITELINE("REGEDIT4");
        file.WRITELINE("");
        QVERIFY(reg.EXPORTTOFILE("", Value(static_cast<QObject *>(&file))));
        // This is asked before CLOSE, as afterwards it could not show whether the export had left
        // the file open.
        QVERIFY(file.ISOPEN());
        file.CLOSE();
        QCOMPARE(readAll(path), expected("registry_export_tree.reg"));

        const QString other = dir.filePath("other.reg");
        // This object has a name but was never opened, so the export makes the file, header
        // included, and closes it when done.
        KIVFILEBIN closed(other);
        QVERIFY(reg.EXPORTTOFILE("", Value(static_cast<QObject *>(&closed))));
        QVERIFY(!closed.ISOPEN());
        QCOMPARE(readAll(other), expected("registry_export_tree.reg"));

        const QString byName = dir.filePath("spec.reg");
        // A file specification is the third kind of target, next to a path text and a file object.
        // The key line still holds the full path although just the section is exported.
        QVERIFY(reg.EXPORTTOFILE("Sub\\Deep", platform::FILESPEC(byName)));
        QCOMPARE(readAll(byName),
                 QByteArray("REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Vellora\\Sub\\Deep]\r\n@=\"deep\"\r\n\r\n"));

        // One key's block alone.
        KIVFILEBIN block(dir.filePath("block.reg"));
        QVERIFY(block.CREATE() != KIVFILEBIN::CLOSED);
        // This step needs a file that is already open and writes the key line, the values and a
        // closing blank line, but no REGEDIT4 header.
        reg._EXPORTSECTIONTOFILE("Sub\\Deep", block);
        block.CLOSE();
        QCOMPARE(readAll(dir.filePath("block.reg")),
                 QByteArray("[HKEY_CURRENT_USER\\Software\\Vellora\\Sub\\Deep]\r\n@=\"deep\"\r\n\r\n"));
    }

    // A name no REGEDIT4 line can carry: the export answers FALSE and an old file stays
    // as it was (a new one is not made).
    void namesWithControlCharacters_data()
    {
        // The refused characters are line feed, carriage return, tab, 0x7F and 0x01, in names of
        // values and of keys, at the top and further down. The rule is for names: buildVellora
        // stores a tab in a value's data and its export succeeds.
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("name");
        QTest::newRow("line feed in a value name") << "" << "one\ntwo";
        QTest::newRow("carriage return in a value name") << "Sub" << "one\rtwo";
        QTest::newRow("tab in a value name") << "Sub" << "a\tb";
        QTest::newRow("delete in a value name") << "" << "a\x7f";
        QTest::newRow("line feed in a key name") << "Bad\nKey" << "v";
        QTest::newRow("control character in a key name") << "Sub\\a\x01" << "v";
    }
    void namesWithControlCharacters()
    {
        QFETCH(QString, section);
        QFETCH(QString, name);
        KIVREGISTRY reg{Value("Soft")};
        // These two entries are exportable, so an export that checked names only as it reached
        // them could already have written lines before it failed.
        reg.WRITEINT("", "fine", Value(1));
        reg.WRITEINT("Sub", "fine", Value(2));
        reg.WRITESTRING(section, name, Value("x"));
        // The registry itself takes such a name without an error; it is the export that refuses
        // it.
        QCOMPARE(reg.LASTERROR(), 0);
        QTemporaryDir dir;
        const QString old = dir.filePath("old.reg");
        writeAll(old, "keep me");
        QVERIFY(!reg.EXPORTTOFILE("", Value(old)));
        QCOMPARE(reg.LASTERROR(), int32_t(ERROR_INVALID_NAME));
        QCOMPARE(readAll(old), QByteArray("keep me"));
        QVERIFY(!reg.EXPORTTOFILE("", Value(dir.filePath("new.reg"))));
        // The listing proves two things: new.reg was not made, and no temporary file, hidden or
        // not, was left behind.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"old.reg"});

        // Into a file the caller opened, nothing of the subtree goes either, also where
        // the name comes after keys that are fine: the caller's own lines stay alone.
        const QString mine = dir.filePath("mine.reg");
        KIVFILEBIN file(mine);
        QVERIFY(file.CREATE() != KIVFILEBIN::CLOSED);
        file.WRITELINE("REGEDIT4");
        // The earlier exports left the same code in LASTERROR; clearing it makes sure the one
        // checked next comes from this call.
        reg.setLASTERROR(0);
        QVERIFY(!reg.EXPORTTOFILE("", Value(static_cast<QObject *>(&file))));
        QCOMPARE(reg.LASTERROR(), int32_t(ERROR_INVALID_NAME));
        QVERIFY(file.ISOPEN());
        file.CLOSE();
        QCOMPARE(readAll(mine), QByteArray("REGEDIT4\r\n"));
    }

    // A file the lines do not reach: FALSE, with the file's own error in LASTERROR (112
    // the disk is full, 29 a mapped file refuses every write, 6 a file opened for reading
    // takes none). The caller's file stays open and keeps what it had; a file the export
    // makes itself stays as it was.
    void writeFailuresAreReported_data()
    {
        // The text in "into" steers the test: its start chooses between a path and an open file
        // object, its end chooses the disk, the device, the class and the open mode. A new row
        // must keep to these words.
        QTest::addColumn<QString>("into");
        QTest::addColumn<int>("error");
        QTest::newRow("open file on a full disk") << "open, full disk" << 112;
        QTest::newRow("open file on a device that is always full") << "open, /dev/full" << 112;
        QTest::newRow("open mapped file") << "open, mapped" << 29;
        QTest::newRow("file opened for reading") << "open, for reading" << 6;
        QTest::newRow("path on a full disk") << "path, full disk" << 112;
    }
    void writeFailuresAreReported()
    {
        QFETCH(QString, into);
        QFETCH(int, error);
        KIVREGISTRY reg(Value("Software\\Vellora"), Value(double(HKEY_CURRENT_USER)));
        buildVellora(reg);
        // More than the page a file on a full disk may still have room in.
        put(reg, "Sub", "Big", REG_BINARY, QByteArray(4000, '\x5a'));
        QTemporaryDir dir;
        std::unique_ptr<testsupport::SmallDisk> disk;
        if (into.endsWith("full disk")) {
            disk = std::make_unique<testsupport::SmallDisk>(256);
            REQUIRE_SMALL_DISK(*disk);
        }
        // No separator is put after folder(), so that must end in a slash, as the plain folder
        // does here by hand.
        const QString path = (disk ? disk->folder() : dir.path() + '/') + "mine.reg";
        writeAll(path, "REGEDIT4\r\n\r\n");

        if (into.startsWith("path")) {
            // The disk is filled after writeAll, so the old file is there with its two header
            // lines when the export finds no room.
            QVERIFY(disk->fill());
            QVERIFY(!reg.EXPORTTOFILE("", Value(path)));
            QCOMPARE(reg.LASTERROR(), error);
            QCOMPARE(readAll(path), QByteArray("REGEDIT4\r\n\r\n"));
            QCOMPARE(QDir(disk->folder()).entryList(QDir::Files | QDir::Hidden).filter(platform::copyTempPrefix()),
                     QStringList());
            // With room again the same call succeeds, so the failure has left nothing that blocks
            // a later export.
            disk->unfill();
            QVERIFY(reg.EXPORTTOFILE("", Value(path)));
            return;
        }
        std::unique_ptr<KIVFILEBIN> file;
        if (into.endsWith("mapped"))
            file = std::make_unique<KIVMAPPEDFILE>(path);
        else
            file = std::make_unique<KIVFILEBIN>(path);
        file->OPEN(into.endsWith("for reading") || into.endsWith("mapped") ? KIVFILEBIN::FO_READ
                                                                          : KIVFILEBIN::FO_READWRITE);
        QVERIFY(file->ISOPEN());
        // The export writes at the file's position; from the end it adds its lines after the
        // header and does not overwrite it.
        file->GOBOTTOM();
        if (into.endsWith("/dev/full")) {
            // The file object's own descriptor now leads to a device that takes no byte.
            const int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
            QVERIFY(full >= 0);
            // dup2 puts the device behind the same descriptor number, so the object notices
            // nothing. Its writes no longer reach the file at path, which therefore must still
            // hold just the header.
            QVERIFY(::dup2(full, int(file->FILEHANDLE())) >= 0);
            ::close(full);
        }
        // The fill waits until the file is open, so that it is the export's writes that meet the
        // full disk and not the opening.
        if (disk)
            QVERIFY(disk->fill());
        reg.setLASTERROR(0);
        QVERIFY(!reg.EXPORTTOFILE("", Value(static_cast<QObject *>(file.get()))));
        QCOMPARE(reg.LASTERROR(), error);
        // The registry's error must be the one the file object itself reports, not a general code.
        QCOMPARE(reg.LASTERROR(), int32_t(file->ERRORCODE()));
        QVERIFY(file->ISOPEN());
        file->CLOSE();
        // On the full disk some lines may still have fitted into the file's last page, so there
        // the beginning alone is compared. In the other cases no byte can have arrived and the
        // whole content is checked.
        QVERIFY(readAll(path).startsWith("REGEDIT4\r\n\r\n"));
        if (!disk)
            QCOMPARE(readAll(path), QByteArray("REGEDIT4\r\n\r\n"));
    }

    void wrongFileClass()
    {
        KIVREGISTRY reg{Value("Soft")};
        reg.WRITEINT("", "n", Value(1));
        KIVREGISTRY notAFile{Value("Other")};
        QList<uint32_t> codes;
        // The hook notes the error's code and answers false, so the call returns to the test. The
        // list is declared before the hook because the hook writes into it for as long as it
        // lives.
        platform::ScopedHook<platform::ErrorBlock> hook(platform::errorBlockHook(), [&codes](platform::ERROR &e) {
            codes << e.GENCODE;
            return Value(false);
        });
        QVERIFY(!reg.EXPORTTOFILE("", Value(static_cast<QObject *>(&notAFile))));
        // The list must hold exactly one code: a wrong class raises a single error, and the export
        // then answers FALSE.
        QCOMPARE(codes, QList<uint32_t>{platform::EG_WRONGCLASS});
    }
};

QTEST_GUILESS_MAIN(TestKivRegistryExport)
#include "test_kivregistryexport.moc"
