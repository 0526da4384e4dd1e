/*
 * Fills a FONT_SETTINGS from a text record's string properties. Text, font, height, colour,
 * switches and line type are all read first, then stored in one of three ways chosen by the
 * record's type and its "Is HTML" property. FontSettingsColor turns a colour property into an
 * opaque value. The two helpers turn hex digits and clamped decimal text into numbers.
 */
#include "VAVIza/SWFReplace/TextSettings.h"

#include <cstdlib>

#include "SWFBase/SWFParse/SWFTag.h"

namespace {

// Gives the value of one hex digit in either case, or -1 so that the caller can reject the whole
// colour.
int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

int Decimal(const std::string& text)
{
    // Text that is not a number gives 0. The clamp to ±1000000 keeps the cast to int from
    // overflowing, e.g. "99999999" gives 1000000.
    const long v = std::strtol(text.c_str(), nullptr, 10);
    return v < -1000000 ? -1000000 : v > 1000000 ? 1000000 : static_cast<int>(v);
}

}  // namespace

int FontSettingsColor(const std::string& property)
{
    const size_t p = property.find('(');
    // Eight characters must follow the parenthesis; a shorter property answers 0.
    if (p == std::string::npos || property.size() < p + 9)
        return 0;
    uint32_t argb = 0;
    for (size_t i = p + 1; i < p + 9; ++i) {
        const int digit = HexDigit(property[i]);
        if (digit < 0)
            return 0;
        argb = argb << 4 | static_cast<uint32_t>(digit);
    }
    // The alpha digits are dropped and full opacity forced: "ARGB(80ff0000)" reads 0x80ff0000 and
    // answers 0xFFFF0000, which is negative as an int.
    return static_cast<int>(0xFF000000u | (argb & 0xFFFFFFu));
}

void InitFontSettingsFromTag(FONT_SETTINGS& settings, const CSWFTag* tag)
{
    if (!tag)
        return;
    const auto yes = [&](const char* name) { return tag->GetProperty(name) == "yes"; };
    std::string text = tag->GetProperty("Initial Text");
    // An empty "Initial Text" falls back to "Text String".
    if (text.empty())
        text = tag->GetProperty("Text String");
    std::string font = tag->GetProperty("Using Font");
    // Cuts at the first '(' when there is one: "Arial(12)" gives "Arial". Without one, the whole
    // name stays.
    font = font.substr(0, font.find('('));
    // A property of "240" gives a height of 12.
    const int height = Decimal(tag->GetProperty("Using Font Height")) / 20;
    const int color = FontSettingsColor(tag->GetProperty("Text Color"));
    const bool editable = yes("Is Input Text"), selectable = yes("Selectable"), border = yes("Has Border");
    const int align = Decimal(tag->GetProperty("Align"));
    TextLine_Type line = kTextSingleLine;
    // Password wins over the multiline settings, and word wrap counts only when multiline is set.
    if (yes("Show As Password"))
        line = kTextPassword;
    else if (yes("Multiline"))
        line = yes("Word Wrap") ? kTextWordWrap : kTextMultiline;

    // This branch leaves font, height and colour untouched, so they keep whatever the settings
    // already held.
    if (tag->m_tagPair.type == 37 && yes("Is HTML")) {
        settings.text = text;
        settings.editable = editable;
        settings.selectable = selectable;
        settings.border = border;
        settings.lineType = line;
        settings.kind = 3;
    } else if (tag->m_tagPair.type == 37) {
        // An align outside 0..3 falls back to 0.
        settings.InitDynamicSetting(text, font, height, color, false, false, editable, selectable, border, line,
                                    static_cast<TextAlign_Type>(align >= 0 && align <= 3 ? align : 0));
    } else {
        settings.text = text;
        settings.fontName = font;
        settings.height = height;
        settings.color = color;
        settings.bold = false;
        settings.italic = false;
        settings.kind = 1;
    }
}
