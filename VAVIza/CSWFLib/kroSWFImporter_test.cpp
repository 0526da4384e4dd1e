// The importer over small movies made here: progress and cancelling, library
// entry, sprites that place themselves, sound settings, clip actions; and the
// motion-tween helpers.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "KMCommon/common/Subject.h"
#include "Platform/testsupport/SwfBytes.h"
#include "Platform/testsupport/TestSupport.h"
#include "SWFBase/SWFParse/SWFFilter.h"
#include "SWFBase/SWFParse/SWFParse.h"
#include "SWFBase/SWFParse/SWFTag.h"
#include "VAVIza/CSWFLib/kroAction.h"
#include "VAVIza/CSWFLib/kroLibrary.h"
#include "VAVIza/CSWFLib/kroModel_test.h"
#include "VAVIza/CSWFLib/kroMotionTween.h"
#include "VAVIza/CSWFLib/kroMovieClip.h"
#include "VAVIza/CSWFLib/kroSWFImporter.h"
#include "VAVIza/CSWFLib/kroSound.h"
#include "VAVIza/CSWFLib/kroSoundInfo.h"

namespace kro_test {
namespace {

using vex::test::AppendTag;
using vex::test::PutU16;
using vex::test::PutU32;
using B = std::vector<uint8_t>;

// A shape body holding only the character id and a zeroed remainder: enough for the parser to find
// the tag and for the importer to enter one object per shape.
B Shape(uint16_t id)
{
    B b;
    PutU16(b, id);
    b.insert(b.end(), {0x00, 0x00, 0x00, 0x00, 0x00});
    return b;
}

B Place(uint16_t depth, uint16_t id)
{
    B b{0x02};
    PutU16(b, depth);
    PutU16(b, id);
    return b;
}

// A sprite body of one frame: its id, a frame count of 1, the given tags, then a tag of code 0
// that closes the sprite's own tag list before the movie's continues.
B Sprite(uint16_t id, const B& tags)
{
    B b;
    PutU16(b, id);
    PutU16(b, 1);
    b.insert(b.end(), tags.begin(), tags.end());
    AppendTag(b, 0, {});
    return b;
}

// A parsed movie of the given tags (End appended), kept on disk for the parser.
class Movie {
public:
    // Appends the closing tag, wraps the tags in a movie file of the given version, writes it into
    // a scratch directory and parses it from there; tests check Ok() before they walk the tree.
    explicit Movie(B tags, uint8_t version = 10)
    {
        AppendTag(tags, 0, {});
        const B file = vex::test::MovieFile(tags, version, {0x00}, 12 << 8, 1);
        const std::string path = m_dir.file("m.swf");
        FILE* f = std::fopen(path.c_str(), "wb");
        std::fwrite(file.data(), 1, file.size(), f);
        std::fclose(f);
        m_ok = m_parse.ParseFileStructure(path.c_str(), false);
    }
    CSWFParse& Parse() { return m_parse; }
    // Null when the parser's root is not a sprite tag.
    CSWFSpriteTag* Root() { return dynamic_cast<CSWFSpriteTag*>(m_parse.m_pRootTag); }
    bool Ok() const { return m_ok; }

private:
    vex::test::ScratchDir m_dir;
    CSWFParse m_parse;
    bool m_ok = false;
};

// m_usingSymbolName is process-wide, so the fixture saves it before each test and restores it
// after, keeping one test's setting out of the next.
class Importer : public ModelTest {
protected:
    void SetUp() override
    {
        ModelTest::SetUp();
        m_symbol = kroSWFImporter::m_usingSymbolName;
    }
    void TearDown() override
    {
        kroSWFImporter::m_usingSymbolName = m_symbol;
        ModelTest::TearDown();
    }
    bool m_symbol = true;
};

// Collects each progress value the importer publishes; the percentage arrives packed into the
// pointer argument and is unpacked here.
struct Percentages : CObserver {
    std::vector<int> seen;
    void Update(void* data) override { seen.push_back(static_cast<int>(reinterpret_cast<intptr_t>(data))); }
};

// The importer's index of the library answers as a walk of the list would:
// the first object of an id, also after objects were removed and others
// appended between two imports (one importer serves every text of an HTML5
// page), and after an object was renumbered to an id an earlier one has.
TEST(ImporterIndex, AnswersAsTheLibraryWalk)
{
    kroLibrary lib;
    auto add = [&lib](int id) {
        auto* obj = new kroObj();
        obj->m_id = static_cast<uint16_t>(id);
        lib.AddObj(obj, true);
        return obj;
    };
    // The reference answer: the first object in list order with that id, and none for id 0, since
    // FindObjByID never answers for 0.
    auto walk = [&lib](int id) -> kroObj* {
        if (id == 0) return nullptr;
        for (const auto& obj : lib.m_objList)
            if (obj->m_id == id) return obj.get();
        return nullptr;
    };
    // No parser is given: only the library index is exercised, directly and through FindObjByID
    // while m_importing points at the importer.
    kroSWFImporter importer(nullptr, &lib);
    auto expectWalk = [&](const char* step) {
        for (int id = 0; id <= 10; ++id) {
            EXPECT_EQ(importer.LibraryObj(id), walk(id)) << step << " id " << id;
            // FindObjByID answers from the index while an import runs.
            lib.m_importing = &importer;
            EXPECT_EQ(lib.FindObjByID(id), walk(id)) << step << " id " << id;
            lib.m_importing = nullptr;
        }
    };
    // Two objects of id 5 follow: every lookup of 5 must give this first one, not the later
    // duplicate.
    kroObj* first = add(5);
    add(5);
    kroObj* seven = add(7);
    add(0);
    expectWalk("duplicates");
    // The unique_ptr takes back the object RemoveObj hands out; afterwards the index must answer 5
    // with the second object, never with this one.
    std::unique_ptr<kroObj> removed(lib.RemoveObj(first));
    add(9);  // as many objects as before
    expectWalk("removed and appended");
    // The renumbered object now comes after another object of id 5, so the walk still answers 5
    // with that earlier one and the index must agree.
    seven->m_id = 5;  // after an object of that id
    expectWalk("renumbered");
    add(5);
    add(3);
    expectWalk("appended");
    // Clearing the list is a change other than appending, so the index must start again and every
    // id then answers null.
    lib.m_objList.clear();
    expectWalk("emptied");
}

TEST_F(Importer, ReportsProgressFrom40To80AndStopsWhenCancelled)
{
    struct Case {
        int tags;
        bool cancel;
        std::vector<int> expected;
    };
    // The expected percentages step by 40/n from 40 to 80 with fractions dropped: with 3 tags, 40
    // + 40/3 gives 53 and 40 + 80/3 gives 66.
    for (const Case& c : {Case{4, false, {50, 60, 70, 80}}, Case{3, false, {53, 66, 80}}, Case{4, true, {50}}}) {
        // Each case starts from a released keeper, so the library count checked below counts this
        // case's objects only.
        kroDataKeeper::ReleaseInstance();
        B tags;
        for (int i = 0; i < c.tags; ++i) AppendTag(tags, 2, Shape(static_cast<uint16_t>(i + 1)));
        Movie movie(tags);
        ASSERT_TRUE(movie.Ok());
        // The parser's own tags count too: keep only shapes under the root.
        ASSERT_EQ(movie.Root()->m_childList.size(), static_cast<size_t>(c.tags));
        // A cancel flag set before the import stops it after the first tag: one percentage, one
        // object in the library and a false result.
        movie.Parse().m_bCancel = c.cancel;
        CSubject subject;
        Percentages seen;
        subject.Attach(&seen);
        // The importer publishes progress through the subject registered under this name; it is
        // unregistered before the subject goes out of scope.
        CSubjectManager::Instance()->Register("ImportSWF", &subject);
        kroSprite main;
        kroSWFImporter importer(&movie.Parse(), &Lib());
        EXPECT_EQ(importer.ImportSWFMovie(movie.Root(), &main, false), !c.cancel);
        CSubjectManager::Instance()->UnRegister("ImportSWF");
        EXPECT_EQ(seen.seen, c.expected) << c.tags;
        // Whether the import succeeds or is cancelled, no current sprite is left behind.
        EXPECT_EQ(importer.m_pCurSprite, nullptr);
        EXPECT_EQ(Lib().m_objList.size(), c.cancel ? 1u : static_cast<size_t>(c.tags));
    }
}

TEST_F(Importer, NamesObjectsBySymbolOrByTag)
{
    for (bool symbols : {true, false}) {
        kroDataKeeper::ReleaseInstance();
        // Generated names number the objects in entry order; with the option off the parser's
        // display names of the shape tags are kept instead.
        kroSWFImporter::m_usingSymbolName = symbols;
        B tags;
        for (uint16_t id : {1, 2, 3}) AppendTag(tags, 2, Shape(id));
        Movie movie(tags);
        kroSprite main;
        kroSWFImporter importer(&movie.Parse(), &Lib());
        ASSERT_TRUE(importer.ImportSWFMovie(movie.Root(), &main, false));
        std::vector<std::string> names;
        for (const auto& obj : Lib().m_objList) names.push_back(obj->m_name);
        if (symbols)
            EXPECT_EQ(names, (std::vector<std::string>{"Symbol 1", "Symbol 2", "Symbol 3"}));
        else
            EXPECT_EQ(names, (std::vector<std::string>{"shape 1", "shape 2", "shape 3"}));
        // The symbol counter advances for every entered object, whichever naming is used.
        EXPECT_EQ(Lib().m_symbolCounter, 3u);
    }
}

TEST_F(Importer, SpritesPlacingThemselvesGetEmptySpans)
{
    // Sprites 2 and 3 place shape 1; the tree is then changed so that 2
    // places itself and 3 places 2, and 4 places 5 which places 4.
    B tags;
    AppendTag(tags, 2, Shape(1));
    B frame;
    AppendTag(frame, 26, Place(1, 1));
    AppendTag(frame, 1, {});
    for (uint16_t id : {2, 3, 4, 5}) AppendTag(tags, 39, Sprite(id, frame));
    Movie movie(tags);
    ASSERT_TRUE(movie.Ok());
    // Indexed by sprite id: 2 places itself, 3 places 2, 4 places 5 and 5 places 4; entries 0 and
    // 1 are never read.
    const uint16_t placed[] = {0, 0, 2, 2, 5, 4};
    // The ids are rewritten in the parsed tree after parsing, so the parser itself never saw the
    // cycles.
    for (CSWFTag* t : movie.Root()->m_childList)
        if (auto* sprite = dynamic_cast<CSWFSpriteTag*>(t))
            for (CSWFFrame* f : sprite->m_frameList)
                for (CSWFCharacter* c : f->m_displayList) c->m_pVal->m_nID = placed[t->ID()];
    kroSprite main;
    kroSWFImporter importer(&movie.Parse(), &Lib());
    ASSERT_TRUE(importer.ImportSWFMovie(movie.Root(), &main, false));
    for (uint16_t id : {2, 3, 4, 5}) {
        auto* sprite = dynamic_cast<kroSprite*>(Lib().FindObjByID(id));
        ASSERT_NE(sprite, nullptr) << id;
        const kroLayer* layer = sprite->m_pMovieClip->GetLayer("Layer 1");
        ASSERT_NE(layer, nullptr) << id;
        ASSERT_EQ(layer->m_frameClips.size(), 1u);
        // Sprite 2 places itself, and sprite 5 places 4 while 4 is still being built around it;
        // both get a span without keys. Sprite 3 places 2 and sprite 4 places 5, both finished
        // sprites, so their spans keep keys.
        const bool self = id == 2 || id == 5;
        EXPECT_EQ(layer->m_frameClips.front()->m_keys.empty(), self) << id;
    }
}

TEST_F(Importer, DependencyCyclesStopAtTheNestingCap)
{
    B tags;
    AppendTag(tags, 2, Shape(1));
    AppendTag(tags, 2, Shape(2));
    Movie movie(tags);
    CSWFTag* a = movie.Root()->m_childList[0];
    CSWFTag* b = movie.Root()->m_childList[1];
    // Each shape becomes the other's child, so importing dependencies would recurse without end if
    // nothing capped the nesting.
    a->m_childList.push_back(b);
    b->m_childList.push_back(a);
    kroSWFImporter importer(&movie.Parse(), &Lib());
    std::unique_ptr<kroObj> obj(importer.ImportSWFTag(a));
    // The cap stops the recursion without failing the import of the tag that started it.
    EXPECT_NE(obj, nullptr);
    // At most kMaxNesting objects can have been entered while following the cycle.
    EXPECT_LE(Lib().m_objList.size(), static_cast<size_t>(kroSWFImporter::kMaxNesting));
}

TEST_F(Importer, StartSoundSettingsAndEnvelopeEffects)
{
    struct Case {
        B info;
        bool ok;
        uint8_t effect;
        uint16_t loops;
    };
    // An envelope point: a 32-bit position followed by the left and right levels.
    auto point = [](uint32_t at, uint16_t l, uint16_t r) {
        B b;
        PutU32(b, at);
        PutU16(b, l);
        PutU16(b, r);
        return b;
    };
    // Sound info of a flag byte, a point count, then the points themselves.
    auto envelope = [&](std::vector<B> points) {
        B b{0x08, static_cast<uint8_t>(points.size())};
        for (const B& p : points) b.insert(b.end(), p.begin(), p.end());
        return b;
    };
    B sound;
    PutU16(sound, 5);
    sound.push_back(0x32);  // uncompressed, 5.5 kHz, 16-bit, mono
    PutU32(sound, 10);
    sound.insert(sound.end(), 20, 0x11);
    kroDataKeeper::ReleaseInstance();
    // A movie holding only the sound, imported once to learn its length in 44 kHz positions so
    // that envelope points can sit at its very end.
    Movie probe([&] {
        B t;
        AppendTag(t, 14, sound);
        return t;
    }());
    kroSWFImporter first(&probe.Parse(), &Lib());
    std::unique_ptr<kroObj> s(first.ImportSWFTag(probe.Root()->m_childList[0]));
    ASSERT_NE(s, nullptr);
    const uint32_t length = static_cast<kroSound*>(s.get())->GetMaxPos44();
    // The expected effect codes are those the importer derives from each envelope shape; three
    // points of unrelated levels match none and give 0. The last three records end early.
    const Case cases[] = {
        {envelope({point(0, 0, 32768), point(length, 32768, 0)}), true, 4, 0},
        {envelope({point(0, 32768, 0), point(length, 0, 32768)}), true, 3, 0},
        {envelope({point(0, 0, 0), point(7, 32768, 32768)}), true, 5, 0},
        {envelope({point(0, 0, 32768)}), true, 2, 0},
        {envelope({point(0, 1, 2), point(3, 4, 5), point(6, 7, 8)}), true, 0, 0},
        {B{0x04, 3, 0}, true, 0, 3},
        {B{0x04, 3}, false, 0, 0},          // loops cut short
        {B{0x08, 2, 0, 0, 0, 0}, false, 0, 0},  // envelope cut short
        {B{0x01, 0, 0}, false, 0, 0},         // in point cut short
    };
    for (const Case& c : cases) {
        kroDataKeeper::ReleaseInstance();
        B tags;
        AppendTag(tags, 14, sound);
        B start;
        // The StartSound body: the id 5 of the sound defined above, then the info under test.
        PutU16(start, 5);
        start.insert(start.end(), c.info.begin(), c.info.end());
        AppendTag(tags, 15, start);
        AppendTag(tags, 1, {});
        Movie movie(tags);
        kroSprite main;
        kroSWFImporter importer(&movie.Parse(), &Lib());
        ASSERT_TRUE(importer.ImportSWFMovie(movie.Root(), &main, false));
        // Start sounds land on this layer; a record that cannot be read still leaves an instance,
        // but its type is then not an event sound.
        const kroLayer* layer = main.m_pMovieClip->GetLayer("Event Sound Layer");
        ASSERT_NE(layer, nullptr);
        const kroSoundInstance* instance = layer->m_frameClips.front()->m_sound.get();
        EXPECT_EQ(instance->m_soundType == kroSoundInstance::soundEvent, c.ok);
        if (!c.ok) continue;
        EXPECT_EQ(instance->m_soundInfo.m_effect, c.effect);
        EXPECT_EQ(instance->m_soundInfo.m_loopCount, c.loops);
        // A loop count of 0 means the info carried no loops.
        EXPECT_EQ(instance->m_hasLoops, c.loops != 0);
    }
}

TEST_F(Importer, ClipActionRecordsOfBothFlagWidths)
{
    struct Case {
        int version;
        B bytes;
        std::vector<uint32_t> sizes;
        std::vector<uint8_t> keys;
    };
    const Case cases[] = {
        // v5: reserved, all flags (u16), then key press (0x20000 cannot be in
        // 16 bits) is absent: one load record of 2 bytes, then the end.
        {5, {0, 0, 0x01, 0, 0x01, 0, 2, 0, 0, 0, 0x07, 0x00, 0, 0}, {2}, {0}},
        // v6: a key-press record of size 3 (key code 0x41 and two bytes).
        {6, {0, 0, 0, 0, 2, 0, 0, 0, 2, 0, 3, 0, 0, 0, 0x41, 0x07, 0x00, 0, 0, 0, 0}, {2}, {0x41}},
        // v6: a key-press record of size 0 ends the list.
        {6, {0, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0, 0, 0}, {}, {}},
        // v6: a record longer than what is left ends the list.
        {6, {0, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 9, 0, 0, 0, 0x07}, {}, {}},
        // Too short for the header.
        {6, {0, 0, 0}, {}, {}},
    };
    for (const Case& c : cases) {
        CSWFParse parse;
        // Only the version is set on a bare parse: it decides whether the event flags are read as
        // 16 or 32 bits.
        parse.m_nSWFVersion = c.version;
        kroSWFImporter importer(&parse, &Lib());
        std::list<BinActionSeg> blocks;
        // Size and key code are collected per block, so each record the parser accepted shows in
        // both lists.
        importer.ImportClipAction(c.bytes.data(), static_cast<uint32_t>(c.bytes.size()), blocks);
        std::vector<uint32_t> sizes;
        std::vector<uint8_t> keys;
        for (const BinActionSeg& b : blocks) {
            sizes.push_back(b.Size());
            keys.push_back(b.keyCode);
        }
        EXPECT_EQ(sizes, c.sizes) << c.version;
        EXPECT_EQ(keys, c.keys) << c.version;
    }
}

TEST(MotionTween, EasedSamples)
{
    struct Case {
        int ease;
        std::vector<float> expected;
    };
    // Samples at t = 0, 1/4, 1/2 and 3/4 from 0 to 100. Ease 0 is linear. Ease 100 gives 100·(1 −
    // (1 − t)²), e.g. 43.75 at t = 1/4. Ease −100 gives 100·t², e.g. 56.25 at t = 3/4.
    for (const Case& c : {Case{0, {0, 25, 50, 75}}, Case{100, {0, 43.75f, 75, 93.75f}},
                          Case{-100, {0, 6.25f, 25, 56.25f}}}) {
        std::vector<float> out(4);
        CalcConstAccMotionPoints(0, 100, 4, c.ease, out.data());
        EXPECT_EQ(out, c.expected) << c.ease;
    }
}

TEST(MotionTween, FilterChangesAlikeOrNot)
{
    auto blur = [](uint32_t x) {
        auto* f = new CSWFFilterBlur();
        f->m_blurX = x;
        return f;
    };
    // Blur growing by a constant step: the change of the changes is nothing.
    std::unique_ptr<CSWFFilter> a(blur(0x10000)), b(blur(0x20000)), c(blur(0x30000)), d(blur(0x50000));
    std::vector<CSWFFilter*> d1, d2, d3;
    ASSERT_TRUE(CompareFilterList({a.get()}, {b.get()}, d1));
    ASSERT_TRUE(CompareFilterList({b.get()}, {c.get()}, d2));
    ASSERT_TRUE(CompareFilterList({c.get()}, {d.get()}, d3));
    // Two equal changes pass the check; a change of 1 followed by one of 2 does not.
    EXPECT_TRUE(JudgeFilterListError(d1, d2));
    EXPECT_FALSE(JudgeFilterListError(d2, d3));
    std::vector<CSWFFilter*> none;
    // A list cannot be compared with one of a different length.
    EXPECT_FALSE(CompareFilterList({a.get()}, {}, none));
    // The change lists hold filters built by the comparisons; they are freed here.
    FreeFilterList(d1);
    FreeFilterList(d2);
    FreeFilterList(d3);
    EXPECT_EQ(_colorErr(0x01FF0203), 5);
}

TEST_F(Importer, TweenConstructionNeedsTheSameObjectNext)
{
    kroObj one, two;
    kroLayer layer("Layer 1", 0);
    // Clip a covers frames 0 to 3 and b starts at frame 4, the frame where a tween from a has to
    // end.
    auto* a = layer.InsertFrameClip(new kroFrameClip(0, 4), 0, false);
    auto* b = layer.InsertFrameClip(new kroFrameClip(4, 1), 4, false);
    a->AddCharacter(&one, kroMatrix(), kroCxform(), 0, nullptr);
    kroMatrix end;
    end.m_x = 400;
    b->AddCharacter(&two, end, kroCxform(), 0, nullptr);
    // The two clips show different objects, so no tween is built.
    a->CreateMotionTween();
    EXPECT_EQ(a->m_flags & 0x302u, 0x200u);
    // Once b shows the same object and a is marked tweenable, the tween can be built.
    b->m_keys.front()->SetObj(&one);
    a->m_flags |= kroFrameTweenable;
    a->CreateMotionTween();
    EXPECT_EQ(a->m_flags & 0x302u, 0x202u);
    const kroCharacterKey* key = a->m_keys.front().get();
    ASSERT_EQ(key->GetCharacterCount(), 4);
    // Four frames move from x 0 toward the end key's 400 in steps of 100; the end position itself
    // is left to b.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(key->GetCharacter(i)->m_matrix.m_x, 100 * i) << i;
    a->m_keys.clear();
    b->m_keys.clear();
}

TEST(MotionTween, StraightGuideThroughPoints)
{
    const tPoint points[] = {{0, 0}, {100, 0}, {100, 100}};
    kroGuidLinePtr guide(new tGuidLine);
    tGuidLineCreate(*guide);
    tGuidLineFixStraight(points, 3, guide.get());
    std::vector<std::array<int, 3>> seen;
    // The guide list is circular with a sentinel head; the walk goes once around and stops back at
    // it.
    for (const tGuidPoint* p = guide->head->next; p != guide->head; p = p->next) seen.push_back({p->type, p->x, p->y});
    const std::vector<std::array<int, 3>> expected{{3, 0, 0}, {4, 100, 0}, {3, 100, 0}, {4, 100, 100}, {3, 100, 100}};
    EXPECT_EQ(seen, expected);
}

}  // namespace
}  // namespace kro_test
