/*
 * Lets the user shift and scale printed output, and stores the chosen values in the sheet format's
 * record. Each adjustment has a text field and a spinner: a spin rewrites the field at once, while
 * typed text is read only on OK, when it moves the spinner. Results are then taken from the
 * spinner positions, so OK has to read every field first. openPrintAdjust runs the dialog and
 * hands back the three values with the wish to keep them. Saving is a separate step, _UPDATEADJ,
 * which reads the values from the print settings and not from the dialog.
 */
#include "printing/PrintAdjust.h"

#include "data/Formats.h"
#include "data/TableFaults.h"
#include "data/RecordLock.h"
#include "platform/gui/ModalDialog.h"
#include "printing/CardPrintHost.h"
#include "printing/PrintDialogs.h"
#include "platform/runtime/Error.h"
#include "platform/runtime/ErrorCatch.h"
#include "platform/runtime/MessageBox.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace printing {

using card::PrintSettings;

namespace {

const QString kCaption = QStringLiteral("Print adjustments");

// The spinners are built with these same limits, so a typed value that passes the check against
// limitOf is never altered by the spinner's clamp.
int limitOf(AdjustKind kind)
{
    return kind == AdjustKind::Scale ? kMaxScalePercent : kMaxAdjustSteps;
}

void warn(QWidget *owner, const QString &text)
{
    platform::WARNINGBOX box(owner, kCaption, text);
    box.SHOW();
    box.DESTROY();
}

} // namespace

// The sign becomes a word and the number is shown without it: for Horizontal, -5 gives "Left 5/32
// Inch". Zero has no direction, so it gets a text of its own. parseAdjustText compares typed text
// with these strings, so a change of wording here also changes what is accepted there.
QString adjustText(AdjustKind kind, int value)
{
    const QString n = QString::number(std::abs(value));
    switch (kind) {
    case AdjustKind::Horizontal:
        return value == 0 ? QStringLiteral("0") : (value > 0 ? QStringLiteral("Right ") : QStringLiteral("Left ")) + n + QStringLiteral("/32 Inch");
    case AdjustKind::Vertical:
        return value == 0 ? QStringLiteral("0") : (value > 0 ? QStringLiteral("Up ") : QStringLiteral("Down ")) + n + QStringLiteral("/32 Inch");
    case AdjustKind::Scale:
        return value == 0 ? QStringLiteral("0%") : n + (value > 0 ? QStringLiteral("% larger than normal") : QStringLiteral("% smaller than normal"));
    }
    return QString();
}

// A plain number is tried first, then the field's own wording. "-3" and "-3 %" both give -3, and
// "12% smaller than normal" fails the number pattern but matches the wording for -12. A bare
// fraction such as "5/32" matches neither.
std::optional<int> parseAdjustText(AdjustKind kind, const QString &text)
{
    // At most four digits are taken, so toInt cannot overflow. A number such as 150 still comes
    // back as a value, and takeTyped turns it down by range. The percent sign is accepted for
    // every kind.
    static const QRegularExpression number(QStringLiteral("^\\s*([+-]?\\d{1,4})\\s*%?\\s*$"));
    if (const QRegularExpressionMatch m = number.match(text); m.hasMatch())
        return m.captured(1).toInt();
    // The field's own wording, for any value of the range.
    const int limit = limitOf(kind);
    // Runs of spaces are collapsed and case is ignored, so "right   5/32 inch" still reads as 5.
    const QString typed = text.simplified();
    for (int v = -limit; v <= limit; ++v)
        if (typed.compare(adjustText(kind, v), Qt::CaseInsensitive) == 0)
            return v;
    return std::nullopt;
}

// The product is formed before the division, because scale / 100 alone would be 0 in whole
// numbers. A scale of 12 gives 4480 / 100 = 44 by 6720 / 100 = 67, and -12 gives 35 by 52.
QSize scaledDiagramSize(int scale)
{
    return {40 * (100 + scale) / 100, 60 * (100 + scale) / 100};
}

// The position starts at 0 and stays there until setPosition or a step changes it.
AdjustSpinner::AdjustSpinner(Qt::Orientation orientation, int low, int high, QWidget *parent)
    : QWidget(parent), low_(low), high_(high)
{
    // The spinner itself takes the focus and its buttons take none, so the arrow keys reach
    // keyPressEvent below.
    setFocusPolicy(Qt::StrongFocus);
    increase = new QToolButton(this);
    decrease = new QToolButton(this);
    const bool across = orientation == Qt::Horizontal;
    increase->setArrowType(across ? Qt::RightArrow : Qt::UpArrow);
    decrease->setArrowType(across ? Qt::LeftArrow : Qt::DownArrow);
    for (QToolButton *b : {increase, decrease}) {
        // Holding a button down repeats its click, and with it the step.
        b->setAutoRepeat(true);
        b->setFocusPolicy(Qt::NoFocus);
    }
    QBoxLayout *box = across ? static_cast<QBoxLayout *>(new QHBoxLayout(this)) : new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(0);
    // Across, the order is decrease then increase, left to right; upright, increase is on top.
    // Each arrow so lies on the side it points to.
    box->addWidget(across ? decrease : increase);
    box->addWidget(across ? increase : decrease);
    connect(increase, &QToolButton::clicked, this, [this] { step(1); });
    connect(decrease, &QToolButton::clicked, this, [this] { step(-1); });
}

// Sends no signal, so code can move the spinner without the dialog's spin handlers rewriting the
// fields. Only step reports a change.
void AdjustSpinner::setPosition(int value)
{
    position_ = std::clamp(value, low_, high_);
}

// spun is sent even when the clamp held the position at an end of the range, so a listener must
// not take it as proof of a new value.
void AdjustSpinner::step(int by)
{
    setPosition(position_ + by);
    emit spun();
}

// Both pairs of arrow keys work whatever the orientation. Other keys go to the base class, which
// leaves them unhandled, so that Enter and Escape still reach the dialog.
void AdjustSpinner::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Right:
        step(1);
        break;
    case Qt::Key_Down:
    case Qt::Key_Left:
        step(-1);
        break;
    default:
        QWidget::keyPressEvent(event);
    }
}

// The fixed size of 52 x 76 leaves room for the outline at +20 percent, 48 x 72, with the 2 pixel
// margin used in painting. A larger scale limit needs a larger size hint.
ScaleDiagram::ScaleDiagram(QWidget *parent) : QWidget(parent)
{
    setFixedSize(sizeHint());
}

void ScaleDiagram::setScale(int scale)
{
    scale_ = scale;
    update();
}

void ScaleDiagram::paintEvent(QPaintEvent *)
{
    // Both rectangles stand on the lower left corner and grow to the right and upwards;
    // the scaled outline is drawn last, on top of the reference.
    QPainter painter(this);
    painter.setBrush(Qt::NoBrush);
    // The y axis points down, so a rectangle's top is the bottom line less its height: in a widget
    // 76 high the bottom is 74, and the 60 high reference starts at 14.
    const int bottom = height() - 2;
    auto draw = [&](QSize size) { painter.drawRect(QRect(2, bottom - size.height(), size.width(), size.height())); };
    painter.setPen(QPen(palette().color(QPalette::WindowText), 2));
    draw(scaledDiagramSize(0));
    painter.setPen(QPen(Qt::blue, 1));
    draw(scaledSize());
}

// Builds and lays out the controls only; values and connections are added by PRINTADJUST.
PRINTADJUSTDLG::PRINTADJUSTDLG(QWidget *owner) : QDialog(owner)
{
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    GROUPBOX1 = new QGroupBox(QStringLiteral("Adjust printer output registration"), this);
    HORIZONTALSPINNER1 = new AdjustSpinner(Qt::Horizontal, -kMaxAdjustSteps, kMaxAdjustSteps, GROUPBOX1);
    SINGLELINEEDIT1 = new QLineEdit(GROUPBOX1);
    VERTICALSPINNER1 = new AdjustSpinner(Qt::Vertical, -kMaxAdjustSteps, kMaxAdjustSteps, GROUPBOX1);
    SINGLELINEEDIT2 = new QLineEdit(GROUPBOX1);
    FIXEDTEXT1 = new QLabel(QStringLiteral("Move printed output left/right in 1/32 inch increments:"), GROUPBOX1);
    FIXEDTEXT2 = new QLabel(QStringLiteral("Move printed output up/down in 1/32 inch increments:"), GROUPBOX1);
    GROUPBOX2 = new QGroupBox(QStringLiteral("Scale printed output"), this);
    VERTICALSPINNER2 = new AdjustSpinner(Qt::Vertical, -kMaxScalePercent, kMaxScalePercent, GROUPBOX2);
    SINGLELINEEDIT3 = new QLineEdit(GROUPBOX2);
    FIXEDTEXT3 = new QLabel(QStringLiteral("Scale printed output per diagram below (maximum of +/- 20% ."), GROUPBOX2);
    PUSHBUTTON1 = new QPushButton(QStringLiteral("&OK"), this);
    PUSHBUTTON2 = new QPushButton(QStringLiteral("&Cancel"), this);
    CHECKBOX1 = new QCheckBox(QStringLiteral("Save adjustments for selected format and use whenever this format is selected."), this);
    FIXEDTEXT4 = new QLabel(QStringLiteral("Selected format is: "), this);
    FIXEDTEXT5 = new QLabel(QStringLiteral("None"), this);
    diagram = new ScaleDiagram(GROUPBOX2);
    PUSHBUTTON1->setDefault(true);
    PUSHBUTTON1->setAutoDefault(true);
    // Cancel never becomes the default button by having the focus, so Enter stays with OK.
    PUSHBUTTON2->setAutoDefault(false);
    for (QLabel *l : {FIXEDTEXT1, FIXEDTEXT2, FIXEDTEXT3})
        l->setWordWrap(true);
    SINGLELINEEDIT1->setObjectName(QStringLiteral("SINGLELINEEDIT1"));
    SINGLELINEEDIT2->setObjectName(QStringLiteral("SINGLELINEEDIT2"));
    SINGLELINEEDIT3->setObjectName(QStringLiteral("SINGLELINEEDIT3"));
    // Measured on one of the longest texts a field shows, with some room for the frame, so that
    // the wording of a spin is not cut off.
    const int wide = fontMetrics().horizontalAdvance(QStringLiteral("20% smaller than normal")) + 16;
    for (QLineEdit *e : {SINGLELINEEDIT1, SINGLELINEEDIT2, SINGLELINEEDIT3})
        e->setMinimumWidth(wide);

    auto *offsets = new QGridLayout(GROUPBOX1);
    offsets->addWidget(FIXEDTEXT1, 0, 0, 1, 2);
    offsets->addWidget(SINGLELINEEDIT1, 1, 1);
    offsets->addWidget(HORIZONTALSPINNER1, 2, 1, Qt::AlignLeft);
    offsets->addWidget(FIXEDTEXT2, 3, 0, 1, 2);
    offsets->addWidget(VERTICALSPINNER1, 4, 0);
    offsets->addWidget(SINGLELINEEDIT2, 4, 1);
    offsets->setRowStretch(5, 1);
    auto *scale = new QGridLayout(GROUPBOX2);
    scale->addWidget(FIXEDTEXT3, 0, 0, 1, 2);
    scale->addWidget(diagram, 1, 1, Qt::AlignCenter);
    scale->addWidget(VERTICALSPINNER2, 2, 0);
    scale->addWidget(SINGLELINEEDIT3, 2, 1);
    scale->setRowStretch(3, 1);
    auto *groups = new QHBoxLayout;
    groups->addWidget(GROUPBOX1);
    groups->addWidget(GROUPBOX2);
    auto *format = new QHBoxLayout;
    format->addWidget(FIXEDTEXT4);
    format->addWidget(FIXEDTEXT5, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(PUSHBUTTON1);
    buttons->addWidget(PUSHBUTTON2);
    buttons->addStretch();
    auto *all = new QVBoxLayout(this);
    all->addLayout(groups);
    all->addWidget(CHECKBOX1);
    all->addLayout(format);
    all->addLayout(buttons);
}

// The fields show the spinner positions and not the arguments, so a value outside the range
// appears clamped. NADJH, NADJV and NADJS keep the values passed in until accept replaces them.
PRINTADJUST::PRINTADJUST(QWidget *owner, int h, int v, int s, const QString &description)
    : PRINTADJUSTDLG(owner), OPRNDLG(owner), NADJH(h), NADJV(v), NADJS(s)
{
    setWindowTitle(kCaption);
    HORIZONTALSPINNER1->setPosition(NADJH);
    SINGLELINEEDIT1->setText(adjustText(AdjustKind::Horizontal, HORIZONTALSPINNER1->position()));
    VERTICALSPINNER1->setPosition(NADJV);
    SINGLELINEEDIT2->setText(adjustText(AdjustKind::Vertical, VERTICALSPINNER1->position()));
    VERTICALSPINNER2->setPosition(NADJS);
    SINGLELINEEDIT3->setText(adjustText(AdjustKind::Scale, VERTICALSPINNER2->position()));
    diagram->setScale(VERTICALSPINNER2->position());
    FIXEDTEXT5->setText(description.trimmed());
    CHECKBOX1->setChecked(false);

    connect(HORIZONTALSPINNER1, &AdjustSpinner::spun, this, &PRINTADJUST::horizontalSpin);
    connect(VERTICALSPINNER1, &AdjustSpinner::spun, this, &PRINTADJUST::verticalSpin);
    connect(VERTICALSPINNER2, &AdjustSpinner::spun, this, &PRINTADJUST::verticalSpin);
    connect(PUSHBUTTON1, &QPushButton::clicked, this, &PRINTADJUST::accept);
    connect(PUSHBUTTON2, &QPushButton::clicked, this, &QDialog::reject);
}

void PRINTADJUST::horizontalSpin()
{
    SINGLELINEEDIT1->setText(adjustText(AdjustKind::Horizontal, HORIZONTALSPINNER1->position()));
}

// Serves both vertical spinners, the up/down move and the scale, without asking which one sent the
// signal; so both fields and the diagram are refreshed.
void PRINTADJUST::verticalSpin()
{
    SINGLELINEEDIT2->setText(adjustText(AdjustKind::Vertical, VERTICALSPINNER1->position()));
    SINGLELINEEDIT3->setText(adjustText(AdjustKind::Scale, VERTICALSPINNER2->position()));
    diagram->setScale(VERTICALSPINNER2->position());
}

// Reads the text of one field, checks its range and moves the spinner to it. On failure the
// spinner stays where it was, and the field gets the focus with its text selected, ready to be
// typed over.
bool PRINTADJUST::takeTyped(AdjustKind kind)
{
    QLineEdit *edit = kind == AdjustKind::Horizontal ? SINGLELINEEDIT1 : kind == AdjustKind::Vertical ? SINGLELINEEDIT2 : SINGLELINEEDIT3;
    AdjustSpinner *spinner = kind == AdjustKind::Horizontal ? HORIZONTALSPINNER1 : kind == AdjustKind::Vertical ? VERTICALSPINNER1 : VERTICALSPINNER2;
    const int limit = limitOf(kind);
    const std::optional<int> value = parseAdjustText(kind, edit->text());
    // The empty result is tested first, since it has no value to compare. For the scale, "25"
    // parses well but is refused here.
    if (!value || std::abs(*value) > limit) {
        const QString what = kind == AdjustKind::Horizontal ? QStringLiteral("The left/right move")
                             : kind == AdjustKind::Vertical  ? QStringLiteral("The up/down move")
                                                             : QStringLiteral("The scale");
        const QString unit = kind == AdjustKind::Scale ? QStringLiteral("percent") : QStringLiteral("1/32 inch steps");
        // The limit is given once but fills both places marked %2.
        warn(this, QStringLiteral("%1 must be a whole number from -%2 to %2 (%3).").arg(what).arg(limit).arg(unit));
        edit->setFocus();
        edit->selectAll();
        return false;
    }
    spinner->setPosition(*value);
    // Only this field is rewritten: the others may hold typed values still to be read.
    edit->setText(adjustText(kind, spinner->position()));
    if (kind == AdjustKind::Scale)
        diagram->setScale(spinner->position());
    return true;
}

// The fields are read in turn and the first bad one keeps the dialog open. The result members are
// set only after all three have passed, so they never hold a mix of old and new values.
void PRINTADJUST::accept()
{
    for (AdjustKind kind : {AdjustKind::Horizontal, AdjustKind::Vertical, AdjustKind::Scale})
        if (!takeTyped(kind))
            return;
    NADJH = HORIZONTALSPINNER1->position();
    NADJV = VERTICALSPINNER1->position();
    NADJS = VERTICALSPINNER2->position();
    if (CHECKBOX1->isChecked())
        LUPDT = true;
    // openPrintAdjust tests for this 1; any other result counts as cancelled.
    done(1);
}

bool _UPDATEADJ(QWidget *owner, const PrintSettings &settings, const QString &formatId)
{
    // Fractions are dropped towards zero before the clamp, so 7.9 is stored as 7.
    auto entry = [&](int n, int limit) { return std::clamp(int(settings[n].toNumber()), -limit, limit); };
    const int s = entry(PrintSettings::kAdjustScale, kMaxScalePercent);
    const int x = entry(PrintSettings::kAdjustX, kMaxAdjustSteps);
    const int y = entry(PrintSettings::kAdjustY, kMaxAdjustSteps);
    const QString notSaved = QStringLiteral("The adjustments were not saved with the format");
    // The editor's Print settings hold them already (its print dialog put them there).
    const QString stillUsed = QStringLiteral("They are used for the prints of this card until it is closed.");

    // Declared outside the try block and before the table is opened, so the messages below can
    // draw their reason from it.
    platform::ErrorCatch errors;
    try {
        data::FORMATS formats;
        if (!formats.isOpen()) {
            warn(owner, QStringLiteral("%1: the format table could not be opened.\n%2\n\n%3")
                            .arg(notSaved, errors.first ? data::tableFaultReason(*errors.first) : errors.reason(), stillUsed));
            return false;
        }
        formats.GOTOP();
        if (!formats.locateFormat(formatId) || formats.EOF_()) {
            // The table is closed before the message appears, so it is not kept open while the
            // user reads.
            formats.CLOSE();
            warn(owner, QStringLiteral("%1: the format table has no format %2.").arg(notSaved, formatId.trimmed()));
            return false;
        }
        // Another workstation may be writing the same record: wait for it, or give up
        // at the user's word, rather than write over it.
        if (!data::lockWithRetry(formats, formats.RECNO(), QStringLiteral("The format can not be updated at this time."), owner)) {
            formats.CLOSE();
            return false;
        }
        // The first refused field ends the chain; put is then false, nothing is committed and the
        // revert below drops the fields already set.
        const bool put = formats.FIELDPUT(QStringLiteral("SDEV"), platform::Value(double(s)))
                         && formats.FIELDPUT(QStringLiteral("XDEV"), platform::Value(double(x)))
                         && formats.FIELDPUT(QStringLiteral("YDEV"), platform::Value(double(y)));
        const bool committed = put && formats.COMMIT();
        // committed tells whether the commit reported success, held whether the record carries the
        // three values. They part when a failed commit had already written the record, and held
        // decides between "not saved" and "saved, but the disk failed".
        bool held = committed;
        if (!committed) {
            // A change the commit did not write must not be written by the close, after
            // the user was told it was not saved. One it wrote before it failed (stamping
            // the table's header, or the disk's flush) is in the record: the area then
            // holds it as the file does, and the user is told it was saved.
            formats.area().revert();
            held = put && formats.FIELDGET(QStringLiteral("SDEV")).toNumber() == s
                   && formats.FIELDGET(QStringLiteral("XDEV")).toNumber() == x
                   && formats.FIELDGET(QStringLiteral("YDEV")).toNumber() == y;
        }
        formats.UNLOCK();
        const bool closed = formats.CLOSE();
        // Taken after the close, so that an error raised while closing can be named too.
        const QString reason = errors.first ? data::tableFaultReason(*errors.first) : errors.reason();
        if (!held) {
            warn(owner, QStringLiteral("%1: the format table could not be written.\n%2\n\n%3").arg(notSaved, reason, stillUsed));
            return false;
        }
        // The values are in the record here, so the answer is true even though the user is warned.
        if (!committed || !closed) {
            warn(owner, QStringLiteral("The adjustments were saved with the format, but the disk failed as the save was "
                                       "finished:\n%1\n\nThey may not have reached the disk: if the computer stops "
                                       "before they do, they may be lost.")
                            .arg(reason));
            return true;
        }
    } catch (const platform::ERROR &e) {
        // By now the table object has been destroyed on leaving the try block, so this message too
        // waits with no table object alive.
        warn(owner, QStringLiteral("%1: the format table could not be written.\n%2\n\n%3")
                        .arg(notSaved, data::tableFaultReason(e), stillUsed));
        return false;
    }
    return true;
}

namespace {

// The program's adjustments dialog, opened by the print dialogs: the format named is
// that of the card they print, and the window that prints it runs the dialog.
std::optional<PrintAdjustment> openPrintAdjust(QWidget *owner, int h, int v, int s)
{
    // Climbs from the owner through its parents to the nearest window that is a CardPrintHost.
    // With none found the dialog still opens, with an empty format description.
    CardPrintHost *host = nullptr;
    for (QWidget *w = owner; w && !host; w = w->parentWidget())
        host = dynamic_cast<CardPrintHost *>(w);
    const QString description = host ? host->printSettings()[PrintSettings::kDescription].toText() : QString();
    PRINTADJUST dialog(owner, h, v, s, description);
    if (platform::gui::runModal(dialog) != 1)
        return std::nullopt;
    return PrintAdjustment{dialog.NADJH, dialog.NADJV, dialog.NADJS, dialog.LUPDT};
}

} // namespace

// printAdjustHook starts out with this opener, which is how the print dialogs reach the dialog
// without naming its class.
PrintAdjustOpener programPrintAdjust()
{
    return openPrintAdjust;
}

} // namespace printing
