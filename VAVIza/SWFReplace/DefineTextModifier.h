// Static text records (DefineText, DefineText2) rebuilt: from text settings,
// laid out anew in an installed font with a font record of exactly the
// glyphs they need; or, for the string replacement drivers, with the strings
// of their runs replaced and drawn with glyphs the movie already has.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "VAVIza/SWFReplace/SWFBufferModifier.h"

class CSWFParse;
class CSWFTag;
class DefineFontTagModifier;
class kroFont;
struct FONTCODETABLE;

class DefineTextModifier : public CSWFBufferModifier {
public:
    // 0 redraws a changed run with one font; any other value mixes the old
    // font and the default font.
    enum TextReplaceMode : int { kUseNewFont = 0, kUseMixedFont = 1 };

    struct TextRecordSegment {
        int segmentKind = 0;  // 1 characters the font has, 2 characters it lacks
        std::string segmentText;  // UTF-8
    };

    DefineTextModifier() = default;
    DefineTextModifier(CSWFTag* tag, CSWFParse* movie) : m_textTag(tag), m_movie(movie) {}
    ~DefineTextModifier() override;

    // With settings the text is regenerated; without, its strings are offered
    // to the replace function.
    void Modify() override;
    // The replace function's answer for `text` (set modified); false keeps it.
    bool ReplaceString(std::string& text);

    void ProcessDefineTextRegenerate1();
    void ProcessDefineTextRegenerate();
    void ProcessDefineTextUseNewFont();
    void ProcessDefineTextUseMixedFont();

    // Splits `text` into runs of characters `fontChars` holds (kind 1) and
    // lacks (kind 2): 1 only kind 1, 2 only kind 2, 3 both, -1 empty text.
    static int EstablishTextRecordSegment(const std::string& fontChars, const std::string& text,
                                          std::vector<TextRecordSegment>& segments);
    // The font's characters in glyph order, as one UTF-8 string.
    std::string GetAllCharInFontTable(const FONTCODETABLE& table) const;

    // No character id was left for the new font.
    bool NoIdLeft() const { return m_noIdLeft; }

    // A DefineFont2 of the glyphs `font` has for `text`, under the lowest
    // free id of the movie (registered there), its name followed by
    // `nameSuffix` (shortened to fit); with `holdSecondId` one more id is
    // registered while it is read. Null on failure, `noIdLeft` set when no id
    // was free.
    static std::unique_ptr<DefineFontTagModifier> BuildTextFont(CSWFParse& movie, kroFont& font,
                                                                const std::wstring& text,
                                                                const std::string& nameSuffix, bool holdSecondId,
                                                                bool& noIdLeft);
    // A character that gets a glyph record (not a line break or tab, 16 bits).
    static bool DrawsGlyph(wchar_t c);

    CSWFTag* m_textTag = nullptr;               // not owned
    CSWFParse* m_movie = nullptr;               // not owned
    const FONT_SETTINGS* m_settings = nullptr;  // not owned
    DefineFontTagModifier* m_replacementFont = nullptr;  // not owned; the default font once used
    int m_textMode = kUseNewFont;

private:
    // From the body's start: id, bounds and matrix (its byte range); false
    // when they reach past the body.
    bool ReadPlacement(SRECT& bounds, uint32_t& matrixStart, uint32_t& matrixEnd);
    // The string modes: changed runs redrawn with one font, or mixed.
    void ProcessStringRuns(bool mixed);

    bool m_noIdLeft = false;
};
