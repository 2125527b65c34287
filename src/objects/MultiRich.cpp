#include "objects/MultiRich.h"

#include "objects/FontStateHost.h"
#include "render/RichField.h"
#include "render/TextDrawing.h"

#include "platform/gui/CommandTable.h"
#include "platform/rtf/Rtf.h"
#include "platform/runtime/Codepage.h"
#include "platform/runtime/Error.h"
#include "platform/runtime/MessageBox.h"
#include "platform/units/Units.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMetaObject>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QGuiApplication>
#include <QTextOption>

#include <array>

namespace objects {

namespace units = platform::units;

namespace {

constexpr std::array<BbtMenuRow, 17> kMenu{{
    {kMenuUndo, "&Undo", "UNDO"},
    {0, nullptr, nullptr},
    {kMenuFont, "&Font", "SELECTFONT"},
    {kMenuLeft, "&Left align", "TEXTLEFT"},
    {kMenuCenter, "&Center", "TEXTCENTER"},
    {kMenuRight, "&Right align", "TEXTRIGHT"},
    {kMenuJustify, "&Justify text", "TEXTJUSTIFY"},
    {kMenuSetBackground, "&Set background", "BGCOLOR"},
    {kMenuClearBackground, "Clear &background", "BGCOLORCLEAR"},
    {0, nullptr, nullptr},
    {kMenuCut, "C&ut", "CUT"},
    {kMenuCopy, "&Copy", "COPY"},
    {kMenuPaste, "&Paste", "PASTE"},
    {kMenuDelete, "&Delete", "CLEAR"},
    {0, nullptr, nullptr},
    {kMenuSelectAll, "&Select All", "ALLSELECT"},
    {kMenuMergeField, "&Insert merge field", "MERGEINSERT"},
}};

const char *kIdProperty = "bbtMenuId";

// Where the text of a field starts inside its box, as the printed card has it: 3 pixels
// from the left, 4 from the right, 1 from the top.
constexpr int kTextLeft = 3;
constexpr int kTextTop = 1;
constexpr int kTextRight = 4;

int alignmentCode(Qt::Alignment alignment)
{
    const Qt::Alignment a = alignment & Qt::AlignHorizontal_Mask;
    if (a & Qt::AlignJustify)
        return kAlignJustify;
    if (a & Qt::AlignHCenter)
        return kAlignCentre;
    if (a & (Qt::AlignRight | Qt::AlignTrailing))
        return kAlignRight;
    return kAlignLeft;
}

Qt::Alignment qtAlignment(int code)
{
    switch (code) {
    case kAlignRight: return Qt::AlignRight | Qt::AlignAbsolute;
    case kAlignCentre: return Qt::AlignHCenter;
    case kAlignJustify: return Qt::AlignJustify;
    default: return Qt::AlignLeft | Qt::AlignAbsolute;
    }
}

// The alignment code a field is made with, from its descriptor's alignment letter.
int alignmentOf(QChar letter) { return letter == u'R' ? kAlignRight : letter == u'C' ? kAlignCentre : kAlignLeft; }

// Plain text takes the alignment the field was made with; RTF brings its own.
bool alignPlainText(QTextDocument &doc, const QByteArray &stored, int alignment)
{
    return alignment != kAlignLeft && render::alignPlainText(doc, stored, qtAlignment(alignment));
}

} // namespace

// ---------------------------------------------------------------------------------
// BBTMENU

std::span<const BbtMenuRow> bbtMenuRows() { return kMenu; }

BBTMENU::BBTMENU(QWidget *owner) : QMenu(owner)
{
    for (const BbtMenuRow &entry : kMenu) {
        if (!entry.id) {
            addSeparator();
            continue;
        }
        QAction *action = addAction(QString::fromLatin1(entry.caption));
        action->setProperty(kIdProperty, entry.id);
        const QString name = QString::fromLatin1(entry.command);
        connect(action, &QAction::triggered, this, [this, name] { emit commandChosen(name); });
    }
}

QAction *BBTMENU::item(int id) const
{
    const QList<QAction *> all = actions();
    for (QAction *action : all)
        if (!action->isSeparator() && action->property(kIdProperty).toInt() == id)
            return action;
    return nullptr;
}

QString BBTMENU::command(int id)
{
    for (const BbtMenuRow &entry : kMenu)
        if (entry.id && entry.id == id)
            return QString::fromLatin1(entry.command);
    return QString();
}

void BBTMENU::DELETEITEM(int id)
{
    if (QAction *action = item(id)) {
        removeAction(action);
        delete action;
    }
}

void BBTMENU::ENABLEITEM(int id)
{
    if (QAction *action = item(id))
        action->setEnabled(true);
}

void BBTMENU::DISABLEITEM(int id)
{
    if (QAction *action = item(id))
        action->setEnabled(false);
}

bool BBTMENU::isItemEnabled(int id) const
{
    const QAction *action = item(id);
    return action && action->isEnabled();
}

// ---------------------------------------------------------------------------------
// MULTIRICH

MULTIRICH::MULTIRICH(QWidget *parent, int id, const QRect &geometry, QObject *owner)
    : RICHEDIT20(parent), id_(id), owner_(owner)
{
    setGeometry(geometry);
    // Multi-line, Return makes a new paragraph, reachable by Tab; no scroll bars.
    setLineWrapMode(QTextEdit::WidgetWidth);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFocusPolicy(Qt::StrongFocus);
    // The edit scrolls by setting its scroll bars, hidden or not: to the caret as it
    // moves or types, by the wheel, while a selection is dragged past an edge. A bar
    // with nothing to scroll keeps the view where it is.
    for (QScrollBar *bar : {verticalScrollBar(), horizontalScrollBar()})
        connect(bar, &QScrollBar::rangeChanged, this, &MULTIRICH::keepViewStill);
    setFont(render::defaultFieldFont());
    prepareDocument();
    SETEXSTYLE(WS_EX_CLIENTEDGE, true);
    applyBackground();

    menu_ = new BBTMENU(this);
    menu_->DELETEITEM(kMenuMergeField);
    connect(menu_, &BBTMENU::commandChosen, this, &MULTIRICH::runCommand);
    CTEXT.clear();
}

MULTIRICH::~MULTIRICH()
{
    // The edit lets go of its document as it goes, and its bars change their ranges
    // when this part of it is gone already.
    for (QScrollBar *bar : {verticalScrollBar(), horizontalScrollBar()})
        disconnect(bar, &QScrollBar::rangeChanged, this, &MULTIRICH::keepViewStill);
}

MULTIRICH *MULTIRICH::fromDescriptor(QWidget *parent, QObject *owner, const card::ObjectDescriptor &descriptor, int slot,
                                     const QRect &geometry)
{
    if (descriptor.isBlank())
        return nullptr;
    auto *field = new MULTIRICH(parent, 4000 + slot, geometry, owner);
    field->hide();
    field->initialAlignment_ = alignmentOf(descriptor.alignmentLetter());
    field->ALIGNMENT(field->initialAlignment_);
    field->document()->clearUndoRedoStacks();
    field->richText().acceptAsUnchanged();
    if (const std::optional<QColor> colour = descriptor.colour())
        field->BACKGROUNDCOLOR(*colour);
    field->SETEXSTYLE(WS_EX_TRANSPARENT, true);
    field->scrolls_ = false;
    field->keepViewStill();
    field->setToolTip(QStringLiteral("Text field ") + QString::number(slot));
    return field;
}

void MULTIRICH::startEmpty()
{
    if (!document()->isEmpty())
        return;
    SETFONT(this);
    document()->clearUndoRedoStacks();
    richText().acceptAsUnchanged();
}

void MULTIRICH::keepViewStill()
{
    // Called again by the range it sets, with nothing more to do then.
    for (QScrollBar *bar : {verticalScrollBar(), horizontalScrollBar()})
        if (!scrolls_ && bar->maximum() != 0)
            bar->setRange(0, 0);
}

QObject *MULTIRICH::owner() const
{
    return owner_ ? owner_.data() : parent();
}

void MULTIRICH::prepareDocument()
{
    // The field lays its text out as the printed card does: no document margin, the
    // text starting 3 pixels in from the left and 1 from the top, wrapped 4 pixels
    // before the right edge (the edge itself is the frame's first pixel).
    // Done with the undo history off: the margin is a format change the user did not
    // make and cannot undo. A new value has no history anyway.
    QTextDocument *doc = document();
    const bool undo = doc->isUndoRedoEnabled();
    doc->setUndoRedoEnabled(false);
    render::prepareFieldDocument(*doc, font());
    doc->setUndoRedoEnabled(undo);
    appearanceChanged();
}

void MULTIRICH::SETEXSTYLE(uint32_t style, bool on)
{
    exStyle_ = on ? (exStyle_ | style) : (exStyle_ & ~style);
    if (style & WS_EX_CLIENTEDGE) {
        const bool edge = exStyle_ & WS_EX_CLIENTEDGE;
        setFrameShape(edge ? QFrame::Panel : QFrame::NoFrame);
        setFrameShadow(QFrame::Sunken);
        setLineWidth(1);
        const int f = frameWidth();
        setViewportMargins(kTextLeft - f, std::max(0, kTextTop - f), kTextRight - f, 0);
    }
    if (style & WS_EX_TRANSPARENT)
        applyBackground();
}

void MULTIRICH::applyBackground()
{
    // With a background colour the field is filled with it; without one it is white, or
    // shows the card beneath it while transparent.
    const bool seeThrough = !BACKGROUNDCOLOR() && (exStyle_ & WS_EX_TRANSPARENT);
    // The card editor keeps its fields disabled; they still look as they print.
    QPalette p = palette();
    const QColor base = BACKGROUNDCOLOR() ? *BACKGROUNDCOLOR() : seeThrough ? QColor(Qt::transparent) : QColor(Qt::white);
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        p.setColor(group, QPalette::Base, base);
        p.setColor(group, QPalette::Text, Qt::black);
    }
    setPalette(p);
    viewport()->setAutoFillBackground(!seeThrough);
    setAutoFillBackground(false);
}

int MULTIRICH::ALIGNMENT() const
{
    return alignmentCode(textCursor().blockFormat().alignment());
}

void MULTIRICH::ALIGNMENT(int alignment)
{
    QTextBlockFormat format;
    format.setAlignment(qtAlignment(alignment));
    textCursor().mergeBlockFormat(format);
}

void MULTIRICH::FORMATNOTIFY()
{
    FontStateHost *host = fontStateHostHook().get();
    if (!host)
        return;
    const QTextCharFormat format = selectionFormat();
    FontState report;
    report.NPTS = int(format.fontPointSize()); // twips to whole points, the fraction dropped
    report.LBOLD = format.fontWeight() > QFont::Medium;
    report.LITALIC = format.fontItalic();
    report.LUNDERLINE = format.fontUnderline();
    report.SFACE = format.fontFamilies().toStringList().value(0);
    report.setColour(format.foreground().color());
    report.NALIGN = alignmentCode(textCursor().blockFormat().alignment());
    host->reportFontState(report);
}

bool MULTIRICH::METARICH(QPainter &painter, const QRect &box) const
{
    return render::drawRichText(painter, box, *document(), BACKGROUNDCOLOR());
}

// The owner's command of that name: a row of its command table, else a method without
// arguments.
bool MULTIRICH::ownerHas(const char *method) const
{
    const QObject *target = owner();
    return target && platform::gui::hasCommand(target, QString::fromLatin1(method));
}

bool MULTIRICH::invokeOnOwner(const QString &method)
{
    QObject *target = owner();
    if (!target || !platform::gui::hasCommand(target, method))
        return false;
    // The owner's command, even when its row is off and nothing runs: the field does not
    // then cut or clear on its own what its window refuses.
    platform::gui::runCommand(target, method);
    return true;
}

void MULTIRICH::runCommand(const QString &command)
{
    if (command == QLatin1String("UNDO")) {
        UNDO();
        return;
    }
    if (command == QLatin1String("PASTE")) {
        PASTE();
        return;
    }
    if (invokeOnOwner(command))
        return;
    if (command == QLatin1String("CUT"))
        cut();
    else if (command == QLatin1String("COPY"))
        copy();
    else if (command == QLatin1String("CLEAR"))
        textCursor().removeSelectedText();
    else if (command == QLatin1String("ALLSELECT"))
        selectAll();
}

void MULTIRICH::setMenuStates()
{
    if (textCursor().hasSelection()) {
        menu_->ENABLEITEM(kMenuCut);
        menu_->ENABLEITEM(kMenuCopy);
        menu_->ENABLEITEM(kMenuDelete);
    } else {
        menu_->DISABLEITEM(kMenuCut);
        menu_->DISABLEITEM(kMenuCopy);
        menu_->DISABLEITEM(kMenuDelete);
    }
    if (document()->isUndoAvailable())
        menu_->ENABLEITEM(kMenuUndo);
    else
        menu_->DISABLEITEM(kMenuUndo);
}

void MULTIRICH::mousePressEvent(QMouseEvent *event)
{
    RICHEDIT20::mousePressEvent(event);
    // The card editor repaints every object on any press in a field; a prayer window
    // has no such method and hears nothing.
    invokeOnOwner(QStringLiteral("__REDRAW"));
    if (event->button() == Qt::RightButton)
        setMenuStates();
}

void MULTIRICH::mouseReleaseEvent(QMouseEvent *event)
{
    RICHEDIT20::mouseReleaseEvent(event);
    viewport()->update();
    if (event->button() == Qt::LeftButton)
        FORMATNOTIFY();
}

void MULTIRICH::keyPressEvent(QKeyEvent *event)
{
    CTEXT = toPlainText();
    RICHEDIT20::keyPressEvent(event);
}

void MULTIRICH::keyReleaseEvent(QKeyEvent *event)
{
    const int key = event->key();
    RICHEDIT20::keyReleaseEvent(event);
    // Only the arrow keys move the caret to text of another format; typing does not.
    if (key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Down || key == Qt::Key_Up)
        FORMATNOTIFY();
}

void MULTIRICH::contextMenuEvent(QContextMenuEvent *event)
{
    setMenuStates();
    // Not exec(): the menu must not hold a modal loop of its own.
    menu_->popup(event->globalPos());
    event->accept();
}

QString MULTIRICH::content() const
{
    return platform::fromCp1252(value());
}

void MULTIRICH::setContent(const QString &content)
{
    const QByteArray stored = platform::toCp1252(content);
    try {
        setValue(stored);
    } catch (const platform::ERROR &e) {
        // Kept as stored, so saving writes it back untouched; the user sees why it is blank.
        replaceRichText(platform::rtf::RichText::unreadable(stored));
        platform::WARNINGBOX(this, QStringLiteral("Invalid text"), e.DESCRIPTION
                                 + QStringLiteral("\nThe text field is shown empty and is kept as it was."))
            .SHOW();
    }
    prepareDocument();
    const bool aligned = alignPlainText(*document(), stored, initialAlignment_);
    if (stored.isEmpty()) {
        startEmpty();
    } else if (aligned) {
        document()->clearUndoRedoStacks();
        richText().acceptAsUnchanged();
    }
}

void MULTIRICH::replaceContent(const QString &content)
{
    const QByteArray stored = platform::toCp1252(content);
    platform::rtf::RichText incoming(stored);
    QTextDocument &doc = incoming.document();
    alignPlainText(doc, stored, initialAlignment_);
    QTextCursor cursor(document());
    cursor.beginEditBlock();
    cursor.select(QTextCursor::Document);
    cursor.removeSelectedText();
    // The first paragraph takes the incoming one's format: inserted into the emptied
    // field it would keep the one the old text had.
    cursor.setBlockFormat(doc.begin().blockFormat());
    cursor.setBlockCharFormat(doc.begin().charFormat());
    cursor.insertFragment(QTextDocumentFragment(&doc));
    cursor.endEditBlock();
    cursor.movePosition(QTextCursor::Start);
    setTextCursor(cursor);
}

} // namespace objects
