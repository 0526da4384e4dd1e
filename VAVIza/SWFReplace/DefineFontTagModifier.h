// DefineFont2 / DefineFont3 records read for their code table, advances and
// kerning; the fonts made for replaced texts wait in the composite font list
// until the rewriter has written them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "VAVIza/SWFReplace/SWFBufferModifier.h"

struct CodeAdvPair {
    uint16_t code = 0;
    int16_t advance = 0;  // font units
};

struct KERNINGITEM {
    uint16_t code1 = 0;
    uint16_t code2 = 0;
    int16_t adjustment = 0;
};

class DefineFontTagModifier : public CSWFBufferModifier {
public:
    using FontList = std::vector<std::unique_ptr<DefineFontTagModifier>>;

    ~DefineFontTagModifier() override;
    void Modify() override {}

    // Parses the font body held from the read position; false (and the
    // tables empty) when a count or offset reaches past the body.
    bool ParseDefineFont(int kind);
    // The first DefineFont2/3 record of a movie file (plain or compressed).
    bool LoadFont(const std::string& path);
    // The same from a run of whole records without a movie header.
    bool LoadFontFromMemory(const uint8_t* bytes, uint32_t length);

    int GetAdvance(uint16_t code, uint16_t next) const;
    int GetKerning(uint16_t code, uint16_t next) const;

    // The list takes the font; answers the new count.
    static int AddCompositeFontToList(std::unique_ptr<DefineFontTagModifier> font);
    static const FontList& GetCompositeReplaceFontList();
    static int CompositeReplaceFontCount();
    static void ReleaseCompositeFontList();
    // The default font whatever is asked for.
    static DefineFontTagModifier& GetFont(const std::string& face, bool bold, bool italic);
    static DefineFontTagModifier& DefaultFont();

    uint32_t m_fontVersion = 7;  // governs the layout part
    std::vector<CodeAdvPair> m_codeTable;
    std::vector<KERNINGITEM> m_kerningTable;
    uint16_t m_tagCode = 48;
    uint16_t m_fontId = 0;
    bool m_hasLayout = false;

    // Fonts loaded ahead; nothing fills it yet.
    static FontList m_preLoadFont;

private:
    bool Fail();
    // The font that answers metrics: this one with layout, else the default.
    const DefineFontTagModifier* Metrics() const;
    bool LoadFromRecords(const uint8_t* bytes, uint32_t start, uint32_t limit);
};
