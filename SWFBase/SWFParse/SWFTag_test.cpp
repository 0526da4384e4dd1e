/*
 * Checks the tag tree: ID lookups with and without type and recursion, names and type strings,
 * dependency text, post-order used-tag lists over cycles, properties and display texts, and the
 * header and flag byte of a PlaceObject2 record written from a placement value.
 */
#include "SWFBase/SWFParse/SWFTag.h"

#include <gtest/gtest.h>

#include <memory>

#include "SWFBase/SWFSDK/FCT.h"
#include "SWFBase/SWFSDK/FSWFStream.h"

TEST(TagTree, FindAndNames)
{
    // The root uses code 255, as the main movie does. Tags never delete their children, so the
    // heap children are freed by hand at the end.
    CSWFSpriteTag root(0, 255, 0, 0, 0);
    auto* shape = new CSWFTag(3, 2, 0, 0, 0);
    // twin shares ID 3 with shape. Only shape enters the ID map, so the typed lookup for type 32
    // has to scan the child list.
    auto* twin = new CSWFTag(3, 32, 1, 0, 0);
    auto* text = new CSWFTag(7, 11, 0, 0, 0);
    auto* grand = new CSWFTag(5, 20, 0, 0, 0);
    root.AddTag(shape);
    root.AddTag(twin);
    root.AddTag(text);
    text->m_childList.push_back(grand);  // a link below a child, not in the root's map
    EXPECT_EQ(root.m_childList.size(), 3u);
    EXPECT_EQ(root.FindTag(3, false), shape);  // the first of an ID stays mapped
    EXPECT_EQ(root.FindTag(5, false), nullptr);
    // ID 5 is linked only under text, so only the recursive search reaches it.
    EXPECT_EQ(root.FindTag(5, true), grand);
    EXPECT_EQ(root.FindTag(3, 32, false), twin);
    // ID 0 matches the root itself before any map or child is consulted.
    EXPECT_EQ(root.FindTag(0, true), &root);

    struct Case {
        CSWFTag* tag;
        std::string name;
    };
    shape->SetDesc("hero");
    // text has no desc, so its name gets no parenthesised suffix.
    const Case cases[] = {{shape, "shape 3 (hero)"}, {text, "text 7"}};
    for (const Case& c : cases)
        EXPECT_EQ(c.tag->GetName(true, true), c.name);
    CSWFTag frame(0, 1, 0, 0, 0);
    EXPECT_EQ(frame.GetName(false, false), "frame1");
    EXPECT_EQ(CSWFTag::GetKroTypeString(90), "image");
    EXPECT_EQ(CSWFTag::GetTypeString(90), "DefineBitsJPEG4");
    EXPECT_EQ(CSWFTag::GetTypeString(255), "MainMovie");
    EXPECT_EQ(CSWFTag::GetKroTypeString(255), "unknown");
    EXPECT_EQ(CSWFTag::m_tagNameString[39], "DefineSprite");
    EXPECT_EQ(CSWFTag::GetKroType(62), 21);

    auto* sound = new CSWFTag(9, 17, 0, 0, 0);
    CSWFTag button(4, 34, 0, 0, 0);
    button.AddTag(shape);
    button.AddTag(text);
    button.AddTag(sound);
    // The type-17 sound is left out; shape and text follow in ID order.
    EXPECT_EQ(button.GetDependentStr(), "shape3, text7");
    button.m_childList.clear();

    // Adding the sound to the root lets the loop free it. grand is linked only under text, so it
    // is freed separately.
    root.AddTag(sound);
    for (CSWFTag* c : root.m_childList)
        delete c;
    delete grand;
}

TEST(TagTree, UsedTagListOrderAndCycles)
{
    CSWFTag sprite(1, 39, 0, 0, 0), a(2, 2, 0, 0, 0), b(3, 20, 0, 0, 0);
    a.AddTag(&b);
    sprite.AddTag(&a);
    sprite.AddTag(&b);
    std::list<CSWFTag*> used;
    sprite.GetUsedTagList(used);
    // b comes before a, its user, and appears once although sprite links it twice.
    EXPECT_EQ(used, (std::list<CSWFTag*>{&b, &a}));
    // A cycle from file IDs ends instead of recursing without end.
    b.AddTag(&a);
    b.AddTag(&sprite);
    used.clear();
    sprite.GetUsedTagList(used);
    EXPECT_EQ(used.size(), 2u);
    EXPECT_EQ(sprite.FindTag(99, true), nullptr);
    EXPECT_EQ(sprite.FindTag(99, 2, true), nullptr);
    EXPECT_EQ(sprite.FindTag(3, 20, true), &b);
}

TEST(TagTree, PropertiesAndDisplayTexts)
{
    CSWFTag t(1, 56, 0, 0, 0);
    t.AddProperty<const char*>("Export in first frame", "false");
    t.AddProperty<unsigned short>("Count", 7);
    t.AddProperty<float>("Ratio", 0.5f);
    // Replaces the value in place, so three properties remain.
    t.ModifyProperty<const char*>("Export in first frame", "true");
    EXPECT_EQ(t.PropertyNames().size(), 3u);
    EXPECT_EQ(t.GetProperty("Export in first frame"), "true");
    EXPECT_EQ(t.GetProperty("Count"), "7");
    EXPECT_EQ(t.GetProperty("Ratio"), "0.5");
    EXPECT_EQ(t.GetProperty("Missing"), "");

    CSWFCharacterVal v(1, 2, 0, 0);
    EXPECT_EQ(v.GetColorEffectStr(), "");
    EXPECT_EQ(v.GetScaleStr(), "Scale[1.000, 1.000] Rotate[0.0, 0.0]");
    // 128/256 prints as 50%. blueAdd prints without a letter because blueMult stays at 256.
    v.m_cxform.redMult = 128;
    v.m_cxform.blueAdd = -20;
    EXPECT_EQ(v.GetColorEffectStr(), "R:50% -20 ");
    v.m_matrix.translateX = 250;
    v.m_matrix.translateY = -60;
    EXPECT_EQ(v.GetPosStr(), "12.5, -3.0");

    // Clone copies values and owns its own copy.
    std::unique_ptr<CSWFCharacterVal> copy(v.Clone());
    EXPECT_EQ(copy->m_cxform.redMult, 128);
    EXPECT_EQ(copy->m_matrix.translateX, 250);
    EXPECT_FALSE(copy->m_bHasRatio);
}

TEST(TagTree, PlaceObject2RecordOfAValue)
{
    struct Case {
        bool moved;
        uint8_t flags;
    };
    // 0x02 is the has-character bit. 0x04, the has-matrix bit, is added only when a translation
    // makes the matrix non-identity.
    const Case cases[] = {
        {false, 0x02},  // identity: no matrix, no colour transform
        {true, 0x06},
    };
    for (const Case& c : cases) {
        CSWFCharacterVal v(3, 9, 0, 0);
        if (c.moved)
            v.m_matrix.translateX = 200;
        std::unique_ptr<FCTPlaceObject2> record(v.GetPlaceObject2(false));
        ASSERT_NE(record, nullptr);
        FSWFStream out;
        record->WriteToSWFStream(&out);
        ASSERT_GE(out.Size(), 2u + 3u);
        const unsigned char* b = out.Memory();
        // The header is a little-endian short whose upper 10 bits hold the tag code; 26 is
        // PlaceObject2.
        EXPECT_EQ((b[0] | b[1] << 8) >> 6, 26);
        EXPECT_EQ(b[2], c.flags);
        // Depth and character ID follow the flag byte, each little-endian.
        EXPECT_EQ(b[3] | b[4] << 8, 3);  // depth
        EXPECT_EQ(b[5] | b[6] << 8, 9);  // character
    }
}
