/*
 * Keeps a font choice in plain value fields that the lists, boxes, check boxes and sample all
 * display. Values come in through fillFrom and reach the controls when SETVALUES runs; a user's
 * pick goes the other way, its handler storing the value, raising that attribute's flag and
 * redrawing the sample. quiet_ keeps the two directions apart, because a selection made by code
 * fires the same signal as one made by the user. Typed text waits in its box until the focus
 * leaves or OK is pressed, and QLineEdit's modified mark tells whether any is waiting. Afterwards
 * changes() reads the flagged values, while writeTo() copies values regardless of the flags.
 */
#include "tools/NewGetFont.h"

#include "objects/FontList.h"
#include "objects/FontSpec.h"
#include "platform/runtime/DialogUnits.h"
#include "platform/runtime/MessageBox.h"

#include <QApplication>
#include <QCheckBox>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTextCursor>
#include <QTextEdit>

namespace tools {

using platform::dialogButton;
using platform::dialogUnits;

namespace {

const QString kCaption = QStringLiteral("Font Selection");
// The order is tied to styleRow(), which turns code 3 into row 2, "Bold"; the texts are tied to
// styleCode(), which compares them letter for letter. A change here has to be carried into both.
const QStringList kStyles = {QStringLiteral("Regular"), QStringLiteral("Italic"), QStringLiteral("Bold"),
                             QStringLiteral("Bold Italic")};

// Compares the whole entry, so "Bold Italic" cannot be mistaken for "Bold", but surrounding blanks
// would defeat a match; styleChosen trims first. An entry that matches none of the three tests
// counts as 1, Regular.
int styleCode(const QString &entry)
{
    if (entry == QLatin1String("Bold Italic"))
        return 4;
    if (entry == QLatin1String("Italic"))
        return 2;
    if (entry == QLatin1String("Bold"))
        return 3;
    return 1;
}

// The style list's row of a style code; -1 for a code outside 1 to 4.
int styleRow(int code)
{
    switch (code) {
    case 1: return 0;
    case 2: return 1;
    case 3: return 2;
    case 4: return 3;
    default: return -1;
    }
}

// The comparison is exact, in letter case and in trailing blanks, so callers must build the text
// just as the list holds it. The first match wins; -1 means none and can go straight to
// selectQuietly.
int rowOf(const QListWidget *list, const QString &entry)
{
    for (int i = 0; i < list->count(); ++i) {
        if (list->item(i)->text() == entry)
            return i;
    }
    return -1;
}

QListWidget *listBox(QWidget *owner, const QRect &where, const QStringList &entries)
{
    auto *list = new QListWidget(owner);
    list->setGeometry(where);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    list->addItems(entries);
    return list;
}

// Asks for the selection and not for the current row, because Qt can move the current row without
// selecting it. An emptied selection gives -1, which the chosen handlers ignore.
int selectedRow(const QListWidget *list)
{
    const QList<QListWidgetItem *> items = list->selectedItems();
    return items.isEmpty() ? -1 : list->row(items.first());
}

void refuse(QWidget *owner, const QString &text) { platform::WARNINGBOX(owner, kCaption, text).SHOW(); }

} // namespace

// The lists are filled before any signal is connected, so filling them cannot count as a choice.
// The boxes stay empty and the lists unselected until the owner calls SETVALUES.
NEWGETFONT::NEWGETFONT(QWidget *owner) : QDialog(owner)
{
    setModal(true);
    setObjectName(QStringLiteral("NEWGETFONT"));
    setWindowTitle(kCaption);
    setFixedSize(dialogUnits(*this, 0, 0, 281, 209).size());

    // Has to run before installedFontList() is read on the next line, or LISTBOX1 would be filled
    // from the list as it stood before the rebuild.
    objects::_FILLAFONTS();
    LISTBOX1 = listBox(this, dialogUnits(*this, 12, 26, 120, 148), objects::installedFontList());
    FIXEDTEXT1 = new QLabel(QStringLiteral("Face:"), this);
    FIXEDTEXT1->setGeometry(dialogUnits(*this, 12, 3, 24, 11));
    PUSHBUTTON1 = dialogButton(this, QStringLiteral("Color"), dialogUnits(*this, 216, 99, 53, 12));
    LISTBOX2 = listBox(this, dialogUnits(*this, 224, 26, 32, 60), objects::fontSizeList());
    FIXEDTEXT3 = new QLabel(QStringLiteral("Size:"), this);
    FIXEDTEXT3->setGeometry(dialogUnits(*this, 224, 3, 20, 11));
    CHECKBOX1 = new QCheckBox(QStringLiteral("Underlined"), this);
    CHECKBOX1->setGeometry(dialogUnits(*this, 148, 97, 54, 11));
    QFont underlined = CHECKBOX1->font();
    underlined.setUnderline(true);
    CHECKBOX1->setFont(underlined);
    CHECKBOX2 = new QCheckBox(QStringLiteral("Strikeout"), this);
    CHECKBOX2->setGeometry(dialogUnits(*this, 148, 109, 56, 11));
    QFont struck = CHECKBOX2->font();
    struck.setStrikeOut(true);
    CHECKBOX2->setFont(struck);
    LISTBOX3 = listBox(this, dialogUnits(*this, 148, 26, 60, 60), kStyles);
    FIXEDTEXT4 = new QLabel(QStringLiteral("Style:"), this);
    FIXEDTEXT4->setGeometry(dialogUnits(*this, 148, 3, 23, 11));
    SINGLELINEEDIT1 = new QLineEdit(this);
    SINGLELINEEDIT1->setGeometry(dialogUnits(*this, 12, 14, 120, 12));
    SINGLELINEEDIT2 = new QLineEdit(this);
    SINGLELINEEDIT2->setGeometry(dialogUnits(*this, 224, 14, 30, 12));
    SINGLELINEEDIT3 = new QLineEdit(this);
    SINGLELINEEDIT3->setGeometry(dialogUnits(*this, 148, 14, 60, 12));
    SINGLELINEEDIT3->setReadOnly(true);
    // Together with read-only this keeps the keyboard out of the box: a style comes from LISTBOX3
    // alone, so there is no typed style to check on leaving, as there is for face and size.
    SINGLELINEEDIT3->setFocusPolicy(Qt::NoFocus);
    // A box the user cannot type in looks like the dialog around it.
    QPalette readOnly = SINGLELINEEDIT3->palette();
    readOnly.setColor(QPalette::Base, readOnly.color(QPalette::Window));
    SINGLELINEEDIT3->setPalette(readOnly);
    PUSHBUTTON2 = dialogButton(this, QStringLiteral("&OK"), dialogUnits(*this, 62, 186, 53, 12));
    // Enter in one of the boxes can press OK without the focus leaving that box, so ok() has to
    // take the typed text itself and cannot rely on eventFilter.
    PUSHBUTTON2->setDefault(true);
    PUSHBUTTON3 = dialogButton(this, QStringLiteral("&Cancel"), dialogUnits(*this, 165, 186, 53, 12));
    RICHEDIT1 = new QTextEdit(this);
    RICHEDIT1->setGeometry(dialogUnits(*this, 139, 124, 130, 50));
    RICHEDIT1->setAcceptRichText(false);
    RICHEDIT1->setPlainText(QStringLiteral("AaBbCcDd..."));
    platform::fitToText(*this);

    // The boxes take the focus first, in the order the eye reads them.
    setTabOrder(SINGLELINEEDIT1, LISTBOX1);
    // Each call places its second widget right after its first, so the calls must follow the chain
    // from front to back; a new control needs both its neighbours' links changed.
    setTabOrder(LISTBOX1, LISTBOX3);
    setTabOrder(LISTBOX3, SINGLELINEEDIT2);
    setTabOrder(SINGLELINEEDIT2, LISTBOX2);
    setTabOrder(LISTBOX2, CHECKBOX1);
    setTabOrder(CHECKBOX1, CHECKBOX2);
    setTabOrder(CHECKBOX2, PUSHBUTTON1);
    setTabOrder(PUSHBUTTON1, RICHEDIT1);
    setTabOrder(RICHEDIT1, PUSHBUTTON2);
    setTabOrder(PUSHBUTTON2, PUSHBUTTON3);

    // A choice is a selection the user makes: a list taking the focus by keyboard moves
    // its current entry to the first one without selecting it, and that is no choice.
    connect(LISTBOX1, &QListWidget::itemSelectionChanged, this, [this] { faceChosen(selectedRow(LISTBOX1)); });
    connect(LISTBOX3, &QListWidget::itemSelectionChanged, this, [this] { styleChosen(selectedRow(LISTBOX3)); });
    connect(LISTBOX2, &QListWidget::itemSelectionChanged, this, [this] { sizeChosen(selectedRow(LISTBOX2)); });
    connect(PUSHBUTTON1, &QPushButton::clicked, this, &NEWGETFONT::colourClicked);
    // clicked is sent for the user's click but not for setChecked, so SETVALUES can set the box
    // without raising LCULIN. The flag stays up after a second click: on and off again leaves
    // LULIN false with LCULIN true, and changes() then removes underlining from the whole
    // selection.
    connect(CHECKBOX1, &QCheckBox::clicked, this, [this](bool checked) {
        LULIN = checked;
        LCULIN = true;
        SETSAMPLE();
    });
    connect(CHECKBOX2, &QCheckBox::clicked, this, [this](bool checked) {
        LSTKO = checked;
        LCSTKO = true;
        SETSAMPLE();
    });
    // textEdited reports typing but not setText, so showing a value in the box does not start a
    // search in the list.
    connect(SINGLELINEEDIT1, &QLineEdit::textEdited, this, [this](const QString &t) { typeAhead(LISTBOX1, t); });
    connect(SINGLELINEEDIT2, &QLineEdit::textEdited, this, [this](const QString &t) { typeAhead(LISTBOX2, t); });
    SINGLELINEEDIT1->installEventFilter(this);
    SINGLELINEEDIT2->installEventFilter(this);
    connect(PUSHBUTTON2, &QPushButton::clicked, this, &NEWGETFONT::ok);
    // Escape and the window's close button end the dialog the same way (reject: 0).
    connect(PUSHBUTTON3, &QPushButton::clicked, this, &QDialog::reject);
}

// The selection signal arrives while setCurrentRow or clearSelection is still running, so raising
// quiet_ around them is enough for the chosen handlers to see it. It is a plain flag and not a
// counter: a nested call would lower it early.
void NEWGETFONT::selectQuietly(QListWidget *list, int row)
{
    quiet_ = true;
    list->setCurrentRow(row);
    if (row < 0)
        list->clearSelection();
    quiet_ = false;
}

// Besides showing the values, this drops typed text that was waiting: setText clears the modified
// mark of both boxes, so takeFaceBox and takeSizeBox then find nothing to take. It must therefore
// run after a typed value has been read.
void NEWGETFONT::SETVALUES()
{
    // The face is padded with blanks to kFontNameWidth because rowOf compares whole entries and
    // the face list holds its names at that width. Texts read back from the list are trimmed
    // again.
    const int face = rowOf(LISTBOX1, CFACE.trimmed().leftJustified(objects::kFontNameWidth, QLatin1Char(' ')));
    selectQuietly(LISTBOX1, face);
    // The face in force shows even when the list does not hold it under that name (a
    // face that fontconfig maps to another family, such as "Arial"): the user sees which
    // face the text has.
    SINGLELINEEDIT1->setText(face >= 0 ? LISTBOX1->item(face)->text().trimmed() : CFACE.trimmed());

    const int style = styleRow(NSTYLE);
    selectQuietly(LISTBOX3, style);
    SINGLELINEEDIT3->setText(style >= 0 ? kStyles.at(style) : QString());

    const QString size = QString::number(NSIZE);
    selectQuietly(LISTBOX2, rowOf(LISTBOX2, size));
    SINGLELINEEDIT2->setText(size);

    CHECKBOX1->setChecked(LULIN);
    CHECKBOX2->setChecked(LSTKO);
    SETSAMPLE();
}

// Merging touches just the properties set here and covers the whole document, including text the
// user typed into the sample.
void NEWGETFONT::SETSAMPLE()
{
    QTextCharFormat format;
    format.setFontFamilies(QStringList{CFACE.trimmed()});
    // A size of 0 (none known) leaves the sample at the size it has.
    if (NSIZE > 0)
        format.setFontPointSize(NSIZE);
    format.setFontWeight(NSTYLE == 3 || NSTYLE == 4 ? QFont::Bold : QFont::Normal);
    format.setFontItalic(NSTYLE == 2 || NSTYLE == 4);
    format.setFontUnderline(LULIN);
    format.setFontStrikeOut(LSTKO);
    // The mask keeps each part within 0 to 255, the range QColor accepts; 300 would become 44.
    format.setForeground(QColor(NRED & 0xFF, NGREEN & 0xFF, NBLUE & 0xFF));
    QTextCursor all(RICHEDIT1->document());
    all.select(QTextCursor::Document);
    all.mergeCharFormat(format);
}

// Reads the format without touching the change flags, so values loaded here do not count as
// choices. The controls still show the old values until SETVALUES is called.
void NEWGETFONT::fillFrom(const QTextCharFormat &format)
{
    const QStringList families = format.fontFamilies().toStringList();
    CFACE = families.isEmpty() ? format.font().family() : families.first();
    NSIZE = int(format.fontPointSize());
    // Semi-bold and heavier text shows as "Bold". Its real weight is lost here but survives in the
    // text, since changes() writes a weight only after the user picks a style.
    const bool bold = format.fontWeight() >= QFont::DemiBold;
    const bool italic = format.fontItalic();
    NSTYLE = bold && italic ? 4 : italic ? 2 : bold ? 3 : 1;
    LULIN = format.fontUnderline();
    LSTKO = format.fontStrikeOut();
    // Text without a colour of its own has no brush, and the dialog then starts from black.
    const QColor colour = format.foreground().style() == Qt::NoBrush ? QColor(Qt::black) : format.foreground().color();
    NRED = colour.red();
    NGREEN = colour.green();
    NBLUE = colour.blue();
}

// With no flag raised the result has no properties at all, which the caller can test to see that
// nothing is to be applied.
QTextCharFormat NEWGETFONT::changes() const
{
    QTextCharFormat format;
    if (LCFACE)
        format.setFontFamilies(QStringList{CFACE.trimmed()});
    // A style is one choice that sets two properties. Picking "Bold" (3) over italic text writes
    // bold weight and italic off, so the italic goes.
    if (LCSTYLE) {
        format.setFontWeight(NSTYLE == 3 || NSTYLE == 4 ? QFont::Bold : QFont::Normal);
        format.setFontItalic(NSTYLE == 2 || NSTYLE == 4);
    }
    if (LCSIZE && NSIZE > 0)
        format.setFontPointSize(NSIZE);
    if (LCULIN)
        format.setFontUnderline(LULIN);
    if (LCSTKO)
        format.setFontStrikeOut(LSTKO);
    if (LCCOLOR)
        format.setForeground(QColor(NRED & 0xFF, NGREEN & 0xFF, NBLUE & 0xFF));
    return format;
}

void NEWGETFONT::writeTo(objects::FontState &state) const
{
    state.NPTS = NSIZE;
    state.LBOLD = NSTYLE == 3 || NSTYLE == 4;
    state.LITALIC = NSTYLE == 2 || NSTYLE == 4;
    state.LUNDERLINE = LULIN;
    state.SFACE = CFACE.trimmed();
    state.NRED = NRED & 0xFF;
    state.NGREEN = NGREEN & 0xFF;
    state.NBLUE = NBLUE & 0xFF;
}

// Handles a user's selection. The quiet_ test turns away selections made by SETVALUES and
// typeAhead, and the row test an emptied selection. setText also clears the box's modified mark,
// so half-typed text is not taken later over the face picked here.
void NEWGETFONT::faceChosen(int row)
{
    if (quiet_ || row < 0)
        return;
    CFACE = LISTBOX1->item(row)->text().trimmed();
    SINGLELINEEDIT1->setText(CFACE);
    LCFACE = true;
    SETSAMPLE();
}

void NEWGETFONT::styleChosen(int row)
{
    if (quiet_ || row < 0)
        return;
    const QString entry = LISTBOX3->item(row)->text().trimmed();
    SINGLELINEEDIT3->setText(entry);
    NSTYLE = styleCode(entry);
    LCSTYLE = true;
    SETSAMPLE();
}

void NEWGETFONT::sizeChosen(int row)
{
    if (quiet_ || row < 0)
        return;
    const QString entry = LISTBOX2->item(row)->text().trimmed();
    SINGLELINEEDIT2->setText(entry);
    NSIZE = entry.toInt();
    LCSIZE = true;
    SETSAMPLE();
}

// A cancelled dialog returns no colour and leaves values and flag alone. Confirming the colour
// already shown does raise LCCOLOR, so a selection of several colours then becomes one.
void NEWGETFONT::colourClicked()
{
    const std::optional<QColor> colour = objects::chooseColour(QColor(NRED & 0xFF, NGREEN & 0xFF, NBLUE & 0xFF), this);
    if (!colour)
        return;
    NRED = colour->red();
    NGREEN = colour->green();
    NBLUE = colour->blue();
    LCCOLOR = true;
    SETSAMPLE();
}

// Shows where the typing leads without choosing it: the match is selected quietly, and value, flag
// and sample stay as they were. The first entry with that beginning wins; for sizes, "1" stops at
// the first one that starts with 1. Without a match the earlier selection stays.
void NEWGETFONT::typeAhead(QListWidget *list, const QString &typed)
{
    const QString start = typed.trimmed();
    for (int i = 0; i < list->count(); ++i) {
        if (list->item(i)->text().startsWith(start, Qt::CaseInsensitive)) {
            selectQuietly(list, i);
            list->scrollToItem(list->item(i));
            return;
        }
    }
}

bool NEWGETFONT::takeFaceBox()
{
    if (!SINGLELINEEDIT1->isModified())
        return true;
    const QString typed = SINGLELINEEDIT1->text().trimmed();
    // This test comes before the list lookup so that a face in force that the list lacks can be
    // typed again without being refused. LCFACE stays down, as nothing changed.
    if (typed.compare(CFACE.trimmed(), Qt::CaseInsensitive) == 0) {
        SETVALUES(); // the face in force, typed again
        return true;
    }
    const std::optional<QString> listed = objects::listedFontName(typed);
    if (!listed) {
        // The box is put right before the message opens. The message takes the focus away, and
        // with the modified mark cleared that cannot lead to a second refusal.
        SETVALUES();
        refuse(this, objects::unknownFaceText(typed));
        return false;
    }
    CFACE = *listed;
    LCFACE = true;
    SETVALUES();
    return true;
}

bool NEWGETFONT::takeSizeBox()
{
    if (!SINGLELINEEDIT2->isModified())
        return true;
    const QString typed = SINGLELINEEDIT2->text().trimmed();
    const std::optional<int> points = objects::parseFontSize(typed);
    if (!points) {
        SETVALUES();
        refuse(this, objects::badSizeText(typed));
        return false;
    }
    // Typing the size already shown is no change. For text of 11.5 points the dialog shows 11;
    // typing 11 leaves LCSIZE down and the text keeps its 11.5.
    if (*points != NSIZE) {
        NSIZE = *points;
        LCSIZE = true;
    }
    SETVALUES();
    return true;
}

bool NEWGETFONT::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusOut && (watched == SINGLELINEEDIT1 || watched == SINGLELINEEDIT2)) {
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        QWidget *next = QApplication::focusWidget();
        // Leaving the window (a message box, another program) is no choice, and OK and
        // Cancel decide themselves what becomes of a typed value.
        const bool inDialog = reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason;
        if (inDialog && next != PUSHBUTTON2 && next != PUSHBUTTON3) {
            QListWidget *ownList = watched == SINGLELINEEDIT1 ? LISTBOX1 : LISTBOX2;
            QLineEdit *box = static_cast<QLineEdit *>(watched);
            // typeAhead may already have highlighted the very entry being clicked, and clicking a
            // selected entry sends no selection signal. SETVALUES moves the highlight back to the
            // value in force before the list handles the click, so the click counts as a choice. A
            // complete, valid entry goes to the branches below and is taken first.
            if (reason == Qt::MouseFocusReason && next == ownList && box->isModified()
                && !(watched == SINGLELINEEDIT1 ? objects::listedFontName(box->text()).has_value()
                                                : objects::parseFontSize(box->text()).has_value())) {
                // Clicking into the list after half a name: the typing only showed the way
                // to the entry the user picks.
                SETVALUES();
            } else if (watched == SINGLELINEEDIT1) {
                // The result is not needed here: taken or refused, the box shows the value in
                // force afterwards, and only ok() must know whether to stay open.
                takeFaceBox();
            } else {
                takeSizeBox();
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

void NEWGETFONT::ok()
{
    // Both boxes are taken before the results are combined. Joining the calls with && would skip
    // the size box after a refused face and leave its text waiting.
    const bool face = takeFaceBox();
    const bool size = takeSizeBox();
    if (face && size)
        done(1);
}

} // namespace tools
