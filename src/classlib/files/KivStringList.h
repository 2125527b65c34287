#pragma once
// A KIVARRAY of texts, one per line of a multi-line text: the whole list as one text with
// CR LF after every line, filled from such a text, and a line search without regard to
// letter case. Every way of storing a line removes CR LF from it, so a list read out as
// text and assigned back gives the same lines.
#include "classlib/files/KivArray.h"

namespace library {

// The parts of text between the delimiters, empty ones in the middle kept; a trailing
// delimiter adds no empty part. An empty text gives no parts.
platform::ValueArray SPLITSTRING(const QString &text, const QString &delimiter);

class KIVSTRINGLIST : public KIVARRAY
{
    Q_OBJECT

public:
    // Fills the list from text when it is a text; with expandTabs every tab stored through
    // CURRENT or TEXTVALUE becomes one space.
    explicit KIVSTRINGLIST(const platform::Value &text = platform::Value(), bool expandTabs = false,
                           QObject *parent = nullptr);

    // Stores the value's text form.
    void ADD(const platform::Value &value) override;
    // Adds an empty line.
    void APPEND() override;
    // Takes a text (anything else changes nothing); answers the previous TEXTVALUE.
    platform::Value FILLUSING(const platform::Value &text) override;
    void INS(const platform::Value &value, const platform::Value &position = platform::Value()) override;
    platform::Value setCURRENT(const platform::Value &value) override;

    uint32_t COUNT() const { return LEN(); }
    // All lines, each followed by CR LF; leaves the cursor on the last line.
    QString TEXTVALUE();
    // Replaces the lines by those of text; answers the new TEXTVALUE.
    QString setTEXTVALUE(const QString &text);
    // Index of the first line equal to text without regard to case (always the whole
    // line), or 0; the cursor stays.
    int SCANLOWER(const QString &text) const;

    platform::Value send(const QString &name, const platform::ValueArray &args = {}, bool *known = nullptr) override;
    platform::Value assign(const QString &name, const platform::ValueArray &args, bool *known = nullptr) override;

private:
    bool expandTabs_ = false;
};

} // namespace library
