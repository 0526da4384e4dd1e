/*
 * Builds an authoring document as a compound file entirely in memory. Each Add call gives an
 * incoming stream a numbered directory entry and a library record in the Contents, then files the
 * stream in the big or the mini list by its size. CalcIndex places, in order, two filler sectors,
 * the directory, the FAT, any DIFAT sectors, the big streams, the mini FAT, the mini stream and
 * the Contents, and fills in every chain and start sector. Assemble writes the sectors in that
 * same order, so the two must change together. FileBytes runs this once and caches the bytes, so
 * every Add call must come before the first FileBytes or WriteFLAFile.
 */
#include "FLAConvert/FlaLib/FLAFile.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "FLAConvert/FlaLib/FLABinStream.h"
#include "KMCommon/MacCommon/FileUtil.h"
#include "KMCommon/common/CodePage.h"
#include "KMCommon/common/UTF8.h"

namespace {

constexpr uint64_t kSector = 512;
constexpr uint64_t kMiniSector = 64;
// A directory entry is 128 bytes, so 4 fit in a sector; a FAT sector holds 128 32-bit sector
// numbers.
constexpr uint64_t kEntriesPerSector = kSector / 128;
constexpr uint64_t kFatPerSector = kSector / 4;
// The header holds the first 109 FAT sector numbers; each DIFAT sector holds 127 more and uses its
// last word to name the next DIFAT sector.
constexpr uint64_t kHeaderDifat = 109;
constexpr uint64_t kDifatPerSector = kFatPerSector - 1;
// Highest sector number a chain may use (the values above are markers).
constexpr uint64_t kMaxSectors = 0xFFFFFFFAull;

// Assemble follows these 44 bytes with eight 32-bit fields and 109 DIFAT words: 44 + 32 + 436 =
// 512, one full header sector.
const unsigned char kHeaderTemplate[44] = {
    0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1,  // signature
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // CLSID
    0x3E, 0x00, 0x03, 0x00, 0xFE, 0xFF, 0x09, 0x00, 0x06, 0x00,
    0, 0, 0, 0, 0, 0,  // reserved
    0, 0, 0, 0,        // directory sectors (0 in version 3)
};

// Formats one unsigned number into a name such as "Page 3"; snprintf cuts output longer than 31
// characters.
std::string Numbered(const char* format, unsigned n)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, format, n);
    return buf;
}

// The name's size in bytes as UTF-16 with its terminator, counting one unit per byte of name:
// "Page 3" has 6 bytes, so (6 + 1) * 2 = 14.
uint16_t NameLengthOf(const std::string& name) { return static_cast<uint16_t>((name.size() + 1) * 2); }

// Folds only ASCII a to z; every other unit is compared as it stands.
char16_t Upper(char16_t c) { return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 32) : c; }

uint32_t SizeOf(const SymbolData& d) { return static_cast<uint32_t>(d.bytes.size()); }

}  // namespace

// --- CFLAEntryBlock ---

CFLAEntryBlock::CFLAEntryBlock(const std::string& name, uint16_t nameLength, uint32_t index)
    : m_nameLength(nameLength), m_index(index)
{
    // Copies at most 32 UTF-16 units and stops at a zero unit; the rest of m_name stays zero from
    // its initializer.
    const std::u16string units = CUTF8::WSTR2UTF16(CFLAFile::GetWideString(name.c_str()));
    for (size_t i = 0; i < units.size() && i < 32 && units[i] != 0; ++i) m_name[i] = units[i];
}

std::unique_ptr<CFLAEntryBlock> CFLAEntryBlock::GetRootEntryBlock()
{
    // Entry 0 with object type 5; 22 is (10 + 1) * 2 for its 10-character name.
    auto e = std::make_unique<CFLAEntryBlock>("Root Entry", 22, 0);
    e->m_objectType = 5;
    return e;
}

std::unique_ptr<CFLAEntryBlock> CFLAEntryBlock::GetContentsEntryBlock()
{
    // Entry 1 with the default object type 2; 18 is (8 + 1) * 2.
    return std::make_unique<CFLAEntryBlock>("Contents", 18, 1);
}

std::unique_ptr<CFLAEntryBlock> CFLAEntryBlock::GetPageEntryBlock(unsigned n, uint32_t index)
{
    const std::string name = Numbered("Page %u", n);
    return std::make_unique<CFLAEntryBlock>(name, NameLengthOf(name), index);
}

std::unique_ptr<CFLAEntryBlock> CFLAEntryBlock::GetSymbolEntryBlock(unsigned n, uint32_t index)
{
    const std::string name = Numbered("Symbol %u", n);
    return std::make_unique<CFLAEntryBlock>(name, NameLengthOf(name), index);
}

std::unique_ptr<CFLAEntryBlock> CFLAEntryBlock::GetMediaEntryBlock(unsigned n, uint32_t index)
{
    const std::string name = Numbered("Media %u", n);
    return std::make_unique<CFLAEntryBlock>(name, NameLengthOf(name), index);
}

bool CFLAEntryBlock::NameLess(const CFLAEntryBlock& o) const
{
    // Length decides first, so "Page 9" (14) sorts before "Symbol 1" (18) whatever their letters;
    // names of equal length then compare all 32 units, the zero tail included.
    if (m_nameLength != o.m_nameLength) return m_nameLength < o.m_nameLength;
    for (size_t i = 0; i < 32; ++i) {
        const char16_t a = Upper(m_name[i]), b = Upper(o.m_name[i]);
        if (a != b) return a < b;
    }
    return false;
}

void CFLAEntryBlock::WriteToStream(oFLABinStream& s) const
{
    // The fields total 128 bytes: 64 of name, 2 + 1 + 1, 12 of links, 16 of CLSID, 4 of state, 16
    // of times, then start sector, size and a zero word of 4 each.
    for (char16_t c : m_name) s.U16(c);
    s.U16(m_nameLength);
    s.U8(m_objectType);
    s.U8(m_colour);
    s.U32(m_leftSibling);
    s.U32(m_rightSibling);
    s.U32(m_child);
    for (int i = 0; i < 4; ++i) s.U32(0);  // CLSID
    s.U32(0);                              // state bits
    for (int i = 0; i < 4; ++i) s.U32(0);  // creation and modification times
    s.U32(m_startSector);
    s.U32(m_size);
    s.U32(0);
}

// --- CFLAFile ---

CFLAFile::CFLAFile(kroShape*) : m_contents(std::make_unique<CFLAContents>())
{
    // Root must be index 0 and Contents index 1, because Register numbers every later entry by its
    // position here; LinkDirectory replaces the links set below.
    m_directory.push_back(CFLAEntryBlock::GetRootEntryBlock());
    m_directory.push_back(CFLAEntryBlock::GetContentsEntryBlock());
    m_rootEntry = m_directory[0].get();
    m_contentsEntry = m_directory[1].get();
    m_rootEntry->m_child = 1;
    m_contentsEntry->m_leftSibling = 2;
}

CFLAFile::~CFLAFile() = default;

// A null pointer gives an empty string and no conversion.
std::wstring CFLAFile::GetWideString(const char* text) { return text ? _MY_A2W_V2(std::string(text)) : std::wstring(); }

void CFLAFile::SetMovieProperties(unsigned long width, unsigned long height, float frameRate,
                                  unsigned long backgroundColour)
{
    m_contents->m_width = static_cast<uint32_t>(width);
    m_contents->m_height = static_cast<uint32_t>(height);
    // A rate that is not a finite, non-negative number gives 0.
    const double rate = std::isfinite(frameRate) && frameRate > 0 ? std::trunc(frameRate) : 0;
    // The fraction was dropped above, so 29.97 gives 29; rates of 4294967295 or more are clamped
    // rather than wrapped.
    m_contents->m_frameRate = rate >= 4294967295.0 ? 0xFFFFFFFFu : static_cast<uint32_t>(rate);
    m_contents->m_backColor = static_cast<uint32_t>(backgroundColour);
}

CFLAEntryBlock* CFLAFile::Register(SymbolData& data, uint32_t kind)
{
    // Scenes and symbols have their own counters, while images, sounds and videos share the media
    // counter, so they become "Media 1", "Media 2" and so on in the order added.
    uint16_t* counter = kind == SymbolData::kScene ? &m_pageCount : kind == SymbolData::kSymbol ? &m_symbolCount : &m_mediaCount;
    // A refusal leaves every counter and list as it was but sets m_refused, which makes CalcIndex,
    // and so FileBytes, fail.
    if (*counter >= kMaxStreamsPerKind || data.bytes.size() > kMaxStreamSize) {
        m_refused = true;
        return nullptr;
    }
    data.kind = kind;
    // Numbering starts at 1, so the first scene becomes "Page 1".
    const unsigned n = ++*counter;
    // The index is the entry's position in m_directory once pushed below, and it is the value that
    // sibling and child links refer to.
    const uint32_t index = static_cast<uint32_t>(m_directory.size());
    std::unique_ptr<CFLAEntryBlock> entry = kind == SymbolData::kScene    ? CFLAEntryBlock::GetPageEntryBlock(n, index)
                                            : kind == SymbolData::kSymbol ? CFLAEntryBlock::GetSymbolEntryBlock(n, index)
                                                                          : CFLAEntryBlock::GetMediaEntryBlock(n, index);
    entry->m_size = SizeOf(data);
    CFLAEntryBlock* e = entry.get();
    m_directory.push_back(std::move(entry));
    (kind == SymbolData::kScene ? m_pageEntries : kind == SymbolData::kSymbol ? m_symbolEntries : m_mediaEntries).push_back(e);
    data.entry = e;
    return e;
}

// Streams smaller than m_miniStreamCutoff (4096 unless changed) go to the mini stream; one of
// exactly 4096 bytes takes full sectors. Ownership moves here, so callers keep only the entry and
// record pointers.
void CFLAFile::Keep(std::unique_ptr<SymbolData> data)
{
    (data->bytes.size() < m_miniStreamCutoff ? m_miniStreams : m_bigStreams).push_back(std::move(data));
}

void CFLAFile::RaiseMaxId(unsigned short id)
{
    if (id > m_contents->m_maxId) m_contents->m_maxId = id;
}

// With no name given, narrows the entry's stream name to 8-bit characters by keeping the low byte
// of each unit up to the first zero.
std::string CFLAFile::ItemName(const std::string& name, const CFLAEntryBlock& entry) const
{
    if (!name.empty()) return name;
    std::string s;
    for (char16_t c : entry.m_name) {
        if (c == 0) break;
        s.push_back(static_cast<char>(c));
    }
    return s;
}

// The counter gives both names: the third scene is stream "Page 3", shown as "Scene 3".
CFLADocumentPage* CFLAFile::AddScene(std::unique_ptr<SymbolData> data, unsigned short id, std::string)
{
    if (!data) return nullptr;
    CFLAEntryBlock* e = Register(*data, SymbolData::kScene);
    if (!e) return nullptr;
    const std::string stream = ItemName("", *e);
    auto page = std::make_unique<CFLADocumentPage>(17, stream, Numbered("Scene %u", m_pageCount), id, 0, 0, id, 0, "",
                                                   "", "", 0, "", "", "", "", "", 0, 0, "", ComponentParamList());
    CFLADocumentPage* record = page.get();
    m_contents->m_scenePages.push_back(std::move(page));
    // The record pointer is stored before Keep takes data; m_contents owns the record, so the
    // pointer stays valid after the move.
    data->record = record;
    Keep(std::move(data));
    return record;
}

CFLADocumentPage* CFLAFile::AddSymbol(std::unique_ptr<SymbolData> data, unsigned short id, bool scale9,
                                      kroRect scale9Rect, unsigned char symbolKind, std::string name,
                                      unsigned long linkageType, std::string identifier, std::string url,
                                      std::string className, unsigned char linkageFlags, ComponentParamList params)
{
    if (!data) return nullptr;
    CFLAEntryBlock* e = Register(*data, SymbolData::kSymbol);
    if (!e) return nullptr;
    // An empty name falls back to the stream name, and the chosen name is also stored as the
    // linkage's second name.
    const std::string item = ItemName(name, *e);
    auto page = std::make_unique<CFLADocumentPage>(17, ItemName("", *e), item, id, symbolKind, 0, id, linkageType,
                                                   std::move(identifier), std::move(url), std::move(className),
                                                   linkageFlags, "", "", "", "", "", 0, 0, "", std::move(params));
    page->m_scale9 = scale9;
    page->m_scale9Rect = scale9Rect;
    page->m_linkage.m_secondName = item;
    // symbolKind 0, 1 and 2 count as graphic, button and movie clip; any other value is stored but
    // counted nowhere.
    uint32_t* counts[3] = {&m_contents->m_graphicCount, &m_contents->m_buttonCount, &m_contents->m_movieClipCount};
    if (symbolKind < 3) ++*counts[symbolKind];
    CFLADocumentPage* record = page.get();
    m_contents->m_symbolPages.push_back(std::move(page));
    data->record = record;
    Keep(std::move(data));
    RaiseMaxId(id);
    return record;
}

CFLAMediaBits* CFLAFile::AddBits(std::unique_ptr<SymbolData> data, unsigned short id, unsigned char format,
                                 std::string name, unsigned long linkageType, std::string identifier, std::string url,
                                 unsigned char linkageFlags)
{
    if (!data) return nullptr;
    CFLAEntryBlock* e = Register(*data, SymbolData::kImage);
    if (!e) return nullptr;
    auto rec = std::make_unique<CFLAMediaBits>(5, ItemName("", *e), ItemName(name, *e), id, 0, id, linkageType,
                                               std::move(identifier), std::move(url), linkageFlags);
    // Only format 0 gets a JPEG size, so a 1000-byte stream of that format records 984; other
    // formats record 0.
    rec->m_imageKind = format;
    // The JPEG size excludes the stream's 16-byte head; a shorter stream has none.
    rec->m_jpegSize = format == 0 && e->m_size > 16 ? e->m_size - 16 : 0;
    CFLAMediaBits* record = rec.get();
    m_contents->m_bits.push_back(std::move(rec));
    data->record = record;
    Keep(std::move(data));
    RaiseMaxId(id);
    return record;
}

CFLAMediaSound* CFLAFile::AddSound(std::unique_ptr<SymbolData> data, unsigned short id, unsigned short format,
                                   unsigned long sampleCount, unsigned long compressedLength,
                                   unsigned long previewLength, std::string name, unsigned long linkageType,
                                   std::string identifier, std::string url, unsigned char linkageFlags)
{
    if (!data) return nullptr;
    CFLAEntryBlock* e = Register(*data, SymbolData::kSoundOrVideo);
    if (!e) return nullptr;
    auto rec = std::make_unique<CFLAMediaSound>(5, ItemName("", *e), ItemName(name, *e), id, 0, id, linkageType,
                                                std::move(identifier), std::move(url), linkageFlags);
    rec->m_soundFormat = format;
    // The three counts are narrowed to 32 bits, keeping only the low 32 bits of larger values.
    rec->m_soundWord1 = static_cast<uint32_t>(sampleCount);
    rec->m_soundWord2 = static_cast<uint32_t>(compressedLength);
    rec->m_soundWord3 = static_cast<uint32_t>(previewLength);
    CFLAMediaSound* record = rec.get();
    m_contents->m_sounds.push_back(std::move(rec));
    data->record = record;
    Keep(std::move(data));
    RaiseMaxId(id);
    return record;
}

CFLAMediaVideo* CFLAFile::AddVideo(std::unique_ptr<SymbolData> data, unsigned short id, std::string name,
                                   unsigned long linkageType, std::string identifier, std::string url,
                                   unsigned char linkageFlags)
{
    if (!data) return nullptr;
    CFLAEntryBlock* e = Register(*data, SymbolData::kSoundOrVideo);
    if (!e) return nullptr;
    auto rec = std::make_unique<CFLAMediaVideo>(5, ItemName("", *e), ItemName(name, *e), id, 0, id, linkageType,
                                                std::move(identifier), std::move(url), linkageFlags);
    CFLAMediaVideo* record = rec.get();
    m_contents->m_videos.push_back(std::move(rec));
    data->record = record;
    Keep(std::move(data));
    RaiseMaxId(id);
    return record;
}

CFLALibFont* CFLAFile::AddFont(unsigned short id, std::string name, std::string faceName, unsigned char size,
                               unsigned char bold, unsigned char italic, unsigned char extra,
                               unsigned long linkageType, std::string identifier, std::string url,
                               unsigned char linkageFlags)
{
    // A font has no stream of its own, so it takes no directory entry and Register never refuses
    // it.
    auto font = std::make_unique<CFLALibFont>(1, std::move(name), id, std::move(faceName), size, bold, italic, extra,
                                              id, linkageType, std::move(identifier), std::move(url), linkageFlags);
    CFLALibFont* record = font.get();
    m_contents->m_fonts.push_back(std::move(font));
    // Folder stamps are shifted past the largest id, so fonts count too.
    RaiseMaxId(id);
    return record;
}

void CFLAFile::LinkDirectory()
{
    // Every entry except Root is ordered by NameLess; stable_sort keeps equal names in insertion
    // order.
    std::vector<CFLAEntryBlock*> order;
    for (size_t i = 1; i < m_directory.size(); ++i) order.push_back(m_directory[i].get());
    std::stable_sort(order.begin(), order.end(),
                     [](const CFLAEntryBlock* a, const CFLAEntryBlock* b) { return a->NameLess(*b); });
    // The sorted entries become one chain of left links: each entry's left sibling is the next
    // smaller name. For Contents, Page 1, Symbol 1 and Media 1 the order is Page 1 (14), Media 1
    // (16), then Contents and Symbol 1 (both 18, C before S), so Root's child is Symbol 1, whose
    // left sibling is Contents, and so on down to Page 1.
    for (size_t i = 0; i < order.size(); ++i) {
        order[i]->m_leftSibling = i == 0 ? kFLANoStream : order[i - 1]->m_index;
        order[i]->m_rightSibling = kFLANoStream;
        order[i]->m_child = kFLANoStream;
        order[i]->m_colour = 0;
    }
    m_rootEntry->m_child = order.empty() ? kFLANoStream : order.back()->m_index;
}

void CFLAFile::CountFatSectors(uint64_t others, uint64_t& fat, uint64_t& difat)
{
    // F only grows with the total it must map, so this ends at the fixed point.
    uint64_t total = others;
    for (;;) {
        // F is enough once ceil(total / 128) for the grown total still equals it; with others =
        // 128, F = 1 cannot map 129 sectors, so the next pass tries F = 2, which maps 130 and
        // stops.
        fat = GetBlockCount(total, kFatPerSector);
        // Past the first 109 FAT sectors, each 127 more need one DIFAT sector: (F + 17) / 127
        // equals ceil((F - 109) / 127), so F = 110 gives 1 and F = 237 gives 2.
        difat = fat <= kHeaderDifat ? 0 : (fat + 17) / kDifatPerSector;
        total = others + fat + difat;
        if (fat == GetBlockCount(total, kFatPerSector)) return;
    }
}

bool CFLAFile::CalcIndex()
{
    // One stream refused by Register fails the whole layout.
    if (m_refused) return false;
    // B counts the full sectors of the big streams and M the 64-byte mini sectors of the small
    // ones. Each stream is rounded up on its own, so a 100-byte stream takes 2 mini sectors.
    uint64_t B = 0, M = 0;
    for (const auto& d : m_bigStreams) B += GetBlockCount(d->bytes.size(), kSector);
    for (const auto& d : m_miniStreams) M += GetBlockCount(d->bytes.size(), kMiniSector);
    const uint64_t C = m_contents->Size();
    if (C > kMaxStreamSize) return false;
    // D is the directory sectors (4 entries each), MS the sectors holding the mini stream (8 mini
    // sectors each), MF the mini FAT sectors and CS the Contents sectors; the 2 in T are sectors 0
    // and 1.
    const uint64_t D = GetBlockCount(m_directory.size(), kEntriesPerSector);
    const uint64_t MS = GetBlockCount(M, kSector / kMiniSector);
    const uint64_t MF = GetBlockCount(M, kFatPerSector);
    const uint64_t CS = GetBlockCount(C, kSector);
    const uint64_t T = 2 + D + B + MS + MF + CS;

    uint64_t F = 0, X = 0;
    CountFatSectors(T, F, X);
    const uint64_t total = T + F + X;
    // The whole file is one in-memory stream with a 32-bit size.
    if (total >= kMaxSectors || (total + 1) * kSector > 0xFFFFFFFFull) return false;

    m_contentsEntry->m_size = static_cast<uint32_t>(C);
    m_fatSectorCount = static_cast<uint32_t>(F);
    m_difatSectorCount = static_cast<uint32_t>(X);
    // The DIFAT lists the FAT sectors, which sit right after the directory, from D + 2 onward.
    m_difat.resize(F);
    for (uint64_t i = 0; i < F; ++i) m_difat[i] = static_cast<uint32_t>(D + 2 + i);
    m_fat.resize(total);
    // Every sector first points to the next one, so each run laid out below is already a chain and
    // only its last sector and the special sectors need marking.
    for (uint64_t i = 0; i < total; ++i) m_fat[i] = static_cast<uint32_t>(i + 1);
    m_miniFat.resize(M);
    for (uint64_t i = 0; i < M; ++i) m_miniFat[i] = static_cast<uint32_t>(i + 1);

    // Sectors 0 and 1 are free, and the directory chain runs from sector 2 to D + 1.
    m_fat[0] = m_fat[1] = kFLAFreeSect;
    m_fat[D + 1] = kFLAEndOfChain;
    for (uint64_t i = 0; i < F; ++i) m_fat[D + 2 + i] = kFLAFatSect;
    // From here s is the next unplaced sector, taken in the order Assemble writes them.
    uint64_t s = D + 2 + F;
    m_firstDifatSector = kFLAEndOfChain;
    if (X > 0) {
        m_firstDifatSector = static_cast<uint32_t>(s);
        for (uint64_t i = 0; i < X; ++i) m_fat[s + i] = kFLADifSect;
        s += X;
    }
    // Big streams are never below the cutoff, so each takes at least one sector and its end mark
    // falls inside its own run.
    for (const auto& d : m_bigStreams) {
        d->entry->m_startSector = static_cast<uint32_t>(s);
        s += GetBlockCount(d->bytes.size(), kSector);
        m_fat[s - 1] = kFLAEndOfChain;
    }
    // With MF = 0 no mini FAT is written, and Root keeps start 0 and size 0.
    m_firstMiniFatSector = static_cast<uint32_t>(s);
    m_miniFatSectorCount = static_cast<uint32_t>(MF);
    m_rootEntry->m_startSector = 0;
    m_rootEntry->m_size = 0;
    // The mini stream is Root's data and follows the mini FAT, at 64 bytes per mini sector: 10
    // mini sectors give a size of 640 held in 2 sectors.
    if (MF > 0) {
        s += MF;
        m_fat[s - 1] = kFLAEndOfChain;
        m_rootEntry->m_startSector = static_cast<uint32_t>(s);
        m_rootEntry->m_size = static_cast<uint32_t>(kMiniSector * M);
        s += MS;
        m_fat[s - 1] = kFLAEndOfChain;
    }
    uint64_t m = 0;
    // Mini streams sit back to back inside the mini stream, and their chains are kept in the mini
    // FAT, not the FAT.
    for (const auto& d : m_miniStreams) {
        const uint64_t n = GetBlockCount(d->bytes.size(), kMiniSector);
        // An empty stream owns no sector: its chain is empty.
        d->entry->m_startSector = n == 0 ? kFLAEndOfChain : static_cast<uint32_t>(m);
        m += n;
        if (n > 0) m_miniFat[m - 1] = kFLAEndOfChain;
    }
    // Here s + CS equals total, so the Contents chain ends at the FAT's last entry.
    m_contentsEntry->m_startSector = static_cast<uint32_t>(s);
    m_fat[s + CS - 1] = kFLAEndOfChain;
    LinkDirectory();
    return true;
}

bool CFLAFile::Assemble(oFLABinStream& s)
{
    // CalcIndex runs before anything is written, so a failed layout leaves the stream untouched.
    if (!CalcIndex()) return false;
    // Each section below is closed with fill at the size CalcIndex counted for it, which keeps the
    // written sectors in step with the FAT.
    const auto fill = [&s](uint8_t b, uint64_t alignment) { s.WritePadding(b, static_cast<int>(alignment)); };

    s.WriteArrayData(kHeaderTemplate, sizeof kHeaderTemplate);
    // These eight words follow the template in header order; m_firstDirectorySector, the signature
    // and the cutoff keep their initial values, and CalcIndex sets the rest.
    for (uint32_t w : {m_fatSectorCount, m_firstDirectorySector, m_transactionSignature, m_miniStreamCutoff,
                       m_firstMiniFatSector, m_miniFatSectorCount, m_firstDifatSector, m_difatSectorCount})
        s.U32(w);
    // Only the first 109 FAT sector numbers go in the header; the 0xFF fill marks the unused slots
    // free.
    for (size_t i = 0; i < m_difat.size() && i < kHeaderDifat; ++i) s.U32(m_difat[i]);
    fill(0xFF, kSector);

    // Sectors 0 and 1 each hold an end-of-chain word and 0xFF filler; the FAT marks both free.
    for (int sector = 0; sector < 2; ++sector) {
        s.U32(kFLAEndOfChain);
        fill(0xFF, kSector);
    }

    for (const auto& e : m_directory) e->WriteToStream(s);
    // Unused slots in the last directory sector become blank entries of 68 zero bytes, three
    // no-stream links and 48 zero bytes, which make 128.
    for (size_t i = m_directory.size(); i % kEntriesPerSector != 0; ++i) {
        s.WriteArrayData(std::vector<unsigned char>(68).data(), 68);
        for (int k = 0; k < 3; ++k) s.U32(kFLANoStream);
        s.WriteArrayData(std::vector<unsigned char>(48).data(), 48);
    }

    // m_fat has total entries, and the 0xFF fill up to F full sectors adds free entries, since
    // CountFatSectors made F * 128 at least total.
    for (uint32_t v : m_fat) s.U32(v);
    fill(0xFF, kSector);

    if (m_difatSectorCount > 0) {
        const uint32_t first = m_firstDifatSector;
        for (uint32_t k = 0; k < m_difatSectorCount; ++k) {
            // DIFAT sector k carries entries 109 + 127k onward, free past the end of m_difat; its
            // last word names the next DIFAT sector, which CalcIndex placed right after it.
            for (uint64_t j = 0; j < kDifatPerSector; ++j) {
                const uint64_t i = kHeaderDifat + k * kDifatPerSector + j;
                s.U32(i < m_difat.size() ? m_difat[i] : kFLAFreeSect);
            }
            s.U32(k + 1 < m_difatSectorCount ? first + k + 1 : kFLAEndOfChain);
        }
    }

    // Each big stream is zero-padded to a full sector, matching its rounded count in B.
    for (const auto& d : m_bigStreams) {
        s.WriteVectorData(d->bytes);
        fill(0, kSector);
    }

    // MF > 0 exactly when M > 0. The mini FAT is padded with free entries, then each mini stream
    // is padded to 64 bytes and the whole to MS sectors.
    if (m_miniFatSectorCount > 0) {
        for (uint32_t v : m_miniFat) s.U32(v);
        fill(0xFF, kSector);
        for (const auto& d : m_miniStreams) {
            s.WriteVectorData(d->bytes);
            fill(0, kMiniSector);
        }
        fill(0, kSector);
    }

    // Contents goes last, matching its sectors at the end of the FAT.
    m_contents->WriteToStream(s, true);
    return true;
}

const std::vector<uint8_t>& CFLAFile::FileBytes()
{
    // The flag is set before assembling, so a failed layout is not retried and every later call
    // returns the same empty buffer.
    if (!m_assembled) {
        m_assembled = true;
        oFLABinStream s;
        if (Assemble(s)) m_fileBytes = std::move(s.m_buffer);
    }
    return m_fileBytes;
}

bool CFLAFile::WriteFLAFile(const char* path)
{
    // A null or empty path, or a document that could not be laid out, fails before anything is
    // written.
    if (!path || !*path) return false;
    const std::vector<uint8_t>& bytes = FileBytes();
    if (bytes.empty()) return false;
    return WriteFileAtomic(path, bytes.data(), bytes.size());
}
