// The rename dialog of the image library: real files in a folder of the test's own,
// the dialog worked as the user works it, and every name that must not get through.
#include "platform/gui/ModalDialog.h"
#include "support_dialogs.h"
#include "support_images.h"
#include "support_seams.h"

#include "images/DlgImages.h"
#include "images/DlgRename.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include <cerrno>

using namespace testsupport;
using images::DLGRENAME;

namespace {

const QString kCaption = QStringLiteral("Error renaming file");
const QString kText = QStringLiteral("Invalid or duplicate file name.");

// The folder of pictures every test renames in: Rose.bmp, Dove.bmp, Lily.JPG, and a
// folder beside it that a name must not reach.
struct Pictures
{
    DataFolder data;
    QString folder;
    Pictures()
    {
        folder = data.sub(QStringLiteral("assets"));
        writeFile(folder + QStringLiteral("Rose.bmp"), encodedByQt(pattern(6, 5, 24), "BMP"));
        writeFile(folder + QStringLiteral("Dove.bmp"), encodedByQt(pattern(5, 4, 8), "BMP"));
        writeFile(folder + QStringLiteral("Lily.JPG"), encodedByQt(pattern(8, 8, 24), "JPG"));
        data.sub(QStringLiteral("other"));
    }
    QStringList files() const { return QDir(folder).entryList(QDir::Files, QDir::Name); }
    QByteArray bytes(const QString &name) const
    {
        QFile f(folder + name);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

// Runs the dialog for the file, types the name and presses "&Rename"; the result.
int renameTo(const QString &path, const QString &typed, QString *newName = nullptr)
{
    const platform::ScopedHook driver(platform::gui::dialogDriverHook(), [&](QDialog &d) {
        auto &dialog = static_cast<DLGRENAME &>(d);
        dialog.SINGLELINEEDIT1->setText(typed);
        dialog.PUSHBUTTON1->click();
    });
    DLGRENAME dialog(nullptr, platform::FILESPEC(path));
    const int result = platform::gui::runModal(dialog);
    if (newName)
        *newName = dialog.CNEWNAME;
    return result;
}

} // namespace

class TestDlgRename : public QObject
{
    Q_OBJECT

private slots:
    void showsNameAndExtension()
    {
        Pictures p;
        DLGRENAME dialog(nullptr, platform::FILESPEC(p.folder + QStringLiteral("Lily.JPG")));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Rename file"));
        QCOMPARE(dialog.SINGLELINEEDIT1->text(), QStringLiteral("Lily.JPG"));
        QCOMPARE(dialog.FIXEDTEXT1->text(), QStringLiteral("New name"));
        QCOMPARE(dialog.PUSHBUTTON1->text(), QStringLiteral("&Rename"));
        QCOMPARE(dialog.PUSHBUTTON2->text(), QStringLiteral("&Cancel"));
        QVERIFY(dialog.PUSHBUTTON1->isDefault());
        QVERIFY(dialog.isModal());
        textsFit(dialog);
    }

    // What a typed name does to the folder: renamed within it, as typed (trimmed), or
    // refused with the one warning and every file as it was.
    void renaming_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("newName"); // CNEWNAME
        QTest::addColumn<QStringList>("after");
        const QStringList untouched{"Dove.bmp", "Lily.JPG", "Rose.bmp"};
        QTest::newRow("new name") << "Briar.bmp" << 1 << "Briar.bmp" << QStringList{"Briar.bmp", "Dove.bmp", "Lily.JPG"};
        QTest::newRow("blanks around") << "  Briar.bmp " << 1 << "Briar.bmp" << QStringList{"Briar.bmp", "Dove.bmp", "Lily.JPG"};
        QTest::newRow("no extension") << "Briar" << 1 << "Briar" << QStringList{"Briar", "Dove.bmp", "Lily.JPG"};
        QTest::newRow("letter case only") << "ROSE.BMP" << 1 << "ROSE.BMP" << QStringList{"Dove.bmp", "Lily.JPG", "ROSE.BMP"};
        QTest::newRow("same name") << "Rose.bmp" << 1 << "Rose.bmp" << untouched;
        QTest::newRow("another file's name") << "Dove.bmp" << 0 << "Dove.bmp" << untouched;
        QTest::newRow("another file's name, other case") << "dove.BMP" << 0 << "dove.BMP" << untouched;
        QTest::newRow("into the parent") << "../Rose.bmp" << 0 << "../Rose.bmp" << untouched;
        QTest::newRow("into a folder") << "../other/Rose.bmp" << 0 << "../other/Rose.bmp" << untouched;
        QTest::newRow("backslash") << "..\\Rose.bmp" << 0 << "..\\Rose.bmp" << untouched;
        QTest::newRow("NUL") << QStringLiteral("Ro%1se.bmp").arg(QChar(0)) << 0 << QStringLiteral("Ro%1se.bmp").arg(QChar(0))
                             << untouched;
        QTest::newRow("parent") << ".." << 0 << ".." << untouched;
        QTest::newRow("folder itself") << "." << 0 << "." << untouched;
        QTest::newRow("empty") << "   " << 0 << "" << untouched;
    }
    void renaming()
    {
        QFETCH(QString, typed);
        QFETCH(int, result);
        QFETCH(QString, newName);
        QFETCH(QStringList, after);
        Pictures p;
        const QByteArray rose = p.bytes(QStringLiteral("Rose.bmp"));
        const QStringList outside = QDir(p.data.folder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        BoxScript boxes;
        QString got;
        QCOMPARE(renameTo(p.folder + QStringLiteral("Rose.bmp"), typed, &got), result);
        QCOMPARE(got, newName);
        QCOMPARE(p.files(), after);
        QCOMPARE(QDir(p.data.folder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), outside);
        QVERIFY(QDir(p.data.folder() + QStringLiteral("other")).isEmpty());
        if (result == 1) {
            QVERIFY(boxes.boxes.empty());
            QCOMPARE(p.bytes(after.contains(newName) ? newName : QStringLiteral("Rose.bmp")), rose);
        } else {
            // Refused: one warning, and the dialog stays open for another try.
            QCOMPARE(boxes.captions(), QStringList{kCaption});
            QCOMPARE(boxes.texts(kCaption), QStringList{kText});
            QVERIFY(boxes.boxes.front().warning);
            QCOMPARE(p.bytes(QStringLiteral("Rose.bmp")), rose);
        }
    }

    // A refused name leaves the dialog open with the text typed; a second name then goes.
    void secondTryAfterRefusal()
    {
        Pictures p;
        BoxScript boxes;
        int result = -2;
        const platform::ScopedHook driver(platform::gui::dialogDriverHook(), [&](QDialog &d) {
            auto &dialog = static_cast<DLGRENAME &>(d);
            dialog.SINGLELINEEDIT1->setText(QStringLiteral("Dove.bmp"));
            dialog.PUSHBUTTON1->click();
            QCOMPARE(dialog.result(), 0);
            QCOMPARE(dialog.SINGLELINEEDIT1->text(), QStringLiteral("Dove.bmp"));
            dialog.SINGLELINEEDIT1->setText(QStringLiteral("Wren.bmp"));
            dialog.PUSHBUTTON1->click();
        });
        DLGRENAME dialog(nullptr, platform::FILESPEC(p.folder + QStringLiteral("Rose.bmp")));
        result = platform::gui::runModal(dialog);
        QCOMPARE(result, 1);
        QCOMPARE(dialog.CNEWNAME, QStringLiteral("Wren.bmp"));
        QCOMPARE(boxes.count(kCaption), 1);
        QCOMPARE(p.files(), (QStringList{"Dove.bmp", "Lily.JPG", "Wren.bmp"}));
    }

    // The file went away (another program) while the dialog was open; and a dialog made
    // without any file. Neither renames anything, both say so.
    void nothingToRename()
    {
        Pictures p;
        BoxScript boxes;
        QVERIFY(QFile::remove(p.folder + QStringLiteral("Rose.bmp")));
        QCOMPARE(renameTo(p.folder + QStringLiteral("Rose.bmp"), QStringLiteral("Briar.bmp")), 0);
        const platform::ScopedHook driver(platform::gui::dialogDriverHook(), [](QDialog &d) {
            auto &dialog = static_cast<DLGRENAME &>(d);
            QCOMPARE(dialog.SINGLELINEEDIT1->text(), QString());
            dialog.SINGLELINEEDIT1->setText(QStringLiteral("Briar.bmp"));
            dialog.PUSHBUTTON1->click();
        });
        DLGRENAME none(nullptr, std::nullopt);
        QCOMPARE(platform::gui::runModal(none), 0);
        QCOMPARE(boxes.texts(kCaption), (QStringList{kText, kText}));
        QCOMPARE(p.files(), (QStringList{"Dove.bmp", "Lily.JPG"}));
    }

    // Cancel, Escape and the keyboard's Enter, in a real modal loop.
    void keysAndCancel()
    {
        Pictures p;
        BoxScript boxes;
        {
            DLGRENAME dialog(nullptr, platform::FILESPEC(p.folder + QStringLiteral("Rose.bmp")));
            QCOMPARE(runModal(dialog, [&] { dialog.PUSHBUTTON2->click(); }), 0);
        }
        {
            DLGRENAME dialog(nullptr, platform::FILESPEC(p.folder + QStringLiteral("Rose.bmp")));
            QCOMPARE(runModal(dialog, [&] { QTest::keyClick(&dialog, Qt::Key_Escape); }), 0);
        }
        QCOMPARE(p.files(), (QStringList{"Dove.bmp", "Lily.JPG", "Rose.bmp"}));
        DLGRENAME dialog(nullptr, platform::FILESPEC(p.folder + QStringLiteral("Rose.bmp")));
        QCOMPARE(runModal(dialog,
                          [&] {
                              QCOMPARE(QApplication::focusWidget(), dialog.SINGLELINEEDIT1);
                              QTest::keyClicks(dialog.SINGLELINEEDIT1, QStringLiteral("Briar.bmp"));
                              QTest::keyClick(dialog.SINGLELINEEDIT1, Qt::Key_Return);
                          }),
                 1);
        QCOMPARE(p.files(), (QStringList{"Briar.bmp", "Dove.bmp", "Lily.JPG"}));
        QVERIFY(boxes.boxes.empty());
    }

    // The rename never takes another file's place, also one that appeared after the
    // checks, and renames a link as itself.
    void renameNeverReplaces()
    {
        Pictures p;
        const QString rose = p.folder + QStringLiteral("Rose.bmp"), dove = p.folder + QStringLiteral("Dove.bmp");
        const QByteArray roseBytes = p.bytes(QStringLiteral("Rose.bmp")), doveBytes = p.bytes(QStringLiteral("Dove.bmp"));
        errno = 0;
        QVERIFY(!images::renameNoReplace(rose, dove));
        QCOMPARE(errno, EEXIST);
        QCOMPARE(p.bytes(QStringLiteral("Rose.bmp")), roseBytes);
        QCOMPARE(p.bytes(QStringLiteral("Dove.bmp")), doveBytes);

        const QString outside = p.data.path(QStringLiteral("outside.bmp"));
        writeFile(outside, "outside");
        QVERIFY(QFile::link(outside, p.folder + QStringLiteral("link.bmp")));
        QVERIFY(images::renameNoReplace(p.folder + QStringLiteral("link.bmp"), p.folder + QStringLiteral("moved.bmp")));
        QVERIFY(QFileInfo(p.folder + QStringLiteral("moved.bmp")).isSymLink());
        QVERIFY(QFileInfo::exists(outside));
    }

    void plainFileNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("plain");
        QTest::newRow("name") << "a.bmp" << true;
        QTest::newRow("dots inside") << "a..b" << true;
        QTest::newRow("starts with dot") << ".a" << true;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("dot") << "." << false;
        QTest::newRow("dot dot") << ".." << false;
        QTest::newRow("slash") << "a/b" << false;
        QTest::newRow("backslash") << "a\\b" << false;
        QTest::newRow("NUL") << QStringLiteral("a%1b").arg(QChar(0)) << false;
    }
    void plainFileNames()
    {
        QFETCH(QString, name);
        QFETCH(bool, plain);
        QCOMPARE(images::isPlainFileName(name), plain);
    }
};

QTEST_MAIN(TestDlgRename)
#include "test_dlgrename.moc"
