/*
 * Finds the page for a help topic and shows it in a single reusable window. A request reaches
 * showHelpWindowTopic through the hook set by installHelp; it makes the window if there is none
 * and calls showTopic, which loads the page, places the window the first time and brings it
 * forward. Clicked links come back through follow, which sorts help pages from web addresses. The
 * browser's source signal clears the notice line, so a notice has to be set after the page it goes
 * with.
 */
#include "shell/HelpWindow.h"

#include "shell/ShellWindow.h"
#include "shell/WebPages.h"
#include "shell/upkeep/UpkeepDialogs.h"
#include "tools/QuickHelp.h"

#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QTextBrowser>
#include <QVBoxLayout>

#include <algorithm>

namespace shell {

const std::vector<HelpTopic> &helpTopics()
{
    static const std::vector<HelpTopic> topics = {
        {"Contents", "contents.html"},
        {"HelpIndex", "index.html"},
        {"HelpOnHelp", "using-help.html"},
        {"Main Menu Overview", "main-menu.html"},
        {"Select Mode", "select-mode.html"},
        {"Text Mode", "text-mode.html"},
        {"Background Mode", "background-mode.html"},
        {"Preview Mode", "preview-mode.html"},
    };
    return topics;
}

QUrl helpPagesBase() { return QUrl(QStringLiteral("qrc:/help/")); }

QUrl helpPage(const QString &topic)
{
    // The match is exact, capitals included. "Text Mode" gives "qrc:/help/text-mode.html"; the
    // base must keep its closing slash, because resolving against "qrc:/help" would replace "help"
    // and give "qrc:/text-mode.html".
    for (const HelpTopic &t : helpTopics()) {
        if (topic == QLatin1String(t.topic))
            return helpPagesBase().resolved(QUrl(QString::fromLatin1(t.page)));
    }
    return QUrl();
}

HelpWindow::HelpWindow(QWidget *owner) : QWidget(owner, Qt::Window)
{
    setObjectName(QStringLiteral("HelpWindow"));
    setWindowTitle(QStringLiteral("Vellora Pro Help"));
    // Reused: closing it only hides it.
    setAttribute(Qt::WA_DeleteOnClose, false);

    back_ = new QPushButton(QStringLiteral("&Back"), this);
    forward_ = new QPushButton(QStringLiteral("&Forward"), this);
    contents_ = new QPushButton(QStringLiteral("&Contents"), this);
    for (QPushButton *b : {back_, forward_, contents_})
        b->setAutoDefault(false);
    notice_ = new QLabel(this);
    notice_->setObjectName(QStringLiteral("notice"));
    notice_->setWordWrap(true);
    // A hidden widget takes no room in the layout, so the browser has the whole height until there
    // is a notice.
    notice_->hide();
    browser_ = new QTextBrowser(this);
    browser_->setObjectName(QStringLiteral("browser"));
    // Links are followed here: pages of the help go on in this window, web addresses
    // go to the browser, anything else goes nowhere.
    browser_->setOpenLinks(false);
    browser_->setOpenExternalLinks(false);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(back_);
    buttons->addWidget(forward_);
    buttons->addWidget(contents_);
    buttons->addStretch(1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    layout->addWidget(notice_);
    layout->addWidget(browser_, 1);

    // There is no history yet. From here on the browser's backwardAvailable and forwardAvailable
    // signals switch the two buttons.
    back_->setEnabled(false);
    forward_->setEnabled(false);
    connect(back_, &QPushButton::clicked, browser_, &QTextBrowser::backward);
    connect(forward_, &QPushButton::clicked, browser_, &QTextBrowser::forward);
    connect(contents_, &QPushButton::clicked, this, &HelpWindow::showContents);
    connect(browser_, &QTextBrowser::backwardAvailable, back_, &QPushButton::setEnabled);
    connect(browser_, &QTextBrowser::forwardAvailable, forward_, &QPushButton::setEnabled);
    connect(browser_, &QTextBrowser::anchorClicked, this, &HelpWindow::follow);
    // Another page: the missing topic's line belonged to the one before.
    connect(browser_, &QTextBrowser::sourceChanged, this, [this] { setNotice(QString()); });

    // The browser's own keys: Alt+Left and Alt+Right as everywhere else.
    auto *backKey = new QShortcut(QKeySequence::Back, this);
    connect(backKey, &QShortcut::activated, browser_, &QTextBrowser::backward);
    auto *forwardKey = new QShortcut(QKeySequence::Forward, this);
    connect(forwardKey, &QShortcut::activated, browser_, &QTextBrowser::forward);
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, &QWidget::close);

    resize(640, 560);
}

void HelpWindow::showTopic(const QString &topic)
{
    const QUrl page = helpPage(topic);
    if (page.isEmpty()) {
        // The contents must load first: the change of source clears the notice, so a notice set
        // before it would be wiped at once.
        showContents();
        setNotice(QStringLiteral("The help topic \"%1\" could not be found. Please choose a subject from the contents below.")
                      .arg(topic));
    } else {
        browser_->setSource(page);
    }
    if (isMinimized())
        showNormal();
    // The first time, over the middle of the program's window rather than wherever the
    // window manager puts a new window (which may be half off the screen).
    if (!placed_ && parentWidget()) {
        // Set once, so later requests leave the window where the user moved it. Without a parent
        // this block is skipped and the window system chooses the place.
        placed_ = true;
        const QRect over = parentWidget()->window()->frameGeometry();
        // Before the first show the frame's size may not be known yet, so the rectangle is made at
        // least as large as the window's contents.
        QRect place(QPoint(0, 0), frameGeometry().size().expandedTo(size()));
        place.moveCenter(over.center());
        const QRect screen = parentWidget()->window()->screen()->availableGeometry();
        // QRect::right() is left + width - 1, hence the + 1. On a screen from 0 to 1919, a window
        // 640 wide may start at 1280 at most, so a left edge of 1500 becomes 1280. If the window
        // is wider than the screen, the outer max wins and its left edge stays in view; the next
        // line does the same for the top.
        place.moveLeft(std::max(screen.left(), std::min(place.left(), screen.right() + 1 - place.width())));
        place.moveTop(std::max(screen.top(), std::min(place.top(), screen.bottom() + 1 - place.height())));
        move(place.topLeft());
    }
    // show() alone does nothing for a window that is already visible behind others, so it is also
    // raised and activated.
    show();
    raise();
    activateWindow();
}

void HelpWindow::showContents() { browser_->setSource(helpPage(QStringLiteral("Contents"))); }

void HelpWindow::follow(const QUrl &link)
{
    // A relative link is taken from the page on show: "text-mode.html" on
    // "qrc:/help/contents.html" becomes "qrc:/help/text-mode.html". An absolute link stays as it
    // is.
    const QUrl target = browser_->source().resolved(link);
    // Our own pages show here; a web page opens in the browser; a link elsewhere (a
    // file, a program, a mail address) is not followed.
    if (target.scheme().compare(QLatin1String("qrc"), Qt::CaseInsensitive) != 0) {
        openWebPage(target.toString());
        return;
    }
    // A resource outside the help folder, such as one with the path "/images/a.png", fails this
    // test and the click does nothing.
    if (target.path().startsWith(helpPagesBase().path()))
        browser_->setSource(target);
}

void HelpWindow::setNotice(const QString &text)
{
    notice_->setText(text);
    notice_->setVisible(!text.isEmpty());
}

QUrl HelpWindow::source() const { return browser_->source(); }

QString HelpWindow::pageTitle() const { return browser_->documentTitle(); }

QString HelpWindow::notice() const { return notice_->text(); }

namespace {

// The QPointer turns null by itself when the window is deleted, for instance along with the shell
// that owns it, so the next request makes a new window instead of using a dead pointer.
QPointer<HelpWindow> &helpWindowSlot()
{
    static QPointer<HelpWindow> window;
    return window;
}

} // namespace

HelpWindow *helpWindow() { return helpWindowSlot().data(); }

void showHelpWindowTopic(const QString &topic)
{
    // This must be a reference: assigning to a copy would leave the shared slot empty, and each
    // request would make another window.
    QPointer<HelpWindow> &window = helpWindowSlot();
    if (!window)
        window = new HelpWindow(mainShell());
    window->showTopic(topic);
}

void installHelp()
{
    helpDisplayHook().replace(HelpDisplay(&showHelpWindowTopic));
    upkeep::quickHelpViewerHook().replace([](QWidget *owner, const QString &file, const QString &caption) {
        // The hook passes the file before the caption, while showQuickHelp takes the caption
        // first. Both are strings, so the compiler would not notice a mix-up.
        tools::showQuickHelp(owner, caption, file);
    });
}

} // namespace shell
