#pragma once
// The windows of the program's scanner sources: the source's own dialog (device, mode,
// resolution, Scan and Close, a progress bar and Cancel while it scans), the small
// progress window of a scan started without that dialog, and the source manager's
// "Select Source" list.
#include <QDialog>
#include <QList>
#include <QStringList>

class QComboBox;
class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;
class QSpinBox;

namespace images::twain {

class SaneSourceDialog : public QDialog
{
    Q_OBJECT
public:
    // With `controls` false the window is only the progress of a scan: no mode, no
    // resolution, no Scan or Close.
    SaneSourceDialog(const QString &deviceTitle, bool controls);

    // The devices the user may choose among, and the one in use. A choice is reported
    // through deviceChosen; the source then opens that device and says which it uses.
    void setDevices(const QStringList &titles, int current);
    void setDevice(int current);
    void setModes(const QStringList &modes, const QString &current);
    QString mode() const;
    void setResolutions(int min, int max, const QList<int> &steps, int current);
    int resolution() const;

    // Between scans Scan and Close work; while one runs only Cancel does.
    void setScanning(bool scanning);
    bool scanning() const { return scanning_; }
    // 0..100, or -1 when the length of the scan is not known.
    void setProgress(int percent);
    // A line under the settings: what went wrong, or what happened last.
    void setStatus(const QString &text, bool error);
    QString status() const;

    void reject() override;

signals:
    void deviceChosen(int index);
    void scanRequested();
    void closeRequested();
    void cancelRequested();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    bool controls_;
    bool scanning_ = false;
    QLabel *device_ = nullptr;         // the progress window's
    QComboBox *deviceBox_ = nullptr;   // the dialog's
    QComboBox *mode_ = nullptr;
    QSpinBox *resolutionBox_ = nullptr;
    QComboBox *resolutionList_ = nullptr;
    QLabel *resolutionLabel_ = nullptr;
    QLabel *status_;
    QProgressBar *progress_;
    QPushButton *scan_ = nullptr;
    QPushButton *close_ = nullptr;
    QPushButton *cancel_;
};

// The busy pointer while SANE looks for or opens devices, which may take several
// seconds (it asks the network too); nothing without a window system.
class SaneBusyCursor
{
public:
    SaneBusyCursor();
    ~SaneBusyCursor();
    SaneBusyCursor(const SaneBusyCursor &) = delete;
    SaneBusyCursor &operator=(const SaneBusyCursor &) = delete;

private:
    bool set_ = false;
};

// The list of scanners the user chooses from; the answer is the chosen row, -1 when
// cancelled. `current` is the row chosen at first.
int selectSource(const QStringList &entries, int current);

} // namespace images::twain
