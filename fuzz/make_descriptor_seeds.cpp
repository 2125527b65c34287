// Writes seed inputs for fuzz_descriptor: the descriptors the add commands and the
// editor write (every kind, boxes with leading zeros and with leading blanks, negative
// places, turned pictures, coloured backgrounds), the built-in Font specifications,
// ones the font dialog writes (bold, italic, underlined, coloured, a face of the full
// width) and the unmarked form; as Windows-1252 text, and a few as UTF-16 with a face
// name a table could not hold.
#include "SeedFolder.h"
#include "card/FontSpec.h"
#include "card/ObjectDescriptor.h"
#include "platform/runtime/Codepage.h"

#include <QDir>
#include <QFile>

#include <cstdio>

using namespace card;

int main(int argc, char **argv)
{
    SeedFolder seeds;
    if (!seeds.open(argc, argv))
        return 2;
    // The first byte tells the fuzz target how the text comes: 0 Windows-1252, 1 UTF-16.
    const auto put = [&](const QString &text, bool wide = false) {
        QByteArray bytes(1, wide ? '\1' : '\0');
        if (wide)
            bytes += QByteArray(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
        else
            bytes += platform::toCp1252(text);
        seeds.put(bytes);
    };

    using D = ObjectDescriptor;
    put(D::newImage(12, 300).text());
    put(D::newFrameImage(0, 0).text());
    put(D::newBackground(384, 576).text());
    put(D::newRichText(-40, 99999).text());
    put(D::newRotatableText(20, 30, u'R').text());
    put(D::newRotatableText(20, 30, u'L').text());
    put(D::picture({5, -12, 200, 150}, u'U', u'S', true, 270).text());
    put(D::picture({5, 12, 200, 150}, u' ', u'B', false, 45).text());
    put(D::richText({30, 40, 300, 80}, u'J', QColor(255, 0, 128)).text());
    D blanks = D::newImage(7, 8);
    blanks.setBox({-9999, 4, 12345, 0}, D::NumberStyle::LeadingBlanks);
    blanks.setColumn(D::kRotation, QStringLiteral(" 90"));
    put(blanks.text());
    put(D().text());
    put(D::newRichText(1, 2).text().left(60)); // a field cut short

    namespace fs = fontspec;
    put(fs::newPrayer());
    put(fs::newRotatableText());
    put(fs::emptyRotatable());
    fs::FontChoice bold;
    bold.face = QStringLiteral("Times New Roman");
    bold.pointTenths = 240;
    bold.weight = 700;
    bold.italic = 1;
    bold.underline = 'U';
    bold.colour = QColor(12, 200, 7);
    put(fs::write(bold));
    fs::FontChoice wide;
    wide.face = QStringLiteral("A face name of thirty-two letter");
    wide.pointTenths = 4000;
    put(fs::write(wide));
    put(D::rotatableText({100, 100, 50, 200}, fs::write(bold), u'R', u'L').text());
    put(QStringLiteral("12-16400 0Courier New                        0  0255"));
    fs::FontChoice hebrew = bold;
    hebrew.face = QStringLiteral("David \u05D3\u05D5\u05D3 \U0001F54A");
    put(fs::write(hebrew), true);
    put(D::rotatableText({1, 2, 3, 4}, fs::write(hebrew), u'C', u'R').text(), true);
    return seeds.result();
}
