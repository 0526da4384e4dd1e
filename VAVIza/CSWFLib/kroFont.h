// A font of the movie model: one face name with bold and italic flags. Its
// outlines (as shape records at 1020 units per em), advances and kerning come
// from the installed face of that name opened through FreeType; a font read
// from a movie's font tag also keeps the movie's character codes and, when
// static texts become shapes, the movie's own glyph outlines.
//
// FreeType's library handle is shared by every font, and so is one face per
// installed file and style, opened when a font first needs it: each call into
// FreeType runs under the conversion lock.
#pragma once

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "VAVIza/CSWFLib/kroObj.h"

class kroShape;
struct FT_FaceRec_;

// One cached glyph; owns its outline.
class FontShape {
public:
    FontShape(std::unique_ptr<kroShape> shape, bool copyBounds, bool used);
    virtual ~FontShape();
    FontShape(const FontShape&) = delete;
    FontShape& operator=(const FontShape&) = delete;

    std::unique_ptr<kroShape> m_pShape;
    kroRect m_glyphBounds;  // the shape's bounds when copied, else empty
    bool m_bUsed;
    // Observed: the glyph's own copy in the library, which texts broken into
    // shapes place; null while the import entered none.
    kroShape* m_libraryShape = nullptr;
};

class kroFont : public kroComponent {
public:
    // Output units per em of outlines and metrics.
    static constexpr int kUnitsPerEm = 1020;

    kroFont();
    // An empty name is "Arial".
    kroFont(const char* name, bool bold, bool italic);
    ~kroFont() override;

    // Finds the face for the name and style again (opened at first use); the
    // caches start empty.
    void InitWithFreeType2();
    // Clears the caches and closes the face; FreeType's result of closing.
    int ReleaseFreeType2();
    // Frees every cached outline and SWF glyph and empties the code lists.
    void Clear();
    void SetFont(const char* name, bool bold, bool italic, bool wideCodes);
    void CreateUnnamedFontInfo();
    bool HasFace() const { return Face() != nullptr; }
    // The face, opened (or shared with another font of the same file and
    // style) at the first call; null when none can be opened.
    FT_FaceRec_* Face() const;
    // A 26.6 coordinate in output units (20/64), truncated toward zero.
    static int32_t ToOutputUnits(long c);

    // The cached outline of a character, built when missing or when forced.
    // The font owns it (a forced rebuild frees the entry it replaces). When
    // no outline can be built the answer is an empty shape the font keeps
    // until the next failure.
    kroShape* GetCharShape(uint16_t code, bool force);
    // Appends the outline records of one character; false without a face or
    // when FreeType fails.
    bool CreateWinCharShape(kroShape* shape, uint16_t code);
    // Position of the code among the used cache entries of m_glyphCodes; 0
    // when not there.
    uint16_t FindCodeIndex(uint16_t code) const;
    // Advance of code (plus the kerning toward next when next is not 0).
    // Codes are Unicode code points (text runs hold characters above U+FFFF).
    int GetAdvance(uint32_t code, uint32_t next);
    int GetKerning(uint32_t left, uint32_t right);
    // SWF language code of the face's first character map.
    uint8_t GetLangCode();
    // Line height and ascender of the face at its size, in 26.6 units;
    // false (both 0) without a face.
    bool GetSizeMetrics(long& height, long& ascender) const;
    bool IsSameFont(const char* name, bool bold, bool italic) const;
    void ResetOffset(int x, int y);
    void MoveOffset(int dx, int dy);

    // Reads the raw tag in m_pData (header included): DefineFont, DefineFont2
    // or DefineFont3. `unicode`: the movie's codes are Unicode (SWF 6 and
    // later). False when the tag is not a font tag or its tables do not fit.
    bool ParseFont(bool unicode);
    // DefineFontInfo or DefineFontInfo2; other tags are ignored (false).
    bool ParseFontInfo(bool unicode);

    void WriteToBinStream(oBinStream& s) const override;
    bool ReadFromBinStream(iBinStream& s) override;
    // Copies base fields, name, flags and glyph scale into a font target.
    int Copy(kroObj* target) const override;
    // A font of the same name and style with its own face.
    kroObj* Clone() const override;

    std::vector<uint16_t> m_glyphCodes;
    std::map<uint16_t, std::unique_ptr<FontShape>> m_glyphCache;
    std::string m_fontName = "Arial";
    bool m_bBold = false;
    bool m_bItalic = false;
    bool m_bHasBoldFace = false;
    bool m_bHasItalicFace = false;
    bool m_bWideCodes = false;
    int32_t m_penX = 0;
    int32_t m_penY = 0;
    int32_t m_offsetX = 0;
    int32_t m_offsetY = 0;
    std::vector<uint16_t> m_swfCodes;
    std::vector<std::unique_ptr<FontShape>> m_swfGlyphs;
    int32_t m_glyphScale = 1;

private:
    void CloseFace();
    // Step 8 of a font tag: one character code of the movie.
    void AddSwfCode(uint16_t raw, bool wide, bool unicode);
    // The movie's glyph SHAPE at [start, end) of m_pData, when static texts
    // become shapes; an empty entry keeps the glyph order when it does not fit.
    void AddSwfGlyph(uint64_t start, uint64_t end);
    bool ParseDefineFont();
    // End of the tag body within the data.
    uint32_t BodyEnd() const { return m_nTagEnd < m_nDataLen ? m_nTagEnd : m_nDataLen; }
    bool ParseDefineFont23(bool unicode);

    // The installed file of the name and style; its face once opened.
    std::string m_facePath;
    mutable std::shared_ptr<FT_FaceRec_> m_face;
    mutable bool m_faceOpened = false;
    std::unique_ptr<kroShape> m_failedShape;
    // Metrics asked for again and again by text layout; emptied with the face.
    std::unordered_map<uint32_t, int> m_advanceCache;
    std::unordered_map<uint64_t, int> m_kerningCache;
    friend struct kroFontOutline;
};

// Character ranges chosen for embedding.
class kroEmbedCharacterSet {
public:
    kroEmbedCharacterSet() = default;
    virtual ~kroEmbedCharacterSet() = default;
    // Every code of the chosen rows (ids past the table are ignored) and of
    // the extra characters, once each.
    std::set<uint16_t> GetAllCharacters() const;
    // Adds this set's rows to the target's and copies the extra characters.
    void Copy(kroEmbedCharacterSet& target) const;

    std::set<uint16_t> m_rangeIds;
    std::list<uint16_t> m_extraChars;
};

struct kroCharRange {
    uint16_t first;
    uint16_t count;
};
struct kroEmbedCharRow {
    uint16_t nominalCount;  // informative only
    uint16_t rangeCount;
    const kroCharRange* ranges;
};
inline constexpr int kroEmbedCharRowCount = 25;
extern const kroEmbedCharRow ext_EmbedCharTable[kroEmbedCharRowCount];
