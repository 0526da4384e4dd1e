// Bitmap, sound and video items: their media entries, their data files, and
// the data files of the shared movies against the authoring tool's own
// (read by an independent Python reader), ffprobe and a tag walk of our own.
#include <gtest/gtest.h>

#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "FLAConvert/FlaLib/FLASoundMedia.h"
#include "FLAConvert/XFLLib/XFLBitmap.h"
#include "FLAConvert/XFLLib/XFLSound.h"
#include "FLAConvert/XFLLib/XFLTest_test.h"
#include "KMCommon/MacCommon/FileUtil.h"
#include "SWFBase/SWFParse/SWFBitmapTestTools_test.h"
#include "SWFBase/SWFParse/SWFParse.h"
#include "SWFBase/SWFParse/SWFTag.h"
#include "VAVIza/CSWFLib/kroDataKeeper.h"
#include "VAVIza/CSWFLib/kroModel_test.h"
#include "VAVIza/CSWFLib/kroImage.h"
#include "VAVIza/CSWFLib/kroLibrary.h"
#include "VAVIza/CSWFLib/kroMovieClip.h"
#include "VAVIza/CSWFLib/kroSWFImporter.h"
#include "VAVIza/CSWFLib/kroSound.h"
#include "VAVIza/CSWFLib/kroVideo.h"

using vex::swfsdk::test::RunCapture;
using xfltest::Attributes;
using xfltest::Doc;
using xfltest::SortedAttributes;
using xfltest::XmlLintProblem;

namespace {

// Little-endian. at() throws on a short file, so the test fails instead of reading past the end.
uint32_t U16At(const std::vector<uint8_t>& b, size_t at)
{
    return b.at(at) | uint32_t(b.at(at + 1)) << 8;
}

uint32_t U32At(const std::vector<uint8_t>& b, size_t at)
{
    // The top byte is widened before the shift by 24, so values of 0x80 and above do not shift
    // into an int's sign bit.
    return b.at(at) | b.at(at + 1) << 8 | b.at(at + 2) << 16 | uint32_t(b.at(at + 3)) << 24;
}

// The folder statics pointed at a scratch document for one test.
struct ScratchDocument {
    vex::test::ScratchDir dir;
    // Folders are on by default, and both paths end in "/", which is what WriteToKindFolder and
    // the bin writes need.
    explicit ScratchDocument(bool folders = true)
    {
        XFLLibrary::folders().CREATEFOLDER = folders;
        XFLLibrary::folders().LIBRARY_FOLDER = dir.path() + "LIBRARY/";
        XFLLibrary::folders().BIN_FOLDER = dir.path() + "bin/";
    }
    // Restores the default Folders so that later tests on this thread see the short names again.
    ~ScratchDocument() { XFLLibrary::folders() = XFLLibrary::Folders(); }
    std::vector<uint8_t> Bin(const std::string& name) const { return vex::test::ReadFile(dir.path() + "bin/" + name); }
};

TEST(XFLImage, Entries)
{
    struct Case {
        GImageType kind;
        uint8_t linkage;
        const char* identifier;
        const char* url;
        bool folders;
        std::string attributes;
    };
    const std::string lossless = " compressionType=\"lossless\" useImportedJPEGData=\"false\"";
    // JPEG gets isJPEG and, with folders on, the "Image/" prefix; the other kinds get the lossless
    // attributes. Linkage 1 adds the export attributes, a URL also adds linkageExportForRS, and <
    // > & are escaped in the XML.
    const std::vector<Case> cases = {
        {gimageJPEG, 0, "", "", true,
         "allowSmoothing=\"true\" bitmapDataHRef=\"image 12.dat\" href=\"Image/image 12\" isJPEG=\"true\" "
         "name=\"Image/image 12\""},
        {gimagePNG, 0, "", "", false,
         "allowSmoothing=\"true\" bitmapDataHRef=\"image 12.dat\" href=\"image 12\" name=\"image 12\"" + lossless},
        {gimageBMP, 1, "", "", false,
         "allowSmoothing=\"true\" bitmapDataHRef=\"image 12.dat\" href=\"image 12\" linkageExportForAS=\"true\" "
         "linkageIdentifier=\"\" name=\"image 12\"" + lossless},
        {gimageNone, 1, "Pic<1>", "lib.swf?a&b", false,
         "allowSmoothing=\"true\" bitmapDataHRef=\"image 12.dat\" href=\"image 12\" linkageExportForAS=\"true\" "
         "linkageExportForRS=\"true\" linkageIdentifier=\"Pic&lt;1&gt;\" linkageURL=\"lib.swf?a&amp;b\" "
         "name=\"image 12\"" + lossless},
    };
    for (const Case& c : cases) {
        XFLLibrary::folders().CREATEFOLDER = c.folders;
        kroImage image;
        image.m_id = 12;
        image.m_gimgType = c.kind;
        XFLImage item;
        item.BuildLibraryObject(&image);
        item.m_linkageType = c.linkage;
        item.m_linkageIdentifier = c.identifier;
        item.m_linkageURL = c.url;
        Doc d;
        item.AddDescription(d.root, d.doc);
        // Both sides are sorted, so attribute order does not matter.
        EXPECT_EQ(Attributes(d.root, "DOMBitmapItem"), SortedAttributes(c.attributes)) << c.kind;
        // An empty string from XmlLintProblem means the document passed the lint.
        EXPECT_EQ(XmlLintProblem(d.Text()), "");
    }
    XFLLibrary::folders() = XFLLibrary::Folders();
}

TEST(XFLImage, MediaListIsShared)
{
    kroImage image;
    image.m_id = 1;
    kroVideo video;
    video.m_id = 2;
    Doc d;
    XFLImage bitmap;
    bitmap.BuildLibraryObject(&image);
    bitmap.AddDescription(d.root, d.doc);
    XFLVideo stream;
    stream.BuildLibraryObject(&video);
    stream.AddDescription(d.root, d.doc);
    XFLSound sound(nullptr);
    kroSound empty;
    empty.m_id = 3;
    sound.BuildLibraryObject(&empty);
    sound.AddDescription(d.root, d.doc);
    const std::string xml = d.Text();
    // At most one <media> opening tag, so the three items share one list, in the order they were
    // described.
    EXPECT_EQ(xml.find("<media>"), xml.rfind("<media>"));
    EXPECT_LT(xml.find("DOMBitmapItem"), xml.find("DOMVideoItem"));
    EXPECT_LT(xml.find("DOMVideoItem"), xml.find("DOMSoundItem"));
    // Folders are on by default here, so the item name carries "Video/" while the data file name
    // does not.
    EXPECT_EQ(Attributes(d.root, "DOMVideoItem"),
              "href=\"Video/streamvideo 2\" name=\"Video/streamvideo 2\" videoDataHRef=\"streamvideo 2.dat\"");
}

TEST(XFLImage, DataFiles)
{
    if (!vex::test::HaveTool("convert", "-version"))
        GTEST_SKIP() << "ImageMagick convert not installed";
    ScratchDocument document;
    const std::string& dir = document.dir.path();
    // A JPEG keeps its bytes and gets the twip rectangle after them.
    ASSERT_TRUE(vex::test::RunTool({"convert", "-size", "30x20", "gradient:red-blue", "JPG:" + dir + "a.jpg"}));
    // Half-transparent red: the colour bytes are premultiplied.
    ASSERT_TRUE(vex::test::RunTool({"convert", "-size", "100x50", "xc:rgba(255,0,0,0.5)", "PNG32:" + dir + "b.png"}));
    ASSERT_TRUE(vex::test::RunTool({"convert", "-size", "10x4", "gradient:red-blue", "PNG8:" + dir + "c.png"}));

    kroImage jpeg, argb, mapped, none;
    jpeg.SetRawData(vex::test::ReadFile(dir + "a.jpg"), gimageJPEG);
    argb.SetRawData(vex::test::ReadFile(dir + "b.png"), gimagePNG);
    mapped.SetRawData(vex::test::ReadFile(dir + "c.png"), gimagePNG);
    jpeg.m_id = 1, argb.m_id = 2, mapped.m_id = 3, none.m_id = 4;
    for (kroImage* image : {&jpeg, &argb, &mapped, &none}) {
        XFLImage item;
        item.BuildLibraryObject(image);
        // An empty folder argument works because the ScratchDocument paths are already full; the
        // undecodable image (id 4) still writes successfully.
        EXPECT_TRUE(item.WriteToFile("")) << image->m_id;
    }
    // The Image kind folder is made under LIBRARY because folders are on.
    EXPECT_TRUE(PathFileExists(dir + "LIBRARY/Image/"));

    const std::vector<uint8_t> a = document.Bin("image 1.dat");
    const std::vector<uint8_t> source = vex::test::ReadFile(dir + "a.jpg");
    // The JPEG bytes are kept unchanged, followed by four 32-bit values of 4 bytes each.
    ASSERT_EQ(a.size(), source.size() + 16);
    EXPECT_TRUE(std::equal(source.begin(), source.end(), a.begin()));
    EXPECT_EQ((std::vector<uint32_t>{U32At(a, source.size()), U32At(a, source.size() + 4), U32At(a, source.size() + 8),
                                     U32At(a, source.size() + 12)}),
              (std::vector<uint32_t>{0, 600, 0, 400}));

    const std::vector<uint8_t> b = document.Bin("image 2.dat");
    ASSERT_GT(b.size(), 30u);
    // 400 is the 100-pixel width times 4 bytes, followed by width 100 and height 50.
    EXPECT_EQ((std::vector<uint32_t>{b[0], b[1], U16At(b, 2), U16At(b, 4), U16At(b, 6)}),
              (std::vector<uint32_t>{3, 5, 400, 100, 50}));
    // 2000 and 1000 twips are 100 and 50 pixels times 20.
    EXPECT_EQ((std::vector<uint32_t>{U32At(b, 8), U32At(b, 12), U32At(b, 16), U32At(b, 20)}),
              (std::vector<uint32_t>{0, 2000, 0, 1000}));
    // The first chunk holds the zlib header; inflate the chunk list.
    ASSERT_EQ((std::vector<uint32_t>{b[24], b[25], U16At(b, 26)}), (std::vector<uint32_t>{1, 1, 2}));
    std::vector<uint8_t> z = {b[28], b[29]};
    size_t at = 30;
    // Each chunk is a 16-bit little-endian length followed by that many bytes, and a zero length
    // ends the list. At exit, at points at that terminator.
    for (size_t n; (n = b.at(at) | b.at(at + 1) << 8) != 0; at += 2 + n)
        z.insert(z.end(), b.begin() + at + 2, b.begin() + at + 2 + n);
    // After the two terminator bytes exactly 16 bytes remain.
    EXPECT_EQ(b.size(), at + 2 + 16);
    std::vector<uint8_t> pixels(100 * 50 * 4);
    uLongf size = pixels.size();
    ASSERT_EQ(uncompress(pixels.data(), &size, z.data(), z.size()), Z_OK);
    ASSERT_EQ(size, pixels.size());
    EXPECT_EQ((std::vector<uint32_t>{pixels[0], pixels[1], pixels[2], pixels[3]}),
              (std::vector<uint32_t>{pixels[0], pixels[0], 0, 0}));
    EXPECT_NEAR(pixels[0], 128, 1);

    const std::vector<uint8_t> c = document.Bin("image 3.dat");
    ASSERT_GT(c.size(), 1051u);
    // 1051 lies 256 × 4 bytes past offset 27, matching the 256 read at offset 25.
    EXPECT_EQ((std::vector<uint32_t>{c[1], U16At(c, 2), U16At(c, 4), U16At(c, 25), c[1051]}),
              (std::vector<uint32_t>{3, 12, 10, 256, 1}));
    // An image that does not decode keeps its size, without pixels.
    const std::vector<uint8_t> d = document.Bin("image 4.dat");
    ASSERT_GT(d.size(), 25u);
    // The size fields are all zero, byte 1 is 0 instead of 5, and byte 24 is 1.
    EXPECT_EQ((std::vector<uint32_t>{d[0], d[1], U16At(d, 2), U16At(d, 4), U16At(d, 6), d[24]}),
              (std::vector<uint32_t>{3, 0, 0, 0, 0, 1}));
}

TEST(XFLImage, UnwritableBinFolderFails)
{
    ScratchDocument document;
    // A plain file named "bin" takes the folder's place, so the data file cannot be written.
    std::ofstream(document.dir.file("bin")) << "a file where the folder goes";
    kroImage image;
    image.m_gimgType = gimageJPEG;
    image.m_imageData = {0xFF, 0xD8, 0xFF, 0xD9};
    XFLImage item;
    item.BuildLibraryObject(&image);
    EXPECT_FALSE(item.WriteToFile(""));
    XFLImage nothing;
    // An item that was never built has nothing to write and reports failure.
    EXPECT_FALSE(nothing.WriteToFile(""));
}

// A RIFF/WAVE PCM file of `frames` frames.
std::vector<uint8_t> Wave(uint32_t rate, uint16_t bits, uint16_t channels, uint32_t frames)
{
    // For example, 1000 mono 8-bit frames make 1000 data bytes after a 44-byte header.
    const uint32_t bytes = frames * channels * bits / 8;
    std::vector<uint8_t> w;
    auto u32 = [&](uint32_t v) { for (int i = 0; i < 4; ++i) w.push_back(uint8_t(v >> 8 * i)); };
    auto u16 = [&](uint16_t v) { w.push_back(uint8_t(v)), w.push_back(uint8_t(v >> 8)); };
    auto tag = [&](const char* t) { w.insert(w.end(), t, t + 4); };
    // The RIFF size counts everything after its own 8 bytes: 36 header bytes plus the data.
    tag("RIFF"), u32(36 + bytes), tag("WAVE"), tag("fmt "), u32(16), u16(1), u16(channels), u32(rate);
    u32(rate * channels * bits / 8), u16(channels * bits / 8), u16(bits), tag("data"), u32(bytes);
    for (uint32_t i = 0; i < bytes; ++i)
        w.push_back(uint8_t(i * 7));
    return w;
}

TEST(XFLSound, FormatWords)
{
    struct Case {
        uint8_t rate, sixteen, stereo;
        const char* text;
    };
    // Codes 0 to 3 and the plain values 11, 22 and 44 give their rate. Any other value, such as 48
    // or 255, falls back to 5kHz.
    const std::vector<Case> cases = {
        {0, 0, 0, "5kHz 8bit Mono"},       {1, 0, 0, "11kHz 8bit Mono"},     {2, 1, 0, "22kHz 16bit Mono"},
        {3, 1, 1, "44kHz 16bit Stereo"},   {44, 0, 1, "44kHz 8bit Stereo"},  {22, 1, 1, "22kHz 16bit Stereo"},
        {11, 0, 0, "11kHz 8bit Mono"},     {48, 1, 1, "5kHz 16bit Stereo"},  {255, 0, 0, "5kHz 8bit Mono"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(XFLSound::FormatText(c.rate, c.sixteen, c.stereo), c.text) << int(c.rate);
}

// Each call uses a fresh document, so entries from earlier items never mix in.
std::string SoundEntry(XFLSound& item)
{
    Doc d;
    item.AddDescription(d.root, d.doc);
    EXPECT_EQ(XmlLintProblem(d.Text()), "");
    return Attributes(d.root, "DOMSoundItem");
}

TEST(XFLSound, WaveSounds)
{
    // Folders are off, so the href has no "Sound/" and the data file sits directly in bin.
    ScratchDocument document(false);
    kroSound sound;
    sound.m_id = 7;
    const std::vector<uint8_t> wave = Wave(11025, 8, 1, 1000);
    ASSERT_TRUE(sound.SetImportData(wave));
    XFLSound item(nullptr);
    item.BuildLibraryObject(&sound);
    item.m_linkageType = 1;
    item.m_linkageIdentifier = "Beep";
    EXPECT_EQ(SoundEntry(item), "format=\"11kHz 8bit Mono\" href=\"sound 7\" linkageExportForAS=\"true\" "
                                "linkageIdentifier=\"Beep\" name=\"sound 7\" sampleCount=\"1000\" "
                                "soundDataHRef=\"sound 7.dat\"");
    EXPECT_TRUE(item.WriteToFile(""));
    // The data file holds the wave's sample bytes without its 44-byte header.
    EXPECT_EQ(document.Bin("sound 7.dat"), std::vector<uint8_t>(wave.begin() + 44, wave.end()));

    // Not a sound file: the entry names its format, an empty count and an
    // empty data file.
    kroSound broken;
    broken.m_id = 8;
    // Rate code 2 and size 1 give "22kHz 16bit Mono" even though the data cannot be read.
    broken.m_sampleRate = 2;
    broken.m_sampleSize = 1;
    auto junk = std::make_unique<uint8_t[]>(3);
    broken.SetRawData(std::move(junk), 3);
    XFLSound none(nullptr);
    none.BuildLibraryObject(&broken);
    EXPECT_FALSE(none.GetSoundDat(&broken));
    EXPECT_EQ(SoundEntry(none),
              "format=\"22kHz 16bit Mono\" href=\"sound 8\" name=\"sound 8\" sampleCount=\"\" soundDataHRef=\"sound 8.dat\"");
    // The empty data file is still created, so the document never names a missing file.
    EXPECT_TRUE(none.WriteToFile("")) << "nothing to write is no failure";
    ASSERT_TRUE(PathFileExists(document.dir.path() + "bin/sound 8.dat"));
    EXPECT_TRUE(document.Bin("sound 8.dat").empty());
}

TEST(XFLSound, Mp3SoundsAreEncodedAgainWithAPreview)
{
    if (!vex::test::HaveTool("ffmpeg", "-version"))
        GTEST_SKIP() << "ffmpeg not installed";
    ScratchDocument document;
    struct Case {
        const char* bitRate;
        uint32_t imported;
        const char* exportBits;
    };
    // Without an imported record the sample count comes from the MP3 itself; with one, the
    // record's count is used.
    for (const Case& c : {Case{"128k", 0, "16"}, Case{"96k", 12345, "7"}}) {
        const std::string mp3 = document.dir.file(std::string(c.bitRate) + ".mp3");
        ASSERT_TRUE(vex::test::RunTool({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "sine=f=440:d=0.5", "-ac",
                                        "2", "-ar", "44100", "-b:a", c.bitRate, mp3}));
        kroSound sound;
        sound.m_id = 9;
        ASSERT_TRUE(sound.SetImportData(vex::test::ReadFile(mp3)));
        if (c.imported) {
            // An imported record: the flags byte, then the sample count.
            const uint8_t record[5] = {0x2F, uint8_t(c.imported), uint8_t(c.imported >> 8), 0, 0};
            sound.SetData(record, sizeof record);
        }
        XFLSound item(nullptr);
        item.BuildLibraryObject(&sound);
        const std::string entry = SoundEntry(item);
        EXPECT_NE(entry.find("format=\"44kHz 16bit Stereo\""), std::string::npos) << entry;
        EXPECT_NE(entry.find("exportFormat=\"0\""), std::string::npos) << entry;
        EXPECT_NE(entry.find("exportBits=\"" + std::string(c.exportBits) + "\""), std::string::npos) << entry;
        const int dataLength = std::stoi(item.m_dataLength);
        const int preview = std::stoi(item.m_cachedSampleCount);
        const int samples = std::stoi(item.m_sampleCount);
        if (c.imported)
            EXPECT_EQ(samples, int(c.imported));
        else
            EXPECT_NEAR(samples, 22050, 1152 * 2) << "about half a second";
        EXPECT_TRUE(item.WriteToFile(""));
        const std::vector<uint8_t> dat = document.Bin("sound 9.dat");
        // The layout is m_dataLength encoded bytes, one byte of value 1, then m_cachedSampleCount
        // preview bytes.
        ASSERT_EQ(dat.size(), size_t(dataLength) + 1 + preview);
        EXPECT_EQ(dat[dataLength], 1);
        EXPECT_EQ(dat[0], 0xFF) << "the encoded data starts with a frame";
    }
}

// The movie imported, and every item of its library of the kind (image,
// sound or video) written into folder + "bin/".
void WriteMediaItems(const std::string& swf, const std::string& folder, uint32_t kind,
                     std::vector<std::unique_ptr<XFLSound>>* sounds)
{
    const bool imported = kro_test::WithImportedMovie(swf, [&](CSWFParse& parse, kroLibrary& lib) {
        XFLLibrary items(&parse);
        for (const auto& obj : lib.m_objList) {
            std::unique_ptr<XFLObject> item;
            if (obj->m_objType != kind)
                continue;
            if (obj->m_objType == kroTypeImage)
                item = std::make_unique<XFLImage>();
            else if (obj->m_objType == kroTypeVideo)
                item = std::make_unique<XFLVideo>();
            else if (obj->m_objType == kroTypeSound)
                item = std::make_unique<XFLSound>(&parse);
            // Guards against a kind outside these three, which has no item class.
            if (!item)
                continue;
            item->BuildLibraryObject(obj.get());
            // Ownership passes to items, which deletes them and resets the thread's tables when it
            // leaves scope.
            items.AddElement(item.release());
        }
        EXPECT_TRUE(items.WriteToFile(folder));
        if (sounds)
            for (auto& item : items.m_elements)
                if (auto* sound = dynamic_cast<XFLSound*>(item.get())) {
                    // The items die with `items` at the end of the callback, so the fields the
                    // test checks are copied into fresh objects.
                    auto copy = std::make_unique<XFLSound>(nullptr);
                    copy->m_itemName = sound->m_itemName;
                    copy->m_format = sound->m_format;
                    copy->m_sampleCount = sound->m_sampleCount;
                    copy->m_dataLength = sound->m_dataLength;
                    copy->m_cachedSampleCount = sound->m_cachedSampleCount;
                    sounds->push_back(std::move(copy));
                }
    });
    EXPECT_TRUE(imported) << swf;
}

bool HavePython()
{
    std::string ignored;
    // Only the exit status counts; the version text is discarded.
    return RunCapture({"/usr/bin/python3", "--version"}, &ignored) == 0;
}

TEST(XFLMediaFixtures, BitmapsEqualTheToolsDataFiles)
{
    VEX_REQUIRE_FIXTURES();
    if (!HavePython())
        GTEST_SKIP() << "python3 not installed";
    const std::string script = vex::test::SourceDir() + "FLAConvert/XFLLib/xfl_edges.py";
    for (const char* movie : {"avm2/bitmap_pixelsnapping/test", "avm2/bitmap_timeline/test",
                              "visual/filters/displacement_map_through_filters/test",
                              "from_shumway/bitmapdata/getpixel-from-embedded/getpixel-from-embedded"}) {
        const std::string base = vex::test::Fixture(std::string("corpus/") + movie);
        // Some fixtures have their own .swf, while others keep a shared test.swf beside a
        // differently named .fla.
        const std::string swf = PathFileExists(base + ".swf")
                                    ? base + ".swf"
                                    : std::filesystem::path(base).parent_path().string() + "/test.swf";
        vex::test::ScratchDir dir;
        WriteMediaItems(swf, dir.path(), kroTypeImage, nullptr);
        std::string report;
        // The script reads the tool's data files from the .fla and compares them with ours in bin;
        // its report is shown on failure.
        EXPECT_EQ(RunCapture({"/usr/bin/python3", script, "bitmaps", base + ".fla", dir.path() + "bin"}, &report), 0)
            << movie << "\n" << report;
    }
}

// The tool's data file of these MP3 sounds: the MP3 bytes, the byte 1 and
// sampleCount / 8 preview bytes (5760 for 46080 samples). Ours lacks the
// decoder delay, which the shared conversion drops from every sound: within
// one frame's preview bytes.
TEST(XFLMediaFixtures, SoundsAgainstTheTool)
{
    VEX_REQUIRE_FIXTURES();
    if (!vex::test::HaveTool("ffprobe", "-version"))
        GTEST_SKIP() << "ffprobe not installed";
    vex::test::ScratchDir dir;
    std::vector<std::unique_ptr<XFLSound>> sounds;
    WriteMediaItems(vex::test::Fixture("corpus/avm2/soundmixer_soundtransform/test.swf"), dir.path(), kroTypeSound,
                    &sounds);
    ASSERT_EQ(sounds.size(), 2u);
    for (const auto& sound : sounds) {
        EXPECT_EQ(sound->m_format, "44kHz 16bit Mono");
        EXPECT_EQ(sound->m_sampleCount, "46080");
        const uint32_t step = FLAPreviewStep(44100);
        // 5760 is 46080 / 8. One 1152-sample frame of delay shifts the preview by 1152 / step
        // bytes.
        EXPECT_NEAR(std::stoi(sound->m_cachedSampleCount), 5760, 1152 / step);
        const std::vector<uint8_t> dat = vex::test::ReadFile(dir.path() + "bin/" + sound->m_itemName + ".dat");
        const size_t length = std::stoul(sound->m_dataLength);
        ASSERT_EQ(dat.size(), length + 1 + std::stoul(sound->m_cachedSampleCount));
        EXPECT_EQ(dat[length], 1);
        const std::string mp3 = dir.path() + sound->m_itemName + ".mp3";
        // Only the encoded part is cut out as an .mp3, so ffprobe sees a plain MP3 stream.
        ASSERT_TRUE(WriteFileAtomic(mp3, dat.data(), length));
        std::string out;
        EXPECT_EQ(RunCapture({"ffprobe", "-v", "error", "-show_entries", "stream=codec_name,sample_rate,channels",
                              "-of", "csv=p=0", mp3},
                             &out),
                  0);
        // One CSV line: codec, sample rate and channel count.
        EXPECT_EQ(out, "mp3,44100,1\n");
    }
}

// Frame lengths of the movie's VideoFrame tags, by stream, read by a walk of
// our own; and those our data files' frame tables give.
std::map<int, std::vector<uint32_t>> WalkedFrames(const std::string& swf)
{
    std::string out;
    EXPECT_EQ(RunCapture({"/usr/bin/python3", vex::test::SourceDir() + "Vexorin/model_walk.py", swf}, &out), 0);
    std::map<int, std::vector<uint32_t>> frames;
    std::istringstream lines(out);
    // Words other than "video" are skipped one at a time. The digest after each length is read
    // only to stay in step.
    for (std::string word; lines >> word;)
        if (word == "video") {
            int stream = 0;
            uint32_t length = 0;
            std::string digest;
            lines >> stream >> length >> digest;
            frames[stream].push_back(length);
        }
    return frames;
}

void CheckVideoFiles(const std::string& swf)
{
    const auto walked = WalkedFrames(swf);
    ASSERT_FALSE(walked.empty()) << swf;
    vex::test::ScratchDir dir;
    WriteMediaItems(swf, dir.path(), kroTypeVideo, nullptr);
    for (const auto& [stream, lengths] : walked) {
        const std::vector<uint8_t> dat = vex::test::ReadFile(dir.path() + "bin/streamvideo " + std::to_string(stream) + ".dat");
        // At least the 80-byte header and the 24-byte tail must be there.
        ASSERT_GE(dat.size(), 80u + 24) << swf << " stream " << stream;
        const uint8_t codec = dat[1];
        uint32_t sum = 0;
        size_t row = 80;
        // Rows of 17 bytes start at offset 80. Each holds the length at +0, a byte at +12 that is
        // 1 for every frame but the last, and the running total at +13.
        for (size_t i = 0; i < lengths.size(); ++i, row += 17) {
            sum += lengths[i];
            EXPECT_EQ(U32At(dat, row), lengths[i]) << i;
            EXPECT_EQ(U32At(dat, row + 13), sum) << i;
            EXPECT_EQ(dat.at(row + 12), i + 1 < lengths.size() ? 1 : 0);
        }
        // Codecs 4 and 5 put one extra byte between the table and the frame bytes.
        const size_t nibble = codec == 4 || codec == 5 ? 1 : 0;
        // The file ends right after the rows, the optional byte, all frame bytes and the 24-byte
        // tail.
        EXPECT_EQ(dat.size(), row + nibble + sum + 24) << swf;
        EXPECT_EQ(U32At(dat, dat.size() - 8), 0xFFFEFF00u);
    }
}

TEST(XFLMediaFixtures, VideoFrameTablesEqualTheMoviesFrames)
{
    VEX_REQUIRE_FIXTURES();
    if (!HavePython())
        GTEST_SKIP() << "python3 not installed";
    for (const char* movie : {"media/flv1-mp3-stream.swf", "corpus/visual/video/colorconversion/vp6a/test.swf",
                              "corpus/visual/video/vp6_alphaoffset/test.swf"})
        CheckVideoFiles(vex::test::Fixture(movie));
}

TEST(XFLMediaFixtures, VideoOfAFreshFfmpegMovie)
{
    if (!HavePython() || !vex::test::HaveTool("ffmpeg", "-version"))
        GTEST_SKIP() << "python3 or ffmpeg not installed";
    vex::test::ScratchDir dir;
    const std::string swf = dir.file("odd.swf");
    // An odd 37×21 size. 0.4 seconds at 10 frames per second gives about four frames.
    ASSERT_TRUE(vex::test::RunTool({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=s=37x21:d=0.4:r=10",
                                    "-c:v", "flv1", "-f", "swf", swf}));
    CheckVideoFiles(swf);
}

TEST(XFLVideo, FrameTable)
{
    for (const uint32_t codec : {2u, 3u, 4u, 5u}) {
        kroVideo video;
        video.m_id = 3;
        video.m_codec = codec;
        video.m_width = 0x123;
        video.m_height = 0x45;
        // Each frame's bytes hold its own length, so its first byte shows which frame starts the
        // data.
        for (const size_t n : {100, 50, 70}) {
            VideoDataBlock block;
            block.data.assign(n, uint8_t(n));
            video.m_frames.push_back(std::move(block));
        }
        const std::vector<uint8_t> dat = XFLVideo::VideoDat(&video);
        // The running totals are 100, 150 and 220, and the flag byte drops to 0 on the last row.
        const std::vector<std::vector<uint32_t>> rows = {{100, 1, 5, 1, 100}, {50, 1, 4, 1, 150}, {70, 1, 4, 0, 220}};
        for (size_t i = 0; i < 3; ++i) {
            const size_t at = 80 + 17 * i;
            EXPECT_EQ((std::vector<uint32_t>{U32At(dat, at), U32At(dat, at + 4), U32At(dat, at + 8), dat[at + 12],
                                             U32At(dat, at + 13)}),
                      rows[i]);
        }
        const bool vp6 = codec == 4 || codec == 5;
        // 80 + 3 × 17 = 131 table bytes, plus the optional byte, 220 frame bytes and the 24-byte
        // tail.
        ASSERT_EQ(dat.size(), 80 + 3 * 17 + (vp6 ? 1u : 0u) + 220 + 24);
        if (vp6) {
            EXPECT_EQ(dat[131], 0x35);
        }
        // Frame data starts at 131, or at 132 when the extra VP6 byte comes first.
        EXPECT_EQ(dat[131 + (vp6 ? 1 : 0)], 100) << "the first frame's bytes";
        EXPECT_EQ((std::vector<uint8_t>(dat.end() - 24, dat.end())),
                  (std::vector<uint8_t>{1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFE, 0xFF, 0, 0, 0, 0}));
    }
    kroVideo empty;
    // With no frames only the header and the tail remain, 104 bytes in all.
    EXPECT_EQ(XFLVideo::VideoDat(&empty).size(), 80u + 24);
    EXPECT_TRUE(XFLVideo::VideoDat(nullptr).empty());
}

}  // namespace
