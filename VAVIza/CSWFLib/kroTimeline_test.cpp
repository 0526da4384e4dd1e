/*
 * Exercises the timeline model: layers split into frame clips (spans with a start and a length),
 * character keys whose per-frame character lists are either shared in single mode or distinct in
 * multi mode, and movie-clip queries over layers, masks and instances. Spans reduces a layer to
 * its (start, length) pairs, so the result of each edit can be checked as one list. Tests build
 * layers and keys directly and change them by inserting, splitting, converting and cloning. They
 * then check the resulting spans and the back-pointers from characters to keys, keys to frame
 * clips and spans to layers.
 */
#include "VAVIza/CSWFLib/kroMovieClip.h"

#include <cstdlib>
#include <set>

#include "SWFBase/SWFParse/SWFFilter.h"
#include "VAVIza/CSWFLib/kroModel_test.h"
#include "VAVIza/CSWFLib/kroResNames.h"
#include "VAVIza/CSWFLib/kroSoundInfo.h"

namespace {

using kro_test::ModelTest;

class TimelineTest : public ModelTest {};

// A matrix with unit scale that is moved x along the horizontal axis, so characters can be told
// apart by their matrices alone.
kroMatrix At(int x) { return kroMatrix(1, 1, 0, 0, x, 0); }

std::vector<std::pair<int, int>> Spans(const kroLayer& layer)
{
    std::vector<std::pair<int, int>> out;
    for (const auto& fc : layer.m_frameClips) out.emplace_back(fc->m_start, fc->m_length);
    return out;
}

using SpanList = std::vector<std::pair<int, int>>;

// A new layer of length 5 holds one span covering frames 0 to 4; frame 5 lies past the end and
// finds no clip.
TEST_F(TimelineTest, NewLayer)
{
    kroLayer layer("Layer 1", 5);
    EXPECT_EQ(Spans(layer), (SpanList{{0, 5}}));
    EXPECT_EQ(layer.m_frameClips.front()->m_pLayer, &layer);
    EXPECT_EQ(layer.GetMaxTime(), 5);
    EXPECT_EQ(layer.GetFrameClip(5), nullptr);
    EXPECT_EQ(layer.GetFrameClip(4), layer.m_frameClips.front().get());
}

TEST_F(TimelineTest, InsertFrameClip)
{
    struct Case {
        const char* name;
        unsigned short frame, length;
        bool extend;
        SpanList expected;
    };
    // Each case starts from one span {0,5}. Inserting two frames at 8 leaves a gap from 5 to 7,
    // which an empty span {5,3} fills unless extend grows the previous span to 8. Inserting at 2
    // splits {0,5} into {0,2} and a 3-frame remainder, and that remainder moves to 6, behind the
    // new {2,4}.
    const Case cases[] = {
        {"gap filled by an empty span", 8, 2, false, {{0, 5}, {5, 3}, {8, 2}}},
        {"previous span extended", 8, 2, true, {{0, 8}, {8, 2}}},
        {"right after the end", 5, 1, false, {{0, 5}, {5, 1}}},
        {"inside a span: split and pushed back", 2, 4, false, {{0, 2}, {2, 4}, {6, 3}}},
        {"at a span's start", 0, 1, false, {{0, 1}, {1, 5}}},
    };
    for (const Case& c : cases) {
        kroLayer layer("L", 5);
        auto* fc = new kroFrameClip(c.frame, c.length);
        EXPECT_EQ(layer.InsertFrameClip(fc, c.frame, c.extend), fc) << c.name;
        EXPECT_EQ(Spans(layer), c.expected) << c.name;
        for (const auto& span : layer.m_frameClips) EXPECT_EQ(span->m_pLayer, &layer) << c.name;
    }
    kroLayer empty("E", 0);
    empty.InsertFrameClip(new kroFrameClip(3, 2), 3, false);
    EXPECT_EQ(Spans(empty), (SpanList{{0, 3}, {3, 2}}));
}

TEST_F(TimelineTest, FramesStayWithin16Bits)
{
    // Frame numbers must fit in 16 bits. Since 65000 + 600 passes 65535, both inserts fail (the
    // one at 10 because it pushes the tail past the limit) and the layer is unchanged. A length of
    // 0 is refused, 65535 is accepted, and a clip starting at 65535 cannot fit.
    kroLayer layer("L", 65000);
    EXPECT_EQ(layer.InsertFrameClip(new kroFrameClip(65000, 600), 65000, false), nullptr);
    EXPECT_EQ(layer.InsertFrameClip(new kroFrameClip(10, 600), 10, false), nullptr);
    EXPECT_EQ(Spans(layer), (SpanList{{0, 65000}}));
    EXPECT_FALSE(layer.m_frameClips.front()->ChangeLength(0));
    EXPECT_TRUE(layer.m_frameClips.front()->ChangeLength(65535));
    EXPECT_EQ(layer.InsertFrameClip(new kroFrameClip(65535, 1), 65535, false), nullptr);
    EXPECT_EQ(layer.GetMaxTime(), 65535);
}

TEST_F(TimelineTest, ConvertToKeyFrameSplitsKeys)
{
    kroObj obj;
    kroLayer layer("L", 5);
    kroFrameClip* fc = layer.m_frameClips.front().get();
    kroCharacterKey* single = fc->AddCharacter(&obj, At(7), kroCxform(), 0, nullptr);
    kroCharacterKey* multi = fc->AddCharacter(&obj, At(0), kroCxform(), 0, nullptr);
    multi->ChangeToMultiCharacters();
    for (int i = 0; i < 5; ++i) multi->m_cList[static_cast<size_t>(i)]->m_matrix = At(i);
    kroCharacter* moved3 = multi->m_cList[3];

    // Splitting at 3 cuts both keys back to frames 0 to 2. The single key's tail gets one new
    // character, a copy shared by its two frames. The multi key's tail takes over the original
    // characters for frames 3 and 4 and repoints them to itself.
    kroFrameClip* second = layer.ConvertToKeyFrame(3);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(Spans(layer), (SpanList{{0, 3}, {3, 2}}));
    // Converting at a frame where a key already starts returns that clip; a frame past the end
    // gives nullptr.
    EXPECT_EQ(layer.ConvertToKeyFrame(3), second);
    EXPECT_EQ(layer.ConvertToKeyFrame(9), nullptr);
    ASSERT_EQ(second->m_keys.size(), 2u);
    kroCharacterKey* singleTail = second->m_keys.front().get();
    kroCharacterKey* multiTail = second->m_keys.back().get();
    EXPECT_FALSE(singleTail->m_bMulti);
    ASSERT_EQ(singleTail->GetCharacterCount(), 2);
    EXPECT_EQ(singleTail->m_cList[0], singleTail->m_cList[1]);
    EXPECT_NE(singleTail->m_cList[0], single->m_cList[0]);
    EXPECT_EQ(singleTail->m_cList[0]->m_matrix, At(7));
    EXPECT_EQ(singleTail->m_cList[0]->m_key, singleTail);
    EXPECT_EQ(single->GetCharacterCount(), 3);
    EXPECT_EQ(multi->GetCharacterCount(), 3);
    ASSERT_EQ(multiTail->GetCharacterCount(), 2);
    EXPECT_EQ(multiTail->m_cList[0], moved3);
    EXPECT_EQ(multiTail->m_cList[1]->m_matrix, At(4));
    EXPECT_EQ(moved3->m_key, multiTail);
    EXPECT_EQ(singleTail->m_frameClip, second);
    // Every key, the two originals and the two tails, is registered with the object, which gives
    // 4.
    EXPECT_EQ(obj.m_characterKeys.size(), 4u);
}

TEST_F(TimelineTest, KeyModes)
{
    kroObj obj;
    kroFrameClip fc(0, 4);
    // In single mode all four frames share one character. Multi mode copies it into distinct
    // characters with the same matrix, and single mode collapses them again; an index at the count
    // gets nullptr.
    kroCharacterKey* key = fc.AddCharacter(&obj, At(3), kroCxform(), 0, nullptr);
    EXPECT_FALSE(key->m_bMulti);
    ASSERT_EQ(key->GetCharacterCount(), 4);
    for (kroCharacter* c : key->m_cList) EXPECT_EQ(c, key->m_cList[0]);
    EXPECT_EQ(key->m_frameClip, &fc);
    key->ChangeToMultiCharacters();
    std::set<kroCharacter*> distinct(key->m_cList.begin(), key->m_cList.end());
    EXPECT_EQ(distinct.size(), 4u);
    for (kroCharacter* c : key->m_cList) EXPECT_EQ(c->m_matrix, At(3));
    key->ChangeToSingleCharacter();
    distinct = std::set<kroCharacter*>(key->m_cList.begin(), key->m_cList.end());
    EXPECT_EQ(distinct.size(), 1u);
    EXPECT_EQ(key->GetCharacter(4), nullptr);

    kroCharacterKey grow;
    grow.ResetCList(new kroCharacter(), 1, true);
    grow.m_cList[0]->m_matrix = At(9);
    grow.m_cList[0]->m_ratio = 5;
    // Growing copies the last entry's matrix but resets the ratio to 0, and the added entries are
    // separate objects.
    grow.ChangeCListSize(3);
    ASSERT_EQ(grow.GetCharacterCount(), 3);
    EXPECT_EQ(grow.m_cList[2]->m_matrix, At(9));
    EXPECT_EQ(grow.m_cList[2]->m_ratio, 0);
    EXPECT_NE(grow.m_cList[1], grow.m_cList[2]);
    grow.ChangeCListSize(1);
    EXPECT_EQ(grow.GetCharacterCount(), 1);
}

TEST_F(TimelineTest, BreakApart)
{
    kroObj obj;
    kroCharacterKey key;
    key.SetObj(&obj);
    key.m_name = "inst";
    key.ResetCList(new kroCharacter(), 5, true);
    for (int i = 0; i < 5; ++i) key.m_cList[static_cast<size_t>(i)]->m_ratio = static_cast<uint16_t>(i);
    // BreakApart(2) keeps frames 0 and 1 and returns a key, owned by the caller, for frames 2 to
    // 4. Its characters are repointed to it, and the name and object are copied. Splitting at the
    // count (now 2) or beyond it returns nullptr.
    std::unique_ptr<kroCharacterKey> tail(key.BreakApart(2));
    ASSERT_TRUE(tail);
    EXPECT_EQ(key.GetCharacterCount(), 2);
    ASSERT_EQ(tail->GetCharacterCount(), 3);
    EXPECT_EQ(tail->m_cList[0]->m_ratio, 2);
    for (kroCharacter* c : tail->m_cList) EXPECT_EQ(c->m_key, tail.get());
    EXPECT_EQ(tail->m_name, "inst");
    EXPECT_EQ(tail->m_obj, &obj);
    EXPECT_EQ(key.BreakApart(2), nullptr);
    EXPECT_EQ(key.BreakApart(100), nullptr);
}

TEST_F(TimelineTest, ColourEffectKinds)
{
    struct Case {
        const char* name;
        kroCxform c;
        int32_t kind;
        uint32_t tint;
    };
    auto cx = [](float aa, float ra, float ga, float ba, int rb, int gb, int bb, int ab) {
        kroCxform c;
        c.aa = aa, c.ra = ra, c.ga = ga, c.ba = ba, c.rb = rb, c.gb = gb, c.bb = bb, c.ab = ab;
        return c;
    };
    // The tint colour that stays in place when the style is not a tint.
    const uint32_t untouched = 0x80FFFFFF;
    // In the tint case, the expected 0x7F0064C8 holds 0x7F (127) for the half-strength amount,
    // then the bytes 0x00, 0x64 (100) and 0xC8 (200), which equal twice the offsets 0, 50 and 100.
    // An addend on alpha, offsets with unchanged multipliers, and unequal colour multipliers all
    // fall to the advanced kind.
    const Case cases[] = {
        {"identity", kroCxform(), kroCxStyleNone, untouched},
        {"tint", cx(1, 0.5f, 0.5f, 0.5f, 100, 50, 0, 0), kroCxStyleTint, 0x7F0064C8},
        {"alpha", cx(0.5f, 1, 1, 1, 0, 0, 0, 0), kroCxStyleAlpha, untouched},
        {"alpha with an addend", cx(0.5f, 1, 1, 1, 20, 0, 0, 0), kroCxStyleAdvanced, untouched},
        {"offset only: no tint amount", cx(1, 1, 1, 1, 40, 0, 0, 0), kroCxStyleAdvanced, untouched},
        {"unequal multipliers", cx(1, 0.5f, 0.25f, 1, 0, 0, 0, 0), kroCxStyleAdvanced, untouched},
    };
    for (const Case& c : cases) {
        kroCharacterKey key;
        key.SetCxStyle(c.c);
        EXPECT_EQ(key.m_cxStyle, c.kind) << c.name;
        EXPECT_EQ(key.m_tintColor, c.tint) << c.name;
    }
}

TEST_F(TimelineTest, SingleKeyWritesOneInstanceForARange)
{
    kroObj obj;
    obj.m_id = 3;
    Lib();
    kroFrameClip fc(0, 5);
    kroCharacterKey* key = fc.AddCharacter(&obj, At(1), kroCxform(), 0, nullptr);
    oBinStream out;
    // Writing from frame 2 with a count of 3 emits the key's header fields and the count, then the
    // frame-2 character once, since all frames of a single key share it.
    key->WriteToBinStream(out, 2, 3);
    oBinStream expected;
    expected << static_cast<unsigned short>(3) << static_cast<unsigned short>(0) << std::string()
             << static_cast<unsigned short>(0) << false << 0 << 0 << key->m_cxStyle << key->m_tintColor << false
             << 3u;
    key->m_cList[2]->WriteToBinStream(expected);
    EXPECT_EQ(out.ToBytes(), expected.ToBytes());
}

TEST_F(TimelineTest, SpanQueries)
{
    kroFrameClip fresh(0, 1);
    EXPECT_FALSE(fresh.IsNull());

    kroMovieClip clip;
    auto* top = new kroLayer("Layer 9", 3);
    auto* mask = new kroLayer("Mask Layer 4", 3);
    mask->m_bMask = true;
    auto* masked = new kroLayer("Layer 4", 3);
    masked->m_bMasked = true;
    clip.AddLayer(top);
    clip.AddLayer(mask);
    clip.AddLayer(masked);
    // A masked layer resolves to the mask above it and a mask resolves to itself; an unmasked
    // layer or one from outside the clip gets nullptr.
    EXPECT_EQ(clip.GetMaskLayer(masked), mask);
    EXPECT_EQ(clip.GetMaskLayer(mask), mask);
    EXPECT_EQ(clip.GetMaskLayer(top), nullptr);
    kroLayer stranger("x", 1);
    EXPECT_EQ(clip.GetMaskLayer(&stranger), nullptr);

    // Only layers after the first are searched.
    EXPECT_EQ(clip.GetEmptyFrameLabelFC(0), mask->m_frameClips.front().get());
    // Labelling the mask's clip moves the search on to the next layer, and labelling that one too
    // leaves no match.
    mask->m_frameClips.front()->m_label = "here";
    EXPECT_EQ(clip.GetEmptyFrameLabelFC(0), masked->m_frameClips.front().get());
    masked->m_frameClips.front()->m_label = "too";
    EXPECT_EQ(clip.GetEmptyFrameLabelFC(0), nullptr);
    EXPECT_EQ(clip.GetEmptyEventSoundFC(0), mask->m_frameClips.front().get());
    // Frame 1 lies inside a span that starts at 0, and no clip is returned for it.
    EXPECT_EQ(clip.GetEmptyEventSoundFC(1), nullptr);

    // The depth is the number after the layer name; a name with no number gives -1.
    EXPECT_EQ(GetLayerImportDepth(mask), 4);
    kroLayer named((std::string(ext_res_maskLayerName) + " 12").c_str(), 0);
    EXPECT_EQ(GetLayerImportDepth(&named), 12);
    kroLayer plain("Layer", 0);
    EXPECT_EQ(GetLayerImportDepth(&plain), -1);

    // A deeper masked layer goes right under the mask, a shallower one below it.
    EXPECT_TRUE(clip.InsertMaskedLayer(new kroLayer("Layer 2", 1), 4));
    // With the list top, mask, masked, Layer 2 lands at index 3 and Layer 7 later lands at index
    // 2.
    EXPECT_EQ(clip.m_layerList[3]->m_name, "Layer 2");
    auto* deeper = new kroLayer("Layer 7", 1);
    EXPECT_TRUE(clip.InsertMaskedLayer(deeper, 4));
    EXPECT_EQ(clip.m_layerList[2].get(), deeper);
    kroLayer orphan("Layer 1", 1);
    // No mask has depth 99, so the layer on the stack is not taken.
    EXPECT_FALSE(clip.InsertMaskedLayer(&orphan, 99));
}

TEST_F(TimelineTest, InstancesAndShowList)
{
    kroObj a, b;
    kroSprite owner;
    kroMovieClip& clip = *owner.m_pMovieClip;
    auto* upper = new kroLayer("Layer 2", 4);
    auto* lower = new kroLayer("Layer 1", 4);
    clip.AddLayer(upper);
    clip.AddLayer(lower);
    kroCharacterKey* ka = upper->m_frameClips.front()->AddCharacter(&a, At(1), kroCxform(), 0, nullptr);
    kroCharacterKey* kb = lower->m_frameClips.front()->AddCharacter(&b, At(2), kroCxform(), 0, nullptr);
    upper->ConvertToKeyFrame(2);

    std::vector<kroCharacter*> shown;
    // Lower, which was added second, is listed before upper at frame 1.
    clip.GetShowList(shown, 1);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0], kb->m_cList[1]);
    EXPECT_EQ(shown[1], ka->m_cList[1]);

    std::vector<InstanceLocation> found;
    // Converting upper at frame 2 gave object a two keys, so it is found twice, first in the
    // original key.
    EXPECT_TRUE(clip.FindInstance(&a, found));
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].owner, &owner);
    EXPECT_EQ(found[0].layer, upper);
    EXPECT_EQ(found[0].key, ka);
    EXPECT_TRUE(clip.HasInstance(&b));
    kroObj c;
    EXPECT_FALSE(clip.HasInstance(&c));
    EXPECT_EQ(clip.GetMaxTime(), 4);

    clip.m_curLayer = 0;
    // With layer 0 current, time 3 selects upper's second span.
    clip.ChangeCurrentTime(3);
    EXPECT_EQ(clip.m_pCurFrameClip, upper->m_frameClips.back().get());

    // After the first span is removed, the remaining span starts at 0; the removed clip belongs to
    // the caller.
    std::unique_ptr<kroFrameClip> removed(upper->RemoveFrameClip(0));
    EXPECT_EQ(Spans(*upper), (SpanList{{0, 2}}));
}

TEST_F(TimelineTest, CloneCopiesDeeply)
{
    kroObj obj;
    kroSprite sprite(&obj, kroMatrix(2, 2, 0, 0, 50, 60), kroCxform());
    kroMovieClip& clip = *sprite.m_pMovieClip;
    ASSERT_EQ(clip.m_layerList.size(), 1u);
    EXPECT_EQ(clip.m_layerList[0]->m_name, "Layer 1");
    kroCharacterKey* key = clip.m_layerList[0]->m_frameClips.front()->m_keys.front().get();
    // The sprite's key keeps the scale of the given matrix, but its translation is zero.
    EXPECT_EQ(key->m_cList[0]->m_matrix, kroMatrix(2, 2, 0, 0, 0, 0));
    CSWFFilterBlur blur;
    key->m_cList[0]->m_filters.emplace_back(blur.Clone());

    // Clone copies layers, keys and filters, points the copy's movie clip at the copy, and
    // registers the new key with the same object. Destroying the copy unregisters that key again.
    std::unique_ptr<kroObj> copy(sprite.Clone());
    auto* other = dynamic_cast<kroSprite*>(copy.get());
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->m_pMovieClip->m_pOwner, other);
    kroCharacterKey* otherKey = other->m_pMovieClip->m_layerList[0]->m_frameClips.front()->m_keys.front().get();
    EXPECT_NE(otherKey, key);
    EXPECT_EQ(otherKey->m_obj, &obj);
    EXPECT_EQ(otherKey->m_cList[0]->m_filters.size(), 1u);
    EXPECT_EQ(obj.m_characterKeys.size(), 2u);
    copy.reset();
    EXPECT_EQ(obj.m_characterKeys.size(), 1u);
}

TEST_F(TimelineTest, GuidePathPoints)
{
    kroLayer layer("Guide", 1);
    tPoint out[3];
    // With no guide line, no points are produced.
    EXPECT_FALSE(layer.GetTPointList(0, 0, 200, 0, 3, out));
    kroGuidLinePtr line =
        kro_test::GuideLine({{kGuidPointAnchor, 0, 0}, {kGuidPointControl, 100, 0}, {kGuidPointAnchor, 200, 0}});
    layer.m_guideLines.push_back(std::move(line));
    // Sampling three points from (0,0) to (200,0) along the anchor, control, anchor line gives x
    // values of 0, about 100 and 200; sampling in reverse starts at 200.
    ASSERT_TRUE(layer.GetTPointList(0, 0, 200, 0, 3, out));
    EXPECT_EQ(out[0].x, 0);
    EXPECT_NEAR(out[1].x, 100, 1);
    EXPECT_EQ(out[2].x, 200);
    ASSERT_TRUE(layer.GetTPointList(200, 0, 0, 0, 3, out));
    EXPECT_EQ(out[0].x, 200);
    EXPECT_FALSE(layer.GetTPointList(0, 500, 200, 0, 3, out));  // far from the line
    EXPECT_EQ(layer.m_guideLines.front()->count, 3);             // the layer's line is untouched
}

}  // namespace
