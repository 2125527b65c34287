#pragma once
// Our RTF reader and writer for the rich-text fields. They cover what a RichEdit 2.0
// control writes for the formatting this program offers: font and colour tables,
// \b \i \ul \fs \cf \highlight, paragraphs with \ql \qc \qr \qj \li \ri \fi, \tab,
// \line, \'hh and \uN. Everything else is skipped.
//
// Units: indents are kept in the document's layout units, card pixels, so one unit is
// kTwipsPerUnit twips. Font sizes are points (RTF counts half points); text the stream
// gives no \fs is RTF's default 12 points, whatever the document's default font.
#include "platform/units/Units.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QFont>
#include <QString>
#include <QTextFormat>

class QTextDocument;

namespace platform::rtf {

inline constexpr int kTwipsPerUnit = units::kTwipsPerCardPixel;

// The font table's charset of a face (2 for symbol fonts) rides along in the character
// format under this property, so a symbol font is written back as one.
inline constexpr int kCharsetProperty = QTextFormat::UserProperty + 0x5254;

// Limits on what we accept from outside; beyond them the reader gives up with an ERROR.
inline constexpr int kMaxGroupDepth = 1000;
inline constexpr int kMaxFonts = 4096;
inline constexpr int kMaxColours = 4096;

// True when the bytes start like an RTF stream ("{\rtf", after blanks), as the
// RichEdit control decides between RTF and plain text.
bool isRtf(QByteArrayView bytes);

// Replaces the document's content with the RTF. The whole stream is parsed before the
// document is touched, so a refused stream leaves the document as it was. Afterwards
// the document is unmodified and has no undo history. Throws ERROR (subsystem "RTF")
// when the bytes are not RTF or go beyond the limits above; `source` names where they
// came from in that error. Unbalanced braces, truncated escapes and unknown control
// words are tolerated the way RichEdit tolerates them.
void readRtf(QByteArrayView rtf, QTextDocument &doc, const QString &source = QString());

// The document as RTF in the form a RichEdit 2.0 control streams out: the header with
// \ansicpg1252, the font table, the colour table when a colour is used, then
// \viewkind4\uc1 and the paragraphs, each closed by \par. Characters Windows-1252 holds
// are written as \'hh, the others as \uN? (a character beyond the BMP as two of them,
// its surrogate pair).
QByteArray writeRtf(const QTextDocument &doc);
// The same, with `defaults` standing for whatever the document leaves unformatted in
// place of the document's default font.
QByteArray writeRtf(const QTextDocument &doc, const QFont &defaults);

} // namespace platform::rtf
