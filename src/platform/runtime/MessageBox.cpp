#include "platform/runtime/MessageBox.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QSpacerItem>

#include <vector>

namespace platform {

namespace {

struct Button
{
    QMessageBox::StandardButton standard;
    int reply;
};

std::vector<Button> buttonsOf(uint32_t type)
{
    switch (type & 0xF) {
    case MB_OKCANCEL: return {{QMessageBox::Ok, BOXREPLYOK}, {QMessageBox::Cancel, BOXREPLYCANCEL}};
    case MB_ABORTRETRYIGNORE:
        return {{QMessageBox::Abort, BOXREPLYCANCEL}, {QMessageBox::Retry, BOXREPLYRETRY}, {QMessageBox::Ignore, BOXREPLYOK}};
    case MB_YESNOCANCEL: return {{QMessageBox::Yes, BOXREPLYYES}, {QMessageBox::No, BOXREPLYNO}, {QMessageBox::Cancel, BOXREPLYCANCEL}};
    case MB_YESNO: return {{QMessageBox::Yes, BOXREPLYYES}, {QMessageBox::No, BOXREPLYNO}};
    case MB_RETRYCANCEL: return {{QMessageBox::Retry, BOXREPLYRETRY}, {QMessageBox::Cancel, BOXREPLYCANCEL}};
    default: return {{QMessageBox::Ok, BOXREPLYOK}};
    }
}

size_t defaultIndex(uint32_t type, size_t count)
{
    const size_t i = (type >> 8) & 0xF;
    return i < count ? i : 0;
}

QMessageBox::Icon iconOf(uint32_t type)
{
    switch (type & 0xF0) {
    case MB_ICONHAND: return QMessageBox::Critical;
    case MB_ICONQUESTION: return QMessageBox::Question;
    case MB_ICONEXCLAMATION: return QMessageBox::Warning;
    case MB_ICONASTERISK: return QMessageBox::Information;
    default: return QMessageBox::NoIcon;
    }
}

// What a title bar shows beside its caption: the window icon and the close, minimise and
// maximise buttons, with their margins.
constexpr int kTitleBarExtras = 120;

// The window a box opens over: its owner's. A box raised while that window is not
// shown (a dialog telling of what it met while it was being made, before it opens; a
// window hidden) would be placed over where that window happens to stand, which for a
// window never shown is the screen's top left corner: it opens over the nearest window
// above the owner that is shown instead, over which such a dialog opens too. With none
// shown (the main window before it first shows), over the owner's window itself, which
// is given its place before anything can ask.
QWidget *placedOver(QWidget *owner)
{
    if (!owner || owner->window()->isVisible())
        return owner;
    for (QWidget *above = owner->window()->parentWidget(); above; above = above->window()->parentWidget()) {
        if (above->window()->isVisible())
            return above->window();
    }
    return owner;
}

int askUser(const MessageBoxRequest &r)
{
    const std::vector<Button> buttons = buttonsOf(r.type);
    if (!qobject_cast<QApplication *>(QCoreApplication::instance())) {
        qWarning("Message box answered with its default button (no screen): %s: %s", qUtf8Printable(r.caption),
                 qUtf8Printable(r.text));
        return defaultBoxReply(r.type);
    }
    QMessageBox box(iconOf(r.type), r.caption, r.text, QMessageBox::NoButton, placedOver(r.owner));
    for (const Button &b : buttons)
        box.addButton(b.standard);
    box.setDefaultButton(buttons[defaultIndex(r.type, buttons.size())].standard);
    // Escape and the close button mean Cancel where the box has one, else No, else its only button.
    const Button *escape = &buttons.front();
    for (const Button &b : buttons) {
        if (b.reply == BOXREPLYCANCEL || (b.reply == BOXREPLYNO && escape->reply != BOXREPLYCANCEL))
            escape = &b;
    }
    box.setEscapeButton(box.button(escape->standard));
    // A message may hold something the user needs elsewhere (an address, a file name, an
    // error's reason): its text can be selected and copied. The mouse only: the text
    // takes no focus, so Enter still answers with the default button.
    box.setTextInteractionFlags(Qt::TextSelectableByMouse);
    // A box with a long caption and a short text would be narrower than its caption, and
    // the title bar would cut it ("Change... made."): keep room for the whole caption
    // beside the title bar's buttons.
    if (auto *grid = qobject_cast<QGridLayout *>(box.layout())) {
        QFont title = box.font();
        title.setBold(true);
        const int room = QFontMetrics(title).horizontalAdvance(r.caption) + kTitleBarExtras;
        grid->addItem(new QSpacerItem(room, 0, QSizePolicy::Minimum, QSizePolicy::Minimum), grid->rowCount(), 0, 1,
                      grid->columnCount());
    }
    box.exec();
    const auto pressed = box.standardButton(box.clickedButton());
    for (const Button &b : buttons) {
        if (b.standard == pressed)
            return b.reply;
    }
    return escape->reply;
}

} // namespace

Hook<MessageBoxHandler> &messageBoxHook()
{
    static Hook<MessageBoxHandler> hook;
    return hook;
}

int defaultBoxReply(uint32_t type)
{
    const std::vector<Button> buttons = buttonsOf(type);
    return buttons[defaultIndex(type, buttons.size())].reply;
}

int TEXTBOX::SHOW()
{
    if (const MessageBoxHandler &handler = messageBoxHook().get())
        return handler(request_);
    return askUser(request_);
}

} // namespace platform
