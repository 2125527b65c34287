#pragma once
// The binary file object for files past 2 and 4 GB: positions and the size are whole
// byte counts carried as doubles, and every move is a 64-bit one.
#include "classlib/files/KivFileBin.h"

namespace library {

class KIVFILEBIN64 : public KIVFILEBIN
{
    Q_OBJECT
public:
    using KIVFILEBIN::KIVFILEBIN;

    // A refused move (a target before the start) records 25 and answers -1; the position
    // stays. A successful move leaves the error code as it was.
    Q_INVOKABLE double SEEK64(double distance, uint32_t origin);
    Q_INVOKABLE double FTELL64() { return SEEK64(0, 1); }
    // The largest size a 32-bit signed move could reach.
    Q_INVOKABLE static double I64EXP() { return 2147483647.0; }

    double SEEK(double distance, uint32_t origin) override { return SEEK64(distance, origin); }
    double TELL() override;
    double GOTOP() override { return SEEK64(0, 0); }
    double GOBOTTOM() override { return SEEK64(0, 2); }
    double GOTO(double position) override { return SEEK64(position, 0); }
    // The size as last measured; CLOSE keeps it.
    double SIZE() const override { return r8Size_; }
    double __UPDATESIZE() override;

private:
    double r8Size_ = 0;
};

} // namespace library
