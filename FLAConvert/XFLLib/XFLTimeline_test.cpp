/*
 * Tests drive the timeline writers through small hand-built layers and read back the XML they
 * produce. Covered are frame attributes, shape-tween splitting, placed elements and blend modes,
 * sounds, layer lists with masks, init-action routing, symbol names and linkage, and class-text
 * extraction. Several tests change the global folders() setting for their cases and set
 * CREATEFOLDER back to true at the end. The class-writer test installs a capture-free hook and
 * clears it again afterwards.
 */
#include "FLAConvert/XFLLib/XFLTimeline.h"

#include <gtest/gtest.h>

#include "FLAConvert/FlaLib/FlaModel_test.h"
#include "FLAConvert/XFLLib/XFLDOMDocument.h"
#include "FLAConvert/XFLLib/XFLTest_test.h"
#include "FLAConvert/XFLLib/XFLValues.h"
#include "KMCommon/MacCommon/FileUtil.h"
#include "VAVIza/CSWFLib/kroAction.h"
#include "VAVIza/CSWFLib/kroButton.h"
#include "VAVIza/CSWFLib/kroFrameClip.h"
#include "VAVIza/CSWFLib/kroMorphShape.h"
#include "VAVIza/CSWFLib/kroMovieClip.h"
#include "VAVIza/CSWFLib/kroSound.h"
#include "VAVIza/CSWFLib/kroSoundInfo.h"
#include "VAVIza/CSWFLib/kroVideo.h"

namespace {

using xfltest::Attributes;

template <class T>
std::unique_ptr<T> Obj(uint16_t id)
{
    // Only the id is set; each test fills any other fields it needs.
    auto obj = std::make_unique<T>();
    obj->m_id = id;
    return obj;
}

kroFrameClip* AddSpan(kroLayer& layer, unsigned short start, unsigned short length)
{
    // The layer owns the span; the back link to the layer is set by hand.
    layer.m_frameClips.push_back(std::make_unique<kroFrameClip>(start, length));
    kroFrameClip* clip = layer.m_frameClips.back().get();
    clip->m_pLayer = &layer;
    return clip;
}

// One layer's frames written alone.
std::string FramesOf(kroLayer& layer)
{
    xfltest::Doc d;
    // BuinldLayer leaves its parse argument unnamed, so passing null is fine here.
    XFLLayer(&layer, kXFLLayerNormal, true, 0).BuinldLayer(d.root, d.doc, nullptr);
    return d.Text();
}

size_t Count(const std::string& text, const std::string& what)
{
    size_t n = 0;
    // The search resumes one past each hit, so overlapping matches are counted too.
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

TEST(XFLFrame, SpanAttributes)
{
    kroLayer layer("L", 0);
    AddSpan(layer, 0, 1);
    kroFrameClip* labelled = AddSpan(layer, 1, 3);
    labelled->m_label = "start<&>";
    kroFrameClip* motion = AddSpan(layer, 4, 2);
    motion->m_flags |= kroFrameMotion;
    // A tween-scale value of 0 must show up as motionTweenScale="false".
    motion->m_motionParam.m_bTweenScale = 0;
    const std::string text = FramesOf(layer);
    // The writer keeps attributes sorted by name, so each frame's set is compared.
    EXPECT_NE(text.find("<DOMFrame duration=\"1\" index=\"0\" motionTweenSnap=\"false\">\n"
                        "\t\t\t\t<elements/>"),
              std::string::npos)
        << text;
    // The label's markup characters must come out escaped inside the name attribute.
    EXPECT_NE(text.find("duration=\"3\" index=\"1\" labelType=\"name\" motionTweenSnap=\"false\" "
                        "name=\"start&lt;&amp;&gt;\""),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("duration=\"2\" index=\"4\" motionTweenScale=\"false\" motionTweenSnap=\"false\" "
                        "tweenType=\"motion\""),
              std::string::npos)
        << text;
    // An empty lint result means the XML is well formed.
    EXPECT_EQ(xfltest::XmlLintProblem(text), "");
}

TEST(XFLFrame, ShapeTweenSplitsIntoTweenAndEndKey)
{
    auto morph = Obj<kroMorphShape>(5);
    morph->m_startShape = fla_test::ShapeOf({fla_test::M(0, 0), fla_test::S(-1, 1, -1), fla_test::L(200, 0),
                                             fla_test::L(0, 200), fla_test::L(-200, -200)},
                                            1);
    morph->m_endShape = fla_test::ShapeOf(
        {fla_test::M(0, 0), fla_test::L(400, 0), fla_test::L(0, 400), fla_test::L(-400, -400)}, 1);
    struct Case {
        unsigned short start, length;
        std::vector<std::string> frames;  // index/duration pairs
        size_t tweens;
    };
    // Start 10 and length 5 split into a four-frame tween and an end key at 14. Start 3 and length
    // 1 give one key with no MorphShape.
    const Case cases[] = {
        {10, 5, {"duration=\"4\" index=\"10\"", "duration=\"1\" index=\"14\""}, 1},
        {3, 1, {"duration=\"1\" index=\"3\""}, 0},
    };
    for (const Case& c : cases) {
        kroLayer layer("L", 0);
        kroFrameClip* span = AddSpan(layer, c.start, c.length);
        kroMatrix m;
        kroCharacterKey* key = span->AddCharacter(morph.get(), m, kroCxform(), 0, nullptr);
        auto* last = new kroCharacter();
        last->m_matrix.m_x = 1000;
        // Fills the key with c.length placements; for longer spans the last one is swapped for a
        // placement moved 1000 along x.
        key->ResetCList(new kroCharacter(), c.length, true);
        if (c.length > 1) {
            delete key->m_cList.back();
            key->m_cList.back() = last;
        } else {
            // A one-frame span never reads a second placement, so the spare one is freed here.
            delete last;
        }
        const std::string text = FramesOf(layer);
        EXPECT_EQ(Count(text, "<DOMFrame "), c.frames.size()) << text;
        for (const std::string& f : c.frames)
            EXPECT_NE(text.find(f), std::string::npos) << f << "\n" << text;
        EXPECT_EQ(Count(text, "tweenType=\"shape\""), c.tweens);
        EXPECT_EQ(Count(text, "<MorphShape"), c.tweens);
        // Each written frame carries one start or end shape.
        EXPECT_EQ(Count(text, "<DOMShape"), c.frames.size());
        if (c.length > 1) {
            // The end shape is placed by the last placement's matrix (1000 twips = 50 px right).
            const auto segments = text.substr(text.find("index=\"14\""));
            EXPECT_NE(segments.find("!1000 0"), std::string::npos) << segments;
        }
    }
}

TEST(XFLFrame, PlacedElements)
{
    // With folders off, item names come out bare, e.g. "sprite 12".
    XFLLibrary::folders().CREATEFOLDER = false;
    auto sprite = Obj<kroSprite>(12);
    auto video = Obj<kroVideo>(7);
    video->m_width = 320;
    video->m_height = 240;
    struct Case {
        uint8_t blend;
        const char* expected;  // blendMode value, "" for none
    };
    // Modes 0, 1, 15 and 255 lie outside the table and must write no blendMode; 2 through 14 map
    // in order.
    const Case cases[] = {{0, ""}, {1, ""}, {2, "layer"}, {3, "multiply"}, {13, "overlay"}, {14, "hardlight"},
                          {15, ""}, {255, ""}};
    for (const Case& c : cases) {
        kroLayer layer("L", 0);
        kroFrameClip* span = AddSpan(layer, 0, 1);
        kroCharacterKey* key = span->AddCharacter(sprite.get(), kroMatrix(), kroCxform(), 0, nullptr);
        key->m_name = "walker";
        key->m_blendMode = c.blend;
        const std::string text = FramesOf(layer);
        const std::string attrs = std::string(c.expected).empty()
                                      ? ""
                                      : "blendMode=\"" + std::string(c.expected) + "\" ";
        EXPECT_NE(text.find("<DOMSymbolInstance " + attrs + "libraryItemName=\"sprite 12\" loop=\"loop\" "
                            "name=\"walker\" symbolType=\"movie clip\">"),
                  std::string::npos)
            << int(c.blend) << "\n" << text;
    }
    // A video, and a key that lost its placements (no element).
    kroLayer layer("L", 0);
    kroFrameClip* span = AddSpan(layer, 0, 1);
    span->AddCharacter(video.get(), kroMatrix(), kroCxform(), 0, nullptr);
    // A key with its placement list cleared must produce no element at all.
    span->AddCharacter(sprite.get(), kroMatrix(), kroCxform(), 0, nullptr)->ClearCList();
    const std::string text = FramesOf(layer);
    // The 320 by 240 video must appear as 6400 by 4800.
    EXPECT_NE(text.find("<DOMVideoInstance frameBottom=\"4800\" frameRight=\"6400\" libraryItemName=\"streamvideo 7\" "
                        "name=\"\">"),
              std::string::npos)
        << text;
    EXPECT_EQ(Count(text, "<DOMSymbolInstance"), 0u);
    // The objects' key lists are emptied before the objects go out of scope.
    video->m_characterKeys.clear();
    sprite->m_characterKeys.clear();
    XFLLibrary::folders().CREATEFOLDER = true;
}

TEST(XFLFrame, Sounds)
{
    XFLLibrary::folders().CREATEFOLDER = false;
    auto sound = Obj<kroSound>(4);
    struct Case {
        uint32_t kind;
        uint16_t loops;
        const char* attributes;
        bool envelope;
    };
    // With no loop count, soundName must sit right after motionTweenSnap, so no soundLoop may come
    // between. A stream sound ignores its loop count of 2 and gets no envelope.
    const Case cases[] = {
        {kroSoundInstance::soundEvent, 3, "soundLoop=\"3\" soundName=\"sound 4\"", true},
        {kroSoundInstance::soundEvent, 0, "motionTweenSnap=\"false\" soundName=\"sound 4\">", true},
        {kroSoundInstance::soundStream, 2, "soundName=\"sound 4\" soundSync=\"stream\" soundZoomLevel=\"65535\"", false},
    };
    for (const Case& c : cases) {
        kroLayer layer("L", 0);
        kroFrameClip* span = AddSpan(layer, 0, 1);
        span->m_sound->m_soundType = c.kind;
        span->m_sound->m_soundObj = sound.get();
        span->m_sound->m_soundInfo.m_loopCount = c.loops;
        const std::string text = FramesOf(layer);
        EXPECT_NE(text.find(c.attributes), std::string::npos) << text;
        EXPECT_EQ(Count(text, "<SoundEnvelopePoint level0=\"32768\" level1=\"32768\"/>"), c.envelope ? 1u : 0u);
    }
    XFLLibrary::folders().CREATEFOLDER = true;
}

// A sprite whose movie clip receives the test layers; `frames` picks the layer constructor's
// second argument, 2 or 0.
struct Timeline {
    kroSprite owner;
    kroMovieClip& clip = *owner.m_pMovieClip;
    kroLayer* Add(const char* name, bool mask, bool masked, bool frames)
    {
        auto* layer = new kroLayer(name, frames ? 2 : 0);
        layer->m_bMask = mask;
        layer->m_bMasked = masked;
        clip.AddLayer(layer);
        return layer;
    }
};

TEST(XFLMovieClip, LayerListWithMasksAndCurrentLayer)
{
    Timeline t;
    // The owner link lets IsButton inspect the owning object's type.
    t.clip.m_pOwner = &t.owner;
    t.Add("A", false, false, true);
    t.Add("M", true, false, false);
    t.Add("B", false, true, true);
    t.Add("C", false, true, true);
    t.Add("D", false, false, false);
    XFLMovieClip item(&t.clip, nullptr);
    std::vector<std::unique_ptr<XFLLayer>> list;
    item.MakeXFLLayerList(list);
    // Empty layer D is dropped; empty mask M is kept with its two masked layers.
    ASSERT_EQ(list.size(), 4u);
    const XFLLayerType kinds[] = {kXFLLayerNormal, kXFLLayerMask, kXFLLayerMasked, kXFLLayerMasked};
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(list[i]->m_type, kinds[i]) << i;
    EXPECT_EQ(list[1]->m_nDependants, 2);
    // A is the first non-guide layer with frames, so it is current.
    EXPECT_TRUE(list[0]->m_bCurrent);
    xfltest::Doc d;
    item.BuildXFLLayerList(list, d.root, d.doc);
    // Both masked entries point at the mask's list index 1.
    EXPECT_EQ(list[2]->m_nParentIndex, 1);
    EXPECT_EQ(list[3]->m_nParentIndex, 1);
    const std::string text = d.Text();
    EXPECT_EQ(Count(text, "current=\"true\" isSelected=\"true\""), 1u);
    EXPECT_EQ(Count(text, "layerType=\"mask\""), 1u);
    EXPECT_EQ(Count(text, "parentLayerIndex=\"1\""), 2u);
}

TEST(XFLMovieClip, InitActionGoesToTheCurrentLayerOrItsClassFile)
{
    // Static so the capture-free lambda, convertible to the hook's function-pointer type, can
    // still record its calls.
    static std::vector<std::pair<std::string, std::string>> written;
    XFLMovieClip::ClassWriter() = [](const std::string& name, const std::string& text) {
        written.emplace_back(name, text);
        return std::string("a/b/Walker.as");
    };
    struct Case {
        bool isClass;
        const char* source;
        const char* classText;  // what the class file gets; null: none
        const char* inFrame;    // what the first frame holds; null: nothing
    };
    // A class action goes to the class file with its initclip lines cut and leaves the frames
    // without a script; a plain action goes to the first frame.
    const Case cases[] = {
        {true, "#initclip 1\r\nclass a.b.Walker {}\r\n#endinitclip\r\n", "class a.b.Walker {}\r\n", nullptr},
        {true, "class a.b.Walker {}", "class a.b.Walker {}", nullptr},
        {false, "trace(1);\r\n", nullptr, "trace(1);"},
    };
    for (const Case& c : cases) {
        written.clear();
        Timeline t;
        t.Add("A", false, false, true);
        t.clip.m_pAction = std::make_unique<kroAction>();
        t.clip.m_pAction->m_sourceCode = c.source;
        t.clip.m_pAction->m_isAS20Class = c.isClass;
        t.clip.m_pAction->m_AS20ClassName = "a.b.Walker";
        XFLMovieClip item(&t.clip, nullptr);
        item.BuildLibraryObject(&t.owner);
        if (c.classText) {
            ASSERT_EQ(written.size(), 1u);
            EXPECT_EQ(written[0].first, "a.b.Walker");
            EXPECT_EQ(written[0].second, c.classText);
            EXPECT_EQ(item.m_asClassPath, "./a/b/Walker");
        } else {
            EXPECT_TRUE(written.empty());
            EXPECT_EQ(item.m_asClassPath, "");
        }
        EXPECT_EQ(item.m_content.find("<Actionscript>") != std::string::npos, c.inFrame != nullptr);
        if (c.inFrame) {
            EXPECT_NE(item.m_content.find(c.inFrame), std::string::npos) << item.m_content;
        }
    }
    XFLMovieClip::ClassWriter() = nullptr;
}

TEST(XFLMovieClip, ItemNamesLinkageAndEntries)
{
    struct Case {
        bool button, folders;
        uint8_t linkType;
        const char *identifier, *url;
        const char *file, *itemAttrs, *include;
    };
    // Cases cover folder-qualified and bare names, ActionScript and runtime-sharing linkage, and a
    // button's symbolType and include icon.
    const Case cases[] = {
        {false, true, 0, "", "", "Sprite/sprite 12.xml",
         "name=\"Sprite/sprite 12\" sourceLibraryItemHRef=\"sprite 12\"",
         "<Include href=\"Sprite/sprite 12.xml\" loadImmediate=\"false\"/>"},
        {false, false, 1, "Walker", "", "sprite 12.xml",
         "linkageExportForAS=\"true\" linkageIdentifier=\"Walker\" name=\"sprite 12\" "
         "sourceLibraryItemHRef=\"sprite 12\"",
         "<Include href=\"sprite 12.xml\" loadImmediate=\"false\"/>"},
        {false, false, 2, "Walker", "lib.swf", "sprite 12.xml",
         "linkageExportForRS=\"true\" linkageIdentifier=\"Walker\" linkageURL=\"lib.swf\" name=\"sprite 12\"",
         "<Include href=\"sprite 12.xml\" loadImmediate=\"false\"/>"},
        {true, false, 0, "", "", "button 12.xml",
         "name=\"button 12\" sourceLibraryItemHRef=\"button 12\" symbolType=\"button\"",
         "<Include href=\"button 12.xml\" itemIcon=\"0\" loadImmediate=\"false\"/>"},
    };
    for (const Case& c : cases) {
        // Each case writes its library into a fresh scratch directory.
        vex::test::ScratchDir dir;
        XFLLibrary::folders().CREATEFOLDER = c.folders;
        std::unique_ptr<kroObj> owner;
        kroMovieClip* clip;
        if (c.button) {
            auto b = Obj<kroButton>(12);
            clip = b->m_pMovieClip.get();
            owner = std::move(b);
        } else {
            auto s = Obj<kroSprite>(12);
            clip = s->m_pMovieClip.get();
            owner = std::move(s);
        }
        clip->m_pOwner = owner.get();
        XFLLibrary library(nullptr);
        auto* item = new XFLMovieClip(clip, nullptr);
        item->m_linkageType = c.linkType;
        item->m_linkageIdentifier = c.identifier;
        item->m_linkageURL = c.url;
        item->BuildLibraryObject(owner.get());
        library.AddElement(item);
        EXPECT_NE(item->m_content.find(c.itemAttrs), std::string::npos) << item->m_content;
        EXPECT_NE(item->m_content.find("<DOMTimeline name=\"" + item->m_itemName + "\">"), std::string::npos);
        EXPECT_TRUE(library.WriteToFile(dir.path()));
        EXPECT_TRUE(PathFileExists(dir.path() + "LIBRARY/" + c.file)) << c.file;
        XFLDOMDocument dom;
        const std::string text = dom.BuildDocument(nullptr, &library);
        EXPECT_NE(text.find(c.include), std::string::npos) << text;
        // Clears the library before the next case builds a new one.
        library.Reset();
    }
    XFLLibrary::folders().CREATEFOLDER = true;
}

TEST(XFLMovieClip, InitActionClassText)
{
    // Each marker is cut only where present, and a bare "#initclip" leaves nothing.
    const std::pair<const char*, const char*> cases[] = {
        {"#initclip 2\r\nbody\r\n#endinitclip\r\n", "body\r\n"},
        {"#initclip 2\r\nbody", "body"},
        {"body\r\n#endinitclip\r\n", "body\r\n"},
        {"short", "short"},
        {"#initclip", ""},
    };
    for (const auto& [source, text] : cases)
        EXPECT_EQ(XFLMovieClip::InitActionClassText(source), text) << source;
}

}  // namespace
