// What the documents and pages hold of small hand-made movies: pictures inside
// JPEG tags, characters placed before they are defined, bitmaps placed on a
// timeline, texts broken into shapes, DefineFont4 fonts, dynamic texts with
// entities, and the names of a movie through every command that shows them.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "KMCommon/common/CodePage.h"
#include "KMCommon/common/UTF8.h"
#include "Platform/testsupport/Regex_test.h"
#include "Platform/testsupport/TestSupport.h"
#include "SWFBase/SWFParse/PNGInfo.h"
#include "SWFBase/SWFParse/SWFBitmapTestTools_test.h"
#include "SWFBase/SWFSDK/FCT.h"
#include "SWFBase/SWFSDK/FDTFonts.h"
#include "SWFBase/SWFSDK/FObj.h"
#include "SWFBase/SWFSDK/FSWFStream.h"
#include "SWFBase/SWFSDK/SWFTypes.h"
#include "Vexorin/CliRun_test.h"
#include "Vexorin/MovieBytes_test.h"
#include "Vexorin/WriterMovies_test.h"

namespace vex::test {
namespace {

namespace fs = std::filesystem;
using B = std::vector<uint8_t>;

B Cat(B a, const B& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

B Str(const std::string& s)
{
    B b(s.begin(), s.end());
    b.push_back(0);
    return b;
}

// PlaceObject2 of a character with an identity matrix, optionally named.
B Place(uint16_t depth, uint16_t id, const std::string& name = {})
{
    B b{static_cast<uint8_t>(name.empty() ? 0x06 : 0x26)};
    PutU16(b, depth);
    PutU16(b, id);
    b.push_back(0x00);
    return name.empty() ? b : Cat(b, Str(name));
}

// An empty shape: no styles, no records.
B Shape(uint16_t id) { return MovieBytes::Id(id, {0x00, 0x00, 0x00, 0x00, 0x00}); }

B Sprite(uint16_t id, const B& tags)
{
    B body = MovieBytes::Id(id);
    PutU16(body, 1);
    body = Cat(body, tags);
    AppendTag(body, 1, {});
    AppendTag(body, 0, {});
    return body;
}

// A red and a blue pixel.
B Png()
{
    unsigned char rgba[8] = {255, 0, 0, 255, 0, 0, 255, 255};
    unsigned char* out = nullptr;
    unsigned long size = 0;
    EXPECT_TRUE(PNGInfo::Create32BitsPNGImageData(&out, &size, rgba, sizeof rgba, 2, 1));
    B png(out, out + size);
    delete[] out;
    return png;
}

B Gif()
{
    return {'G', 'I', 'F', '8', '9', 'a', 2, 0, 1, 0, 0x80, 0, 0, 0xFF, 0, 0, 0, 0, 0xFF,
            0x2C, 0, 0, 0, 0, 2, 0, 1, 0, 0x00, 2, 2, 0x44, 0x0A, 0, 0x3B};
}

std::string Text(const std::string& path)
{
    const auto bytes = ReadFile(path);
    return std::string(bytes.begin(), bytes.end());
}

std::map<std::string, std::string> Files(const std::string& folder)
{
    std::map<std::string, std::string> out;
    std::error_code ec;
    for (const auto& e : fs::recursive_directory_iterator(folder, ec))
        if (e.is_regular_file())
            out[fs::relative(e.path(), folder).string()] = Text(e.path().string());
    return out;
}

// The XFL document of a movie; empty when the export fails.
std::map<std::string, std::string> Xfl(const ScratchDir& dir, const std::string& movie,
                                       std::vector<std::string> options = {})
{
    std::vector<std::string> args{"xfl", movie, "--out", dir.file("doc")};
    args.insert(args.end(), options.begin(), options.end());
    const CliResult r = Cli(args);
    EXPECT_EQ(r.status, 0) << r.err;
    return r.status == 0 ? Files(dir.file("doc")) : std::map<std::string, std::string>{};
}

// Names that instances and frames use but no library item defines.
std::set<std::string> Dangling(const std::map<std::string, std::string>& files)
{
    static const std::regex item(R"re(<DOM(Bitmap|Sound|Video|Font)Item [^>]*?\bname="([^"]*)")re");
    static const std::regex include(R"re(<Include href="([^"]*)\.xml")re");
    static const std::regex use(R"re(\b(soundName|libraryItemName)="([^"]*)")re");
    std::set<std::string> items, used;
    const auto dom = files.find("DOMDocument.xml");
    if (dom == files.end())
        return {"(no DOMDocument.xml)"};
    for (std::sregex_iterator m(dom->second.begin(), dom->second.end(), item), end; m != end; ++m)
        items.insert((*m)[2]);
    for (std::sregex_iterator m(dom->second.begin(), dom->second.end(), include), end; m != end; ++m)
        items.insert((*m)[1]);
    for (const auto& [name, body] : files)
        for (std::sregex_iterator m(body.begin(), body.end(), use), end; m != end; ++m)
            if (!items.count((*m)[2]))
                used.insert(name + ": " + (*m)[2].str());
    return used;
}

size_t Count(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

// Records of every page and symbol stream of an FLA document, by class, as the
// independent record walker (FLAConvert/FlaLib/testdata/page_walk.py) counts
// them; {"(not read)", 1} when it cannot read a stream to its end.
std::map<std::string, int> FlaRecords(const ScratchDir& dir, const std::string& doc)
{
    const std::string listing = dir.file("walk.txt");
    if (!RunTool({"/usr/bin/python3", SourceDir() + "FLAConvert/FlaLib/testdata/page_walk.py", doc}, listing))
        return {{"(not read)", 1}};
    std::map<std::string, int> counts;
    std::istringstream lines(Text(listing));
    for (std::string line; std::getline(lines, line);) {
        std::vector<std::string> cols;
        std::istringstream f(line);
        for (std::string col; std::getline(f, col, '\t');) cols.push_back(col);
        if (cols.size() < 5) continue;
        std::istringstream records(cols[4]);
        for (std::string r; std::getline(records, r, ',');)
            if (const size_t eq = r.find('='); eq != std::string::npos)
                counts[r.substr(0, eq)] += std::stoi(r.substr(eq + 1));
    }
    return counts;
}

std::string Model(const std::string& movie)
{
    const CliResult r = Cli({"model", movie});
    EXPECT_EQ(r.status, 0) << r.err;
    return r.out;
}

std::string Write(const ScratchDir& dir, const MovieBytes& movie)
{
    const std::string path = dir.file("movie.swf");
    movie.Write(path);
    return path;
}

std::string WriteWith(const ScratchDir& dir, const std::function<void(FObjCollection&)>& add)
{
    FObjCollection::ResetCharacterID();
    FObjCollection movie;
    add(movie);
    movie.AddFObj(new FCTShowFrame());
    const std::string path = dir.file("movie.swf");
    SRECT frame{0, 8000, 0, 6000};
    EXPECT_TRUE(movie.CreateMovie(path.c_str(), frame, 12.0f, 8, false));
    return path;
}

// A PNG or GIF picture in DefineBitsJPEG2 or 3 is a lossless image of its
// size in the model and in the document.
TEST(DocumentContent, PicturesInJpegTags)
{
    struct Case {
        uint16_t code;
        B picture;
    } cases[] = {{21, Png()}, {35, Png()}, {21, Gif()}, {35, Gif()}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.code) + (c.picture[0] == 'G' ? " gif" : " png"));
        B body = MovieBytes::Id(1);
        if (c.code == 35) PutU32(body, static_cast<uint32_t>(c.picture.size()));
        body = Cat(body, c.picture);
        if (c.code == 35) body = Cat(body, {0x78, 0x9C, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01});
        MovieBytes m(8);
        m.Tag(c.code, body, true).Tag(26, Place(1, 1)).ShowFrame();
        ScratchDir dir;
        const std::string movie = Write(dir, m);
        EXPECT_NE(Model(movie).find(": png 2x1\n"), std::string::npos) << Model(movie);
        const auto files = Xfl(dir, movie);
        const std::string& doc = files.count("DOMDocument.xml") ? files.at("DOMDocument.xml") : "";
        EXPECT_NE(doc.find("compressionType=\"lossless\""), std::string::npos) << doc;
        EXPECT_EQ(doc.find("isJPEG"), std::string::npos) << doc;
        const CliResult fla = Cli({"fla", movie, "--out", dir.file("doc.fla")});
        EXPECT_EQ(fla.status, 0) << fla.err;
    }
}

// A sprite placing a character that the file defines after it keeps the
// placement; a bitmap placed on a timeline becomes a bitmap instance.
TEST(DocumentContent, EveryPlacementKept)
{
    struct Case {
        const char* what;
        std::function<MovieBytes()> build;
        const char* model;  // a line of the model
        const char* file;   // the XFL file holding the instance
        const char* element;
        bool bitmap = false;
    } cases[] = {
        {"later shape",
         [] {
             MovieBytes m(8);
             m.Tag(39, Sprite(1, TagRecord(26, Place(1, 2)))).Tag(2, Shape(2)).Tag(26, Place(1, 1)).ShowFrame();
             return m;
         },
         "        key 2\n", "LIBRARY/sprite 1.xml", "<DOMSymbolInstance "},
        {"later sprite",
         [] {
             MovieBytes m(8);
             m.Tag(39, Sprite(1, TagRecord(26, Place(1, 2)))).Tag(39, Sprite(2, TagRecord(26, Place(1, 3))));
             m.Tag(2, Shape(3)).Tag(26, Place(1, 1)).ShowFrame();
             return m;
         },
         "        key 3\n", "LIBRARY/sprite 2.xml", "<DOMSymbolInstance "},
        {"bitmap on the main timeline",
         [] {
             MovieBytes m(8);
             m.Tag(21, Cat(MovieBytes::Id(1), Png()), true).Tag(26, Place(1, 1)).ShowFrame();
             return m;
         },
         "        key 1\n", "DOMDocument.xml", "<DOMBitmapInstance ", true},
        {"bitmap in a sprite",
         [] {
             MovieBytes m(8);
             m.Tag(21, Cat(MovieBytes::Id(2), Png()), true).Tag(39, Sprite(1, TagRecord(26, Place(1, 2))));
             m.Tag(26, Place(1, 1)).ShowFrame();
             return m;
         },
         "        key 2\n", "LIBRARY/sprite 1.xml", "<DOMBitmapInstance ", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir dir;
        const std::string movie = Write(dir, c.build());
        EXPECT_NE(Model(movie).find(c.model), std::string::npos) << Model(movie);
        const auto files = Xfl(dir, movie);
        EXPECT_EQ(Dangling(files), std::set<std::string>{});
        const auto file = files.find(c.file);
        ASSERT_NE(file, files.end());
        EXPECT_NE(file->second.find(c.element), std::string::npos) << file->second;
        if (!c.bitmap || !HaveTool("/usr/bin/python3", "--version") ||
            !RunTool({"/usr/bin/python3", "-c", "import olefile"}))
            continue;
        // The binary document places the bitmap through a graphic symbol that draws it.
        const std::string doc = dir.file("doc.fla");
        const CliResult fla = Cli({"fla", movie, "--out", doc});
        ASSERT_EQ(fla.status, 0) << fla.err;
        const std::map<std::string, int> records = FlaRecords(dir, doc);
        EXPECT_EQ(records.count("(not read)"), 0u);
        EXPECT_EQ(records.count("CPicSymbol") ? records.at("CPicSymbol") : 0, 1);
        EXPECT_GE(records.count("CPicShape") ? records.at("CPicShape") : 0, 1);
    }
}

// Static texts broken into glyph shapes place shapes the library holds.
TEST(DocumentContent, StaticTextAsShapes)
{
    ScratchDir dir;
    const std::string movie = WriteWith(dir, [](FObjCollection& m) {
        FDTDefineFont2* font = BoxFont({'H', 'i'});
        const unsigned short fontId = font->ID();
        m.AddFObj(font);
        auto* text = new FDTDefineText2(new FRect(0, 0, 4000, 2000), new FMatrix(), 1);
        text->AddTextRecord(new FTextChangeRecord(1, 1, 1, 1, fontId, 1000, new FColor(255, 0, 0, 255), 0, 1500,
                                                  true));
        auto* run = new FTextGlyphRecord();
        run->AddGlyphEntry(0, 1000);
        run->AddGlyphEntry(1, 1000);
        run->AddGlyphEntry(0, 1000);
        text->AddTextRecord(run);
        const unsigned short textId = text->ID();
        m.AddFObj(text);
        m.AddFObj(new FCTPlaceObject2(0, 0, 1, 0, 1, textId, new FMatrix(), nullptr, 0, nullptr, 0));
    });
    const auto files = Xfl(dir, movie, {"--static-text-as-shapes"});
    EXPECT_EQ(Dangling(files), std::set<std::string>{});
    size_t glyphs = 0;
    for (const auto& [name, body] : files)
        glyphs += Count(body, "<DOMSymbolInstance libraryItemName=\"shape ");
    EXPECT_EQ(glyphs, 3u);
    const CliResult fla = Cli({"fla", movie, "--out", dir.file("doc.fla"), "--static-text-as-shapes"});
    EXPECT_EQ(fla.status, 0) << fla.err;
}

// A DefineFont4 font is a font item of its name and style, with its class.
TEST(DocumentContent, DefineFont4KeepsItsLinkage)
{
    MovieBytes m(10);
    m.Tag(91, Cat(MovieBytes::Id(1, {0x01}), Str("Cff Sans")));
    B symbols;
    PutU16(symbols, 1);
    PutU16(symbols, 1);
    m.Tag(76, Cat(symbols, Str("fonts.CffSans"))).ShowFrame();
    ScratchDir dir;
    const std::string movie = Write(dir, m);
    EXPECT_NE(Model(movie).find(" link=\"fonts.CffSans\" class=\"fonts.CffSans\": \"Cff Sans\" bold"),
              std::string::npos)
        << Model(movie);
    const auto files = Xfl(dir, movie);
    const std::string& doc = files.count("DOMDocument.xml") ? files.at("DOMDocument.xml") : "";
    const std::regex font(R"re(<DOMFontItem [^>]*font="Cff Sans Bold"[^>]*linkageClassName="fonts.CffSans")re");
    EXPECT_TRUE(std::regex_search(doc, font)) << doc;
}


// A dynamic HTML text keeps one run with the quotes its entities stand for.
TEST(DocumentContent, QuoteEntitiesInOneRun)
{
    const std::string html = "<p align=\"left\"><font face=\"Arial\" size=\"12\" color=\"#000000\">say &quot;hi&quot;, "
                             "&apos;yo&apos; &amp;quot;</font></p>";
    MovieBytes m(8);
    m.Tag(48, Cat(MovieBytes::Id(2, {0x00, 0x00, 0x04, 'A', 'r', 'i', 'a'}), {0x00, 0x00}));
    // An HTML edit text in that font: id, empty bounds, flags, height 240, variable, text.
    m.Tag(37, Cat(MovieBytes::Id(3, {0x00, 0x81, 0x02, 0x02, 0x00, 0xF0, 0x00}), Cat(Str("v"), Str(html))));
    m.Tag(26, Place(1, 3)).ShowFrame();
    ScratchDir dir;
    const auto files = Xfl(dir, Write(dir, m));
    const std::string& doc = files.count("DOMDocument.xml") ? files.at("DOMDocument.xml") : "";
    EXPECT_EQ(Count(doc, "<DOMTextRun>"), 1u) << doc;
    const std::regex run("<characters>say (\"|&quot;)hi(\"|&quot;), ('|&apos;)yo('|&apos;) &amp;quot;</characters>");
    EXPECT_TRUE(std::regex_search(doc, run)) << doc;
}

// Names and texts are read one way in every command: UTF-8 from SWF 6 on, the
// legacy code page before and for bytes of a newer movie that are not UTF-8;
// a font name ends at its NUL; every line printed is UTF-8.
TEST(DocumentContent, NamesReadOneWay)
{
    const int saved = GetLocalLangEncodingCode();
    SetLocalLangEncodingCode(0);  // the C library's conversion: bytes it cannot read are taken one by one
    struct Case {
        uint8_t version;
        std::string raw;
        std::string shown;
    } cases[] = {
        {5, "caf\xE9", "caf\xC3\xA9"},
        {8, "caf\xC3\xA9", "caf\xC3\xA9"},
        {8, "caf\xE9", "caf\xC3\xA9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.version) + " " + c.shown);
        MovieBytes m(c.version);
        B font = MovieBytes::Id(2, {0x00, 0x00, static_cast<uint8_t>(c.raw.size() + 1)});
        font.insert(font.end(), c.raw.begin(), c.raw.end());
        // The name's NUL inside its length; one empty glyph for "x".
        font = Cat(font, {0x00, 0x01, 0x00, 0x04, 0x00, 0x06, 0x00, 0x10, 0x00, 'x'});
        m.Tag(48, font).Tag(39, Sprite(1, {}));
        B exports;
        PutU16(exports, 1);
        PutU16(exports, 1);
        m.Tag(56, Cat(exports, Str(c.raw + "_link")));
        // An edit text in that font: id, empty bounds, text and font, height 240, variable, text.
        m.Tag(37, Cat(MovieBytes::Id(3, {0x00, 0x81, 0x00, 0x02, 0x00, 0xF0, 0x00}), Cat(Str("v"), Str("x"))));
        m.Tag(26, Place(1, 1, c.raw + "_inst")).Tag(26, Place(2, 3)).Tag(43, Str(c.raw + "_label")).ShowFrame();
        ScratchDir dir;
        const std::string movie = Write(dir, m);

        const CliResult tree = Cli({"tree", movie});
        EXPECT_EQ(tree.status, 0) << tree.err;
        EXPECT_EQ(ValidUtf8(tree.out), tree.out);
        EXPECT_NE(tree.out.find(c.shown + "_link"), std::string::npos) << tree.out;

        const std::string model = Model(movie);
        for (const std::string& field : {" label=\"" + c.shown + "_label\"", " name=\"" + c.shown + "_inst\"",
                                         " link=\"" + c.shown + "_link\"", ": \"" + c.shown + "\" codes="})
            EXPECT_NE(model.find(field), std::string::npos) << field << "\n" << model;

        const auto files = Xfl(dir, movie);
        std::string all;
        for (const auto& [name, body] : files)
            all += body;
        for (const std::string& field : {"name=\"" + c.shown + "_label\"", "name=\"" + c.shown + "_inst\"",
                                         "linkageIdentifier=\"" + c.shown + "_link\""})
            EXPECT_NE(all.find(field), std::string::npos) << field;

        const CliResult html = Cli({"html5", movie, "--out", dir.file("page.html")});
        EXPECT_EQ(html.status, 0) << html.err;
        const std::string page = Text(dir.file("page.html"));
        EXPECT_EQ(ValidUtf8(page), page);
        const std::string escaped = "caf\\u00e9";
        for (const char* suffix : {"_label", "_inst"})
            EXPECT_TRUE(page.find(c.shown + suffix) != std::string::npos ||
                        page.find(escaped + suffix) != std::string::npos)
                << suffix;
        EXPECT_TRUE(page.find("\"" + c.shown + "\"") != std::string::npos ||
                    page.find("\"" + escaped + "\"") != std::string::npos)
            << page.substr(0, 3000);
        EXPECT_EQ(page.find("\\u0000"), std::string::npos);
    }
    SetLocalLangEncodingCode(saved);
}

}  // namespace
}  // namespace vex::test
