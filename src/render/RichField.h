#pragma once
// How a rich-text field's document is made and laid out, in a field or drawn without
// one: the field's default font, no document margin, its wrapping, and plain text (no
// RTF) aligned as the field was made. The field control and the card renderer both make
// their documents here, so a field drawn from its stored content looks as the field
// shows it.
#include <QByteArray>
#include <QChar>
#include <QFont>
#include <QString>
#include <Qt>

#include <memory>

class QTextDocument;

namespace platform::rtf {
class RichText;
}

namespace render {

// The text a field shows when the stored value has no formatting of its own.
QFont defaultFieldFont();

// What every field's document has: no document margin (the text starts 3 pixels in from
// the left and 1 from the top, and wraps 4 pixels before the right edge, as the printed
// card has it), the font where the text says none, and wrapping at a word boundary, else
// anywhere.
void prepareFieldDocument(QTextDocument &doc, const QFont &font);

// The alignment a field is made with, from its descriptor's alignment letter: "R" right,
// "C" centre, anything else left.
Qt::Alignment fieldAlignment(QChar letter);

// Plain text takes the alignment the field was made with; RTF brings its own. False,
// changing nothing, for RTF.
bool alignPlainText(QTextDocument &doc, const QByteArray &stored, Qt::Alignment alignment);

// The text of a rich-text field as the field shows it and the card prints it, made
// without a field: the stored content read as the field reads it (RTF, or plain
// Windows-1252 text; a value beyond the reader's limits reads as no text), laid out as
// the field lays it out, plain text aligned by the descriptor's alignment letter.
std::unique_ptr<platform::rtf::RichText> fieldText(const QString &content, QChar alignment);

} // namespace render
