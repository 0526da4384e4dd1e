/*
 * Checks the bytes CFLAContents writes at versions 6 to 10: the heads and tails, the class headers
 * and back-references of pages and media, the swatch reference, folder choice and stamping, the
 * final padding, and the stage values. Expected offsets come from head lengths plus the measured
 * sizes of single records, so a change inside a record type moves the positions with it.
 */
#include "FLAConvert/FlaLib/FLAContents.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "FLAConvert/FlaLib/FlaTest_test.h"

using namespace fla_test;

namespace {

// The item id equals the given id, and every other string, word and parameter list is empty or 0.
std::unique_ptr<CFLADocumentPage> NewPage(const std::string& stream, const std::string& item, int id,
                                          unsigned char kind = 0)
{
    return std::make_unique<CFLADocumentPage>(17, stream, item, id, kind, 0, id, 0, "", "", "", 0, "", "", "", "",
                                              "", 0, 0, "", ComponentParamList());
}

std::unique_ptr<CFLAMediaBits> NewBits(const std::string& stream, int id)
{
    return std::make_unique<CFLAMediaBits>(5, stream, stream, id, 0, id, 0, "", "", 0);
}

// Gives one record's size when written alone, used to step over records when computing offsets.
template <class Record>
size_t SizeOf(const Record& r)
{
    oFLABinStream s;
    r.WriteToStream(s);
    return s.Size();
}

// The final flag defaults to true. Checks that read the tail at the end pass false to avoid the
// 512-byte padding.
std::vector<uint8_t> Write(CFLAContents& c, bool final = true)
{
    oFLABinStream s;
    c.WriteToStream(s, final);
    return Written(s);
}

// Offset of the first occurrence of `hex` at or after `from`; npos when absent.
size_t Find(const std::vector<uint8_t>& b, const std::string& hex, size_t from = 0)
{
    const std::vector<uint8_t> p = Bytes(hex);
    const auto at = std::search(b.begin() + from, b.end(), p.begin(), p.end());
    return at == b.end() ? std::string::npos : size_t(at - b.begin());
}

// These class-header patterns are searched for in the output. Each is the 0xFFFF tag, the schema
// and the length-prefixed name, so kColorClass spans 15 bytes.
const char* kPageClass = "FF FF 01 00 0D 00 43 44 6F 63 75 6D 65 6E 74 50 61 67 65";
const char* kBitsClass = "FF FF 01 00 0A 00 43 4D 65 64 69 61 42 69 74 73";
const char* kColorClass = "FF FF 00 00 09 00 43 43 6F 6C 6F 72 44 65 66";

// The class reference the swatch block carries (its first one).
uint16_t SwatchReference(const std::vector<uint8_t>& b)
{
    // Skips the 15-byte header and 13 more bytes to reach the reference. It returns 0 if the
    // header is absent.
    const size_t at = Find(b, kColorClass);
    return at == std::string::npos ? 0 : U16At(b, at + 15 + 13);
}

TEST(FLAContents, VersionHeadsAndTails)
{
    struct Case {
        int version;
        const char* head;
        size_t headZeros, tail;
    };
    const Case cases[] = {{6, "29 01", 13, 37}, {7, "38 01", 17, 100}, {8, "3F 01", 21, 124},
                          {9, "43 01", 25, 141}, {10, "47 01", 29, 161}};
    for (const Case& c : cases) {
        VersionScope v(c.version);
        CFLAContents contents;
        // The write is non-final, so the stream ends with the tail itself rather than padding.
        const auto b = Write(contents, false);
        EXPECT_EQ(Hex(b, 0, 2), c.head);
        EXPECT_EQ(std::count(b.begin() + 2, b.begin() + 2 + c.headZeros, 0), long(c.headZeros));
        // No page and no media: only the two pairs u16 0, u16 m_maxId + 1.
        EXPECT_EQ(Hex(b, 2 + c.headZeros, 9), Norm("00 00 02 00 00 00 02 00 05")) << c.version;
        oFLABinStream tail;
        CFLATail(c.version).WriteToStream(tail);
        EXPECT_EQ(tail.Size(), c.tail) << c.version;
        EXPECT_EQ(Hex(b, b.size() - c.tail), Hex(Written(tail))) << c.version;
    }
    VersionScope v(6);
    oFLABinStream tail;
    // The first 11 bytes are the empty short string, u16 256 and two u32 1 words.
    CFLATail(6).WriteToStream(tail);
    EXPECT_EQ(Hex(Written(tail), 0, 11), Norm("00 00 01 01 00 00 00 01 00 00 00"));
}

TEST(FLAContents, OneScene)
{
    VersionScope v(6);
    CFLAContents contents;
    contents.m_scenePages.push_back(NewPage("Page 1", "Scene 1", 1));
    const size_t page = SizeOf(*contents.m_scenePages[0]);
    const auto b = Write(contents, false);
    // The version-6 head is 2 + 13 bytes, so the page class header starts at 15.
    EXPECT_EQ(Find(b, kPageClass), 15u);
    // After the 19-byte header and the page come the 8-byte scene terminator and then two closing
    // pairs carrying m_maxId + 1 = 2, with no media between them.
    const size_t after = 15 + 19 + page;
    EXPECT_EQ(Hex(b, after, 16), Norm("00 00 02 00 01 00 02 00  00 00 02 00  00 00 02 00"));
    EXPECT_EQ(b[after + 16], 5);  // the publish settings follow at once
    // 0x8001 plus one scene plus one for the header.
    EXPECT_EQ(SwatchReference(b), 0x8003);
    // The library head follows the swatches, then no folder and u16 0.
    const size_t lib = Find(b, kColorClass) + 15 + 4167;
    // 4167 is the span the test expects for the version-6 swatch block after its header.
    EXPECT_EQ(Hex(b, lib, 3), "00 00 FF");
    // After the 58-byte library head come a u32 folder count of 0 and the u16 0.
    EXPECT_EQ(Hex(b, lib + 58, 6), Norm("00 00 00 00 00 00"));
    // u8 1, the version-6 words, 01FF 0100, u32 0, no font.
    EXPECT_EQ(Hex(b, lib + 64, 17), Norm("01  00 00 FF 00  FF 01 00 01  00 00 00 00  00 00 00 00"));
}

TEST(FLAContents, NoPageAtAll)
{
    VersionScope v(7);
    CFLAContents contents;
    contents.m_bits.push_back(NewBits("Media 1", 2));
    contents.m_bits.push_back(NewBits("Media 2", 3));
    // With m_maxId 3, both closing pairs carry 4.
    contents.m_maxId = 3;
    const auto b = Write(contents, false);
    EXPECT_EQ(Find(b, kPageClass), std::string::npos);
    // The version-7 head is 19 bytes. With no page, the first closing pair follows at once and the
    // image header starts at 23.
    EXPECT_EQ(Hex(b, 19, 4), Norm("00 00 04 00"));
    EXPECT_EQ(Find(b, kBitsClass), 23u);
    const size_t second = 23 + 16 + SizeOf(*contents.m_bits[0]);
    // The second image is preceded by the unadvanced counter 0x8001.
    EXPECT_EQ(Hex(b, second, 2), "01 80");
    EXPECT_EQ(Hex(b, second + 2 + SizeOf(*contents.m_bits[1]), 4), Norm("00 00 04 00"));
    // Two images plus the header take the counter to 0x8004.
    EXPECT_EQ(SwatchReference(b), 0x8004);
}

TEST(FLAContents, SymbolsWithoutScene)
{
    VersionScope v(8);
    CFLAContents contents;
    contents.m_symbolPages.push_back(NewPage("Symbol 1", "a", 2));
    contents.m_symbolPages.push_back(NewPage("Symbol 2", "b", 3));
    const auto b = Write(contents, false);
    // The version-8 head is 23 bytes. With no scene there is no terminator, and the first symbol
    // page follows its header directly.
    EXPECT_EQ(Find(b, kPageClass), 23u);
    EXPECT_EQ(b[23 + 19], 23);  // the first symbol page's schema
    const size_t second = 23 + 19 + SizeOf(*contents.m_symbolPages[0]);
    // The back-reference 0x8001, then the second page's schema byte, 23 at version 8.
    EXPECT_EQ(Hex(b, second, 3), "01 80 17");
    EXPECT_EQ(SwatchReference(b), 0x8004);
}

TEST(FLAContents, ClassReferencesOfScenesSymbolsAndImages)
{
    VersionScope v(9);
    CFLAContents contents;
    contents.m_scenePages.push_back(NewPage("Page 1", "Scene 1", 1));
    contents.m_scenePages.push_back(NewPage("Page 2", "Scene 2", 2));
    for (int i = 1; i <= 3; ++i) contents.m_symbolPages.push_back(NewPage("Symbol " + std::to_string(i), "s", 2 + i));
    contents.m_bits.push_back(NewBits("Media 1", 6));
    contents.m_bits.push_back(NewBits("Media 2", 7));
    contents.m_maxId = 7;
    const auto b = Write(contents, false);
    // The version-9 head is 27 bytes. The counter reaches 0x8007 after two scenes, three symbols
    // and the header, so the second image carries 07 80 and the swatch reference is 0x8007 + 3 =
    // 0x800A.
    size_t at = 27 + 19 + SizeOf(*contents.m_scenePages[0]);
    EXPECT_EQ(Hex(b, at, 2), "01 80");
    at += 2 + SizeOf(*contents.m_scenePages[1]);
    // The scene terminator, then the reference before the first symbol page, because scenes came
    // before it.
    EXPECT_EQ(Hex(b, at, 10), Norm("00 00 02 00 01 00 02 00  01 80"));
    at += 10;
    for (int i = 0; i < 3; ++i) {
        if (i > 0) {
            EXPECT_EQ(Hex(b, at, 2), "01 80");
            at += 2;
        }
        at += SizeOf(*contents.m_symbolPages[i]);
    }
    EXPECT_EQ(Hex(b, at, 4), Norm("00 00 08 00"));
    EXPECT_EQ(Find(b, kBitsClass), at + 4);
    at += 4 + 16 + SizeOf(*contents.m_bits[0]);
    EXPECT_EQ(Hex(b, at, 2), "07 80");
    EXPECT_EQ(SwatchReference(b), 0x800A);
}

TEST(FLAContents, SizeIsTheUnpaddedWrite)
{
    for (int version = 6; version <= 10; ++version) {
        VersionScope v(version);
        CFLAContents contents;
        contents.m_scenePages.push_back(NewPage("Page 1", "Scene 1", 1));
        contents.m_useFolders = true;
        contents.m_graphicCount = 1;
        contents.m_symbolPages.push_back(NewPage("Symbol 1", "g", 2));
        // Size runs a non-final write, so the final write differs only by zero padding of under
        // 512 bytes.
        const uint64_t size = contents.Size();
        // The measuring pass leaves no chosen folders behind.
        EXPECT_TRUE(contents.m_writtenFolders.empty());
        const auto b = Write(contents, true);
        EXPECT_EQ(b.size() % 512, 0u) << version;
        EXPECT_GE(b.size(), size);
        EXPECT_LT(b.size() - size, 512u);
        EXPECT_TRUE(std::all_of(b.begin() + size, b.end(), [](uint8_t x) { return x == 0; }));
    }
}

TEST(FLAContents, FoldersOffLeaveStampsAtTheRoot)
{
    VersionScope v(8);
    CFLAContents contents;
    contents.m_symbolPages.push_back(NewPage("Symbol 1", "g", 2));
    contents.m_graphicCount = 1;
    const auto b = Write(contents, true);
    // With m_useFolders false no parent is stamped, so both stamp words stay 0.
    EXPECT_EQ(contents.m_symbolPages[0]->m_parentFolderId, 0u);
    EXPECT_EQ(contents.m_symbolPages[0]->m_parentFolderTime, 0u);
    // 4223 is the span the test expects for the version-8 swatch block. The folder count after the
    // 58-byte library head is 0.
    const size_t lib = Find(b, kColorClass) + 15 + 4223;
    EXPECT_EQ(U32At(b, lib + 58), 0u);
}

TEST(FLAContents, FoldersOnWithOneSymbolOfEachKind)
{
    VersionScope v(8);
    CFLAContents contents;
    contents.m_useFolders = true;
    for (unsigned char kind = 0; kind < 3; ++kind) contents.m_symbolPages.push_back(NewPage("Symbol", "s", 2 + kind, kind));
    contents.m_graphicCount = contents.m_buttonCount = contents.m_movieClipCount = 1;
    contents.m_folders.push_back(std::make_unique<CFLALibFolder>("Mine", 40));
    // The final write adds m_maxId 4 to each id, so 3, 5, 7 and 40 become 7, 9, 11 and 44.
    contents.m_maxId = 4;
    const auto b = Write(contents, true);
    // Image, Sound, Video and Font have no records and are dropped, leaving three defaults plus
    // the added folder.
    ASSERT_EQ(contents.m_writtenFolders.size(), 4u);
    const char* names[] = {"Graphic", "Button", "MovieClip", "Mine"};
    const uint32_t ids[] = {7, 9, 11, 44};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(contents.m_writtenFolders[i]->m_name, names[i]);
        EXPECT_EQ(contents.m_writtenFolders[i]->m_id, ids[i]);
    }
    // The added folder sits under Graphic, whose shifted id is 7.
    EXPECT_EQ(contents.m_writtenFolders[3]->m_parentFolderId, 7u);
    EXPECT_EQ(contents.m_symbolPages[1]->m_parentFolderId, 9u);
    EXPECT_EQ(contents.m_symbolPages[2]->m_parentFolderId, 11u);
    const size_t lib = Find(b, kColorClass) + 15 + 4223;
    EXPECT_EQ(U32At(b, lib + 58), 4u);
}

TEST(FLAContents, FolderChoiceNeedsTheUnderscore)
{
    VersionScope v(8);
    CFLAContents contents;
    // All four share id 50, since ParentFolderOf looks only at names, and the empty name is
    // skipped.
    for (const char* name : {"Arial", "Arial_Bold", "", "Times"}) contents.m_folders.push_back(std::make_unique<CFLALibFolder>(name, 50));
    struct Case {
        const char* item;
        unsigned char kind;
        const char* folder;
    };
    // Covers the longest prefix, an item equal to a folder name (falling back to a shorter prefix
    // or the default), a missing underscore, and an item starting with '_', which only the skipped
    // empty name could match.
    const Case cases[] = {
        {"Arial_Bold_A", 0, "Arial_Bold"}, {"Arial_A", 2, "Arial"},      {"Arial_Bold", 0, "Arial"},
        {"ArialNarrow_A", 1, "Button"},    {"Arial", 2, "MovieClip"},    {"Times_Italic_Q", 0, "Times"},
        {"_x", 0, "Graphic"},              {"Timesheet", 2, "MovieClip"},
    };
    for (const Case& c : cases) {
        const auto page = NewPage("Symbol 1", c.item, 2, c.kind);
        EXPECT_EQ(contents.ParentFolderOf(*page)->m_name, c.folder) << c.item;
    }
}

TEST(FLAContents, StageValuesReachThePublishSettings)
{
    VersionScope v(7);
    CFLAContents contents;
    contents.m_width = 550;
    contents.m_height = 400;
    contents.m_frameRate = 24;
    contents.m_backColor = 0x336699;
    const auto b = Write(contents, false);
    const size_t at = 27;  // head, then the two pairs u16 0, u16 2
    EXPECT_EQ(b[at], 5);
    // Width and height are stored times 20.
    EXPECT_EQ(U32At(b, at + 7), 11000u);
    EXPECT_EQ(U32At(b, at + 15), 8000u);
    // The 0x336699 background appears as bytes 33 66 99 FF.
    EXPECT_EQ(Hex(b, at + 56, 8), Norm("33 66 99 FF  C0 C0 C0 FF"));
    EXPECT_EQ(U32At(b, at + 66), 24u);
}

}  // namespace
