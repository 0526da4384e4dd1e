// The base of every record modifier: a private copy of one record read field
// by field, and an output buffer where the subclass builds the new body.
// Every reader is bounded by the copy: a read that would pass its end sets the
// read-error flag, answers 0 (or empty) and leaves the position at the end; a
// modifier whose reads failed produces no output.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "SWFBase/SWFSDK/SWFTypes.h"
#include "VAVIza/SWFReplace/ReplaceTypes.h"

class FString;
class FACXForm;
class FMatrix;
class FColor;
class FRect;

class CSWFBufferModifier {
public:
    CSWFBufferModifier() = default;
    virtual ~CSWFBufferModifier();
    CSWFBufferModifier(const CSWFBufferModifier&) = delete;
    CSWFBufferModifier& operator=(const CSWFBufferModifier&) = delete;

    virtual void SetMovieVersion(uint32_t version) { m_movieVersion = version; }
    // A copy of the bytes; with `skipHeader` of the record's body only. False
    // (and nothing held) when the bytes cannot hold the header they start with.
    virtual bool SetBuffer(const uint8_t* bytes, uint32_t length, bool skipHeader);
    virtual void Modify(std::vector<Replacement>& replacements) {}
    virtual void Modify() {}
    virtual void ReplaceCompiledByteCode(std::vector<ASSEG_COMPILE_INFO>& infos) {}

    void InitBuf();

    // --- readers (little-endian) ---
    uint8_t GetByte();
    uint16_t GetWord();
    uint32_t GetDWord();
    double GetDouble();
    uint32_t GetU30();
    // A record header at the position: the code; the body length, which is the
    // following 32-bit word (and `longForm` set) when the short one is 63.
    uint16_t SkipTagHeader(uint32_t& length, bool& longForm);
    uint16_t SkipTagHeader();
    uint32_t GetColor(bool alpha);  // 0xAARRGGBB, alpha 0xFF when not read
    void InitBits() { m_bitCount = 0; m_bitBuf = 0; }
    uint32_t GetBits(int n);   // 0 to 32 bits, most significant first
    int32_t GetSBits(int n);
    void GetRect(SRECT& rect);
    void GetMatrix(MATRIX& matrix);
    void GetCxform(CXFORM& cx, bool alpha);
    void JumpFilterData();
    void GetAS3String(std::string& out);
    void GetAS12String(std::string& out);
    void GetUTF8String(std::string& out, const std::string& text) const;

    bool ReadFailed() const { return m_readError; }
    uint32_t Position() const { return m_pos; }
    uint32_t Remaining() const { return m_pos < m_in.size() ? static_cast<uint32_t>(m_in.size()) - m_pos : 0; }
    bool IsModified() const { return m_modified && !m_readError; }
    const std::vector<uint8_t>& Input() const { return m_in; }
    // The new body; empty unless the modifier produced one without read errors.
    std::vector<uint8_t> TakeOutput();

    // --- writer helpers; the caller owns what they return ---
    static FString* CreateFString(const char* text, bool allowEmpty);
    static FString* CreateFString(const wchar_t* text, bool allowEmpty);
    static FACXForm* CreateCXForm(const CXFORM& cx);
    static FACXForm* CreateButtonCXForm(const CXFORM& cx);
    static FMatrix* CreateMatrix(const MATRIX& m);
    static FColor* CreateColor(uint8_t a, uint8_t r, uint8_t g, uint8_t b, bool alpha);
    static FColor* CreateColor(uint32_t argb, bool alpha);
    static FColor* CreateWinColor(uint32_t abgr);
    static FRect* CreateRect(const SRECT& rect);

    // --- other helpers ---
    // The whole file (at most `maxBytes`); false when it cannot be read whole.
    static bool ReadFileContent(const std::string& path, std::vector<uint8_t>& out,
                                size_t maxBytes = 512u << 20);
    // U30 encoding of the value: 1 to 5 bytes; a negative value gives its low
    // seven bits in one byte.
    static void PopU30(int64_t value, uint8_t out[5], int& count);
    // Four little-endian bytes of the value.
    static void PopDWord(uint32_t value, uint8_t out[4]);
    // The U30 byte count of 20000.
    static int testU30();
    // Developer aid: the input as PATH.bytecode and the output as
    // PATH_m.bytecode, folders made as needed; false when a file failed.
    bool DumpMBufAndSBuf(const std::string& path) const;

    // Set by the string replacement drivers; null means no string replacement.
    static StringReplaceFunc m_stringRepFunc;

protected:
    // True when `n` more bytes can be read; else the read-error state.
    bool Need(uint64_t n);

    uint32_t m_movieVersion = 6;  // below 6 strings are legacy code-page text
    std::vector<uint8_t> m_in;
    uint32_t m_pos = 0;
    std::vector<uint8_t> m_out;
    uint32_t m_bitCount = 0;
    uint32_t m_bitBuf = 0;
    bool m_modified = false;
    bool m_readError = false;
};
