/*
 * Builds the scanner windows and turns the user's clicks into signals; no scanning happens here.
 * SaneSourceDialog has two shapes, fixed at construction: the full settings dialog, or a bare
 * progress window whose settings widgets stay null, which is why the methods test those pointers.
 * The scanning_ flag, changed through setScanning, decides which widgets are enabled and whether
 * Escape or the title bar's close button means cancel or close. The dialog does not close itself
 * on any of these; its owner acts on the signals. SaneBusyCursor and selectSource stand apart from
 * it.
 */
#include "images/twain/SaneDialogs.h"

#include "platform/gui/ModalDialog.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

namespace images::twain {

SaneSourceDialog::SaneSourceDialog(const QString &deviceTitle, bool controls) : controls_(controls)
{
    setObjectName(QStringLiteral("saneSourceDialog"));
    setWindowTitle(controls ? QStringLiteral("Scan") : QStringLiteral("Scanning"));
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    if (controls) {
        // SANE may list a camera or a network device first: the scanner is the user's
        // choice.
        deviceBox_ = new QComboBox(this);
        deviceBox_->setObjectName(QStringLiteral("deviceBox"));
        deviceBox_->addItem(deviceTitle);
        deviceBox_->setEnabled(false);
        // QComboBox emits activated for a choice by the user, not for an index set from code, so
        // setDevice showing the device in use does not come back as a new choice.
        connect(deviceBox_, &QComboBox::activated, this, &SaneSourceDialog::deviceChosen);
        auto *deviceLabel = new QLabel(QStringLiteral("Scann&er:"), this);
        deviceLabel->setBuddy(deviceBox_);
        form->addRow(deviceLabel, deviceBox_);
    } else {
        device_ = new QLabel(deviceTitle, this);
        device_->setObjectName(QStringLiteral("deviceLabel"));
        form->addRow(QStringLiteral("Scanner:"), device_);
    }
    if (controls) {
        mode_ = new QComboBox(this);
        mode_->setObjectName(QStringLiteral("modeBox"));
        auto *modeLabel = new QLabel(QStringLiteral("&Mode:"), this);
        modeLabel->setBuddy(mode_);
        form->addRow(modeLabel, mode_);
        resolutionBox_ = new QSpinBox(this);
        resolutionBox_->setObjectName(QStringLiteral("resolutionBox"));
        resolutionBox_->setSuffix(QStringLiteral(" dpi"));
        // The spin box and this list share one form row; setResolutions shows one of them and
        // hides the other.
        resolutionList_ = new QComboBox(this);
        resolutionList_->setObjectName(QStringLiteral("resolutionList"));
        resolutionList_->hide();
        auto *resolutionRow = new QHBoxLayout;
        resolutionRow->setContentsMargins(0, 0, 0, 0);
        resolutionRow->addWidget(resolutionBox_);
        resolutionRow->addWidget(resolutionList_);
        resolutionRow->addStretch();
        resolutionLabel_ = new QLabel(QStringLiteral("&Resolution:"), this);
        resolutionLabel_->setBuddy(resolutionBox_);
        form->addRow(resolutionLabel_, resolutionRow);
    }
    layout->addLayout(form);
    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("statusLabel"));
    status_->setWordWrap(true);
    status_->hide();
    layout->addWidget(status_);
    progress_ = new QProgressBar(this);
    progress_->setObjectName(QStringLiteral("progressBar"));
    progress_->setRange(0, 100);
    progress_->setVisible(!controls);
    layout->addWidget(progress_);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    if (controls) {
        scan_ = new QPushButton(QStringLiteral("&Scan"), this);
        scan_->setObjectName(QStringLiteral("scanButton"));
        scan_->setDefault(true);
        scan_->setAutoDefault(true);
        connect(scan_, &QPushButton::clicked, this, &SaneSourceDialog::scanRequested);
        buttons->addWidget(scan_);
    }
    cancel_ = new QPushButton(QStringLiteral("C&ancel"), this);
    cancel_->setObjectName(QStringLiteral("cancelButton"));
    // With auto-default off, Cancel (and Close below) does not take over the default button's role
    // from Scan when it gets the focus.
    cancel_->setAutoDefault(false);
    connect(cancel_, &QPushButton::clicked, this, &SaneSourceDialog::cancelRequested);
    buttons->addWidget(cancel_);
    if (controls) {
        close_ = new QPushButton(QStringLiteral("&Close"), this);
        close_->setObjectName(QStringLiteral("closeButton"));
        close_->setAutoDefault(false);
        connect(close_, &QPushButton::clicked, this, &SaneSourceDialog::closeRequested);
        buttons->addWidget(close_);
    }
    layout->addLayout(buttons);
    // This comes after all widgets are made, because it uses the progress bar and Cancel without
    // testing them. The progress window starts out in the scanning state, the settings dialog in
    // the idle one.
    setScanning(!controls);
    setMinimumWidth(fontMetrics().averageCharWidth() * 48);
}

void SaneSourceDialog::setDevices(const QStringList &titles, int current)
{
    if (!deviceBox_)
        return;
    const QSignalBlocker quiet(deviceBox_);
    deviceBox_->clear();
    deviceBox_->addItems(titles);
    setDevice(current);
}

void SaneSourceDialog::setDevice(int current)
{
    if (!deviceBox_)
        return;
    const QSignalBlocker quiet(deviceBox_);
    // An index out of range is pulled to the nearest entry: with three devices, 5 becomes 2 and -1
    // becomes 0. The inner max matters for an empty list, where count() - 1 is -1 and std::clamp
    // must not get an upper bound below its lower one.
    deviceBox_->setCurrentIndex(std::clamp(current, 0, std::max(0, deviceBox_->count() - 1)));
    deviceBox_->setEnabled(!scanning_ && deviceBox_->count() > 1);
}

void SaneSourceDialog::setModes(const QStringList &modes, const QString &current)
{
    if (!mode_)
        return;
    mode_->clear();
    mode_->addItems(modes);
    // A current mode that is not in the list gives -1 from indexOf, which max turns into the first
    // entry.
    mode_->setCurrentIndex(std::max(0, int(modes.indexOf(current))));
    mode_->setEnabled(modes.size() > 1);
}

QString SaneSourceDialog::mode() const { return mode_ ? mode_->currentText() : QString(); }

// A device either names its resolutions one by one or gives a range. A non-empty steps shows the
// list and leaves min and max unused; an empty one shows the spin box. The label's buddy follows
// the visible widget, so that Alt+R reaches the one the user sees.
void SaneSourceDialog::setResolutions(int min, int max, const QList<int> &steps, int current)
{
    if (!resolutionBox_)
        return;
    const bool list = !steps.isEmpty();
    resolutionBox_->setVisible(!list);
    resolutionList_->setVisible(list);
    resolutionLabel_->setBuddy(list ? static_cast<QWidget *>(resolutionList_) : resolutionBox_);
    if (list) {
        resolutionList_->clear();
        // Each entry carries its bare number as item data, which resolution() returns without
        // having to parse the "300 dpi" text.
        for (int dpi : steps)
            resolutionList_->addItem(QStringLiteral("%1 dpi").arg(dpi), dpi);
        // A current value missing from the steps selects the first one: with 75, 150, 300 and a
        // current of 200, the list shows 75 dpi.
        resolutionList_->setCurrentIndex(std::max(0, int(steps.indexOf(current))));
    } else {
        // The range has to be set before the value, since a spin box cuts a value to the range it
        // has at that moment: under the default 0 to 99, a value of 300 would become 99.
        resolutionBox_->setRange(min, max);
        resolutionBox_->setValue(current);
    }
}

int SaneSourceDialog::resolution() const
{
    if (resolutionList_ && resolutionList_->isVisible())
        return resolutionList_->currentData().toInt();
    return resolutionBox_ ? resolutionBox_->value() : 0;
}

// Moves the whole window between idle and scanning. The buttons are enabled or disabled first and
// the focus is set afterwards, because a disabled widget cannot take it. A device or mode box with
// a single entry stays disabled even when idle, as there is nothing to choose.
void SaneSourceDialog::setScanning(bool scanning)
{
    scanning_ = scanning;
    if (scan_)
        scan_->setEnabled(!scanning);
    if (close_)
        close_->setEnabled(!scanning);
    if (deviceBox_)
        deviceBox_->setEnabled(!scanning && deviceBox_->count() > 1);
    if (mode_)
        mode_->setEnabled(!scanning && mode_->count() > 1);
    if (resolutionBox_)
        resolutionBox_->setEnabled(!scanning);
    if (resolutionList_)
        resolutionList_->setEnabled(!scanning);
    cancel_->setEnabled(scanning);
    // The settings dialog shows Cancel only during a scan; the progress window keeps it in view
    // and merely disables it afterwards.
    cancel_->setVisible(scanning || !controls_);
    if (controls_)
        progress_->setVisible(scanning);
    if (scanning) {
        // Moving, not standing at 0 %, until the device says how much it will send: it
        // may take its time to warm up or to find paper.
        setProgress(-1);
        cancel_->setFocus();
    } else if (scan_) {
        scan_->setFocus();
    }
    // The bar comes and goes with a scan: the window takes the size of what it shows.
    adjustSize();
}

void SaneSourceDialog::setProgress(int percent)
{
    if (percent < 0) {
        progress_->setRange(0, 0); // a length nobody knows: the bar just moves
    } else {
        // The range is set again each time because an earlier call with -1 may have left it at 0
        // to 0. QProgressBar ignores a value above its maximum, so 104 is cut to 100 rather than
        // leaving the bar where it was.
        progress_->setRange(0, 100);
        progress_->setValue(std::min(percent, 100));
    }
}

void SaneSourceDialog::setStatus(const QString &text, bool error)
{
    status_->setText(text);
    // The empty style sheet takes away the red that an earlier error left on the label.
    status_->setStyleSheet(error ? QStringLiteral("color: #b00000;") : QString());
    status_->setVisible(!text.isEmpty());
    // A line that comes (wrapped over several, perhaps) or goes takes its room from the
    // window, never from the rows above it.
    adjustSize();
}

QString SaneSourceDialog::status() const { return status_->text(); }

// QDialog::reject is deliberately not called, since it would hide the window. A progress window
// that is not scanning emits nothing at all.
void SaneSourceDialog::reject()
{
    // Escape: Cancel while a scan runs, else Close. The window stays until the
    // application disables the source.
    if (scanning_)
        emit cancelRequested();
    else if (controls_)
        emit closeRequested();
}

void SaneSourceDialog::closeEvent(QCloseEvent *event)
{
    // Ignoring the event keeps the window open; the title bar's close button then takes the same
    // path as Escape.
    event->ignore();
    reject();
}

SaneBusyCursor::SaneBusyCursor()
{
    // The cast fails for a plain QCoreApplication or none at all, where there is no cursor to set.
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
        set_ = true;
    }
}

SaneBusyCursor::~SaneBusyCursor()
{
    // Override cursors form a stack, so each object must remove only the one it put there; set_
    // records whether it did. Nested objects therefore work, the pointer returning to normal when
    // the outermost one goes.
    if (set_)
        QGuiApplication::restoreOverrideCursor();
}

int selectSource(const QStringList &entries, int current)
{
    QDialog dialog;
    dialog.setObjectName(QStringLiteral("selectSourceDialog"));
    dialog.setWindowTitle(QStringLiteral("Select Source"));
    auto *layout = new QVBoxLayout(&dialog);
    auto *label = new QLabel(entries.isEmpty() ? QStringLiteral("No scanner was found.") : QStringLiteral("&Sources:"),
                             &dialog);
    layout->addWidget(label);
    auto *list = new QListWidget(&dialog);
    list->setObjectName(QStringLiteral("sourceList"));
    list->addItems(entries);
    label->setBuddy(list);
    // An empty list is skipped because the clamp's upper bound would be -1, below its lower bound
    // of 0.
    if (!entries.isEmpty())
        list->setCurrentRow(std::clamp(current, 0, int(entries.size()) - 1));
    layout->addWidget(list);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    buttons->button(QDialogButtonBox::Ok)->setEnabled(!entries.isEmpty());
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    // Activating a row, by double click or Enter on many desktops, accepts the dialog just as OK
    // does.
    QObject::connect(list, &QListWidget::itemActivated, &dialog, &QDialog::accept);
    layout->addWidget(buttons);
    list->setFocus();
    const int result = platform::gui::runModal(dialog);
    // Accepting is not enough for an answer: with no current row, currentRow() is negative and the
    // result is the same -1 as for a cancelled dialog.
    if (result != QDialog::Accepted || entries.isEmpty() || list->currentRow() < 0)
        return -1;
    return list->currentRow();
}

} // namespace images::twain
