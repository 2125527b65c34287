#pragma once
// One open data source: a SANE device, its capabilities as TWAIN names them, its user
// interface and the pictures a scan left for the application to take. The source
// manager (SaneSourceManager.cpp) routes every data-source triplet here.
#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "images/twain/SaneApi.h"
#include "images/twain/Twain.h"

class QEventLoop;
class QWidget;

namespace images::twain {

class SaneSourceDialog;

// A SANE device as the source manager lists it.
struct SaneDeviceInfo {
    QString name;   // SANE's device name, "test:0"
    QString vendor;
    QString model;
    QString type;
};

// The product name a device is listed under: its SANE name, shortened (with a checksum,
// so it stays unique) when it does not fit the 33 characters of an identity's name.
QString productNameOf(const SaneDeviceInfo &device);
// The identity a device is listed with (Id 0 until it is opened).
TW_IDENTITY identityOf(const SaneDeviceInfo &device);
// How a device is named to the user: "Noname frontend-tester (test:0)".
QString deviceTitleOf(const SaneDeviceInfo &device);

// The options of an open device, found by name.
class SaneOptions
{
public:
    SaneOptions(const SaneApi *api, SANE_Handle handle) : api_(api), handle_(handle) {}
    // The option's descriptor and number when it exists and is active.
    const SANE_Option_Descriptor *find(const char *name, int *index = nullptr) const;
    bool has(const char *name) const { return find(name) != nullptr; }
    std::optional<double> number(const char *name) const;
    // Sets a number; `inexact` tells when the device took a nearby value instead.
    SANE_Status setNumber(const char *name, double value, bool *inexact = nullptr);
    QString string(const char *name) const;
    SANE_Status setString(const char *name, const QString &value);
    QStringList strings(const char *name) const;   // a string list's entries
    QList<double> numbers(const char *name) const;  // a word list's entries
    // A range's bounds; false for other constraints.
    bool range(const char *name, double *min, double *max) const;
    // The unit of an option, SANE_UNIT_NONE when it has none.
    SANE_Unit unit(const char *name) const;

private:
    const SaneApi *api_;
    SANE_Handle handle_;
};

// SANE runs for the whole process, and a device keeps the settings its last user left
// (mode, resolution, area): a newly opened device is set back to the defaults it had
// when it was first opened, as a newly started SANE gives them, so that one session's
// settings do not carry over to the next.
void startFromDefaults(const SaneApi *api, SANE_Handle handle, const QString &device);

// What a scan hands to the application: a page, or how it ended (cancelled, failed).
struct PendingTransfer {
    enum Kind { Picture, Cancelled, Failed } kind = Picture;
    QByteArray dib;
    TW_UINT16 condition = TWCC_SUCCESS;
    QString message;
};

// The message a source posts to its application's window: wParam the source's Id,
// lParam the TWAIN message it stands for (MSG_XFERREADY, MSG_CLOSEDSREQ).
constexpr uint32_t kSourceMessage = 0x0400 + 0x3A1;

class SaneSource : public QObject
{
    Q_OBJECT
public:
    // `devices` are those SANE lists, which the user may choose among in the source's
    // dialog; `chosen` hears of the device chosen there.
    SaneSource(const SaneApi *api, SANE_Handle handle, const SaneDeviceInfo &device, TW_UINT32 id,
               std::vector<SaneDeviceInfo> devices = {}, std::function<void(const SaneDeviceInfo &)> chosen = {});
    ~SaneSource() override;

    TW_UINT32 id() const { return id_; }
    const SaneDeviceInfo &device() const { return device_; }
    // TWAIN's state of the source: 4 open, 5 enabled, 6 transfer ready, 7 transferring.
    int state() const { return state_; }
    TW_UINT16 condition() const { return condition_; }

    // A data-source triplet; the answer is the return code, and condition() the reason
    // for a failure.
    TW_UINT16 handle(TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, TW_MEMREF data);

    // Shuts the source down whatever its state (scan cancelled, windows gone); the
    // device itself is closed by the destructor.
    void shutDown();

    // The window the source shows now (its dialog or its progress window); null when none.
    QWidget *window() const;

private:
    TW_UINT16 fail(TW_UINT16 condition);
    TW_UINT16 capability(TW_UINT16 msg, TW_CAPABILITY *cap);
    TW_UINT16 getCapability(TW_UINT16 msg, TW_CAPABILITY *cap);
    TW_UINT16 setCapability(TW_CAPABILITY *cap);
    TW_UINT16 imageLayout(TW_UINT16 msg, TW_IMAGELAYOUT *layout);
    TW_UINT16 enable(const TW_USERINTERFACE *ui);
    TW_UINT16 disable();
    TW_UINT16 processEvent(TW_EVENT *event);
    TW_UINT16 nativeTransfer(TW_HANDLE *into);
    TW_UINT16 pendingTransfers(TW_UINT16 msg, TW_PENDINGXFERS *pending);

    // Pixel types and depths as the device offers them.
    TW_UINT16 pixelType() const;
    QList<TW_UINT16> pixelTypes() const;
    int sampleDepth() const;
    QList<int> sampleDepths() const;
    QString modeFor(TW_UINT16 pixelType) const;
    bool hasFeeder() const;
    QString feederEntry() const;
    bool feederEnabled() const;
    double resolution(bool vertical) const;
    // Lengths: a SANE geometry value <-> the current units.
    double unitsPerInch(bool vertical) const;
    double toUnits(double value, SANE_Unit unit, bool vertical) const;
    double fromUnits(double value, SANE_Unit unit, bool vertical) const;

    // Scanning: starts a batch on a worker thread; its pages and its end come back on
    // this thread.
    void startScan();
    void cancelScan();
    void finishScan();
    void pageScanned(PendingTransfer page, bool last);
    void pageTaken();
    // Whether more pages of the batch may still come.
    bool moreToCome() const;
    void scanFinished(std::optional<PendingTransfer> end);
    // The dialog's device, mode and resolution from the open device.
    void showSettings();
    int deviceIndex() const;
    void chooseDevice(int index);
    void announce();
    void post(TW_UINT16 twainMessage);
    void requestClose();
    void showIdle();

    const SaneApi *api_;
    SANE_Handle handle_;
    SaneDeviceInfo device_;
    SaneOptions options_;
    TW_UINT32 id_;
    std::vector<SaneDeviceInfo> devices_;
    std::function<void(const SaneDeviceInfo &)> chosen_;
    int state_ = 4;
    TW_UINT16 condition_ = TWCC_SUCCESS;
    TW_UINT16 units_ = TWUN_INCHES;
    TW_INT16 xferCount_ = -1;

    bool showUI_ = false;
    QPointer<QWidget> parent_;
    std::unique_ptr<SaneSourceDialog> dialog_;

    struct Scan;
    std::shared_ptr<Scan> scan_;
    std::thread worker_;
    std::deque<PendingTransfer> pending_; // what the application may take now
    QEventLoop *waiting_ = nullptr;       // a transfer waiting for the next page
    bool announced_ = false;              // a "transfer ready" is on its way
};

} // namespace images::twain
