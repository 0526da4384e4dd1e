// Every model class through the object stream: write, read back, compare;
// hand-made streams of the older layouts; hostile streams.
#include "VAVIza/CSWFLib/kroAction.h"
#include "VAVIza/CSWFLib/kroModel_test.h"
#include "VAVIza/CSWFLib/kroMovieClip.h"
#include "VAVIza/CSWFLib/kroSoundInfo.h"

namespace {

using kro_test::ModelTest;

// Adds nothing to ModelTest, so each test here starts and ends with a released keeper.
class StreamTest : public ModelTest {};

using kro_test::MaybeSeed;

// The braces of each block are {data, flags, keyCode, isInitAction}, as the checks below read them
// back. The SWF version and the two flags are fixed, so every container these tests build carries
// the same values there. The caller owns the result.
std::unique_ptr<kroAction> Actions(uint8_t kind, std::initializer_list<BinActionSeg> blocks, const char* source)
{
    auto a = std::make_unique<kroAction>();
    a->m_type = kind;
    a->m_swfVersion = 8;
    for (const BinActionSeg& b : blocks) a->m_codeBlocks.push_back(b);
    a->m_sourceCode = source;
    a->m_useSourceCode = false;
    a->m_extraFlag = true;
    return a;
}

// A library of a sound, a leaf sprite and a sprite whose timeline uses every
// part of the model.
void BuildRichLibrary(kroLibrary& lib)
{
    // Object 1 stands for the sound in the checks below; only its multi-byte UTF-8 name is checked
    // after reload, so the test shows names survive byte for byte.
    auto* named = new kroSprite();
    named->m_id = 1;
    named->m_name = "Sound \xF0\x9F\x8E\xB5";
    lib.AddObj(named, true);
    // The leaf carries three raw data bytes, every link field, a tag code, bounds, a non-identity
    // matrix and a colour transform, so each object field goes through the stream with a
    // non-default value.
    auto* leaf = new kroSprite();
    leaf->m_id = 2;
    leaf->m_name = "Leaf";
    leaf->SetData(reinterpret_cast<const uint8_t*>("\x01\x02\x03"), 3);
    leaf->m_linkType = 1;
    leaf->m_linkName = "leafLink";
    leaf->m_linkClass = "pkg.Leaf";
    leaf->m_linkURL = "lib.swf";
    leaf->m_bExportInFirstFrame = false;
    leaf->m_tagCode = 39;
    leaf->m_bounds = kroRect(-20, -40, 60, 80);
    leaf->m_matrix = kroMatrix(1.5f, 0.5f, 0.25f, -0.25f, 100, -200);
    leaf->m_cxform.ra = 0.5f;
    leaf->m_cxform.gb = 30;
    lib.AddObj(leaf, true);

    // The main sprite's timeline uses the leaf, but never object 1; GetUsedObjs at the end relies
    // on that.
    auto* main = new kroSprite();
    main->m_id = 3;
    main->m_strExtra = "extra";
    main->m_bExtra2 = true;
    kroMovieClip& clip = *main->m_pMovieClip;
    clip.m_nExtra = 5;
    clip.m_intList1 = {1, -2, 3};
    clip.m_intList2 = {7};
    // The one block is flagged as an init action; after reload this is what GetDoInitActionSeg
    // finds.
    clip.m_pAction = Actions(actionSegInit, {{{0x07, 0x00}, 0, 0, true}}, "#initclip\r\n");

    auto* top = new kroLayer("Layer 2", 6);
    top->m_bMask = true;
    top->m_bOption1 = false;
    // Three points with a control point in the middle; only the point count is checked after
    // reload.
    top->m_guideLines.push_back(
        kro_test::GuideLine({{kGuidPointAnchor, 0, 0}, {kGuidPointControl, 100, 300}, {kGuidPointAnchor, 200, -5}}));
    clip.AddLayer(top);
    // The new layer already has one span; it gets the label, the tween settings, the frame actions
    // and both keys.
    kroFrameClip* first = top->m_frameClips.front().get();
    first->m_label = "start \xE4\xB8\xAD";
    first->m_motionParam.m_posEase = -40;
    first->m_motionParam.m_bOrientToPath = 1;
    first->m_action = Actions(actionSegFrame, {{{0x06, 0x00}, 0, 0, false}, {{}, 0, 0, false}}, "play();\r\n");
    // The fourth argument comes back as each instance's m_ratio (2). Without a call to
    // ChangeToMultiCharacters, all of this key's instance slots point to one character.
    kroCharacterKey* single = first->AddCharacter(leaf, kroMatrix(1, 1, 0, 0, 5, 6), kroCxform(), 2, nullptr);
    single->m_name = "one";
    single->m_ptAnchor = {11, -12};
    single->m_clipDepth = 4;
    single->m_depth = 3;
    // Two blocks with different flags and key code 65; the first block's key code is checked after
    // reload.
    single->m_action =
        Actions(actionSegSprite, {{{0x07, 0x00}, 0x20000, 65, false}, {{0x06, 0x00}, 0x1, 0, false}}, "");
    kroCxform tint;
    // Equal multipliers with an added red offset; after reload the multi key reports
    // kroCxStyleTint.
    tint.ra = tint.ga = tint.ba = 0.5f;
    tint.rb = 100;
    kroCharacterKey* multi = first->AddCharacter(leaf, kroMatrix(), tint, 0, nullptr);
    // Multi mode gives the key one instance per frame, six here; each gets its own x offset i * 10
    // to show which instances end up in which span.
    multi->ChangeToMultiCharacters();
    for (int i = 0; i < 6; ++i) multi->m_cList[static_cast<size_t>(i)]->m_matrix.m_x = i * 10;
    // Splitting at frame 4 leaves instances 0–3 in the first span and moves 4 and 5 into a new
    // span, where index 1 has x = 50; each span then has both keys.
    top->ConvertToKeyFrame(4);

    auto* bottom = new kroLayer("Layer 1", 0);
    clip.AddLayer(bottom);
    auto* soundSpan = new kroFrameClip(2, 3);
    // After this the bottom layer holds two spans, with the sound on the last one.
    bottom->InsertFrameClip(soundSpan, 2, false);
    kroSoundInstance& placed = *soundSpan->m_sound;
    placed.m_soundType = kroSoundInstance::soundStream;
    placed.m_hasLoops = true;
    placed.m_loopCount = 3;
    placed.m_soundInfo.m_effect = kroSoundInfo::kEffectCustom;
    placed.m_soundInfo.m_inPoint = 10;
    placed.m_soundInfo.m_outPoint = 90000;
    placed.m_soundInfo.SetSyncStopFlag(true);
    // In step with the instance's loops, as generation and the reader keep them.
    placed.m_soundInfo.SetFlag(kroSoundInfo::kHasLoops, true);
    placed.m_soundInfo.m_loopCount = 3;
    // Each point is {m_mark44, left level, m_rightLevel} in that order; the checks read back the
    // second point's mark and the third's right level.
    const kroSoundEnvelope points[] = {{0, 32768, 0}, {44100, 0, 32768}, {88200, 16000, 16000}};
    placed.m_soundInfo.SetEnvelopes(points, 3);
    lib.AddObj(main, true);
}

TEST_F(StreamTest, RichLibraryRoundTrips)
{
    BuildRichLibrary(Lib());
    oBinStream out;
    Lib().WriteToBinStream(out);
    // With VEX_WRITE_SEEDS set, the whole library stream is saved with prefix 0x00 and the main
    // timeline alone with prefix 0x08.
    MaybeSeed("library-rich", {0x00}, out);
    oBinStream timeline;
    static_cast<kroSprite*>(Lib().FindObjByID(3))->m_pMovieClip->WriteToBinStream(timeline);
    MaybeSeed("timeline-rich", {0x08}, timeline);
    // Kept as a copy: ReloadLibrary releases the keeper, and with it the objects that wrote these
    // bytes.
    const std::vector<uint8_t> written = out.ToBytes();

    ASSERT_TRUE(kro_test::ReloadLibrary(written));

    // Everything streamed comes back: writing again gives the same bytes
    // (but for the serial counter, which reading advances once per object).
    EXPECT_EQ(Lib().m_libIdCounter, 6u);
    // The counter was 3 when the first write ran, after three AddObj calls; reading three objects
    // took it to 6, so it is put back for the bytes to match.
    Lib().m_libIdCounter = 3;
    oBinStream again;
    Lib().WriteToBinStream(again);
    const std::vector<uint8_t> rewritten = again.ToBytes();
    ASSERT_EQ(rewritten.size(), written.size());
    // Checked byte by byte so a mismatch reports its first offset.
    for (size_t i = 0; i < written.size(); ++i) ASSERT_EQ(rewritten[i], written[i]) << "at byte " << i;

    ASSERT_EQ(Lib().m_objList.size(), 3u);
    kroObj* sound = Lib().FindObjByID(1);
    auto* leaf = dynamic_cast<kroSprite*>(Lib().FindObjByID(2));
    auto* main = dynamic_cast<kroSprite*>(Lib().FindObjByID(3));
    ASSERT_TRUE(sound && leaf && main);
    EXPECT_EQ(sound->m_name, "Sound \xF0\x9F\x8E\xB5");
    EXPECT_EQ(leaf->m_linkClass, "pkg.Leaf");
    EXPECT_FALSE(leaf->m_bExportInFirstFrame);
    ASSERT_EQ(leaf->m_nDataLen, 3u);
    EXPECT_EQ(leaf->m_matrix, kroMatrix(1.5f, 0.5f, 0.25f, -0.25f, 100, -200));

    const kroMovieClip& clip = *main->m_pMovieClip;
    EXPECT_EQ(clip.m_pOwner, main);
    EXPECT_EQ(clip.m_intList1, (std::vector<int32_t>{1, -2, 3}));
    ASSERT_TRUE(clip.m_pAction);
    EXPECT_TRUE(clip.m_pAction->m_codeBlocks.front().isInitAction);
    EXPECT_NE(main->GetDoInitActionSeg(), nullptr);
    ASSERT_EQ(clip.m_layerList.size(), 2u);
    const kroLayer& top = *clip.m_layerList[0];
    EXPECT_TRUE(top.m_bMask);
    EXPECT_FALSE(top.m_bOption1);
    ASSERT_EQ(top.m_guideLines.size(), 1u);
    EXPECT_EQ(top.m_guideLines.front()->count, 3);
    ASSERT_EQ(top.m_frameClips.size(), 2u);
    const kroFrameClip& first = *top.m_frameClips.front();
    EXPECT_EQ(first.m_pLayer, &top);
    EXPECT_EQ(first.m_label, "start \xE4\xB8\xAD");
    EXPECT_EQ(first.m_motionParam.m_posEase, -40);
    ASSERT_TRUE(first.m_action);
    EXPECT_EQ(first.m_action->m_codeBlocks.size(), 2u);
    EXPECT_EQ(first.m_action->m_sourceCode, "play();\r\n");
    EXPECT_FALSE(first.m_action->m_useSourceCode);
    ASSERT_EQ(first.m_keys.size(), 2u);
    const kroCharacterKey& single = *first.m_keys.front();
    EXPECT_EQ(single.m_obj, leaf);
    EXPECT_FALSE(single.m_bMulti);
    ASSERT_EQ(single.GetCharacterCount(), 4);
    // In single mode every slot is the same character object, and it points back at its key.
    EXPECT_EQ(single.m_cList[0], single.m_cList[3]);
    EXPECT_EQ(single.m_cList[0]->m_key, &single);
    EXPECT_EQ(single.m_cList[0]->m_ratio, 2);
    EXPECT_EQ(single.m_ptAnchor.y, -12);
    ASSERT_TRUE(single.m_action);
    EXPECT_EQ(single.m_action->m_codeBlocks.front().keyCode, 65);
    const kroCharacterKey& multi = *first.m_keys.back();
    EXPECT_TRUE(multi.m_bMulti);
    EXPECT_EQ(multi.m_cxStyle, kroCxStyleTint);
    ASSERT_EQ(multi.GetCharacterCount(), 4);
    EXPECT_EQ(multi.m_cList[3]->m_matrix.m_x, 30);
    EXPECT_EQ(top.m_frameClips.back()->m_keys.back()->m_cList[1]->m_matrix.m_x, 50);
    // The leaf is used by both keys in each of the two spans, so it holds four keys.
    EXPECT_EQ(leaf->m_characterKeys.size(), 4u);

    const kroLayer& bottom = *clip.m_layerList[1];
    ASSERT_EQ(bottom.m_frameClips.size(), 2u);
    const kroSoundInstance& placed = *bottom.m_frameClips.back()->m_sound;
    EXPECT_EQ(placed.m_soundType, kroSoundInstance::soundStream);
    EXPECT_TRUE(placed.m_soundInfo.IsSyncStop());
    EXPECT_TRUE(placed.m_soundInfo.GetFlag(kroSoundInfo::kHasLoops));
    EXPECT_EQ(placed.m_soundInfo.m_loopCount, 3);
    EXPECT_EQ(placed.m_soundInfo.m_effect, kroSoundInfo::kEffectCustom);
    ASSERT_EQ(placed.m_soundInfo.m_envCount, 3);
    EXPECT_EQ(placed.m_soundInfo.m_envelopes[1].m_mark44, 44100u);
    EXPECT_EQ(placed.m_soundInfo.m_envelopes[2].m_rightLevel, 16000);
    EXPECT_EQ(placed.m_soundInfo.m_owner, &placed);

    std::list<kroObj*> used;
    main->GetUsedObjs(used);
    // The leaf appears once although four keys use it, and the unplaced object 1 not at all.
    EXPECT_EQ(used, (std::list<kroObj*>{leaf}));
}

TEST_F(StreamTest, EveryCutOfTheStreamFails)
{
    BuildRichLibrary(Lib());
    oBinStream out;
    Lib().WriteToBinStream(out);
    const std::vector<uint8_t> written = out.ToBytes();
    // Every seventh prefix length from 0 up, never the full stream; each must fail.
    for (size_t cut = 0; cut < written.size(); cut += 7) {
        // A fresh keeper for each cut, so objects left by a failed read do not carry into the next
        // one.
        kroDataKeeper::ReleaseInstance();
        iBinStream in;
        in.ReadFromMemory(cut, written.data());
        EXPECT_FALSE(Lib().ReadFromBinStream(in)) << cut;
    }
}

TEST_F(StreamTest, ActionCopyAppendsDeepCopies)
{
    auto a = Actions(actionSegButton, {{{1, 2, 3}, 0x8, 0, false}}, "on (press) {}");
    a->m_isAS20Class = true;
    a->m_AS20ClassName = "a.B";
    std::unique_ptr<kroObj> clone(a->Clone());
    auto* b = dynamic_cast<kroAction*>(clone.get());
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->m_codeBlocks.front().data, (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_EQ(b->m_codeBlocks.front().flags, 0x8u);
    EXPECT_TRUE(b->IsAS20Class());
    EXPECT_EQ(b->GetAS20ClassName(), "a.B");
    // Copy returns 1 and appends the source's blocks to the target's instead of replacing them, so
    // the clone goes from one block to two.
    EXPECT_EQ(a->Copy(b), 1);
    EXPECT_EQ(b->m_codeBlocks.size(), 2u);
    EXPECT_TRUE(b->HasAction());
    b->m_useSourceCode = true;
    b->m_sourceCode.clear();
    // With m_useSourceCode set, only the text counts, so an empty text means no action even though
    // blocks remain.
    EXPECT_FALSE(b->HasAction());
    kroAction fresh;
    EXPECT_FALSE(fresh.HasAction());
    EXPECT_FALSE(fresh.IsAS20Class());
}

// --- older layouts, written by hand ---

void WriteObjHead(oBinStream& s, unsigned short id, const char* name)
{
    // Id, a raw data length of 0, name, identity matrix, default colour transform, bounds (1, 2,
    // 3, 4) and link type 1, in the order the object reader takes them.
    s << id;
    s << 0u;  // no raw data
    s << std::string(name);
    kroMatrix().WriteToBinStream(s);
    kroCxform().WriteToBinStream(s);
    kroRect(1, 2, 3, 4).WriteToBinStream(s);
    s << static_cast<unsigned char>(1);  // link type
}

TEST_F(StreamTest, ObjectLayouts)
{
    struct Case {
        kroDocVersion version;
        bool url, cls;
    };
    // Documents from 1.60 on add the link URL string; from 2.01 on they also add the link class.
    const Case cases[] = {{kroDocVer_1_0, false, false}, {kroDocVer_1_60, true, false}, {kroDocVer_2_0, true, false},
                          {kroDocVer_2_01, true, true}, {kroDocVer_2_02, true, true}};
    for (const Case& c : cases) {
        oBinStream s;
        WriteObjHead(s, 9, "old");
        // The first word is never checked; 22 comes back as m_tagCode. Three more words and the
        // link name follow.
        s << static_cast<unsigned short>(0xAAAA) << static_cast<unsigned short>(22);
        s << static_cast<unsigned short>(1) << static_cast<unsigned short>(2) << static_cast<unsigned short>(3);
        s << std::string("link");
        if (c.url) s << std::string("http://x/");
        if (c.cls) s << std::string("a.Cls");
        // The scope sets the document version the reader uses, for this pass of the loop only.
        kroDocVersionScope version(c.version);
        kroObj obj;
        ASSERT_TRUE(kro_test::ReadWhole(obj, s)) << int(c.version.major) << "." << int(c.version.minor);
        EXPECT_EQ(obj.m_id, 9);
        EXPECT_EQ(obj.m_tagCode, 22);
        EXPECT_EQ(obj.m_bounds, kroRect(1, 2, 3, 4));
        EXPECT_EQ(obj.m_linkName, "link");
        EXPECT_EQ(obj.m_linkURL, c.url ? "http://x/" : "");
        EXPECT_EQ(obj.m_linkClass, c.cls ? "a.Cls" : "");
    }
}

// A layer in the stream: id, name, four flags, spans (already written), no guides.
void WriteLayerHead(oBinStream& s, const char* name, uint32_t spans)
{
    // Only the span count is written here; the caller writes that many spans next, then the
    // guide-line count.
    s << 0u << std::string(name) << true << false << false << false << spans;
}

TEST_F(StreamTest, TimelineLayouts)
{
    // 1.0: a first layer without spans is dropped; none left gives one layer.
    {
        oBinStream s;
        s << 1u;
        WriteLayerHead(s, "Empty", 0);
        s << 0u;                         // no guide lines
        s << 1u << std::string("gone");  // discarded strings
        // The last three fields come back as m_curTime, m_layerCounter and m_nExtra.
        s << 7 << 3 << 9u;               // time, layer counter, extra
        kroDocVersionScope version(kroDocVer_1_0);
        kroMovieClip clip;
        ASSERT_TRUE(kro_test::ReadWhole(clip, s));
        ASSERT_EQ(clip.m_layerList.size(), 1u);
        EXPECT_EQ(clip.m_layerList[0]->m_name, "Layer");
        EXPECT_EQ(clip.m_layerList[0]->GetMaxTime(), 1);
        EXPECT_EQ(clip.m_curLayer, 0);
        EXPECT_EQ(clip.m_curTime, 7);
        EXPECT_EQ(clip.m_layerCounter, 3);
        EXPECT_EQ(clip.m_nExtra, 9u);
    }
    // 1.5: as 1.0, then init actions and the integer lists.
    // 1.60: discarded strings, then the current tail from the current layer on.
    for (kroDocVersion v : {kroDocVer_1_5, kroDocVer_1_60}) {
        oBinStream s;
        s << 0u;                               // no layers
        s << 2u << std::string("a") << std::string("b");
        if (v.minor == 60) s << 5;             // current layer
        s << 1 << 2 << 3u;
        s << false;                            // no init actions
        // Each list is its count followed by its values: {10, 20}, then {-1}.
        s << 2u << 10 << 20 << 1u << -1;       // the integer lists
        kroDocVersionScope version(v);
        kroMovieClip clip;
        ASSERT_TRUE(kro_test::ReadWhole(clip, s)) << int(v.minor);
        EXPECT_EQ(clip.m_intList1, (std::vector<int32_t>{10, 20}));
        EXPECT_EQ(clip.m_intList2, (std::vector<int32_t>{-1}));
        EXPECT_EQ(clip.m_curTime, 1);
        EXPECT_EQ(clip.m_curLayer, v.minor == 60 ? 5 : 0);
        // 1.5 with no layer left adds one.
        EXPECT_EQ(clip.m_layerList.size(), v.minor == 60 ? 0u : 1u);
    }
}

// A key of form 2.02 up to its instances: object id, depth 1, name "k", no
// clip depth or actions, anchor (x, 2), no colour effect, `count` instances.
void WriteKeyHead_2_02(oBinStream& s, unsigned short id, int x, uint32_t count)
{
    s << id << static_cast<unsigned short>(1) << std::string("k") << static_cast<unsigned short>(0) << false;
    // The anchor is (x, 2); 0x80FFFFFF is written as the colour effect field, and the last value
    // is the instance count that the caller must follow with that many characters.
    s << x << 2 << 0 << 0x80FFFFFFu << count;
}

// A span of the 1.0 form: no tween settings; frame actions in the 1.0
// container form; sound info without its effect byte.
void WriteSpan_1_0(oBinStream& s, bool withKey)
{
    // The two words are the span's start frame and its length (0 and 2); the hostile test below
    // shows their sum may not pass 65535. One key follows, or none.
    s << 0x102u << static_cast<unsigned short>(0) << static_cast<unsigned short>(2);
    s << (withKey ? 1u : 0u);
    if (withKey) {
        // Key form 2.02: no multi flag; two instances.
        WriteKeyHead_2_02(s, 4, 0, 2);
        kroCharacter().WriteToBinStream(s);
        kroCharacter c;
        c.m_ratio = 8;
        c.WriteToBinStream(s);
    }
    s << std::string("lbl") << static_cast<unsigned char>(3);
    // The container: object 1.0 form, kind, version, blocks, no lists.
    WriteObjHead(s, 0, "");
    s << static_cast<unsigned short>(0) << static_cast<unsigned short>(0) << static_cast<unsigned short>(0)
      << static_cast<unsigned short>(0) << static_cast<unsigned short>(0) << std::string();
    // Kind actionSegInit, then 6 and a count of two blocks; after the read the span keeps only the
    // frame block and the timeline gets the init block.
    s << static_cast<unsigned char>(actionSegInit) << 6u << 2u;
    static const uint8_t frameCode[] = {0x06, 0x00}, initCode[] = {0x07, 0x00};
    s.WriteBlockData(frameCode, 2);
    // Each block ends with its init flag: false for the frame block, true for the second.
    s << 0u << static_cast<unsigned char>(0) << false;
    s.WriteBlockData(initCode, 2);
    s << 0u << static_cast<unsigned char>(0) << true;
    s << 0u;
    // Sound instance: none; info 1.61 with two points.
    s << 0u << static_cast<unsigned char>(0) << 0u << 0u << static_cast<unsigned short>(0)
      << static_cast<unsigned char>(2);
    s << 0u << static_cast<unsigned short>(1) << static_cast<unsigned short>(2);
    s << 10u << static_cast<unsigned short>(3) << static_cast<unsigned short>(4);
    s << false << 1;
}

TEST_F(StreamTest, SpanAndKeyLayouts)
{
    auto* placed = new kroObj();
    // Id 4 matches the key's object id, so the reader resolves the key to this object through the
    // library.
    placed->m_id = 4;
    Lib().AddObj(placed, true);
    oBinStream s;
    s << 1u;
    WriteLayerHead(s, "Layer 1", 1);
    WriteSpan_1_0(s, true);
    s << 0u;                       // guide lines
    s << 0u << 0 << 0 << 0u;       // strings, time, counter, extra
    // Saved with prefix 0x0F, the seed for the 1.0 timeline reader.
    MaybeSeed("timeline-1.0", {0x0F}, s);
    kroDocVersionScope version(kroDocVer_1_0);
    kroMovieClip clip;
    ASSERT_TRUE(kro_test::ReadWhole(clip, s));
    ASSERT_EQ(clip.m_layerList.size(), 1u);
    const kroFrameClip& fc = *clip.m_layerList[0]->m_frameClips.front();
    EXPECT_EQ(fc.m_label, "lbl");
    EXPECT_EQ(fc.m_motionParam, kroMotionTweenParam());
    ASSERT_EQ(fc.m_keys.size(), 1u);
    const kroCharacterKey& key = *fc.m_keys.front();
    EXPECT_EQ(key.m_obj, placed);
    // A 2.02 key has no multi flag, yet with more than one instance it reads as multi.
    EXPECT_TRUE(key.m_bMulti);
    ASSERT_EQ(key.GetCharacterCount(), 2);
    EXPECT_EQ(key.m_cList[1]->m_ratio, 8);
    // The init block moved to the timeline's init actions.
    ASSERT_TRUE(fc.m_action);
    EXPECT_EQ(fc.m_action->m_type, actionSegFrame);
    ASSERT_EQ(fc.m_action->m_codeBlocks.size(), 1u);
    EXPECT_EQ(fc.m_action->m_codeBlocks.front().data[0], 0x06);
    ASSERT_TRUE(clip.m_pAction);
    EXPECT_EQ(clip.m_pAction->m_type, actionSegInit);
    ASSERT_EQ(clip.m_pAction->m_codeBlocks.size(), 1u);
    EXPECT_EQ(clip.m_pAction->m_codeBlocks.front().data[0], 0x07);
    // Both texts are made after the move; without editable actions the
    // frame actions are in import mode.
    EXPECT_NE(fc.m_action->m_sourceCode.find("play"), std::string::npos) << fc.m_action->m_sourceCode;
    EXPECT_EQ(fc.m_action->m_sourceCode.find("stop"), std::string::npos);
    EXPECT_FALSE(fc.m_action->m_useSourceCode);
    EXPECT_NE(clip.m_pAction->m_sourceCode.find("stop"), std::string::npos);
    // Sound info 1.61: points make a custom envelope.
    EXPECT_EQ(fc.m_sound->m_soundInfo.m_effect, kroSoundInfo::kEffectCustom);
    EXPECT_EQ(fc.m_sound->m_soundInfo.m_envCount, 2);
}

TEST_F(StreamTest, KeyLayout_2_02)
{
    auto* placed = new kroObj();
    placed->m_id = 6;
    Lib().AddObj(placed, true);
    oBinStream s;
    WriteKeyHead_2_02(s, 6, 1, 3);
    for (int i = 0; i < 3; ++i) kroCharacter().WriteToBinStream(s);
    kroDocVersionScope version(kroDocVer_2_02);
    kroCharacterKey key;
    ASSERT_TRUE(kro_test::ReadWhole(key, s));
    EXPECT_TRUE(key.m_bMulti);
    EXPECT_EQ(key.GetCharacterCount(), 3);
    EXPECT_EQ(key.m_ptAnchor.x, 1);
    EXPECT_EQ(key.m_obj, placed);
}

TEST_F(StreamTest, HostileCountsFailBeforeAllocating)
{
    // A key claiming four billion instances in multi mode.
    oBinStream s;
    // A key with every field empty or zero, multi mode set and 0xFFFFFFF0 instances; the read must
    // fail and leave no instances.
    s << static_cast<unsigned short>(0) << static_cast<unsigned short>(0) << std::string()
      << static_cast<unsigned short>(0) << false << 0 << 0 << 0 << 0u << true << 0xFFFFFFF0u;
    kroCharacterKey key;
    iBinStream in;
    kro_test::Load(in, s);
    EXPECT_FALSE(key.ReadFromBinStream(in));
    EXPECT_EQ(key.GetCharacterCount(), 0);

    // A span that would end past frame 65535.
    oBinStream span;
    span << 0x102u << static_cast<unsigned short>(65000) << static_cast<unsigned short>(1000) << 0u;
    // Start 65000 plus length 1000 passes 65535, so the read must fail.
    kroFrameClip fc(0, 1);
    iBinStream in2;
    kro_test::Load(in2, span);
    EXPECT_FALSE(fc.ReadFromBinStream(in2));

    // An editable action list that runs past the end of the stream fails the read.
    kroAction action;
    oBinStream a;
    action.WriteToBinStream(a);
    std::vector<uint8_t> bytes = a.ToBytes();
    // This assumes the default action ends with a four-byte list count, two one-byte flags and a
    // four-byte length for the empty text; writing 1 into the count's first byte makes it claim a
    // list that is not there.
    const size_t lists = bytes.size() - 4 - 2 - 4;  // before the two flags and the text
    bytes[lists] = 1;
    iBinStream in3;
    in3.ReadFromMemory(bytes.size(), bytes.data());
    kroAction back;
    EXPECT_FALSE(back.ReadFromBinStream(in3));
}

}  // namespace
