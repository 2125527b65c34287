// The quick-help viewer: a rich-text file shown read-only in a modal window, its pages as
// the program ships them, and where the program finds them.
#include "objects/RichEdit20.h"
#include "platform/rtf/RichText.h"
#include "platform/runtime/Settings.h"
#include "tools/QuickHelp.h"

#include <QApplication>
#include <QFile>
#include <QGroupBox>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

using tools::QUICKHELP;

namespace {

QString sourcePage(const QString &name)
{
    return qEnvironmentVariable("VELLORA_SOURCE_DIR") + QStringLiteral("/resources/qhfiles/") + name;
}

QByteArray bytesOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void write(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

} // namespace

class QuickHelpTest : public QObject
{
    Q_OBJECT

private slots:
    // Each page the program ships reads with our reader into plain words: a heading, the
    // subjects it promises, and no RTF left over as text.
    void shippedPagesRead_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("words");
        QTest::newRow("backup") << "QHBackup.rtf"
                                << QStringList{"Backup and restore", "Making a backup", "Restoring a backup", "Cancel",
                                               "Help"};
        QTest::newRow("prayers") << "QHPrayers.rtf"
                                 << QStringList{"Prayers", "list", "title", "New", "Save", "Delete", "Cancel changes",
                                                "Return", "formatting toolbar"};
    }
    void shippedPagesRead()
    {
        QFETCH(QString, name);
        QFETCH(QStringList, words);
        const QByteArray bytes = bytesOf(sourcePage(name));
        QVERIFY2(bytes.startsWith("{\\rtf1"), qPrintable(name));
        const platform::rtf::RichText page(bytes, name);
        const QString text = page.toPlainText();
        for (const QString &w : words)
            QVERIFY2(text.contains(w), qPrintable(w));
        QVERIFY(!text.contains(QLatin1Char('\\')));
        QVERIFY(!text.contains(QLatin1Char('{')));
        QVERIFY(!text.contains(QStringLiteral("Arial")));
        // Bold headings came through as formatting, not as words.
        QVERIFY(!text.contains(QStringLiteral("b0")));
        // The build puts the same page into the shipped folder.
        QCOMPARE(bytesOf(QStringLiteral(VELLORA_SHIPPED_DIR "/qhfiles/") + name), bytes);
    }

    // The viewer with a page, without one, with a name that is no file and with a file
    // our reader refuses: always the same window, the text only where there is one.
    void viewer_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("shown");
        QTest::newRow("page") << "page.rtf" << QByteArray("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 Keep it \\b safe\\b0 .\\par}")
                              << "Keep it safe.";
        QTest::newRow("plain text") << "page.txt" << QByteArray("Just words\r\nand more") << "Just words\nand more";
        QTest::newRow("missing") << "nothere.rtf" << QByteArray() << "";
        QTest::newRow("no name") << "" << QByteArray() << "";
        QTest::newRow("folder") << "." << QByteArray() << "";
        QTest::newRow("refused") << "deep.rtf" << QByteArray("{\\rtf1 ") + QByteArray(5000, '{') + QByteArray(5000, '}') + "}" << "";
    }
    void viewer()
    {
        QFETCH(QString, file);
        QFETCH(QByteArray, content);
        QFETCH(QString, shown);
        QTemporaryDir dir;
        QString path = file.isEmpty() ? QString() : dir.filePath(file);
        if (!content.isEmpty())
            write(path, content);
        QWidget owner;
        QUICKHELP viewer(&owner, path);
        QCOMPARE(viewer.windowTitle(), QStringLiteral("Dialog Caption"));
        QCOMPARE(viewer.parentWidget(), &owner);
        QVERIFY(viewer.isModal());
        QCOMPARE(viewer.RICHEDIT1->toPlainText(), shown);
        QCOMPARE(viewer.shownFile(), shown.isEmpty() ? QString() : path);
        QVERIFY(viewer.RICHEDIT1->isReadOnly());
        QCOMPARE(viewer.RICHEDIT1->BACKGROUNDCOLOR(), std::optional<QColor>(QColor(233, 244, 254)));
        QCOMPARE(viewer.RICHEDIT1->viewport()->palette().color(QPalette::Base), QColor(233, 244, 254));
        // The focus rests on the group box, not in the text.
        QCOMPARE(viewer.focusWidget(), static_cast<QWidget *>(viewer.GROUPBOX1));

        // Typing changes nothing.
        viewer.show();
        QVERIFY(QTest::qWaitForWindowExposed(&viewer));
        viewer.RICHEDIT1->setFocus();
        QTest::keyClicks(viewer.RICHEDIT1, QStringLiteral("xyz"));
        QTest::keyClick(viewer.RICHEDIT1, Qt::Key_Delete);
        QCOMPARE(viewer.RICHEDIT1->toPlainText(), shown);
        // Escape closes it.
        QTest::keyClick(&viewer, Qt::Key_Escape);
        QVERIFY(viewer.isHidden());
    }

    // showQuickHelp: the caption the caller gives, the file, the owner; the viewer runs
    // modally and is gone afterwards.
    void showQuickHelpRunsTheViewer()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("help.rtf"));
        write(path, "{\\rtf1 Some help\\par}");
        QWidget owner;
        QPointer<QUICKHELP> seen;
        QString caption, text;
        bool modal = false;
        {
            const platform::ScopedHook driver(tools::quickHelpDriverHook(), [&](QUICKHELP &v) {
                seen = &v;
                caption = v.windowTitle();
                text = v.RICHEDIT1->toPlainText();
                modal = v.isModal() && v.parentWidget() == &owner;
            });
            tools::showQuickHelp(&owner, QStringLiteral("Quick help for backup/restore"), path);
        }
        QCOMPARE(caption, QStringLiteral("Quick help for backup/restore"));
        QCOMPARE(text, QStringLiteral("Some help"));
        QVERIFY(modal);
        QVERIFY(!seen);
    }

    // Without a driver the viewer holds a modal loop: while it runs it is the modal
    // window that blocks its owner, and closing it ends the call.
    void viewerBlocksItsOwner()
    {
        QWidget owner;
        owner.show();
        QWidget *modal = nullptr;
        QString title;
        QTimer::singleShot(0, [&] {
            modal = QApplication::activeModalWidget();
            if (modal) {
                title = modal->windowTitle();
                modal->close();
            }
        });
        tools::showQuickHelp(&owner, QStringLiteral("Quick help"), QString());
        QVERIFY(modal);
        QCOMPARE(title, QStringLiteral("Quick help"));
        QVERIFY(!QApplication::activeModalWidget());
    }

    // The prayer manager's quick help: its caption and its page from the data folder's
    // "qhfiles", found whatever the case of the names on disk; without the page, an
    // empty viewer.
    void prayersQuickHelp_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("found");
        QTest::newRow("as shipped") << "qhfiles" << "QHPrayers.rtf" << true;
        QTest::newRow("other case") << "QHFILES" << "qhprayers.rtf" << true;
        QTest::newRow("missing") << "qhfiles" << "QHBackup.rtf" << false;
    }
    void prayersQuickHelp()
    {
        QFETCH(QString, folder);
        QFETCH(QString, file);
        QFETCH(bool, found);
        QTemporaryDir dir;
        const QString before = platform::GetDefault();
        platform::SetDefault(dir.path());
        QVERIFY(QDir(dir.path()).mkpath(folder));
        write(dir.filePath(folder + QLatin1Char('/') + file), bytesOf(sourcePage(QStringLiteral("QHPrayers.rtf"))));
        QString caption, text;
        {
            const platform::ScopedHook driver(tools::quickHelpDriverHook(), [&](QUICKHELP &v) {
                caption = v.windowTitle();
                text = v.RICHEDIT1->toPlainText();
            });
            QWidget owner;
            tools::showPrayersQuickHelp(&owner);
        }
        platform::SetDefault(before);
        QCOMPARE(caption, QStringLiteral("Quick help for Prayers"));
        QCOMPARE(text.contains(QStringLiteral("Cancel changes")), found);
        QCOMPARE(text.isEmpty(), !found);
    }
};

QTEST_MAIN(QuickHelpTest)
#include "test_quickhelp.moc"
