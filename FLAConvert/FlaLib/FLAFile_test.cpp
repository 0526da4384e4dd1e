/*
 * Exercises the compound-file writer for the authoring documents. Test documents are built through
 * the Add calls, then laid out by CalcIndex or written out. They are checked through the
 * directory, the FAT and mini FAT, and the header bytes. External readers (olefile, gsf and helper
 * scripts) must also list every stream and return it byte for byte. The Document helper records
 * each stream's bytes under the name the writer gives it, so expectations come from the very data
 * that was added. VersionScope fixes the format version per test, and a missing tool skips its
 * test instead of failing it.
 */
#include "FLAConvert/FlaLib/FLAFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <map>
#include <sstream>

#include "FLAConvert/FlaLib/FlaTest_test.h"
#include "Platform/testsupport/TestSupport.h"
#include "SWFBase/SWFParse/SWFBitmapTestTools_test.h"

using namespace fla_test;

namespace {

// Fills a stream with a pattern that differs per seed. Since 512 × 31 is a multiple of 256, byte j
// of the k-th 512-byte block equals byte j of the first block plus k, so a sector read from the
// wrong place shows up. For example, with seed 1 byte 0 is 7 and byte 512 is 8.
std::unique_ptr<SymbolData> Data(size_t size, int seed)
{
    auto d = std::make_unique<SymbolData>();
    d->bytes.resize(size);
    for (size_t i = 0; i < size; ++i) d->bytes[i] = uint8_t(i * 31 + seed * 7 + (i >> 9));
    return d;
}

// Narrows the UTF-16 directory name by keeping the low byte of each unit up to the first NUL. This
// is enough for the ASCII names used here.
std::string NameOf(const CFLAEntryBlock& e)
{
    std::string s;
    for (char16_t c : e.m_name) {
        if (!c) break;
        s.push_back(char(c));
    }
    return s;
}

// Names from the root's child along the left-sibling links.
std::vector<std::string> Chain(const CFLAFile& f)
{
    // The cap on names.size() ends the walk after dir.size() + 1 names if the links loop. A broken
    // tree then fails the comparison instead of hanging.
    const auto& dir = f.Directory();
    std::vector<std::string> names;
    for (uint32_t i = dir[0]->m_child; i != kFLANoStream && names.size() <= dir.size(); i = dir[i]->m_leftSibling)
        names.push_back(NameOf(*dir[i]));
    return names;
}

// Linear search by narrowed name; null when no entry has it.
const CFLAEntryBlock* Entry(const CFLAFile& f, const std::string& name)
{
    for (const auto& e : f.Directory())
        if (NameOf(*e) == name) return e.get();
    return nullptr;
}

// Sectors of the chain that starts at `first`.
size_t ChainLength(const std::vector<uint32_t>& fat, uint32_t first)
{
    // A link that is not an index into the table ends the chain. The count cap stops a looping
    // chain after fat.size() + 1 steps.
    size_t n = 0;
    for (uint32_t s = first; s < fat.size() && n <= fat.size(); s = fat[s]) ++n;
    return n;
}

// A document as the driver makes one: the scene first, then media and symbols.
struct Document {
    std::unique_ptr<CFLAFile> file = std::make_unique<CFLAFile>();
    // The bytes each stream should hold, keyed by the name the writer gives it. The map's name
    // order sets the order of the expected listing built in ReadBackByOlefile.
    std::map<std::string, std::vector<uint8_t>> streams;

    // The scene stream is always "Page 1" with seed 1. Media and symbols take the current stream
    // count as seed, so every stream gets different bytes.
    void Scene(size_t size)
    {
        auto d = Data(size, 1);
        streams["Page 1"] = d->bytes;
        file->AddScene(std::move(d), 1, "");
    }
    // Media are numbered from 1 in call order, matching the writer's "Media N" names, and get ids
    // 11, 12 and so on. A failed ASSERT_NE ends only this helper, as fatal assertions return from
    // the current function.
    void Media(size_t size)
    {
        auto d = Data(size, int(streams.size()));
        const std::string name = "Media " + std::to_string(++media);
        streams[name] = d->bytes;
        ASSERT_NE(file->AddBits(std::move(d), uint16_t(10 + media), 1, "", 0, "", "", 0), nullptr);
    }
    // Symbols are numbered like media and get ids 101, 102 and so on.
    void Symbol(size_t size)
    {
        auto d = Data(size, int(streams.size()));
        const std::string name = "Symbol " + std::to_string(++symbols);
        streams[name] = d->bytes;
        ASSERT_NE(file->AddSymbol(std::move(d), uint16_t(100 + symbols), false, kroRect(), 2, "", 0, "", "", "", 0, {}),
                  nullptr);
    }
    // Counters behind the stream names; they start at zero for each Document.
    int media = 0, symbols = 0;
};

TEST(FLAFile, FatSectorsAreTheFixedPoint)
{
    struct Case {
        uint64_t others, fat, difat;
    };
    // CountFatSectors must find the smallest FAT that also covers its own sectors and any DIFAT
    // sectors, at 128 entries per 512-byte sector. For example, 12000 others need 95: 95 × 128 =
    // 12160 ≥ 12095, while 94 × 128 = 12032 < 12094. With 13900 others, 110 FAT sectors are
    // needed, one more than the 109 locations the header holds, so one DIFAT sector joins them.
    const Case cases[] = {{100, 1, 0}, {12000, 95, 0}, {13800, 109, 0}, {13900, 110, 1}, {1, 1, 0}, {128, 2, 0}};
    for (const Case& c : cases) {
        uint64_t f = 0, x = 0;
        CFLAFile::CountFatSectors(c.others, f, x);
        EXPECT_EQ(f, c.fat) << c.others;
        EXPECT_EQ(x, c.difat) << c.others;
        // The rule behind every row: the FAT has an entry for each sector, its own and the DIFAT's
        // included.
        EXPECT_GE(f * 128, c.others + f + x);
    }
}

TEST(FLAFile, OnlyTheScene)
{
    VersionScope v(8);
    Document doc;
    doc.Scene(10);
    ASSERT_TRUE(doc.file->CalcIndex());
    const auto& dir = doc.file->Directory();
    // Root, Contents and the scene stream; Contents is present although no Add call made it.
    ASSERT_EQ(dir.size(), 3u);
    EXPECT_EQ(NameOf(*dir[0]), "Root Entry");
    // Type 5 is the compound file's root storage.
    EXPECT_EQ(dir[0]->m_objectType, 5);
    // Contents is the root's child, and the scene hangs off its left link.
    EXPECT_EQ(Chain(*doc.file), (std::vector<std::string>{"Contents", "Page 1"}));
    EXPECT_EQ(dir[0]->m_child, 1u);
    EXPECT_EQ(dir[1]->m_leftSibling, 2u);
    // Every entry has colour 0 and no right sibling, so the siblings form a single left-linked
    // chain.
    for (const auto& e : dir) {
        EXPECT_EQ(e->m_colour, 0);
        EXPECT_EQ(e->m_rightSibling, kFLANoStream);
    }
    // Name lengths count UTF-16 bytes including the terminating NUL. "Contents" is (8 + 1) × 2 =
    // 18, "Page 1" is 14 and "Root Entry" is 22.
    EXPECT_EQ(dir[1]->m_nameLength, 18);
    EXPECT_EQ(dir[2]->m_nameLength, 14);
    EXPECT_EQ(dir[0]->m_nameLength, 22);
}

TEST(FLAFile, MiniStreamCutoff)
{
    VersionScope v(7);
    Document doc;
    // 4095 bytes is just under the 4096-byte cutoff, so it stays in the mini stream as 64 mini
    // sectors of 64 bytes. The 4096-byte media goes to regular sectors, 4096 / 512 = 8 of them.
    doc.Scene(4095);
    doc.Media(4096);
    ASSERT_TRUE(doc.file->CalcIndex());
    const CFLAEntryBlock* page = Entry(*doc.file, "Page 1");
    const CFLAEntryBlock* media = Entry(*doc.file, "Media 1");
    EXPECT_EQ(page->m_startSector, 0u);  // the first mini sector
    // The mini FAT holds only the scene's 64 entries, so Contents takes no mini sectors. Those 64
    // entries fit in one 512-byte mini FAT sector.
    EXPECT_EQ(doc.file->m_miniFat.size(), 64u);
    EXPECT_EQ(doc.file->m_miniFat.back(), kFLAEndOfChain);
    EXPECT_EQ(ChainLength(doc.file->m_miniFat, 0), 64u);
    EXPECT_EQ(ChainLength(doc.file->m_fat, media->m_startSector), 8u);
    // Root: the mini stream of 64 mini sectors.
    EXPECT_EQ(doc.file->Directory()[0]->m_size, 64u * 64u);
    EXPECT_EQ(doc.file->m_miniFatSectorCount, 1u);
}

TEST(FLAFile, WithoutMiniStreamTheMiniFatFieldNamesTheContents)
{
    VersionScope v(9);
    Document doc;
    doc.Scene(5000);
    const std::vector<uint8_t>& bytes = doc.file->FileBytes();
    ASSERT_FALSE(bytes.empty());
    const CFLAEntryBlock* contents = Entry(*doc.file, "Contents");
    // With no mini stream, the header word at 0x3C (first mini FAT sector) holds Contents' start
    // sector, while the count at 0x40 stays zero.
    EXPECT_EQ(U32At(bytes, 0x3C), contents->m_startSector);
    EXPECT_EQ(U32At(bytes, 0x40), 0u);
    EXPECT_EQ(doc.file->Directory()[0]->m_startSector, 0u);
    EXPECT_EQ(doc.file->Directory()[0]->m_size, 0u);
    // The Contents' sectors end the file.
    const uint64_t sectors = (contents->m_size + 511) / 512;
    // Sector s starts at 512 × (s + 1), behind the 512-byte header, so the file must end right
    // after Contents' last sector. For example, a start of 12 and 10 sectors gives 512 × 23 bytes.
    EXPECT_EQ(bytes.size(), 512 * (contents->m_startSector + 1 + sectors));
    // The FAT has no entries past Contents, so nothing is allocated after it.
    EXPECT_EQ(doc.file->m_fat.size(), contents->m_startSector + sectors);
}

TEST(FLAFile, ChainOrderWith12MediaAnd3Symbols)
{
    VersionScope v(10);
    Document doc;
    doc.Scene(10);
    for (int i = 0; i < 12; ++i) doc.Media(10);
    for (int i = 0; i < 3; ++i) doc.Symbol(10);
    ASSERT_TRUE(doc.file->CalcIndex());
    // The order is not insertion order. Names run from the longest down, and within one length in
    // descending character order. So the eight-character "Symbol 3" through "Contents" precede the
    // seven-character "Media 9" through "Media 1", and the six-character "Page 1" comes last.
    const std::vector<std::string> expected = {"Symbol 3", "Symbol 2", "Symbol 1", "Media 12", "Media 11", "Media 10",
                                               "Contents", "Media 9",  "Media 8",  "Media 7",  "Media 6",  "Media 5",
                                               "Media 4",  "Media 3",  "Media 2",  "Media 1",  "Page 1"};
    EXPECT_EQ(Chain(*doc.file), expected);
    // Eight-character names give (8 + 1) × 2 = 18 name bytes.
    EXPECT_EQ(Entry(*doc.file, "Media 10")->m_nameLength, 18);
    EXPECT_EQ(Entry(*doc.file, "Symbol 1")->m_nameLength, 18);
}

TEST(FLAFile, EmptyStreamOwnsNoSector)
{
    VersionScope v(8);
    Document doc;
    doc.Scene(0);
    doc.Media(100);
    ASSERT_TRUE(doc.file->CalcIndex());
    // A zero-length stream owns no chain at all. The 100-byte media therefore starts at mini
    // sector 0 and needs ceil(100 / 64) = 2 mini sectors, so the mini FAT links 0 to 1 and ends
    // there.
    EXPECT_EQ(Entry(*doc.file, "Page 1")->m_startSector, kFLAEndOfChain);
    EXPECT_EQ(Entry(*doc.file, "Media 1")->m_startSector, 0u);
    EXPECT_EQ(doc.file->m_miniFat, (std::vector<uint32_t>{1, kFLAEndOfChain}));
}

TEST(FLAFile, FontsRaiseTheLargestId)
{
    VersionScope v(8);
    CFLAFile file;
    // m_maxId keeps the largest id added so far. A font with id 300 raises it, and a later,
    // smaller id leaves it unchanged.
    file.AddFont(300, "Arial", "Arial", 240, 0, 0, 0, 0, "", "", 0);
    EXPECT_EQ(file.Contents().m_maxId, 300);
    file.AddBits(Data(10, 1), 20, 1, "", 0, "", "", 0);
    EXPECT_EQ(file.Contents().m_maxId, 300);
}

TEST(FLAFile, RecordsOfTheAddCalls)
{
    VersionScope v(8);
    CFLAFile file;
    // The name argument is not used for the scene: the stream is "Page 1" and the item is "Scene
    // 1".
    file.AddScene(Data(10, 1), 1, "ignored");
    CFLADocumentPage* scene = file.Contents().m_scenePages[0].get();
    EXPECT_EQ(scene->m_streamName, "Page 1");
    EXPECT_EQ(scene->m_itemName, "Scene 1");
    EXPECT_EQ(file.Contents().m_maxId, 1);
    // The name argument becomes the linkage's second name and the true flag sets m_scale9. This
    // symbol raises m_buttonCount to 1.
    CFLADocumentPage* sym = file.AddSymbol(Data(10, 2), 5, true, kroRect(1, 2, 3, 4), 1, "btn", 0, "", "", "", 0, {});
    EXPECT_EQ(sym->m_streamName, "Symbol 1");
    EXPECT_EQ(sym->m_linkage.m_secondName, "btn");
    EXPECT_TRUE(sym->m_scale9);
    EXPECT_EQ(file.Contents().m_buttonCount, 1u);
    // With the same third argument, the 100-byte bits get an m_jpegSize of 84 and the 10-byte bits
    // get 0.
    CFLAMediaBits* jpeg = file.AddBits(Data(100, 3), 6, 0, "", 0, "", "", 0);
    EXPECT_EQ(jpeg->m_itemName, "Media 1");
    EXPECT_EQ(jpeg->m_jpegSize, 84u);
    EXPECT_EQ(file.AddBits(Data(10, 3), 7, 0, "", 0, "", "", 0)->m_jpegSize, 0u);
    CFLAMediaSound* snd = file.AddSound(Data(10, 4), 8, 2, 11, 12, 13, "snd", 0, "", "", 0);
    EXPECT_EQ(snd->m_soundFormat, 2);
    EXPECT_EQ(snd->m_soundWord3, 13u);
    // The sound's id 8 is now the largest.
    EXPECT_EQ(file.Contents().m_maxId, 8);
}

TEST(FLAFile, TooManyStreamsAreRefused)
{
    VersionScope v(8);
    vex::test::ScratchDir dir;
    const std::string path = dir.file("doc.fla");
    ASSERT_TRUE(UA_WriteFile(path, std::string("old"), false));
    CFLAFile file;
    file.AddScene(Data(10, 1), 1, "");
    // Fills the per-kind stream limit with videos; the next media addition must then be refused.
    for (unsigned i = 0; i < CFLAFile::kMaxStreamsPerKind; ++i)
        ASSERT_NE(file.AddVideo(std::make_unique<SymbolData>(), 2, "v", 0, "", "", 0), nullptr) << i;
    EXPECT_EQ(file.AddBits(Data(10, 1), 3, 1, "", 0, "", "", 0), nullptr);
    // The refusal persists: the file reports it and then will not write, so the existing "old"
    // file survives unchanged.
    EXPECT_TRUE(file.Refused());
    EXPECT_FALSE(file.WriteFLAFile(path.c_str()));
    EXPECT_EQ(vex::test::ReadFile(path), std::vector<uint8_t>({'o', 'l', 'd'}));
}

TEST(FLAFile, UnwritablePaths)
{
    VersionScope v(8);
    vex::test::ScratchDir dir;
    mkdir(dir.file("folder").c_str(), 0755);
    struct Case {
        std::string path;
        bool fileAfter;
    };
    // A path inside a missing folder, a path that is a folder, and an empty path must all fail to
    // write.
    const Case cases[] = {{dir.file("missing/doc.fla"), false}, {dir.file("folder"), false}, {"", false}};
    for (const Case& c : cases) {
        Document doc;
        doc.Scene(10);
        EXPECT_FALSE(doc.file->WriteFLAFile(c.path.c_str())) << c.path;
        struct stat st {};
        // After a failed write the path either does not exist or is still the folder.
        if (!c.path.empty() && stat(c.path.c_str(), &st) == 0) {
            EXPECT_TRUE(S_ISDIR(st.st_mode)) << c.path;
        }
    }
    EXPECT_FALSE(PathFileExists(dir.file("missing/doc.fla")));
    Document doc;
    doc.Scene(10);
    EXPECT_TRUE(doc.file->WriteFLAFile(dir.file("doc.fla").c_str()));
    // A successful write puts exactly FileBytes on disk.
    EXPECT_EQ(vex::test::ReadFile(dir.file("doc.fla")), doc.file->FileBytes());
}

// ---- read back by other programs ----

std::string ReadText(const std::string& path)
{
    // Reads the whole file as text; a file that cannot be opened gives an empty string.
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The documents of the read-back tests, for one version.
std::vector<std::pair<std::string, std::unique_ptr<Document>>> Documents()
{
    // Built afresh on each call, since the tests change the returned documents' expected streams.
    std::vector<std::pair<std::string, std::unique_ptr<Document>>> docs;
    auto empty = std::make_unique<Document>();
    empty->Scene(0);
    docs.emplace_back("empty-scene", std::move(empty));
    auto full = std::make_unique<Document>();
    // A scene big enough that the FAT no longer fits the header: a DIFAT sector.
    full->Scene(7400000);
    // The sizes straddle the 64-byte mini sector, the 4096-byte mini stream cutoff and the
    // 512-byte sector. The scene's 7400000 bytes take 14454 sectors, whose FAT outgrows the 109
    // sectors the header can locate.
    const size_t sizes[] = {1, 63, 64, 65, 4095, 4096, 4097, 5000, 100, 2000, 8192, 511};
    for (size_t s : sizes) full->Media(s);
    for (size_t s : {4095, 4096, 10}) full->Symbol(s);
    docs.emplace_back("media-and-symbols", std::move(full));
    return docs;
}

std::vector<uint8_t> ContentsBytes(Document& doc)
{
    const CFLAEntryBlock* e = Entry(*doc.file, "Contents");
    const auto& bytes = doc.file->FileBytes();
    // Cuts Contents straight out of the written bytes. This holds only when Contents is a regular
    // stream laid out in consecutive sectors from its start sector, with sector s beginning at 512
    // × (s + 1).
    const size_t at = 512 * (size_t(e->m_startSector) + 1);
    return std::vector<uint8_t>(bytes.begin() + at, bytes.begin() + at + e->m_size);
}

TEST(FLAFile, ReadBackByOlefile)
{
    if (!vex::test::HaveTool("/usr/bin/python3", "--version")) GTEST_SKIP() << "/usr/bin/python3 not installed";
    if (!vex::test::RunTool({"/usr/bin/python3", "-c", "import olefile"})) GTEST_SKIP() << "python3-olefile not installed";
    const std::string script = std::string(FLA_TESTDATA_DIR) + "/fla_streams.py";
    // For each version, both documents are written and every stream is dumped by the helper
    // script. Each stream and the name-and-size listing are then compared with what was added.
    for (int version = 6; version <= 10; ++version) {
        VersionScope v(version);
        for (auto& [label, doc] : Documents()) {
            SCOPED_TRACE(label + " version " + std::to_string(version));
            vex::test::ScratchDir dir;
            const std::string path = dir.file("doc.fla");
            ASSERT_TRUE(doc->file->WriteFLAFile(path.c_str()));
            // Only the big scene needs a DIFAT sector, exactly one.
            if (label == "media-and-symbols") {
                EXPECT_EQ(doc->file->m_difatSectorCount, 1u);
            }
            mkdir(dir.file("out").c_str(), 0755);
            ASSERT_TRUE(vex::test::RunTool({"/usr/bin/python3", script, "dump", path, dir.file("out")}));
            // Contents comes from the writer rather than from an Add call, so its expected bytes
            // are cut from the file itself, and the dump must agree with them.
            doc->streams["Contents"] = ContentsBytes(*doc);
            std::string listing;
            for (const auto& [name, bytes] : doc->streams) {
                listing += name + "\t" + std::to_string(bytes.size()) + "\n";
                EXPECT_EQ(vex::test::ReadFile(dir.file("out/" + name)), bytes) << name;
            }
            // The expected listing follows the map's name order, one tab-separated name and size
            // per line.
            EXPECT_EQ(ReadText(dir.file("out/listing")), listing);
            // The first Contents byte differs for each version from 6 to 10.
            EXPECT_EQ(doc->streams["Contents"][0], version == 6 ? 0x29 : version == 7 ? 0x38 : version == 8 ? 0x3F : version == 9 ? 0x43 : 0x47);
        }
    }
}

TEST(FLAFile, ReadBackByGsf)
{
    if (!vex::test::HaveTool("gsf", "--version")) GTEST_SKIP() << "gsf (libgsf-bin) not installed";
    for (int version = 6; version <= 10; ++version) {
        VersionScope v(version);
        for (auto& [label, doc] : Documents()) {
            SCOPED_TRACE(label + " version " + std::to_string(version));
            vex::test::ScratchDir dir;
            const std::string path = dir.file("doc.fla");
            ASSERT_TRUE(doc->file->WriteFLAFile(path.c_str()));
            doc->streams["Contents"] = ContentsBytes(*doc);
            ASSERT_TRUE(vex::test::RunTool({"gsf", "list", path}, dir.file("listing")));
            std::istringstream lines(ReadText(dir.file("listing")));
            std::map<std::string, size_t> listed;
            for (std::string line; std::getline(lines, line);) {
                // Only lines starting with 'f' describe streams. Each gives the size and then the
                // name, which may contain spaces, hence the getline.
                if (line.empty() || line[0] != 'f') continue;
                std::istringstream fields(line.substr(1));
                size_t size = 0;
                std::string name;
                fields >> size;
                std::getline(fields >> std::ws, name);
                listed[name] = size;
            }
            std::map<std::string, size_t> expected;
            for (const auto& [name, bytes] : doc->streams) expected[name] = bytes.size();
            EXPECT_EQ(listed, expected);
            // Stream contents are compared through gsf cat at version 8 only; the other versions
            // check names and sizes.
            if (version != 8) continue;
            for (const auto& [name, bytes] : doc->streams) {
                ASSERT_TRUE(vex::test::RunTool({"gsf", "cat", path, name}, dir.file("stream")));
                EXPECT_EQ(vex::test::ReadFile(dir.file("stream")), bytes) << name;
            }
        }
    }
}

// A document with every kind of library record, folders on.
std::unique_ptr<CFLAFile> RichDocument()
{
    // Covers each Add kind and movie properties. It adds two component parameters with a non-ASCII
    // UTF-8 value, a 300-character font name, library folders and publish settings.
    auto file = std::make_unique<CFLAFile>();
    file->SetMovieProperties(550, 400, 24.9f, 0x336699);
    file->AddScene(Data(50, 1), 1, "");
    ComponentParamList params;
    for (int i = 0; i < 2; ++i) {
        auto p = std::make_unique<ComponentParam>();
        p->m_name = "p" + std::to_string(i);
        p->m_valueCount = 2;
        p->m_values = {"a", "\xC3\xA9"};
        params.push_back(std::move(p));
    }
    file->AddSymbol(Data(60, 2), 2, true, kroRect(1, 2, 3, 4), 2, "Arial_Bold_A", 1, "ident", "", "Cls", 1,
                    std::move(params));
    file->AddSymbol(Data(70, 3), 3, false, kroRect(), 0, "", 0, "", "", "", 0, {});
    file->AddBits(Data(80, 4), 4, 0, "pic", 0, "", "", 0);
    file->AddBits(Data(90, 5), 5, 2, "", 0, "", "", 0);
    file->AddSound(Data(5000, 6), 6, 2, 100, 200, 300, "snd", 0, "", "", 0);
    file->AddVideo(Data(10, 7), 7, "vid", 0, "", "", 0);
    file->AddFont(8, "Arial", "Arial", 240, 1, 0, 0, 0, "", "", 0);
    file->AddFont(9, std::string(300, 'F'), "Times", 240, 0, 1, 0, 0, "", "", 0);
    CFLAContents& c = file->Contents();
    c.m_useFolders = true;
    c.m_folders.push_back(std::make_unique<CFLALibFolder>("Arial", 1));
    c.m_folders.push_back(std::make_unique<CFLALibFolder>("Arial_Bold", 2));
    c.m_publishSetting.SetLinkageName("Main");
    c.m_publishSetting.SetVersionInfo(CFLAContents::m_flaVersion, 0);
    c.m_publishSetting.SetPublishASVersion(3);
    c.m_publishSetting.SetPublishPlayerVersion(10);
    return file;
}

// An independent reader of the Contents layout walks the authoring tool's
// own documents and ours to their last byte.
TEST(FLAFile, ContentsWalkedByAnIndependentReader)
{
    if (!vex::test::HaveTool("/usr/bin/python3", "--version")) GTEST_SKIP() << "/usr/bin/python3 not installed";
    if (!vex::test::RunTool({"/usr/bin/python3", "-c", "import olefile"})) GTEST_SKIP() << "python3-olefile not installed";
    const std::string script = std::string(FLA_TESTDATA_DIR) + "/contents_walk.py";
    vex::test::ScratchDir dir;
    std::vector<std::string> args = {"/usr/bin/python3", script};
    // Our documents expect version, end and size, with the end equal to Contents' size. The tool's
    // documents record only their version.
    std::map<std::string, std::string> expected;
    for (int version = 6; version <= 10; ++version) {
        VersionScope v(version);
        for (bool rich : {false, true}) {
            std::unique_ptr<CFLAFile> file = rich ? RichDocument() : std::make_unique<CFLAFile>();
            if (!rich) {
                file->AddScene(Data(0, 1), 1, "");
                file->Contents().m_publishSetting.SetVersionInfo(version, 0);  // as the export does
            }
            const std::string path = dir.file("v" + std::to_string(version) + (rich ? "-rich" : "") + ".fla");
            ASSERT_TRUE(file->WriteFLAFile(path.c_str()));
            const std::string size = std::to_string(Entry(*file, "Contents")->m_size);
            expected[path] = std::to_string(version) + "\t" + size + "\t" + size;
            args.push_back(path);
        }
    }
    struct Tool {
        const char* document;
        int version;
    };
    const Tool tools[] = {{"corpus/avm1/lessthan_swf4/test.fla", 7}, {"corpus/avm1/loadmovie/target.fla", 8}};
    // The tool's own documents join only when the fixtures are present.
    if (!vex::test::FixturesDir().empty()) {
        for (const Tool& t : tools) {
            const std::string path = vex::test::Fixture(t.document);
            args.push_back(path);
            expected[path] = std::to_string(t.version);
        }
    }
    // One run walks every document. Its success is checked last, so the lines it did print are
    // still compared.
    const bool walked = vex::test::RunTool(args, dir.file("walk.txt"));
    std::istringstream lines(ReadText(dir.file("walk.txt")));
    size_t seen = 0;
    for (std::string line; std::getline(lines, line);) {
        const size_t tab = line.find('\t');
        const std::string path = line.substr(0, tab), rest = line.substr(tab + 1);
        // Every reported path must be one of the documents passed in.
        ASSERT_TRUE(expected.count(path)) << line;
        if (expected[path].find('\t') == std::string::npos) {
            // The tool's documents: walked to the end of their stream.
            std::istringstream f(rest);
            std::string version, end, size;
            f >> version >> end >> size;
            EXPECT_EQ(version, expected[path]);
            EXPECT_EQ(end, size) << path;
        } else {
            EXPECT_EQ(rest, expected[path]);
        }
        ++seen;
    }
    // Each document must be reported; the count catches a walk that stopped early.
    EXPECT_EQ(seen, expected.size());
    EXPECT_TRUE(walked);
}

// Our one-scene Contents begins as the authoring tool's own one-scene
// documents do: version head, the page class with its schema, the names.
TEST(FLAFile, OneSceneBeginsAsTheToolsDocuments)
{
    VEX_REQUIRE_FIXTURES();
    if (!vex::test::RunTool({"/usr/bin/python3", "-c", "import olefile"})) GTEST_SKIP() << "python3-olefile not installed";
    struct Case {
        const char* document;
        int version;
        bool sameStreamName;  // the tool names its version-10 scene stream otherwise
    };
    const Case cases[] = {{"corpus/avm1/lessthan_swf4/test.fla", 7, true},
                          {"corpus/avm1/loadmovie/target.fla", 8, true},
                          {"corpus/avm1/form_loader_encoding_2/test.fla", 10, false}};
    const std::string script = std::string(FLA_TESTDATA_DIR) + "/fla_streams.py";
    vex::test::ScratchDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.document);
        ASSERT_TRUE(vex::test::RunTool({"/usr/bin/python3", script, "extract", vex::test::Fixture(c.document), "Contents",
                                        dir.file("tool.bin")}));
        const std::vector<uint8_t> tool = vex::test::ReadFile(dir.file("tool.bin"));
        VersionScope v(c.version);
        Document doc;
        doc.Scene(10);
        const std::vector<uint8_t> ours = ContentsBytes(doc);
        // Head, class header and schema byte.
        const size_t head = 4 * c.version - 9;
        // The head grows by 4 bytes per version: 19 bytes at version 7, 23 at 8 and 31 at 10. The
        // class header adds 19 more, which puts the schema byte at 38, 42 and 50.
        const size_t schema = head + 19;
        ASSERT_GT(tool.size(), schema + 40);
        EXPECT_EQ(Hex(ours, 0, schema + 1), Hex(tool, 0, schema + 1));
        // The stream name without head, then "Scene 1" in the marked wide form.
        const size_t streamName = 1 + 2 * ours[schema + 1];
        // The byte after the schema counts the name's UTF-16 units, so the name spans 1 + 2 ×
        // count bytes with its count byte; "Page 1" gives 13.
        const size_t toolStreamName = 1 + 2 * tool[schema + 1];
        // The version-10 tool document names its stream differently, so only what follows the name
        // is compared there.
        if (c.sameStreamName) {
            EXPECT_EQ(Hex(ours, schema + 1, streamName), Hex(tool, schema + 1, toolStreamName));
        }
        EXPECT_EQ(Hex(ours, schema + 1 + streamName, 18), Hex(tool, schema + 1 + toolStreamName, 18));
        EXPECT_EQ(Hex(ours, schema + 1 + streamName, 18), Norm("FF FE FF 07 53 00 63 00 65 00 6E 00 65 00 20 00 31 00"));
    }
}

}  // namespace
