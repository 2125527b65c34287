// The card editor's print command: the print dialog, the sheet's placement, the job and
// its cancel dialog; and what the print dialogs ask of the editor.
#include "card/SheetFormat.h"
#include "editor/CardObjects.h"
#include "editor/Velloras.h"
#include "platform/gui/ModalDialog.h"
#include "platform/runtime/MessageBox.h"
#include "printing/PrintAdjust.h"
#include "printing/PrintDialogs.h"
#include "printing/PrintJob.h"
#include "printing/PrinterSettings.h"
#include "render/CardRenderer.h"

#include <QApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPointer>
#include <QPrinter>

namespace editor {

using namespace printing;

namespace {

const QString kPrinting = QStringLiteral("Print prayer cards");

// Puts the editor back as it was when the job ends, however it ends. The card takes no
// input while the job draws from it, but the keyboard focus stays with the editor: a
// widget that is disabled with the focus drops it, and the shell window, made active
// again by the desktop once the print dialog or the cancel dialog has gone, would give
// the keyboard to the first window of its focus chain. That window's card comes to the
// front, and the next Ctrl+P prints it instead of the card just printed.
struct JobSpan
{
    VELLORAS &editor;
    QWidget *content;
    QPointer<QWidget> focus; // the card's widget that had the keyboard, to have it back
    JobSpan(VELLORAS &e, PCPRINTER &job) : editor(e), content(e.widget())
    {
        editor.printJobStarted(job);
        if (!content)
            return;
        if (QWidget *had = editor.window()->focusWidget(); had && content->isAncestorOf(had)) {
            focus = had;
            editor.setFocus(Qt::OtherFocusReason);
        }
        content->setEnabled(false);
    }
    ~JobSpan()
    {
        if (content)
            content->setEnabled(true);
        if (focus && editor.window()->focusWidget() == &editor)
            focus->setFocus(Qt::OtherFocusReason);
        editor.printJobEnded();
    }
    JobSpan(const JobSpan &) = delete;
    JobSpan &operator=(const JobSpan &) = delete;
};

// True when the user wants the card printed although some of its pictures cannot be
// shown (it would print without them).
bool printWithoutPictures(VELLORAS &editor)
{
    const std::vector<UnshownPicture> unshown = unshownPictures(editor);
    if (unshown.empty())
        return true;
    QString list;
    for (const UnshownPicture &p : unshown)
        list += QStringLiteral("\n    %1  (%2)").arg(p.name, p.found ? QStringLiteral("cannot be read") : QStringLiteral("not found"));
    platform::TEXTBOX box(&editor, QStringLiteral("Pictures missing"),
                          QStringLiteral("The card uses pictures that cannot be shown, so it would print without them:\n%1\n\n"
                                         "Print it without them?")
                              .arg(list),
                          platform::MB_YESNO | platform::MB_ICONQUESTION);
    return box.SHOW() == platform::BOXREPLYYES;
}

} // namespace

printing::CardPicture VELLORAS::METAGET(int dpi)
{
    // The card, never the canvas around it: a card printed from an editor with a
    // scroll bar is not squashed by the bar's strip.
    render::CardRenderer renderer(card(), render::pictureCache());
    return cardPicture(renderer, dpi > 0 ? dpi : platform::units::CardPixels::kPerInch);
}

void VELLORAS::UPFORMAT()
{
    _UPDATEADJ(this, APRINTS(), CFORMAT());
}

void VELLORAS::setPrintSettings(const card::PrintSettings &settings) { document().setPrintSettings(settings); }


// An 8-up card opened from the 8 1/2 x 10 sheet selection; an 8-up card opened otherwise
// (recent list, picker) when that was the 8-up sheet chosen last (the shell's L8X10).
bool VELLORAS::offersTenInchSheet() const
{
    if (!card::SheetFormat::of(CFORMAT()).offersTenInchSheet())
        return false;
    switch (sheetEntry()) {
    case SheetEntry::EightUpOnTen: return true;
    case SheetEntry::None: return window() && window()->property("L8X10").toBool();
    default: return false;
    }
}

void VELLORAS::printJobStarted(QObject &job) { printJob_ = &job; }

void VELLORAS::printJobEnded() { printJob_ = nullptr; }

void VELLORAS::PRINTIT()
{
    // One job at a time: the toolbar stays reachable from other windows meanwhile.
    if (OPRNTR()) {
        QApplication::beep();
        return;
    }
    if (!printWithoutPictures(*this))
        return;

    // The printer the user chose (the shell's printer set-up, an earlier print), on a
    // device of the job's own, so a paper size set for this sheet stays with this job.
    QPrinter device(QPrinter::HighResolution);
    printing::useSharedPrinter(device);
    // Every sheet of the formats is laid out on 8 1/2 x 11 paper; a device that starts on
    // the locale's paper (A4) would cut off the outer cards.
    device.setPageSize(QPageSize(QPageSize::Letter));
    if (const PrintingDeviceSetup &setup = printingDeviceHook().get())
        setup(device);
    device.setPageOrientation(card::SheetFormat::of(CFORMAT(), APRINTS()).landscape() ? QPageLayout::Landscape
                                                                                      : QPageLayout::Portrait);
    cardsToPrint_ = cardsPerSheet(CFORMAT());

    PCPRINTDLG dialog(*this, device);
    if (platform::gui::runModal(dialog) != 1)
        return;

    // The set-up may have turned the page; the driver knows which edge leaves first.
    const bool landscape = device.pageLayout().orientation() == QPageLayout::Landscape;
    PrintPreferences &prefs = printPreferences();
    if (const LandscapeTurn &turn = landscapeTurnHook().get()) {
        const int degrees = turn(device);
        if (degrees == 90)
            prefs.LRITEDGE = true;
        else if (degrees == 270)
            prefs.LRITEDGE = false;
    }
    const PrintRequest request = dialog.request();
    const SheetPlacement placement = placeSheet(request, APRINTS(), landscape, prefs);
    if (placement.paperSize)
        _SETPAPERSIZE(device, placement.paperSize->first, placement.paperSize->second);
    cardsToPrint_ = request.NCARDS;

    // Leaving the edit modes puts what is being typed into the card the job prints.
    FORMVIEW();
    PCPRINTER job(QStringLiteral("Prayer Cards"), device, card(), APRINTS(), CFORMAT(), placement.scale, request.NFORM,
                  placement.horizontal, placement.vertical);
    if (!job.IsValid()) {
        platform::WARNINGBOX(this, kPrinting,
                             QStringLiteral("There is no printer to print on. Set up a printer for this computer "
                                            "(or choose one under Setup), then print again."))
            .SHOW();
        return;
    }
    bool printed = false;
    QString failure;
    {
        JobSpan span(*this, job);
        PRINTABORT cancel(*this, job);
        cancel.show();
        printed = job.Start();
        failure = job.aborted() ? QString() : job.failure();
    }
    if (!printed && !failure.isEmpty())
        platform::WARNINGBOX(this, kPrinting, failure).SHOW();
}

} // namespace editor
