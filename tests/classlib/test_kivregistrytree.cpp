// KIVREGISTRY's work on whole subtrees: copies, moves, deletions and hive files, on a
// store of the test's own; and a copy killed half way, which must leave the store whole.
#include "classlib/files/KivFileBin.h"
#include "classlib/registry/KivRegistry.h"

#include "RegistryFixtures.h"

#include "platform/runtime/Error.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <sqlite3.h>

#include <memory>

using namespace library;
using namespace library::registry;
using platform::Value;
using platform::ValueArray;

Q_DECLARE_METATYPE(platform::Value)

namespace {

// This program plays two parts. killedCopyLeavesStoreWhole starts it again with this variable set,
// and main then runs the copying child instead of the tests; the variable's presence counts, not
// its value.
constexpr char kChildRole[] = "VELLORA_REGTREE_CHILD";

// Turns the names a registry method returns into strings, so that QCOMPARE can print both lists
// when they differ.
QStringList texts(const ValueArray &a)
{
    QStringList out;
    for (const Value &v : a)
        out << v.toText();
    return out;
}

Value obj(QObject *o)
{
    return Value(o);
}

// SOFT with values, a subtree two deep, an empty subkey and a subkey holding only an
// empty subkey.
void buildSoft(KIVREGISTRY &reg)
{
    // A gets exactly two values of its own, the default one and Count. Its dump therefore starts
    // with three lines, "[]" and these two, which the tests cut off with mid(3); another value
    // here would shift that number.
    reg.WRITESTRING("A", "", Value("default of A"));
    reg.WRITEINT("A", "Count", Value(3));
    reg.WRITESTRINGARRAY("A\\Deep", "List", Value(ValueArray{Value("x"), Value("y")}));
    reg.WRITESTRING("A\\Deep\\Deeper", "Leaf", Value("green"));
    // The data begins with a zero byte, so a copy that treated it as text would lose all of it;
    // PUTDATA is told the length 3.
    const char bin[] = {0, 1, 2};
    reg.PUTDATA("A\\Other", "Bin", bin, 3, REG_BINARY);
    reg._CLOSEKEY(reg._CREATEKEY("A\\Empty"));
    // Hollow is made on the way to Inner and has no values, so it survives a copy only if keys are
    // copied for their own sake.
    reg._CLOSEKEY(reg._CREATEKEY("A\\Hollow\\Inner"));
}

// Every key below path, with its values, as text: keys sorted, values in order.
QStringList dump(HKEY root, const QString &path)
{
    // The sections in the output are relative to path, so the dumps of two subtrees are equal when
    // their contents are, wherever they stand.
    KIVREGISTRY reg{Value(path), Value(double(root))};
    QStringList out;
    // The lambda calls itself, which needs a named std::function captured by reference; a plain
    // auto lambda could not name itself.
    std::function<void(const QString &)> walk = [&](const QString &section) {
        out << QStringLiteral("[%1]").arg(section);
        for (const Value &name : reg.GETENTRIES(section)) {
            // Type and bytes are taken raw, so a copy that changed the type or lost a final NUL
            // shows up. The result is used without a check and relies on each name just listed
            // being found.
            const auto raw = regtest::rawValue(root, reg.BUILDSUBKEY(section), name.toText());
            out << QStringLiteral("%1=%2:%3").arg(name.toText()).arg(raw->type).arg(QString::fromLatin1(raw->bytes.toHex()));
        }
        // subkeyPath joins the names because a key's name may hold "/". REGJOINKEYPATH would turn
        // that into a backslash and lead to another key, as its row "A, B/C" shows.
        for (const Value &s : reg.GETSECTIONS(section))
            walk(KIVREGISTRY::subkeyPath(section, s.toText()));
    };
    // A key that does not exist gives an empty list, while one that exists without values or
    // subkeys gives the single line "[]".
    if (reg.KEYEXIST())
        walk(QString());
    return out;
}

// The child of killedCopyLeavesStoreWhole: copies the big subtree until it is killed.
int runChild()
{
    KIVREGISTRY top(Value(""), Value(double(HKEY_CURRENT_USER)));
    QFile out;
    out.open(stdout, QIODevice::WriteOnly);
    // The parent waits for this line before it watches the store. Without the flush the text could
    // stay in the buffer, as stdout is a pipe here, and the parent would wait in vain.
    out.write("copying\n");
    out.flush();
    top.COPYSECTION("Big", Value("Copy"));
    // Fifty further copies, into Copy0 to Copy49, keep the child busy if the first one ends before
    // the parent has noticed it, so that the kill still hits a running writer.
    for (int round = 0; round < 50; ++round)
        top.COPYSECTION("Big", Value(QStringLiteral("Copy%1").arg(round)));
    return 0;
}

} // namespace

class TestKivRegistryTree : public QObject
{
    Q_OBJECT

    std::unique_ptr<regtest::FreshStore> store_;

private slots:
    // A new store for each data row matters here, since many tests build the same SOFT keys and
    // then move or delete them.
    void init() { store_ = std::make_unique<regtest::FreshStore>(); }
    void cleanup() { store_.reset(); }

    // The rows share one rule: a single backslash stands at the joint, whether neither, one or
    // both parts bring one, and "/" counts as a backslash. An empty part adds no separator.
    void joinKeyPath_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("joined");
        QTest::newRow("A, B") << "A" << "B" << "A\\B";
        QTest::newRow("A\\, \\B") << "A\\" << "\\B" << "A\\B";
        QTest::newRow("A, \\B") << "A" << "\\B" << "A\\B";
        QTest::newRow("A\\, B") << "A\\" << "B" << "A\\B";
        QTest::newRow("empty, B") << "" << "B" << "B";
        QTest::newRow("A, B/C") << "A" << "B/C" << "A\\B\\C";
        QTest::newRow("A/B, C") << "A/B" << "C" << "A\\B\\C";
        // The one case that ends in a backslash: the name is nothing but the separator, and it is
        // kept, while the row "A, B\" drops the one at its end.
        QTest::newRow("C:, \\") << "C:" << "\\" << "C:\\";
        QTest::newRow("A, empty") << "A" << "" << "A";
        QTest::newRow("A, B\\") << "A" << "B\\" << "A\\B";
    }
    void joinKeyPath()
    {
        QFETCH(QString, path);
        QFETCH(QString, name);
        QFETCH(QString, joined);
        QCOMPARE(REGJOINKEYPATH(path, name), joined);
    }

    // The section's values and subtree go into the target itself, not below it; keys
    // without values come along.
    void copySection()
    {
        KIVREGISTRY reg{Value("SOFT")};
        buildSoft(reg);
        // A target given as text is a path below the object's own key, so B means SOFT\B.
        QVERIFY(reg.COPYSECTION("A", Value("B")));
        QCOMPARE(dump(HKEY_LOCAL_MACHINE, "SOFT\\B"), dump(HKEY_LOCAL_MACHINE, "SOFT\\A"));
        // This key would exist if the section had been placed below the target instead of poured
        // into it.
        QVERIFY(!regtest::keyExists(HKEY_LOCAL_MACHINE, "SOFT\\B\\A"));
        QVERIFY(regtest::keyExists(HKEY_LOCAL_MACHINE, "SOFT\\B\\Empty"));
        QVERIFY(regtest::keyExists(HKEY_LOCAL_MACHINE, "SOFT\\B\\Hollow\\Inner"));

        // Into another root, through a registry object.
        KIVREGISTRY other(Value("Elsewhere"), Value(double(HKEY_USERS)));
        QVERIFY(reg.COPYSECTIONS("A", obj(&other)));
        QStringList expected = dump(HKEY_LOCAL_MACHINE, "SOFT\\A");
        QStringList got = dump(HKEY_USERS, "Elsewhere");
        // COPYSECTIONS leaves the section's own values behind.
        expected = expected.mid(3);
        // Elsewhere has no values of its own, so its dump begins with the single line "[]", which
        // mid(1) drops. What remains starts at the first subkey, just as in the shortened list for
        // A.
        QCOMPARE(got.mid(1), expected);
        QVERIFY(other.GETENTRIES().empty());
    }

    void copyEntries()
    {
        KIVREGISTRY reg{Value("SOFT")};
        buildSoft(reg);
        QVERIFY(reg.COPYENTRIES("A", Value("Flat")));
        // The empty name is A's default value, which counts as an entry like any other.
        QCOMPARE(texts(reg.GETENTRIES("Flat")), (QStringList{"", "Count"}));
        QVERIFY(reg.GETSECTIONS("Flat").empty());
        // The target already exists and gains an entry; the section named for the source may be a
        // path of several keys.
        QVERIFY(reg.COPYENTRY("A\\Deep", Value("Flat"), "List"));
        QCOMPARE(*regtest::rawValue(HKEY_LOCAL_MACHINE, "SOFT\\Flat", "List"),
                 (regtest::Raw{REG_MULTI_SZ, QByteArray("x\0y\0\0", 5)}));
        // The missing entry is a fault of the source, so the code is read from the source object.
        QVERIFY(!reg.COPYENTRY("A", Value("Flat"), "Missing"));
        QCOMPARE(reg.LASTERROR(), int32_t(ERROR_FILE_NOT_FOUND));

        // A key without values: nothing to copy, and no target key made.
        QVERIFY(reg.COPYENTRIES("A\\Empty", Value("NoValues")));
        QVERIFY(!regtest::keyExists(HKEY_LOCAL_MACHINE, "SOFT\\NoValues"));
        // A source key that does not exist gives FALSE, unlike the key without values above, which
        // counts as copied.
        QVERIFY(!reg.COPYENTRIES("Missing", Value("NoValues")));
    }

    // Copies onto the source itself, or of a section into its own subtree, write
    // nothing; the key is the same whatever the letter case of its path.
    void refusedCopies_data()
    {
        // Each row names a method, its section, the path and root of the target and the expected
        // answer. The target is always a registry object, so its path starts at the root and not
        // at SOFT.
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("targetPath");
        QTest::addColumn<double>("targetRoot");
        QTest::addColumn<bool>("done");
        const double lm = double(HKEY_LOCAL_MACHINE);
        QTest::newRow("entries onto themselves") << "COPYENTRIES" << "A" << "soft\\a" << lm << false;
        // A backslash at the end of the path does not make it another key.
        QTest::newRow("one entry onto itself") << "COPYENTRY" << "A" << "SOFT\\A\\" << lm << false;
        QTest::newRow("section onto itself") << "COPYSECTION" << "A" << "SOFT\\A" << lm << false;
        QTest::newRow("section into its subtree") << "COPYSECTION" << "A" << "SOFT\\A\\Deep\\Copy" << lm << false;
        QTest::newRow("subkeys into a subkey") << "COPYSECTIONS" << "A" << "Soft\\A\\Other" << lm << false;
        // With an empty section the object is opened on the root itself. Any path in that root
        // lies within the source, so the copy would run into what it had just written.
        QTest::newRow("root section into anything") << "COPYSECTION" << "" << "SOFT\\Z" << lm << false;
        // SOFT\AB begins with the text SOFT\A but is not below it. A plain comparison of
        // beginnings would refuse this copy; the names have to be compared key by key.
        QTest::newRow("a sibling of like name") << "COPYSECTION" << "A" << "SOFT\\AB" << lm << true;
        // The same path under another root is another key, so the root must be part of the
        // comparison.
        QTest::newRow("same path, other root") << "COPYSECTION" << "A" << "SOFT\\A" << double(HKEY_USERS) << true;
        QTest::newRow("move onto itself") << "MOVESECTION" << "A" << "SOFT\\A" << lm << false;
        QTest::newRow("move into its subtree") << "MOVESECTION" << "A" << "SOFT\\A\\Deep\\Copy" << lm << false;
        QTest::newRow("entries move onto themselves") << "MOVEENTRIES" << "A" << "SOFT\\A" << lm << false;
    }
    void refusedCopies()
    {
        QFETCH(QString, operation);
        QFETCH(QString, section);
        QFETCH(QString, targetPath);
        QFETCH(double, targetRoot);
        QFETCH(bool, done);
        KIVREGISTRY reg{Value(section.isEmpty() ? "" : "SOFT")};
        KIVREGISTRY all{Value("SOFT")};
        buildSoft(all);
        // The refused rows have targets below SOFT, so one dump of SOFT before and after shows
        // both a damaged source and a target made by mistake.
        const QStringList lmBefore = dump(HKEY_LOCAL_MACHINE, "SOFT");
        KIVREGISTRY target{Value(targetPath), Value(targetRoot)};
        ValueArray args{Value(section), obj(&target)};
        // COPYENTRY alone takes a third argument, the entry's name; the other methods get by with
        // section and target.
        if (operation == QLatin1String("COPYENTRY"))
            args.push_back(Value("Count"));
        QCOMPARE(reg.send(operation, args), Value(done));
        if (!done) {
            QCOMPARE(dump(HKEY_LOCAL_MACHINE, "SOFT"), lmBefore);
        } else {
            // Both rows that succeed are COPYSECTION, so the deepest key of A has to arrive below
            // the target.
            QVERIFY(regtest::keyExists(HKEY(targetRoot), targetPath + "\\Deep\\Deeper"));
        }
    }

    // A value the target cannot take makes the copy fail, and the move then deletes
    // nothing.
    void failedWriteKeepsSource()
    {
        KIVREGISTRY reg{Value("SOFT")};
        buildSoft(reg);
        const QStringList before = dump(HKEY_LOCAL_MACHINE, "SOFT");
        KIVREGISTRY nowhere(Value("Target"), Value(5)); // no root: every write fails
        QVERIFY(!reg.COPYENTRY("A", obj(&nowhere), "Count"));
        // Reading worked and writing failed, so the error stands in the target object and not in
        // the source.
        QCOMPARE(nowhere.LASTERROR(), int32_t(ERROR_INVALID_HANDLE));
        QVERIFY(!reg.MOVEENTRY("A", obj(&nowhere), "Count"));
        QVERIFY(!reg.MOVEENTRIES("A", obj(&nowhere)));
        QVERIFY(!reg.MOVESECTION("A", obj(&nowhere)));
        // No answer is checked for MOVESECTIONS; the dump below is what shows that it deleted
        // nothing.
        reg.MOVESECTIONS("A", obj(&nowhere));
        QCOMPARE(dump(HKEY_LOCAL_MACHINE, "SOFT"), before);
    }

    void moves()
    {
        KIVREGISTRY reg{Value("SOFT")};
        buildSoft(reg);
        // Taken before Count leaves A, as this list serves at the end as the measure for the
        // subkeys after two moves.
        const QStringList a = dump(HKEY_LOCAL_MACHINE, "SOFT\\A");
        QVERIFY(reg.MOVEENTRY("A", Value("M"), "Count"));
        QVERIFY(!reg.ENTRYEXIST("A", "Count"));
        QCOMPARE(reg.GETINT("M", "Count"), 3);

        // Onto itself: refused, nothing deleted.
        const QStringList beforeSelfMove = dump(HKEY_LOCAL_MACHINE, "SOFT\\A");
        // Source and target are one key. A move that copied and then deleted without noticing
        // would wipe out the subkeys.
        reg.MOVESECTIONS("A", Value("A"));
        QCOMPARE(dump(HKEY_LOCAL_MACHINE, "SOFT\\A"), beforeSelfMove);
        QVERIFY(reg.send("COPYSECTION", {Value("A\\Deep"), Value("DeepCopy")}).toBool());
        QCOMPARE(reg.GETSTRING("DeepCopy\\Deeper", "Leaf").toText(), QString("green"));

        reg.MOVESECTIONS("A", Value("Subs"));
        // The subkeys went; the section and its own values stay.
        QVERIFY(reg.GETSECTIONS("A").empty());
        // Count went to M above, so the default value is the one entry left in A.
        QCOMPARE(texts(reg.GETENTRIES("A")), QStringList{""});
        // The subkeys were made in the order Deep, Other, Empty, Hollow and are listed by name.
        QCOMPARE(texts(reg.GETSECTIONS("Subs")), (QStringList{"Deep", "Empty", "Hollow", "Other"}));

        QVERIFY(reg.MOVESECTION("Subs", Value("Moved")));
        QVERIFY(!reg.KEYEXIST("Subs"));
        QCOMPARE(texts(reg.GETSECTIONS("Moved")), (QStringList{"Deep", "Empty", "Hollow", "Other"}));
        // Subs received subkeys but no values, so Moved has just its "[]" line to drop, while A's
        // list loses that line and its two values. What remains must be equal after both moves.
        QCOMPARE(dump(HKEY_LOCAL_MACHINE, "SOFT\\Moved").mid(1), a.mid(3));
    }

    void deleteSection()
    {
        KIVREGISTRY reg{Value("SOFT")};
        buildSoft(reg);
        reg.WRITESTRING("Keep", "x", Value("1"));
        QVERIFY(reg.DELETESECTION("A"));
        QVERIFY(!reg.KEYEXIST("A"));
        // The neighbour Keep proves that the deletion stayed within A.
        QCOMPARE(texts(reg.GETSECTIONS()), QStringList{"Keep"});
        // Deleting a second time fails with "file not found"; a key that is already gone does not
        // count as a success.
        QVERIFY(!reg.DELETESECTION("A"));
        QCOMPARE(reg.LASTERROR(), int32_t(ERROR_FILE_NOT_FOUND));
        // The empty section is the object's own key.
        QVERIFY(reg.DELETESECTION(""));
        QVERIFY(!regtest::keyExists(HKEY_LOCAL_MACHINE, "SOFT"));
    }

    void wrongTargetClass()
    {
        KIVREGISTRY reg{Value("SOFT")};
        buildSoft(reg);
        // The file object needs no name and is never opened: it is merely an object of a class
        // that cannot be a target.
        KIVFILEBIN file;
        ErrorLog log;
        QVERIFY(!reg.COPYSECTION("A", obj(&file)));
        // An empty Value is neither a path nor an object, and is refused with the same class
        // error.
        QVERIFY(!reg.COPYENTRY("A", Value(), "Count"));
        // Exactly one error for each of the two calls; the log answers false, so both return and
        // the test goes on.
        QCOMPARE(log.codes, (QList<uint32_t>{platform::EG_WRONGCLASS, platform::EG_WRONGCLASS}));
        QVERIFY(!regtest::keyExists(HKEY_LOCAL_MACHINE, "SOFT\\A\\Count"));
    }

    void hiveFiles()
    {
        QTemporaryDir dir;
        const QString hive = dir.filePath("soft.hiv");
        // Both objects hold paths and may be made before their keys exist; buildSoft then fills
        // SOFT, and with it the A that reg stands for.
        KIVREGISTRY reg{Value("SOFT\\A")};
        KIVREGISTRY all{Value("SOFT")};
        buildSoft(all);
        const QStringList a = dump(HKEY_LOCAL_MACHINE, "SOFT\\A");
        QVERIFY(reg.SAVEKEY(hive));
        // Saving again replaces the file; the old one is not erased first.
        reg.WRITESTRING("", "Added", Value("later"));
        QVERIFY(reg.SAVEKEY(hive));

        KIVREGISTRY restored(Value("Restored"), Value(double(HKEY_CURRENT_USER)));
        // The key is made empty first, so whatever it holds after RESTOREKEY came out of the hive
        // file.
        restored._CLOSEKEY(restored._CREATEKEY(""));
        restored.setREADONLY(true); // the hive operations open with full access all the same
        QVERIFY(restored.RESTOREKEY(hive));
        QCOMPARE(restored.GETSTRING("", "Added").toText(), QString("later"));
        // The second save included the entry Added, so the dump has one line more than the one
        // taken before.
        QCOMPARE(dump(HKEY_CURRENT_USER, "Restored").size(), a.size() + 1);

        QVERIFY(!restored.RESTOREKEY(dir.filePath("missing.hiv")));
        QCOMPARE(restored.LASTERROR(), int32_t(ERROR_FILE_NOT_FOUND));
        KIVREGISTRY nowhere{Value("Nowhere")};
        QVERIFY(!nowhere.SAVEKEY(dir.filePath("n.hiv")));
        QCOMPARE(nowhere.LASTERROR(), int32_t(ERROR_FILE_NOT_FOUND));
        // The key to be saved is missing, and the failure must not leave an empty hive file
        // behind.
        QVERIFY(!QFile::exists(dir.filePath("n.hiv")));
    }

    // Without a backup name the key's present contents go to a temporary file of the
    // temporary folder, which is gone again afterwards.
    void replaceKey()
    {
        QTemporaryDir dir;
        QTemporaryDir temp;
        // The temporary folder is redirected to one of the test's own, so that whatever REPLACEKEY
        // leaves there can be listed. Both QTemporaryDir objects are made before the switch and
        // lie in the usual place.
        const QByteArray previousTmp = qgetenv("TMPDIR");
        qputenv("TMPDIR", temp.path().toLocal8Bit());
        KIVREGISTRY reg{Value("SOFT\\A")};
        KIVREGISTRY all{Value("SOFT")};
        buildSoft(all);
        all.WRITESTRING("New", "Fresh", Value("yes"));
        KIVREGISTRY newer{Value("SOFT\\New")};
        const QString hive = dir.filePath("new.hiv");
        QVERIFY(newer.SAVEKEY(hive));

        // The answer is kept and checked later: a failing QVERIFY would leave the function at
        // once, with TMPDIR still pointing to a folder about to be deleted.
        const bool replaced = reg.REPLACEKEY(hive);
        const QStringList left = QDir(temp.path()).entryList(QDir::Files | QDir::Hidden);
        qputenv("TMPDIR", previousTmp);
        QVERIFY(replaced);
        QCOMPARE(left, QStringList());
        // Closing the store makes the following reads open it again, so they see what was really
        // stored.
        closeRegistryStore();
        QCOMPARE(reg.GETSTRING("", "Fresh").toText(), QString("yes"));
        // Deep belonged to the old contents. Its absence shows that the key was replaced and not
        // merged with the hive.
        QVERIFY(!reg.KEYEXIST("Deep"));

        // With a backup name the old contents stay there.
        const QString backup = dir.filePath("old.hiv");
        QVERIFY(all.REPLACEKEY(hive, backup));
        QVERIFY(QFile::exists(backup));
        QVERIFY(!reg.REPLACEKEY(dir.filePath("missing.hiv")));
    }

    // A key's name may hold "/" (MIME types name keys so): every operation on a subtree
    // takes such a key as the one key it is, beside a key of the same spelling with "\\".
    void slashInKeyNames_data()
    {
        // Each operation runs as a row of its own, and so on a new store, as several of them
        // remove the keys the others need.
        QTest::addColumn<QString>("operation");
        for (const char *op : {"export", "delete", "copy", "copy subkeys", "move", "move subkeys", "save and restore"})
            QTest::newRow(op) << QString::fromLatin1(op);
    }
    void slashInKeyNames()
    {
        QFETCH(QString, operation);
        KIVREGISTRY reg{Value("SOFT")};
        // The first path has two keys, Types and "image/png"; the second has three, Types, image
        // and png. Code that read "/" as a separator would make them one.
        reg.WRITESTRING("Types\\image/png", "Extension", Value(".png"));
        reg.WRITESTRING("Types\\image\\png", "v", Value("other"));
        const QStringList before = dump(HKEY_LOCAL_MACHINE, "SOFT\\Types");
        // The list fixes the starting point: 1 is REG_SZ, 6f7468657200 is "other" with its NUL and
        // 2e706e6700 is ".png" with its NUL. Keys without values appear with their name alone.
        QCOMPARE(before, (QStringList{"[]", "[image]", "[image\\png]", "v=1:6f7468657200", "[image/png]",
                                      "Extension=1:2e706e6700"}));
        QTemporaryDir dir;
        if (operation == "export") {
            const QString file = dir.filePath("types.reg");
            QVERIFY(reg.EXPORTTOFILE("Types", Value(file)));
            QFile f(file);
            QVERIFY(f.open(QIODevice::ReadOnly));
            // Each key has its own key line and a blank line after its values, also Types and
            // image, which have none. The slash stays as it is in the last key line.
            QCOMPARE(f.readAll(), QByteArray("REGEDIT4\r\n\r\n"
                                             "[HKEY_LOCAL_MACHINE\\SOFT\\Types]\r\n\r\n"
                                             "[HKEY_LOCAL_MACHINE\\SOFT\\Types\\image]\r\n\r\n"
                                             "[HKEY_LOCAL_MACHINE\\SOFT\\Types\\image\\png]\r\n\"v\"=\"other\"\r\n\r\n"
                                             "[HKEY_LOCAL_MACHINE\\SOFT\\Types\\image/png]\r\n\"Extension\"=\".png\"\r\n\r\n"));
        } else if (operation == "delete") {
            QVERIFY(reg.DELETESECTION("Types"));
            QVERIFY(!reg.KEYEXIST("Types"));
        } else if (operation == "copy" || operation == "copy subkeys") {
            // Types has no values of its own, so COPYSECTION and COPYSECTIONS must give the same
            // result here.
            QVERIFY(operation == "copy" ? reg.COPYSECTION("Types", Value("Copy")) : reg.COPYSECTIONS("Types", Value("Copy")));
            QCOMPARE(dump(HKEY_LOCAL_MACHINE, "SOFT\\Copy"), before);
            QCOMPARE(dump(HKEY_LOCAL_MACHINE, "SOFT\\Types"), before);
        } else if (operation == "move") {
            QVERIFY(reg.MOVESECTION("Types", Value("Moved")));
            QCOMPARE(dump(HKEY_LOCAL_MACHINE, "SOFT\\Moved"), before);
            QVERIFY(!reg.KEYEXIST("Types"));
        } else if (operation == "move subkeys") {
            reg.MOVESECTIONS("Types", Value("Moved"));
            QCOMPARE(dump(HKEY_LOCAL_MACHINE, "SOFT\\Moved"), before);
            // Moving the subkeys leaves Types itself in place, now empty, whereas MOVESECTION
            // above removes it.
            QCOMPARE(dump(HKEY_LOCAL_MACHINE, "SOFT\\Types"), QStringList{"[]"});
        } else {
            KIVREGISTRY types{Value("SOFT\\Types")};
            QVERIFY(types.SAVEKEY(dir.filePath("types.hiv")));
            KIVREGISTRY restored{Value("SOFT\\Restored")};
            restored._CLOSEKEY(restored._CREATEKEY(""));
            QVERIFY(restored.RESTOREKEY(dir.filePath("types.hiv")));
            QCOMPARE(dump(HKEY_LOCAL_MACHINE, "SOFT\\Restored"), before);
        }
    }

    // A writer killed in the middle of a large copy leaves a store that is whole: the
    // source subtree as it was, every value copied so far equal to its source.
    void killedCopyLeavesStoreWhole()
    {
        KIVREGISTRY big(Value("Big"), Value(double(HKEY_CURRENT_USER)));
        // 30 keys with 20 values each give 600 values, spread by v % 3 over three subkeys: Value7
        // of Key4 goes to Key4\Sub1. Its text is "4-7-" twenty times over, so it tells which key
        // and value it belongs to.
        for (int k = 0; k < 30; ++k)
            for (int v = 0; v < 20; ++v)
                big.WRITESTRING(QStringLiteral("Key%1\\Sub%2").arg(k).arg(v % 3), QStringLiteral("Value%1").arg(v),
                                Value(QStringLiteral("%1-%2-").arg(k).arg(v).repeated(20)));
        const QStringList source = dump(HKEY_CURRENT_USER, "Big");
        // The parent lets go of the store before the child starts to write to it; its own next
        // access opens it again.
        closeRegistryStore();

        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QLatin1String(kChildRole), QStringLiteral("1"));
        child.setProcessEnvironment(env);
        // The child's error output goes straight to the test's, while its standard output stays
        // with QProcess, which must read the line "copying" from it.
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(), QStringList());
        QVERIFY(child.waitForStarted(30000));
        QVERIFY(child.waitForReadyRead(60000));
        QCOMPARE(child.readLine(), QByteArray("copying\n"));
        // Killed once the copy has written something (or it ran through: then it is
        // killed in a later round).
        KIVREGISTRY top(Value(""), Value(double(HKEY_CURRENT_USER)));
        // At most 600 rounds of 50 ms, about 30 seconds. If Key1 has not appeared by then the kill
        // comes anyway, and the check that something was copied decides.
        for (int wait = 0; wait < 600 && !top.KEYEXIST("Copy\\Key1"); ++wait)
            QTest::qWait(50);
        // On Unix this is SIGKILL, which the child cannot catch, so it has no chance to finish or
        // roll back its work.
        child.kill();
        QVERIFY(child.waitForFinished(30000));
        // A normal exit would mean that the child had run through all its copies and nothing was
        // interrupted.
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);
        closeRegistryStore();

        sqlite3 *db = nullptr;
        // Opened for writing although the test just reads: SQLite may have to roll back or replay
        // what the killed writer left, and that needs write access.
        const int opened = sqlite3_open_v2(registryStorePath().toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
        // Set up before the result is checked, because SQLite can hand out a handle even when
        // opening fails, and QCOMPARE would leave the function without closing it.
        const std::unique_ptr<sqlite3, int (*)(sqlite3 *)> closer(db, sqlite3_close);
        QCOMPARE(opened, SQLITE_OK);
        sqlite3_stmt *check = nullptr;
        const int prepared = sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &check, nullptr);
        // Declared after the closer and so destroyed before it: sqlite3_close refuses to close a
        // connection that still has an unfinished statement.
        const std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt *)> finalizer(check, sqlite3_finalize);
        QCOMPARE(prepared, SQLITE_OK);
        QCOMPARE(sqlite3_step(check), SQLITE_ROW);
        const QByteArray verdict(reinterpret_cast<const char *>(sqlite3_column_text(check, 0)));
        // SQLite answers with the single row "ok" when it finds no damage, and otherwise with
        // descriptions of what it found.
        QCOMPARE(verdict, QByteArray("ok"));

        QCOMPARE(dump(HKEY_CURRENT_USER, "Big"), source);
        const QStringList copied = dump(HKEY_CURRENT_USER, "Copy");
        QVERIFY(!copied.isEmpty());
        qInfo("copied %lld of %lld lines before the kill", qlonglong(copied.size()), qlonglong(source.size()));
        // A copy may be incomplete but not wrong. A half-written value would give a line the
        // source lacks, as would one stored under another value's name, since the text names its
        // key and number.
        for (const QString &line : copied)
            QVERIFY2(source.contains(line), qPrintable(line));
    }

private:
    // The class-check errors raised, answered "go on".
    struct ErrorLog
    {
        // Must stay declared before the hook, whose function writes into it. The hook holds this
        // object's address, so an ErrorLog has to stay where it was made, as a local variable of
        // the test.
        QList<uint32_t> codes;
        platform::ScopedHook<platform::ErrorBlock> hook{platform::errorBlockHook(), [this](platform::ERROR &e) {
                                                            codes << e.GENCODE;
                                                            return Value(false);
                                                        }};
    };
};

// Written out instead of using QtTest's macro, because the role has to be settled before any test
// runs. The application object comes first, as the test asks it for the program's path to start
// the child.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (qEnvironmentVariableIsSet(kChildRole))
        return runChild();
    TestKivRegistryTree test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_kivregistrytree.moc"
