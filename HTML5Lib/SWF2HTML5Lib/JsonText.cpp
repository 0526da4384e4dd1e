/*
 * Converts wide strings to UTF-8 through AppendUtf8. A valid high and low UTF-16 half are first
 * joined into one code point, and a single code point is encoded the same way.
 */
#include "HTML5Lib/SWF2HTML5Lib/JsonText.h"

namespace html5 {

std::string Utf8Of(const std::wstring& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        auto c = static_cast<uint32_t>(text[i]);
        // A pair of UTF-16 halves kept in wide characters.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size()) {
            const auto lo = static_cast<uint32_t>(text[i + 1]);
            if (lo >= 0xDC00 && lo <= 0xDFFF) {
                // Example: D83D then DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, and the
                // low half is consumed by the extra ++i.
                c = 0x10000 + ((c - 0xD800) << 10) + (lo - 0xDC00);
                ++i;
            }
        }
        AppendUtf8(out, c);
    }
    return out;
}

std::string Utf8Char(uint32_t code)
{
    std::string out;
    AppendUtf8(out, code);
    return out;
}

}  // namespace html5
