#include "images/twain/SaneSourceManager.h"

namespace images::twain {

// Not written yet: no source manager, so no scanning.
std::unique_ptr<SourceManagerLibrary> makeSaneSourceManagerLibrary() { return nullptr; }

} // namespace images::twain
