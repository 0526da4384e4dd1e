/*
 * Exercises the library through its public members and the per-thread data keeper: name counters,
 * serial numbers and lookups, the dependency sort and moves across use cycles, merging, and the
 * stream form of the library and of guide lines. Sprites that place other objects build the use
 * graphs.
 */
#include "VAVIza/CSWFLib/kroLibrary.h"

#include <cstdlib>
#include <set>
#include <thread>

#include "VAVIza/CSWFLib/kroModel_test.h"
#include "VAVIza/CSWFLib/kroMovieClip.h"
#include "VAVIza/CSWFLib/kroObj.h"
#include "VAVIza/CSWFLib/kroResNames.h"

namespace {

using kro_test::ModelTest;

class LibraryTest : public ModelTest {
protected:
    // A sprite placing `placed` in its one frame.
    static kroSprite* Placing(kroObj* placed) { return new kroSprite(placed, kroMatrix(), kroCxform()); }
    // Adds placed to the first frame clip of the sprite's first layer, so that layer and clip must
    // already exist.
    static void Place(kroSprite* in, kroObj* placed)
    {
        in->m_pMovieClip->m_layerList.front()->m_frameClips.front()->AddCharacter(placed, kroMatrix(), kroCxform(), 0,
                                                                                  nullptr);
    }
};

TEST_F(LibraryTest, SymbolNames)
{
    kroLibrary lib;
    std::string a, b;
    // With consume false the name is only previewed: both calls give "Symbol 1" and the counter
    // stays, so the first consuming call below still gets it.
    lib.GenerateNextSymbolName(a, false);
    lib.GenerateNextSymbolName(b, false);
    EXPECT_EQ(a, "Symbol 1");
    EXPECT_EQ(a, b);
    lib.GenerateNextSymbolName(a, true);
    lib.GenerateNextSymbolName(b, true);
    EXPECT_EQ(a, "Symbol 1");
    EXPECT_EQ(b, "Symbol 2");
    // The effect counter is apart from the symbol counter, so it also starts at 1.
    lib.GenerateNextEffectName(a);
    EXPECT_EQ(a, "Effect 1");
}

TEST_F(LibraryTest, AddObjAndLookups)
{
    kroLibrary lib;
    auto* kept = new kroObj();
    kept->m_uniId.libId = 77;
    // Without assignId the object keeps the serial it came with.
    lib.AddObj(kept, false);
    EXPECT_EQ(kept->m_uniId.libId, 77u);
    auto* numbered = new kroObj();
    numbered->m_id = 5;
    int tag = 0;
    numbered->m_pUserData = &tag;
    // The first assigned serial is 1: the counter starts at 0 and the AddObj above took none.
    lib.AddObj(numbered, true);
    EXPECT_EQ(numbered->m_uniId.libId, 1u);

    // An object with id 0 exists, so a null answer below shows that id 0 is never looked up.
    kept->m_id = 0;
    EXPECT_EQ(lib.FindObjByID(0), nullptr);  // even though an object has id 0
    EXPECT_EQ(lib.FindObjByID(5), numbered);
    EXPECT_EQ(lib.FindObjByID(6), nullptr);
    EXPECT_EQ(lib.FindObjByPtr(&tag), numbered);
    kroObj probe;
    // FindObj and RemoveObj match by UniId, so a separate probe with the same UniId finds the
    // stored object.
    probe.m_uniId = numbered->m_uniId;
    EXPECT_EQ(lib.FindObj(&probe), numbered);
    std::unique_ptr<kroObj> removed(lib.RemoveObj(&probe));
    EXPECT_EQ(removed.get(), numbered);
    EXPECT_EQ(lib.m_objList.size(), 1u);
}

TEST_F(LibraryTest, SortPutsUsedObjectsFirst)
{
    kroLibrary lib;
    auto* shape = new kroSprite();
    auto* user = Placing(shape);
    lib.AddObj(user, true);
    // The user was added first, so the sort must move shape ahead of it and renumber in list
    // order.
    lib.AddObj(shape, true);
    lib.SortObjList();
    ASSERT_EQ(lib.m_objList.size(), 2u);
    EXPECT_EQ(lib.m_objList.front().get(), shape);
    EXPECT_EQ(shape->m_id, 1);
    EXPECT_EQ(user->m_id, 2);

    // A chain placed in reverse: c uses b uses a.
    kroLibrary chain;
    auto* a = new kroSprite();
    auto* b = Placing(a);
    auto* c = Placing(b);
    chain.AddObj(c, true);
    chain.AddObj(b, true);
    chain.AddObj(a, true);
    chain.SortObjList();
    std::vector<kroObj*> order;
    for (auto& o : chain.m_objList) order.push_back(o.get());
    EXPECT_EQ(order, (std::vector<kroObj*>{a, b, c}));
}

TEST_F(LibraryTest, CyclesEnd)
{
    kroLibrary lib;
    auto* a = new kroSprite();
    auto* b = Placing(a);
    // a gets a layer and places b while b already places a, closing a two-member use cycle.
    a->m_pMovieClip->AddLayer(new kroLayer("Layer 1", 1));
    Place(a, b);
    lib.AddObj(a, true);
    lib.AddObj(b, true);

    std::list<kroObj*> used;
    a->GetUsedObjs(used);
    EXPECT_EQ(used, std::list<kroObj*>{b});

    // The sort ends despite the cycle; the order of the two is open, but the ids are still 1 and
    // 2.
    lib.SortObjList();
    EXPECT_EQ(lib.m_objList.size(), 2u);
    std::set<int> ids;
    for (auto& o : lib.m_objList) ids.insert(o->m_id);
    EXPECT_EQ(ids, (std::set<int>{1, 2}));

    kroLibrary dest;
    // Moving a takes b as a used object and stops on coming back to a, which empties lib.
    lib.MoveObj(&dest, a);
    EXPECT_TRUE(lib.m_objList.empty());
    EXPECT_EQ(dest.m_objList.size(), 2u);
}

TEST_F(LibraryTest, MoveObjTakesWhatTheSpriteUses)
{
    kroLibrary lib, dest;
    // Objects moved into dest get serials from 11 on.
    dest.m_libIdCounter = 10;
    auto* leaf = new kroSprite();
    auto* sprite = Placing(leaf);
    auto* stays = new kroObj();
    lib.AddObj(stays, true);
    lib.AddObj(leaf, true);
    lib.AddObj(sprite, true);
    // The sprite moves first, then what it uses, so it heads dest with 11 and leaf gets 12; stays
    // is unused and remains.
    lib.MoveObj(&dest, sprite);
    ASSERT_EQ(dest.m_objList.size(), 2u);
    EXPECT_EQ(dest.m_objList.front().get(), sprite);
    EXPECT_EQ(sprite->m_uniId.libId, 11u);
    EXPECT_EQ(leaf->m_uniId.libId, 12u);
    ASSERT_EQ(lib.m_objList.size(), 1u);
    EXPECT_EQ(lib.m_objList.front().get(), stays);

    // An object not in the list stays where it is.
    kroSprite outside;
    lib.MoveObj(&dest, &outside);
    EXPECT_EQ(dest.m_objList.size(), 2u);
}

TEST_F(LibraryTest, MergeMovesOwnership)
{
    kroLibrary lib, other;
    lib.AddObj(new kroObj(), true);
    other.AddObj(new kroObj(), true);
    other.AddObj(new kroObj(), true);
    other.m_symbolCounter = 9;
    // other's two objects get this library's serials 2 and 3 after lib's own 1, and the symbol
    // counter ends at other's 9.
    lib.MergeLib(other);
    EXPECT_EQ(lib.m_objList.size(), 3u);
    EXPECT_TRUE(other.m_objList.empty());
    EXPECT_EQ(lib.m_symbolCounter, 9u);
    EXPECT_EQ(lib.m_objList.back()->m_uniId.libId, 3u);
}

TEST_F(LibraryTest, EmptyLibraryStreamIsFourWords)
{
    kroLibrary lib;
    lib.m_symbolCounter = 1;
    lib.m_effectCounter = 2;
    lib.m_libIdCounter = 3;
    oBinStream out;
    lib.WriteToBinStream(out);
    // Four little-endian 32-bit words: the three counters as set, then an object count of 0.
    EXPECT_EQ(out.ToBytes(), (std::vector<uint8_t>{1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0}));
}

TEST_F(LibraryTest, UnknownTypeCodeFailsButKeepsWhatWasRead)
{
    kroLibrary lib;
    lib.AddObj(new kroSprite(), true);
    oBinStream out;
    lib.WriteToBinStream(out);
    std::vector<uint8_t> bytes = out.ToBytes();
    // Byte 12 is the low byte of the object count.
    bytes[12] = 3;  // three objects claimed
    bytes.push_back(0x99);
    bytes.push_back(0x09);  // type 0x999
    // Padding, so that the stream is not short at the bad code and the failure comes from the type
    // code.
    bytes.insert(bytes.end(), 40, 0);
    kroLibrary back;
    iBinStream in;
    in.ReadFromMemory(bytes.size(), bytes.data());
    EXPECT_FALSE(back.ReadFromBinStream(in));
    EXPECT_EQ(back.m_objList.size(), 1u);
}

TEST_F(LibraryTest, ReaderCallsSlots)
{
    kroLibrary lib;
    lib.AddObj(new kroSprite(), true);
    lib.AddObj(new kroSprite(), true);
    oBinStream out;
    lib.WriteToBinStream(out);
    // Static, because only captureless lambdas convert to the plain function-pointer slots.
    static int shapes, reads;
    shapes = reads = 0;
    kroLibrary back;
    back.m_pfnCreateShape = [](CSWFParse* parse, kroObj*) { shapes += parse == nullptr; };
    back.m_pfnObjRead = [](kroObj*) { ++reads; };
    iBinStream in;
    kro_test::Load(in, out);
    EXPECT_TRUE(back.ReadFromBinStream(in));
    EXPECT_EQ(shapes, 2);
    EXPECT_EQ(reads, 2);
    // The written counter is 2 after two serials; the read restores it, then gives each of the two
    // objects a new serial: 2 + 2 = 4.
    EXPECT_EQ(back.m_libIdCounter, 4u);  // counters read, then one serial per object
}

TEST_F(LibraryTest, DocumentVersions)
{
    kroDataKeeper* keeper = kroDataKeeper::Instance();
    // 0 for the current version (2.4 here), 1 for an older one, -1 for a newer one.
    EXPECT_EQ(keeper->CheckDocVersion(2, 4), 0);
    EXPECT_EQ(keeper->CheckDocVersion(2, 2), 1);
    EXPECT_EQ(keeper->CheckDocVersion(3, 0), -1);
    kroDocVersionScope old({1, 62});
    EXPECT_EQ(keeper->CheckDocVersion(1, 62), 0);
    EXPECT_EQ(keeper->CheckDocVersion(1, 61), 1);
    EXPECT_EQ(keeper->CheckDocVersion(2, 0), -1);
}

TEST_F(LibraryTest, KeeperIsPerThread)
{
    kroLibrary* mine = kroDataKeeper::Instance()->GetLibrary();
    kroLibrary* theirs = nullptr;
    // A new thread gets its own keeper and library, and it releases that keeper under a conversion
    // guard before it ends.
    std::thread([&theirs] {
        theirs = kroDataKeeper::Instance()->GetLibrary();
        kroConversionGuard guard;
        kroDataKeeper::ReleaseInstance();
    }).join();
    EXPECT_NE(mine, theirs);
    EXPECT_EQ(kroDataKeeper::Instance()->GetLibrary(), mine);
    kroConversionGuard outer;
    kroConversionGuard inner;  // recursive
}

TEST_F(LibraryTest, ObjectsGetSerialsThroughTheKeeper)
{
    auto* obj = new kroObj();
    // AddObj with assignId, UpdateUniId and UpdateLibId each take the next serial from the
    // keeper's library: 1, 2, then 3.
    Lib().AddObj(obj, true);
    EXPECT_EQ(obj->m_uniId.libId, 1u);
    obj->UpdateUniId();
    EXPECT_EQ(obj->m_uniId.libId, 2u);
    obj->UpdateLibId();
    EXPECT_EQ(obj->m_uniId.libId, 3u);
}

TEST_F(LibraryTest, GuideLinesRoundTripAndRefuseLyingCounts)
{
    const std::array<int, 3> pts[] = {{kGuidPointAnchor, 0, 0}, {kGuidPointControl, 50, 80}, {kGuidPointAnchor, 100, 0}};
    kroGuidLinePtr line = kro_test::GuideLine({pts[0], pts[1], pts[2]});
    oBinStream out;
    kroGuidLineSerializer::WriteToBinStream(line.get(), out);
    // A 4-byte count plus 12 bytes (type, x, y) per point: 4 + 36 = 40.
    EXPECT_EQ(out.Size(), 4u + 3 * 12);
    iBinStream in;
    kro_test::Load(in, out);
    kroGuidLinePtr back(kroGuidLineSerializer::ReadFromBinStream(in));
    ASSERT_TRUE(back);
    ASSERT_EQ(back->count, 3);
    // The points are read from head->next on, in stream order.
    const tGuidPoint* p = back->head->next;
    for (const auto& e : pts) {
        EXPECT_EQ(p->type, e[0]);
        EXPECT_EQ(p->x, e[1]);
        EXPECT_EQ(p->y, e[2]);
        p = p->next;
    }

    // The count in front claims more points than the bytes after it can hold; the reader answers
    // null and leaves the stream failed.
    const std::vector<uint8_t> lying{0xFF, 0xFF, 0xFF, 0x0F, 3, 0, 0, 0};
    iBinStream bad;
    bad.ReadFromMemory(lying.size(), lying.data());
    EXPECT_EQ(kroGuidLineSerializer::ReadFromBinStream(bad), nullptr);
    EXPECT_TRUE(bad.Failed());
}

}  // namespace
