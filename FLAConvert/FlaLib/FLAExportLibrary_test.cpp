// The library of an exported document, read back from its Contents stream by
// the independent walker: every library object numbered 1, 2, 3 ... in
// library order, and a folder for each font with glyph outlines.
#include "FLAConvert/FlaLib/FLAExportCore.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "Platform/testsupport/TestSupport.h"
#include "SWFBase/SWFParse/SWFBitmapTestTools_test.h"
#include "SWFBase/SWFParse/SWFParse.h"
#include "SWFBase/SWFSDK/FCT.h"
#include "SWFBase/SWFSDK/FDTBitmaps.h"
#include "SWFBase/SWFSDK/FDTFonts.h"
#include "SWFBase/SWFSDK/FDTShapes.h"
#include "SWFBase/SWFSDK/FObj.h"
#include "SWFBase/SWFSDK/FSWFStream.h"
#include "SWFBase/SWFSDK/SWFTypes.h"

namespace {

using Build = std::function<void(FObjCollection&)>;

// A red square of 20 pixels.
FDTDefineShape* Square()
{
    // 400 units a side; the change record starts the outline, and four straight edges of 400 go
    // round and back to the start.
    auto* shape = new FDTDefineShape(new FRect(0, 0, 400, 400));
    shape->AddSolidFillStyle(new FColor(255, 0, 0));
    shape->FinishStyleArrays();
    shape->AddShapeRec(new FShapeRecChange(0, 0, 1, 0, 1, 0, 0, 0, 1, 0, nullptr, nullptr));
    for (auto [dx, dy] : {std::pair{400, 0}, {0, 400}, {-400, 0}, {0, -400}})
        shape->AddShapeRec(new FShapeRecEdgeStraight(dx, dy));
    shape->AddShapeRec(new FShapeRecEnd());
    return shape;
}

// A font of one triangle glyph for 'A', or of no glyphs (a device font).
FDTDefineFont2* Font(const char* name, bool bold, bool italic, bool outlines)
{
    // Only the italic and bold flags change with the arguments; without outlines no glyph is added
    // at all.
    auto* font = new FDTDefineFont2(name, 3, italic ? 1 : 0, bold ? 1 : 0, 900, 200, 0, 1);
    if (outlines) {
        auto* glyph = new FShape();
        // The glyph's two straight edges lie inside its bounds of 0, -900 to 800, 0.
        glyph->AddShapeRec(new FShapeRecChange(0, 0, 1, 0, 1, 0, -900, 0, 1, 0, nullptr, nullptr));
        glyph->AddShapeRec(new FShapeRecEdgeStraight(800, 900));
        glyph->AddShapeRec(new FShapeRecEdgeStraight(-800, 0));
        glyph->AddShapeRec(new FShapeRecEnd());
        font->AddShapeGlyph(glyph, 'A', 1000, new FRect(0, -900, 800, 0));
    }
    return font;
}

// An input field in the font.
FDTDefineEditText* Field(unsigned short fontId)
{
    // Refers to its font only through fontId, so callers take the font's id before adding the
    // font.
    return new FDTDefineEditText(new FRect(0, 0, 2000, 400), 1, 0, 1, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 0, fontId, 240,
                                 new FColor(0, 0, 0, 255), 0, 0, 0, 0, 0, 0, new FString("v"), new FString("A"));
}

FCTPlaceObject2* Place(unsigned short id, unsigned short depth)
{
    // Places the character id at depth with an identity matrix.
    return new FCTPlaceObject2(0, 0, 1, 0, depth, id, new FMatrix(), nullptr, 0, nullptr, 0);
}

// Character ids the writer gives are skipped, so that the movie's ids are not
// the document's.
void SkipIds(int n)
{
    // Each Increment uses up one id: SkipIds(3) before the first shape gives it id 4.
    for (int i = 0; i < n; ++i) FObjCollection::Increment();
}

// The movie written, exported with the options, and its library read back:
// the walker's lines, the scene page left out.
struct LibraryCase {
    const char* what;
    // Adds the case's tags; Library then closes the frame with ShowFrame.
    Build build;
    bool folders;     // library folders
    bool textShapes;  // static texts as shapes: fonts keep their outlines
    std::vector<std::string> expected;  // the walker's lines, scene page left out
};

std::vector<std::string> Library(const LibraryCase& c, const vex::test::ScratchDir& dir)
{
    // Ids restart for each case, so names such as shape 4 hold whatever case ran before.
    FObjCollection::ResetCharacterID();
    const std::string swf = dir.file("m.swf"), fla = dir.file("m.fla");
    {
        // Scoped so that the collection is gone once the movie file is written, before it is
        // parsed.
        FObjCollection movie;
        c.build(movie);
        movie.AddFObj(new FCTShowFrame());
        SRECT frame{0, 4000, 0, 4000};
        EXPECT_TRUE(movie.CreateMovie(swf.c_str(), frame, 12.0f, 8, false));
    }
    CSWFParse parse;
    EXPECT_TRUE(parse.ParseFileStructure(swf.c_str(), false));
    CFLAExportCore e;
    e.m_createFolder = c.folders;
    e.m_convertStaticText = c.textShapes;
    // Only the folder and static text options vary; everything else keeps the exporter's defaults,
    // version 10 among them.
    EXPECT_TRUE(e.ExportFla(&parse, fla.c_str())) << e.LastError();
    const std::string script = std::string(FLA_TESTDATA_DIR) + "/contents_walk.py";
    EXPECT_TRUE(vex::test::RunTool({"/usr/bin/python3", script, "--items", fla}, dir.file("items")));
    const std::vector<uint8_t> said = vex::test::ReadFile(dir.file("items"));
    std::istringstream in(std::string(said.begin(), said.end()));
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        if (line.rfind("page\tScene ", 0) != 0) lines.push_back(line);
    return lines;
}

std::string Joined(const std::vector<std::string>& lines)
{
    // Joined with newlines so that a mismatch shows as two whole listings.
    std::string out;
    for (const std::string& l : lines) out += l + "\n";
    return out;
}

bool HaveOlefile() { return vex::test::RunTool({"/usr/bin/python3", "-c", "import olefile"}); }

void Check(const std::vector<LibraryCase>& cases)
{
    for (const LibraryCase& c : cases) {
        SCOPED_TRACE(c.what);
        vex::test::ScratchDir dir;
        // Each case runs in a fresh scratch folder.
        EXPECT_EQ(Joined(Library(c, dir)), Joined(c.expected));
    }
}

TEST(FlaExportLibrary, ObjectsAreNumberedInLibraryOrder)
{
    if (!HaveOlefile()) GTEST_SKIP() << "python3-olefile not installed";
    const std::vector<LibraryCase> cases = {
        {"shapes of ids 4, 9 and 10",
         [](FObjCollection& m) {
             // Ids 1 to 3 are skipped: the shapes get 4, 9 and 10, and the document numbers them
             // 1, 2 and 3.
             SkipIds(3);
             m.AddFObj(Square());
             SkipIds(4);
             m.AddFObj(Square());
             m.AddFObj(Square());
         },
         false, false,
         {"page\tshape 4\t1\t0", "page\tshape 9\t2\t0", "page\tshape 10\t3\t0"}},
        {"a field and its font take ids without items",
         [](FObjCollection& m) {
             m.AddFObj(Square());
             FDTDefineFont2* font = Font("Device", false, false, false);
             // The font's id is read before adding so the field can name it; font 2 and field 3
             // take document ids but get no items.
             const unsigned short id = font->ID();
             m.AddFObj(font);
             FDTDefineEditText* field = Field(id);
             const unsigned short fieldId = field->ID();
             m.AddFObj(field);
             // Movie id 4, and document id 4 too, after the two ids without items.
             m.AddFObj(Square());
             // Placed on the main timeline, the field still gets no item.
             m.AddFObj(Place(fieldId, 1));
         },
         false, false,
         {"page\tshape 1\t1\t0", "page\tshape 4\t4\t0"}},
        {"a sprite of a shape",
         [](FObjCollection& m) {
             // Shape 21 after 20 skipped ids; the sprite's own id, 50, is passed to FDTSprite.
             SkipIds(20);
             FDTDefineShape* shape = Square();
             const unsigned short shapeId = shape->ID();
             m.AddFObj(shape);
             auto* sprite = new FDTSprite(50);
             sprite->AddFObj(Place(shapeId, 1));
             sprite->AddFObj(new FCTShowFrame());
             m.AddFObj(sprite);
             // The sprite, placed on the main timeline, becomes document id 2.
             m.AddFObj(Place(50, 1));
         },
         false, false,
         {"page\tshape 21\t1\t0", "page\tsprite 50\t2\t0"}},
        {"an image between shapes: pages and media count together",
         [](FObjCollection& m) {
             m.AddFObj(Square());
             SkipIds(10);
             // 2 by 2 pixels of 4 bytes each, all 0xFF.
             const std::vector<uint8_t> pixels(2 * 2 * 4, 0xFF);
             // Movie id 12 becomes document id 2 between the shapes 1 and 3, though the walker
             // lists media after pages.
             m.AddFObj(new FDTDefineBitsLossless(5, 2, 2, 0, nullptr, pixels.data()));
             m.AddFObj(Square());
         },
         false, false,
         {"page\tshape 1\t1\t0", "page\tshape 13\t3\t0", "media\tCMediaBits\timage 12\t2\t0"}},
        {"an exported font",
         [](FObjCollection& m) {
             // Font 7 after six skipped ids; exporting it as SharedFont gives it linkage and so an
             // item.
             SkipIds(6);
             FDTDefineFont2* font = Font("Shared", false, false, true);
             const unsigned short id = font->ID();
             m.AddFObj(font);
             std::string name = "SharedFont";
             m.AddFObj(new FDTDefineExportAssets(id, name));
         },
         false, false,
         {"font\tfont 7 (SharedFont)\tShared\t1\t0\t0\t0"}},
    };
    Check(cases);
}

TEST(FlaExportLibrary, FontsWithOutlinesGetFolders)
{
    if (!HaveOlefile()) GTEST_SKIP() << "python3-olefile not installed";
    // Bold and italic, with the outline of 'A'.
    auto arial = [](FObjCollection& m) { m.AddFObj(Font("Arial", true, true, true)); };
    // The glyph shape of 'A' comes before its font (ids 1 and 2); folder ids
    // go past the largest id of an item, 1 here.
    const std::vector<LibraryCase> cases = {
        {"bold italic Arial",
         arial,
         true,
         true,
         {"page\tArial_Bold_Italic_A\t1\t18", "folder\tGraphic\t4\t0", "folder\tArial_Bold_Italic\t18\t4"}},
        {"bold italic Arial, folders off", arial, false, true, {"page\tArial_Bold_Italic_A\t1\t0"}},
        {"bold italic Arial, outlines not kept", arial, true, false, {}},
        {"a bold device font", [](FObjCollection& m) { m.AddFObj(Font("Arial", true, false, false)); }, true, true, {}},
        // Box_A 1, Box 2, bold Box 3, the square 4, Box_Italic_A 5, italic Box 6.
        {"three faces, the bold one without outlines",
         [](FObjCollection& m) {
             m.AddFObj(Font("Box", false, false, true));
             // Without outlines, the bold face still takes id 3 but gets no folder.
             m.AddFObj(Font("Box", true, false, false));
             m.AddFObj(Square());
             m.AddFObj(Font("Box", false, true, true));
         },
         true,
         true,
         {"page\tBox_A\t1\t22", "page\tshape 3\t4\t8", "page\tBox_Italic_A\t5\t24", "folder\tGraphic\t8\t0",
          "folder\tBox\t22\t8", "folder\tBox_Italic\t24\t8"}},
    };
    Check(cases);
}

}  // namespace
