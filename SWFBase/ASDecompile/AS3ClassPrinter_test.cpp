#include "SWFBase/ASDecompile/AS3abcCodeSegment.h"

#include <gtest/gtest.h>

#include <sstream>

#include "Platform/testsupport/TestSupport.h"
#include "SWFBase/ASDecompile/AS3TestMovie_test.h"
#include "SWFBase/ASDecompile/HTMLTag.h"

namespace {

std::string DumpClass(AS3Class& c, bool html) {
    CHTMLScope scope(html);
    std::ostringstream out;
    c.Dump(out, 1, AS3SourceMode, true, 0, 4);
    return out.str();
}

TEST(AS3ClassPrinter, EveryFixtureClassPrints) {
    VEX_REQUIRE_FIXTURES();
    size_t classes = 0;
    for (const std::string& path : as3test::AbcFixtureMovies()) {
        for (const auto& block : as3test::ReadAbcBlocks(path)) {
            AS3abcCodeSegment seg(block.body.data(), block.body.size(), block.tagCode, nullptr);
            seg.ParseStructure(false);
            for (AS3Class& c : seg.GetClasses()) {
                const std::string text = DumpClass(c, (classes & 1) != 0);
                EXPECT_NE(text.find("package"), std::string::npos) << path;
                ++classes;
            }
            for (size_t i = 0; i < seg.GetScripts().size(); ++i) {
                std::ostringstream out;
                seg.GetScripts()[i].Dump(out, 0, static_cast<unsigned long>(i));
            }
        }
    }
    EXPECT_GT(classes, 100u);
}

TEST(AS3ClassPrinter, RealMoviesShowEveryClassAndMethodName) {
    VEX_REQUIRE_FIXTURES();
    for (const char* movie : {"real/soundmanager2_flash9.swf", "real/ZeroClipboard.swf", "real/jquery.jplayer.swf"}) {
        SCOPED_TRACE(movie);
        auto blocks = as3test::ReadAbcBlocks(vex::test::Fixture(movie));
        ASSERT_FALSE(blocks.empty());
        for (const auto& block : blocks) {
            AS3abcCodeSegment seg(block.body.data(), block.body.size(), block.tagCode, nullptr);
            seg.ParseStructure(false);
            std::string all;
            for (AS3Class& c : seg.GetClasses()) all += DumpClass(c, false);
            for (AS3Class& c : seg.GetClasses()) {
                EXPECT_NE(all.find("class " + c.GetClassQName()), std::string::npos) << c.GetClassFullName();
                for (const AS3Trait& t : c.m_instance.m_traits) {
                    if (!t.IsFunction()) continue;
                    const std::string name = seg.GetConstantPool().GetMNQNameString(t.m_name);
                    EXPECT_NE(all.find(" " + name + "("), std::string::npos) << name;
                }
            }
        }
    }
}

}  // namespace
