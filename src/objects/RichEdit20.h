#pragma once
// RICHEDIT20: the program's rich-text edit control, a QTextEdit over the field's
// RichText, so a field nobody edits is saved back byte for byte. It adds undo and redo,
// a paste that keeps a copy of the text (and takes RTF from the clipboard through our
// own reader, or else plain text), web addresses in the text that a left click reports
// (linkClicked), and a renderer that draws the control's text into any painter or into
// a QPicture.
#include "objects/FontStateHost.h"
#include "platform/rtf/RichText.h"

#include <QByteArray>
#include <QColor>
#include <QPicture>
#include <QRect>
#include <QString>
#include <QTextCharFormat>
#include <QTextEdit>

#include <cstdint>
#include <memory>
#include <optional>

class QPainter;

namespace objects {

// The page and formatting rectangles of a rendering, in twips.
struct FormatRectangles
{
    QRect page;       // the whole device page
    QRect formatting; // the control's text area: (size - 1) pixels
};
// Exact twips, rounded: a page of 1000 card pixels is 15000 twips wide.
FormatRectangles formatRectangles(const QSize &controlSize, int logPixelsX, int logPixelsY, int horzRes, int vertRes);

// Paragraph alignment codes: of MULTIRICH::ALIGNMENT, of the font state's NALIGN and of
// the shell's alignment buttons.
enum AlignmentCode : int { kAlignLeft = 1, kAlignRight = 2, kAlignCentre = 3, kAlignJustify = 4 };

// The font state's attributes, as setSelectionFont (and a window's RTFSETFONT) name them.
enum FontAttributeCode : int {
    kCodeFace = 1,
    kCodeSize = 2,
    kCodeColour = 3,
    kCodeBold = 4,
    kCodeItalic = 5,
    kCodeUnderline = 6,
};

class RICHEDIT20 : public QTextEdit
{
    Q_OBJECT
public:
    explicit RICHEDIT20(QWidget *parent = nullptr);
    ~RICHEDIT20() override;

    QString CTEXT; // a copy of the text, taken before a paste, a resize or a key press

    // The field's value: stored RTF (or plain Windows-1252 text). Throws ERROR when the
    // RTF goes beyond the reader's limits; the control then keeps what it showed.
    void setValue(const QByteArray &stored, const QString &source = QString());
    // What to store: the bytes as read while nobody changed the text, else fresh RTF.
    QByteArray value() const;
    platform::rtf::RichText &richText() { return *richText_; }
    const platform::rtf::RichText &richText() const { return *richText_; }

    // The field's background colour; none by default.
    std::optional<QColor> BACKGROUNDCOLOR() const { return background_; }
    void BACKGROUNDCOLOR(const std::optional<QColor> &colour);

    // A number that changes whenever anything the field is drawn from may have changed:
    // its text and formats, its document, the document's default font and layout, its
    // background colour. No number is handed out twice, not even to another field, so a
    // key to a drawing can hold it instead of the whole formatted text.
    quint64 appearance() const { return appearance_; }

    // Automatic detection of web addresses (on from the start): a left-button press on
    // one reports it through linkClicked.
    void URLSET(bool on) { autoUrl_ = on; }
    bool ISAUTOURL() const { return autoUrl_; }
    // The web address (http:, https:, ftp:, mailto:, file: or www.) under a point of the
    // viewport, or an empty text.
    QString urlAt(const QPoint &viewportPoint) const;
    int UNDO();        // 1 when something was undone, else 0
    void REDO();
    int GETREDONAME() const; // 0 when there is nothing to redo
    void PASTE();

    // Sets one attribute of the font state on the selection, or on the word at the caret
    // when nothing is selected: code 1 face, 2 size, 3 colour, 4 bold, 5 italic,
    // 6 underline. Every other attribute of the text stays as it was, so a selection of
    // mixed fonts keeps its mixture. False, changing nothing, for another code, an
    // empty face or a size below 1.
    bool setSelectionFont(const FontState &state, int code);
    // Merges the format into the selection, or into the word at the caret and what is
    // typed there when nothing is selected.
    void mergeSelectionFormat(const QTextCharFormat &format);
    // The character format of the selection as the font commands show it: that of its
    // first character (with no selection, the one typing would use), with everything the
    // text leaves unsaid filled in from the field's default font: a face, a size in
    // points, weight, italic, underline and a colour (black) are always there.
    QTextCharFormat selectionFormat() const;

    // Renders this control into a new picture of the control's size.
    QPicture GETMETA();
    // Renders a control's text into the painter at (0, 0), in card pixels: with a
    // background colour the whole area up to width - 1 and height - 1 is filled first,
    // then the lines that fit whole in (width - 1) x (height - 1) are drawn.
    static void SETFORMAT(const RICHEDIT20 &control, QPainter &painter);

signals:
    // A left-button press on a web address while detection is on.
    void linkClicked(const QString &url);

protected:
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    bool canInsertFromMimeData(const QMimeData *source) const override;
    void insertFromMimeData(const QMimeData *source) override;
    // Shows the background colour (white without one); a subclass may show none.
    virtual void applyBackground();
    // Shows another value (the control's document becomes the value's).
    void replaceRichText(platform::rtf::RichText value);
    // Gives the field a new appearance() after a change its document does not report
    // as a change of its contents (a default font, margin or text option).
    void appearanceChanged();

private:
    std::unique_ptr<platform::rtf::RichText> richText_;
    std::optional<QColor> background_;
    quint64 appearance_ = 0;
    bool autoUrl_ = true;
};

// The colour as the operating system's colour reference packs it: red in the low byte,
// then green, then blue, each cut to its low 8 bits.
constexpr uint32_t MAKERGB(int red, int green, int blue)
{
    return uint32_t(red & 0xFF) | uint32_t(green & 0xFF) << 8 | uint32_t(blue & 0xFF) << 16;
}

// The format a new rich-text field starts with: its selection (at the caret: what is
// typed next) becomes Arial 12 points, black, with no effects and on the base line.
// Controls that are no RICHEDIT20 are left alone.
void SETFONT(QObject *control);

} // namespace objects
