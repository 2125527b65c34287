#include "render/RichField.h"

#include "platform/rtf/RichText.h"
#include "platform/rtf/Rtf.h"
#include "platform/runtime/Codepage.h"
#include "platform/runtime/Error.h"

#include <QGuiApplication>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextOption>

namespace render {

QFont defaultFieldFont()
{
    QFont font(QStringLiteral("Arial"));
    font.setPointSize(10);
    return font;
}

void prepareFieldDocument(QTextDocument &doc, const QFont &font)
{
    doc.setDefaultFont(font);
    doc.setDocumentMargin(0);
    QTextOption option = doc.defaultTextOption();
    if (option.wrapMode() != QTextOption::WrapAtWordBoundaryOrAnywhere) {
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        doc.setDefaultTextOption(option);
    }
}

Qt::Alignment fieldAlignment(QChar letter)
{
    if (letter == u'R')
        return Qt::AlignRight | Qt::AlignAbsolute;
    if (letter == u'C')
        return Qt::AlignHCenter;
    return Qt::AlignLeft | Qt::AlignAbsolute;
}

bool alignPlainText(QTextDocument &doc, const QByteArray &stored, Qt::Alignment alignment)
{
    if (platform::rtf::isRtf(stored))
        return false;
    QTextCursor all(&doc);
    all.select(QTextCursor::Document);
    QTextBlockFormat format;
    format.setAlignment(alignment);
    all.mergeBlockFormat(format);
    return true;
}

std::unique_ptr<platform::rtf::RichText> fieldText(const QString &content, QChar alignment)
{
    const QByteArray stored = platform::toCp1252(content);
    std::unique_ptr<platform::rtf::RichText> text;
    try {
        text = std::make_unique<platform::rtf::RichText>(stored, QString());
    } catch (const platform::ERROR &) {
        text = std::make_unique<platform::rtf::RichText>(platform::rtf::RichText::unreadable(stored));
    }
    // The font a field's widget has: the field's own over the application's.
    prepareFieldDocument(text->document(), defaultFieldFont().resolve(QGuiApplication::font()));
    const Qt::Alignment align = fieldAlignment(alignment);
    // A field made left-aligned leaves its plain text as it reads.
    if (align != (Qt::AlignLeft | Qt::AlignAbsolute))
        alignPlainText(text->document(), stored, align);
    return text;
}

} // namespace render
