#include "images/Kivtwain.h"

namespace images {

// A placeholder until the session is written: no source manager, nothing to scan.
KIVTWAIN::KIVTWAIN(QObject *owner) { setOWNER(owner); }
KIVTWAIN::~KIVTWAIN() { DESTROY(); }
void KIVTWAIN::DESTROY() {}
QObject *KIVTWAIN::OWNER() const { return OOWNER; }
QObject *KIVTWAIN::setOWNER(QObject *owner)
{
    if (qobject_cast<QWidget *>(owner))
        OOWNER = owner;
    return OOWNER;
}
uint32_t KIVTWAIN::STATE() const { return DWCURSTATE; }
bool KIVTWAIN::ISTWAINAVAILABLE() { return false; }
bool KIVTWAIN::SHOWUI() const { return LSHOWUI; }
bool KIVTWAIN::setSHOWUI(bool show) { return LSHOWUI = show; }
void KIVTWAIN::MODALACQUIRE() {}

} // namespace images

namespace images {

bool scanRunning() { return false; }
void whenNoScanRuns(std::function<void()> then)
{
    if (then)
        then();
}

} // namespace images
