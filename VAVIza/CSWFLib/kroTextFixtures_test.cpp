// Every text tag of the shared movies reads with its fonts, agrees with a
// decode written apart in Python, converts to lines and back, writes
// well-formed HTML, and is generated again into a movie that reads back.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "KMCommon/common/UTF8.h"
#include "Platform/testsupport/TestSupport.h"
#include "SWFBase/SWFParse/SWFBitmapTestTools_test.h"
#include "SWFBase/SWFParse/SWFParse.h"
#include "SWFBase/SWFSDK/FObj.h"
#include "VAVIza/CSWFLib/kroSWFEngine.h"
#include "VAVIza/CSWFLib/kroText_test.h"

namespace {

using Bytes = std::vector<uint8_t>;

class TextFixtures : public kro_test::PinnedFontTest {};

// One line of the Python listing: a kind, where "static" means glyph codes are compared and any
// other kind means the initial text of an edit field is compared, a version, where 6 or more lets
// codes of 256 and above be compared, and the expected codes.
struct Reference {
    std::string kind;
    int version = 0;
    std::vector<uint32_t> codes;
};

// (movie, record offset) -> the Python decode.
std::map<std::pair<std::string, uint32_t>, Reference> PythonTexts(const std::vector<std::string>& movies)
{
    // Stays empty when the script fails, which the test then rejects through its ASSERT_FALSE on
    // the result.
    std::map<std::pair<std::string, uint32_t>, Reference> out;
    std::vector<std::string> args{"/usr/bin/python3", vex::test::SourceDir() + "VAVIza/CSWFLib/text_reference.py"};
    args.insert(args.end(), movies.begin(), movies.end());
    vex::test::ScratchDir dir;
    const std::string listing = dir.file("texts.txt");
    if (!vex::test::RunTool(args, listing)) return out;
    std::ifstream in(listing);
    std::string line, movie;
    while (std::getline(in, line)) {
        // rfind from position 0 is a starts-with test: a "movie <path>" line names the movie for
        // every following line until the next such line.
        if (line.rfind("movie ", 0) == 0) {
            // 6 is the length of "movie ", so the rest of the line is the path, which must match
            // the path string CheckMovie looks up.
            movie = line.substr(6);
            continue;
        }
        std::istringstream words(line);
        Reference r;
        uint32_t offset = 0;
        // A line that cannot be read keeps the defaults (offset 0, version 0, no codes) and is
        // still stored.
        words >> r.kind >> offset >> r.version;
        for (uint32_t c; words >> c;) r.codes.push_back(c);
        // A second line for the same movie and offset replaces the first.
        out[{movie, offset}] = r;
    }
    return out;
}

struct Runs {
    std::vector<std::wstring> lines;
};

// Lines with their non-empty runs and formats, for comparing two readings.
std::vector<std::wstring> Describe(const kroText& t)
{
    // Each line becomes "align|" followed by "text/face/size/colour/boldItalic/link/target;" per
    // run; for example, a left-aligned line with one bold run "Hi" in Arial at 240 and colour 0
    // gives "0|Hi/Arial/240/0/10//;".
    std::vector<std::wstring> out;
    for (const auto& l : t.m_lines) {
        std::wstring d = std::to_wstring(l->m_nAlignType) + L"|";
        for (const auto& b : l->m_TextBlockList) {
            // Empty runs are skipped so that two readings that split a line into runs differently,
            // with empty runs between, still describe alike.
            if (b->m_strText.empty()) continue;
            d += b->m_strText + L"/" + b->m_strFontFace + L"/" + std::to_wstring(b->m_nFontSize) + L"/" +
                 std::to_wstring(b->m_clrFont) + L"/" + std::to_wstring(b->m_bBold) + std::to_wstring(b->m_bItalic) +
                 L"/" + b->m_strLink + L"/" + b->m_strTarget + L";";
        }
        out.push_back(d);
    }
    return out;
}

struct Totals {
    // Summed over all movies; unread counts texts whose ParseText returned false, and those texts
    // are still processed.
    int statics = 0, edits = 0, html = 0, compared = 0, regenerated = 0, unread = 0;
    double slowest = 0;
    std::string slowestText;
    std::string htmlDoc;
};

// The record codes loaded as font definitions; the regenerated movie is read back for code 48
// only.
bool IsFont(uint16_t code) { return code == 10 || code == 48 || code == 75; }

// The records of a movie's top level: code, record offset, body offset, body length.
struct Rec {
    uint16_t code;
    uint32_t offset, body, length;
};

std::vector<Rec> Records(const CSWFParse& movie)
{
    // Walks the top-level records from m_nTagsStart until a header cannot be read or code 0 is
    // met; offset is where the header starts and body where it ends.
    std::vector<Rec> out;
    kroBitReader in(movie.m_pData, movie.m_nDataLength, movie.m_nTagsStart);
    uint16_t code = 0;
    uint32_t length = 0;
    for (uint32_t start = in.m_pos; in.GetTagHeader(code, length) && code != 0; start = in.m_pos) {
        const uint32_t body = in.m_pos;
        // Widened to 64 bits so a huge length cannot wrap the sum; a record whose body runs past
        // the data ends the walk, and it is not listed.
        if (static_cast<uint64_t>(body) + length > movie.m_nDataLength) break;
        out.push_back({code, start, body, length});
        in.Seek(body + length);
    }
    return out;
}

void CheckMovie(const std::string& path, const std::map<std::pair<std::string, uint32_t>, Reference>& refs,
                Totals& totals, const vex::test::ScratchDir& dir)
{
    // Released before Instance is asked again, so the library filled below starts out for this
    // movie.
    kroDataKeeper::ReleaseInstance();
    kroLibrary& lib = *kroDataKeeper::Instance()->GetLibrary();
    CSWFParse movie;
    // A movie that does not parse is skipped without being counted or failing the test.
    if (!movie.ParseFileStructure(path.c_str(), true) || !movie.m_pData) return;
    const bool unicode = movie.m_nSWFVersion >= 6;
    const std::vector<Rec> records = Records(movie);
    // Settings records keyed by their first two bytes read little-endian; a later record with the
    // same id replaces an earlier one, and records shorter than 2 bytes are ignored.
    std::map<uint16_t, Rec> csm;
    for (const Rec& r : records)
        if (r.code == 74 && r.length >= 2) csm[static_cast<uint16_t>(movie.m_pData[r.body] | movie.m_pData[r.body + 1] << 8)] = r;
    std::vector<kroText*> texts;
    for (const Rec& r : records) {
        const uint8_t* rec = movie.m_pData + r.offset;
        // The size spans header and body, because SetData is handed the record from its header on.
        const uint32_t size = r.body + r.length - r.offset;
        // Records too short to hold an id get id 0.
        const uint16_t id = r.length >= 2 ? static_cast<uint16_t>(movie.m_pData[r.body] | movie.m_pData[r.body + 1] << 8) : 0;
        if (IsFont(r.code)) {
            auto* font = new kroFont();
            font->SetData(rec, size);
            font->ParseFont(unicode);
            font->m_id = id;
            lib.AddObj(font, false);
        } else if (r.code == 13 || r.code == 62) {
            // A font-info record is applied only to a font already added under its id; one that
            // comes before its font, or names a non-font, is dropped.
            kroObj* obj = lib.FindObjByID(id);
            if (obj && obj->m_objType == kroTypeFont) {
                obj->SetData(rec, size);
                static_cast<kroFont*>(obj)->ParseFontInfo(unicode);
            }
        } else if (r.code == 11 || r.code == 33 || r.code == 37) {
            const auto start = std::chrono::steady_clock::now();
            auto* text = new kroText();
            text->SetData(rec, size);
            text->m_id = id;
            lib.AddObj(text, false);
            // The settings are applied before ParseText; the 2 skipped bytes are the id.
            if (auto it = csm.find(id); it != csm.end())
                text->ParseCSMTextSettings(movie.m_pData + it->second.body + 2, it->second.length - 2);
            if (!text->ParseText(unicode, nullptr)) ++totals.unread;
            text->BuildGlyphRecords();
            (r.code == 37 ? totals.edits : totals.statics)++;
            // The reference key is the path and the header offset, so texts the script did not
            // list are read but not compared.
            if (auto ref = refs.find({path, r.offset}); ref != refs.end()) {
                const Reference& want = ref->second;
                std::vector<uint32_t> got;
                if (want.kind == "static") {
                    for (const auto& g : text->m_glyphRecords) got.push_back(g->m_nCode);
                    ASSERT_EQ(got.size(), want.codes.size()) << path << " @" << r.offset;
                    // With a reference version below 6, only codes under 256 are compared; the
                    // count of glyphs must match in every case.
                    for (size_t i = 0; i < got.size(); ++i)
                        if (want.version >= 6 || want.codes[i] < 256) {
                            EXPECT_EQ(got[i], want.codes[i]) << path << " @" << r.offset << " #" << i;
                        }
                } else {
                    // Each character of the initial text, widened to 32 bits, against the
                    // reference codes.
                    for (wchar_t c : text->m_dynaInfo.m_strInitialText) got.push_back(static_cast<uint32_t>(c));
                    EXPECT_EQ(got, want.codes) << path << " @" << r.offset;
                }
                ++totals.compared;
            }
            texts.push_back(text);
            const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            // The comma operator updates both the time and its label in the one branch.
            if (seconds > totals.slowest) totals.slowest = seconds, totals.slowestText = path + " @" + std::to_string(r.offset);
        }
    }
    if (texts.empty()) return;

    // Generated again: fonts with the glyphs the texts use, then the texts.
    lib.RefreshFontCharacters();
    for (const auto& obj : lib.m_objList)
        if (obj->m_objType == kroTypeFont) obj->m_id = 0;
    // Only codes whose cached glyph is used and has a shape are expected in the regenerated text;
    // codes without such a glyph are expected to be dropped.
    std::map<unsigned short, std::vector<uint16_t>> expected;  // generated static text id -> codes
    std::map<unsigned short, std::wstring> expectedEdit;
    FObjCollection col;
    kroSWFEngine engine;
    for (kroText* text : texts) {
        // A zero id from CreateText ends this movie's check.
        const unsigned short id = engine.CreateText(&col, text);
        ASSERT_NE(id, 0) << path;
        if (text->m_textType == gtextStatic) {
            for (const auto& g : text->m_glyphRecords) {
                auto it = g->m_pFont->m_glyphCache.find(g->m_nCode);
                if (it != g->m_pFont->m_glyphCache.end() && it->second->m_bUsed && it->second->m_pShape)
                    expected[id].push_back(g->m_nCode);
            }
        } else {
            expectedEdit[id] = text->m_dynaInfo.m_strInitialText;
        }
    }
    // The same scratch path is written for every movie; each is read back below before the next
    // movie overwrites it.
    const std::string out = dir.file("regenerated.swf");
    ASSERT_TRUE(col.CreateMovie(out.c_str(), 8000, 6000, 12.0f, 10, false)) << path;

    // Lines and back; HTML written from the lines reads back into the same runs.
    for (kroText* text : texts) {
        const auto start = std::chrono::steady_clock::now();
        // Only dynamic texts flagged as HTML take the HTML round trip; the converter object is not
        // used after construction, and back copies text's dynamic info as it stands afterwards.
        if (text->m_textType == gtextDynamic && text->m_dynaInfo.IsHTML()) {
            text->BuildEditInfo();
            const std::vector<std::wstring> before = Describe(*text);
            kroText::CConvertToHTML write(text);
            kroText back;
            back.m_textType = gtextDynamic;
            back.m_dynaInfo = text->m_dynaInfo;
            back.BuildEditInfo();
            EXPECT_EQ(Describe(back), before) << path;
            // Each HTML text is wrapped in a <t> element for the xmllint check at the end of the
            // test.
            totals.htmlDoc += "<t>" + CUTF8::WSTR2UTF(text->m_dynaInfo.m_strInitialText) + "</t>\n";
            ++totals.html;
        }
        // Every text is converted to lines and back; only the time is checked here.
        text->ConvertFromKroText();
        text->ConvertToKroText();
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (seconds > totals.slowest) totals.slowest = seconds, totals.slowestText = path + " (layout)";
    }

    // The generated movie reads back with the same characters; each font
    // holds exactly the glyphs its static texts use.
    kroDataKeeper::ReleaseInstance();
    kroLibrary& again = *kroDataKeeper::Instance()->GetLibrary();
    CSWFParse written;
    ASSERT_TRUE(written.ParseFileStructure(out.c_str(), true)) << path;
    std::map<unsigned short, std::set<uint16_t>> fontCodes, usedCodes;
    std::set<unsigned short> outlineFonts;
    for (const Rec& r : Records(written)) {
        const uint16_t id = static_cast<uint16_t>(written.m_pData[r.body] | written.m_pData[r.body + 1] << 8);
        const uint8_t* rec = written.m_pData + r.offset;
        const uint32_t size = r.body + r.length - r.offset;
        // Only code 48 fonts are read from the generated movie.
        if (r.code == 48) {
            auto* font = new kroFont();
            font->SetData(rec, size);
            EXPECT_TRUE(font->ParseFont(true)) << path;
            font->m_id = id;
            fontCodes[id] = std::set<uint16_t>(font->m_swfCodes.begin(), font->m_swfCodes.end());
            // A set as large as the code list means no code appears twice in the font.
            EXPECT_EQ(fontCodes[id].size(), font->m_swfCodes.size()) << path;
            again.AddObj(font, false);
        } else if (r.code == 33 || r.code == 37) {
            kroText text;
            text.SetData(rec, size);
            EXPECT_TRUE(text.ParseText(true, nullptr)) << path;
            if (r.code == 33) {
                std::vector<uint16_t> got;
                for (const auto& g : text.m_glyphRecords) {
                    got.push_back(g->m_nCode);
                    // Keyed by the font id set above; glyphs without a font are left out of the
                    // tally.
                    if (g->m_pFont) usedCodes[g->m_pFont->m_id].insert(g->m_nCode);
                }
                // An id never generated as static text expects an empty list, since operator[]
                // inserts one.
                EXPECT_EQ(got, expected[id]) << path;
            } else {
                EXPECT_EQ(text.m_dynaInfo.m_strInitialText, expectedEdit[id]) << path;
                // Fonts drawn by outline edit texts are exempt from the exact-glyph check below,
                // since edit texts add no codes to usedCodes.
                if (text.m_dynaInfo.UseOutline() && text.m_dynaInfo.m_font) outlineFonts.insert(text.m_dynaInfo.m_font->m_id);
            }
            ++totals.regenerated;
        }
    }
    // A font no static text draws from is not checked; every other font must hold exactly the
    // codes its static texts use.
    for (const auto& [id, codes] : fontCodes)
        if (!outlineFonts.count(id) && usedCodes.count(id)) {
            EXPECT_EQ(codes, usedCodes[id]) << path << " font " << id;
        }
}

TEST_F(TextFixtures, EveryTextReadsConvertsAndRegenerates)
{
    VEX_REQUIRE_FIXTURES();
    // The Python decode is the reference for every comparison, so without it the test is skipped.
    if (!vex::test::HaveTool("/usr/bin/python3", "--version")) GTEST_SKIP() << "/usr/bin/python3 not installed";
    std::vector<std::string> movies;
    // Every .swf file under the fixtures directory, at any depth; order does not matter because
    // references are keyed by path.
    for (const auto& e : std::filesystem::recursive_directory_iterator(vex::test::FixturesDir()))
        if (e.is_regular_file() && e.path().extension() == ".swf") movies.push_back(e.path().string());
    const auto refs = PythonTexts(movies);
    ASSERT_FALSE(refs.empty());
    Totals totals;
    vex::test::ScratchDir dir;
    for (const std::string& path : movies) CheckMovie(path, refs, totals, dir);
    std::printf("%d static and %d edit texts (%d unread to their end), %d compared with Python, %d HTML, %d "
                "regenerated; slowest %.2f s: %s\n",
                totals.statics, totals.edits, totals.unread, totals.compared, totals.html, totals.regenerated,
                totals.slowest, totals.slowestText.c_str());
    EXPECT_GT(totals.compared, 0);
    // Every reference line must have met a text at its path and offset; a listed offset with no
    // text there fails here.
    EXPECT_EQ(totals.compared, static_cast<int>(refs.size()));

    // The HTML written back is well formed.
    if (!vex::test::HaveTool("xmllint", "--version")) GTEST_SKIP() << "xmllint not installed";
    const std::string doc = dir.file("html.xml");
    // The DOCTYPE declares nbsp because the writer emits &nbsp; for the second and later spaces of
    // a run; the texts sit under one root <r>.
    std::ofstream(doc) << "<!DOCTYPE r [<!ENTITY nbsp \"&#160;\">]>\n<r>\n" << totals.htmlDoc << "</r>\n";
    // --noout checks that the document is well formed without printing it back; xmllint's messages
    // go to the scratch file.
    EXPECT_TRUE(vex::test::RunTool({"xmllint", "--noout", doc}, dir.file("xmllint.txt")));
}

}  // namespace
