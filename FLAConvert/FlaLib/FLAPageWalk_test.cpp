// Page streams read back by an independent reader of the record layouts
// (testdata/page_walk.py): the authoring tool's own streams and ours, for
// every version, to their last byte.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>

#include "FLAConvert/FlaLib/FLAPage.h"
#include "FLAConvert/FlaLib/FlaModel_test.h"
#include "FLAConvert/FlaLib/FlaTest_test.h"
#include "Platform/testsupport/TestSupport.h"
#include "SWFBase/SWFParse/SWFBitmapTestTools_test.h"
#include "SWFBase/SWFParse/SWFFilter.h"
#include "VAVIza/CSWFLib/kroAction.h"
#include "VAVIza/CSWFLib/kroButton.h"
#include "VAVIza/CSWFLib/kroFont.h"
#include "VAVIza/CSWFLib/kroImage.h"
#include "VAVIza/CSWFLib/kroModel_test.h"
#include "VAVIza/CSWFLib/kroMorphShape.h"
#include "VAVIza/CSWFLib/kroMovieClip.h"
#include "VAVIza/CSWFLib/kroParagraph.h"
#include "VAVIza/CSWFLib/kroSound.h"
#include "VAVIza/CSWFLib/kroSoundInfo.h"
#include "VAVIza/CSWFLib/kroText.h"
#include "VAVIza/CSWFLib/kroTextFormat.h"
#include "VAVIza/CSWFLib/kroVideo.h"

using namespace fla_test;

namespace {

// The walker script lives in the test data folder.
const std::string kWalker = std::string(FLA_TESTDATA_DIR) + "/page_walk.py";

class FLAPageWalk : public kro_test::ModelTest {};

// Both tests skip unless python3 runs at this fixed path and can import olefile.
bool HaveWalker()
{
    return vex::test::HaveTool("/usr/bin/python3", "--version") &&
           vex::test::RunTool({"/usr/bin/python3", "-c", "import olefile"});
}

// Output lines of the walker by their first column.
std::map<std::string, std::vector<std::string>> Walk(std::vector<std::string> args, const vex::test::ScratchDir& dir,
                                                      bool& ok)
{
    // The interpreter and script go in front of the caller's arguments, and the output is captured
    // in walk.txt inside the scratch folder.
    args.insert(args.begin(), {"/usr/bin/python3", kWalker});
    ok = vex::test::RunTool(args, dir.file("walk.txt"));
    // The output file is read even when the tool failed, so whatever it printed still reaches the
    // checks next to the test's ok flag.
    const auto bytes = vex::test::ReadFile(dir.file("walk.txt"));
    std::istringstream lines(std::string(bytes.begin(), bytes.end()));
    std::map<std::string, std::vector<std::string>> out;
    for (std::string line; std::getline(lines, line);) {
        std::vector<std::string> cols;
        std::istringstream f(line);
        for (std::string col; std::getline(f, col, '\t');) cols.push_back(col);
        // getline with a delimiter drops an empty last column, so a line ending in a tab gets it
        // back; otherwise a stream with no texts would have four columns instead of five.
        if (!line.empty() && line.back() == '\t') cols.push_back("");
        // Lines are keyed by their first column, so a later line with the same key replaces an
        // earlier one, and empty lines are skipped.
        if (!cols.empty()) out[cols[0]] = std::vector<std::string>(cols.begin() + 1, cols.end());
    }
    return out;
}

// Runs the walker once over four documents made by the authoring tool and checks the Page 1 stream
// of each: its version, that the walk reached the stream's end, and the texts it reports.
TEST_F(FLAPageWalk, TheToolsOwnStreams)
{
    VEX_REQUIRE_FIXTURES();
    if (!HaveWalker()) GTEST_SKIP() << "/usr/bin/python3 with olefile not installed";
    const struct {
        const char* document;
        const char* version;
        const char* texts;
    } docs[] = {
        {"corpus/avm1/lessthan_swf4/test.fla", "7", ""},
        {"corpus/avm1/loadmovie/target.fla", "8", ""},
        {"corpus/avm1/edittext_align/test.fla", "8", "noto_base@Noto Sans"},
        {"corpus/avm1/gettextextent/test.fla", "8", "@Noto Sans"},
    };
    vex::test::ScratchDir dir;
    std::vector<std::string> args;
    for (const auto& d : docs) args.push_back(vex::test::Fixture(d.document));
    bool ok = false;
    auto got = Walk(args, dir, ok);
    EXPECT_TRUE(ok);
    for (const auto& d : docs) {
        // operator[] yields an empty vector for a missing key, so the size assertion also catches
        // a stream the walker did not report.
        const auto& cols = got[vex::test::Fixture(d.document) + ":Page 1"];
        ASSERT_EQ(cols.size(), 5u) << d.document;
        EXPECT_EQ(cols[0], d.version) << d.document;
        EXPECT_EQ(cols[1], cols[2]) << d.document << ": walked to the end";
        EXPECT_EQ(cols[4], d.texts) << d.document;
    }
}

// One timeline with every layer kind, fill kind, instance kind, filter kind,
// both tweens, both sound kinds, labels and scripts.
class RichTimeline {
public:
    explicit RichTimeline(const std::string& folder) : m_folder(folder)
    {
        // Each object gets its own id from 2 to 9.
        m_image.m_id = 2;
        m_sound.m_id = 3;
        m_video.m_id = 4;
        m_video.m_width = 320;
        m_video.m_height = 240;
        m_symbol.m_id = 5;
        m_sprite.m_id = 6;
        m_button.m_id = 7;
        m_static.m_id = 8;
        m_edit.m_id = 9;
        m_edit.m_textType = gtextDynamic;
        // The dynamic field embeds one extra character besides its text.
        m_edit.m_pEmbedChars->m_extraChars = {'z'};
        for (kroText* t : {&m_static, &m_edit}) {
            // Both texts get one line holding a single 600-character block with a link.
            auto line = std::make_unique<CParagraph>(nullptr, 1, 1, 0, 0, 0, 0);
            line->m_TextBlockList.push_back(std::make_unique<CTextBlock>(
                CTextFormat(L"Noto Sans", 240, 0xFF, 1, 0, 0, CTextFormat::locNormal, L"http://x", L"_blank"),
                std::wstring(600, L'w')));
            t->m_lines.push_back(std::move(line));
        }
        m_morph.m_startShape = ShapeOf({M(0, 0), S(1, 0, 1), L(100, 0), C(50, 50, 50, -50)}, 1, 1);
        m_morph.m_endShape = ShapeOf({M(0, 0), L(0, 100), C(50, 50, 50, -50)}, 1, 1);
        // Block ignores its argument and always returns the same short bytecode.
        m_spriteAction = Block(0x200);

        m_clip.m_pAction = std::make_unique<kroAction>();
        // The clip's own action holds an #initclip block, which FLAPage_test checks is written
        // only once.
        m_clip.m_pAction->m_sourceCode = "#initclip 1\r\nvar a = 1;\r\n#endinitclip\r\n";

        kroLayer* actions = Layer("Actions", 0);
        auto* fc = Span(actions, 0, 2);
        fc->m_label = "start";
        fc->m_action = std::make_unique<kroAction>();
        fc->m_action->m_sourceCode = "stop();";
        fc = Span(actions, 2, 1);
        fc->m_action = std::make_unique<kroAction>();
        // The script is longer than 65535 characters, more than a 16-bit count can hold.
        fc->m_action->m_sourceCode = std::string(70000, ';');
        fc->m_sound->m_soundType = kroSoundInstance::soundEvent;
        fc->m_sound->m_soundObj = &m_sound;
        fc->m_sound->m_soundInfo.m_flags = 0x20;
        fc = Span(actions, 3, 2);
        fc->m_sound->m_soundType = kroSoundInstance::soundStream;
        fc->m_sound->m_soundObj = &m_sound;

        Layer("Mask", 5)->m_bMask = true;
        // back() is the mask layer just added, so its first frame clip holds the shape with every
        // fill kind.
        m_clip.m_layerList.back()->m_frameClips.front()->m_pObj = AllFills();
        for (const char* name : {"Masked 1", "Masked 2"}) {
            kroLayer* l = Layer(name, 0);
            l->m_bMasked = true;
            // Both masked layers place the same symbol across all five frames.
            Place(Span(l, 0, 5), m_symbol);
        }

        kroLayer* motion = Layer("Motion", 0);
        // The motion layer's guide is the extra layer counted in the expected classes below.
        motion->m_guideLines.push_back(kro_test::GuideLine({{3, 0, 0}, {4, 500, 0}, {3, 1000, 0}}));
        kroCharacterKey* key = Place(Span(motion, 0, 3, kroFrameMotion), m_sprite, kroMatrix(1, 1, 0, 0, 0, 0));
        key->m_name = "walker";
        key->m_action = std::make_unique<kroAction>();
        key->m_action->m_sourceCode = "onClipEvent(load){}";
        key->m_action->m_codeBlocks.push_back({m_spriteAction, 0x200});
        // Every filter kind goes on the sprite placed in the tweened frames.
        AllFilters(*key->GetCharacter(0));
        Place(Span(motion, 3, 2), m_sprite, kroMatrix(1, 1, 0, 0, 600, 0));

        Place(Span(Layer("Morph", 0), 0, 5), m_morph);

        kroLayer* things = Layer("Things", 0);
        fc = Span(things, 0, 5);
        Place(fc, m_button)->m_name = "go";
        Place(fc, m_video)->m_name = "screen";
        Place(fc, m_static);
        Place(fc, m_edit)->m_name = "field";
        // At this point the last key is the edit field's, so the field carries every filter too.
        AllFilters(*fc->m_keys.back()->GetCharacter(0));
        // The image placement writes no record, so no class for it appears in the expected counts.
        Place(fc, m_image);  // no record
    }

    std::vector<uint8_t> Stream(int version)
    {
        VersionScope v(version);
        oFLABinStream os;
        os.m_outputFolder = m_folder;
        // The stream's output folder is the scratch folder, and a non-positive result fails the
        // test.
        EXPECT_GT(FLAWriteMovieClipToBinStream(&m_clip, os, false), 0);
        return Written(os);
    }

private:
    static std::vector<uint8_t> Block(uint32_t)
    {
        // push "label", "Run"; setVariable; end
        return Bytes("96 0C00 00 6C6162656C00 00 52756E00 1D 00");
    }
    kroLayer* Layer(const char* name, unsigned frames)
    {
        // AddLayer takes the raw pointer and appends it, which is why back() is the new layer.
        m_clip.AddLayer(new kroLayer(name, frames));
        return m_clip.m_layerList.back().get();
    }
    kroFrameClip* Span(kroLayer* layer, unsigned short start, unsigned short length, uint32_t flags = 0)
    {
        // Flags are added to what the frame clip's constructor already set.
        auto* fc = new kroFrameClip(start, length);
        fc->m_flags |= flags;
        return layer->InsertFrameClip(fc, start, true);
    }
    kroCharacterKey* Place(kroFrameClip* fc, kroObj& obj, const kroMatrix& m = kroMatrix())
    {
        kroCxform c;
        // The colour transform changes one field so that it differs from the default.
        c.ra = 0.5f;
        return fc->AddCharacter(&obj, m, c, 0, nullptr);
    }
    std::unique_ptr<kroShape> AllFills()
    {
        auto shape = ShapeOf({M(-20000, 10), S(1, 2, 1), L(300, 0), S(3, 4, 2), C(0, 200, -200, 0), S(300, 5, 2),
                              L(1, 1), S(6, 7, 1), L(-100, -100)},
                             0, 0);
        // All seven fill kinds point at the same image, whether or not they use it.
        for (FILLSTYLETYPE t : {fillSolid, fillLinearGradient, fillRadialGradient, fillRepeatBitmap, fillClippedBitmap,
                                fillRepeatBitmapHard, fillClippedBitmapHard}) {
            auto f = std::make_unique<kroFillStyle>(t);
            f->m_image = &m_image;
            if (f->IsGradient()) {
                f->m_gradient = std::make_unique<kroGradient>();
                // Gradients get 300 records, more than 255, so the uint8_t ratio wraps back to 0
                // after 255.
                for (int i = 0; i < 300; ++i) f->m_gradient->AddGradRecord(new kroGradientRecord(uint8_t(i), kroColor()));
            }
            shape->m_fillStyles.push_back(std::move(f));
        }
        for (int i = 0; i < 2; ++i) {
            auto l = std::make_unique<kroLineStyle>();
            // The second line style is filled with a radial gradient that has no records.
            if (i) {
                l->m_fillStyle = std::make_unique<kroFillStyle>(fillRadialGradient);
                l->m_fillStyle->m_gradient = std::make_unique<kroGradient>();
            }
            shape->m_lineStyles.push_back(std::move(l));
        }
        return shape;
    }
    static void AllFilters(kroCharacter& p)
    {
        p.m_filters.emplace_back(new CSWFFilterShadow);
        p.m_filters.emplace_back(new CSWFFilterBlur);
        p.m_filters.emplace_back(new CSWFFilterGlow);
        p.m_filters.emplace_back(new CSWFFilterBevel);
        auto* glow = new CSWFFilterGradientGlow;
        // The gradient glow gets two colours with ratios 0 and 255.
        glow->m_colors = {1, 2};
        glow->m_ratios = {0, 255};
        p.m_filters.emplace_back(glow);
        p.m_filters.emplace_back(new CSWFConvolutionFilter);
        p.m_filters.emplace_back(new CSWFFilterAdjustColor);
        p.m_filters.emplace_back(new CSWFFilterGradientBevel);
    }

    std::string m_folder;
    kroImage m_image;
    kroSound m_sound;
    kroVideo m_video;
    kroShape m_symbol;
    kroSprite m_sprite;
    kroButton m_button;
    kroText m_static;
    kroText m_edit;
    kroMorphShape m_morph;
    std::vector<uint8_t> m_spriteAction;
    // m_clip is declared last, so it is destroyed before the objects its frames point at.
    kroMovieClip m_clip;
};

// Writes the rich timeline for versions 6 to 10 to files, walks them all in one run, and checks
// for each that the walk reached the end, which record classes it counted and which texts it
// found.
TEST_F(FLAPageWalk, OurStreamsForEveryVersion)
{
    if (!HaveWalker()) GTEST_SKIP() << "/usr/bin/python3 with olefile not installed";
    vex::test::ScratchDir dir;
    RichTimeline timeline(dir.path());
    std::map<int, std::string> paths;
    for (int version = 6; version <= 10; ++version) {
        const auto bytes = timeline.Stream(version);
        paths[version] = dir.file("Page-v" + std::to_string(version));
        // Each version goes to its own file, Page-v6 to Page-v10, which is also the key the walker
        // prints for it.
        std::ofstream(paths[version], std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                               static_cast<std::streamsize>(bytes.size()));
    }
    std::vector<std::string> args;
    // Each file is preceded by its version, so the walker reads each stream with its own layout.
    for (const auto& [version, path] : paths) args.insert(args.end(), {"--version", std::to_string(version), path});
    bool ok = false;
    auto got = Walk(args, dir, ok);
    EXPECT_TRUE(ok);
    for (const auto& [version, path] : paths) {
        const auto& cols = got[path];
        ASSERT_EQ(cols.size(), 5u) << version << ": " << (cols.empty() ? "" : cols[0]);
        EXPECT_EQ(cols[1], cols[2]) << version << ": walked to the end";
        // Seven layers and a generated guide; frames: 3 + 1 + 2 + 2 + (1 guide) + 2 (morph) + 1.
        EXPECT_EQ(cols[3],
                  "CPicButton=1,CPicFrame=12,CPicLayer=8,CPicPage=1,CPicShape=4,CPicSprite=2,CPicSymbol=2,"
                  "CPicText=2,CPicVideoStream=1")
            << version;
        // Only the edit field was named, which is why just the second text entry has a name before
        // the font.
        EXPECT_EQ(cols[4], "@Noto Sans|field@Noto Sans") << version;
    }
}

}  // namespace
