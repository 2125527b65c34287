// The save question, the picture-file chooser and the numbered edit-field lookup.
#include "objects/ObjectDialogs.h"

#include "platform/runtime/MessageBox.h"

#include "support_images.h"

#include <QLineEdit>
#include <QTemporaryDir>
#include <QWidget>
#include <QtTest>

using namespace objects;

// Checks three dialog helpers, with hooks standing in for the user. A test that expects a question
// installs a ScopedHook whose lambda records the request and returns a prepared reply; it then
// checks both the helper's result and the recorded request. The lookup test needs no hook, only
// line edits it names itself. Each test builds its own widgets and hooks, so the order of the
// tests doesn't matter.
class TestTextDialogs : public QObject
{
    Q_OBJECT

private slots:
    void saveQuestion_data()
    {
        QTest::addColumn<int>("reply");
        QTest::addColumn<bool>("save");
        QTest::newRow("yes") << int(platform::BOXREPLYYES) << true;
        QTest::newRow("no") << int(platform::BOXREPLYNO) << false;
        // Closing the box must count as No: only Yes may save.
        QTest::newRow("closed") << int(platform::BOXREPLYCANCEL) << false;
    }
    void saveQuestion()
    {
        QFETCH(int, reply);
        QFETCH(bool, save);
        QList<platform::MessageBoxRequest> asked;
        // The lambda holds references to asked and reply, so both are declared first and outlive
        // the hook.
        const platform::ScopedHook answer(platform::messageBoxHook(), [&](const platform::MessageBoxRequest &r) {
            asked << r;
            return reply;
        });
        QWidget owner;
        QCOMPARE(SAVEIT(&owner), save);
        // A mismatch leaves the test here, so asked[0] below is never read from an empty list.
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked[0].owner, &owner);
        QCOMPARE(asked[0].caption, QStringLiteral("Changes have been made."));
        QCOMPARE(asked[0].text, QStringLiteral("Save those changes?"));
        QCOMPARE(asked[0].type, uint32_t(platform::MB_YESNO | platform::MB_ICONQUESTION)); // no Cancel button
        QVERIFY(!asked[0].warning);
    }

    void pictureChooser()
    {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        // Declared after folder, so it is destroyed before the temporary directory is removed.
        testsupport::DefaultFolder here(folder.path());
        QList<OpenFileRequest> asked;
        // No such file is created; the chosen path must come back unchanged all the same.
        QString answer = folder.filePath(QStringLiteral("ROSE.JPG"));
        const platform::ScopedHook choose(openFileHook(), [&](const OpenFileRequest &r) {
            asked << r;
            return answer;
        });
        QWidget owner;
        QCOMPARE(GETIMAGEFILE(&owner), answer);
        // The hook captured answer by reference, so its next reply is empty.
        answer.clear();
        QCOMPARE(GETIMAGEFILE(&owner), QString()); // cancelled

        const OpenFileRequest &r = asked.first();
        QCOMPARE(r.owner, &owner);
        QCOMPARE(r.fileName, QStringLiteral("*.bmp;*.jpg;*.pcx;*.tif"));
        // Compared as directories, so a different spelling of the same path still matches.
        QCOMPARE(QDir(r.folder), QDir(folder.path()));
        QCOMPARE(r.selectedFilter, 0);
        QStringList filters;
        // Joining description and patterns lets one comparison cover the text and order of the
        // filters.
        for (const OpenFileRequest::Filter &f : r.filters)
            filters << f.description + QStringLiteral(" | ") + f.patterns;
        QCOMPARE(filters, QStringList({QStringLiteral("All Pictures | *.bmp;*.jpg;*.pcx;*.tif"), QStringLiteral("All files | *.*"),
                                       QStringLiteral("BMP - OS/2 or Windows Bitmap | *.bmp"),
                                       QStringLiteral("JPG - JPEG - JFIF Compliant | *.jpg"),
                                       QStringLiteral("PCX - Zsoft Paintbrush | *.pcx"),
                                       QStringLiteral("TIF - Tagged Image File Format | *.tif")}));
    }

    void editFields()
    {
        QWidget window;
        QList<QLineEdit *> edits;
        for (int n = 1; n <= 10; ++n) {
            auto *edit = new QLineEdit(&window);
            edit->setObjectName(QStringLiteral("OEDIT%1").arg(n));
            edits << edit;
        }
        // This child exists, so a null result for 11 proves the upper limit of ten, not a missing
        // widget.
        auto *stray = new QLineEdit(&window);
        stray->setObjectName(QStringLiteral("OEDIT11"));
        for (int n = 1; n <= 10; ++n)
            QCOMPARE(_GETFIELDOBJ(&window, n), edits.at(n - 1));
        QCOMPARE(_GETFIELDOBJ(&window, 0), nullptr);
        QCOMPARE(_GETFIELDOBJ(&window, 11), nullptr);
        QCOMPARE(_GETFIELDOBJ(&window, -3), nullptr);
        QCOMPARE(_GETFIELDOBJ(nullptr, 0), nullptr); // the window is not looked at
        QWidget bare;
        // 4 is within range, so null here comes from the missing child.
        QCOMPARE(_GETFIELDOBJ(&bare, 4), nullptr);
    }
};

QTEST_MAIN(TestTextDialogs)
#include "test_textdialogs.moc"
