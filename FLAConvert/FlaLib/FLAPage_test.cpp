/*
 * Checks the page writer byte by byte: single frame records written through CFLAPageStorage, and
 * whole movie clips written by FLAWriteMovieClipToBinStream. Frame records are checked at offsets
 * counted from the end of the frame's class tag, past a short leading run, a container block and a
 * version byte. Whole streams are searched for UTF-16 names and hex patterns to check which
 * records are written and in what order. Cases cover empty clips, a mask group, shape tweens split
 * over frames, init actions, extreme model values and a layer count that does not fit.
 */
#include "FLAConvert/FlaLib/FLAPage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "FLAConvert/FlaLib/FlaModel_test.h"
#include "FLAConvert/FlaLib/FlaTest_test.h"
#include "VAVIza/CSWFLib/kroAction.h"
#include "VAVIza/CSWFLib/kroModel_test.h"
#include "VAVIza/CSWFLib/kroMorphShape.h"
#include "VAVIza/CSWFLib/kroMovieClip.h"
#include "VAVIza/CSWFLib/kroSound.h"
#include "VAVIza/CSWFLib/kroSoundInfo.h"

using namespace fla_test;

namespace {

// Fixed bytes after the frame's version byte.
std::string Fixed38()
{
    std::vector<uint8_t> b(38, 0);
    // Three bytes of the fixed run are non-zero; the run is matched whole in ShapeTweens to find
    // frame records.
    b[2] = b[14] = 1;
    b[24] = 5;
    return Hex(b);
}

// Where `needle` (hex) starts in the bytes, or npos; `from` skips earlier hits.
size_t Find(const std::vector<uint8_t>& b, const std::string& needle, size_t from = 0)
{
    const auto n = Bytes(needle);
    // from is clamped to the size so a start past the end finds nothing and does not overrun.
    auto it = std::search(b.begin() + std::min(from, b.size()), b.end(), n.begin(), n.end());
    return it == b.end() ? std::string::npos : size_t(it - b.begin());
}

size_t Count(const std::vector<uint8_t>& b, const std::string& needle)
{
    size_t n = 0;
    // Searching again from at + 1 counts overlapping hits.
    for (size_t at = Find(b, needle); at != std::string::npos; at = Find(b, needle, at + 1)) ++n;
    return n;
}

std::string Utf16(const std::string& ascii)
{
    std::string out;
    for (char c : ascii) {
        char h[8];
        // Each ASCII character becomes its byte and a zero byte, the UTF-16 little-endian form
        // names are searched for.
        std::snprintf(h, sizeof h, "%02X00 ", static_cast<unsigned char>(c));
        out += h;
    }
    return out;
}

class FLAPage : public kro_test::ModelTest {
protected:
    std::vector<uint8_t> Frame(kroFrameClip& fc, int32_t tween, int version)
    {
        VersionScope v(version);
        oFLABinStream os;
        CFLAPageStorage st(&os);
        CFLAFrame rec(&fc, tween, true, nullptr);
        // The first record in a fresh storage is object 2, because its class takes index 1.
        EXPECT_EQ(st.WriteEntry(rec), 2);
        const auto b = Written(os);
        // Skipping 16 bytes passes the new-class tag for CPicFrame together with its version byte.
        return std::vector<uint8_t>(b.begin() + 16, b.end());  // after the "CPicFrame" tag
    }
    std::vector<uint8_t> Stream(kroMovieClip& clip, int version, int64_t* result = nullptr)
    {
        VersionScope v(version);
        oFLABinStream os;
        const int64_t n = FLAWriteMovieClipToBinStream(&clip, os, true);
        if (result) *result = n;
        return Written(os);
    }
    kroLayer* AddLayer(kroMovieClip& clip, const char* name, unsigned frames = 1)
    {
        clip.AddLayer(new kroLayer(name, frames));
        return clip.m_layerList.back().get();
    }
};

TEST_F(FLAPage, FrameRecordsPerVersion)
{
    kroFrameClip fc(0, 5);
    const std::string tail = "00000000 0000 00 00000000 FFFFFF3F FFFF";
    EXPECT_EQ(Hex(Frame(fc, kFLATweenNone, 7)),
              Norm("00 0000 00000080 00000080 02 " + Fixed38() + " 17 0500 00 00 0000 " + tail +
                   " FFFEFF00 04000000 01000000 FFFF000000000000 FFFEFF00"
                   " 00000000 00000000 00000000 00000000 00000000 FFFEFF00 01000000 00000000 00000000"));
    const auto v8 = Frame(fc, kFLATweenNone, 8);
    // From version 8 the three leading bytes and the 10-byte container block bring the frame's
    // version byte to offset 13, so the fixed run starts at 14; in version 6 the block is 8 bytes
    // and the run starts at 12.
    EXPECT_EQ(Hex(v8, 0, 14), Norm("00 0000 00000080 00000080 0000 03"));
    EXPECT_EQ(v8[14 + 38], 24);
    EXPECT_EQ(Hex(v8, v8.size() - 20), Norm("01000000 00000000 00000000 01000000 00000000"));
    const auto v6 = Frame(fc, kFLATweenNone, 6);
    EXPECT_EQ(v6[12 + 38], 22);
}

TEST_F(FLAPage, TweenAndSoundFields)
{
    kroSound sound;
    sound.m_id = 5;
    const struct {
        const char* what;
        int32_t tween;
        kroMotionTweenParam param;
        uint32_t soundKind;
        uint8_t syncFlags;
        const char* bytes;  // tween and sound fields
    } cases[] = {
        {"flags 0x16", kFLATweenMotion, {1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 1}, 0, 0, "01 16 0000 00000000 0000 00"},
        {"orient only", kFLATweenMotion, {1, 0, 1, 1, 0, 0, 0, 0, 0, 1, 0}, 0, 0, "01 01 0000 00000000 0000 00"},
        {"shape tween", kFLATweenShape, {}, 0, 0, "02 00 0000 00000000 0000 00"},
        {"stream sound syncs 3", kFLATweenNone, {}, kroSoundInstance::soundStream, 0x20,
         "00 00 0000 05000000 0300 03"},
        {"event sound, no multiple", kFLATweenNone, {}, kroSoundInstance::soundEvent, 0x30,
         "00 00 0000 05000000 0200 01"},
        {"event sound, stop", kFLATweenNone, {}, kroSoundInstance::soundEvent, 0x20, "00 00 0000 05000000 0200 02"},
    };
    for (const auto& c : cases) {
        kroFrameClip fc(0, 2);
        fc.m_motionParam = c.param;
        if (c.soundKind) {
            fc.m_sound->m_soundType = c.soundKind;
            fc.m_sound->m_soundObj = &sound;
            fc.m_sound->m_loopCount = 3;
            fc.m_sound->m_soundInfo.m_loopCount = 2;
            fc.m_sound->m_soundInfo.m_flags = c.syncFlags;
        }
        const auto b = Frame(fc, c.tween, 8);
        // The tween and sound fields start three bytes after the fixed run.
        EXPECT_EQ(Hex(b, 14 + 38 + 3, 11), Norm(c.bytes)) << c.what;
    }
    kroFrameClip fc(0, 2);
    fc.m_motionParam.m_rotateMode = 3;
    fc.m_motionParam.m_rotateTimes = 2;
    fc.m_label = "go";
    const auto b = Frame(fc, kFLATweenMotion, 8);
    // The label follows the tween and sound fields and ten more bytes.
    const size_t label = 14 + 38 + 3 + 11 + 10;
    // The label is written as FF FE FF, its length in characters (2 for "go"), then UTF-16 units.
    EXPECT_EQ(Hex(b, label, 8), Norm("FFFEFF02 6700 6F00"));
    EXPECT_EQ(Hex(b, label + 8 + 20, 8), Norm("02000000 02000000"));
}

TEST_F(FLAPage, ObjectsWithoutRecordsAreLeftOut)
{
    kroMorphShape morph;
    kroShape shape;
    kroFrameClip fc(0, 1);
    fc.AddCharacter(&morph, kroMatrix(), kroCxform(), 0, nullptr);
    fc.AddCharacter(&shape, kroMatrix(), kroCxform(), 0, nullptr)->ClearCList();
    const auto b = Frame(fc, kFLATweenNone, 7);
    // Neither placement has a record here, so the child list closes at once and the version byte
    // follows the block.
    EXPECT_EQ(Hex(b, 0, 12), Norm("00 0000 00000080 00000080 02"));
}

TEST_F(FLAPage, EmptyClips)
{
    kroMovieClip none;
    int64_t n = 0;
    auto b = Stream(none, 8, &n);
    // An empty clip is still written whole, and the result is the number of bytes written.
    EXPECT_EQ(n, int64_t(b.size()));
    EXPECT_EQ(Hex(b), Norm("01 FFFF 0100 0800 43506963506167 65 04 00 0000 00000080 00000080 0000 07 0100 0100 00000000 "
                           "00000000"));
    kroMovieClip empties;
    AddLayer(empties, "a", 0);
    AddLayer(empties, "b", 0);
    b = Stream(empties, 7);
    // Layers with no frames that are not masks are left out, so after the 16 bytes of the page's
    // start the page's child list closes at once.
    EXPECT_EQ(Hex(b, 16), Norm("00 0000 00000080 00000080 05 0100 0100 00000000"));
}

TEST_F(FLAPage, MaskWithTwoMaskedLayers)
{
    kroMovieClip clip;
    AddLayer(clip, "mask")->m_bMask = true;
    AddLayer(clip, "one")->m_bMasked = true;
    AddLayer(clip, "two")->m_bMasked = true;
    AddLayer(clip, "free");
    const auto b = Stream(clip, 8);
    // Names are found as UTF-16, so their order in the bytes is the order the layers were written.
    const size_t two = Find(b, Utf16("two")), mask = Find(b, Utf16("mask")), one = Find(b, Utf16("one")),
                 free = Find(b, Utf16("free"));
    ASSERT_NE(free, std::string::npos);
    ASSERT_NE(one, std::string::npos);
    // The list runs from the last layer: free alone, then the group with the
    // last masked layer first, the mask inline as its parent, the other
    // masked layer referring to the mask (object 9), then the mask's place.
    EXPECT_LT(free, two);
    EXPECT_LT(two, mask);
    EXPECT_LT(mask, one);
    // Layer tail: name, current, guide, 0, 16 bytes, kind byte.
    auto tailAfter = [&](size_t name, size_t units) { return name + units * 2 + 3 + 16; };
    EXPECT_EQ(Hex(b, tailAfter(free, 4), 5), Norm("00 0000 0101"));
    EXPECT_EQ(Hex(b, tailAfter(mask, 4), 7), Norm("04 0000 0101 0101"));
    EXPECT_EQ(Hex(b, tailAfter(one, 3), 7), Norm("00 0900 0101 0900"));
    EXPECT_EQ(Hex(b, tailAfter(one, 3) + 7, 2), "00 00");  // end of the list
    // The current layer is the first listed with frames: "one".
    EXPECT_EQ(b[one + 6], 1);
    EXPECT_EQ(b[two + 6], 0);
    // Layer count field: four entries + 1.
    EXPECT_EQ(Hex(b, b.size() - 13, 5), Norm("07 0500 0100"));
}

TEST_F(FLAPage, ShapeTweens)
{
    kroMorphShape morph;
    morph.m_startShape = ShapeOf({M(0, 0), S(1, 0, 0), L(100, 0)}, 1);
    morph.m_endShape = ShapeOf({M(0, 0), L(0, 100)}, 1);
    const struct {
        unsigned short length;
        int placements;
        std::vector<std::string> frames;  // version byte, length, tween
    } cases[] = {
        {1, 1, {"18 0100 02"}},
        {5, 5, {"18 0400 02", "18 0100 00"}},
        {5, 2, {"18 0400 02", "18 0100 00"}},  // the last placement it has stands in
    };
    for (const auto& c : cases) {
        kroMovieClip clip;
        kroLayer* layer = AddLayer(clip, "L", 0);
        auto* fc = new kroFrameClip(0, c.length);
        kroCharacterKey* key = fc->AddCharacter(&morph, kroMatrix(1, 1, 0, 0, 10, 10), kroCxform(), 0, nullptr);
        key->ChangeToMultiCharacters();
        // A clip five frames long with only two placements still gives two frame records, with the
        // last placement standing in for the missing ones.
        key->ChangeCListSize(static_cast<unsigned long>(c.placements));
        layer->InsertFrameClip(fc, 0, true);
        const auto b = Stream(clip, 8);
        // A frame record is found by its version byte, the fixed run and the byte 18 after it, so
        // the count is the number of frame records.
        EXPECT_EQ(Count(b, "03 " + Fixed38() + " 18"), c.frames.size()) << c.length;
        size_t at = 0;
        for (const auto& f : c.frames) {
            // Each pattern is searched from just past the previous hit, so the frames must appear
            // in the listed order.
            at = Find(b, f, at);
            ASSERT_NE(at, std::string::npos) << c.length << " " << f;
            ++at;
        }
    }
}

TEST_F(FLAPage, InitActionGoesWithTheCurrentLayerOnly)
{
    kroShape obj;
    for (bool guided : {false, true}) {
        kroMovieClip clip;
        clip.m_pAction = std::make_unique<kroAction>();
        clip.m_pAction->m_sourceCode = "#initclip 1\r\n";
        kroLayer* top = AddLayer(clip, "top", 0);
        AddLayer(clip, "bottom", 3);
        auto span = [&](unsigned short start, unsigned short length, int x) {
            auto* fc = new kroFrameClip(start, length);
            fc->AddCharacter(&obj, kroMatrix(1, 1, 0, 0, x, 0), kroCxform(), 0, nullptr);
            fc->m_flags |= kroFrameMotion;
            top->InsertFrameClip(fc, start, true);
        };
        // Two motion spans make the top layer a tween; the guided run adds a guide line to it.
        span(0, 4, 0);
        span(4, 1, 400);
        if (guided) top->m_guideLines.push_back(kro_test::GuideLine({{3, 0, 0}, {4, 500, 0}, {3, 1000, 0}}));
        const auto b = Stream(clip, 8);
        // The clip's init action is written once whether or not a guide layer is generated.
        EXPECT_EQ(Count(b, Utf16("#initclip")), 1u) << guided;
        const size_t guide = Find(b, Utf16("top Guid"));
        EXPECT_EQ(guide != std::string::npos, guided);
        // The first listed layer with frames is current: the guide when there is one.
        const size_t action = Find(b, Utf16("#initclip"));
        const size_t bottom = Find(b, Utf16("bottom"));
        if (guided)
            EXPECT_GT(action, bottom);  // written in the guide's first frame, after the bottom layer
        else
            EXPECT_LT(action, Find(b, Utf16("top")));
    }
}

TEST_F(FLAPage, HostileModels)
{
    kroShape shape;
    shape.m_id = 1;
    kroMovieClip clip;
    // The layer name and frame label are both 70000 characters long.
    kroLayer* layer = AddLayer(clip, std::string(70000, 'n').c_str(), 0);
    const float inf = std::numeric_limits<float>::infinity();
    auto* fc = new kroFrameClip(0, 2);
    fc->m_label = std::string(70000, 'l');
    // The first placement gets an infinite, a NaN and very large matrix terms and the extreme
    // 32-bit coordinates, and an anchor at the 32-bit limits.
    fc->AddCharacter(&shape, kroMatrix(inf, std::nanf(""), 1e30f, -1e30f, INT32_MAX, INT32_MIN), kroCxform(), 0,
                     nullptr)->m_ptAnchor = {INT32_MAX, INT32_MIN};
    // The second placement has its character list cleared, so it writes no record.
    fc->AddCharacter(&shape, kroMatrix(), kroCxform(), 0, nullptr)->ClearCList();
    layer->InsertFrameClip(fc, 0, true);
    fc->m_pObj = ShapeOf({M(INT32_MAX, INT32_MIN), L(INT32_MAX, INT32_MIN), C(INT32_MIN, INT32_MIN, INT32_MIN, 5)});
    int64_t n = 0;
    const auto b = Stream(clip, 9, &n);
    // Even with these values the writer reports every byte it wrote.
    EXPECT_EQ(n, int64_t(b.size()));
    EXPECT_EQ(Count(b, "4350696353796D626F6C"), 1u);  // "CPicSymbol": one placed instance
}

TEST_F(FLAPage, TooManyLayers)
{
    int64_t n = 0;
    kroMovieClip many;
    // Mask layers are listed even without frames, which keeps this cheap.
    for (int i = 0; i < 65535; ++i) {
        many.m_layerList.push_back(std::make_unique<kroLayer>("x", 0));
        many.m_layerList.back()->m_bMask = true;
    }
    // With a layer count written as entries plus one, 65535 layers would need 65536 in the
    // two-byte field seen in MaskWithTwoMaskedLayers; the writer returns -1, and the stream stops
    // after the leading byte, the page's 15-byte tag and one more byte.
    EXPECT_EQ(Stream(many, 8, &n).size(), 1 + 15 + 1u);  // the page stops before its layers
    EXPECT_EQ(n, -1);
}

}  // namespace
