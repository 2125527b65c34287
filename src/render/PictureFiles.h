#pragma once
// Where a card's picture is found, and how an image object decodes it: the image
// controls and the card renderer take a picture's file the same way, so both show the
// same pixels from the same cached decode.
#include "platform/imaging/Image.h"
#include "platform/runtime/Error.h"

#include <QString>

#include <optional>

namespace render {

class PictureCache;

// The path an image object accepts for a file name: the name itself when that file
// exists, else the file of the same name in "assets\" below the default folder when that
// one exists, else an empty text.
QString acceptedImagePath(const QString &fileName);

// A plain picture's file decoded as an image object decodes it, through the cache: the
// name without trailing blanks, taken without regard to case; an icon is no picture a
// card can hold (the empty picture, no failure).
platform::imaging::Image decodePicture(PictureCache &cache, const QString &fileName,
                                       std::optional<platform::ERROR> *failure = nullptr);

} // namespace render
