#pragma once
// The program's source manager: TWAIN's source-manager and data-source operations over
// SANE. Each SANE device is one data source; its user interface is a dialog of ours.
#include <memory>

#include "images/twain/SourceManagerLibrary.h"

namespace images::twain {

std::unique_ptr<SourceManagerLibrary> makeSaneSourceManagerLibrary();

} // namespace images::twain
