#pragma once
// DIB drawing beside the card painters' own (ImageDrawing.h): the frame control's keyed
// drawing, and plain copies of a picture the caller holds or of a file.
#include "platform/imaging/Image.h"

#include <QString>

class QPainter;

namespace objects {

// The frame picture of a frame control: as _STRETCHDIBT (file decoded afresh, turned,
// key colour transparent, unsmoothed per the painter's stretch mode).
bool _STRETCHDIBTC(QPainter &painter, int x, int y, int width, int height, const QString &fileName, int degrees);

// The whole picture stretched to the rectangle, covering it where the picture is
// opaque; where it is transparent (a PNG's clear parts) what lies beneath shows.
// FALSE, drawing nothing, for the empty picture. The picture stays the caller's.
bool _STRETCHDIBPTR(QPainter &painter, int x, int y, int width, int height, const platform::imaging::Image &picture);

// The same from a file, decoded afresh; FALSE when it does not exist or cannot be
// decoded.
bool _STRETCHDIB(QPainter &painter, int x, int y, int width, int height, const QString &fileName);

} // namespace objects
