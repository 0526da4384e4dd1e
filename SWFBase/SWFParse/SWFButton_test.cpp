// Button tags read back from movies made with the writer classes (and a few
// hand-made bodies for damaged ActionOffset and CondActionSize values).
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "Platform/testsupport/TestSupport.h"
#include "SWFBase/SWFParse/SWFParse.h"
#include "SWFBase/SWFParse/SWFTag.h"
#include "SWFBase/SWFSDK/FAction.h"
#include "SWFBase/SWFSDK/FCT.h"
#include "SWFBase/SWFSDK/FDTButtons.h"
#include "SWFBase/SWFSDK/FDTShapes.h"
#include "SWFBase/SWFSDK/FObj.h"
#include "SWFBase/SWFSDK/FSWFStream.h"

namespace {

constexpr unsigned short kShape = 1;
constexpr unsigned short kButton = 2;

// A 400 x 200 twip shape with ID 1.
void AddShape(FObjCollection& movie) {
    auto* s = new FDTDefineShape(new FRect(0, 0, 400, 200));
    s->AddSolidFillStyle(new FColor(0, 255, 0));
    s->FinishStyleArrays();
    s->AddShapeRec(new FShapeRecEnd);
    movie.AddFObj(s);
}

FButtonRecord2* Record(unsigned char hit, unsigned char down, unsigned char over, unsigned char up, FMatrix* m) {
    return new FButtonRecord2(hit, down, over, up, kShape, 1, m, new FCXFormWAlpha(0, 0, 256, 256, 256, 256, 0, 0, 0, 0));
}

FActionCondition* Condition(unsigned short which) {
    auto* c = new FActionCondition;
    c->AddCondition(which);
    c->AddActionRecord(new FActionSimple(0x07));
    return c;
}

// A raw DefineButton2 body after the ID: flags, ActionOffset, one record, then `tail`.
FDTDefineBlockTag* RawButton2(uint16_t actionOffset, const std::vector<uint8_t>& tail) {
    FSWFStream body;
    body.WriteByte(0);
    body.WriteWord(actionOffset);
    body.WriteByte(0x0F);
    body.WriteWord(kShape);
    body.WriteWord(1);
    FMatrix().WriteToSWFStream(&body);
    FCXFormWAlpha(0, 0, 256, 256, 256, 256, 0, 0, 0, 0).WriteToSWFStream(&body);
    body.WriteByte(0);
    for (uint8_t b : tail)
        body.WriteByte(b);
    std::vector<uint8_t> bytes = body.TakeBytes();
    auto* copy = new unsigned char[bytes.size()];
    std::memcpy(copy, bytes.data(), bytes.size());
    return new FDTDefineBlockTag(34, bytes.size(), copy, true, kButton, false);
}

struct Parsed {
    std::unique_ptr<CSWFParse> parser = std::make_unique<CSWFParse>();
    CSWFSpriteTag* button = nullptr;
    CSWFTag* shape = nullptr;
};

Parsed WriteAndRead(const std::function<void(FObjCollection&)>& fill) {
    vex::test::ScratchDir dir;
    const std::string path = dir.file("button.swf");
    FObjCollection::ResetCharacterID();
    {
        FObjCollection movie;
        fill(movie);
        movie.AddFObj(new FCTShowFrame);
        EXPECT_TRUE(movie.CreateMovie(path.c_str(), 8000, 6000, 12, 8, false));
    }
    Parsed p;
    EXPECT_TRUE(p.parser->ParseFileStructure(path.c_str(), false));
    if (p.parser->m_pRootTag) {
        p.button = dynamic_cast<CSWFSpriteTag*>(p.parser->m_pRootTag->FindTag(kButton, false));
        p.shape = p.parser->m_pRootTag->FindTag(kShape, false);
    }
    return p;
}

struct ButtonCase {
    const char* name;
    std::function<void(FObjCollection&)> fill;
    size_t segments;
    const char* track;
};

}  // namespace

class ButtonActions : public ::testing::TestWithParam<ButtonCase> {};

TEST_P(ButtonActions, ReadsActionBlocks) {
    const ButtonCase& c = GetParam();
    Parsed p = WriteAndRead(c.fill);
    ASSERT_NE(p.button, nullptr) << c.name;
    EXPECT_EQ(p.button->m_actionList.size(), c.segments) << c.name;
    EXPECT_EQ(p.button->GetProperty("Track As"), c.track) << c.name;
    EXPECT_EQ(p.button->UsedIDs().count(kShape), 1u) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Button2, ButtonActions,
    ::testing::Values(
        ButtonCase{"no conditions: ActionOffset 0",
                   [](FObjCollection& m) { AddShape(m); auto* b = new FDTDefineButton2(0);
                                           b->AddButtonRecord(Record(1, 1, 1, 1, new FMatrix)); m.AddFObj(b); },
                   0, "Button"},
        ButtonCase{"two conditions, the last with size 0",
                   [](FObjCollection& m) { AddShape(m); auto* b = new FDTDefineButton2(1);
                                           b->AddButtonRecord(Record(1, 1, 1, 1, new FMatrix));
                                           b->AddActionCondition(Condition(9)); b->AddActionCondition(Condition(8));
                                           m.AddFObj(b); },
                   2, "Menu"},
        ButtonCase{"ActionOffset beyond the body",
                   [](FObjCollection& m) { AddShape(m); FObjCollection::Increment(); m.AddFObj(RawButton2(500, {})); },
                   0, "Button"},
        ButtonCase{"CondActionSize beyond the body",
                   [](FObjCollection& m) { AddShape(m); FObjCollection::Increment();
                                           m.AddFObj(RawButton2(10, {0x40, 0x00, 0x01, 0x00, 0x07, 0x00})); },
                   0, "Button"},
        ButtonCase{"CondActionSize too small to hold its condition",
                   [](FObjCollection& m) { AddShape(m); FObjCollection::Increment();
                                           m.AddFObj(RawButton2(10, {0x02, 0x00, 0x01, 0x00, 0x07, 0x00})); },
                   0, "Button"},
        ButtonCase{"single condition of size 0 takes the rest",
                   [](FObjCollection& m) { AddShape(m); FObjCollection::Increment();
                                           m.AddFObj(RawButton2(10, {0x00, 0x00, 0x01, 0x00, 0x07, 0x07, 0x00})); },
                   1, "Button"}));

TEST(ButtonRecords, FirstRecordLinksAndWidensOnce) {
    Parsed p = WriteAndRead([](FObjCollection& m) {
        AddShape(m);
        auto* b = new FDTDefineButton2(0);
        b->AddButtonRecord(Record(0, 0, 0, 1, new FMatrix(1, 0x8000, 0x8000, 0, 0, 0, 100, 100)));
        b->AddButtonRecord(Record(1, 1, 1, 1, new FMatrix(0, 0, 0, 0, 0, 0, 4000, 4000)));
        m.AddFObj(b);
    });
    ASSERT_NE(p.button, nullptr);
    ASSERT_NE(p.shape, nullptr);
    EXPECT_EQ(p.button->m_childList.size(), 1u);
    const SRECT& r = p.button->m_tagPair.rect;
    EXPECT_EQ((std::vector<int32_t>{r.xmin, r.xmax, r.ymin, r.ymax}), (std::vector<int32_t>{0, 300, 0, 200}));
    EXPECT_EQ(p.shape->Desc(), "Up");
    EXPECT_EQ(p.shape->UserIDs().count(kButton), 1u);
}

TEST(ButtonRecords, StateTextAndDefineButton) {
    struct Row { unsigned char hit, down, over, up; const char* desc; };
    for (Row r : {Row{1, 1, 1, 1, "Up Over Down Hit"}, Row{1, 0, 0, 0, "Hit"}, Row{0, 1, 1, 0, "Over Down"}}) {
        Parsed p = WriteAndRead([&](FObjCollection& m) {
            AddShape(m);
            auto* b = new FDTDefineButton;
            b->AddButtonRecord(new FButtonRecord1(r.hit, r.down, r.over, r.up, kShape, 1, new FMatrix));
            b->AddActionRecord(new FActionSimple(0x07));
            m.AddFObj(b);
            m.AddFObj(new FDTDefineButtonCXForm(kButton, new FCXForm(0, 1, 128, 128, 128, 0, 0, 0)));
        });
        ASSERT_NE(p.button, nullptr) << r.desc;
        ASSERT_NE(p.shape, nullptr) << r.desc;
        EXPECT_EQ(p.shape->Desc(), r.desc);
        EXPECT_EQ(p.button->m_actionList.size(), 1u) << r.desc;
        EXPECT_EQ(p.button->Code(), 7);
    }
}

TEST(ButtonRecords, RecordsCutByTheTagEndStopThere) {
    // Flags byte of a record, then the tag ends.
    Parsed p = WriteAndRead([](FObjCollection& m) {
        AddShape(m);
        auto* body = new unsigned char[2]{0x0F, 0x01};
        m.AddFObj(new FDTDefineBlockTag(7, 2, body, true, kButton, false));
    });
    ASSERT_NE(p.button, nullptr);
    EXPECT_TRUE(p.button->m_actionList.empty());
}

TEST(ButtonRecords, DamagedBodiesAreReadSafely) {
    // Random button bodies, with and without a valid first record: the reader
    // must stay inside each tag whatever the counts and offsets say.
    uint32_t seed = 12345;
    auto next = [&seed] { seed = seed * 1103515245u + 12345u; return static_cast<uint8_t>(seed >> 16); };
    for (int round = 0; round < 60; ++round) {
        Parsed p = WriteAndRead([&](FObjCollection& m) {
            AddShape(m);
            for (unsigned short code : {7, 34, 23}) {
                const size_t n = next() % 48;
                auto* body = new unsigned char[n + 1];
                for (size_t i = 0; i < n; ++i)
                    body[i] = next();
                if (n > 0 && round % 2 == 0)
                    body[0] = 0x0F;  // a record flags byte first
                m.AddFObj(new FDTDefineBlockTag(code, n, body, true, static_cast<unsigned short>(10 + code), false));
            }
        });
        EXPECT_NE(p.parser->m_pRootTag, nullptr);
    }
}
