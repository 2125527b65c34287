#include "objects/RichEdit20.h"

#include "render/TextDrawing.h"

#include "platform/rtf/Rtf.h"
#include "platform/runtime/Error.h"
#include "platform/units/Units.h"

#include <QAbstractTextDocumentLayout>
#include <QKeyEvent>
#include <QMimeData>
#include <QScrollBar>
#include <QMouseEvent>
#include <QPainter>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextDocumentFragment>

#include <atomic>
#include <cmath>

namespace objects {

FormatRectangles formatRectangles(const QSize &controlSize, int logPixelsX, int logPixelsY, int horzRes, int vertRes)
{
    auto twips = [](double pixels, int dpi) { return int(std::lround(platform::units::dotsToTwips(pixels, dpi))); };
    FormatRectangles r;
    r.page = QRect(0, 0, twips(horzRes, logPixelsX), twips(vertRes, logPixelsY));
    r.formatting = QRect(0, 0, twips(controlSize.width() - 1, logPixelsX), twips(controlSize.height() - 1, logPixelsY));
    return r;
}

namespace {

// Appearance numbers are never reused, so a field made where a deleted one was cannot
// pass for it.
quint64 nextAppearance()
{
    static std::atomic<quint64> last{0};
    return ++last;
}

} // namespace

RICHEDIT20::RICHEDIT20(QWidget *parent)
    : QTextEdit(parent), richText_(std::make_unique<platform::rtf::RichText>()), appearance_(nextAppearance())
{
    setDocument(&richText_->document());
    setAcceptRichText(true);
    // Every change of the text or its formats, in whichever document the field shows.
    connect(this, &QTextEdit::textChanged, this, &RICHEDIT20::appearanceChanged);
}

void RICHEDIT20::appearanceChanged() { appearance_ = nextAppearance(); }

RICHEDIT20::~RICHEDIT20()
{
    // The document is the RichText's; let go of it before it goes. The look of a field
    // going away no longer matters.
    disconnect(this, &QTextEdit::textChanged, this, &RICHEDIT20::appearanceChanged);
    setDocument(nullptr);
}

void RICHEDIT20::setValue(const QByteArray &stored, const QString &source)
{
    replaceRichText(platform::rtf::RichText(stored, source));
}

void RICHEDIT20::replaceRichText(platform::rtf::RichText value)
{
    auto next = std::make_unique<platform::rtf::RichText>(std::move(value));
    setDocument(&next->document());
    // A fresh caret: the one before would carry the format typing had in the old value
    // into the new one, where the text's own format belongs.
    setTextCursor(QTextCursor(document()));
    richText_ = std::move(next);
    appearanceChanged();
    viewport()->update();
}

QByteArray RICHEDIT20::value() const { return richText_->rtf(); }

void RICHEDIT20::BACKGROUNDCOLOR(const std::optional<QColor> &colour)
{
    background_ = colour;
    appearanceChanged();
    applyBackground();
}

void RICHEDIT20::applyBackground()
{
    QPalette p = palette();
    p.setColor(QPalette::Base, background_ ? *background_ : QColor(Qt::white));
    setPalette(p);
}

QString RICHEDIT20::urlAt(const QPoint &viewportPoint) const
{
    // What a RichEdit control takes for a link: a scheme it knows or "www.", up to the
    // next blank; closing punctuation at the end belongs to the sentence.
    static const QRegularExpression url(
        QStringLiteral("(?:(?:https?|ftp|file)://|mailto:|www\\.)[^\\s<>\"]+"), QRegularExpression::CaseInsensitiveOption);
    // Only a press on the text itself, not beside a line's end.
    const QPointF documentPoint = viewportPoint + QPointF(horizontalScrollBar()->value(), verticalScrollBar()->value());
    const int position = document()->documentLayout()->hitTest(documentPoint, Qt::ExactHit);
    if (position < 0)
        return QString();
    const QTextBlock block = document()->findBlock(position);
    if (!block.isValid())
        return QString();
    const int offset = position - block.position();
    const QString text = block.text();
    for (auto it = url.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        QString found = m.captured();
        while (!found.isEmpty() && QStringLiteral(".,;:!?)]}'").contains(found.back()))
            found.chop(1);
        const int start = int(m.capturedStart());
        if (offset >= start && offset <= start + found.size() && found.size() > 4)
            return found;
    }
    return QString();
}

int RICHEDIT20::UNDO()
{
    if (!document()->isUndoAvailable())
        return 0;
    undo();
    return 1;
}

void RICHEDIT20::REDO() { redo(); }

int RICHEDIT20::GETREDONAME() const { return document()->isRedoAvailable() ? 1 : 0; }

void RICHEDIT20::PASTE()
{
    CTEXT = toPlainText();
    paste();
}

bool RICHEDIT20::setSelectionFont(const FontState &state, int code)
{
    QTextCharFormat format;
    switch (code) {
    case kCodeFace:
        // A face box left empty names no face: the text keeps its own.
        if (state.SFACE.trimmed().isEmpty())
            return false;
        format.setFontFamilies(QStringList{state.SFACE.trimmed()});
        break;
    case kCodeSize:
        if (state.NPTS < 1)
            return false;
        format.setFontPointSize(state.NPTS);
        break;
    case kCodeColour: format.setForeground(state.colour()); break;
    case kCodeBold: format.setFontWeight(state.LBOLD ? QFont::Bold : QFont::Normal); break;
    case kCodeItalic: format.setFontItalic(state.LITALIC); break;
    case kCodeUnderline: format.setFontUnderline(state.LUNDERLINE); break;
    default: return false;
    }
    mergeSelectionFormat(format);
    return true;
}

void RICHEDIT20::mergeSelectionFormat(const QTextCharFormat &format)
{
    // Without a selection the word at the caret takes it, and so does what is typed there.
    if (!textCursor().hasSelection()) {
        QTextCursor word = textCursor();
        word.select(QTextCursor::WordUnderCursor);
        if (word.hasSelection())
            word.mergeCharFormat(format);
    }
    mergeCurrentCharFormat(format);
}

QTextCharFormat RICHEDIT20::selectionFormat() const
{
    const QTextCursor at = textCursor();
    QTextCharFormat own;
    if (at.hasSelection()) {
        QTextCursor first(document());
        first.setPosition(at.selectionStart() + 1);
        own = first.charFormat();
    } else {
        own = at.charFormat();
    }
    const QFont defaults = document()->defaultFont();
    const auto points = [](int pixels) { return platform::units::CardPixels(pixels).as<platform::units::Points>().value; };
    QTextCharFormat full;
    full.setFontFamilies(QStringList{defaults.family()});
    full.setFontPointSize(defaults.pointSizeF() > 0 ? defaults.pointSizeF() : points(defaults.pixelSize()));
    full.setFontWeight(defaults.weight());
    full.setFontItalic(defaults.italic());
    full.setFontUnderline(defaults.underline());
    full.setForeground(QColor(Qt::black));
    full.merge(own);
    // A size the text gives in pixels only is shown in points.
    if (!own.hasProperty(QTextFormat::FontPointSize) && own.hasProperty(QTextFormat::FontPixelSize)) {
        full.setFontPointSize(points(own.intProperty(QTextFormat::FontPixelSize)));
        full.clearProperty(QTextFormat::FontPixelSize);
    }
    if (full.fontFamilies().toStringList().isEmpty())
        full.setFontFamilies(QStringList{defaults.family()});
    if (full.foreground().style() == Qt::NoBrush)
        full.setForeground(QColor(Qt::black));
    return full;
}

QPicture RICHEDIT20::GETMETA()
{
    QPicture picture;
    QPainter painter(&picture);
    SETFORMAT(*this, painter);
    painter.end();
    return picture;
}

void RICHEDIT20::SETFORMAT(const RICHEDIT20 &control, QPainter &painter)
{
    const int w = control.width();
    const int h = control.height();
    if (control.background_ && w > 1 && h > 1)
        painter.fillRect(QRect(0, 0, w - 1, h - 1), *control.background_);
    if (w > 1 && h > 1)
        render::drawDocumentFitting(painter, *control.document(), QRectF(0, 0, w - 1, h - 1));
}

void RICHEDIT20::changeEvent(QEvent *event)
{
    QTextEdit::changeEvent(event);
    // The edit hands its font to the document as its default font, and its direction
    // to the document's text option.
    switch (event->type()) {
    case QEvent::FontChange:
    case QEvent::ApplicationFontChange:
    case QEvent::LayoutDirectionChange: appearanceChanged(); break;
    default: break;
    }
}

void RICHEDIT20::resizeEvent(QResizeEvent *event)
{
    CTEXT = toPlainText();
    QTextEdit::resizeEvent(event);
}

void RICHEDIT20::keyPressEvent(QKeyEvent *event)
{
    // Return splits the paragraph at the caret, and both halves keep its alignment and
    // indents and the character format there, as a RichEdit control does, also on an
    // empty line. The edit itself does something else on an empty paragraph: it turns
    // it into a plain one (left-aligned, the field's default font) and adds no line, so
    // a blank line in a centred prayer swallowed the key and the words typed next were
    // stored in Arial at the left. One step for undo, as the edit's own would be.
    if (event->matches(QKeySequence::InsertParagraphSeparator) && (textInteractionFlags() & Qt::TextEditable)) {
        QTextCursor cursor = textCursor();
        cursor.insertBlock(cursor.blockFormat(), cursor.charFormat());
        setTextCursor(cursor);
        event->accept();
        return;
    }
    QTextEdit::keyPressEvent(event);
}

void RICHEDIT20::mousePressEvent(QMouseEvent *event)
{
    QTextEdit::mousePressEvent(event);
    if (autoUrl_ && event->button() == Qt::LeftButton) {
        const QString url = urlAt(event->position().toPoint());
        if (!url.isEmpty())
            emit linkClicked(url);
    }
}

namespace {

QByteArray rtfOf(const QMimeData *source)
{
    for (const char *type : {"text/rtf", "application/rtf", "text/richtext"}) {
        const QString name = QString::fromLatin1(type);
        if (source->hasFormat(name))
            return source->data(name);
    }
    return QByteArray();
}

} // namespace

bool RICHEDIT20::canInsertFromMimeData(const QMimeData *source) const
{
    return !rtfOf(source).isEmpty() || source->hasText();
}

void RICHEDIT20::insertFromMimeData(const QMimeData *source)
{
    // The field takes what a RichEdit control takes: RTF (a prayer copied from a word
    // processor) through our own reader, or else plain text; never HTML, pictures or
    // tables, which the field could not store.
    const QByteArray rtf = rtfOf(source);
    if (platform::rtf::isRtf(rtf)) {
        QTextDocument pasted;
        pasted.setDefaultFont(document()->defaultFont());
        try {
            platform::rtf::readRtf(rtf, pasted, QStringLiteral("Clipboard"));
            QTextCursor cursor = textCursor();
            cursor.insertFragment(QTextDocumentFragment(&pasted));
            setTextCursor(cursor);
            ensureCursorVisible();
            return;
        } catch (const platform::ERROR &) {
            // Beyond the reader's limits: take the plain text the clipboard also holds.
        }
    }
    if (source->hasText()) {
        QString text = source->text();
        text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        text.replace(u'\r', u'\n');
        QTextCursor cursor = textCursor();
        cursor.insertText(text);
        setTextCursor(cursor);
        ensureCursorVisible();
    }
}

void SETFONT(QObject *control)
{
    auto *field = qobject_cast<RICHEDIT20 *>(control);
    if (!field)
        return;
    QTextCharFormat format;
    format.setFontFamilies(QStringList{QStringLiteral("Arial")});
    format.setFontPointSize(12);
    format.setFontWeight(QFont::Normal);
    format.setFontItalic(false);
    format.setFontUnderline(false);
    format.setFontStrikeOut(false);
    format.setForeground(QColor(Qt::black));
    format.setVerticalAlignment(QTextCharFormat::AlignNormal);
    QTextCursor cursor = field->textCursor();
    // An empty paragraph keeps its own character format: a click into the field moves
    // the caret and forgets the caret's format, but typing there takes the paragraph's.
    if (!cursor.hasSelection() && cursor.block().length() == 1)
        cursor.setBlockCharFormat(format);
    cursor.setCharFormat(format);
    field->setTextCursor(cursor);
}

} // namespace objects
