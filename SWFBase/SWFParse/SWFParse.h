// The movie reader: loads one SWF file (plain, zlib-compressed, or inside a
// projector executable) into one buffer, reads the header and walks the tags
// into the tag tree. Every read is bounded by the data actually present:
// reading past it answers zeros and never leaves the buffer.
#pragma once

#include <cstdint>
#include <cstdio>
#include <list>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "SWFBase/SWFSDK/SWFTypes.h"

class CSWFTag;
class CSWFSpriteTag;
class CSWFFrame;
class CSWFCharacter;
class CSWFFilter;
class AS3abcCodeSegment;

// Character codes of one font, one per glyph.
struct FONTCODETABLE {
    unsigned short fontID = 0;
    bool wide = false;
    std::vector<unsigned short> codes;
};

class CSWFBaseParse {
public:
    // Biggest movie we inflate or load (uncompressed bytes).
    static constexpr unsigned long kMaxMovieBytes = 512ul << 20;
    // Nested DefineSprite bodies deeper than this are not read.
    static constexpr unsigned long kMaxSpriteDepth = 32;
    // A movie with more tags, or more display-list entries over all its
    // frames, is refused: a few bytes compressed could otherwise ask for
    // gigabytes of nodes.
    static constexpr unsigned long kMaxTags = 1ul << 20;
    static constexpr unsigned long kMaxDisplayEntries = 1ul << 22;

    CSWFBaseParse();
    virtual ~CSWFBaseParse();
    CSWFBaseParse(const CSWFBaseParse&) = delete;
    CSWFBaseParse& operator=(const CSWFBaseParse&) = delete;

    virtual bool ParseFile(const char* path);
    virtual bool ParseFileStructure(const char* path, bool headerOnly);
    virtual bool ParseTags(bool inSprite, unsigned long level, unsigned long end);
    virtual bool GetSWFInformation();

    // Why the last load failed ("" after a success).
    const std::string& GetLastError() const { return m_strError; }

    // --- primitive readers; past the data they answer 0 / empty ---
    uint8_t GetByte();
    uint16_t GetWord();
    uint32_t GetDWord();
    uint32_t GetBits(long n);
    int32_t GetSBits(long n);
    void InitBits() { m_nBitPos = 0; m_nBitBuf = 0; }
    void SkipBytes(int n);
    // Pointer into the buffer; always NUL-terminated inside it (the buffer
    // keeps zero bytes after the data).
    char* GetString();
    uint32_t GetColor(bool alpha);
    void GetRect(SRECT* r);
    void GetMatrix(MATRIX* m);
    void GetCxform(CXFORM* cx, bool alpha);
    uint16_t GetTag();
    void SaveTag(int& counter, const char* category, const char* extension);

    // Bytes from the position to the current tag's end (0 when past it).
    unsigned long TagRemaining() const { return m_nPos < m_nTagEnd ? m_nTagEnd - m_nPos : 0; }
    // `length` bytes at `offset` when they lie inside the data, else null.
    const unsigned char* DataAt(unsigned long offset, unsigned long length) const;

    void CollectSWFID();
    bool AddID(unsigned short id, bool);
    void RemoveID(unsigned short id);
    unsigned short GetMaxUsedID() const;
    unsigned short GetMinAvailableID() const;

    CSWFTag* m_pRootTag = nullptr;
    std::string m_strPath;
    std::string m_strFileName;  // read by the projector test
    uint8_t m_nMinVersion = 6;
    uint8_t m_nVersion = 0;
    uint8_t m_nScriptType = 1;
    int32_t m_nFrameWidth = 8000;
    int32_t m_nFrameHeight = 8000;
    int32_t m_nFrameCount = 1;
    uint32_t m_nFileLength = 0;
    int32_t m_nSWFVersion = 0;
    uint32_t m_nBackColor = 0xFFFFFF;
    uint8_t m_bCompressed = 0;
    uint8_t m_bProtected = 0;
    uint8_t m_bProductInfo = 0;
    float m_fFrameRate = 12.0f;
    SRECT m_rcFrame{0, 8000, 0, 8000};
    unsigned char* m_pData = nullptr;  // owned; zero bytes follow the data
    uint32_t m_nDataLength = 0;        // bytes of movie data, header included
    void (*m_pfnProgress)(uint32_t kind, uint32_t value) = nullptr;
    uint32_t m_nPos = 0;
    uint32_t m_nTagsStart = 0;
    uint32_t m_nBitPos = 0, m_nBitBuf = 0;
    uint32_t m_nFillBits = 0, m_nLineBits = 0;
    uint32_t m_nTagStart = 0, m_nTagEnd = 0, m_nTagLength = 0;
    uint16_t m_nSpriteID = 0;
    int32_t m_nSpriteIndex = -1;
    CSWFSpriteTag* m_pCurSprite = nullptr;
    CSWFTag* m_pCurButton = nullptr;
    CSWFTag* m_pCurShape = nullptr;
    CSWFTag* m_pCurButtonSound = nullptr;
    CSWFTag* m_curTextTag = nullptr;
    CSWFTag* m_pJPEGTables = nullptr;
    CSWFTag* m_pCurSoundHead = nullptr;
    CSWFTag* m_pVideoStream = nullptr;
    CSWFFrame* m_pCurFrame = nullptr;
    uint32_t m_nTagOffset = 0, m_nTagSize = 0;
    int m_nSpriteCount = 0, m_nShapeCount = 0, m_nButtonCount = 0, m_nFontCount = 0,
        m_nTextCount = 0, m_nImageCount = 0, m_nSoundCount = 0, m_nButtonSoundCount = 0,
        m_nMorphShapeCount = 0, m_nJPEGTableCount = 0, m_nStreamSoundCount = 0,
        m_nExportCount = 0, m_nImportCount = 0;
    std::set<unsigned short> m_usedIDs;
    // Tag records read on the main timeline (End included when present).
    uint32_t m_nTagCount = 0;
    // Tag records read on every timeline, and display entries handed to frames.
    unsigned long m_nAllTags = 0;
    unsigned long m_nDisplayEntries = 0;

protected:
    // A tag body may not reach past this (the enclosing sprite's end, or the data end).
    uint32_t m_nLimitEnd = 0;
    std::string m_strError;

    bool Fail(const std::string& reason);
    void FreeBuffer();
    // Runs after a full tag loop (the dependency fix-up of CSWFParse).
    virtual void AfterTagLoop() {}

private:
    bool LoadFile(const char* path);
    void ReadHeaderFields();
};

// The primitive readers run for every field of every tag: inline.
inline uint8_t CSWFBaseParse::GetByte()
{
    InitBits();
    if (m_nPos < m_nDataLength && m_pData)
        return m_pData[m_nPos++];
    if (m_nPos != UINT32_MAX)
        ++m_nPos;
    return 0;
}

inline uint16_t CSWFBaseParse::GetWord()
{
    uint16_t lo = GetByte();
    uint16_t hi = GetByte();
    return static_cast<uint16_t>(lo | (hi << 8));
}

inline uint32_t CSWFBaseParse::GetDWord()
{
    uint32_t lo = GetWord();
    uint32_t hi = GetWord();
    return lo | (hi << 16);
}

inline uint32_t CSWFBaseParse::GetBits(long n)
{
    if (n <= 0)
        return 0;
    if (n <= static_cast<long>(m_nBitPos)) {  // inside the current byte
        m_nBitPos -= static_cast<uint32_t>(n);
        return (m_nBitBuf >> m_nBitPos) & ((1u << n) - 1);
    }
    uint64_t v = 0;
    while (n > 0) {
        if (m_nBitPos == 0) {
            uint32_t pos = m_nPos;
            m_nBitBuf = (pos < m_nDataLength && m_pData) ? m_pData[pos] : 0;
            if (m_nPos != UINT32_MAX)
                ++m_nPos;
            m_nBitPos = 8;
        }
        long take = n < static_cast<long>(m_nBitPos) ? n : static_cast<long>(m_nBitPos);
        uint32_t shift = m_nBitPos - static_cast<uint32_t>(take);
        uint32_t bits = (m_nBitBuf >> shift) & ((1u << take) - 1);
        v = (v << take) | bits;
        m_nBitPos = shift;
        n -= take;
    }
    return static_cast<uint32_t>(v);
}

inline int32_t CSWFBaseParse::GetSBits(long n)
{
    if (n <= 0)
        return 0;
    uint32_t v = GetBits(n);
    if (n < 32 && (v & (1u << (n - 1))))
        v |= ~((1u << n) - 1);
    return static_cast<int32_t>(v);
}

class CSWFParse : public CSWFBaseParse {
public:
    CSWFParse();
    ~CSWFParse() override;

    bool ParseTags(bool inSprite, unsigned long level, unsigned long end) override;

    // Movie strings as UTF-8: legacy code-page text below version 6, the bytes
    // as they are from version 6.
    std::string GetTrueString(const char* text);
    std::string GetTrueString(const std::string& text);

    // Arguments of one tag handler call from the tag loop.
    struct TagCall {
        char* indent;
        unsigned short code;
        unsigned long frame;       // frames closed so far in this timeline
        unsigned long level;       // sprite nesting level
        unsigned long end;         // end of the tag's body
        int remaining;             // bytes from the position to `end`
        unsigned char initOrdinal; // DoInitAction ordinal in this timeline
        bool mainTimeline;
    };
    // One row of the tag dispatch table (SWFParseDispatch.cpp): a plain
    // function, usually a captureless lambda that calls the member handler.
    using TagHandler = bool (*)(CSWFParse& parser, TagCall& call);
    struct TagDispatch {
        unsigned short code;
        int CSWFBaseParse::*counter;  // counted with SaveTag first, or null
        TagHandler handler;           // false stops the parse
    };
    // Handler of a tag code, or null (the tag becomes a generic node).
    static const TagDispatch* FindDispatch(unsigned short code);

    // --- display list and timelines ---
    void ParsePlaceObject(char* indent);
    void ProcessPlaceObject(char* indent, unsigned long frame, unsigned char version);
    void ParsePlaceObject2(char* indent, unsigned long frame) { ProcessPlaceObject(indent, frame, 2); }
    void ParsePlaceObject3(char* indent, unsigned long frame) { ProcessPlaceObject(indent, frame, 3); }
    void ParseRemoveObject(char* indent);
    void ParseRemoveObject2(char* indent);
    void ParseShowFrame(char* indent, unsigned long frame, unsigned long end);
    bool ParseDefineSprite(char* indent, unsigned long level, unsigned long end);
    void ParseEnd(char* indent);

    // --- scripts ---
    void ParseDoAction(char* indent, int length, CSWFFrame* frame);
    void ParseDoInitAction(char* indent, unsigned char ordinal);
    void ParseClipAction(char* indent, unsigned char kind, unsigned long flags, int length,
                         CSWFTag* owner, CSWFSpriteTag* holder, unsigned long offset,
                         unsigned char keyCode, long character, long frame);
    void ParseDoABC(char* indent, int length, unsigned char code);

    // --- filters ---
    void ParseFilterList(std::vector<CSWFFilter*>& filters);

    // --- control and information tags ---
    void ParseFrameLabel(char* indent);
    void ParseNameCharacter(char* indent);
    void ParseFreeCharacter(char* indent);
    void ParseSetBackgroundColor(char* indent);
    void ParseFileAttributes(char* indent);
    void ParseSymbolClass(char* indent);
    void ParseExportAssets(char* indent, bool firstFrame);
    void ParseImportAssets(char* indent, unsigned char kind);
    void ParseImportAssets2(char* indent) { ParseImportAssets(indent, 2); }
    void ParseMetaData(char* indent);
    void ParseDefineScene(char* indent);
    void ParseDebugID(char* indent);
    void ParseSerialNumber(char* indent);
    void ParseDefineBinaryData(char* indent);
    void ParseUnknown(char* indent, unsigned short code);
    void ParseProtect(char* indent);
    void ParseEnableDebugger(char* indent);
    void ParseEnableDebugger2(char* indent);
    void ParseScriptLimits(char* indent);
    void ParseSetTabIndex(char* indent);
    void ParseDefineMouseTarget(char* indent) {}

    // --- shapes ---
    void ParseDefineShape(char* indent, unsigned char version);
    void ParseDefineShape2(char* indent) { ParseDefineShape(indent, 2); }
    void ParseDefineShape3(char* indent) { ParseDefineShape(indent, 3); }
    void ParseDefineShape4(char* indent) { ParseDefineShape(indent, 4); }
    void ParseShapeStyle(char* indent, unsigned char version);
    void ParseFillStyle(char* indent, unsigned char fillType, unsigned char version);
    // One shape record; true at the end of the shape (or of the tag body).
    bool ParseShapeRecord(char* indent, int& x, int& y, unsigned char version);
    void ParseDefineMorphShape(char* indent, unsigned char version);
    void ParseDefineMorphShape2(char* indent) { ParseDefineMorphShape(indent, 2); }
    void ParseMorphShapeFillStyle(char* indent, unsigned char fillType, CSWFTag* tag);
    // A bitmap fill of `tag` names `bitmapID`.
    void AddBitmapDependency(CSWFTag* tag, unsigned short bitmapID);

    // --- fonts and texts ---
    void ParseDefineFont(char* indent);
    void ParseDefineFontInfo(char* indent, bool isInfo2);
    void ParseDefineFontInfo2(char* indent) { ParseDefineFontInfo(indent, true); }
    void ParseDefineFont2(char* indent, unsigned char version);
    void ParseDefineFont3(char* indent);
    void ParseDefineFont4(char* indent);
    void ParseDefineFontName(char* indent);
    void ParseCSMTextSettings(char* indent);
    void ParseDefineText(char* indent);
    void ParseDefineText2(char* indent);
    // The glyph outlines of a font, each at tableStart + offset, none past `limit`.
    void ParseGlyphShapes(char* indent, CSWFTag* font, uint32_t tableStart,
                          const std::vector<uint32_t>& offsets, uint64_t limit);
    // Both DefineText forms; DefineText2 records carry alpha in their colours.
    void ParseDefineTextBody(char* indent, unsigned short code, bool alphaColours);
    // One text record; false at the end-of-records byte.
    bool ParseTextRecord(char* indent, int glyphBits, int advanceBits, bool alphaColours,
                         bool& firstRecord);
    void ParseDefineEditText(char* indent);
    void ParseScalingGrid(char* indent);

    std::map<int, int> m_fontGlyphCounts;
    bool m_bFlexFlagSet = false, m_bFlexFlag = false;
    std::map<unsigned short, CSWFCharacter*> m_mainDisplayList;
    std::map<unsigned short, CSWFCharacter*>* m_pDisplayList = nullptr;
    std::list<CSWFFrame*> m_labelFrames;
    std::list<CSWFFrame*> m_instanceFrames;
    std::string m_strLastInstanceName;
    bool m_bCancel = false;
    std::map<int, FONTCODETABLE*> m_fontCodeTables;  // owned
    std::string m_curText;
    int m_curFontID = -1;
    std::vector<AS3abcCodeSegment*> m_abcSegments;   // owned, file order; read on first use (ParseStructure)

    // ====== One-resource movies (SWFSimpleMovie.cpp) ======
    // Small movies of one resource, one frame or one sprite frame, assembled
    // from copies of the tag records; false when nothing could be written.
    bool SaveSimpleMovie(const char* path, CSWFTag* tag, SRECT& frame, bool keepActions);
    bool SaveSimpleFrame(const char* path, CSWFFrame* frame, SRECT& rect, bool keepActions);
    // A tag without a picture or sound of its own (SaveSimpleMovie makes no
    // movie of it): a one-frame movie holding a copy of its record, with this
    // movie's frame and rate.
    bool SaveTagRecordMovie(const char* path, CSWFTag* tag);
    bool SaveSpriteFrame(const char* path, CSWFSpriteTag* sprite, CSWFFrame* frame, SRECT& rect,
                         bool keepActions);
    // A writer copy of the tag's record (body borrowed from the movie buffer);
    // null when the record does not lie inside the data. The caller owns it.
    class FDTDefineBlockTag* CreateBlockTag(CSWFTag* tag, bool keepID);
    static bool HasTagId(unsigned short code);
    bool ExportBinaryData(const char* path, CSWFTag* tag);
    bool IsFlex(bool useGuess) const;
    void SetFlexFlag(bool flex);
    // ====== end of one-resource movies ======

    // ====== Media tag handlers (images, sounds, video) ======
    // Bitmaps (SWFBitmapTags.cpp). Exports answer new[] buffers the caller deletes.
    void ParseJPEGTables(char* indent);
    void ParseDefineBits(char* indent);
    void ParseDefineBitsJPEG2(char* indent);
    void ParseDefineBitsJPEG3(char* indent);
    void ParseDefineBitsJPEG4(char* indent);
    void ParseDefineBitsLossless(char* indent, bool lossless2);
    void ParseDefineBitsLossless2(char* indent) { ParseDefineBitsLossless(indent, true); }
    bool ExportImageData(unsigned char** out, unsigned long* size, CSWFTag* tag);
    // Counts the pixels of an image about to be decoded against the movie's
    // budget; false (the image refused and counted) when they do not fit.
    bool TakeDecodedPixels(uint64_t width, uint64_t height);
    bool ExportImage(char const* dir, CSWFTag* tag, std::string* name = nullptr,
                     std::string* path = nullptr);
    bool ExportJPEG3AlphaTable(unsigned char** out, unsigned long* size, CSWFTag* tag);
    // Sounds (SWFSoundTags.cpp).
    void ParseDefineSound(char* indent);
    void ParseSoundStreamHead2(char* indent, bool head2);
    void ParseSoundStreamHead(char* indent) { ParseSoundStreamHead2(indent, false); }
    void ParseSoundStreamBlock(char* indent, unsigned long frame);
    void ParseStartSound(char* indent, unsigned char kind);
    void ParseStartSound2(char* indent) { ParseStartSound(indent, 2); }
    void ParseDefineButtonSound(char* indent);
    bool ExportSoundData(unsigned char** out, unsigned long* size, CSWFTag* tag);
    bool ExportSound(char const* dir, CSWFTag* tag, std::string* name = nullptr,
                     std::string* path = nullptr);
    // Video (SWFVideoTags.cpp).
    void ParseVideoStreamHead(char* indent);
    void ParseVideoStreamBlock(char* indent);
    bool ExportVideoData(unsigned char** out, unsigned long* size, CSWFTag* tag);
    bool ExportVideo(char const* dir, CSWFTag* tag);
    // Frame index of each SoundStreamBlock node, beyond the 16 bits of its `num`.
    std::map<const CSWFTag*, unsigned long> m_streamBlockFrames;
    // ====== end of media tag handlers ======

    // ====== Button tag handlers ======
    void ParseDefineButton(char* indent);
    void ParseDefineButton2(char* indent);
    // One BUTTONRECORD after its flags byte, which the caller has read.
    void ParseButtonRecord(char* indent, unsigned long flags, bool withColorTransform);
    void ParseDefineButtonCxform(char* indent);
    // ====== end of button tag handlers ======

protected:
    void AfterTagLoop() override;

private:
    void DependencyFixup();
    bool FailTimeline(bool inSprite);

    uint64_t m_decodedPixels = 0;
};
