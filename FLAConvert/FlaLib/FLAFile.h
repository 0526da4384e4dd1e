// The compound-file container of an authoring document (version 3: 512-byte
// sectors, 64-byte mini sectors, mini-stream cutoff 4096). Collects the Page,
// Symbol and Media streams and their library records, lays the file out and
// writes it with the Contents stream last.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "FLAConvert/FlaLib/FLAContents.h"

class oFLABinStream;
class kroShape;

constexpr uint32_t kFLAFreeSect = 0xFFFFFFFF;
constexpr uint32_t kFLAEndOfChain = 0xFFFFFFFE;
constexpr uint32_t kFLAFatSect = 0xFFFFFFFD;
constexpr uint32_t kFLADifSect = 0xFFFFFFFC;
constexpr uint32_t kFLANoStream = 0xFFFFFFFF;

// One directory entry; its 128 bytes are written as they stand.
class CFLAEntryBlock {
public:
    CFLAEntryBlock(const std::string& name, uint16_t nameLength, uint32_t index);

    static std::unique_ptr<CFLAEntryBlock> GetRootEntryBlock();
    static std::unique_ptr<CFLAEntryBlock> GetContentsEntryBlock();
    static std::unique_ptr<CFLAEntryBlock> GetPageEntryBlock(unsigned n, uint32_t index);
    static std::unique_ptr<CFLAEntryBlock> GetSymbolEntryBlock(unsigned n, uint32_t index);
    static std::unique_ptr<CFLAEntryBlock> GetMediaEntryBlock(unsigned n, uint32_t index);

    void WriteToStream(oFLABinStream& s) const;
    // The directory's name order: shorter names first, then unit by unit in
    // upper case.
    bool NameLess(const CFLAEntryBlock& o) const;

    char16_t m_name[32] = {};
    uint16_t m_nameLength;
    uint8_t m_objectType = 2;
    uint8_t m_colour = 0;  // red
    uint32_t m_leftSibling = kFLANoStream;
    uint32_t m_rightSibling = kFLANoStream;
    uint32_t m_child = kFLANoStream;
    uint32_t m_startSector = 0;
    uint32_t m_size = 0;
    uint32_t m_index;
};

// One stream on its way into the file.
struct SymbolData {
    enum Kind : uint32_t { kScene = 0, kSymbol = 1, kImage = 2, kSoundOrVideo = 3 };
    uint32_t kind = kScene;
    std::vector<uint8_t> bytes;
    CFLAEntryBlock* entry = nullptr;  // set by the Add call
    void* record = nullptr;           // the library record made for it
};

class CFLAFile {
public:
    // More streams of one kind than a 16-bit counter numbers are refused.
    static constexpr unsigned kMaxStreamsPerKind = 65535;
    // A stream's size is held in 32 bits.
    static constexpr uint64_t kMaxStreamSize = 0xFFFFFFFFull;

    explicit CFLAFile(kroShape* = nullptr);
    CFLAFile(const CFLAFile&) = delete;
    CFLAFile& operator=(const CFLAFile&) = delete;
    ~CFLAFile();

    void SetMovieProperties(unsigned long width, unsigned long height, float frameRate,
                            unsigned long backgroundColour);

    // Each registers one stream and its library record and answers the
    // record; null when the stream cannot be held (too many of its kind, or
    // 4 GiB or more), which also makes WriteFLAFile fail.
    CFLADocumentPage* AddScene(std::unique_ptr<SymbolData> data, unsigned short id, std::string name);
    CFLADocumentPage* AddSymbol(std::unique_ptr<SymbolData> data, unsigned short id, bool scale9, kroRect scale9Rect,
                                unsigned char symbolKind, std::string name, unsigned long linkageType,
                                std::string identifier, std::string url, std::string className,
                                unsigned char linkageFlags, ComponentParamList params);
    CFLAMediaBits* AddBits(std::unique_ptr<SymbolData> data, unsigned short id, unsigned char format,
                           std::string name, unsigned long linkageType, std::string identifier, std::string url,
                           unsigned char linkageFlags);
    CFLAMediaSound* AddSound(std::unique_ptr<SymbolData> data, unsigned short id, unsigned short format,
                             unsigned long sampleCount, unsigned long compressedLength, unsigned long previewLength,
                             std::string name, unsigned long linkageType, std::string identifier, std::string url,
                             unsigned char linkageFlags);
    CFLAMediaVideo* AddVideo(std::unique_ptr<SymbolData> data, unsigned short id, std::string name,
                             unsigned long linkageType, std::string identifier, std::string url,
                             unsigned char linkageFlags);
    CFLALibFont* AddFont(unsigned short id, std::string name, std::string faceName, unsigned char size,
                         unsigned char bold, unsigned char italic, unsigned char extra, unsigned long linkageType,
                         std::string identifier, std::string url, unsigned char linkageFlags);

    // Lays out the sectors and fills FAT, DIFAT, mini FAT, starting sectors,
    // sizes and directory links; false when the file cannot be represented.
    bool CalcIndex();
    // The whole file; empty when it cannot be made. Made once: later calls
    // answer the same bytes.
    const std::vector<uint8_t>& FileBytes();
    // Writes the file to a temporary name beside `path` and renames it into
    // place; false (and nothing changed at `path`) when the document cannot
    // be made or written.
    bool WriteFLAFile(const char* path);

    // FAT sectors F and DIFAT sectors X a file of `others` further sectors
    // needs: the least F whose sectors map all of others + F + X.
    static void CountFatSectors(uint64_t others, uint64_t& fat, uint64_t& difat);
    static std::wstring GetWideString(const char* text);
    static uint64_t GetBlockCount(uint64_t size, uint64_t block) { return block ? (size + block - 1) / block : 0; }

    CFLAContents& Contents() { return *m_contents; }
    const std::vector<std::unique_ptr<CFLAEntryBlock>>& Directory() const { return m_directory; }
    bool Refused() const { return m_refused; }

    // Header fields and tables as laid out by CalcIndex.
    uint32_t m_fatSectorCount = 1;
    uint32_t m_firstDirectorySector = 2;
    uint32_t m_transactionSignature = 0;
    uint32_t m_miniStreamCutoff = 4096;
    uint32_t m_firstMiniFatSector = 4;
    uint32_t m_miniFatSectorCount = 1;
    uint32_t m_firstDifatSector = kFLAEndOfChain;
    uint32_t m_difatSectorCount = 0;
    std::vector<uint32_t> m_difat;
    std::vector<uint32_t> m_fat;
    std::vector<uint32_t> m_miniFat;

private:
    // Steps shared by the Add calls that create a stream; null when refused.
    CFLAEntryBlock* Register(SymbolData& data, uint32_t kind);
    void Keep(std::unique_ptr<SymbolData> data);
    void RaiseMaxId(unsigned short id);
    std::string ItemName(const std::string& name, const CFLAEntryBlock& entry) const;
    void LinkDirectory();
    bool Assemble(oFLABinStream& s);

    uint16_t m_pageCount = 0;
    uint16_t m_symbolCount = 0;
    uint16_t m_mediaCount = 0;
    std::vector<CFLAEntryBlock*> m_pageEntries;
    std::vector<CFLAEntryBlock*> m_symbolEntries;
    std::vector<CFLAEntryBlock*> m_mediaEntries;
    std::vector<std::unique_ptr<CFLAEntryBlock>> m_directory;
    CFLAEntryBlock* m_rootEntry = nullptr;
    CFLAEntryBlock* m_contentsEntry = nullptr;
    std::vector<std::unique_ptr<SymbolData>> m_bigStreams;
    std::vector<std::unique_ptr<SymbolData>> m_miniStreams;
    std::unique_ptr<CFLAContents> m_contents;
    bool m_refused = false;
    bool m_assembled = false;
    std::vector<uint8_t> m_fileBytes;
};
