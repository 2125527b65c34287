/*
 * Works modal Qt dialogs from timers, because the code that opens them is blocked in the dialog's
 * own event loop, where timers still fire. PrintSetupScript polls for a visible print dialog,
 * records its first state and runs the test's work on it, which can use selectPrinter, selectFile
 * and the press functions. answerNextQtBox does the same once for a message box.
 */
#include "support_printsetup.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPointer>
#include <QPrintDialog>
#include <QPushButton>
#include <QTimer>

namespace testsupport {

namespace {

QPrintDialog *openPrintDialog()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *d = qobject_cast<QPrintDialog *>(w); d && d->isVisible())
            return d;
    return nullptr;
}

QPushButton *button(QPrintDialog &dialog, QDialogButtonBox::StandardButton which)
{
    auto *box = dialog.findChild<QDialogButtonBox *>();
    return box ? box->button(which) : nullptr;
}

} // namespace

PrintSetupScript::PrintSetupScript(std::function<void(QPrintDialog &)> work)
    : work_(std::move(work)), timer_(std::make_unique<QTimer>())
{
    timer_->setInterval(10);
    QObject::connect(timer_.get(), &QTimer::timeout, [this] {
        QPrintDialog *d = openPrintDialog();
        if (!d) {
            // Forgotten once no dialog is visible, so one opened later counts as new even at the
            // same address.
            seen_ = nullptr;
            return;
        }
        if (d == seen_)
            return;
        seen_ = d;
        ++opened;
        auto *printers = d->findChild<QComboBox *>(QStringLiteral("printers"));
        auto *file = d->findChild<QLineEdit *>(QStringLiteral("filename"));
        // Taken before the work runs, so it holds what the dialog offered and not what the test
        // chose.
        shown = {true, printers ? printers->currentText() : QString(), file ? file->text() : QString(),
                 file && file->isEnabled()};
        QPointer<QPrintDialog> guard(d);
        // Rejects a dialog the work left open, so the test cannot hang in it. The dialog is the
        // timer's context, so the call is dropped if it is deleted first.
        QTimer::singleShot(20000, d, [guard] {
            if (guard && guard->isVisible())
                guard->reject();
        });
        if (work_)
            work_(*d);
    });
    timer_->start();
}

PrintSetupScript::~PrintSetupScript() = default;

QString printToFileLabel() { return QPrintDialog::tr("Print to File (PDF)"); }

void selectPrinter(QPrintDialog &dialog, const QString &name)
{
    auto *printers = dialog.findChild<QComboBox *>(QStringLiteral("printers"));
    // An unknown name gives index -1, which leaves no printer selected.
    if (printers)
        printers->setCurrentIndex(printers->findText(name));
}

void selectFile(QPrintDialog &dialog, const QString &path)
{
    // The printer comes first, so the path replaces whatever the dialog puts in the field on that
    // change.
    selectPrinter(dialog, printToFileLabel());
    if (auto *file = dialog.findChild<QLineEdit *>(QStringLiteral("filename")))
        file->setText(path);
}

void pressOk(QPrintDialog &dialog)
{
    if (QPushButton *ok = button(dialog, QDialogButtonBox::Ok))
        ok->click();
}

void pressCancel(QPrintDialog &dialog)
{
    if (QPushButton *cancel = button(dialog, QDialogButtonBox::Cancel))
        cancel->click();
    else
        dialog.reject();
}

// Returns at once, so it is called before the code that opens the box. The text pointer must stay
// valid until the box is answered or the 20 seconds are over.
void answerNextQtBox(QMessageBox::StandardButton answer, QString *text)
{
    auto *poll = new QTimer;
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, [poll, answer, text] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            auto *box = qobject_cast<QMessageBox *>(w);
            if (!box || !box->isVisible())
                continue;
            if (text)
                *text = box->text();
            // Stopped before the click, so a box opened as a result of it is left alone.
            poll->stop();
            poll->deleteLater();
            if (QAbstractButton *b = box->button(answer))
                b->click();
            return;
        }
    });
    poll->start();
    // No box within 20 seconds: the test goes on without one.
    QTimer::singleShot(20000, poll, [poll] { poll->deleteLater(); });
}

} // namespace testsupport
