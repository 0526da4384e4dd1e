/*
 * Checks library records byte by byte: lengths across versions 6 to 10, whole image records for
 * versions 6 and 7, sound tails, linkage fields, component values, the version 8 font record and
 * the document page's parameter lists and scale-9 grid. Each case sets the version with
 * VersionScope before building the record, since constructors take schema bytes from it. The two
 * clock readings appear as 0x11223344 and 0x11223345 in the expected bytes.
 */
#include "FLAConvert/FlaLib/FLALibRecords.h"

#include <gtest/gtest.h>

#include "FLAConvert/FlaLib/FLADocumentPage.h"
#include "FLAConvert/FlaLib/FlaTest_test.h"

using namespace fla_test;

namespace {

// Writes one record into a fresh stream and returns its bytes.
template <class Record>
std::vector<uint8_t> WriteRecord(const Record& r)
{
    oFLABinStream s;
    r.WriteToStream(s);
    return Written(s);
}

// The schema argument 5 is ignored, so version 7 still writes 06.
CFLAMediaBits Bits() { return CFLAMediaBits(5, "Media 1", "pic", 7, 0, 7, 0, "", "", 0); }
CFLAMediaSound Sound() { return CFLAMediaSound(5, "Media 1", "pic", 7, 0, 7, 0, "", "", 0); }
CFLAMediaVideo Video() { return CFLAMediaVideo(5, "Media 1", "pic", 7, 0, 7, 0, "", "", 0); }
CFLALibFont Font() { return CFLALibFont(1, "f", 4, "Arial", 240, 1, 0, 0, 4, 0, "", "", 0); }

// A page with default fields and the given parameters, checked here only by length and by offsets.
CFLADocumentPage Page(ComponentParamList params = {})
{
    return CFLADocumentPage(17, "Page 1", "Scene 1", 1, 0, 0, 1, 0, "", "", "", 0, "", "", "", "", "", 0, 0, "",
                            std::move(params));
}

TEST(FLALibRecords, LengthsByVersion)
{
    struct Case {
        int version;
        size_t linkage, param, bits, sound, video, font, page;
    };
    // From version 8 on only the page record still changes length.
    const Case cases[] = {
        {6, 34, 42, 98, 112, 90, 111, 179},
        {7, 50, 69, 131, 149, 123, 138, 308},
        {8, 55, 69, 131, 149, 123, 154, 342},
        {9, 55, 69, 131, 149, 123, 154, 367},
        {10, 55, 69, 131, 149, 123, 154, 369},
    };
    for (const Case& c : cases) {
        VersionScope v(c.version);
        ComponentParam p;
        p.m_name = "a";
        p.m_values = {"x", "y", "z"};
        EXPECT_EQ(WriteRecord(LinkagePart()).size(), c.linkage) << c.version;
        EXPECT_EQ(WriteRecord(p).size(), c.param) << c.version;
        EXPECT_EQ(WriteRecord(Bits()).size(), c.bits) << c.version;
        EXPECT_EQ(WriteRecord(Sound()).size(), c.sound) << c.version;
        EXPECT_EQ(WriteRecord(Video()).size(), c.video) << c.version;
        EXPECT_EQ(WriteRecord(Font()).size(), c.font) << c.version;
        EXPECT_EQ(WriteRecord(Page()).size(), c.page) << c.version;
    }
}

TEST(FLALibRecords, ImageRecordVersion6)
{
    VersionScope v(6);
    CFLAMediaBits bits = Bits();
    bits.m_imageKind = 2;
    // Appears last as 02 01 00 00, after the tail bytes that carry image kind 2.
    bits.m_jpegSize = 0x0102;
    EXPECT_EQ(Hex(WriteRecord(bits)),
              Norm("05 07 4D 65 64 69 61 20 31  03 70 69 63  07 00  00"
                   "44 33 22 11  05 00 00 00  01 00 00 00  00 00 00 00  00 00 00 00  01 00 00 00  45 33 22 11"
                   "07 00 00 00  00 00 00 00"
                   "03  00 00 00 00  00 00  00  01 00 00 00  00 00"
                   "00 00 00 00 00 00 00 00 01 00 00 00 00 00 00 00  FF FF FF FF  01 00 00 00"
                   "03 02 64 01  02 01 00 00"));
}

TEST(FLALibRecords, ImageRecordVersion7)
{
    VersionScope v(7);
    // From version 7 the stream name is wide, and the class-name string and extra zero byte
    // appear.
    EXPECT_EQ(Hex(WriteRecord(Bits())),
              Norm("06 07 4D 00 65 00 64 00 69 00 61 00 20 00 31 00  FF FE FF 03 70 00 69 00 63 00  07 00  FF FE FF 00"
                   "44 33 22 11  06 00 00 00  01 00 00 00  00 00 00 00  00 00 00 00  01 00 00 00  45 33 22 11"
                   "07 00 00 00  00 00 00 00"
                   "05  00 00 00 00  FF FE FF 00  FF FE FF 00  FF FE FF 00  00  02 00 00 00  FF FE FF 00  FF FE FF 00"
                   "00 00 00 00 00 00 00 00 01 00 00 00 00 00 00 00  FF FF FF FF  00  01 00 00 00"
                   "03 00 64 01  00 00 00 00"));
}

TEST(FLALibRecords, SoundRecordEnds)
{
    {
        VersionScope v(10);
        const auto b = WriteRecord(Sound());
        // schema 9, format 38, word, FFFF FFFF, word, flag 1, short, word, empty name
        EXPECT_EQ(Hex(b, b.size() - 26), Norm("09 26 00 00 00 00 00 FF FF FF FF 00 00 00 00 01 00 00 00 00 00 00  FF FE FF 00"));
    }
    // Version 6 has no sound name, so its tail is four bytes shorter.
    VersionScope v(6);
    const auto b = WriteRecord(Sound());
    EXPECT_EQ(Hex(b, b.size() - 22), Norm("08 26 00 00 00 00 00 FF FF FF FF 00 00 00 00 01 00 00 00 00 00 00"));
}

TEST(FLALibRecords, LinkageClassAndLateFields)
{
    struct Case {
        int version;
        const char* bytes;
    };
    // Version 8 differs only in schema 7 and the late byte and empty late name.
    const Case cases[] = {
        {7, "05 02 00 00 00  FF FE FF 01 69 00  FF FE FF 00  FF FE FF 01 63 00  04  02 00 00 00  FF FE FF 00  FF FE FF 01 6E 00"
            "00 00 00 00 00 00 00 00 01 00 00 00 00 00 00 00  FF FF FF FF"},
        {8, "07 02 00 00 00  FF FE FF 01 69 00  FF FE FF 00  FF FE FF 01 63 00  04  02 00 00 00  FF FE FF 00  FF FE FF 01 6E 00"
            "00 00 00 00 00 00 00 00 01 00 00 00 00 00 00 00  FF FF FF FF  00  FF FE FF 00"},
    };
    for (const Case& c : cases) {
        VersionScope v(c.version);
        LinkagePart l;
        l.m_linkageKind = 2;
        l.m_identifier = "i";
        l.m_className = "c";
        l.m_options = 4;
        l.m_secondName = "n";
        EXPECT_EQ(Hex(WriteRecord(l)), Norm(c.bytes)) << c.version;
    }
}

TEST(FLALibRecords, ComponentParamValuesFollowTheWords)
{
    VersionScope v(6);
    ComponentParam p;
    p.m_name = "a";
    // Count 3 and word 9 go out as set; the three values follow the two words and precede the
    // empty text, flag and sixteen zero bytes.
    p.m_valueCount = 3;
    p.m_words[1] = 9;
    p.m_values = {"x", "y", "z"};
    EXPECT_EQ(Hex(WriteRecord(p)), Norm("01 01 61 01 01 00 03 00 00 00 00 00 00 00 09 00 00 00  01 78 01 79 01 7A"
                                        "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"));
}

TEST(FLALibRecords, FontRecordVersion8Fields)
{
    VersionScope v(8);
    const auto b = WriteRecord(Font());
    // schema 2, item, id, clock, font schema 12, font word 240, face without head
    EXPECT_EQ(Hex(b, 0, 30), Norm("02 FF FE FF 01 66 00 04 00 44 33 22 11 0C F0 00 05 41 00 72 00 69 00 61 00 6C 00"
                                  "00 00 00"));
    // ... colour FF000000, spare, bold 1, italic 0, 0 40 0 0, spare, font byte, v7 byte, v8 fields,
    // then the header words with the second clock read and the item id.
    EXPECT_EQ(Hex(b, 27, 63), Norm("00 00 00 FF 00 00 01 00  00 00 00 00 28 00 00 00 00 00 00 00 00 00 00 00  00 00  00"
                                   "00  02 01 00 00 00 00 00 00 00 00 00  06 00 00 00 01 00 00 00 00 00 00 00 00 00 00 00"
                                   "01 00 00 00 45 33 22 11"));
    EXPECT_EQ(U32At(b, 90), 4u);  // item id
    EXPECT_EQ(b.back(), 0);       // last byte
}

TEST(FLADocumentPage, ClockReadsAndParameterLists)
{
    struct Case {
        int version;
        size_t secondCount;  // offset of the repeated parameter count; 0 when absent
    };
    const Case cases[] = {{6, 0}, {7, 272}, {8, 282}, {9, 282}, {10, 282}};
    for (const Case& c : cases) {
        VersionScope v(c.version);
        CFLADocumentPage page = Page();
        // The creation time takes the first clock reading, the modification time the second.
        EXPECT_EQ(page.m_creationTime, 0x11223344u);
        EXPECT_EQ(page.m_modificationTime, 0x11223345u);
        const auto b = WriteRecord(page);
        // The first parameter count follows a page mark byte 2 at a fixed offset for each version.
        const size_t firstCount = c.version == 6 ? 99 : c.version == 7 ? 141 : 146;
        EXPECT_EQ(U32At(b, firstCount), 0u) << c.version;
        EXPECT_EQ(b[firstCount - 1], 2) << c.version;  // page mark
        if (c.secondCount) {
            EXPECT_EQ(U32At(b, c.secondCount), 0u) << c.version;
            EXPECT_EQ(b[c.secondCount - 1], 2) << c.version;
        }
        // One parameter adds its record once in version 6, twice later.
        ComponentParamList params;
        params.push_back(std::make_unique<ComponentParam>());
        const size_t paramSize = WriteRecord(ComponentParam()).size();
        EXPECT_EQ(WriteRecord(Page(std::move(params))).size(), b.size() + paramSize * (c.version == 6 ? 1 : 2));
    }
}

TEST(FLADocumentPage, Scale9Grid)
{
    struct Case {
        int version;
        bool scale9;
        const char* tail;
    };
    // Version 7 has no grid fields; version 8 writes a flag word and the rectangle as 1, 4, 2, 5;
    // versions 9 and 10 add 9 and 11 zero bytes.
    const Case cases[] = {
        {7, true, "FF FE FF 00  00 00 00 00  FF FE FF 00"},
        {8, true, "01 00 00 00  04 00 00 00  01 00 00 00  05 00 00 00  02 00 00 00"},
        {8, false, "00 00 00 00  04 00 00 00  01 00 00 00  05 00 00 00  02 00 00 00"},
        {9, true, "01 00 00 00  04 00 00 00  01 00 00 00  05 00 00 00  02 00 00 00  00 00 00 00 00 00 00 00 00"},
        {10, true, "01 00 00 00  04 00 00 00  01 00 00 00  05 00 00 00  02 00 00 00  00 00 00 00 00 00 00 00 00 00 00"},
    };
    for (const Case& c : cases) {
        VersionScope v(c.version);
        CFLADocumentPage page = Page();
        page.m_scale9 = c.scale9;
        page.m_scale9Rect = kroRect(1, 2, 4, 5);
        const auto b = WriteRecord(page);
        const size_t n = Bytes(c.tail).size();
        EXPECT_EQ(Hex(b, b.size() - n), Norm(c.tail)) << c.version;
    }
}

}  // namespace
