#pragma once
// What the two windows that scan (the card editor and the image library) share: the
// image folder, the save-as dialog a scanned picture is named in, and the texts of the
// scanner errors they show.
#include <QString>
#include <functional>

#include "platform/runtime/Hook.h"

class QWidget;

namespace images {

class KIVTWAIN;

// The image folder as the program names it: the default folder followed by "assets\".
QString imageFolder();
// Makes the image folder when it is missing, as a new data folder's first scan finds it;
// false when it is not there and cannot be made. Both windows that scan call it before
// they write a picture.
bool makeImageFolder();

// The save-as dialog for a scanned picture: caption "Save scanned image as .BMP file",
// filter "*.BMP", initial name "*.BMP", asking before it replaces a file. Returns the
// path chosen, empty when the user cancelled.
QString askScanFileName(QWidget *owner);
using ScanFileDialog = std::function<QString(QWidget *owner)>;
// Stands in for the user working that dialog.
platform::Hook<ScanFileDialog> &scanFileDialogHook();

// The name a scan is saved under in the image folder: the chosen file's name, trimmed,
// followed by its extension (none is added); the folder chosen is not used.
QString scanFileNameOf(const QString &chosenPath);

// The text shown for an error code of a scan session.
QString twainErrorText(unsigned code);
// The text an owner shows for an error of its session: the code's text and, when the
// source could not be opened because no scanner was found, a line saying so and what
// the user can do about it.
QString scanErrorText(KIVTWAIN *session, unsigned code);

} // namespace images
