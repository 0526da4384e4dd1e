/*
 * Tests the per-thread id table, the default item names and symbol types, and writing the library
 * folders and item files. Each test leaves the thread's shared state as it found it, through Reset
 * or a fresh Folders. The item writes use TextItem so that no model object is needed.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "FLAConvert/XFLLib/XFLLibrary.h"
#include "FLAConvert/XFLLib/XFLTest_test.h"
#include "KMCommon/MacCommon/FileUtil.h"
#include "VAVIza/CSWFLib/kroLibrary.h"

namespace {

// A bare model object carrying only the type and id that the naming and id code read.
std::unique_ptr<kroObj> Obj(uint32_t type, uint16_t id)
{
    auto obj = std::make_unique<kroObj>();
    obj->m_objType = type;
    obj->m_id = id;
    return obj;
}

// An item with fixed text.
class TextItem : public XFLObject {
public:
    // Writes fixed text under a fixed name, so file tests depend only on XFLObject's writing code.
    TextItem(std::string name, std::string text)
    {
        m_itemName = std::move(name);
        m_content = std::move(text);
    }
    void BuildLibraryObject(kroObj*) override {}
};

TEST(XFLLibrary, Ids)
{
    XFLLibrary xfl(nullptr);
    kroLibrary lib;
    // Ids 1, 2 and 4 are taken, so 3 is the first gap.
    for (uint16_t id : {1, 2, 4})
        lib.AddObj(Obj(kroTypeShape, id), false);
    XFLLibrary::CollectAllTagID(&lib);
    EXPECT_EQ(XFLLibrary::FirstUnusedID(), 3);
    EXPECT_EQ(XFLLibrary::AssignNewID(), 3);
    // Once 3 is taken, 4 is already used, so the next scans find 5 and then 6.
    EXPECT_EQ(XFLLibrary::AssignNewID(), 5);
    EXPECT_EQ(XFLLibrary::AssignNewID(), 6);
    // A second collection keeps the marks of the first; the highest id fits.
    kroLibrary more;
    more.AddObj(Obj(kroTypeShape, 7), false);
    // 65535 is the top 16-bit id and is still a valid index into the 65536-entry table.
    more.AddObj(Obj(kroTypeShape, 65535), false);
    XFLLibrary::CollectAllTagID(&more);
    // The second collection marked 7, so after 6 the next free id is 8.
    EXPECT_EQ(XFLLibrary::AssignNewID(), 8);
    // Resetting is needed so that later tests on this thread start without a table.
    xfl.Reset();
    EXPECT_FALSE(XFLLibrary::HasIDTable());
    EXPECT_EQ(XFLLibrary::FirstUnusedID(), 0);
}

TEST(XFLLibrary, Names)
{
    struct Case {
        uint32_t type;
        uint16_t id;
        const char* symbolType;
        const char* itemName;
    };
    const std::vector<Case> cases = {
        {kroTypeImage, 1, "unknow SymbolType", "image 1"},     {kroTypeSound, 2, "unknow SymbolType", "sound 2"},
        {kroTypeFont, 3, "unknow SymbolType", "font 3"},       {kroTypeVideo, 7, "unknow SymbolType", "streamvideo 7"},
        {kroTypeShape, 12, "graphic", "shape 12"},             {kroTypeText, 5, "graphic", "text 5"},
        {kroTypeButton, 6, "button", "button 6"},              {kroTypeSprite, 65535, "movie clip", "sprite 65535"},
        {kroTypeMorphShape, 9, "unknow SymbolType", ""},
    };
    for (const Case& c : cases) {
        auto obj = Obj(c.type, c.id);
        EXPECT_EQ(XFLObject::GetSymbolType(obj.get()), c.symbolType) << c.type;
        EXPECT_EQ(XFLObject::GetObjTypeIDName(obj.get()), c.itemName) << c.type;
    }
    EXPECT_EQ(XFLObject::GetTypeIDName("image", 12), "image 12");
}

TEST(XFLLibrary, FoldersAndItemFiles)
{
    vex::test::ScratchDir dir;
    const std::string root = dir.path() + "Movie/";
    {
        XFLLibrary xfl(nullptr);
        xfl.AddElement(new TextItem("shape 3", "<a/>"));
        xfl.AddElement(new TextItem("../../escape", "<b/>"));
        // The refused item fails the library; the others are written all the same.
        EXPECT_FALSE(xfl.WriteToFile(root));
        // After WriteToFile the folder statics hold full paths ending in "/".
        EXPECT_EQ(XFLLibrary::folders().LIBRARY_FOLDER, root + "LIBRARY/");
        EXPECT_EQ(XFLLibrary::folders().BIN_FOLDER, root + "bin/");
        EXPECT_TRUE(PathIsDirectory(root + "bin/"));
        const auto bytes = vex::test::ReadFile(root + "LIBRARY/shape 3.xml");
        EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "<a/>");
        EXPECT_FALSE(PathFileExists(dir.path() + "escape.xml"));
        xfl.Reset();
        EXPECT_EQ(XFLLibrary::folders().LIBRARY_FOLDER, "LIBRARY");
        EXPECT_EQ(XFLLibrary::folders().BIN_FOLDER, "bin");
    }
    // An unwritable place fails the item and so the library: the document
    // would name a missing file.
    XFLLibrary xfl(nullptr);
    xfl.AddElement(new TextItem("shape 4", "<a/>"));
    // The directories cannot be created under /proc, so the item write fails and the library
    // reports failure.
    EXPECT_FALSE(xfl.WriteToFile("/proc/nonexistent/"));
    // Without a trailing slash the base item still adds "/LIBRARY/" itself, and the write fails
    // there too.
    EXPECT_FALSE(xfl.m_elements[0]->WriteToFile("/proc/nonexistent"));
}

}  // namespace
