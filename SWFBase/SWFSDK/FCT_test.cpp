// Golden bytes of the control, placement, asset, sprite and button tags.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "SWFBase/SWFSDK/FAction.h"
#include "SWFBase/SWFSDK/FCT.h"
#include "SWFBase/SWFSDK/FDTButtons.h"
#include "SWFBase/SWFSDK/FDTShapes.h"
#include "SWFBase/SWFSDK/FDTSounds.h"
#include "SWFBase/SWFSDK/FSWFStream.h"
#include "SWFBase/SWFSDK/FWriterTestUtil_test.h"

using vex::swfsdk::test::Hex;
using vex::swfsdk::test::Written;

namespace {

// A case name for failure messages, a writer and the expected bytes in hex.
struct TagCase {
    const char* name;
    std::function<void(FSWFStream*)> write;
    const char* hex;
};

// Reserved word, AllEventFlags 1, one 6-byte record, end marker.
unsigned char kRawClipActions[16] = {0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0xaa, 0xbb,
                                     0xcc, 0xdd, 0xee, 0xff, 0x00, 0x00, 0x00, 0x00};
// The same kind of block as movies below version 6 store it: 16-bit flags.
unsigned char kRawClipActionsV5[14] = {0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x02,
                                       0x00, 0x00, 0x00, 0x07, 0x00, 0x00, 0x00};
// Twenty distinct bytes, so a copied body shows up clearly in the expected hex.
unsigned char kBlockBody[20] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20};

// Builds an owned button record with a default matrix and a color transform that has alpha.
FButtonRecord2* Record(unsigned short id, unsigned short depth) {
    return new FButtonRecord2(1, 1, 1, 1, id, depth, new FMatrix, new FCXFormWAlpha(0, 0, 256, 256, 256, 256, 0, 0, 0, 0));
}

}  // namespace

class TagGolden : public ::testing::TestWithParam<TagCase> {
protected:
    // Resetting the character counter makes fresh IDs start from the same value in every case.
    void SetUp() override { FObjCollection::ResetCharacterID(); }
};

TEST_P(TagGolden, WritesExpectedBytes) {
    const TagCase& c = GetParam();
    // Each case is compared as a hex string of the written bytes.
    EXPECT_EQ(Hex(Written(c.write)), c.hex) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Control, TagGolden,
    ::testing::Values(
        TagCase{"ShowFrame", [](FSWFStream* s) { FCTShowFrame().WriteToSWFStream(s); }, "4000"},
        TagCase{"Protect", [](FSWFStream* s) { FCTProtect().WriteToSWFStream(s); }, "0006"},
        TagCase{"RemoveObject2", [](FSWFStream* s) { FCTRemoveObject2(3).WriteToSWFStream(s); }, "02070300"},
        TagCase{"FileAttributes", [](FSWFStream* s) { FCTFileAttributes(false, true, true).WriteToSWFStream(s); },
                "441109000000"},
        TagCase{"SetBackgroundColor drops alpha",
                [](FSWFStream* s) { FCTSetBackgroundColor(new FColor(255, 0, 0, 128)).WriteToSWFStream(s); },
                "4302ff0000"},
        TagCase{"FrameLabel", [](FSWFStream* s) { FCTFrameLabel(new FString("go")).WriteToSWFStream(s); }, "c30a676f00"},
        TagCase{"DoAction", [](FSWFStream* s) { FCTDoAction a; a.AddAction(new FActionSimple(0x07));
                                                a.WriteToSWFStream(s); }, "02030700"},
        TagCase{"PlaceObject2 move only",
                [](FSWFStream* s) { FCTPlaceObject2(0, 0, 0, 1, 5, 0, nullptr, nullptr, 0, nullptr, 0).WriteToSWFStream(s); },
                "8306010500"},
        TagCase{"PlaceObject2 with a raw clip-action block",
                [](FSWFStream* s) { FCTPlaceObject2 p(0, 0, 0, 1, 5, 0, nullptr, nullptr, 0, nullptr, 0);
                                    // The raw block is borrowed, so the global array must outlive
                                    // the write.
                                    p.AddAction(16, kRawClipActions);
                                    FSWFStream t; p.WriteToSWFStream(&t);
                                    for (uint8_t b : t.TakeBytes()) s->WriteByte(b); },
                "9306810500" "0000" "01000000" "aabbccddeeff" "00000000"},
        TagCase{"PlaceObject2 with a record and a raw block",
                [](FSWFStream* s) { FCTPlaceObject2 p(0, 0, 0, 1, 5, 0, nullptr, nullptr, 0, nullptr, 0);
                                    p.AddAction(16, kRawClipActions);
                                    // The expected merged flags 03000000 are the OR of this
                                    // record's written flags 02000000 and the raw block's flags 1.
                                    auto* r = new FClipActionRecord; r->AddEventFlags(17); p.AddClipAction(r);
                                    FSWFStream t; p.WriteToSWFStream(&t);
                                    for (uint8_t b : t.TakeBytes()) s->WriteByte(b); },
                "9c06810500" "0000" "03000000" "020000000100000000" "aabbccddeeff" "00000000"},
        TagCase{"PlaceObject2 widens a version-5 clip-action block",
                [](FSWFStream* s) { FCTPlaceObject2 p(0, 0, 0, 1, 1, 0, nullptr, nullptr, 0, nullptr, 0);
                                    // Version 5 makes AddAction widen the block. The expected
                                    // header 0x0697 gives code 26 and length 23: flag byte, depth
                                    // and the 20-byte widened block.
                                    p.AddAction(14, kRawClipActionsV5, 5);
                                    FSWFStream t; p.WriteToSWFStream(&t);
                                    for (uint8_t b : t.TakeBytes()) s->WriteByte(b); },
                "9706810100" "0000" "01000000" "01000000" "02000000" "0700" "00000000"},
        TagCase{"PlaceObject3 with class name and blend mode",
                [](FSWFStream* s) { FCTPlaceObject3(0, 0, 0, 0, 1, 1, 1, new FString("Ball"), 0, nullptr, nullptr, 0,
                                                    nullptr, 0, 3).WriteToSWFStream(s); },
                "8a11" "000a" "0100" "42616c6c00" "03"},
        TagCase{"SymbolClass sorted by ID",
                [](FSWFStream* s) { FCTSymbolClass c; c.AddSymbolClass(7, "B"); c.AddSymbolClass(0, "A");
                                    // The second name for ID 7 is ignored, and ID 0 is written
                                    // first. The expected bytes carry a long-form header with a
                                    // 32-bit length of 10.
                                    c.AddSymbolClass(7, "C"); c.WriteToSWFStream(s); },
                "3f130a000000" "0200" "00004100" "07004200"},
        TagCase{"empty SymbolClass writes nothing", [](FSWFStream* s) { FCTSymbolClass().WriteToSWFStream(s); }, ""},
        TagCase{"block tag copy with a fresh ID",
                [](FSWFStream* s) { FDTDefineBlockTag b(6, 20, kBlockBody, true, 0, true);
                                    FSWFStream t; b.WriteToSWFStream(&t);
                                    for (uint8_t x : t.TakeBytes()) s->WriteByte(x); },
                "9601" "0100" "0102030405060708090a0b0c0d0e0f1011121314"},
        TagCase{"sprite with one frame",
                [](FSWFStream* s) { FDTSprite sp(9); sp.AddFObj(new FCTShowFrame); sp.WriteToSWFStream(s); },
                "c809" "0900" "0100" "4000" "0000"},
        TagCase{"ExportAssets", [](FSWFStream* s) { std::string n = "x"; FDTDefineExportAssets(3, n).WriteToSWFStream(s); },
                "060e" "0100" "0300" "7800"},
        TagCase{"ImportAssets2",
                [](FSWFStream* s) { std::string n = "x", u = "u"; FDTDefineImportAssets2(3, n, u).WriteToSWFStream(s); },
                "ca11" "7500" "0100" "0100" "0300" "7800"},
        TagCase{"StartSound with loops",
                [](FSWFStream* s) { FCTStartSound(2, new FSoundInfo(0, 0, 1, 0, 0, 0, 0, 3, 0, nullptr)).WriteToSWFStream(s); },
                "c503" "0200" "04" "0300"}));

// Button definitions share the same golden-byte fixture.
INSTANTIATE_TEST_SUITE_P(
    Buttons, TagGolden,
    ::testing::Values(
        TagCase{"DefineButtonSound with one sound",
                [](FSWFStream* s) { FDTDefineButtonSound(1, 0, nullptr, 5, new FSoundInfo(0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr),
                                                         0, nullptr, 0, nullptr).WriteToSWFStream(s); },
                "4b04" "0100" "0000" "0500" "00" "0000" "0000"},
        TagCase{"DefineButton2 without conditions",
                [](FSWFStream* s) { FDTDefineButton2 b(0); b.AddButtonRecord(Record(2, 1)); b.AddButtonRecord(Record(3, 2));
                                    b.WriteToSWFStream(s); },
                "9408" "0100" "00" "0000" "0f020001000028" "0f030002000028" "00"},
        TagCase{"DefineButton2 with conditions",
                [](FSWFStream* s) { FDTDefineButton2 b(1); b.AddButtonRecord(Record(2, 1));
                                    auto* c1 = new FActionCondition; c1->AddCondition(9); c1->AddActionRecord(new FActionSimple(6));
                                    auto* c2 = new FActionCondition; c2->AddCondition(8);
                                    b.AddActionCondition(c1); b.AddActionCondition(c2); b.WriteToSWFStream(s); },
                "9808" "0100" "01" "0a00" "0f020001000028" "00" "060001000600" "0000020000"},
        TagCase{"DefineButtonCxform",
                [](FSWFStream* s) { FDTDefineButtonCXForm(4, new FCXForm(1, 0, 256, 256, 256, 1, 2, 3)).WriteToSWFStream(s); },
                "c705" "0400" "a801008030"}));

// A ButtonRecord3 without filters or a blend mode must write exactly what the matching
// ButtonRecord2 writes.
TEST(FCT, ButtonRecord3WithoutExtrasMatchesRecord2) {
    // Writes one record, frees it and returns its hex.
    auto bytes = [](FAButtonRecord* r) {
        std::string hex = Hex(Written([&](FSWFStream* s) { r->WriteToSWFStream(s); }));
        delete r;
        return hex;
    };
    EXPECT_EQ(bytes(new FButtonRecord3(1, 0, 1, 0, 0, 4, 2, new FMatrix(1, 0x8000, 0x8000, 0, 0, 0, 10, 10),
                                       new FCXFormWAlpha(1, 0, 256, 256, 256, 256, 5, 0, 0, 0), 0)),
              bytes(new FButtonRecord2(1, 0, 1, 0, 4, 2, new FMatrix(1, 0x8000, 0x8000, 0, 0, 0, 10, 10),
                                       new FCXFormWAlpha(1, 0, 256, 256, 256, 256, 5, 0, 0, 0))));
}

// After four increments, a sprite given 0 takes 5. A given ID of 42 does not advance the counter,
// so the next increment yields 6.
TEST(FCT, SpriteTakesFreshIdAfterCounter) {
    FObjCollection::ResetCharacterID();
    for (int i = 0; i < 4; ++i)
        FObjCollection::Increment();
    FDTSprite sprite(0);
    EXPECT_EQ(sprite.ID(), 5);
    FDTSprite given(42);
    EXPECT_EQ(given.ID(), 42);
    EXPECT_EQ(FObjCollection::Increment(), 6);
}
