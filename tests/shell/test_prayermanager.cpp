// The prayer manager as a child of the real shell: its place in the child list, the
// menu and the toolbar, its formatting commands, and its closing.
#include "../prayers/support_prayers.h"
#include "prayers/PrayerSelection.h"
#include "shell/FormatToolbar.h"
#include "shell/ShellMenu.h"
#include "shell/ShellWindow.h"
#include "support_seams.h"
#include "support_shell.h"
#include "objects/RichEdit20.h"
#include "tools/QuickHelp.h"

#include <QApplication>
#include <QMdiSubWindow>
#include <QTextCursor>
#include <QtTest>

using namespace prayertest;
using prayers::PRAYERSELECTION;
using shell::STANDARDSHELLWINDOW;
using testsupport::BoxScript;
using testsupport::DataFolder;

namespace {

PRAYERSELECTION *managerOf(STANDARDSHELLWINDOW &shell)
{
    for (const QPointer<QWidget> &w : shell.ACHILDWINDOWS)
        if (auto *m = qobject_cast<PRAYERSELECTION *>(w.data()))
            return m;
    return nullptr;
}

} // namespace

class TestPrayerManager : public QObject
{
    Q_OBJECT
private slots:
    void opensAsTrackedChild()
    {
        DataFolder f;
        BoxScript boxes;
        makePrayers(f.folder(), {{"Beta", "beta text"}, {"Alpha", "alpha text"}});
        auto shell = shelltest::makeActiveShell();
        shell->OPENPRAYERSEDIT();
        PRAYERSELECTION *m = managerOf(*shell);
        QVERIFY(m);
        QCOMPARE(shell->ACHILDWINDOWS.size(), size_t(1));
        QCOMPARE(shell->OACTIVE.data(), m);
        QCOMPARE(m->windowTitle(), QStringLiteral("View/Edit prayers"));
        QCOMPARE(m->SINGLELINEEDIT1->text(), QStringLiteral("Alpha"));
        // Its frame in the shell holds the whole window, every control in sight.
        QTRY_VERIFY(m->isVisible());
        QCOMPARE(m->size(), m->sizeHint());
        for (QWidget *control : m->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
            QVERIFY2(m->rect().contains(control->geometry()), qPrintable(control->objectName()));
        QVERIFY(!shell->menu()->isItemEnabled(prayers::kPrayerSubmenu));
        QVERIFY(shell->TOOLBAR()->isVisible());
        for (int id : {shell::IDT_TEXTLEFT, shell::IDT_TEXTCENTER, shell::IDT_TEXTRIGHT, shell::IDT_TEXTJUSTIFY,
                       shell::IDT_FONTBOLD, shell::IDT_FONTITALIC, shell::IDT_FONTUNDERLINE, shell::IDT_FONTCOLOR})
            QVERIFY2(shell->isToolbarItemEnabled(id), qPrintable(QString::number(id)));
        // Commands the manager has no method for are off.
        for (int id : {shell::IDT_SELECTPRAYER, shell::IDT_EDITLAYOUT, shell::IDT_EDITFORM, shell::IDT_FORMVIEW,
                       shell::IDT_EDITBACK})
            QVERIFY2(!shell->isToolbarItemEnabled(id), qPrintable(QString::number(id)));
        // The background items of the text's menu have no handler here.
        QVERIFY(!m->RICHEDIT1->CONTEXTMENU()->item(objects::kMenuSetBackground));
        QVERIFY(!m->RICHEDIT1->CONTEXTMENU()->item(objects::kMenuClearBackground));
        QVERIFY(m->RICHEDIT1->CONTEXTMENU()->item(objects::kMenuFont));
    }

    // "&Return": the window leaves the shell's list, the submenu comes back, and the
    // toolbar goes with the last child. A failed save keeps it open.
    void returning_data()
    {
        QTest::addColumn<bool>("emptyTitle");
        QTest::addColumn<bool>("closes");
        QTest::newRow("no changes") << false << true;
        QTest::newRow("save fails") << true << false;
    }
    void returning()
    {
        QFETCH(bool, emptyTitle);
        QFETCH(bool, closes);
        DataFolder f;
        BoxScript boxes;
        boxes.answer(QStringLiteral("Changes have been made."), {platform::BOXREPLYYES});
        makePrayers(f.folder(), {{"Alpha", "alpha text"}});
        auto shell = shelltest::makeActiveShell();
        shell->OPENPRAYERSEDIT();
        QPointer<PRAYERSELECTION> m = managerOf(*shell);
        QVERIFY(m);
        if (emptyTitle) {
            m->SINGLELINEEDIT1->selectAll();
            QTest::keyClick(m->SINGLELINEEDIT1, Qt::Key_Delete);
        }
        m->PUSHBUTTON6->click();
        shelltest::settle();
        QCOMPARE(m.isNull(), closes);
        QCOMPARE(shell->ACHILDWINDOWS.empty(), closes);
        QCOMPARE(shell->menu()->isItemEnabled(prayers::kPrayerSubmenu), closes);
        QCOMPARE(shell->TOOLBAR()->isVisible(), !closes);
        if (closes)
            QVERIFY(othersCanLock(QStringLiteral("Alpha")));
        else
            QCOMPARE(boxes.count(prayers::kMissingCaption), 1);
    }

    // The toolbar's toggles and colour change only their own attribute of the selected
    // text, and count as changes.
    void formattingOneAttribute_data()
    {
        QTest::addColumn<int>("button");
        QTest::newRow("bold") << int(shell::IDT_FONTBOLD);
        QTest::newRow("italic") << int(shell::IDT_FONTITALIC);
        QTest::newRow("underline") << int(shell::IDT_FONTUNDERLINE);
        QTest::newRow("centre") << int(shell::IDT_TEXTCENTER);
        QTest::newRow("justify") << int(shell::IDT_TEXTJUSTIFY);
    }
    void formattingOneAttribute()
    {
        QFETCH(int, button);
        DataFolder f;
        BoxScript boxes;
        makePrayers(f.folder(), {{"Alpha", "alpha text"}});
        auto shell = shelltest::makeActiveShell();
        shell->OPENPRAYERSEDIT();
        PRAYERSELECTION *m = managerOf(*shell);
        QVERIFY(m);
        // The shell's state says something else entirely: none of it may leak in.
        shell->fontState().SFACE = QStringLiteral("Courier New");
        shell->fontState().NPTS = 30;
        QTextCursor c = m->RICHEDIT1->textCursor();
        c.select(QTextCursor::Document);
        m->RICHEDIT1->setTextCursor(c);
        const QTextCharFormat before = m->RICHEDIT1->selectionFormat();
        QVERIFY(!m->editing().LCHANGED);
        QVERIFY(shelltest::press(*shell, button));
        const QTextCharFormat after = m->RICHEDIT1->selectionFormat();
        QCOMPARE(after.fontFamilies(), before.fontFamilies());
        QCOMPARE(after.fontPointSize(), before.fontPointSize());
        QCOMPARE(after.fontWeight() == QFont::Bold, button == shell::IDT_FONTBOLD);
        QCOMPARE(after.fontItalic(), button == shell::IDT_FONTITALIC);
        QCOMPARE(after.fontUnderline(), button == shell::IDT_FONTUNDERLINE);
        if (button == shell::IDT_TEXTCENTER)
            QCOMPARE(m->RICHEDIT1->ALIGNMENT(), 3);
        if (button == shell::IDT_TEXTJUSTIFY)
            QCOMPARE(m->RICHEDIT1->ALIGNMENT(), 4);
        QVERIFY(m->editing().LCHANGED);
        // And the change is saved with the prayer.
        QVERIFY(m->SAVE());
        QVERIFY(textOf(QStringLiteral("Alpha")).startsWith(QStringLiteral("{\\rtf")));
    }

    // The quick help shows the prayers page of the default folder.
    void quickHelp()
    {
        DataFolder f;
        BoxScript boxes;
        makePrayers(f.folder(), {});
        QDir(f.folder()).mkpath(QStringLiteral("qhfiles"));
        QFile page(f.folder() + QStringLiteral("qhfiles/QHPrayers.rtf"));
        QVERIFY(page.open(QIODevice::WriteOnly));
        page.write("{\\rtf1\\ansi Prayers help\\par}");
        page.close();
        QStringList shown;
        const platform::ScopedHook viewer(tools::quickHelpDriverHook(), [&shown](tools::QUICKHELP &v) {
            shown << v.windowTitle() << v.shownFile() << QString::number(v.RICHEDIT1->isReadOnly());
        });
        auto shell = shelltest::makeActiveShell();
        shell->OPENPRAYERSEDIT();
        QVERIFY(managerOf(*shell));
        shell->OPENQUICKHELP();
        QCOMPARE(shown, QStringList({"Quick help for Prayers", f.folder() + "qhfiles/QHPrayers.rtf", "1"}));
    }
};

QTEST_MAIN(TestPrayerManager)
#include "test_prayermanager.moc"
