// A text of the movie model, held in two forms at once: the SWF form (glyph
// records of a static text, edit-field settings of a dynamic one) and the
// laid-out form (lines of formatted runs inside a region, edited through the
// embedded edit container, whose owner is the text).
#pragma once

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "VAVIza/CSWFLib/kroObj.h"
#include "VAVIza/CSWFLib/kroParagraph.h"
#include "VAVIza/CSWFLib/kroTextEdit.h"

class kroFont;
class kroFrameClip;
class kroEmbedCharacterSet;

enum : int32_t { gtextStatic = 1, gtextDynamic = 2 };

// The settings of an edit field (DefineEditText).
class kroDynaTextInfo {
public:
    enum emMultilineType : int { mlSingleLine = 0, mlWordWrap = 1, mlMultiline = 2, mlPassword = 3, mlOther = 4 };
    // The two flag bytes of the tag: the first in bits 0-7.
    enum : uint16_t {
        flagHasFont = 0x0001,
        flagHasMaxLength = 0x0002,
        flagHasTextColor = 0x0004,
        flagReadOnly = 0x0008,
        flagPassword = 0x0010,
        flagMultiline = 0x0020,
        flagWordWrap = 0x0040,
        flagHasText = 0x0080,
        flagUseOutlines = 0x0100,
        flagHTML = 0x0200,
        flagWasStatic = 0x0400,
        flagBorder = 0x0800,
        flagNoSelect = 0x1000,
        flagHasLayout = 0x2000,
        flagAutoSize = 0x4000,
        flagHasFontClass = 0x8000,
    };

    kroDynaTextInfo() = default;
    kroDynaTextInfo(const kroDynaTextInfo&) = default;
    kroDynaTextInfo& operator=(const kroDynaTextInfo&) = default;
    virtual ~kroDynaTextInfo() = default;

    void SetFlag(uint16_t mask, bool on);
    // True when any bit of mask is set.
    bool GetFlag(uint16_t mask) const { return (m_wFlags & mask) != 0; }

    void SetHasFontFlag(bool on) { SetFlag(flagHasFont, on); }
    void SetHasMaxLengthFlag(bool on) { SetFlag(flagHasMaxLength, on); }
    void SetHasTextColorFlag(bool on) { SetFlag(flagHasTextColor, on); }
    void SetIsReadOnlyFlag(bool on) { SetFlag(flagReadOnly, on); }
    void SetIsPasswordFlag(bool on) { SetFlag(flagPassword, on); }
    void SetIsMultilineFlag(bool on) { SetFlag(flagMultiline, on); }
    void SetHasWordWarpFlag(bool on) { SetFlag(flagWordWrap, on); }
    void SetHasTextFlag(bool on) { SetFlag(flagHasText, on); }
    void SetUseOutlineFlag(bool on) { SetFlag(flagUseOutlines, on); }
    void SetIsHTMLFlag(bool on) { SetFlag(flagHTML, on); }
    void SetHasBorderFlag(bool on) { SetFlag(flagBorder, on); }
    void SetCanSelectFlag(bool on) { SetFlag(flagNoSelect, !on); }
    void SetHasLayoutFlag(bool on) { SetFlag(flagHasLayout, on); }
    void SetIsAutoSizeFlag(bool on) { SetFlag(flagAutoSize, on); }

    bool HasFont() const { return GetFlag(flagHasFont); }
    bool HasMaxLength() const { return GetFlag(flagHasMaxLength); }
    bool HasTextColor() const { return GetFlag(flagHasTextColor); }
    bool IsReadOnly() const { return GetFlag(flagReadOnly); }
    bool IsPassword() const { return GetFlag(flagPassword); }
    bool IsMultiline() const { return GetFlag(flagMultiline); }
    bool HasWordWarp() const { return GetFlag(flagWordWrap); }
    bool HasText() const { return GetFlag(flagHasText); }
    bool UseOutline() const { return GetFlag(flagUseOutlines); }
    bool IsHTML() const { return GetFlag(flagHTML); }
    bool HasBorder() const { return GetFlag(flagBorder); }
    bool CanSelect() const { return !GetFlag(flagNoSelect); }
    bool HasLayout() const { return GetFlag(flagHasLayout); }
    bool IsAutoSize() const { return GetFlag(flagAutoSize); }

    void SetMaxLength(uint16_t n) { m_nMaxLength = n; }
    void SetVariableName(const wchar_t* name) { m_strVariableName = name ? name : L""; }
    // Values above 3 are ignored.
    void SetMultilineType(int type);
    int GetMultilineType() const;

    uint16_t m_wFlags = flagReadOnly;
    kroFont* m_font = nullptr;  // not owned
    uint16_t m_nFontHeight = 0;
    kroColor m_color;
    uint16_t m_nMaxLength = 0;
    uint8_t m_nAlign = 0;  // SWF: 0 left, 1 right, 2 center, 3 justify
    uint16_t m_nLeftMargin = 0;
    uint16_t m_nRightMargin = 0;
    uint16_t m_nIndent = 0;
    uint16_t m_nLeading = 0;
    std::wstring m_strVariableName;
    std::wstring m_strInitialText;
};

// Never made by the model; a record's glyph list stays empty.
class kroTextGlyph {
public:
    virtual ~kroTextGlyph() = default;
};

// One character of a static text.
class kroTextGlyphRecord {
public:
    kroTextGlyphRecord() = default;
    virtual ~kroTextGlyphRecord() = default;
    kroTextGlyphRecord(const kroTextGlyphRecord&) = delete;
    kroTextGlyphRecord& operator=(const kroTextGlyphRecord&) = delete;

    // Every field but the glyph list.
    std::unique_ptr<kroTextGlyphRecord> Clone() const;
    void AddTextGlyph(kroTextGlyph* glyph) { m_textGlyphs.emplace_back(glyph); }
    void ClearTextGlyph() { m_textGlyphs.clear(); }

    virtual void WriteToBinStream(oBinStream& s) const;
    // Documents up to 2.2 keep codes of 256 and above as two legacy bytes.
    virtual bool ReadFromBinStream(iBinStream& s);

    std::list<std::unique_ptr<kroTextGlyph>> m_textGlyphs;
    uint32_t m_nReserved = 0;
    kroColor m_color;
    uint16_t m_nHeight = 0;
    int32_t m_x = 0;
    int32_t m_y = 0;  // baseline
    kroFont* m_pFont = nullptr;  // not owned
    int32_t m_nAdvance = 0;
    uint16_t m_nCode = 0;
};

class kroText : public kroObj {
public:
    using GlyphRecordList = std::list<std::unique_ptr<kroTextGlyphRecord>>;
    // Bounds on what a text's data may make: with glyph and advance widths
    // of 0 bits every 2 bytes of a tag hold 255 characters, and lines cost
    // their layout.
    static constexpr size_t kMaxGlyphRecords = 1u << 16;
    static constexpr size_t kMaxLines = 1024;
    static constexpr size_t kMaxRuns = 4096;

    kroText();
    ~kroText() override;

    // --- object ---
    void WriteToBinStream(oBinStream& s) const override;
    bool ReadFromBinStream(iBinStream& s) override;
    bool ReadFromBinStream_1_61(iBinStream& s);
    bool ReadFromBinStream_cur(iBinStream& s);
    void WriteText2Info(oBinStream& s) const;
    bool ReadText2Info(iBinStream& s);
    // Copies the SWF form and the anti-alias settings into a text (the
    // records are appended); -1 for a null or non-text target.
    int Copy(kroObj* target) const override;
    // A new text read from what this one writes.
    kroObj* Clone() const override;
    void GetUsedObjs(std::list<kroObj*>&) const override {}
    void BreakToSprite() {}

    // --- SWF text tags ---
    // Reads the raw tag in m_pData (header included): DefineText, DefineText2
    // or DefineEditText; any other tag is left alone. Fonts are looked up by
    // id in the keeper's library (a missing one is the library's "Arial").
    // `isUnicode`: strings are UTF-8 (SWF 6 and later), else the legacy code
    // page. With `breakApart` the glyph outlines of a static text are placed
    // into that frame span too. False when the tag was cut short or
    // malformed; what was read before stays.
    bool ParseText(bool isUnicode, kroFrameClip* breakApart);
    // One text record; false at the end record or the end of the tag.
    bool ParseTextRecord(int glyphBits, int advanceBits, bool withAlpha, kroFrameClip* breakApart);
    // A CSMTextSettings body after its text id; shorter than 10 bytes is ignored.
    void ParseCSMTextSettings(const uint8_t* data, uint32_t length);
    void AppendChar(uint16_t code, kroFont* font, const kroColor& color, int x, int y, int height, int advance);
    // Builds (and caches in each font) the outline of every record's character.
    void BuildGlyphRecords();

    void ClearGlyphRecords() { m_glyphRecords.clear(); }
    // Deletes the lines.
    void Clear();
    void ClearAll();

    // --- queries ---
    // Characters of the lines, in order of first appearance.
    void GetUsedCharacters(std::list<uint16_t>& chars) const;
    // The library fonts of the runs' faces and styles (created when missing).
    void GetUsedFonts(std::set<kroFont*>& fonts) const;
    void GetUsedFonts(std::set<std::string>& faces) const;
    std::string ReplaceFontFace(const std::string& face) const;
    bool UseBuildinFont() const;

    // --- conversions between the SWF form and the lines ---
    // Lines from the SWF form (only while there are none).
    void BuildEditInfo();
    void ConvertFromKroText();
    void BuildRecord();
    void ConvertToKroText();
    void ConvertFromStatic();
    void ConvertFromSimpleDynamic();
    void ConvertFromHTML();

    // Lines from the HTML initial text.
    class CConvertFromHTML {
    public:
        explicit CConvertFromHTML(kroText* text);
        int m_nBold = 0;
        int m_nItalic = 0;
        int m_nUnderline = 0;
    };
    // The HTML of the lines into the initial text.
    class CConvertToHTML {
    public:
        explicit CConvertToHTML(kroText* text);
    };

    int32_t m_textType = gtextStatic;
    kroMatrix m_textMatrix;  // of a static text tag; not streamed, not copied
    GlyphRecordList m_glyphRecords;
    kroDynaTextInfo m_dynaInfo;
    // Reading state of the text records; the font is the library's "Arial"
    // until a record names one (looked up when reading starts).
    kroFont* m_pCurFont = nullptr;
    kroColor m_curColor;
    uint16_t m_nCurHeight = 12;
    int32_t m_nCurX = 0;
    int32_t m_nCurY = 0;
    std::unique_ptr<kroEmbedCharacterSet> m_pEmbedChars;
    bool m_bExcludeGlyphs = false;
    uint8_t m_nAntiAliasType = 0;
    float m_fThickness = 0;
    float m_fSharpness = 0;
    tagRECT m_rcRegion;
    std::vector<std::unique_ptr<CParagraph>> m_lines;  // display order, owned
    bool m_bFirstLayout = true;
    std::map<std::string, std::string> m_fontFaceMap;
    CTextEditBase m_edit;

private:
    // The wide face of a font's (substituted) name; "Arial" without a font.
    std::wstring WideFace(const kroFont* font) const;
    // A head line (with an empty run of the format when given); past
    // kMaxLines the last line.
    CParagraph* AddLine(uint32_t align, int left, int right, int indent, const CTextFormat* run);
    // Text in a format at the end of a line: joins the last run when the
    // formats are equal (as tidying would) or when the text has made
    // kMaxRuns runs. Measuring is left to BuildEditInfo.
    void AppendRun(CParagraph* line, const CTextFormat& fmt, const std::wstring& text);
    size_t m_nRunsBuilt = 0;
    bool m_bCurFontFromMovie = false;
    bool ReadDynamicPart(iBinStream& s);
    bool ReadGlyphRecords(iBinStream& s);
    bool ParseStaticText(uint16_t code, kroFrameClip* breakApart);
    bool ParseEditText(bool isUnicode);
    // Places one glyph outline of the current font into a frame span.
    void PlaceGlyph(kroFrameClip* clip, uint32_t index, int x);
};
