#include "card/PrinterSettings.h"

#include <QPrinter>

#include <memory>

namespace card {

PrintPreferences &printPreferences()
{
    static PrintPreferences prefs;
    return prefs;
}

QPrinter &sharedPrinter()
{
    static std::unique_ptr<QPrinter> printer;
    if (!printer)
        printer = std::make_unique<QPrinter>();
    return *printer;
}

} // namespace card
