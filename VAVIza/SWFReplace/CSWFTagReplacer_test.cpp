/*
 * These gtest cases cover the table parser and loader, the configuration folder and the settings
 * read from it. They also cover CSWFTagFinder's name, package, symbol-class, text and block
 * lookups, and URLReplacer's address detection and replacement. Movies are built in memory from
 * raw records through the ScriptReplace_test helpers, and ScratchDir and ScratchHome give each
 * test its own folders.
 */
#include "VAVIza/SWFReplace/CSWFTagReplacer.h"

#include <gtest/gtest.h>

#include <fstream>

#include "KMCommon/MacCommon/FileUtil.h"
#include "SWFBase/ASDecompile/SWFActionSegment.h"
#include "SWFBase/SWFParse/SWFTag.h"
#include "VAVIza/SWFReplace/ScriptReplace_test.h"
#include "VAVIza/SWFReplace/URLReplacer.h"

namespace {

using namespace scripttest;
using vex::test::TagRecord;

void WriteText(const std::string& path, const std::string& text)
{
    // Creates missing parent folders before the atomic write. A failed ASSERT here leaves only
    // this helper, not the calling test.
    CheckPathAndCreate(path);
    ASSERT_TRUE(WriteFileAtomic(path, text.data(), text.size()));
}

}  // namespace

TEST(ReplaceTableTest, LinesHoldAKeyAndAValueInQuotes)
{
    // The cases show that text before the first quote and between the quoted parts is ignored.
    // They also show that an empty quoted value is valid, and that a line needs three quotes.
    const struct {
        const char* line;
        bool ok;
        const char* key;
        const char* value;
    } cases[] = {
        {R"("ASTempPath" "/tmp/work")", true, "ASTempPath", "/tmp/work"},
        {"x\"k\"\t\"v\"", true, "k", "v"},
        {R"("k"="v")", true, "k", "v"},
        {R"("k" "a "quoted" value" tail)", true, "k", "a \"quoted\" value"},
        {R"("k" "the rest)", true, "k", "the rest"},
        {R"("k" "")", true, "k", ""},
        {R"("k" v)", false, "", ""},
        {"no quotes", false, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        std::string key, value;
        // A wrong ok result stops the test, since the key and value would be meaningless.
        ASSERT_EQ(CSWFTagReplacer::ParseTableLine(c.line, key, value), c.ok);
        if (c.ok) {
            EXPECT_EQ(key, c.key);
            EXPECT_EQ(value, c.value);
        }
    }
}

TEST(ReplaceTableTest, AMalformedLineFailsTheLoadAndStopsStoring)
{
    vex::test::ScratchDir dir;
    // A 5000-character value checks that a long line is not cut.
    const std::string longValue(5000, 'v');
    // In the first case "c" is lost even though its line is valid, because storing stops at the
    // malformed second line.
    const struct {
        const char* name;
        std::string text;
        bool ok;
        StringTable table;
    } cases[] = {
        {"second line malformed", "\"a\" \"1\"\n\"b\" x\n\"c\" \"3\"\n", false, {{"a", "1"}}},
        {"later key wins, blank lines and CRLF", "\"a\" \"1\"\r\n\r\n\n\"a\" \"2\"\r\n", true, {{"a", "2"}}},
        {"a long line is read whole", "\"long\" \"" + longValue + "\"\n\"b\" \"2\"", true,
         {{"long", longValue}, {"b", "2"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.file("t.txt");
        WriteText(path, c.text);
        // The stale entry proves that LoadTable clears the table before filling it.
        StringTable table = {{"stale", "x"}};
        EXPECT_EQ(CSWFTagReplacer::LoadTable(path, table), c.ok);
        EXPECT_EQ(table, c.table);
    }
    StringTable table = {{"stale", "x"}};
    // A missing file fails and still empties the table.
    EXPECT_FALSE(CSWFTagReplacer::LoadTable(dir.file("missing.txt"), table));
    EXPECT_TRUE(table.empty());
}

TEST(ReplaceTableTest, TheConfigurationTableComesFromTheConfigurationFolder)
{
    vex::test::ScratchHome home;
    // ConfigFolder must follow the configuration folder that ScratchHome provides.
    EXPECT_EQ(CSWFTagReplacer::ConfigFolder(), home.config() + "/vexorin/");
    EXPECT_EQ(CSWFTagReplacer::DefaultFontPath(), home.config() + "/vexorin/defaultfont.swf");
    const struct {
        const char* name;
        const char* table;
        bool dumps;
        // The first case shows the switch alone does not turn dumps on, while the temp path is
        // still read.
        const char* temp;
    } cases[] = {
        {"dump switch without a dump folder", "\"OutputModifyMemory\" \"1\"\n\"ASTempPath\" \"/w\"\n", false, "/w"},
        {"dump switch and folder", "\"OutputModifyMemory\" \"1\"\n\"OutputMemoryPath\" \"/d\"\n", true, ""},
        {"switch not 1", "\"OutputModifyMemory\" \"yes\"\n\"OutputMemoryPath\" \"/d\"\n", false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case rewrites the table, and each new replacer reads it in SetStringReplaceFun.
        WriteText(CSWFTagReplacer::ConfTablePath(), c.table);
        // A null movie is enough here, since loading the configuration does not touch the movie.
        CSWFTagReplacer replacer(nullptr);
        replacer.SetStringReplaceFun(URLReplacer::CheckURLCallBack, nullptr);
        EXPECT_EQ(replacer.DumpsOn(), c.dumps);
        EXPECT_EQ(replacer.TempPath(), c.temp);
    }
    // Resets the process-wide modifier function; the URL tests expect it to be null.
    CSWFBufferModifier::m_stringRepFunc = nullptr;
}

TEST(TagFinderTest, NamesPathsAndPackages)
{
    // "/x.y/intro" gives "intro": a '.' before the last separator is not used as the extension.
    // "intro.swf" has no separator, so it is kept whole.
    const std::pair<const char*, const char*> names[] = {
        {"/movies/intro.swf", "intro"},   {"C:\\movies\\intro.swf", "intro"}, {"a/b\\c.d.swf", "c.d"},
        {"intro.swf", "intro.swf"},       {"/movies/intro", "/movies/intro"}, {"/x.y/intro", "intro"},
        {"/movies/.swf", ""},
    };
    for (const auto& [path, name] : names)
        EXPECT_EQ(GetFileName(path), name) << path;

    const struct {
        const char* name;
        int count;
        std::vector<std::string> pieces;
    } packages[] = {{"a.b.C", 2, {"x", "a", "b"}}, {"C", 0, {"x"}}, {"a..C", 2, {"x", "a", ""}}};
    for (const auto& p : packages) {
        std::vector<std::string> out = {"x"};
        EXPECT_EQ(CSWFTagFinder::SplitPackage(p.name, out), p.count) << p.name;
        EXPECT_EQ(out, p.pieces) << p.name;
    }
}

TEST(TagFinderTest, SymbolClassesAndTextRecords)
{
    // Builds a SymbolClass record body: a count, then an id and a name for each symbol.
    auto symbols = [](std::vector<std::pair<uint16_t, std::string>> entries) {
        Bytes body = U16(entries.size());
        for (const auto& [id, name] : entries)
            body = Cat({body, U16(id), Str(name)});
        return TagRecord(76, body);
    };
    const struct {
        const char* name;
        std::vector<Bytes> records;
        int result;
        std::string main;
        std::vector<std::string> classes;
    } cases[] = {
        {"no SymbolClass", {TagRecord(1, {})}, 0, "kept", {"kept"}},
        {"document class only", {symbols({{0, "Main"}})}, 1, "Main", {"kept"}},
        {"two records", {symbols({{3, "a.B"}, {0, "Main"}}), symbols({{4, "C"}})}, 1, "Main", {"kept", "a.B", "C"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestMovie movie(c.records, 10);
        ASSERT_TRUE(movie.ok);
        std::string main = "kept";
        std::vector<std::string> classes = {"kept"};
        EXPECT_EQ(CSWFTagFinder().GetBuildClasses(&movie.parse, main, classes), c.result);
        EXPECT_EQ(main, c.main);
        EXPECT_EQ(classes, c.classes);
    }

    // Text records of the main movie, in record order; the body with and without the id.
    const Bytes edit = Cat({U16(3), {0x00}, {0x80, 0x00}, Str("v"), Str("http://text")});
    // Only the DefineEditText record (code 37) is found; the other record is not a text.
    TestMovie texts({TagRecord(37, edit), TagRecord(1, {})}, 8);
    std::vector<CSWFTag*> found;
    CSWFTagFinder().FindAllTextTag(&texts.parse, found);
    ASSERT_EQ(found.size(), 1u);
    std::vector<uint8_t> body;
    ASSERT_TRUE(CSWFTagFinder::GetTagData(&texts.parse, found[0], body, false));
    EXPECT_EQ(body, edit);
    ASSERT_TRUE(CSWFTagFinder::GetTagData(&texts.parse, found[0], body, true));
    // With skipId the first two bytes, the id 3, are left out.
    EXPECT_EQ(body, Bytes(edit.begin() + 2, edit.end()));
    // Nor are texts listed as addresses.
    std::vector<std::string> urls = {"stale"};
    // Text strings are not scanned, so the stale entry is cleared and nothing is listed.
    URLReplacer::GetURLList(&texts.parse, urls);
    EXPECT_TRUE(urls.empty());
}

TEST(TagFinderTest, BlocksAreIndexedUnderTheRecordsThatHoldThem)
{
    const Bytes block = Cat({PushStr("s"), kEndAction});
    const Bytes records = {0x01, 5, 0, 1, 0, 0x00, 0x00, 0};
    // Offsets in this button body: 2+1+2 bytes of header, 8 bytes of records, then a 4-byte
    // condition header put the first block at 17. The second block follows it after 4 more bytes.
    const Bytes button2 = Cat({U16(8), {0}, U16(10), records, U16(4 + block.size()), U16(8), block, U16(0), U16(1),
                               block});
    // The sprite (39) holds a DoAction, which is indexed under that DoAction and not under the
    // sprite. The DoInitAction (59) block starts after its 2-byte sprite id, at offset 2.
    TestMovie movie({TagRecord(39, Cat({U16(5), U16(1), TagRecord(12, block), TagRecord(1, {}), {0, 0}})),
                     TagRecord(59, Cat({U16(5), block})), TagRecord(34, button2), TagRecord(1, {})},
                    6);
    ASSERT_TRUE(movie.ok);
    std::map<unsigned short, std::vector<uint32_t>> offsets;
    for (const auto& [owner, blocks] : movie.Index())
        for (const CSWFActionSegment* b : blocks)
            offsets[owner->Code()].push_back(b->m_offsetInTag);
    EXPECT_EQ(offsets, (std::map<unsigned short, std::vector<uint32_t>>{
                           {12, {0}}, {59, {2}}, {34, {17, static_cast<uint32_t>(17 + block.size() + 4)}}}));
}

TEST(URLReplacerTest, AnAddressIsAWholeStringInLowerCase)
{
    const struct {
        const char* text;
        bool listed;
    } cases[] = {{"http://", true},  {"https://a.b/c", true}, {"HTTP://A", false}, {"https:/", false},
                 {" http://x", false}, {"http:/", false},   {"", false},          {"ftp://x", false}};
    std::vector<std::string> list;
    void* context = &list;
    for (const auto& c : cases) {
        std::string text = c.text;
        // CheckURLCallBack only collects and never answers a replacement.
        EXPECT_EQ(URLReplacer::CheckURLCallBack(&context, 0, text.data()), nullptr);
        EXPECT_EQ(!list.empty() && list.back() == c.text, c.listed) << c.text;
        list.clear();
    }
    std::map<std::string, std::string> map = {{"http://a/", "http://b/"}};
    void* mapContext = &map;
    std::string same = "http://a/", upper = "HTTP://A/";
    // Lookup is exact and case-sensitive, and a null context answers no replacement.
    EXPECT_STREQ(URLReplacer::ReplaceURLCallBack(&mapContext, 0, same.data()), "http://b/");
    EXPECT_EQ(URLReplacer::ReplaceURLCallBack(&mapContext, 0, upper.data()), nullptr);
    EXPECT_EQ(URLReplacer::ReplaceURLCallBack(nullptr, 0, same.data()), nullptr);
}

TEST(URLReplacerTest, ListsAndReplacesTheAddressesOfBothScriptKinds)
{
    vex::test::ScratchHome home;  // no configuration table
    const Bytes block = Cat({Pool({"http://a/", "other"}), PushStr("http://b/"),
                             Act(0x83, Cat({Str("http://a/"), Str("_self")})), kEndAction});
    // The empty first string of the ActionScript 3 table is not listed.
    const Bytes abc = AbcBlock({"", "http://c/", "x", "https://d/"}, true);
    const struct {
        const char* name;
        std::vector<Bytes> records;
        std::vector<std::string> urls;
    } cases[] = {
        {"ActionScript 1/2", {TagRecord(12, block), TagRecord(1, {})}, {"http://a/", "http://b/", "http://a/"}},
        {"ActionScript 1/2 without addresses", {TagRecord(12, Cat({PushStr("x"), kEndAction})), TagRecord(1, {})}, {}},
        {"ActionScript 3", {TagRecord(82, abc), TagRecord(1, {})}, {"http://c/", "https://d/"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestMovie movie(c.records, 10);
        ASSERT_TRUE(movie.ok);
        std::vector<std::string> urls = {"stale"};
        URLReplacer::GetURLList(&movie.parse, urls);
        EXPECT_EQ(urls, c.urls);
        // After listing, the process-wide context and the modifier function are back to null.
        EXPECT_EQ(g_CTX, nullptr);
        EXPECT_EQ(CSWFBufferModifier::m_stringRepFunc, nullptr);

        const std::string out = movie.dir.file("out.swf");
        std::map<std::string, std::string> none = {{"HTTP://A/", "x"}}, empty;
        EXPECT_EQ(URLReplacer::ReplaceURLMap(&movie.parse, none, out.c_str()), URLReplacer::kNothingMatched);
        EXPECT_EQ(URLReplacer::ReplaceURLMap(&movie.parse, empty, out.c_str()), URLReplacer::kNothingMatched);
        // A map that matches nothing, including a case-only match, writes no output file.
        EXPECT_FALSE(PathFileExists(out));
        if (c.urls.empty())
            continue;
        std::map<std::string, std::string> map;
        for (const std::string& u : c.urls)
            map[u] = u + "longer/";
        ASSERT_EQ(URLReplacer::ReplaceURLMap(&movie.parse, map, out.c_str()), URLReplacer::kWritten);
        CSWFParse back;
        ASSERT_TRUE(back.ParseFileStructure(out.c_str(), false));
        std::vector<std::string> again;
        URLReplacer::GetURLList(&back, again);
        std::vector<std::string> want;
        for (const std::string& u : c.urls)
            want.push_back(u + "longer/");
        EXPECT_EQ(again, want);
    }
}
