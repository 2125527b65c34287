#pragma once
// The framework's message boxes. Every box the program shows goes through here, so a
// test can answer it (messageBoxHook) and no modal loop is ever left waiting.
//
// The box type is made of the Windows message-box style bits the program's code was
// written with; SHOW answers with the framework's own reply codes, not the Windows ones.
#include "platform/runtime/Hook.h"

#include <QString>

#include <cstdint>
#include <functional>

class QWidget;

namespace platform {

// Buttons (low four bits), icon (next four) and default button (next four).
enum BoxStyle : uint32_t {
    MB_OK = 0x0, MB_OKCANCEL = 0x1, MB_ABORTRETRYIGNORE = 0x2, MB_YESNOCANCEL = 0x3, MB_YESNO = 0x4, MB_RETRYCANCEL = 0x5,
    MB_ICONHAND = 0x10, MB_ICONSTOP = 0x10, MB_ICONQUESTION = 0x20, MB_ICONEXCLAMATION = 0x30,
    MB_ICONASTERISK = 0x40, MB_ICONINFORMATION = 0x40,
    MB_DEFBUTTON1 = 0x000, MB_DEFBUTTON2 = 0x100, MB_DEFBUTTON3 = 0x200,
};

// Reply codes. Abort answers as Cancel and Ignore as OK: no box of the program offers them.
enum BoxReply : int { BOXREPLYCANCEL = 1, BOXREPLYNO = 3, BOXREPLYOK = 4, BOXREPLYRETRY = 5, BOXREPLYYES = 6 };

struct MessageBoxRequest
{
    QWidget *owner = nullptr;
    QString caption;
    QString text;
    uint32_t type = MB_OK;
    bool warning = false; // a WARNINGBOX
};

// Answers a box instead of the user. Without a handler the user is asked through
// QMessageBox when a QApplication runs; otherwise (no screen to ask on) the box's
// default button answers.
using MessageBoxHandler = std::function<int(const MessageBoxRequest &)>;
Hook<MessageBoxHandler> &messageBoxHook();

// The reply the default button of a box type gives.
int defaultBoxReply(uint32_t type);

class TEXTBOX
{
public:
    TEXTBOX(QWidget *owner, const QString &caption, const QString &text, uint32_t type = MB_OK)
        : request_{owner, caption, text, type, false}
    {
    }
    virtual ~TEXTBOX() = default;

    uint32_t TYPE() const { return request_.type; }
    void TYPE(uint32_t type) { request_.type = type; }
    const QString &CAPTION() const { return request_.caption; }
    const QString &TEXT() const { return request_.text; }

    // Shows the box modally and returns the reply code of the button pressed.
    int SHOW();
    // Nothing stays allocated between shows; kept for the callers' sake.
    void DESTROY() {}

protected:
    MessageBoxRequest request_;
};

// A warning: exclamation icon and one OK button.
class WARNINGBOX : public TEXTBOX
{
public:
    WARNINGBOX(QWidget *owner, const QString &caption, const QString &text)
        : TEXTBOX(owner, caption, text, MB_OK | MB_ICONEXCLAMATION)
    {
        request_.warning = true;
    }
};

} // namespace platform
