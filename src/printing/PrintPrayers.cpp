/*
 * Runs a modal dialog that lists prayer names, previews one prayer at a time and starts a print
 * job for all or for the selected ones. The names are read from the table once while the dialog is
 * built, and the text of a prayer is read afresh each time it is previewed. Key and mouse events
 * in the list lead to previewPrayer, which loads the rich edit control; METAGET, METASET and
 * METARICH then draw that control's document, so the control's size and wrapping decide what fits.
 * The flag listed_ links reading the list to PRINT, and lastFitted_ keeps the outcome of the
 * latest rendering.
 */
#include "printing/PrintPrayers.h"

#include "printing/PrinterSettings.h"
#include "data/TableFaults.h"
#include "data/VlPrayers.h"
#include "objects/RichEdit20.h"
#include "render/TextDrawing.h"
#include "platform/runtime/Codepage.h"
#include "platform/runtime/DialogUnits.h"
#include "platform/runtime/ErrorCatch.h"
#include "platform/runtime/MessageBox.h"
#include "printing/PrayerPages.h"
#include "printing/PrinterSetup.h"

#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QTextDocument>
#include <QVBoxLayout>

#include <algorithm>

using platform::Value;
using platform::dialogButton;
using platform::dialogUnits;

namespace printing {

namespace {

const QString kCaption = QStringLiteral("Print Prayers");
// The preview's sunken edge, on every side: the text area is the control less twice this.
constexpr int kEdge = 2;

// The text area of a preview control: the control less its sunken edge all round.
QSize textAreaOf(const objects::RICHEDIT20 &control)
{
    // A control of 300 x 400 pixels gives 296 x 396. Below 4 pixels either way the side is held at
    // 0 rather than going negative, and METARICH then draws nothing.
    return QSize(std::max(0, control.width() - 2 * kEdge), std::max(0, control.height() - 2 * kEdge));
}

} // namespace

// ---------------------------------------------------------------------------------
// THISLISTVIEW

THISLISTVIEW::THISLISTVIEW(QWidget *owner) : QListWidget(owner)
{
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setToolTip(QStringLiteral("To select multiple items,\nhold down Ctrl key."));
}

int THISLISTVIEW::SORTBYNAME(const QString &first, const QString &second)
{
    int c = first.compare(second, Qt::CaseInsensitive);
    // Names that differ only in case still get a fixed order: "Amen" sorts before "amen" because
    // the capital has the lower code. The result is 0 only for identical strings.
    if (c == 0)
        c = first.compare(second);
    // compare promises only the sign of its result, so it is reduced to exactly -1, 0 or 1.
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

void THISLISTVIEW::setNames(QStringList names)
{
    // Sorts the by-value copy, so the caller's list keeps its order. The test must stay a strict
    // "less than": answering true for equal names would break what the sort requires.
    std::stable_sort(names.begin(), names.end(), [](const QString &a, const QString &b) { return SORTBYNAME(a, b) < 0; });
    // Clearing the items drops the selection with them, so after a refill nothing is selected.
    clear();
    addItems(names);
}

QStringList THISLISTVIEW::selectedNames() const
{
    QStringList names;
    // Walks the rows from the top because selectedItems() promises no particular order.
    for (int i = 0; i < count(); ++i)
        if (item(i)->isSelected())
            names << item(i)->text();
    return names;
}

void THISLISTVIEW::keyReleaseEvent(QKeyEvent *event)
{
    QListWidget::keyReleaseEvent(event);
    if (event->key() != Qt::Key_Up && event->key() != Qt::Key_Down)
        return;
    // The owner is asked by method name at run time, so the list needs no knowledge of the
    // dialog's type. The signature string must match the Q_INVOKABLE declaration exactly; after a
    // rename the arrow keys would silently stop updating the preview.
    QObject *owner = parent();
    if (owner && owner->metaObject()->indexOfMethod("LISTVIEWKEYUP()") >= 0)
        QMetaObject::invokeMethod(owner, "LISTVIEWKEYUP", Qt::DirectConnection);
}

// ---------------------------------------------------------------------------------
// PRINTPRAYERSDLG

PRINTPRAYERSDLG::PRINTPRAYERSDLG(QWidget *owner) : QDialog(owner)
{
    setModal(true);
    setObjectName(QStringLiteral("PRINTPRAYERSDLG"));
    setWindowTitle(kCaption);
    setFixedSize(dialogUnits(*this, 0, 0, 386, 329).size());

    THERADIOBUTTONGROUP1 = new QGroupBox(QStringLiteral("Select Format"), this);
    // As wide as the list beneath it, so the longer choice reads whole.
    THERADIOBUTTONGROUP1->setGeometry(dialogUnits(*this, 4, 6, 152, 40));
    THERADIOBUTTON1 = new QRadioButton(QStringLiteral("Print all prayers"), THERADIOBUTTONGROUP1);
    THERADIOBUTTON2 = new QRadioButton(QStringLiteral("Print prayers selected below"), THERADIOBUTTONGROUP1);
    auto *radios = new QVBoxLayout(THERADIOBUTTONGROUP1);
    radios->addWidget(THERADIOBUTTON1);
    radios->addWidget(THERADIOBUTTON2);
    THEFIXEDTEXT1 = new QLabel(QStringLiteral("Selected prayers"), this);
    THEFIXEDTEXT1->setGeometry(dialogUnits(*this, 6, 52, 120, 10));

    LISTVIEW1 = new THISLISTVIEW(this);
    LISTVIEW1->setGeometry(dialogUnits(*this, 4, 64, 152, 236));
    THEFIXEDTEXT1->setBuddy(LISTVIEW1);

    RICHEDIT1 = new objects::RICHEDIT20(this);
    RICHEDIT1->setGeometry(dialogUnits(*this, 160, 3, 222, 298));
    RICHEDIT1->setReadOnly(true);
    RICHEDIT1->URLSET(false);
    RICHEDIT1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    RICHEDIT1->setLineWidth(kEdge);
    // What the preview shows is what a cell prints: no scrolling past its area, no
    // margin inside it, the text wrapped at its width.
    RICHEDIT1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    RICHEDIT1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    RICHEDIT1->setLineWrapMode(QTextEdit::WidgetWidth);
    // The preview is never the focus window: a click into it leaves the focus in the list.
    RICHEDIT1->setFocusPolicy(Qt::NoFocus);
    // Also sets the document's zero margin and wrap mode, so they hold before the first prayer is
    // previewed.
    RICHEDIT1VALUE(QString());

    PUSHBUTTON1 = dialogButton(this, QStringLiteral("&Print"), dialogUnits(*this, 171, 308, 53, 14));
    PUSHBUTTON2 = dialogButton(this, QStringLiteral("&Setup"), dialogUnits(*this, 244, 308, 53, 14));
    PUSHBUTTON3 = dialogButton(this, QStringLiteral("&Cancel"), dialogUnits(*this, 317, 308, 53, 14));
    PUSHBUTTON1->setDefault(true);
    // Each call places its second widget after its first, so the calls must run in chain order:
    // list, the two choices, then the three buttons.
    setTabOrder(LISTVIEW1, THERADIOBUTTON1);
    setTabOrder(THERADIOBUTTON1, THERADIOBUTTON2);
    setTabOrder(THERADIOBUTTON2, PUSHBUTTON1);
    setTabOrder(PUSHBUTTON1, PUSHBUTTON2);
    setTabOrder(PUSHBUTTON2, PUSHBUTTON3);
    platform::fitToText(*this);

    connect(PUSHBUTTON1, &QPushButton::clicked, this, &PRINTPRAYERSDLG::PRINT);
    connect(PUSHBUTTON2, &QPushButton::clicked, this, &PRINTPRAYERSDLG::SETUP);
    connect(PUSHBUTTON3, &QPushButton::clicked, this, [this] { done(0); });
    connect(LISTVIEW1, &QListWidget::itemPressed, this, &PRINTPRAYERSDLG::LISTVIEWMOUSEBUTTONDOWN);

    // POSTINIT
    BUILDLISTVIEWITEMS();
    // The program's printer, on the letter paper the cells are laid out on.
    ODEVICE = std::make_unique<QPrinter>(QPrinter::HighResolution);
    // The letter size and portrait orientation are set after the shared printer is applied, so
    // they stand over whatever page that brought.
    printing::useSharedPrinter(*ODEVICE);
    ODEVICE->setPageSize(QPageSize(QPageSize::Letter));
    ODEVICE->setPageOrientation(QPageLayout::Portrait);
    THERADIOBUTTON2->setChecked(true);
    LISTVIEW1->setFocus(Qt::OtherFocusReason);
}

// Defined here, where QPrinter is a complete type; the header only declares it, and the unique_ptr
// needs the full type to delete it.
PRINTPRAYERSDLG::~PRINTPRAYERSDLG() = default;

bool PRINTPRAYERSDLG::BUILDLISTVIEWITEMS()
{
    QStringList names;
    std::optional<platform::ERROR> trouble;
    {
        // The table is opened, read and closed inside this scope. The first error is copied out
        // before the scope ends, so the message further down is shown with the server already
        // gone.
        platform::ErrorCatch errors;
        data::VLPRAYERS server(Value(), Value(true), Value(true));
        if (server.isOpen()) {
            // Stops at the first caught error as well as at the end of the table, so a failing
            // read cannot keep the loop going.
            for (server.GOTOP(); !server.EOF_() && !errors.caught(); server.SKIP(1))
                names << server.FIELDGET(QStringLiteral("PRNAME")).toText().trimmed();
            server.CLOSE();
        }
        trouble = errors.first;
    }
    LISTVIEW1->setNames(names);
    LISTVIEW1->setEnabled(true);
    // A table read without trouble counts as listed even when it has no prayers, so PRINT does not
    // read it again but reports that there is nothing to print.
    listed_ = !trouble;
    if (trouble) {
        // A list that stops short for a failed read would look complete, and an empty one
        // as a table without prayers while another workstation holds it.
        if (trouble->isSharingConflict())
            data::showListInUse(*LISTVIEW1);
        else
            LISTVIEW1->clear();
        // Told once the table is let go.
        const QString consequence = QStringLiteral("they cannot be listed for printing");
        data::warnTableTrouble(this, *trouble, kCaption, consequence,
                               QStringLiteral("The prayers cannot be read, so %1.").arg(consequence));
    }
    return listed_;
}

QString PRINTPRAYERSDLG::RICHEDIT1VALUE() const { return platform::fromCp1252(RICHEDIT1->value()); }

void PRINTPRAYERSDLG::RICHEDIT1VALUE(const QString &text)
{
    try {
        RICHEDIT1->setValue(platform::toCp1252(text));
    } catch (const platform::ERROR &) {
        // Text the reader refuses shows (and prints) as nothing.
        RICHEDIT1->setValue(QByteArray());
    }
    // Applied on every call, after the value is set. With no margin the text starts at the corner
    // of the area METARICH draws into, and a word wider than the line is broken rather than
    // running out of the area.
    QTextDocument *doc = RICHEDIT1->document();
    doc->setDocumentMargin(0);
    QTextOption option = doc->defaultTextOption();
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    doc->setDefaultTextOption(option);
}

QSize PRINTPRAYERSDLG::textArea() const { return textAreaOf(*RICHEDIT1); }

bool PRINTPRAYERSDLG::METARICH(const objects::RICHEDIT20 &control, int, QPainter &painter, bool *whole)
{
    // Set before the early returns, so a control without text or without room reports nothing as
    // cut off.
    if (whole)
        *whole = true;
    if (control.document()->isEmpty())
        return false;
    const QSizeF area(textAreaOf(control));
    if (area.isEmpty())
        return false;
    render::drawDocumentFitting(painter, *control.document(), QRectF(QPointF(0, 0), area), whole);
    return true;
}

bool PRINTPRAYERSDLG::METASET(QPainter &painter) { return METARICH(*RICHEDIT1, 1, painter, &lastFitted_); }

QPicture PRINTPRAYERSDLG::METAGET()
{
    QPicture picture;
    // Starts every rendering as fitting, so an earlier prayer's result cannot linger.
    lastFitted_ = true;
    bool drawn = false;
    {
        // The painter lives in its own block because it must finish recording before the picture
        // is given its frame and returned.
        QPainter painter(&picture);
        drawn = METASET(painter);
    }
    if (!drawn)
        return QPicture();
    // Without this the frame would be only the bounds of what was drawn. A two-line prayer and a
    // full one now have the same frame, so both scale alike when placed in a cell.
    picture.setBoundingRect(QRect(QPoint(0, 0), textArea()));
    return picture;
}

void PRINTPRAYERSDLG::previewPrayer(const QString &name)
{
    // A blank name leaves the present preview standing; a name that is not found empties it.
    if (name.trimmed().isEmpty())
        return;
    QString text;
    std::optional<platform::ERROR> trouble;
    {
        platform::ErrorCatch errors;
        data::VLPRAYERS server(Value(), Value(true), Value(true));
        if (server.isOpen() && findPrayer(server, name))
            text = server.FIELDGET(QStringLiteral("PRTEXT")).toText();
        server.CLOSE();
        trouble = errors.first;
    }
    // The preview is replaced before any message, so the previous prayer's text does not stand
    // behind a warning about this one.
    RICHEDIT1VALUE(text);
    if (trouble && trouble->isSharingConflict())
        data::warnTableTrouble(this, *trouble, kCaption, QStringLiteral("the prayer cannot be shown"));
}

void PRINTPRAYERSDLG::LISTVIEWKEYUP()
{
    // With several prayers selected, the topmost selected one is previewed, which need not be the
    // one the arrow key just reached.
    const QStringList selected = LISTVIEW1->selectedNames();
    if (!selected.isEmpty())
        previewPrayer(selected.first());
}

void PRINTPRAYERSDLG::LISTVIEWMOUSEBUTTONDOWN(QListWidgetItem *item)
{
    // Previews the item pressed, even when a Ctrl press has just taken it out of the selection.
    if (item)
        previewPrayer(item->text());
}

void PRINTPRAYERSDLG::PRINT()
{
    // A failed reread has already told the user why, so this only returns. After a successful one
    // the list has no selection, so printing selected prayers ends at the message below until some
    // are chosen.
    if (!listed_ && !BUILDLISTVIEWITEMS())
        return;
    const bool selected = THERADIOBUTTON2->isChecked();
    if (selected && LISTVIEW1->selectedItems().isEmpty()) {
        platform::TEXTBOX(this, QStringLiteral("Nothing to print"), QStringLiteral("No prayers selected."),
                          platform::MB_OK | platform::MB_ICONSTOP)
            .SHOW();
        LISTVIEW1->setFocus(Qt::OtherFocusReason);
        return;
    }
    if (!selected && LISTVIEW1->count() == 0) {
        platform::TEXTBOX(this, QStringLiteral("Nothing to print"), QStringLiteral("There are no prayers to print."),
                          platform::MB_OK | platform::MB_ICONSTOP)
            .SHOW();
        LISTVIEW1->setFocus(Qt::OtherFocusReason);
        return;
    }
    // Asked only once there is something to print, and before the job is created, so a refusal
    // leaves nothing started.
    if (!printing::mayReplaceOutputFile(this, *ODEVICE)) {
        LISTVIEW1->setFocus(Qt::OtherFocusReason);
        return;
    }
    PPPRINTER job(QStringLiteral("Prayers"), *ODEVICE, *this, *LISTVIEW1, selected);
    if (!job.IsValid()) {
        platform::WARNINGBOX(this, kCaption,
                             QStringLiteral("There is no printer to print on. Set up a printer for this computer "
                                            "(or choose one under Setup), then print again."))
            .SHOW();
    } else if (!job.Start()) {
        // The outcomes exclude one another: prayers cut short are named only when the job has
        // succeeded. In every case the dialog stays open for another print.
        platform::WARNINGBOX(this, kCaption, job.failure()).SHOW();
    } else if (!job.cutShort().isEmpty()) {
        platform::TEXTBOX(this, kCaption,
                          QStringLiteral("These prayers are longer than a printed page holds. Each was printed as far "
                                         "as the preview shows it:\n\n    %1")
                              .arg(job.cutShort().join(QStringLiteral("\n    "))),
                          platform::MB_OK | platform::MB_ICONINFORMATION)
            .SHOW();
    }
    LISTVIEW1->setFocus(Qt::OtherFocusReason);
}

void PRINTPRAYERSDLG::SETUP()
{
    printing::openPrinterSetup(this, *ODEVICE);
    LISTVIEW1->setFocus(Qt::OtherFocusReason);
}

void PRINTPRAYERSDLG::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    LISTVIEW1->setFocus(Qt::OtherFocusReason);
}

} // namespace printing
