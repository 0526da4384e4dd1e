#include "KroData/kroCharacter.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "KroData/kroData_test.h"

namespace {

using namespace kro_test;

std::vector<int> Order(const kroCharacterList& list)
{
    std::vector<int> out;
    // Follows next links from begin() to end(), collecting each tag.
    for (auto it = list.begin(); it != list.end(); it++) out.push_back(it->m_originPos.x);
    return out;
}

std::vector<int> ReverseOrder(const kroCharacterList& list)
{
    std::vector<int> out;
    // Follows prev links from the last item to the head sentinel, so prev links are checked
    // against the forward order.
    for (auto it = list.rbegin(); it != list.rend(); it--) out.push_back(it->m_originPos.x);
    return out;
}

// Only the origin x is set, as a tag; the component stays null.
kroCharacter Tagged(int n)
{
    kroCharacter c;
    c.m_originPos = CPoint(n, 0);
    return c;
}

TEST(KroComponent, IdentitiesCountUpFromOne)
{
    // Peeking does not consume a value; the counter starts at 1, and earlier constructions only
    // raise it.
    EXPECT_GE(kroComponent::PeekIdentityCounter(), 1u);
    TestLeaf a, b;
    // Each constructor takes one value n for both halves, so consecutive components differ by one
    // in each half.
    EXPECT_EQ(a.m_id.HId, a.m_id.LId);
    EXPECT_EQ(b.m_id, (UniId{a.m_id.HId + 1, a.m_id.LId + 1}));
    EXPECT_NE(a.m_id, (UniId{0, 0}));  // {0, id} stays free for imported images
    EXPECT_TRUE(a.m_name.empty());
    EXPECT_EQ(a.m_parent, nullptr);
    EXPECT_EQ(a.m_tagID, 0);
}

TEST(KroComponent, HasComponentAtAnyDepth)
{
    TestLeaf leaf, other;
    TestBox inner, outer;
    // Leaf is two levels down: outer places inner and inner places leaf, found through the box's
    // recursive GetUsedComponents.
    inner.m_list.push_back(kroCharacter(kroMatrix(), kroCxform(), &leaf));
    outer.m_list.push_back(kroCharacter(kroMatrix(), kroCxform(), &inner));
    EXPECT_TRUE(leaf.HasComponent(&leaf));
    EXPECT_TRUE(outer.HasComponent(&outer));
    EXPECT_TRUE(outer.HasComponent(&inner));
    EXPECT_TRUE(outer.HasComponent(&leaf));
    EXPECT_FALSE(outer.HasComponent(&other));
    EXPECT_FALSE(inner.HasComponent(&outer));
    // Null is never contained, although every component contains itself.
    EXPECT_FALSE(leaf.HasComponent(nullptr));
}

TEST(KroComponent, HeaderRoundTrip)
{
    TestLeaf leaf(CRect(1, 2, 3, 4));
    leaf.m_name = "shape 1";
    oBinStream out;
    leaf.WriteToBinStream(out);
    // The written map is what lets a box skip a component that was already written.
    EXPECT_TRUE(out.IsWritten(leaf.m_id));
    const std::vector<uint8_t> bytes = out.ToBytes();
    // u16 type code, identity, name.
    ASSERT_GE(bytes.size(), 21u);
    // Only the two type-code bytes are compared; the rest of the header is checked by reading it
    // back.
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 2), Bytes({0x07, 0x03}));
    iBinStream in;
    Load(in, bytes);
    auto read = ReadRecords(in);
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0]->m_id, leaf.m_id);
    EXPECT_EQ(read[0]->m_name, "shape 1");
    EXPECT_EQ(read[0]->GetBoundsRect(), CRect(1, 2, 3, 4));
}

TEST(KroCharacter, OriginModes)
{
    TestLeaf leaf(CRect(0, 0, 100, 40));
    kroCharacter c(kroMatrix(1, 1, 0, 0, 100, 50), kroCxform(), &leaf);
    EXPECT_EQ(c.m_originFlag, kOriginCenter);
    EXPECT_EQ(c.m_originPos, CPoint(50, 20));  // the component's own centre
    // The matrix shifts by (100, 50) without scaling, so bounds 0,0,100,40 become 100,50,200,90.
    EXPECT_EQ(c.GetBoundsRect(), CRect(100, 50, 200, 90));
    struct Case {
        OriginPosFlag mode;
        CPoint at;
    } cases[] = {{kOriginCenter, {150, 70}},     {kOriginTopLeft, {100, 50}},  {kOriginTop, {150, 50}},
                 {kOriginTopRight, {200, 50}},   {kOriginLeft, {100, 70}},     {kOriginRight, {200, 70}},
                 {kOriginBottomLeft, {100, 90}}, {kOriginBottom, {150, 90}}, {kOriginBottomRight, {200, 90}}};
    // Both directions per mode: the getter derives the anchor from the flag alone, and the setter
    // ignores the passed point and stores the same anchor.
    for (const Case& k : cases) {
        c.m_originFlag = k.mode;
        EXPECT_EQ(c.GetOriginPosition(), k.at) << k.mode;
        c.SetOriginPosition(CPoint(), k.mode);
        EXPECT_EQ(c.m_originPos, k.at) << k.mode;
    }
    c.m_originFlag = kOriginFree;
    c.m_originPos = CPoint(10, 0);
    EXPECT_EQ(c.GetOriginPosition(), CPoint(110, 50));
    // Setting the component again returns to centre mode, whose anchor is the transformed centre
    // (150, 70).
    c.SetComponent(&leaf);
    EXPECT_EQ(c.m_originFlag, kOriginCenter);
    EXPECT_EQ(c.GetOriginPosition(), CPoint(150, 70));
    // Mode 12 is outside the enum; the getter falls back to the centre and rewrites both flag and
    // stored origin.
    c.m_originFlag = static_cast<OriginPosFlag>(12);
    EXPECT_EQ(c.GetOriginPosition(), CPoint(150, 70));
    EXPECT_EQ(c.m_originFlag, kOriginCenter);
    EXPECT_EQ(c.m_originPos, CPoint(150, 70));
    c.SetOriginPosition(CPoint(3, 4), kOriginFree);
    EXPECT_EQ(c.m_originPos, CPoint(3, 4));
}

TEST(KroCharacter, HitsThroughTheInverseMatrix)
{
    TestLeaf leaf(CRect(0, 0, 10, 10));
    kroCharacter c(kroMatrix(2, 2, 0, 0, 100, 0), kroCxform(), &leaf);
    // (110, 10) maps back to (5, 5), inside the bounds; (5, 5) maps outside them.
    EXPECT_TRUE(c.PtOnIt(CPoint(110, 10)));
    EXPECT_FALSE(c.PtOnIt(CPoint(5, 5)));
    // A placement under scale 0 cannot be inverted: no crash, the identity.
    kroCharacter flat(kroMatrix(0, 0, 0, 0, 0, 0), kroCxform(), &leaf);
    EXPECT_TRUE(flat.PtOnIt(CPoint(5, 5)));
    // Without a component every hit fails and the bounds are empty.
    EXPECT_FALSE(kroCharacter().PtOnIt(CPoint(5, 5)));
    EXPECT_EQ(kroCharacter().GetBoundsRect(), CRect());
}

TEST(KroCharacter, CopyCloneAndAssign)
{
    TestLeaf leaf(CRect(0, 0, 10, 10));
    kroCharacter c(kroMatrix(1, 1, 0, 0, 5, 5), kroCxform(), &leaf);
    c.m_bSelected = c.m_bDeleted = true;
    c.m_originFlag = kOriginFree;
    c.m_originPos = CPoint(7, 8);
    // Clone goes through Copy, so the clone loses flags and mode but keeps the origin point and
    // compares equal.
    std::unique_ptr<kroCharacter> clone(dynamic_cast<kroCharacter*>(c.Clone()));
    EXPECT_FALSE(clone->m_bSelected);
    EXPECT_FALSE(clone->m_bDeleted);
    EXPECT_EQ(clone->m_originFlag, kOriginCenter);
    EXPECT_EQ(clone->m_originPos, CPoint(7, 8));
    EXPECT_TRUE(*clone == c);
    kroCharacter assigned;
    // Default assignment copies every member, so unlike Clone it carries flags and mode.
    assigned = c;
    EXPECT_TRUE(assigned.m_bSelected && assigned.m_bDeleted);
    EXPECT_EQ(assigned.m_originFlag, kOriginFree);
    kroColor notACharacter;
    // Rejected sources return 0 and leave the target unchanged.
    EXPECT_EQ(assigned.Copy(&notACharacter), 0);
    EXPECT_EQ(assigned.Copy(nullptr), 0);
    EXPECT_TRUE(assigned.m_bSelected);
    EXPECT_FALSE(c == kroCharacter());
}

TEST(KroCharacter, BodyRoundTrip)
{
    TestLeaf leaf(CRect(0, 0, 10, 10));
    kroCxform cx;
    cx.greenMul = 0.5f;
    kroCharacter c(kroMatrix(1, 1, 0, 0, 5, -5), cx, &leaf);
    c.m_originPos = CPoint(-3, 9);
    c.m_bSelected = true;
    struct Case {
        const char* what;
        bool knownComponent;
        kroCharacter placed;
    } cases[] = {{"resolved", true, c}, {"unresolved", false, c}, {"empty", true, kroCharacter()}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        oBinStream out;
        kroCharacter placed = k.placed;
        placed.WriteToBinStream(out);
        // The identity makes up the 8-byte difference between a placement with a component and one
        // without.
        EXPECT_EQ(out.Size(), placed.m_component ? 73u : 65u);
        iBinStream in;
        in.ReadFromBinStream(out);
        if (k.knownComponent) in.SetRead(leaf.m_id, &leaf);
        in.EndRecord();
        kroCharacter read;
        // Preset to show that reading clears the flag.
        read.m_bDeleted = true;
        read.ReadFromBinStream(in);
        // Ending exactly here shows that the unresolved case still consumed the identity.
        ASSERT_TRUE(in.Good() && in.AtEnd()) << in.ErrorText();
        EXPECT_EQ(read.m_component, k.knownComponent ? placed.m_component : nullptr);
        EXPECT_EQ(read.m_matrix, placed.m_matrix);
        EXPECT_EQ(read.m_cxform, placed.m_cxform);
        EXPECT_EQ(read.m_originPos, placed.m_originPos);
        EXPECT_FALSE(read.m_bSelected || read.m_bDeleted);
    }
    // A has-component byte other than 1 carries no identity.
    iBinStream odd;
    std::vector<uint8_t> bytes = Written([](oBinStream& o) { kroCharacter().WriteToBinStream(o); });
    // Byte 0 is the has-component flag; 2 counts as absent and no identity is consumed, so the
    // stream still ends cleanly.
    bytes[0] = 2;
    Load(odd, bytes);
    kroCharacter read;
    read.ReadFromBinStream(odd);
    EXPECT_TRUE(odd.Good() && odd.AtEnd());
    EXPECT_EQ(read.m_component, nullptr);
}

TEST(KroCharacterList, EmptyList)
{
    kroCharacterList list;
    EXPECT_EQ(list.size(), 0);
    EXPECT_EQ(list.at(0), nullptr);
    EXPECT_EQ(list.at(list.size()), nullptr);
    EXPECT_EQ(list.front(), nullptr);
    EXPECT_EQ(list.back(), nullptr);
    EXPECT_TRUE(list.begin() == list.end());
    // On an empty list begin() is end(), so zero steps reach end() and one more falls off the
    // sentinel to null.
    EXPECT_TRUE(list.get_it(0L) == list.end());
    EXPECT_TRUE(list.get_it(1L).IsNull());
    list.pop_front();
    list.pop_back();
    // Erasing sentinels or a null iterator must leave the list intact.
    list.erase(list.end());
    list.erase(list.rend());
    list.erase(kroCharacterList_Item_It());
    EXPECT_EQ(list.size(), 0);
}

TEST(KroCharacterList, PositionsAndIterators)
{
    kroCharacterList list;
    list.push_back(Tagged(2));
    list.push_front(Tagged(1));
    list.push_back(Tagged(4));
    // Position 2 links before tag 4, after tag 2; 99 is past the size and appends.
    list.insert(2, Tagged(3));
    list.insert(99, Tagged(5));
    EXPECT_EQ(Order(list), (std::vector<int>{1, 2, 3, 4, 5}));
    // The returned iterator points at the new first item.
    auto it = list.insert(list.begin(), Tagged(0));
    EXPECT_EQ(list.size(), 6);
    EXPECT_EQ(Order(list), (std::vector<int>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(ReverseOrder(list), (std::vector<int>{5, 4, 3, 2, 1, 0}));
    EXPECT_EQ(it->m_originPos.x, 0);
    EXPECT_EQ(list.at(-3)->m_originPos.x, 0);
    EXPECT_EQ(list.at(5)->m_originPos.x, 5);
    EXPECT_EQ(list.at(6), nullptr);
    EXPECT_TRUE(list.get_it(6L) == list.end());
    EXPECT_TRUE(list.get_it(7L).IsNull());
    // Lookup by address and lookup by position reach the same item.
    EXPECT_TRUE(list.get_it(list.at(3)) == list.get_it(3L));
    kroCharacter stranger;
    EXPECT_TRUE(list.get_it(&stranger) == list.end());

    auto walk = list.begin();
    walk += 3;
    EXPECT_EQ(walk->m_originPos.x, 3);
    // Subtracting -2 moves forward from 3 to 5; adding -5 moves back to 0.
    walk -= -2;
    EXPECT_EQ(walk->m_originPos.x, 5);
    walk += -5;
    EXPECT_EQ(walk->m_originPos.x, 0);
    // One step back from the first item is the head sentinel, rend(); one more is null, and null
    // stays null in both directions.
    walk -= 1;
    EXPECT_TRUE(walk == list.rend());
    walk--;
    EXPECT_TRUE(walk.IsNull());
    EXPECT_EQ(*walk, nullptr);
    walk++;
    EXPECT_TRUE(walk.IsNull());
    list.advance(walk, 3);
    EXPECT_TRUE(walk.IsNull());

    // An iterator survives removals and insertions elsewhere.
    auto three = list.get_it(3L);
    // Removes tags 2, 0 and 5; the iterator on 3 survives, and 9 is linked directly before it.
    list.erase(list.get_it(2L));
    list.pop_front();
    list.pop_back();
    list.insert(three, Tagged(9));
    EXPECT_EQ(three->m_originPos.x, 3);
    EXPECT_EQ(Order(list), (std::vector<int>{1, 9, 3, 4}));
    // The copy has its own items, so clearing the source leaves it whole.
    kroCharacterList copy(list);
    list.clear();
    EXPECT_EQ(list.size(), 0);
    EXPECT_EQ(Order(copy), (std::vector<int>{1, 9, 3, 4}));
}

TEST(KroCharacterList, SwapExchangesItemsInPlace)
{
    struct Case {
        int a, b;
        std::vector<int> order;
    } cases[] = {
        {0, 2, {2, 1, 0}}, {2, 0, {2, 1, 0}}, {0, 1, {1, 0, 2}}, {1, 0, {1, 0, 2}},
        {1, 2, {0, 2, 1}}, {2, 1, {0, 2, 1}}, {1, 1, {0, 1, 2}},
    };
    // Each case swaps positions a and b in a fresh 0,1,2 list, covering both argument orders for
    // adjacent and non-adjacent pairs plus a self-swap.
    for (const Case& c : cases) {
        kroCharacterList list;
        for (int i = 0; i < 3; ++i) list.push_back(Tagged(i));
        auto a = list.get_it(static_cast<long>(c.a));
        auto b = list.get_it(static_cast<long>(c.b));
        kroCharacter* ca = *a;
        krolist_iter_swap(a, b);
        EXPECT_EQ(Order(list), c.order) << c.a << "<->" << c.b;
        std::vector<int> reversed(c.order.rbegin(), c.order.rend());
        // The reverse walk shows that prev links were rewired consistently with next links.
        EXPECT_EQ(ReverseOrder(list), reversed);
        EXPECT_EQ(*a, ca);  // the iterator still holds its character
        EXPECT_EQ(list.size(), 3);
    }
    kroCharacterList list;
    list.push_back(Tagged(0));
    krolist_iter_swap(list.begin(), list.end());  // a sentinel never moves
    // A null iterator is ignored too.
    krolist_iter_swap(list.begin(), kroCharacterList_Item_It());
    EXPECT_EQ(Order(list), (std::vector<int>{0}));
}

}  // namespace
