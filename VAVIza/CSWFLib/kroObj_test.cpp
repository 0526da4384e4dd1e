/*
 * Checks the base model object with gtest cases on the ModelTest fixture: type families, the
 * bounded tag, bit and string readers, the SWF record readers, drawing bounds, Copy and Clone, raw
 * data parsed from text, and detaching keys from a deleted object. Bytes are loaded with SetBytes,
 * and each case checks exact values and the reader's error flag.
 */
#include "VAVIza/CSWFLib/kroObj.h"

#include <sstream>

#include "VAVIza/CSWFLib/kroAction.h"
#include "VAVIza/CSWFLib/kroModel_test.h"
#include "VAVIza/CSWFLib/kroMovieClip.h"

namespace {

using kro_test::ModelTest;

class ObjTest : public ModelTest {};

// The vector is taken by value; SetData copies it, so the object does not depend on it afterwards.
void SetBytes(kroObj& obj, std::vector<uint8_t> bytes)
{
    obj.SetData(bytes.data(), static_cast<uint32_t>(bytes.size()));
    obj.StartRead(0);
}

TEST_F(ObjTest, TypeFamilies)
{
    kroSprite sprite;
    kroAction action;
    struct Case {
        const kroObj* obj;
        unsigned short code;
        bool is;
    };
    // 1536 and 260 are 0x600 and 0x104 in decimal; codes with a zero low byte test the family
    // only.
    const Case cases[] = {
        {&sprite, 1536, true},  {&sprite, 0x600, true},  {&sprite, 0x200, false}, {&action, 260, true},
        {&action, 0x100, true}, {&action, 0x200, false},
    };
    for (const Case& c : cases) EXPECT_EQ(c.obj->IsGObjInstanceOf(c.code), c.is) << c.obj->m_objType << " " << c.code;
}

TEST_F(ObjTest, TagHeaders)
{
    kroObj obj;
    SetBytes(obj, {0x01, 0x02, 0x03});
    // Starting at 2 leaves one byte, too few for a header, and the position stays at 2.
    obj.StartRead(2);
    EXPECT_EQ(obj.GetTag(), 0);
    EXPECT_EQ(obj.ReadPos(), 2u);

    // Length 63 announces a long length that is not there.
    SetBytes(obj, {0x3F, 0x03, 0x01, 0x00});
    // The two header bytes are consumed, but the four-byte long length they announce is missing.
    EXPECT_EQ(obj.GetTag(), 0);
    EXPECT_EQ(obj.ReadPos(), 2u);

    // Code 12, short length 3: the body bounds the reads.
    SetBytes(obj, {0x03, 0x03, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE});
    EXPECT_EQ(obj.GetTag(), 12);
    EXPECT_EQ(obj.m_nTagLen, 3u);
    EXPECT_EQ(obj.m_nTagEnd, 5u);
    EXPECT_EQ(obj.GetWord(), 0xBBAA);
    EXPECT_EQ(obj.GetWord(), 0);  // one byte of the body left
    EXPECT_TRUE(obj.ReadFailed());

    // A long length past the data: reads stop at the data's end.
    SetBytes(obj, {0xBF, 0x03, 0xFF, 0xFF, 0xFF, 0x7F, 0x01});
    // The long length runs far past the seven bytes, so the data's end limits reads: one body byte
    // remains.
    EXPECT_EQ(obj.GetTag(), 14);
    EXPECT_EQ(obj.GetByte(), 1);
    EXPECT_EQ(obj.GetByte(), 0);
    EXPECT_TRUE(obj.ReadFailed());
}

TEST_F(ObjTest, BitReader)
{
    kroObj obj;
    SetBytes(obj, {0x80, 0xF0});
    obj.InitBits();
    EXPECT_EQ(obj.GetBits(0), 0u);
    EXPECT_EQ(obj.GetSBits(5), -16);  // 10000
    // After the five bits 10000 the rest of 0x80 is 000, and the next four bits are the high half
    // of 0xF0.
    EXPECT_EQ(obj.GetBits(3), 0u);
    EXPECT_EQ(obj.GetBits(4), 0xFu);
    EXPECT_FALSE(obj.ReadFailed());
    EXPECT_EQ(obj.GetBits(33), 0u);
    EXPECT_TRUE(obj.ReadFailed());

    SetBytes(obj, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF});
    obj.InitBits();
    EXPECT_EQ(obj.GetBits(32), 0xFFFFFFFFu);
    EXPECT_EQ(obj.GetSBits(8), -1);
    EXPECT_EQ(obj.GetBits(1), 0u);  // past the data
    EXPECT_TRUE(obj.ReadFailed());
}

TEST_F(ObjTest, StringStopsAtTheBound)
{
    kroObj obj;
    SetBytes(obj, {'a', 'b', 0, 'c', 'd'});
    EXPECT_EQ(obj.GetString(), "ab");
    EXPECT_FALSE(obj.ReadFailed());
    // The second string has no terminator, so it stops at the data's end with the error set and
    // the position at 5.
    EXPECT_EQ(obj.GetString(), "cd");
    EXPECT_TRUE(obj.ReadFailed());
    EXPECT_EQ(obj.ReadPos(), 5u);
}

TEST_F(ObjTest, RecordReaders)
{
    kroObj obj;
    // CXFORM without add or mult terms.
    SetBytes(obj, {0x00});
    kroCxform c;
    c.ra = 3;
    c.ab = 9;
    // A zero byte sets no terms, so the earlier values 3 and 9 are replaced by the identity.
    obj.GetCxform(c, false);
    EXPECT_EQ(c, kroCxform());

    // CXFORMWITHALPHA, mult terms only, 9 bits each: 128 (0.5) for all four.
    // Bits: 0 1 1001 then four times 010000000.
    SetBytes(obj, {0x65, 0x00, 0x80, 0x40, 0x20, 0x00});
    obj.GetCxform(c, true);
    EXPECT_EQ(c.ra, 0.5f);
    EXPECT_EQ(c.aa, 0.5f);
    EXPECT_EQ(c.rb, 0);
    // Without alpha the alpha terms are reset.
    SetBytes(obj, {0x65, 0x00, 0x80, 0x40, 0x20, 0x00});
    // The same bytes read without alpha: the alpha multiplier and addend go back to 1 and 0.
    obj.GetCxform(c, false);
    EXPECT_EQ(c.aa, 1.0f);
    EXPECT_EQ(c.ab, 0);

    // MATRIX with no scale, no rotate, 0 translate bits.
    SetBytes(obj, {0x00});
    kroMatrix m(2, 2, 1, 1, 5, 5);
    obj.GetMatrix(m);
    EXPECT_EQ(m, kroMatrix());

    // RECT nbits 4: xmin 1, xmax -1, ymin 2, ymax 3 (normalised).
    SetBytes(obj, {0x20, 0xF9, 0x18});
    kroRect r;
    obj.GetRect(r);
    EXPECT_EQ(r, kroRect(-1, 2, 1, 3));

    SetBytes(obj, {1, 2, 3, 4});
    kroColor col(9, 9, 9, 77);
    obj.GetColor(col, false);
    EXPECT_EQ(col, kroColor(1, 2, 3, 77));
}

TEST_F(ObjTest, DrawingBounds)
{
    kroObj obj;
    obj.m_bounds = kroRect(-30, -30, 30, 30);
    kroRect r;
    obj.GetDrawingBounds(r);
    // -30/20 truncates toward zero to -1; 30/20 + 2 is 3.
    EXPECT_EQ(r, kroRect(-1, -1, 3, 3));
}

TEST_F(ObjTest, CopyKeepsTargetDataWhenSourceHasNone)
{
    kroObj source, target;
    source.m_name = "Symbol 1";
    source.m_uniId.libId = 42;
    SetBytes(target, {7, 8});
    // The source has no data, so the target keeps its two bytes while the name and UniId are
    // copied.
    EXPECT_EQ(source.Copy(&target), 1);
    EXPECT_EQ(target.m_nDataLen, 2u);
    EXPECT_EQ(target.m_pData[1], 8);
    EXPECT_EQ(target.m_uniId, source.m_uniId);
    EXPECT_EQ(target.m_name, "Symbol 1");
    EXPECT_EQ(source.Copy(nullptr), -1);

    SetBytes(source, {1, 2, 3});
    std::unique_ptr<kroObj> clone(source.Clone());
    ASSERT_TRUE(clone);
    ASSERT_EQ(clone->m_nDataLen, 3u);
    EXPECT_NE(clone->m_pData, source.m_pData);
    EXPECT_EQ(clone->m_pData[2], 3);
}

TEST_F(ObjTest, ReadDataFromText)
{
    struct Case {
        const char* text;
        int result;
        std::string bytes;
    };
    // Whitespace after the length is data, and a length of 0 or less is returned with no bytes
    // kept.
    const Case cases[] = {
        {"5abcdefg", 5, "abcde"},
        {"5 abcdefg", 5, " abcd"},
        {"0abc", 0, ""},
        {"-3abc", -3, ""},
        {"abc", -1, ""},
        {"9abc", -1, ""},           // fewer bytes than the length says
        {"2000000000ab", -1, ""},  // a huge length allocates nothing
    };
    for (const Case& c : cases) {
        kroObj obj;
        std::istringstream in(c.text);
        EXPECT_EQ(obj.ReadData(in), c.result) << c.text;
        EXPECT_EQ(std::string(reinterpret_cast<char*>(obj.m_pData), obj.m_nDataLen), c.bytes) << c.text;
    }
}

TEST_F(ObjTest, KeyListFollowsPlacementAndDeletion)
{
    auto obj = std::make_unique<kroObj>();
    kroFrameClip fc(0, 2);
    kroCharacterKey* key = fc.AddCharacter(obj.get(), kroMatrix(), kroCxform(), 0, nullptr);
    ASSERT_EQ(obj->m_characterKeys.size(), 1u);
    EXPECT_EQ(obj->m_characterKeys.front(), key);
    // The object goes before the frame span, so the span's key must no longer point at it.
    obj.reset();
    EXPECT_EQ(key->m_obj, nullptr);
}

}  // namespace
