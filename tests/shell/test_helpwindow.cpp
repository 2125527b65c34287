// The program's help in the real shell: every topic the program asks for has its page,
// the pages' links lead to pages that exist, the Help menu's commands and the editors'
// quick help reach the one help window, the web commands open exactly their addresses,
// the About box, and each item of the main menu reaches what it names.
#include "platform/gui/Desktop.h"
#include "platform/gui/ModalDialog.h"
#include "platform/runtime/Error.h"
#include "platform/runtime/MessageBox.h"
#include "shell/App.h"
#include "shell/ClassRegistry.h"
#include "shell/HelpAbout.h"
#include "shell/HelpWindow.h"
#include "shell/ShellWindow.h"
#include "shell/ToolbarIcons.h"
#include "shell/Version.h"
#include "shell/WebPages.h"
#include "shell/upkeep/UpkeepDialogs.h"
#include "support_dialogs.h"
#include "support_seams.h"
#include "support_shell.h"

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTimer>
#include <QtTest>

using namespace shell;

namespace {

QString pageText(const QUrl &page)
{
    QFile f(QLatin1Char(':') + page.path());
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// The links of a page as it is shown.
QList<QUrl> linksOf(const QTextDocument &doc)
{
    QList<QUrl> links;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat f = it.fragment().charFormat();
            if (f.isAnchor() && !f.anchorHref().isEmpty())
                links << QUrl(f.anchorHref());
        }
    }
    return links;
}

// The help display as the start routine installs it, put back afterwards; the help
// window goes with it.
struct InstalledHelp
{
    platform::ScopedHook<HelpDisplay> display{helpDisplayHook(), HelpDisplay()};
    platform::ScopedHook<upkeep::QuickHelpViewer> viewer{upkeep::quickHelpViewerHook(), upkeep::QuickHelpViewer()};
    InstalledHelp() { installHelp(); }
    ~InstalledHelp() { delete helpWindow(); }
};

// The addresses handed to the desktop.
struct Opened
{
    QList<QUrl> urls;
    bool answer = true;
    platform::ScopedHook<platform::gui::UrlOpener> hook{platform::gui::urlOpenerHook(), [this](const QUrl &u) {
                                                            urls << u;
                                                            return answer;
                                                        }};
};

// The upkeep's dialogs and the About box.
bool upkeepDialog(const QDialog &d)
{
    return qobject_cast<const HELPABOUT *>(&d) || qobject_cast<const SETFILES *>(&d)
           || qobject_cast<const DLGBACKUP *>(&d) || qobject_cast<const DLGNEWER *>(&d);
}

// The upkeep dialogs' driver: records each dialog's name and works it.
struct Dialogs
{
    QStringList shown;
    std::function<void(QDialog &)> work = [](QDialog &) {};
    platform::ScopedHook<platform::gui::DialogDriver> hook{platform::gui::dialogDriverHook(), [this](QDialog &d) {
                                                               shown << d.objectName();
                                                               work(d);
                                                           }};
};

// The driver of the shell's other modal dialogs (preferences, print prayers): records
// each dialog's name and closes it. The upkeep's go on to the driver before it.
struct ShellDialogs
{
    QStringList shown;
    testsupport::DialogDriverFor hook{[](const QDialog &d) { return !upkeepDialog(d); },
                                      [this](QDialog &d) {
                                          shown << d.objectName();
                                          d.reject();
                                      }};
};

} // namespace

class HelpWindowTest : public QObject
{
    Q_OBJECT

    shelltest::ShellFixture fixture_;

    std::unique_ptr<STANDARDSHELLWINDOW> makeShell()
    {
        auto shell = std::make_unique<STANDARDSHELLWINDOW>();
        setMainShell(shell.get());
        shell->show();
        return shell;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(fixture_.useOwnFolder());
    }

    // Every topic the program asks for is a page of ours that shows with a title and text.
    void topicsRender_data()
    {
        QTest::addColumn<QString>("topic");
        QTest::addColumn<QString>("title");
        QTest::newRow("contents") << "Contents" << "Vellora Pro User Manual";
        QTest::newRow("index") << "HelpIndex" << "Index";
        QTest::newRow("help on help") << "HelpOnHelp" << "Using Help";
        QTest::newRow("main menu") << "Main Menu Overview" << "Main Menu Overview";
        QTest::newRow("select") << "Select Mode" << "Select Mode";
        QTest::newRow("text") << "Text Mode" << "Text Mode";
        QTest::newRow("background") << "Background Mode" << "Background Mode";
        QTest::newRow("preview") << "Preview Mode" << "Preview Mode";
    }
    void topicsRender()
    {
        QFETCH(QString, topic);
        QFETCH(QString, title);
        const QUrl page = helpPage(topic);
        QVERIFY(page.isValid() && !page.isEmpty());
        QVERIFY2(QFile::exists(QLatin1Char(':') + page.path()), qPrintable(page.toString()));
        InstalledHelp help;
        helpDisplayHook().get()(topic);
        HelpWindow *w = helpWindow();
        QVERIFY(w);
        QVERIFY(w->isVisible());
        QCOMPARE(w->source(), page);
        QCOMPARE(w->pageTitle(), title);
        QVERIFY(w->notice().isEmpty());
        QVERIFY(w->browser()->toPlainText().size() > 200);
        QVERIFY(!w->browser()->toPlainText().contains(QLatin1Char('<')));
    }

    // Every link of every page leads to a page of the help, and to an anchor the page
    // has; the contents lead to every topic's page; the index is in alphabetical order.
    void linksResolve()
    {
        QSet<QString> linkedFromContents;
        for (const HelpTopic &t : helpTopics()) {
            const QUrl page = helpPage(QString::fromLatin1(t.topic));
            QTextBrowser browser;
            browser.setSource(page);
            const QList<QUrl> links = linksOf(*browser.document());
            QVERIFY2(!links.isEmpty(), t.topic);
            for (const QUrl &link : links) {
                const QUrl target = page.resolved(link);
                QCOMPARE(target.scheme(), QStringLiteral("qrc"));
                const QString text = pageText(target);
                QVERIFY2(!text.isEmpty(), qPrintable(QStringLiteral("%1 -> %2").arg(t.topic, link.toString())));
                if (target.hasFragment())
                    QVERIFY2(text.contains(QStringLiteral("name=\"%1\"").arg(target.fragment())),
                             qPrintable(QStringLiteral("%1 -> %2").arg(t.topic, link.toString())));
                if (QLatin1String(t.topic) == QLatin1String("Contents"))
                    linkedFromContents << target.adjusted(QUrl::RemoveFragment).toString();
            }
        }
        for (const HelpTopic &t : helpTopics()) {
            if (QLatin1String(t.topic) != QLatin1String("Contents"))
                QVERIFY2(linkedFromContents.contains(helpPage(QString::fromLatin1(t.topic)).toString()), t.topic);
        }

        QTextBrowser index;
        index.setSource(helpPage(QStringLiteral("HelpIndex")));
        QStringList subjects;
        for (QTextBlock b = index.document()->begin(); b.isValid(); b = b.next()) {
            if (b.textList())
                subjects << b.text();
        }
        QVERIFY(subjects.size() > 20);
        QStringList sorted = subjects;
        std::sort(sorted.begin(), sorted.end(),
                  [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
        QCOMPARE(subjects, sorted);
    }

    // A topic the help does not have: the contents, with a line naming the topic; never
    // an empty window. The next page shown drops the line.
    void unknownTopicShowsContents()
    {
        InstalledHelp help;
        showHelpWindowTopic(QStringLiteral("No Such Topic"));
        HelpWindow *w = helpWindow();
        QVERIFY(w && w->isVisible());
        QCOMPARE(w->source(), helpPage(QStringLiteral("Contents")));
        QVERIFY(w->notice().contains(QStringLiteral("\"No Such Topic\"")));
        QVERIFY(!w->browser()->toPlainText().isEmpty());
        showHelpWindowTopic(QStringLiteral("Text Mode"));
        QVERIFY(w->notice().isEmpty());
    }

    // One window, reused and brought back on each request; Back, Forward and Contents,
    // by button and by key; Escape closes it, and the next request shows it again.
    void oneWindowWithNavigation()
    {
        auto shell = makeShell();
        shell->setGeometry(shell->screen()->availableGeometry().adjusted(10, 10, -10, -10));
        shell->show();
        InstalledHelp help;
        shell->MAINQUICKHELP();
        HelpWindow *w = helpWindow();
        QVERIFY(w);
        QCOMPARE(w->parentWidget(), shell.get());
        QVERIFY(w->isWindow());
        // It first shows over the middle of the program's window, wholly on its screen.
        QVERIFY((w->frameGeometry().center() - shell->frameGeometry().center()).manhattanLength() <= 10);
        QVERIFY(w->screen()->availableGeometry().contains(w->frameGeometry()));
        QVERIFY(!w->backButton()->isEnabled());
        shell->HELPINDEX();
        QCOMPARE(helpWindow(), w);
        QCOMPARE(w->source(), helpPage(QStringLiteral("HelpIndex")));

        w->backButton()->click();
        QCOMPARE(w->source(), helpPage(QStringLiteral("Main Menu Overview")));
        QVERIFY(w->forwardButton()->isEnabled());
        w->forwardButton()->click();
        QCOMPARE(w->source(), helpPage(QStringLiteral("HelpIndex")));
        w->contentsButton()->click();
        QCOMPARE(w->source(), helpPage(QStringLiteral("Contents")));

        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w));
        QTest::keyClick(w, Qt::Key_Left, Qt::AltModifier);
        QCOMPARE(w->source(), helpPage(QStringLiteral("HelpIndex")));
        QTest::keyClick(w, Qt::Key_Left, Qt::AltModifier);
        QCOMPARE(w->source(), helpPage(QStringLiteral("Main Menu Overview")));
        QTest::keyClick(w, Qt::Key_Right, Qt::AltModifier);
        QCOMPARE(w->source(), helpPage(QStringLiteral("HelpIndex")));
        // The buttons carry their letters for Alt.
        QCOMPARE(w->backButton()->text(), QStringLiteral("&Back"));
        QCOMPARE(w->forwardButton()->text(), QStringLiteral("&Forward"));
        QCOMPARE(w->contentsButton()->text(), QStringLiteral("&Contents"));

        // A link of a page is followed in the window.
        emit w->browser()->anchorClicked(QUrl(QStringLiteral("select-mode.html#move")));
        QCOMPARE(w->source().adjusted(QUrl::RemoveFragment), helpPage(QStringLiteral("Select Mode")));

        QTest::keyClick(w, Qt::Key_Escape);
        QVERIFY(w->isHidden());
        shell->HELPCONTENTS();
        QCOMPARE(helpWindow(), w);
        QVERIFY(w->isVisible());
        QCOMPARE(w->source(), helpPage(QStringLiteral("Contents")));
    }

    // Links in a page: web pages go to the browser, anything else goes nowhere.
    void pageLinksLeaveOnlyForTheWeb()
    {
        InstalledHelp help;
        Opened opened;
        showHelpWindowTopic(QStringLiteral("Contents"));
        HelpWindow *w = helpWindow();
        for (const char *link : {"file:///etc/passwd", "mailto:someone@example.com", "ftp://example.com/a",
                                 "/usr/bin/xterm", "javascript:alert(1)"}) {
            emit w->browser()->anchorClicked(QUrl(QString::fromLatin1(link)));
            QCOMPARE(w->source(), helpPage(QStringLiteral("Contents")));
        }
        QVERIFY(opened.urls.isEmpty());
        emit w->browser()->anchorClicked(QUrl(QStringLiteral("https://www.vellorapro.com/vlr_faqs.html")));
        QCOMPARE(opened.urls, QList<QUrl>{QUrl(QStringLiteral("https://www.vellorapro.com/vlr_faqs.html"))});
        QCOMPARE(w->source(), helpPage(QStringLiteral("Contents")));
    }

    // The card editor's quick help names its mode's topic; through the shell it reaches
    // the help window at that page.
    void modeTopicsReachTheWindow_data()
    {
        QTest::addColumn<QString>("topic");
        for (const char *t : {"Select Mode", "Text Mode", "Background Mode", "Preview Mode"})
            QTest::newRow(t) << QString::fromLatin1(t);
    }
    void modeTopicsReachTheWindow()
    {
        QFETCH(QString, topic);
        auto shell = makeShell();
        InstalledHelp help;
        editor::EditorHost &host = *shell;
        host.showHelpTopic(topic);
        QVERIFY(helpWindow() && helpWindow()->isVisible());
        QCOMPARE(helpWindow()->source(), helpPage(topic));
    }

    // Quick Help with no window activated, or with the one activated last gone, does
    // nothing: no help window, no message.
    void openQuickHelpWithoutActiveChild()
    {
        auto shell = makeShell();
        InstalledHelp help;
        QVERIFY(!shell->OACTIVE);
        shell->OPENQUICKHELP();
        QVERIFY(!helpWindow());

        auto *child = new QWidget;
        QMdiSubWindow *frame = shell->addChildWindow(child, false);
        shell->OACTIVE = child;
        delete frame;
        QVERIFY(!shell->OACTIVE);
        shell->OPENQUICKHELP();
        QVERIFY(!helpWindow());
        QVERIFY(fixture_.boxes().boxes.empty());
    }

    // Each web command opens exactly its address.
    void webCommands_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("address");
        const QString site = QStringLiteral("https://www.vellorapro.com/");
        const QString supplier = QStringLiteral("https://www.vellorastationery.com/");
        const QString kestrane = QStringLiteral("https://www.kestrane.com/");
        const QString quessel = QStringLiteral("https://www.quessel.com/");
        QTest::newRow("FAQs") << "WEBFAQS" << site + "vlr_faqs.html";
        QTest::newRow("support") << "WEB1" << site + "vlr_contact.html";
        QTest::newRow("updates") << "WEB2" << site + "vlr_download.html";
        QTest::newRow("blank cards") << "WEB3" << supplier + "prayer_cards.html";
        QTest::newRow("stationery") << "WEB4" << supplier + "funeralservice.html";
        QTest::newRow("pouches") << "WEB5" << supplier + "laminating_pouches.html";
        QTest::newRow("kestrane cards") << "WEB6" << kestrane + "prayer_cards.html";
        QTest::newRow("software company") << "WEB7" << "https://www.vellorasoftware.com/";
        QTest::newRow("quessel") << "WEB8" << quessel;
        QTest::newRow("sigline") << "WEB9" << quessel + "sigline.cfm";
        QTest::newRow("portraits") << "WEB10" << quessel + "Portraits.cfm";
        QTest::newRow("kestrane download") << "WEB11" << kestrane + "download.html";
    }
    void webCommands()
    {
        QFETCH(QString, command);
        QFETCH(QString, address);
        auto shell = makeShell();
        Opened opened;
        QCOMPARE(shell->dispatchCommand(command), STANDARDSHELLWINDOW::Dispatch::Shell);
        QCOMPARE(opened.urls, QList<QUrl>{QUrl(address)});
        QCOMPARE(webPageAddress(command), address);

        QVERIFY(fixture_.boxes().boxes.empty());

        // A desktop without a browser: a message holds the address, to copy by hand.
        const testsupport::BoxScript boxes;
        opened.answer = false;
        opened.urls.clear();
        QCOMPARE(shell->dispatchCommand(command), STANDARDSHELLWINDOW::Dispatch::Shell);
        QCOMPARE(opened.urls.size(), 1);
        QCOMPARE(boxes.boxes.size(), size_t(1));
        QVERIFY(boxes.boxes[0].warning);
        QCOMPARE(boxes.boxes[0].owner, shell.get());
        QCOMPARE(boxes.boxes[0].text, webPageNotOpenedText(address));
        QVERIFY(boxes.boxes[0].text.contains(address));
    }

    // The message of a page that did not open, as the user sees it: the address can be
    // selected with the mouse, and Enter closes it.
    void unopenedPageAddressCanBeCopied()
    {
        auto shell = makeShell();
        Opened opened;
        opened.answer = false;
        const platform::ScopedHook<platform::MessageBoxHandler> user(platform::messageBoxHook(), platform::MessageBoxHandler());
        const QString address = webPageAddress(QStringLiteral("WEB3"));
        QString shownText;
        bool selectable = false;
        QTimer timer;
        timer.setInterval(10);
        connect(&timer, &QTimer::timeout, this, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box)
                return;
            timer.stop();
            shownText = box->text();
            for (QLabel *label : box->findChildren<QLabel *>()) {
                if (label->text() == box->text())
                    selectable = label->textInteractionFlags().testFlag(Qt::TextSelectableByMouse);
            }
            QTest::keyClick(box, Qt::Key_Return);
        });
        timer.start();
        QCOMPARE(shell->dispatchCommand(QStringLiteral("WEB3")), STANDARDSHELLWINDOW::Dispatch::Shell);
        QVERIFY(shownText.contains(address));
        QVERIFY(selectable);
        QVERIFY(!QApplication::activeModalWidget());
    }

    // Only http and https addresses are ever handed to the desktop.
    void onlyWebAddressesOpen_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("opens");
        QTest::newRow("https") << "https://www.vellorapro.com/vlr_faqs.html" << true;
        QTest::newRow("http") << "http://www.vellorapro.com/" << true;
        QTest::newRow("mail") << "mailto:support@vellorapro.com" << false;
        QTest::newRow("file") << "file:///etc/passwd" << false;
        QTest::newRow("ftp") << "ftp://www.vellorapro.com/" << false;
        QTest::newRow("script") << "javascript:alert(1)" << false;
        QTest::newRow("program") << "/usr/bin/xterm" << false;
        QTest::newRow("bare name") << "vorapp.exe" << false;
        QTest::newRow("no host") << "https://" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("blanks inside") << "https://www.vellorapro.com/a b" << false;
    }
    void onlyWebAddressesOpen()
    {
        QFETCH(QString, address);
        QFETCH(bool, opens);
        Opened opened;
        QCOMPARE(openWebPage(address), opens);
        QCOMPARE(opened.urls.size(), opens ? 1 : 0);
        if (opens)
            QCOMPARE(opened.urls.first(), QUrl(address));
    }

    // Every address of the table is a web page.
    void webTableHoldsWebPagesOnly()
    {
        QCOMPARE(int(webPages().size()), 12);
        for (const WebPage &page : webPages()) {
            const QUrl url(QString::fromLatin1(page.address), QUrl::StrictMode);
            QVERIFY2(url.isValid() && url.scheme() == QLatin1String("https") && !url.host().isEmpty(), page.address);
        }
        QVERIFY(webPageAddress(QStringLiteral("WEB12")).isEmpty());
    }

    // The About box: its texts, the version of the program, the logo, OK the default.
    void aboutBox()
    {
        QWidget owner;
        HELPABOUT about(&owner);
        QCOMPARE(about.windowTitle(), QStringLiteral("About Vellora Pro"));
        QVERIFY(about.isModal());
        QCOMPARE(about.PUSHBUTTON1->text(), QStringLiteral("OK"));
        QVERIFY(about.PUSHBUTTON1->isDefault());
        QCOMPARE(about.FIXEDTEXT1->text(), QStringLiteral("Vellora Pro\u2122"));
        QCOMPARE(about.FIXEDTEXT2->text(), QStringLiteral("Vellora Publishing System"));
        QCOMPARE(about.FIXEDTEXT7->text(), QStringLiteral("(Windows  XP, VISTA, Ver. 7 , Ver. 8 and Ver. 10)"));
        QCOMPARE(about.FIXEDTEXT4->text(), QStringLiteral("(Version %1)").arg(productVersion()));
        QCOMPARE(about.FIXEDTEXT4->text(), QStringLiteral("(Version 1.01.0006)"));
        for (QLabel *l : {about.FIXEDTEXT1, about.FIXEDTEXT2, about.FIXEDTEXT4, about.FIXEDTEXT7}) {
            QVERIFY(l->alignment() & Qt::AlignHCenter);
            QVERIFY2(l->width() >= l->sizeHint().width(), qPrintable(l->text()));
        }
        QCOMPARE(about.logo->pixmap().toImage().convertToFormat(QImage::Format_RGB32),
                 vlrLogoImage().convertToFormat(QImage::Format_RGB32));
        // Everything inside the box.
        for (QWidget *w : about.findChildren<QWidget *>())
            QVERIFY(QRect(QPoint(0, 0), about.size()).contains(w->geometry()));
    }

    // OK, Enter, Escape and the close box each end the box.
    void aboutBoxEnds_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("result");
        QTest::newRow("OK") << "ok" << 1;
        QTest::newRow("Enter") << "enter" << 1;
        QTest::newRow("Escape") << "escape" << 0;
        QTest::newRow("close box") << "close" << 0;
    }
    void aboutBoxEnds()
    {
        QFETCH(QString, how);
        QFETCH(int, result);
        HELPABOUT about;
        about.show();
        QVERIFY(QTest::qWaitForWindowExposed(&about));
        if (how == QLatin1String("ok"))
            about.PUSHBUTTON1->click();
        else if (how == QLatin1String("enter"))
            QTest::keyClick(&about, Qt::Key_Return);
        else if (how == QLatin1String("escape"))
            QTest::keyClick(&about, Qt::Key_Escape);
        else
            about.close();
        QVERIFY(about.isHidden());
        QCOMPARE(about.result(), result);
    }

    // "&About" and the shell's HELPABOUTDIALOG open the About box modally, and it is
    // gone once it was ended.
    void aboutFromTheShell_data()
    {
        QTest::addColumn<bool>("fromMenu");
        QTest::newRow("menu item") << true;
        QTest::newRow("shell command") << false;
    }
    void aboutFromTheShell()
    {
        QFETCH(bool, fromMenu);
        auto shell = makeShell();
        Dialogs dialogs;
        QPointer<QDialog> seen;
        QString version;
        dialogs.work = [&](QDialog &d) {
            seen = &d;
            version = d.findChild<QLabel *>(QStringLiteral("FIXEDTEXT4"))->text();
            d.findChild<QPushButton *>(QStringLiteral("PUSHBUTTON1"))->click();
        };
        if (fromMenu)
            shell->menu()->item(IDM_HELPABOUT)->trigger();
        else
            shell->HELPABOUTDIALOG();
        QCOMPARE(dialogs.shown, QStringList{QStringLiteral("HELPABOUT")});
        QCOMPARE(version, QStringLiteral("(Version %1)").arg(productVersion()));
        QTRY_VERIFY(!seen);
    }

    // The logo: 32 x 32, sixteen colours, only black and the grey, nothing see-through;
    // the initials above a rule. The shell's window icon is the same picture.
    void logo()
    {
        const QImage logo = vlrLogoImage();
        QCOMPARE(logo.size(), QSize(32, 32));
        QVERIFY(logo.colorCount() > 0 && logo.colorCount() <= 16);
        QVERIFY(!logo.hasAlphaChannel());
        const QRgb grey = qRgb(192, 192, 192);
        int greyAbove = 0;
        for (int y = 0; y < 32; ++y) {
            for (int x = 0; x < 32; ++x) {
                const QRgb p = logo.pixel(x, y);
                QVERIFY(p == qRgb(0, 0, 0) || p == grey);
                if (p == grey && y < 22)
                    ++greyAbove;
            }
        }
        QVERIFY(greyAbove > 60);
        // A rule of grey across most of the width, below the initials.
        int ruleRows = 0;
        for (int y = 22; y < 32; ++y) {
            int run = 0;
            for (int x = 0; x < 32; ++x)
                run += logo.pixel(x, y) == grey;
            if (run >= 24)
                ++ruleRows;
        }
        QVERIFY(ruleRows >= 1);
        // The corners are black ground.
        QCOMPARE(logo.pixel(0, 0), qRgb(0, 0, 0));
        QCOMPARE(logo.pixel(31, 31), qRgb(0, 0, 0));

        VLRLOGO icon;
        QCOMPARE(icon.pixmap(32, 32).toImage().convertToFormat(QImage::Format_RGB32),
                 logo.convertToFormat(QImage::Format_RGB32));
        auto shell = makeShell();
        QCOMPARE(shell->windowIcon().pixmap(32, 32).toImage().convertToFormat(QImage::Format_RGB32),
                 logo.convertToFormat(QImage::Format_RGB32));
    }

    // Each item of the main menu: its caption, the command it names, and what it opens.
    // Items whose windows other parts of the program provide reach a command of that name.
    void menuItems_data()
    {
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("command");
        // "topic:<topic>", "web:<address>", "dialog:<name>" (a modal dialog of that name),
        // "window:<name>" (a window of that name beside the shell), "child:<name>" (a child
        // window of the shell), "command" (a command of that name; its window has tests of
        // its own: the sheets' layout picker, Exit, backup and restore, reindexing).
        QTest::addColumn<QString>("result");
        const auto row = [](int id, const char *caption, const char *command, const QString &result) {
            QTest::newRow(caption) << id << QString::fromUtf8(caption) << QString::fromLatin1(command) << result;
        };
        row(IDM_HELPCONTENTS, "User &Manual", "HELPCONTENTS", QStringLiteral("topic:Contents"));
        row(IDM_MAINQUICKHELP, "&Quick Help", "MAINQUICKHELP", QStringLiteral("topic:Main Menu Overview"));
        row(IDM_HELPINDEX, "&Index", "HELPINDEX", QStringLiteral("topic:HelpIndex"));
        row(IDM_WEBFAQS, "&FAQs", "WEBFAQS", QStringLiteral("web:https://www.vellorapro.com/vlr_faqs.html"));
        row(IDM_WEB1, "&Technical Support", "WEB1", QStringLiteral("web:https://www.vellorapro.com/vlr_contact.html"));
        row(IDM_WEB2, "&Software Updates", "WEB2", QStringLiteral("web:https://www.vellorapro.com/vlr_download.html"));
        row(IDM_HELPABOUT, "&About", "HELPABOUT", QStringLiteral("dialog:HELPABOUT"));
        row(IDM_WEB3, "&Blank Prayer Cards", "WEB3", QStringLiteral("web:https://www.vellorastationery.com/prayer_cards.html"));
        row(IDM_WEB5, "&Laminating Pouches", "WEB5",
            QStringLiteral("web:https://www.vellorastationery.com/laminating_pouches.html"));
        row(IDM_WEB4, "Other &Memorial Stationery", "WEB4",
            QStringLiteral("web:https://www.vellorastationery.com/funeralservice.html"));
        row(IDM_OPENVELLORAS4, "&4 up, 8 1/2 x 11 (w/ tab)", "OPENVELLORAS4", QStringLiteral("command"));
        row(IDM_OPENVELLORAS6, "&6 up, 8 1/2 x 11 (w/ tab)", "OPENVELLORAS6", QStringLiteral("command"));
        row(IDM_OPENVELLORAS8A, "&8-up, 8 1/2 x 10 (w/o tab)", "OPENVELLORAS8A", QStringLiteral("command"));
        row(IDM_OPENVELLORAS8, "8-up, 8 1/2 x &11 (w/ tab)", "OPENVELLORAS8", QStringLiteral("command"));
        row(IDM_FILEEXIT, "E&xit\tAlt+F4", "FILEEXIT", QStringLiteral("command"));
        row(IDM_SYSTEMSET, "Pre&ferences", "SYSTEMSET", QStringLiteral("dialog:SYSSETDLG"));
        row(IDM_OPENIMAGES, "&Graphics Manager", "OPENIMAGES", QStringLiteral("command"));
        row(IDM_OPENPRAYERSEDIT, "&View\\Edit Prayers", "OPENPRAYERSEDIT", QStringLiteral("child:PRAYERSELECTION"));
        row(IDM_OPENPRINTPRAYERS, "&Print Prayers", "OPENPRINTPRAYERS", QStringLiteral("dialog:PRINTPRAYERSDLG"));
        row(IDM_SAVEDATAFILES, "&Backup", "SAVEDATAFILES", QStringLiteral("command"));
        row(IDM_GETDATAFILES, "&Restore", "GETDATAFILES", QStringLiteral("command"));
        row(IDM_REINDEXFILES, "Re&index Prayers Database", "REINDEXFILES", QStringLiteral("command"));
        row(IDM_OPENREFCAL, "&Calendar Reference", "OPENREFCAL", QStringLiteral("window:DLGREFCAL"));
    }
    void menuItems()
    {
        QFETCH(int, id);
        QFETCH(QString, caption);
        QFETCH(QString, command);
        QFETCH(QString, result);
        auto shell = makeShell();
        QAction *item = shell->menu()->item(id);
        QVERIFY(item);
        QCOMPARE(item->text(), caption);
        QCOMPARE(shell->menu()->hyperLabel(id).name(), command);
        if (result == QLatin1String("command")) {
            QVERIFY(hasCommand(shell.get(), command) || classExists(command));
            return;
        }
        InstalledHelp help;
        Opened opened;
        Dialogs dialogs;
        dialogs.work = [](QDialog &d) { d.accept(); };
        ShellDialogs shellDialogs;
        const QWidgetList before = QApplication::topLevelWidgets();
        item->trigger();
        const QString kind = result.section(QLatin1Char(':'), 0, 0);
        const QString what = result.section(QLatin1Char(':'), 1);
        if (kind == QLatin1String("topic")) {
            QVERIFY(helpWindow() && helpWindow()->isVisible());
            QCOMPARE(helpWindow()->source(), helpPage(what));
        } else {
            QVERIFY(!helpWindow());
        }
        QCOMPARE(opened.urls, kind == QLatin1String("web") ? QList<QUrl>{QUrl(what)} : QList<QUrl>());
        QCOMPARE(dialogs.shown + shellDialogs.shown, kind == QLatin1String("dialog") ? QStringList{what} : QStringList());
        QStringList windows;
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (!before.contains(w) && w->isVisible() && w != helpWindow())
                windows << w->objectName();
        }
        QCOMPARE(windows, kind == QLatin1String("window") ? QStringList{what} : QStringList());
        QStringList children;
        for (const QPointer<QWidget> &child : shell->ACHILDWINDOWS) {
            if (child)
                children << child->objectName();
        }
        QCOMPARE(children, kind == QLatin1String("child") ? QStringList{what} : QStringList());
        for (const QPointer<QWidget> &child : shell->ACHILDWINDOWS) {
            if (child)
                child->close();
        }
    }

    void cleanupTestCase() { setMainShell(nullptr); }
};

QTEST_MAIN(HelpWindowTest)
#include "test_helpwindow.moc"
