// One ActionScript block of a movie (DoAction, button condition, clip event,
// DoInitAction) and the printing of its decompiled statements.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

class CSWFTag;
class CSWFActionDecompiler;
class CSWFStatement;
class CSWFActionSegment;

// Decodes a block whose bytecode version is not 1 (ActionScript 3). The
// ActionScript 3 side provides the real definition; until it does, the block
// answers empty text. mode: 0 source, 1 P-code, 2 raw data.
std::string DecompileBytecode2Segment(const CSWFActionSegment& segment, int mode);

class CSWFActionSegment {
public:
    CSWFActionSegment(const unsigned char* data, unsigned long length, unsigned long version, unsigned char kind,
                      unsigned long flags, CSWFTag* owner, unsigned long offset, unsigned char extra,
                      unsigned char flag);
    virtual ~CSWFActionSegment();
    CSWFActionSegment(const CSWFActionSegment&) = delete;
    CSWFActionSegment& operator=(const CSWFActionSegment&) = delete;

    void SetSpriteSeg(unsigned short spriteId, unsigned short frameIndex);
    unsigned char GetDoInitActionNum() const { return m_blockType == 4 ? m_auxCode : 0; }
    // A copy of the block (the caller frees it with delete[]); untouched when empty.
    void GetBinData(unsigned char** bytes, unsigned long* length) const;

    // Texts stay valid until the next request to this segment.
    const char* GetCodeString(bool endComments, int braceStyle, int indentWidth);
    const char* GetPCode();
    const char* GetRawData();
    bool Decompile(int mode);
    bool Decompile_bytecode1(int mode);
    std::string GetAS20ClassName() const { return m_isAS2Class ? m_as2ClassName : std::string(); }
    void SetCodeStyle(bool endComments, int braceStyle, int indentWidth);

    static std::string GetKeyCode(int code);
    static int GetFunNumber(const std::string& text, unsigned k);
    static std::string GetFunHead(const std::string& text, unsigned k);

    void GenStatement(CSWFActionDecompiler& decompiler, uint32_t from, uint32_t to, int level);
    void PrintStatement(CSWFActionDecompiler& decompiler, int level, CSWFStatement* statement);
    void GenPCode(CSWFActionDecompiler& decompiler);
    void GenRawData(CSWFActionDecompiler& decompiler);

    // The record whose body holds the block (DoAction, DoInitAction, button,
    // placement); not owned.
    CSWFTag* Owner() const { return m_owner; }

    uint8_t m_auxCode = 0;
    uint8_t m_bytecodeVersion = 1;
    bool m_isAS2Class = false;
    std::string m_as2ClassName;
    const unsigned char* m_bytes = nullptr;  // inside the movie's buffer, not owned
    uint32_t m_length = 0;
    uint32_t m_swfVersion = 0;
    uint8_t m_blockType = 1;
    uint32_t m_eventFlags = 0;
    uint32_t m_offsetInTag = 0;
    int32_t m_spriteId = -1;
    int32_t m_frameIndex = -1;
    std::string m_output;
    bool m_endComments = true;
    int32_t m_braceStyle = 0;
    int32_t m_indentWidth = 4;

    // Output beyond this size is cut with a note (function literals can be
    // referenced many times from file data).
    static constexpr size_t kMaxOutput = 64u * 1024 * 1024;
    // Nested function bodies printed inside one another beyond this depth print their head only.
    static constexpr int kMaxPrintDepth = 256;

private:
    const std::string& Indent(int level);
    std::string HeadText();
    bool OutputFull();

    std::vector<std::string> m_indentCache;
    std::set<int> m_printPath;  // function literals being printed
    std::vector<CSWFStatement*> m_flat;  // the statement list in print order, for searches by offset
    bool m_truncated = false;
    CSWFTag* m_owner = nullptr;
};
