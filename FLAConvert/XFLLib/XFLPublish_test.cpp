/*
 * Tests the publish profile and XMP text from XFLPubSetting: the profile's element outline and
 * values, agreement of its element names with the authoring tool's documents, the per-thread
 * lifetime of the settings, escaping of outside text, and the splitting and composing of metadata
 * items. Outline and TextOf read the serialized XML with a regex and plain searches, so the checks
 * depend on the writer's exact tag text.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "FLAConvert/XFLLib/XFLPublish.h"
#include "FLAConvert/XFLLib/XFLTest_test.h"
#include "KMCommon/common/AppHooks.h"
#include "Platform/testsupport/Regex_test.h"

using xfltest::XmlLintProblem;

namespace {

// Element names in document order, one per line, each indented by its depth.
std::string Outline(const std::string& xml)
{
    // Groups hold a slash for a closing tag, the name, and a slash for a self-closing tag;
    // declarations and comments start with <? or <! and never match.
    static const std::regex tag("<(/?)([A-Za-z_][-\\w.:]*)[^>]*?(/?)>");
    std::string out;
    int depth = 0;
    for (std::sregex_iterator it(xml.begin(), xml.end(), tag), end; it != end; ++it) {
        // A closing tag only ends a level and prints nothing.
        if ((*it)[1] == "/") {
            --depth;
            continue;
        }
        out += std::string(static_cast<size_t>(depth) * 2, ' ') + (*it)[2].str() + "\n";
        // A self-closing element prints at its depth but opens no level.
        if ((*it)[3] != "/")
            ++depth;
    }
    return out;
}

std::string TextOf(const std::string& xml, const std::string& name)
{
    // Reads the first element of that name, up to the next closing tag of that name.
    const std::string open = "<" + name + ">";
    const size_t at = xml.find(open);
    if (at == std::string::npos)
        return xml.find("<" + name + "/>") == std::string::npos ? "<missing>" : "";
    const size_t from = at + open.size();
    return xml.substr(from, xml.find("</" + name + ">", from) - from);
}

TEST(XFLPublish, SettingsOfAnActionScript3MovieNamedIntro)
{
    // Released first so the defaults apply whatever earlier tests changed.
    XFLPubSetting::ReleaseInstance();
    XFLPubSetting* settings = XFLPubSetting::Instance();
    settings->m_flashFileName = "intro.swf";
    settings->m_actionScriptVersion = 3;
    const std::string xml = settings->GetXMLString();
    // The profile has no XML declaration and starts at its root.
    EXPECT_EQ(xml.find("<?xml"), std::string::npos);
    EXPECT_EQ(xml.rfind("<flash_profiles>", 0), 0u);
    EXPECT_EQ(XmlLintProblem(xml), "");
    std::string expected = "flash_profiles\n  flash_profile\n    PublishFormatProperties\n";
    for (const char* e : {"defaultNames", "flash", "flashDefaultName", "flashFileName"})
        expected += std::string("      ") + e + "\n";
    expected += "    PublishFlashProperties\n";
    for (const char* e : {"Version", "ExternalPlayer", "ActionScriptVersion", "PackageExportFrame", "PackagePaths",
                          "AS3PackagePaths", "CompressMovie", "DocumentClass", "AS3ConfigConst", "AS3Optimize",
                          "DefaultLibraryLinkage", "RSLPreloaderMethod", "RSLPreloaderSWF", "IncludeXMP", "AS3Strict",
                          "AS3AutoDeclare", "AS3Flags", "LibraryPath"})
        expected += std::string("      ") + e + "\n";
    // Six entries come from the table, then the text layout entry with its extra rsl-url.
    for (int i = 0; i < 6; ++i)
        expected += "        library-path-entry\n          swc-path\n          linkage\n";
    expected += "        library-path-entry\n          swc-path\n          linkage\n          rsl-url\n";
    expected += "      LibraryVersions\n";
    EXPECT_EQ(Outline(xml), expected);

    const std::vector<std::pair<const char*, const char*>> values = {
        {"flashFileName", "intro.swf"}, {"defaultNames", "1"}, {"Version", "10"}, {"ExternalPlayer", "10"},
        {"ActionScriptVersion", "3"}, {"PackageExportFrame", "1"}, {"CompressMovie", "1"},
        {"DocumentClass", ""}, {"LibraryVersions", ""}, {"AS3ConfigConst", "CONFIG::FLASH_AUTHORING=&quot;true&quot;"},
        {"DefaultLibraryLinkage", "rsl"}, {"RSLPreloaderMethod", "wrap"}, {"IncludeXMP", "1"}, {"AS3Strict", "0"},
        {"AS3AutoDeclare", "0"}, {"AS3Flags", "4"}, {"rsl-url", "textLayout_1.0.0.591.swf"}};
    for (const auto& [name, value] : values)
        EXPECT_EQ(TextOf(xml, name), value) << name;
    EXPECT_NE(xml.find("<flash_profile name=\"Default\" version=\"1.0\">"), std::string::npos);
    EXPECT_NE(xml.find("<linkage usesDefault=\"true\">rsl</linkage>"), std::string::npos);
    // Also pins the indentation: a newline and five tabs between sibling elements at this depth.
    EXPECT_NE(xml.find("<swc-path>$(AppConfig)/ActionScript 3.0/libs</swc-path>\n"
                       "\t\t\t\t\t<linkage>merge</linkage>"),
              std::string::npos)
        << xml;
    // Released again so later tests get fresh defaults.
    XFLPubSetting::ReleaseInstance();
}

// Every element name we write is one the authoring tool writes too (in the
// documents of its versions that still name the text layout library).
TEST(XFLPublish, NamesOfTheToolsSettings)
{
    VEX_REQUIRE_FIXTURES();
    using vex::swfsdk::test::RunCapture;
    std::string report;
    // Skipped rather than failed when the interpreter cannot be run.
    if (RunCapture({"/usr/bin/python3", "--version"}, &report) != 0)
        GTEST_SKIP() << "python3 not installed";
    vex::test::ScratchDir dir;
    // Default settings: the instance is created for this write and released right after.
    std::ofstream(dir.file("PublishSettings.xml"), std::ios::binary) << XFLPubSetting::Instance()->GetXMLString();
    XFLPubSetting::ReleaseInstance();
    const std::string script = vex::test::SourceDir() + "FLAConvert/XFLLib/xfl_edges.py";
    // The names mode compares our file with each fixture document's PublishSettings.xml; the
    // report is printed on failure.
    for (const char* movie : {"avm2/bitmap_pixelsnapping/test.fla", "avm1/as_set_prop_flags_version_swf5/test.fla"})
        EXPECT_EQ(RunCapture({"/usr/bin/python3", script, "names", vex::test::Fixture(std::string("corpus/") + movie),
                              "PublishSettings.xml", dir.file("PublishSettings.xml")},
                             &report),
                  0)
            << movie << ": " << report;
}

TEST(XFLPublish, EveryExportStartsFromTheDefaults)
{
    // Repeated Instance calls return the same object, so these changes show in the next write.
    XFLPubSetting::Instance()->m_documentClass = "Main";
    XFLPubSetting::Instance()->m_actionScriptVersion = 1;
    EXPECT_EQ(TextOf(XFLPubSetting::Instance()->GetXMLString(), "DocumentClass"), "Main");
    XFLPubSetting::ReleaseInstance();
    // After the release a new object with the member defaults is created.
    const std::string xml = XFLPubSetting::Instance()->GetXMLString();
    EXPECT_EQ(TextOf(xml, "DocumentClass"), "");
    EXPECT_EQ(TextOf(xml, "ActionScriptVersion"), "3");
    EXPECT_EQ(TextOf(xml, "flashFileName"), "default.swf");
    // Another thread has settings of its own.
    XFLPubSetting::Instance()->m_documentClass = "Mine";
    std::string other;
    // The other thread creates its own instance, which starts from the defaults and is destroyed
    // when that thread exits.
    std::thread([&] { other = TextOf(XFLPubSetting::Instance()->GetXMLString(), "DocumentClass"); }).join();
    EXPECT_EQ(other, "");
    XFLPubSetting::ReleaseInstance();
}

TEST(XFLPublish, MovieNamesStayText)
{
    XFLPubSetting* settings = XFLPubSetting::Instance();
    // Holds closing and opening tags and a control character; the check below expects the markup
    // escaped and the control character gone.
    settings->m_flashFileName = "a</flashFileName><x>\x01.swf";
    settings->m_documentClass = "]]>&\xC3";
    const std::string xml = settings->GetXMLString();
    EXPECT_EQ(XmlLintProblem(xml), "");
    EXPECT_EQ(TextOf(xml, "flashFileName"), "a&lt;/flashFileName&gt;&lt;x&gt;.swf");
    XFLPubSetting::ReleaseInstance();
}

TEST(XFLPublish, MetadataItems)
{
    using Items = std::vector<std::string>;
    // A last piece without a dot is dropped, only its last dot is cut, and empty pieces between
    // commas stay as empty items.
    const std::vector<std::pair<std::string, Items>> cases = {
        {"statement,key1,key2,clip.swf", {"statement", "key1", "key2", "clip"}},
        {"statement,key1", {"statement"}},
        {"a,b,movie.v2.swf", {"a", "b", "movie.v2"}},
        {"only.swf", {"only"}},
        {"nodot", {}},
        {"", {}},
        {",,x.", {"", "", "x"}},
    };
    for (const auto& [meta, items] : cases)
        EXPECT_EQ(XFLPubSetting::SplitMetaItems(meta), items) << meta;
}

TEST(XFLPublish, XmpText)
{
    EXPECT_EQ(XFLPubSetting::ComposeXMP({}), "");
    const std::string empty = XFLPubSetting::ComposeXMP({""});
    // A single empty item gives the bare template, whose length is fixed by the tag texts.
    EXPECT_EQ(empty.size(), 884u) << "the template with nothing inserted";
    EXPECT_EQ(empty.find('\n'), std::string::npos);
    EXPECT_EQ(empty.front(), '<');
    EXPECT_EQ(empty.back(), '>');
    // Six tabs: the separators before and after the empty keyword entry.
    EXPECT_NE(empty.find("<rdf:Bag>\t\t\t\t\t\t</rdf:Bag>"), std::string::npos);
    // The separator follows the long first tag.
    EXPECT_NE(empty.find("18:06:43  \">\t\t\t<rdf:RDF"), std::string::npos);

    const std::string xmp = XFLPubSetting::ComposeXMP(XFLPubSetting::SplitMetaItems("statement,key1,key2,clip.swf"));
    // Keyword items sit side by side with no separator, and item 0 is left out of them as the
    // statement.
    EXPECT_NE(xmp.find("<rdf:Bag>\t\t\t<rdf:li>key1</rdf:li><rdf:li>key2</rdf:li><rdf:li>clip</rdf:li>\t\t\t</rdf:Bag>"),
              std::string::npos);
    EXPECT_NE(xmp.find("<xmpRights:WebStatement>statement</xmpRights:WebStatement>"), std::string::npos);
    EXPECT_NE(xmp.find("<xmp:CreateDate></xmp:CreateDate>"), std::string::npos);
    EXPECT_EQ(XmlLintProblem(xmp), "");
    for (const char* uri : {"adobe:ns:meta/", "http://www.w3.org/1999/02/22-rdf-syntax-ns#",
                            "http://ns.adobe.com/xap/1.0/", "http://purl.org/dc/elements/1.1/",
                            "http://ns.adobe.com/xap/1.0/rights/"})
        EXPECT_NE(xmp.find(std::string("\"") + uri + "\""), std::string::npos) << uri;
}

TEST(XFLPublish, LongAndHostileMetadataIsComposedWhole)
{
    // A 10000-character statement and 500 keywords check that nothing is cut or limited.
    const std::string statement(10000, 's');
    std::string keywords;
    for (int i = 0; i < 500; ++i)
        keywords += ",key" + std::to_string(i);
    const std::string xmp =
        XFLPubSetting::ComposeXMP(XFLPubSetting::SplitMetaItems(statement + keywords + ",file.swf"));
    EXPECT_NE(xmp.find(">" + statement + "<"), std::string::npos);
    EXPECT_NE(xmp.find("<rdf:li>key499</rdf:li><rdf:li>file</rdf:li>"), std::string::npos);
    EXPECT_EQ(XmlLintProblem(xmp), "");

    // Markup in the statement and in the keywords must come out as text.
    const std::string hostile = XFLPubSetting::ComposeXMP({"</xmpRights:WebStatement>\x01&", "<rdf:li>\xFF", "]]>\"'"});
    EXPECT_EQ(XmlLintProblem(hostile), "");
    EXPECT_NE(hostile.find("&lt;/xmpRights:WebStatement&gt;&amp;<"), std::string::npos) << hostile;
}

TEST(XFLPublish, MetadataComesFromTheApplication)
{
    // With no hook registered, the metadata string yields no item, so the text is empty.
    EXPECT_EQ(XFLPubSetting::Instance()->GetXMPContent(), "") << "nothing registered: an empty file";
    LibHooks hooks;
    hooks.getEmbedMetaInfo = [] { return std::string("web,kw,doc.swf"); };
    // The hook is registered for one call and replaced with default hooks right after, so later
    // tests see none.
    RegisterLibHooks(hooks);
    const std::string xmp = XFLPubSetting::Instance()->GetXMPContent();
    RegisterLibHooks(LibHooks());
    EXPECT_NE(xmp.find("<rdf:li>kw</rdf:li><rdf:li>doc</rdf:li>"), std::string::npos) << xmp;
    XFLPubSetting::ReleaseInstance();
}

}  // namespace
