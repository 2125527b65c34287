#pragma once
// The program's help: its pages (HTML compiled into the program, one per topic the
// program asks for), the help window that shows them, and the installation of the help
// display and the quick-help viewer at start-up (the About box the shell registers
// itself).
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QWidget>

#include <vector>

class QLabel;
class QPushButton;
class QTextBrowser;

namespace shell {

// The topics the program asks for, and the page each one is.
struct HelpTopic
{
    const char *topic; // "Contents", "Select Mode", ...
    const char *page;  // the page's file name among the help pages
};
const std::vector<HelpTopic> &helpTopics();
// The page of a topic ("qrc:/help/contents.html"); an empty URL for an unknown topic.
QUrl helpPage(const QString &topic);
// Where the help pages lie among the program's resources.
QUrl helpPagesBase();

// One top-level window showing help pages, with Back, Forward and Contents. Closing it
// only hides it: the next request shows it again where it was.
class HelpWindow : public QWidget
{
    Q_OBJECT
public:
    explicit HelpWindow(QWidget *owner = nullptr);

    // Shows the topic's page, shows the window and brings it to the front. An unknown
    // topic shows the contents with a line saying which topic is missing.
    void showTopic(const QString &topic);

    // What is shown: the page's address, its title, and the missing topic's line (empty
    // while the page asked for is shown).
    QUrl source() const;
    QString pageTitle() const;
    QString notice() const;

    QTextBrowser *browser() const { return browser_; }
    QPushButton *backButton() const { return back_; }
    QPushButton *forwardButton() const { return forward_; }
    QPushButton *contentsButton() const { return contents_; }

private:
    void showContents();
    void follow(const QUrl &link);
    void setNotice(const QString &text);

    QTextBrowser *browser_;
    QLabel *notice_;
    QPushButton *back_;
    QPushButton *forward_;
    QPushButton *contents_;
    bool placed_ = false; // put over its owner when first shown
};

// The one help window of the program: made on the first request, owned by the Main
// shell while there is one; nullptr until then.
HelpWindow *helpWindow();
// Shows a topic in the help window (the help display the shell's commands use).
void showHelpWindowTopic(const QString &topic);

// Puts the help window and the quick-help viewer in place for the shell: the start
// routine calls it once.
void installHelp();

} // namespace shell
