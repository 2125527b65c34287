/*
 * Tries path lookup without regard to case, copying, renaming, erasing, whole-file writes, opens
 * that refuse links, and the splitting of file specs, on real files. init builds a small tree in a
 * temporary folder and makes its Data folder the default, so short names in the tests resolve
 * there; cleanup puts back the settings and the current folder. The helpers at, write, read and
 * entries go through Qt with exact names, so results are checked apart from the lookup under test.
 * FError holds the outcome of the last call and has to be read before the next one. Tests that
 * need root or ACLs skip themselves where these are lacking.
 */
#include "platform/db/DbFile.h"
#include "platform/runtime/Error.h"
#include "platform/runtime/FileSpec.h"
#include "platform/runtime/Files.h"
#include "platform/runtime/Settings.h"
#include "support_process.h"

#include <QtTest>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <grp.h>
#include <thread>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

using namespace platform;

namespace {

// An ACL as the kernel keeps it in an extended attribute: a version word, then a tag,
// permissions and id for each entry, in the order of their tags (little-endian).
struct AclEntry
{
    quint16 tag;
    // The bits of one octal mode digit: 4 read, 2 write, 1 execute.
    quint16 perm;
    quint32 id = 0xFFFFFFFF; // none: the owner's, the owning group's, the mask, others
};
// The kernel takes a list only with its entries in rising order of tag, and one with a kUser or
// kGroup entry must have a kMask too.
enum : quint16 { kUserObj = 0x01, kUser = 0x02, kGroupObj = 0x04, kGroup = 0x08, kMask = 0x10, kOther = 0x20 };
const char kAccessAcl[] = "system.posix_acl_access";
// Only a folder carries this one; files made in the folder afterwards take their access ACL from
// it.
const char kDefaultAcl[] = "system.posix_acl_default";

// Writes the entries just as given and in the order given, so the caller has to sort them. Five
// entries come to 4 + 5 * 8 = 44 bytes.
QByteArray aclBytes(std::initializer_list<AclEntry> entries)
{
    QByteArray bytes;
    // Takes the lowest byte first whatever the machine's own byte order: put(2, 4) appends 02 00
    // 00 00.
    const auto put = [&bytes](quint32 value, int size) {
        for (int i = 0; i < size; ++i)
            bytes.append(char((value >> (8 * i)) & 0xff));
    };
    put(2, 4);
    for (const AclEntry &e : entries) {
        put(e.tag, 2);
        put(e.perm, 2);
        put(e.id, 4);
    }
    return bytes;
}

// A file's access ACL as stored; empty when it has none.
QByteArray accessAcl(const QByteArray &path)
{
    char buf[1024];
    // The buffer has room for the header and 127 entries. Any failure reads as no ACL, so a test
    // must first make sure that the file system keeps ACLs at all.
    const ssize_t n = ::getxattr(path.constData(), kAccessAcl, buf, sizeof buf);
    return n < 0 ? QByteArray() : QByteArray(buf, int(n));
}

// The user and group a root test becomes to stand for an ordinary user.
constexpr uint kNobody = 65534;

} // namespace

// Each test gets a fresh folder holding:
//   Data/Layout.DBF  Data/assets/Rose.bmp  Data/twin.txt  Data/TWIN.txt  Search1/Extra.txt
class TestFiles : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> tmp_;
    // A copy of the settings from before the test, assigned back whole in cleanup so that no test
    // leaves its default folder or search path to the next.
    RuntimeSettings saved_;
    // The current folder belongs to the whole process, and one of the tests moves it.
    QString savedCwd_;

    QString root() const { return tmp_->path(); }
    // Joins names as they stand: no lookup by case and no turning of backslashes, so rel must be
    // spelled as on disk.
    QString at(const QString &rel) const { return root() + QLatin1Char('/') + rel; }

    // Makes the folders above the file as needed and replaces what it held. A failed check here
    // leaves only this helper; the calling test runs on, already marked as failed.
    void write(const QString &rel, const QByteArray &bytes)
    {
        QFile f(at(rel));
        QVERIFY(QDir().mkpath(QFileInfo(f).path()));
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(f.write(bytes), bytes.size());
    }
    // The marker text keeps a file that cannot be opened from passing for an empty one in a
    // comparison.
    QByteArray read(const QString &rel)
    {
        QFile f(at(rel));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    void setModified(const QString &rel, const QDateTime &t)
    {
        // Opened for reading and writing because QFile empties a file that is opened for writing
        // alone.
        QFile f(at(rel));
        QVERIFY(f.open(QIODevice::ReadWrite));
        QVERIFY(f.setFileTime(t, QFileDevice::FileModificationTime));
    }
    // Hidden entries are listed too, so a temporary file with a leading dot would show up. The
    // order is by character code, which puts capitals before small letters.
    QStringList entries(const QString &rel)
    {
        return QDir(at(rel)).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    }

private slots:
    // Runs before each row of a data table as well, so rows do not see each other's files. The
    // settings are saved before SetDefault and VOSetPath touch them.
    void init()
    {
        saved_ = runtime();
        savedCwd_ = QDir::currentPath();
        tmp_ = std::make_unique<QTemporaryDir>();
        QVERIFY(tmp_->isValid());
        write(QStringLiteral("Data/Layout.DBF"), "layout");
        write(QStringLiteral("Data/assets/Rose.bmp"), "rose");
        write(QStringLiteral("Data/twin.txt"), "lower");
        // Needs a file system that tells case apart; elsewhere this would overwrite twin.txt and
        // the tests of the twins would lose their meaning.
        write(QStringLiteral("Data/TWIN.txt"), "upper");
        write(QStringLiteral("Search1/Extra.txt"), "extra");
        SetDefault(at(QStringLiteral("Data")));
        VOSetPath(QString());
    }
    void cleanup()
    {
        runtime() = saved_;
        // The current folder moves back before the temporary one is deleted, so the process is not
        // left standing in a folder that is gone.
        QDir::setCurrent(savedCwd_);
        tmp_.reset();
    }

    // Inputs: '@' stands for the test folder. Expected: relative to the test folder.
    void resolve_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");
        QTest::newRow("other case, backslashes") << QStringLiteral("LAYOUT.dbf") << QStringLiteral("Data/Layout.DBF");
        QTest::newRow("nested, every component") << QStringLiteral("ASSETS\\rose.BMP") << QStringLiteral("Data/assets/Rose.bmp");
        QTest::newRow("absolute") << QStringLiteral("@/data/ASSETS/Rose.bmp") << QStringLiteral("Data/assets/Rose.bmp");
        // '@' becomes an absolute path with slashes, so this name mixes a drive letter, slashes
        // and backslashes.
        QTest::newRow("drive dropped") << QStringLiteral("C:@\\DATA\\layout.dbf") << QStringLiteral("Data/Layout.DBF");
        QTest::newRow("missing last keeps spelling") << QStringLiteral("assets\\New.DBF") << QStringLiteral("Data/assets/New.DBF");
        // Nothing can be looked up below a folder that is not there, so ROSE.bmp stays as typed
        // although assets holds a Rose.bmp.
        QTest::newRow("missing middle keeps spelling") << QStringLiteral("NoSuch\\ROSE.bmp") << QStringLiteral("Data/NoSuch/ROSE.bmp");
        QTest::newRow("exact case wins (lower)") << QStringLiteral("twin.txt") << QStringLiteral("Data/twin.txt");
        QTest::newRow("exact case wins (upper)") << QStringLiteral("TWIN.txt") << QStringLiteral("Data/TWIN.txt");
        QTest::newRow("dot and dotdot") << QStringLiteral(".\\assets\\..\\layout.dbf") << QStringLiteral("Data/Layout.DBF");
        // The missing folder and the .. after it have to cancel out by name; handed to the system
        // as it stands, the path would fail at nosuch.
        QTest::newRow("dotdot out of missing folder") << QStringLiteral("nosuch/../Assets/rose.bmp") << QStringLiteral("Data/assets/Rose.bmp");
        QTest::newRow("up from the default folder") << QStringLiteral("..\\search1\\EXTRA.TXT") << QStringLiteral("Search1/Extra.txt");
        QTest::newRow("folder keeps trailing slash") << QStringLiteral("ASSETS\\") << QStringLiteral("Data/assets/");
    }
    void resolve()
    {
        QFETCH(QString, name);
        QFETCH(QString, expected);
        QCOMPARE(resolvePath(name.replace(QLatin1Char('@'), root())), at(expected));
    }
    void resolveOtherCaseOfTwins()
    {
        // Neither twin has exactly this spelling, so either may be the answer, but the choice must
        // not change between calls.
        const QString got = resolvePath(QStringLiteral("Twin.TXT"));
        QVERIFY2(got == at(QStringLiteral("Data/twin.txt")) || got == at(QStringLiteral("Data/TWIN.txt")), qPrintable(got));
        QCOMPARE(resolvePath(QStringLiteral("Twin.TXT")), got); // same pick every time
    }
    void resolveWithoutDefaultUsesCurrentFolder()
    {
        SetDefault(QString());
        QVERIFY(QDir::setCurrent(at(QStringLiteral("Data/assets"))));
        QCOMPARE(resolvePath(QStringLiteral("ROSE.BMP")), at(QStringLiteral("Data/assets/Rose.bmp")));
    }

    void fileLooksInDefaultThenSearchPath()
    {
        QVERIFY(File(QStringLiteral("layout.dbf")));
        QVERIFY(!File(QStringLiteral("extra.txt")));
        // Entries are parted by semicolons. The first folder does not exist and must be passed
        // over; the second is found only if its backslash is turned and its case looked up.
        VOSetPath(at(QStringLiteral("nothere")) + QLatin1Char(';') + root() + QStringLiteral("\\SEARCH1"));
        QVERIFY(File(QStringLiteral("EXTRA.TXT")));
        QVERIFY(!File(QStringLiteral("assets\\extra.txt"))); // a name with a folder is not searched for
        QVERIFY(File(QStringLiteral("assets\\rose.bmp")));
        QVERIFY(!File(QStringLiteral("assets"))); // a folder is no file
        QVERIFY(!File(QString()));
    }

    void copyReplacesTargetAndKeepsTime()
    {
        write(QStringLiteral("Data/Target.txt"), QByteArray(100000, 'x')); // longer than the source
        // The explicit 13 keeps the NUL at index 8 in the data; a copy that took the content for
        // text would stop there.
        const QByteArray content = QByteArray("memorial\0card", 13).repeated(10000);
        write(QStringLiteral("Data/Source.dbt"), content);
        // A time long past cannot be mistaken for the moment of the copy, so the check below shows
        // that the source's time was carried over.
        const QDateTime when(QDate(2001, 2, 3), QTime(4, 5, 6));
        setModified(QStringLiteral("Data/Source.dbt"), when);

        QVERIFY(FCopy(QStringLiteral("SOURCE.DBT"), QStringLiteral("target.TXT")));
        QCOMPARE(FError(), 0);
        QCOMPARE(read(QStringLiteral("Data/Target.txt")), content);
        QCOMPARE(QFileInfo(at(QStringLiteral("Data/Target.txt"))).lastModified(), when);
        // The replaced file is still Target.txt, not the target.TXT asked for, and nothing was
        // left beside it.
        QCOMPARE(entries(QStringLiteral("Data")), (QStringList{"Layout.DBF", "Source.dbt", "TWIN.txt", "Target.txt", "assets", "twin.txt"}));

        QVERIFY(FCopy(QStringLiteral("source.dbt"), QStringLiteral("assets\\Copy.DBT"))); // new file: caller's spelling
        QCOMPARE(read(QStringLiteral("Data/assets/Copy.DBT")), content);
    }
    void copyFailures_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<int>("code");
        // 2 stands for something that is not there, be it the source or the target's folder, and 5
        // for a folder where a file is wanted.
        QTest::newRow("source missing") << QStringLiteral("nosuch.dbf") << QStringLiteral("x.dbf") << 2;
        QTest::newRow("target folder missing") << QStringLiteral("layout.dbf") << QStringLiteral("nosuch\\x.dbf") << 2;
        QTest::newRow("source is a folder") << QStringLiteral("assets") << QStringLiteral("x.dbf") << 5;
    }
    void copyFailures()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(int, code);
        const QStringList before = entries(QStringLiteral("Data"));
        QVERIFY(!FCopy(from, to));
        QCOMPARE(FError(), code);
        QCOMPARE(entries(QStringLiteral("Data")), before); // no temporary left behind
        // A success has to set the code back to 0 and not leave the failure's code standing.
        QVERIFY(FCopy(QStringLiteral("layout.dbf"), QStringLiteral("ok.dbf")));
        QCOMPARE(FError(), 0);
    }

    void renameAndErase()
    {
        // TWIN.TXT is the exact name of neither twin; the checks below count on TWIN.txt being the
        // one picked.
        QVERIFY(FRename(QStringLiteral("TWIN.TXT"), QStringLiteral("LAYOUT.dbf"))); // replaces the target
        QCOMPARE(FError(), 0);
        QCOMPARE(read(QStringLiteral("Data/Layout.DBF")), QByteArray("upper"));
        QVERIFY(!QFile::exists(at(QStringLiteral("Data/TWIN.txt"))));

        // Looked up without regard to case, the target is the source itself. The spelling on disk
        // must still change to the new one, where other replaced targets keep theirs.
        QVERIFY(FRename(QStringLiteral("assets\\rose.bmp"), QStringLiteral("Assets\\ROSE.BMP"))); // case only
        QCOMPARE(entries(QStringLiteral("Data/assets")), QStringList{QStringLiteral("ROSE.BMP")});

        QVERIFY(!FRename(QStringLiteral("nosuch"), QStringLiteral("other")));
        QCOMPARE(FError(), 2);

        QVERIFY(FErase(QStringLiteral("Layout.dbf")));
        QCOMPARE(FError(), 0);
        QVERIFY(!File(QStringLiteral("layout.dbf")));
        QVERIFY(!FErase(QStringLiteral("Layout.dbf")));
        QCOMPARE(FError(), 2);
        // A folder is refused with another code than a missing name, and is not removed.
        QVERIFY(!FErase(QStringLiteral("assets")));
        QCOMPARE(FError(), 5);
    }

    // A file written whole in place of another keeps who may read it; a new one is made
    // with the mode asked for, less the umask.
    void writeWholeKeepsModeAndOwners_data()
    {
        QTest::addColumn<bool>("exists");
        QTest::addColumn<uint>("mode");
        QTest::addColumn<bool>("otherOwner");
        QTest::addColumn<uint>("newFileMode");
        QTest::addColumn<uint>("expected");
        QTest::newRow("private") << true << 0600u << false << 0666u << 0600u;
        QTest::newRow("group reads") << true << 0640u << false << 0666u << 0640u;
        // The old file allows no writing to anyone, yet it must be replaced and end with 0444
        // again; the 0666 for new files plays no part where a file exists.
        QTest::newRow("read-only") << true << 0444u << false << 0666u << 0444u;
        QTest::newRow("runnable") << true << 0750u << false << 0666u << 0750u;
        QTest::newRow("another owner and group") << true << 0640u << true << 0666u << 0640u;
        // 0666 without the bits of the umask 022 gives 0644. In the next row 0600 has none of
        // those bits and stays as it is.
        QTest::newRow("new") << false << 0u << false << 0666u << 0644u;
        QTest::newRow("new, private") << false << 0u << false << 0600u << 0600u;
    }
    void writeWholeKeepsModeAndOwners()
    {
        QFETCH(bool, exists);
        QFETCH(uint, mode);
        QFETCH(bool, otherOwner);
        QFETCH(uint, newFileMode);
        QFETCH(uint, expected);
        const QByteArray path = QFile::encodeName(at(QStringLiteral("Data/kept.ini")));
        // Without another owner, the file should belong to the process itself before and after.
        uid_t uid = ::geteuid();
        gid_t gid = ::getegid();
        if (exists) {
            write(QStringLiteral("Data/kept.ini"), "old");
            // Set by chmod, since the mode a file is made with depends on the umask of whoever
            // runs the test.
            QCOMPARE(::chmod(path.constData(), mode_t(mode)), 0);
            if (otherOwner) {
                if (::geteuid() != 0)
                    QSKIP("only root can give a file to another user");
                // Neither number is root's 0, so a replacement left with the writer's owner or
                // group would show.
                uid = 1;
                gid = 20;
                QCOMPARE(::chown(path.constData(), uid, gid), 0);
            }
        }
        // A fixed umask makes the expected 0644 hold on any machine. The old one is put back
        // before the first check, because a failing check returns at once and would leave 022 to
        // the tests that follow.
        const mode_t mask = ::umask(022);
        const QByteArray text("new text");
        const bool written = FWriteWhole(at(QStringLiteral("Data/kept.ini")), {{text.constData(), size_t(text.size())}},
                                         newFileMode);
        ::umask(mask);
        QVERIFY(written);
        QCOMPARE(read(QStringLiteral("Data/kept.ini")), text);
        struct stat st {};
        QCOMPARE(::stat(path.constData(), &st), 0);
        // 07777 keeps the permissions with the set-ID and sticky bits and cuts off the file type.
        QCOMPARE(uint(st.st_mode & 07777), expected);
        QCOMPARE(st.st_uid, uid);
        QCOMPARE(st.st_gid, gid);
    }

    // A file written whole in place of another keeps its access ACL, and so who may read
    // and write it: the users and groups it names and its mask (the mode's group bits),
    // whatever a default ACL of the folder gives new files there. Needs a file system
    // with ACLs.
    void writeWholeKeepsTheAccessAcl_data()
    {
        QTest::addColumn<QByteArray>("acl"); // of the file replaced; empty: none
        QTest::addColumn<uint>("mode");
        QTest::addColumn<bool>("folderDefault");
        // User 1 may read and write although the owning group and others may do nothing, so a
        // replacement that kept only the mode would lose this right.
        const QByteArray namedUser =
            aclBytes({{kUserObj, 6}, {kUser, 6, 1}, {kGroupObj, 0}, {kMask, 6}, {kOther, 0}});
        const QByteArray namedGroup =
            aclBytes({{kUserObj, 6}, {kGroupObj, 4}, {kGroup, 4, 1}, {kMask, 4}, {kOther, 0}});
        QTest::newRow("private, a named user writes") << namedUser << 0600u << false;
        QTest::newRow("private, a named user writes; folder default") << namedUser << 0600u << true;
        QTest::newRow("a named group reads; folder default") << namedGroup << 0640u << true;
        QTest::newRow("none; folder default") << QByteArray() << 0640u << true;
    }
    void writeWholeKeepsTheAccessAcl()
    {
        QFETCH(QByteArray, acl);
        QFETCH(uint, mode);
        QFETCH(bool, folderDefault);
        const QByteArray path = QFile::encodeName(at(QStringLiteral("Data/shared.ini")));
        write(QStringLiteral("Data/shared.ini"), "old");
        // These three entries say no more than mode 0644 does. They serve to find out whether the
        // file system takes ACLs before the scene is built.
        const QByteArray probe = aclBytes({{kUserObj, 6}, {kGroupObj, 4}, {kOther, 4}});
        if (::setxattr(path.constData(), kAccessAcl, probe.constData(), size_t(probe.size()), 0) != 0) {
            // Only a lack of support skips the test; another error is a real failure and is
            // reported with its text.
            if (errno == EOPNOTSUPP)
                QSKIP("the test folder's file system keeps no ACLs");
            QFAIL(qPrintable(QString::fromLocal8Bit(strerror(errno))));
        }
        // The file itself was made before this, so the default reaches only files made from here
        // on, such as its replacement.
        if (folderDefault) {
            // Every file made in the folder, the temporary too, gets a group of its own.
            const QByteArray inherited = aclBytes({{kUserObj, 7}, {kGroupObj, 5}, {kGroup, 7, 2}, {kMask, 7}, {kOther, 0}});
            QCOMPARE(::setxattr(QFile::encodeName(at(QStringLiteral("Data"))).constData(), kDefaultAcl, inherited.constData(),
                                size_t(inherited.size()), 0),
                     0);
        }
        // Has to come before the ACL is set: on a file with an ACL, chmod writes the group digit
        // into the mask, and 0600 would take away what the named user was given.
        QCOMPARE(::chmod(path.constData(), mode_t(mode)), 0);
        if (acl.isEmpty())
            QVERIFY(::removexattr(path.constData(), kAccessAcl) == 0 || errno == ENODATA);
        else
            QCOMPARE(::setxattr(path.constData(), kAccessAcl, acl.constData(), size_t(acl.size()), 0), 0);
        // Taken only now because setting the ACL puts its mask into the mode's group bits: with
        // namedUser, 0600 has become 0660. This mode, not the row's, is the one to be kept.
        struct stat before {};
        QCOMPARE(::stat(path.constData(), &before), 0);
        const QByteArray kept = accessAcl(path);
        // Makes sure the scene is as the row wants it, so that two empty answers below cannot pass
        // for an ACL that was kept.
        QCOMPARE(kept.isEmpty(), acl.isEmpty());

        const QByteArray text("new text");
        QVERIFY(FWriteWhole(at(QStringLiteral("Data/shared.ini")), {{text.constData(), size_t(text.size())}}));
        QCOMPARE(read(QStringLiteral("Data/shared.ini")), text);
        struct stat after {};
        QCOMPARE(::stat(path.constData(), &after), 0);
        // Compared byte for byte: had the new file taken the folder's default, its entry for group
        // 2 would show here, and also in the row where the old file had no ACL.
        QCOMPARE(accessAcl(path), kept);
        QCOMPARE(uint(after.st_mode & 07777), uint(before.st_mode & 07777));
    }

    // Where the writer cannot give a replaced file back to its owner or group (another
    // user's file in a shared folder), the new file is the writer's, and the set-user-ID
    // and set-group-ID bits of the old one do not come onto it: they would lend the
    // writer's rights to whoever runs it. Root sets the scene and writes as an ordinary
    // user in another process.
    void writeWholeDropsSetIdBitsItCannotKeep_data()
    {
        QTest::addColumn<uint>("owner");
        QTest::addColumn<uint>("group");
        QTest::addColumn<uint>("mode");
        QTest::addColumn<uint>("expected");
        // Neither user 1 nor group 1 can be given back, so both set-ID bits fall from 06755 and
        // the rest, 0755, stays.
        QTest::newRow("another user's") << 1u << 1u << 06755u << 0755u;
        // The owner matches but the group is lost, so the set-group-ID bit falls. In the last row
        // both match, and 06755 comes through whole.
        QTest::newRow("the writer's, another group's") << kNobody << 1u << 02775u << 0775u;
        QTest::newRow("the writer's own") << kNobody << kNobody << 06755u << 06755u;
    }
    void writeWholeDropsSetIdBitsItCannotKeep()
    {
        QFETCH(uint, owner);
        QFETCH(uint, group);
        QFETCH(uint, mode);
        QFETCH(uint, expected);
        if (::geteuid() != 0)
            QSKIP("only root can give a file to another user");
        const QByteArray path = QFile::encodeName(at(QStringLiteral("Data/tool.ini")));
        write(QStringLiteral("Data/tool.ini"), "old");
        QCOMPARE(::chown(path.constData(), uid_t(owner), gid_t(group)), 0);
        // Follows chown because a change of owner clears the set-ID bits of a runnable file on
        // Linux.
        QCOMPARE(::chmod(path.constData(), mode_t(mode)), 0);
        // A temporary folder is open to its owner alone, here root. The writer must be able to
        // pass through it, and to make and replace files in Data, which is why that gets 0777.
        QCOMPARE(::chmod(QFile::encodeName(root()).constData(), 0755), 0);
        QCOMPARE(::chmod(QFile::encodeName(at(QStringLiteral("Data"))).constData(), 0777), 0);

        const QByteArray text("new text");
        const int code = inAnotherProcess([&] {
            // The user goes last, since without root's rights the groups could no longer be
            // changed. Dropping the extra groups keeps group 1 from being one the writer belongs
            // to. The result is 2 when this step fails, 1 when the write is refused and 0 when it
            // succeeds, so the causes can be told apart.
            if (::setgroups(0, nullptr) != 0 || ::setresgid(kNobody, kNobody, kNobody) != 0 ||
                ::setresuid(kNobody, kNobody, kNobody) != 0)
                return 2;
            return FWriteWhole(at(QStringLiteral("Data/tool.ini")), {{text.constData(), size_t(text.size())}}) ? 0 : 1;
        });
        QCOMPARE(code, 0);
        QCOMPARE(read(QStringLiteral("Data/tool.ini")), text);
        struct stat st {};
        QCOMPARE(::stat(path.constData(), &st), 0);
        // In each row the new file belongs to the writer, whoever owned the old one.
        QCOMPARE(uint(st.st_uid), kNobody);
        QCOMPARE(uint(st.st_gid), kNobody);
        QCOMPARE(uint(st.st_mode & 07777), expected);
    }

    // A link in a file's place, to an existing file or to none, is never written
    // through: the helper every write of a shared folder opens with, the runtime's copy
    // and rename, and the table layer's file opens all refuse it, and the file it points
    // at stays as it was (or is not made).
    void linksAreNotWrittenThrough_data()
    {
        QTest::addColumn<QString>("way");
        QTest::addColumn<bool>("dangling");
        // Each way runs twice, since a write through the link would change the victim in one case
        // and make it in the other.
        for (const char *way : {"open", "create", "truncate", "append", "copy onto", "rename onto", "rename from",
                                "table open", "table create", "table read"}) {
            QTest::addRow("%s, to a file", way) << QString::fromLatin1(way) << false;
            QTest::addRow("%s, dangling", way) << QString::fromLatin1(way) << true;
        }
    }

    void linksAreNotWrittenThrough()
    {
        QFETCH(QString, way);
        QFETCH(bool, dangling);
        // Kept in a folder of its own, so that listing Outside at the end shows anything made or
        // left there.
        const QString victim = at(QStringLiteral("Outside/victim"));
        QVERIFY(QDir().mkpath(at(QStringLiteral("Outside"))));
        if (!dangling)
            write(QStringLiteral("Outside/victim"), "precious");
        const QString link = at(QStringLiteral("Data/work.dbf"));
        QVERIFY(QFile::link(victim, link));

        bool refused = false;
        if (way == QLatin1String("table open") || way == QLatin1String("table create") || way == QLatin1String("table read")) {
            db::DbFile file;
            try {
                if (way == QLatin1String("table read")) {
                    file.open(link, db::DbFile::Access::ReadOnly); // reading may go through it
                    refused = dangling;
                } else {
                    file.open(link, db::DbFile::Access::ReadWrite,
                              way == QLatin1String("table create") ? db::DbFile::Create::Truncate : db::DbFile::Create::No);
                }
            } catch (const ERROR &e) {
                refused = true;
                if (way != QLatin1String("table read")) {
                    // The error names the link in its code and in its text, so the refusal cannot
                    // be taken for a missing file.
                    QCOMPARE(e.OSCODE, db::kOsSymbolicLink);
                    QVERIFY2(e.DESCRIPTION.contains(QLatin1String("symbolic link")), qPrintable(e.DESCRIPTION));
                }
            }
            QVERIFY(way == QLatin1String("table read") ? refused == dangling : refused);
        } else if (way == QLatin1String("copy onto")) {
            QVERIFY(!FCopy(QStringLiteral("layout.dbf"), QStringLiteral("work.dbf")));
            QCOMPARE(FError(), int(db::kOsSymbolicLink));
        } else if (way == QLatin1String("rename onto")) {
            QVERIFY(!FRename(QStringLiteral("layout.dbf"), QStringLiteral("work.dbf")));
            QCOMPARE(FError(), int(db::kOsSymbolicLink));
            // A refused rename must leave the source where it was.
            QVERIFY(QFile::exists(at(QStringLiteral("Data/Layout.DBF"))));
        } else if (way == QLatin1String("rename from")) {
            // Here the link is the source. It is refused as well, and the file that would have
            // been replaced keeps its content.
            QVERIFY(!FRename(QStringLiteral("work.dbf"), QStringLiteral("layout.dbf")));
            QCOMPARE(FError(), int(db::kOsSymbolicLink));
            QCOMPARE(read(QStringLiteral("Data/Layout.DBF")), QByteArray("layout"));
        } else if (way == QLatin1String("append")) {
            QFile f(link);
            QVERIFY(!openAppendNoLink(f));
            QCOMPARE(errno, ELOOP);
        } else {
            // The three sets differ in what a write through the link would do: change the victim,
            // make it anew, or empty it.
            const int flags = way == QLatin1String("open")     ? O_WRONLY
                              : way == QLatin1String("create") ? O_WRONLY | O_CREAT | O_EXCL
                                                               : O_WRONLY | O_CREAT | O_TRUNC;
            const int fd = openForWriteNoLink(link, flags);
            // Copied at once, as the checks that follow may make calls of their own that change
            // errno.
            const int err = errno;
            QCOMPARE(fd, -1);
            // The same code is expected for all three, although a plain open with O_CREAT and
            // O_EXCL reports a link as EEXIST.
            QCOMPARE(err, ELOOP);
        }
        // The link has to survive too; putting a regular file in its place would leave the victim
        // alone and still be wrong.
        QVERIFY(QFileInfo(link).isSymLink());
        if (dangling)
            QVERIFY(!QFileInfo::exists(victim));
        else
            QCOMPARE(read(QStringLiteral("Outside/victim")), QByteArray("precious"));
        QCOMPARE(entries(QStringLiteral("Outside")), dangling ? QStringList() : QStringList{QStringLiteral("victim")});
    }

    // A pipe or a folder in a file's place is refused at once (an open of a pipe for
    // writing would wait for a reader for ever); a regular file opens, and appends keep
    // what it held.
    void writeOpensTakeRegularFilesOnly()
    {
        const QString pipe = at(QStringLiteral("Data/pipe.dbf"));
        QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0644), 0);
        QCOMPARE(openForWriteNoLink(pipe, O_WRONLY), -1);
        QVERIFY(errno == ENXIO || errno == EINVAL); // no reader; else not a regular file
        QCOMPARE(openForWriteNoLink(at(QStringLiteral("Data/assets")), O_WRONLY), -1);
        QCOMPARE(errno, EISDIR);

        // O_APPEND puts the plus sign after the six letters already there; the log below then adds
        // its mark after that, which gives layout+!.
        const int fd = openForWriteNoLink(at(QStringLiteral("Data/Layout.DBF")), O_WRONLY | O_APPEND);
        QVERIFY(fd >= 0);
        QCOMPARE(::write(fd, "+", 1), ssize_t(1));
        ::close(fd);
        QFile log(at(QStringLiteral("Data/Layout.DBF")));
        // Starts as true so that the false checked below must have been set by the call; for the
        // new file it is the other way round.
        bool made = true;
        QVERIFY(openAppendNoLink(log, &made));
        QVERIFY(!made);
        log.write("!");
        // Closed before the content is read back, since QFile may still hold the byte in its
        // buffer.
        log.close();
        QCOMPARE(read(QStringLiteral("Data/Layout.DBF")), QByteArray("layout+!"));
        QFile fresh(at(QStringLiteral("Data/new.log")));
        QVERIFY(openAppendNoLink(fresh, &made));
        QVERIFY(made);
    }

    // Whole reads and writes: short only where the file ends, the offset forms leave the
    // descriptor's position alone, a failure comes back as its errno, and a pipe's pieces
    // are gathered into one read up to its end.
    void wholeReadsAndWrites()
    {
        write(QStringLiteral("Data/whole.bin"), "0123456789");
        const int fd = ::open(QFile::encodeName(at(QStringLiteral("Data/whole.bin"))).constData(), O_RDWR | O_CLOEXEC);
        QVERIFY(fd >= 0);
        const auto closeFile = qScopeGuard([fd] { ::close(fd); });
        // Starting away from 0 shows that the forms without an offset begin where the descriptor
        // stands.
        QCOMPARE(::lseek(fd, 2, SEEK_SET), off_t(2));
        char buf[16] = {};
        // The rows share one descriptor and one file and must run in this order. From position 2,
        // four bytes lead to 6; a request for 16 gets the last four and leads to 10; the two calls
        // with an offset leave it at 10; writing two more bytes leads to 12. Failures move
        // nothing.
        const struct
        {
            const char *what;
            std::function<Transferred()> call;
            std::size_t bytes;
            const char *read; // what lands in buf; null for a write
            int error;
            off_t position; // the descriptor's, afterwards
        } cases[] = {
            {"read at the position", [&] { return readFully(fd, buf, 4); }, 4, "2345", 0, 6},
            {"read past the end", [&] { return readFully(fd, buf, sizeof buf); }, 4, "6789", 0, 10},
            {"read at an offset", [&] { return readFully(fd, buf, sizeof buf, 7); }, 3, "789", 0, 10},
            {"write at an offset", [&] { return writeFully(fd, "ab", 2, 1); }, 2, nullptr, 0, 10},
            {"write at the position", [&] { return writeFully(fd, "cd", 2); }, 2, nullptr, 0, 12},
            {"read of no descriptor", [&] { return readFully(-1, buf, 1); }, 0, "", EBADF, 12},
            {"write of no descriptor", [&] { return writeFully(-1, "x", 1, 0); }, 0, nullptr, EBADF, 12},
        };
        for (const auto &c : cases) {
            const Transferred t = c.call();
            QVERIFY2(t.bytes == c.bytes && t.error == c.error, c.what);
            if (c.read)
                QVERIFY2(QByteArray(buf, qsizetype(t.bytes)) == c.read, c.what);
            // Seeking by 0 from the current position only reports it.
            QVERIFY2(::lseek(fd, 0, SEEK_CUR) == c.position, c.what);
        }
        // ab went over the 1 and 2 at offset 1, and cd was added at position 10, where the reads
        // had stopped.
        QCOMPARE(read(QStringLiteral("Data/whole.bin")), QByteArray("0ab3456789cd"));

        // On Linux, writes to this device fail for lack of space. Where it cannot be opened, this
        // part is left out.
        const int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
        if (full >= 0) {
            const Transferred t = writeFully(full, "x", 1);
            ::close(full);
            QCOMPARE(t.error, ENOSPC);
            QCOMPARE(t.bytes, std::size_t(0));
        }

        // Each piece goes in only once the one before has been read, so every read
        // call takes one piece; the writer gives up when the reader has returned.
        int ends[2];
        QCOMPARE(::pipe2(ends, O_CLOEXEC), 0);
        // Tells the writer that the read is over, so that it does not wait for ever on a piece
        // nobody will take.
        std::atomic<bool> returned{false};
        // Sends up to four pieces and waits after each until the pipe is empty. Closing its end is
        // what gives the reader the end of the data.
        std::thread writer([out = ends[1], &returned] {
            for (int i = 0; i < 4 && !returned; ++i) {
                writeFully(out, "piece", 5);
                int unread = 1;
                while (!returned && ::ioctl(out, FIONREAD, &unread) == 0 && unread > 0)
                    std::this_thread::yield();
            }
            ::close(out);
        });
        // With 32 bytes of room for 4 * 5 = 20, the read cannot stop because the buffer is full;
        // only the end of the pipe may end it. A read that stopped at its first short piece would
        // return 5.
        char gathered[32];
        const Transferred t = readFully(ends[0], gathered, sizeof gathered);
        // Set before join, or a read that came back early would leave both threads waiting. The
        // reading end is closed only after the join, so the writer does not write into a pipe
        // without a reader.
        returned = true;
        writer.join();
        ::close(ends[0]);
        QCOMPARE(t.error, 0);
        QCOMPARE(QByteArray(gathered, qsizetype(t.bytes)), QByteArray("piece").repeated(4));
    }

    void fileSpecSplits_data()
    {
        QTest::addColumn<QString>("spec");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("ext");
        // The drive goes and backslashes turn, but the case stays as typed. The path keeps its
        // last slash and the extension its dot, so the three parts put together give the name
        // again.
        QTest::newRow("windows path") << QStringLiteral("C:\\data\\LAYOUT.DBF") << QStringLiteral("/data/") << QStringLiteral("LAYOUT") << QStringLiteral(".DBF");
        QTest::newRow("relative") << QStringLiteral("assets\\Rose.bmp") << QStringLiteral("assets/") << QStringLiteral("Rose") << QStringLiteral(".bmp");
        QTest::newRow("name only") << QStringLiteral("Prname.ntx") << QString() << QStringLiteral("Prname") << QStringLiteral(".ntx");
        QTest::newRow("folder only") << QStringLiteral("/data/") << QStringLiteral("/data/") << QString() << QString();
        QTest::newRow("windows folder only") << QStringLiteral("C:\\data\\") << QStringLiteral("/data/") << QString() << QString();
        QTest::newRow("last dot splits") << QStringLiteral("a.tar.gz") << QString() << QStringLiteral("a.tar") << QStringLiteral(".gz");
        QTest::newRow("dot in folder only") << QStringLiteral("v1.2\\readme") << QStringLiteral("v1.2/") << QStringLiteral("readme") << QString();
        // Split at its last dot, .. would give a name and an extension; it counts as a folder
        // instead and gets a slash.
        QTest::newRow("dotdot is a folder") << QStringLiteral("data\\..") << QStringLiteral("data/../") << QString() << QString();
        QTest::newRow("empty") << QString() << QString() << QString() << QString();
    }
    void fileSpecSplits()
    {
        QFETCH(QString, spec);
        QFETCH(QString, path);
        QFETCH(QString, name);
        QFETCH(QString, ext);
        const FILESPEC fs(spec);
        // Holds for each row, also for those that begin with C:.
        QCOMPARE(fs.DRIVE(), QString());
        QCOMPARE(fs.PATH(), path);
        QCOMPARE(fs.FILENAME(), name);
        QCOMPARE(fs.EXTENSION(), ext);
    }
    void fileSpecSetters()
    {
        FILESPEC fs(QStringLiteral("layout.dbf"));
        // FULLPATH looks the name up in the default folder and gives the spelling on disk, while
        // the single parts keep the caller's.
        QCOMPARE(fs.FULLPATH(), at(QStringLiteral("Data/Layout.DBF")));
        // Setting a drive has no effect that can be read back.
        fs.DRIVE(QStringLiteral("D:"));
        QCOMPARE(fs.DRIVE(), QString());
        fs.PATH(QStringLiteral("ASSETS"));
        fs.FILENAME(QStringLiteral("rose"));
        fs.EXTENSION(QStringLiteral("bmp"));
        // The setters add what is missing: ASSETS was given without its slash and bmp without its
        // dot.
        QCOMPARE(fs.PATH(), QStringLiteral("ASSETS/"));
        QCOMPARE(fs.EXTENSION(), QStringLiteral(".bmp"));
        QCOMPARE(fs.FULLPATH(), at(QStringLiteral("Data/assets/Rose.bmp")));
        // Replaces path, name and extension in one go, so nothing of ASSETS, rose or .bmp may
        // remain.
        fs.FULLPATH(root() + QStringLiteral("\\search1\\extra.TXT"));
        QCOMPARE(fs.PATH(), root() + QStringLiteral("/search1/"));
        QCOMPARE(fs.FILENAME(), QStringLiteral("extra"));
        QCOMPARE(fs.EXTENSION(), QStringLiteral(".TXT"));
        QCOMPARE(fs.FULLPATH(), at(QStringLiteral("Search1/Extra.txt")));
    }
    void fileSpecFindAndTimes()
    {
        setModified(QStringLiteral("Data/Layout.DBF"), QDateTime(QDate(2023, 11, 5), QTime(17, 4, 9)));
        const FILESPEC fs(QStringLiteral("LAYOUT.dbf"));
        QVERIFY(fs.FIND());
        QCOMPARE(fs.DATECHANGED(), QDate(2023, 11, 5));
        QCOMPARE(fs.TIMECHANGED(), QStringLiteral("17:04:09"));

        // A name that is not there and one that is only a folder count alike as not found, and
        // give a null date and an empty time.
        for (const QString &missing : {QStringLiteral("nosuch.dbf"), QStringLiteral("assets\\")}) {
            const FILESPEC none(missing);
            QVERIFY(!none.FIND());
            QVERIFY(none.DATECHANGED().isNull());
            QCOMPARE(none.TIMECHANGED(), QString());
        }

        // The copy is called Layout.DBF as on disk, not LAYOUT.dbf as the spec was written.
        QVERIFY(fs.COPY(QStringLiteral("ASSETS"))); // into a folder, under its own name
        QCOMPARE(read(QStringLiteral("Data/assets/Layout.DBF")), QByteArray("layout"));
        // The copy carries the time set on the source above, not the time at which it was made.
        QCOMPARE(FILESPEC(QStringLiteral("assets\\layout.dbf")).TIMECHANGED(), QStringLiteral("17:04:09"));
        QVERIFY(!FILESPEC(QStringLiteral("nosuch.dbf")).COPY(QStringLiteral("x.dbf")));
        QCOMPARE(FError(), 2);
    }
};

QTEST_GUILESS_MAIN(TestFiles)
#include "test_files.moc"
