/*
 * Builds small SWF movies byte by byte with the swftest writers (U16, U32, Tag, Movie, Write),
 * parses each with CSWFParse::ParseFileStructure, then checks the root tag's direct children
 * (type, id, num, bounds, properties, links) and the bitmap, sound and video exports. Outside
 * tools (ImageMagick convert/identify, ffprobe), run through RunTool, confirm that the written
 * files decode; a test skips, or leaves out a check, when its tool is absent. The fixture tests
 * run the same exports over the shared movies. Child, Export, SmallJpeg and Probe are the helpers
 * the tests share.
 */
#include "SWFBase/SWFParse/SWFParse.h"

#include "Platform/testsupport/TestSupport.h"
#include "SWFBase/SWFParse/PNGInfo.h"
#include "SWFBase/SWFParse/SWFBitmapTestTools_test.h"
#include "SWFBase/SWFParse/SWFParseTestMovie_test.h"
#include "SWFBase/SWFParse/SWFTag.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>

using namespace swftest;
using vex::test::Compress;
using vex::test::ReadFile;
using vex::test::RunTool;
using vex::test::ScratchDir;

namespace {

// Looks only at the root's direct children, not into sprites or buttons. The post-decrement makes
// index 0 take the first match, and index 2 skips two matches and returns the third. Returns null
// when there are fewer matches than that.
CSWFTag* Child(CSWFParse& p, unsigned short type, int index = 0)
{
    for (CSWFTag* c : p.m_pRootTag->m_childList)
        if (c->m_tagPair.type == type && index-- == 0)
            return c;
    return nullptr;
}

// Calls one of CSWFParse's buffer-returning exporters through a member pointer. The bytes are
// copied in the return statement before `owned` frees the buffer with delete[]. A null buffer
// gives empty Bytes whatever the call returned, so pass `ok` to tell a failure from an empty
// result.
Bytes Export(CSWFParse& p, CSWFTag* tag, bool (CSWFParse::*fn)(unsigned char**, unsigned long*, CSWFTag*),
             bool* ok = nullptr)
{
    unsigned char* out = nullptr;
    unsigned long n = 0;
    const bool result = (p.*fn)(&out, &n, tag);
    if (ok)
        *ok = result;
    std::unique_ptr<unsigned char[]> owned(out);
    return out ? Bytes(out, out + n) : Bytes{};
}

// A small JPEG made by ImageMagick, or empty when it is missing.
Bytes SmallJpeg(const ScratchDir& dir, const std::string& size)
{
    // The size is part of the name, so JPEGs of different sizes in one folder do not overwrite
    // each other.
    const std::string file = dir.file("small" + size + ".jpg");
    // A solid-colour picture at quality 95. Any failure to start or run convert yields empty
    // bytes, which the caller treats as a reason to skip.
    if (!RunTool({"convert", "-size", size, "xc:rgb(10,200,30)", "-quality", "95", file}))
        return {};
    return ReadFile(file);
}

// Runs a tool with stdout written to probe.txt and returns that text. Each call truncates the same
// file, and a failing tool gives an empty string, which no expected value matches.
std::string Probe(const ScratchDir& dir, const std::vector<std::string>& args)
{
    const std::string out = dir.file("probe.txt");
    if (!RunTool(args, out))
        return {};
    const Bytes text = ReadFile(out);
    return std::string(text.begin(), text.end());
}

}  // namespace

TEST(SWFBitmapTags, LosslessNodesAndExports)
{
    ScratchDir dir;
    // DefineBitsLossless2 with 15-bit data: listed as a lossless bitmap, exported as BMP.
    Bytes l15;
    // Id 1, format 4, width 2, height 1. The width gives the expected rect.xmax of 2 * 20 = 40
    // twips.
    U16(l15, 1), U8(l15, 4), U16(l15, 2), U16(l15, 1);
    // Two 16-bit pixels, so the test expects the "Byte Per Pixel" property to read "2".
    Append(l15, Compress({0x7C, 0x00, 0x03, 0xE0}));
    // DefineBitsLossless with colour-mapped data, 2 colours.
    Bytes l8;
    // Id 2, format 3, 3x2, then the colour count minus one (1 means 2 colours), which is the
    // "Color Table Size" of "1" checked below.
    U16(l8, 2), U8(l8, 3), U16(l8, 3), U16(l8, 2), U8(l8, 1);
    // Six palette bytes (two RGB entries), then two rows of 3 indices each padded to 4 bytes: 6 +
    // 8 = 14 bytes.
    Append(l8, Compress({1, 2, 3, 4, 5, 6, 0, 1, 1, 0, 1, 0, 0, 0}));
    // An unknown format: bounds, no properties.
    Bytes l9;
    // No pixel data at all. The expected ymax is 6 * 20 = 120, and no "Byte Per Pixel" property is
    // expected.
    U16(l9, 3), U8(l9, 9), U16(l9, 5), U16(l9, 6);
    // DefineBitsLossless2 with 32-bit data.
    Bytes l32;
    // Id 4, format 5, 1x1. Its single four-byte pixel is what the PNG probe below reads back.
    U16(l32, 4), U8(l32, 5), U16(l32, 1), U16(l32, 1);
    Append(l32, Compress({128, 100, 50, 128}));
    Bytes tags = Tag(36, l15);
    // Tag(1) is a ShowFrame that closes the single frame.
    Append(tags, Tag(20, l8)), Append(tags, Tag(20, l9)), Append(tags, Tag(36, l32)), Append(tags, Tag(1, {}));
    const std::string path = Write(dir, "lossless.swf", Movie(tags));
    CSWFParse p;
    ASSERT_TRUE(p.ParseFileStructure(path.c_str(), false)) << p.GetLastError();

    // Though the 15-bit body sits in a type-36 tag, the test expects it as the first type-20 child
    // with num 0, while the 32-bit tag stays type 36 with num 3, its place among the four bitmap
    // tags.
    CSWFTag* a = Child(p, 20, 0);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->m_tagPair.id, 1);
    EXPECT_EQ(a->m_tagPair.num, 0);
    EXPECT_EQ(a->m_tagPair.rect.xmax, 40);
    EXPECT_EQ(a->GetProperty("Byte Per Pixel"), "2");
    CSWFTag* b = Child(p, 20, 1);
    EXPECT_EQ(b->GetProperty("Color Table Size"), "1");
    CSWFTag* c = Child(p, 20, 2);
    EXPECT_EQ(c->m_tagPair.rect.ymax, 120);
    EXPECT_EQ(c->GetProperty("Byte Per Pixel"), "");
    CSWFTag* d = Child(p, 36);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->m_tagPair.num, 3);

    std::string file;
    // A 15-bit bitmap is expected to export as BMP, and the 32-bit one below as PNG.
    ASSERT_TRUE(p.ExportImage(dir.path().c_str(), a, nullptr, &file));
    EXPECT_TRUE(file.ends_with(".bmp")) << file;
    ASSERT_TRUE(p.ExportImage(dir.path().c_str(), d, nullptr, &file));
    EXPECT_TRUE(file.ends_with(".png")) << file;
    if (vex::test::HaveTool("convert", "-version")) {
        // The expected RGBA equals each stored colour byte times 255/128, truncated: 100 gives
        // 0xC7, 50 gives 0x63 and 128 gives 0xFF, with the alpha byte 0x80 kept.
        EXPECT_EQ(Probe(dir, {"convert", file, "-depth", "8", "RGBA:-"}), std::string("\xC7\x63\xFF\x80", 4));
        std::string bmp;
        ASSERT_TRUE(p.ExportImage(dir.path().c_str(), b, nullptr, &bmp));
        // %z is the bit depth, so the colour-mapped bitmap must come out as an 8-bit 3x2 BMP.
        EXPECT_EQ(Probe(dir, {"identify", "-format", "%w %h %z", bmp}), "3 2 8");
    }
}

TEST(SWFBitmapTags, JpegNodesAndExports)
{
    ScratchDir dir;
    const Bytes jpeg = SmallJpeg(dir, "6x4");
    if (jpeg.empty())
        GTEST_SKIP() << "ImageMagick missing";
    // Split the JPEG into a tables part (up to the first frame header) and an image part.
    size_t sof = 0;
    // Starts past the FF D8 start marker and stops at the first FF C0 frame header. Everything
    // before it is the table segments.
    for (size_t i = 2; i + 1 < jpeg.size(); ++i)
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC0) {
            sof = i;
            break;
        }
    // Greater than 2 means a frame header was found past the start marker.
    ASSERT_GT(sof, 2u);
    Bytes tables(jpeg.begin(), jpeg.begin() + long(sof));
    tables.insert(tables.end(), {0xFF, 0xD9});
    Bytes image = {0xFF, 0xD8};
    image.insert(image.end(), jpeg.begin() + long(sof), jpeg.end());

    Bytes bits;  // DefineBits, 1
    U16(bits, 1), Append(bits, image);
    Bytes j2;  // DefineBitsJPEG2 with the erroneous header, 2
    // The four bytes FF D9 FF D8 go in front of a complete JPEG. The export is still expected to
    // give a valid 6x4 .jpg.
    U16(j2, 2), Append(j2, {0xFF, 0xD9, 0xFF, 0xD8}), Append(j2, jpeg);
    Bytes j3;  // DefineBitsJPEG3 with an alpha plane, 3
    // The alpha offset equals the JPEG length, so the zlib part starts right after it. It holds 24
    // bytes, one per pixel of the 6x4 picture.
    U16(j3, 3), U32(j3, uint32_t(jpeg.size())), Append(j3, jpeg), Append(j3, Compress(Bytes(24, 128)));
    Bytes j3bad;  // alpha offset beyond the body, 4
    // The offset points far past the body. The expected xmax of 0 and the failed export show that
    // such a tag gets no bounds.
    U16(j3bad, 4), U32(j3bad, 0x7FFFFFF0u), Append(j3bad, jpeg);
    Bytes j3empty;  // no alpha part, 5
    // The offset is right, but nothing follows the JPEG. Bounds are still found (xmax 120), but
    // export is expected to fail.
    U16(j3empty, 5), U32(j3empty, uint32_t(jpeg.size())), Append(j3empty, jpeg);
    Bytes j4;  // DefineBitsJPEG4, 6
    // The U16 0 after the alpha offset fills the JPEG4 field that sits between the offset and the
    // image data.
    U16(j4, 6), U32(j4, uint32_t(jpeg.size())), U16(j4, 0), Append(j4, jpeg), Append(j4, Compress(Bytes(24, 255)));

    Bytes tags = Tag(6, bits, true);  // before any JPEGTables: the size comes from the header
    Append(tags, Tag(8, tables, true));
    Append(tags, Tag(21, j2, true)), Append(tags, Tag(35, j3, true)), Append(tags, Tag(35, j3bad, true));
    Append(tags, Tag(35, j3empty, true)), Append(tags, Tag(90, j4, true)), Append(tags, Tag(1, {}));
    const std::string path = Write(dir, "jpeg.swf", Movie(tags));
    CSWFParse p;
    ASSERT_TRUE(p.ParseFileStructure(path.c_str(), false)) << p.GetLastError();

    // xmax 120 is 6 px * 20 twips. `ext` is checked even when the export fails, so the output path
    // is filled in either way.
    struct Case { unsigned short type; int index; int32_t xmax; bool exports; const char* ext; };
    const Case cases[] = {
        {6, 0, 120, true, "jpg"},   {21, 0, 120, true, "jpg"},  {35, 0, 120, true, "png"},
        {35, 1, 0, false, "png"},   {35, 2, 120, false, "png"}, {90, 0, 120, true, "png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.type << "/" << c.index);
        CSWFTag* tag = Child(p, c.type, c.index);
        ASSERT_NE(tag, nullptr);
        EXPECT_EQ(tag->m_tagPair.rect.xmax, c.xmax);
        std::string file;
        EXPECT_EQ(p.ExportImage(dir.path().c_str(), tag, nullptr, &file), c.exports);
        EXPECT_TRUE(file.ends_with(c.ext));
        if (c.exports) {
            EXPECT_EQ(Probe(dir, {"identify", "-regard-warnings", "-format", "%w %h", file}), "6 4");
        } else {
            // A failed export must not leave a partial file behind.
            EXPECT_FALSE(std::filesystem::exists(file));
        }
    }
    // After the whole movie, the DefineBits merges with the tables.
    const Bytes merged = Export(p, Child(p, 6), &CSWFParse::ExportImageData);
    // The tables' FF D9 and the image's FF D8 are dropped when the two parts are joined, 2 + 2 = 4
    // bytes fewer than the sum.
    EXPECT_EQ(merged.size(), tables.size() + image.size() - 4);
    // The alpha table of a JPEG3 is its zlib part.
    const Bytes alpha = Export(p, Child(p, 35), &CSWFParse::ExportJPEG3AlphaTable);
    // The exported alpha table is the zlib part as stored, not the inflated 24 bytes.
    EXPECT_EQ(alpha, Compress(Bytes(24, 128)));
    // Starts as true so the check below proves the call actually reported failure.
    bool ok = true;
    EXPECT_TRUE(Export(p, Child(p, 35, 2), &CSWFParse::ExportJPEG3AlphaTable, &ok).empty());
    EXPECT_FALSE(ok);
    // A name from the movie never leads outside the folder.
    std::string name = "../../escape/..", file;
    ASSERT_TRUE(p.ExportImage(dir.path().c_str(), Child(p, 21), &name, &file));
    EXPECT_EQ(file.rfind(dir.path(), 0), 0u) << file;
    EXPECT_EQ(file.find("/../"), std::string::npos) << file;
    EXPECT_TRUE(std::filesystem::exists(file));
    // The root is no bitmap, so export fails. Null name and out-path pointers must also be
    // accepted.
    EXPECT_FALSE(p.ExportImage(dir.path().c_str(), p.m_pRootTag, nullptr, nullptr));
}

TEST(SWFSoundTags, NodesLinksAndExports)
{
    ScratchDir dir;
    Bytes sound;  // DefineSound 7: MP3, 44 kHz, 16-bit, stereo
    U16(sound, 7), U8(sound, 0x2F), U32(sound, 1152), U16(sound, 0), Append(sound, {0xFF, 0xFB, 0x90, 0x64});
    Bytes pcm;  // DefineSound 8: uncompressed 5.5 kHz 8-bit mono
    // Flags 0 mean uncompressed, 5.5 kHz, 8-bit mono, with 3 sample bytes. The expected 47-byte
    // WAV is the standard 44-byte header plus these 3.
    U16(pcm, 8), U8(pcm, 0x00), U32(pcm, 3), Append(pcm, {1, 2, 3});
    Bytes button;  // DefineButtonSound: state 0 none, state 1 sound 7 with a SOUNDINFO, states 2-3 none
    // Button 30 with four state sound ids. State 1's SOUNDINFO flags 0x0C set the envelope and
    // loop bits, so a loop count of 2, a point count of 1 and one 8-byte envelope point follow
    // before states 2 and 3.
    U16(button, 30), U16(button, 0), U16(button, 7), U8(button, 0x0C), U16(button, 2), U8(button, 1), U32(button, 0),
        U16(button, 1), U16(button, 1), U16(button, 0), U16(button, 0);
    Bytes head;  // SoundStreamHead2, MP3
    // Playback byte, stream format 0x2F (MP3 as above), 1152 samples per block and a latency seek
    // of 0, which is read back as the "MP3 Latency Seek" property.
    U8(head, 0x0F), U8(head, 0x2F), U16(head, 1152), U16(head, 0);
    // Each block has a 1152 sample count and a 0 seek, then two payload bytes.
    auto block = [](uint8_t v) { Bytes b; U16(b, 1152), U16(b, 0), Append(b, {v, v}); return Tag(19, b); };
    Bytes start;
    U16(start, 8), U8(start, 0);
    Bytes sprite;  // sprite 40 starts sound 8
    // Sprite id 40 with one frame holding a StartSound of sound 8, a ShowFrame and an End tag.
    U16(sprite, 40), U16(sprite, 1), Append(sprite, Tag(15, start)), Append(sprite, Tag(1, {})), Append(sprite, Tag(0, {}));

    Bytes tags = Tag(14, sound);
    Append(tags, Tag(14, pcm)), Append(tags, Tag(17, button)), Append(tags, Tag(45, head));
    // Frames: block a, block b, an empty frame, then block c.
    Append(tags, block('a')), Append(tags, Tag(1, {})), Append(tags, block('b')), Append(tags, Tag(1, {}));
    Append(tags, Tag(1, {})), Append(tags, block('c')), Append(tags, Tag(39, sprite)), Append(tags, Tag(15, start));
    Append(tags, Tag(1, {}));
    const std::string path = Write(dir, "sound.swf", Movie(tags));
    CSWFParse p;
    ASSERT_TRUE(p.ParseFileStructure(path.c_str(), false)) << p.GetLastError();

    CSWFTag* mp3 = Child(p, 14, 0);
    ASSERT_NE(mp3, nullptr);
    EXPECT_EQ(mp3->GetProperty("Compressed Format"), "MP3");
    EXPECT_EQ(mp3->GetProperty("Sample Rate"), "44kHz");
    EXPECT_EQ(mp3->GetProperty("Sample Count"), "1152");
    EXPECT_EQ(mp3->Desc(), "idel to over ");
    EXPECT_EQ(Export(p, mp3, &CSWFParse::ExportSoundData), (Bytes{0xFF, 0xFB, 0x90, 0x64}));
    CSWFTag* buttonSound = Child(p, 17);
    ASSERT_NE(buttonSound, nullptr);
    // The DefineButtonSound node is expected to carry the button id 30 in num and to hold the MP3
    // sound as its only child.
    EXPECT_EQ(buttonSound->m_tagPair.num, 30);
    ASSERT_EQ(buttonSound->m_childList.size(), 1u);
    EXPECT_EQ(buttonSound->m_childList[0], mp3);

    CSWFTag* stream = Child(p, 45);
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(stream->GetProperty("MP3 Latency Seek"), "0");
    EXPECT_EQ(stream->m_childList.size(), 3u);
    // The three blocks become three children. 'b' appears four times because the frame with no
    // block is expected to repeat the previous block's payload.
    EXPECT_EQ(Export(p, stream, &CSWFParse::ExportSoundData), (Bytes{'a', 'a', 'b', 'b', 'b', 'b', 'c', 'c'}));

    CSWFTag* wav = Child(p, 14, 1);
    CSWFTag* spriteNode = p.m_pRootTag->FindTag(40, false);
    ASSERT_NE(spriteNode, nullptr);
    EXPECT_NE(std::find(spriteNode->m_childList.begin(), spriteNode->m_childList.end(), wav), spriteNode->m_childList.end());
    // The StartSound at top level as well as the one in the sprite; the test expects -1 among the
    // sound's user ids.
    EXPECT_TRUE(wav->UserIDs().count(-1));

    std::string file;
    std::string name = "../x";
    // The name "../x" must still produce a file inside dir.
    ASSERT_TRUE(p.ExportSound(dir.path().c_str(), wav, &name, &file));
    EXPECT_TRUE(file.ends_with(".wav"));
    EXPECT_EQ(file.rfind(dir.path(), 0), 0u);
    EXPECT_EQ(ReadFile(file).size(), 47u);
    ASSERT_TRUE(p.ExportSound(dir.path().c_str(), mp3, nullptr, &file));
    EXPECT_TRUE(file.ends_with(".mp3"));
    // A DefineButtonSound has no sound data of its own, so export fails.
    EXPECT_FALSE(p.ExportSound(dir.path().c_str(), buttonSound, nullptr, nullptr));
}

TEST(SWFVideoTags, NodesAndFlv)
{
    ScratchDir dir;
    Bytes head;
    // Stream id 5, NumFrames 3, 330x250, flag byte 1 (smoothing), codec 4 (VP6). The expected xmax
    // is 330 * 20 = 6600.
    U16(head, 5), U16(head, 3), U16(head, 330), U16(head, 250), U8(head, 1), U8(head, 4);
    auto frame = [](uint16_t n, const Bytes& data) { Bytes b; U16(b, 5), U16(b, n), Append(b, data); return Tag(61, b); };
    Bytes tags = Tag(60, head);
    Append(tags, frame(0, {1, 2, 3})), Append(tags, Tag(1, {}));
    // Only two bytes long, so this frame has no room for the stream id and frame number and is
    // left out.
    Append(tags, Tag(61, {5, 0})), Append(tags, Tag(1, {}));  // under 4 bytes: skipped
    Append(tags, frame(2, {4})), Append(tags, Tag(1, {}));
    Append(tags, frame(3, {5})), Append(tags, frame(4, {6})), Append(tags, Tag(1, {}));
    const std::string path = Write(dir, "video.swf", Movie(tags, 6));
    CSWFParse p;
    ASSERT_TRUE(p.ParseFileStructure(path.c_str(), false)) << p.GetLastError();
    CSWFTag* stream = Child(p, 60);
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(stream->GetProperty("Codec"), "On2 Truemotion VP6");
    EXPECT_EQ(stream->GetProperty("Smoothing"), "smoothing on(higher quality)");
    EXPECT_EQ(stream->GetProperty("Frame Count"), "3");
    EXPECT_EQ(stream->m_tagPair.rect.xmax, 6600);
    // The test expects the VP6 stream to raise the required player version to 8.
    EXPECT_EQ(p.m_nMinVersion, 8);
    const auto flv = vex::test::ReadFlvTags(Export(p, stream, &CSWFParse::ExportVideoData));
    ASSERT_EQ(flv.size(), 3u);  // NumFrames limits the frames; the short one is left out
    // The FLV video byte holds the frame type in its high nibble (1 key, 2 inter) and codec 4 in
    // its low nibble. Only the first frame is a key frame.
    EXPECT_EQ(flv[0].body, (Bytes{0x14, 0x66, 1, 2, 3}));
    EXPECT_EQ(flv[1].body, (Bytes{0x24, 0x66, 4}));
    // 2 * 1000 / 24 = 83.3, truncated. The timestamp follows the tag's place in the output
    // (third), not its frame number 3, which would give 125.
    EXPECT_EQ(flv[2].ms, 83u);  // 24 fps movie
    EXPECT_TRUE(p.ExportVideo(dir.path().c_str(), stream));
    // A VideoFrame tag is not a stream, so export fails.
    EXPECT_FALSE(p.ExportVideo(dir.path().c_str(), Child(p, 61)));
}

// The movies ffmpeg made: JPEG frames decode, the MP3 stream lasts as long as
// the movie, the FLV has the right codec, frame count and timestamps.
TEST(SWFMediaFixtures, FfmpegMovies)
{
    // Skips when the shared fixture movies are not available.
    VEX_REQUIRE_FIXTURES();
    if (!vex::test::HaveTool("ffprobe", "-version") || !vex::test::HaveTool("identify", "-version"))
        GTEST_SKIP() << "ffprobe or ImageMagick missing";
    ScratchDir dir;
    {
        CSWFParse p;
        ASSERT_TRUE(p.ParseFileStructure(vex::test::Fixture("media/mjpeg-frames.swf").c_str(), false));
        int images = 0;
        for (CSWFTag* c : p.m_pRootTag->m_childList) {
            if (c->m_tagPair.type != 21)
                continue;
            std::string file;
            ASSERT_TRUE(p.ExportImage(dir.path().c_str(), c, nullptr, &file));
            // -regard-warnings turns decoder warnings into a failing exit status.
            EXPECT_TRUE(RunTool({"identify", "-regard-warnings", file}));
            EXPECT_GT(c->m_tagPair.rect.xmax, 0);
            ++images;
        }
        EXPECT_EQ(images, 6);
    }
    CSWFParse p;
    ASSERT_TRUE(p.ParseFileStructure(vex::test::Fixture("media/flv1-mp3-stream.swf").c_str(), false));
    CSWFTag* video = Child(p, 60);
    // Either stream-head tag type may carry the MP3 stream.
    CSWFTag* stream = Child(p, 18) ? Child(p, 18) : Child(p, 45);
    ASSERT_NE(video, nullptr);
    ASSERT_NE(stream, nullptr);
    ASSERT_TRUE(p.ExportVideo(dir.path().c_str(), video));
    // ExportVideo returns no path, so the test rebuilds it from the node name the same way.
    const std::string flv = dir.path() + "/" + video->GetName(true, true) + ".flv";
    const std::string info = Probe(dir, {"ffprobe", "-v", "error", "-count_frames", "-show_entries",
                                         "stream=codec_name,nb_read_frames", "-of", "csv=p=0", flv});
    EXPECT_EQ(info, "flv1,24\n");
    const auto tags = vex::test::ReadFlvTags(ReadFile(flv));
    ASSERT_EQ(tags.size(), 24u);
    for (size_t i = 0; i < tags.size(); ++i)
        EXPECT_EQ(tags[i].ms, uint32_t(float(i) * 1000.0f / p.m_fFrameRate)) << i;
    std::string mp3;
    ASSERT_TRUE(p.ExportSound(dir.path().c_str(), stream, nullptr, &mp3));
    ASSERT_TRUE(mp3.ends_with(".mp3"));
    const std::string duration = Probe(dir, {"ffprobe", "-v", "error", "-show_entries", "format=duration", "-of",
                                             "csv=p=0", mp3});
    ASSERT_FALSE(duration.empty());
    const double movieSeconds = double(p.m_nFrameCount) / p.m_fFrameRate;
    // The MP3 stream must last as long as the movie, frame count divided by frame rate, within 0.2
    // s.
    EXPECT_NEAR(std::stod(duration), movieSeconds, 0.2) << duration;
}

// Every bitmap, sound and video of the shared movies exports without a crash.
TEST(SWFMediaFixtures, EveryMediaTagExports)
{
    VEX_REQUIRE_FIXTURES();
    std::vector<std::string> movies;
    for (auto& e : std::filesystem::recursive_directory_iterator(vex::test::FixturesDir()))
        if (e.is_regular_file() && e.path().extension() == ".swf")
            movies.push_back(e.path().string());
    // Sorted so that failures report the movies in a stable order.
    std::sort(movies.begin(), movies.end());
    const bool identify = vex::test::HaveTool("identify", "-version");
    int exported = 0, tried = 0;
    for (const std::string& path : movies) {
        SCOPED_TRACE(path);
        CSWFParse p;
        // Movies that fail to parse count neither as tried nor as exported.
        if (!p.ParseFileStructure(path.c_str(), false))
            continue;
        ScratchDir dir;
        for (CSWFTag* c : p.m_pRootTag->m_childList) {
            const int kind = CSWFTag::GetKroType(c->m_tagPair.type);
            // The bool adds 0 or 1. The same four kinds are handled in the switch, so tried and
            // exported count the same tags.
            tried += kind == 3 || kind == 4 || kind == 5 || kind == 18;
            switch (kind) {
            case 3: {
                std::string file;
                const bool ok = p.ExportImage(dir.path().c_str(), c, nullptr, &file);
                exported += ok;
                // What was written reads back in an independent decoder.
                if (ok && identify && std::filesystem::file_size(file) > 0 && c->m_tagPair.rect.xmax > 0 &&
                    c->m_tagPair.rect.ymax > 0) {
                    EXPECT_TRUE(RunTool({"identify", "-regard-warnings", file})) << file;
                }
                break;
            }
            case 4:
            case 5:
                exported += p.ExportSound(dir.path().c_str(), c, nullptr, nullptr);
                break;
            case 18:
                exported += p.ExportVideo(dir.path().c_str(), c);
                break;
            default:
                break;
            }
        }
    }
    EXPECT_GT(tried, 40);
    EXPECT_EQ(exported, tried);
}

// PNG and GIF pictures inside JPEG2/3 tags pass through under their own extension.
TEST(SWFBitmapTags, PngAndGifPassThrough)
{
    ScratchDir dir;
    const std::string gifFile = dir.file("p.gif");
    if (!RunTool({"convert", "-size", "3x2", "xc:red", gifFile}))
        GTEST_SKIP() << "ImageMagick missing";
    const Bytes gif = ReadFile(gifFile);
    Bytes png;
    {
        // 5x4 pixels of 4 bytes each: 80 bytes, all 200.
        Bytes rgba(5 * 4 * 4, 200);
        unsigned char* out = nullptr;
        unsigned long n = 0;
        // The PNG buffer is allocated with new[] and freed with delete[] below once it is copied.
        ASSERT_TRUE(PNGInfo::Create32BitsPNGImageData(&out, &n, rgba.data(), rgba.size(), 5, 4));
        png.assign(out, out + n);
        delete[] out;
    }
    Bytes j2;
    U16(j2, 1), Append(j2, png);
    Bytes j3;
    // Id 2, alpha offset equal to the GIF length, then 6 alpha bytes, one per pixel of the 3x2
    // GIF.
    U16(j3, 2), U32(j3, uint32_t(gif.size())), Append(j3, gif), Append(j3, Compress(Bytes(6, 9)));
    Bytes tags = Tag(21, j2, true);
    Append(tags, Tag(35, j3, true)), Append(tags, Tag(1, {}));
    const std::string path = Write(dir, "embedded.swf", Movie(tags, 8));
    CSWFParse p;
    ASSERT_TRUE(p.ParseFileStructure(path.c_str(), false)) << p.GetLastError();
    struct Case { unsigned short type; int32_t xmax; const char* ext; const Bytes* bytes; };
    // xmax is width * 20 (5 gives 100, 3 gives 60). Each export must be byte-for-byte the embedded
    // file.
    const Case cases[] = {{21, 100, ".png", &png}, {35, 60, ".gif", &gif}};
    for (const Case& c : cases) {
        CSWFTag* tag = Child(p, c.type);
        ASSERT_NE(tag, nullptr);
        EXPECT_EQ(tag->m_tagPair.rect.xmax, c.xmax);
        std::string file;
        ASSERT_TRUE(p.ExportImage(dir.path().c_str(), tag, nullptr, &file));
        EXPECT_TRUE(file.ends_with(c.ext)) << file;
        EXPECT_EQ(ReadFile(file), *c.bytes);
    }
}
