#pragma once
// A picture as a SANE device sends it, and its packed DIB as a native transfer hands it
// over: a 40-byte BITMAPINFOHEADER, the colour table, bottom-up rows padded to four
// bytes. Grey pictures become 8-bit DIBs with a grey palette, black-and-white ones 1-bit
// (SANE's 1 is black), colour ones 24-bit BGR; 16-bit samples keep their high byte.
#include <QByteArray>
#include <QString>
#include <vector>

namespace images::twain {

struct SanePicture {
    int width = 0;         // pixels per line
    int height = 0;        // lines; 0 when nothing came
    int depth = 8;         // bits per sample: 1, 8 or 16
    int bytesPerLine = 0;  // of each plane
    bool colour = false;
    // One plane for grey or interleaved RGB; three (red, green, blue) from a three-pass
    // device, each laid out as a grey frame.
    std::vector<QByteArray> planes;
    double xDpi = 0;
    double yDpi = 0;
};

// The DIB; empty with the reason in `error` when the picture is empty, too large or
// shorter than its lines.
QByteArray sanePictureToDib(const SanePicture &picture, QString *error = nullptr);

// The largest DIB a transfer builds: a larger scan is refused, not half-made.
constexpr qint64 kMaxDibBytes = qint64(1) << 30;

} // namespace images::twain
