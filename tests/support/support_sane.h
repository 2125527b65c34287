#pragma once
// Tests that scan with other settings of SANE's test devices. SANE reads its
// configuration once a process, so such a test runs again, the same function and data
// row, in a process of its own whose SANE_CONFIG_DIR holds the project's test devices
// with those settings of test.conf changed.
#include <QMap>
#include <QString>

namespace testsupport {

// Runs the current test function (and data row) again with the settings changed. Empty
// when that run passed, else what it printed; `output` takes what it printed in any case.
// The key "dll.conf" stands for the list of backends SANE loads, one a line ("": none, so
// SANE finds no scanner at all).
QString runWithSaneSettings(const QMap<QString, QString> &changes, QString *output = nullptr);
// True inside that run.
bool inSaneSettingsRun();

// The settings of a device whose reads fail with that SANE status ("SANE_STATUS_IO_ERROR")
// and which sends nothing meanwhile (see support_sane.cpp for why).
QMap<QString, QString> failingDevice(const QString &status);

} // namespace testsupport

// At the top of a test function: outside the run with its own settings, starts that run,
// checks that it passed and returns.
#define WITH_SANE_SETTINGS(...)                                                                            \
    do {                                                                                                   \
        if (!testsupport::inSaneSettingsRun()) {                                                           \
            const QString failed = testsupport::runWithSaneSettings(__VA_ARGS__);                          \
            QVERIFY2(failed.isEmpty(), qPrintable(failed));                                                \
            return;                                                                                        \
        }                                                                                                  \
    } while (false)
