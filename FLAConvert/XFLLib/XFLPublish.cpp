/*
 * Builds the publish profile XML from this thread's XFLPubSetting and a set of fixed values, and
 * the XMP metadata text from the application's metadata string. Settings live in a thread-local
 * object created on demand by Instance and dropped by ReleaseInstance, so each thread, and each
 * use after a release, starts from the member defaults. GetXMLString appends the profile's
 * elements in a fixed order, ending with six library path entries from a table and a text layout
 * entry. GetXMPContent splits the metadata string into items and fills them into a fixed XMP
 * template.
 */
#include "FLAConvert/XFLLib/XFLPublish.h"

#include <Poco/DOM/Document.h>

#include "KMCommon/common/AppHooks.h"
#include "KMCommon/common/XmlText.h"

namespace {

// Owned per thread: a thread that never calls ReleaseInstance still has its object destroyed at
// thread exit.
thread_local std::unique_ptr<XFLPubSetting> t_self;

struct LibraryPathEntry {
    const char* swcPath;
    const char* linkage;
};

// Written in this order, each as a library-path-entry with swc-path and linkage children.
const LibraryPathEntry kLibraryPath[] = {
    {"$(AppConfig)/ActionScript 3.0/libs", "merge"},
    {"$(AppConfig)/ActionScript 3.0/Classes", "external"},
    {"$(AppConfig)/Component Source/ActionScript 3.0/User Interface", "external"},
    {"$(AppConfig)/Component Source/ActionScript 3.0/FLVPlayback", "external"},
    {"$(AppConfig)/Component Source/ActionScript 3.0/FLVPlaybackCaptioning", "external"},
    {".", "external"},
};

// A semicolon-separated list written as one text value.
const char* const kAS3PackagePaths =
    "$(AppConfig)/ActionScript 3.0/Classes;$(AppConfig)/Component Source/ActionScript 3.0/User "
    "Interface;$(AppConfig)/Component Source/ActionScript 3.0/FLVPlayback;$(AppConfig)/Component "
    "Source/ActionScript 3.0/FLVPlaybackCaptioning;.";

// T selects the AddTextNode overload: an int is written in decimal, strings and literals as they
// are; the new element is returned so a caller can add attributes.
template <typename T>
XFLElement AddValue(XFLElement& parent, XFLDocument& doc, const char* name, T value)
{
    XFLElement e = XFLAppend(parent, doc, name);
    AddTextNode(e, value, doc);
    return e;
}

// The separator placed before every XMP tag but the first.
const char* const kTab3 = "\t\t\t";

}  // namespace

void AddTextNode(XFLElement& element, std::string text, XFLDocument& doc)
{
    // The tests show markup characters in this text escaped and a control character dropped.
    XFLAppendMovieText(element, doc, text);
}

void AddTextNode(XFLElement& element, int value, XFLDocument& doc)
{
    AddTextNode(element, std::to_string(value), doc);
}

XFLPubSetting* XFLPubSetting::Instance()
{
    // Creates the settings on the first call in a thread and again after ReleaseInstance, so a
    // pointer must not be kept across a release.
    if (!t_self)
        t_self = std::make_unique<XFLPubSetting>();
    return t_self.get();
}

void XFLPubSetting::ReleaseInstance()
{
    // Destroys the object, so any pointer obtained from Instance before is left dangling.
    t_self.reset();
}

std::string XFLPubSetting::GetXMLString() const
{
    // The root is serialized on its own, so the text has no XML declaration and begins with
    // flash_profiles.
    XFLDocument doc = XFLNewDocument();
    XFLElement root = doc->createElement("flash_profiles");
    XFLElement profile = XFLAppend(root, doc, "flash_profile");
    profile->setAttribute("version", "1.0");
    profile->setAttribute("name", "Default");

    XFLElement format = XFLAppend(profile, doc, "PublishFormatProperties");
    format->setAttribute("enabled", "true");
    AddValue(format, doc, "defaultNames", m_defaultNames);
    AddValue(format, doc, "flash", m_flash);
    AddValue(format, doc, "flashDefaultName", m_flashDefaultName);
    AddValue(format, doc, "flashFileName", m_flashFileName);

    XFLElement flash = XFLAppend(profile, doc, "PublishFlashProperties");
    flash->setAttribute("enabled", "true");
    AddValue(flash, doc, "Version", m_version);
    // Fixed values that no member controls.
    AddValue(flash, doc, "ExternalPlayer", "10");
    AddValue(flash, doc, "ActionScriptVersion", m_actionScriptVersion);
    AddValue(flash, doc, "PackageExportFrame", "1");
    AddValue(flash, doc, "PackagePaths", "$(LocalData)/Classes;.");
    AddValue(flash, doc, "AS3PackagePaths", kAS3PackagePaths);
    AddValue(flash, doc, "CompressMovie", m_compressMovie);
    AddValue(flash, doc, "DocumentClass", m_documentClass);
    AddValue(flash, doc, "AS3ConfigConst", m_as3ConfigConst);
    AddValue(flash, doc, "AS3Optimize", m_as3Optimize);
    AddValue(flash, doc, "DefaultLibraryLinkage", m_defaultLibraryLinkage);
    AddValue(flash, doc, "RSLPreloaderMethod", m_rslPreloaderMethod);
    AddValue(flash, doc, "RSLPreloaderSWF", m_rslPreloaderSWF);
    AddValue(flash, doc, "IncludeXMP", "1");
    AddValue(flash, doc, "AS3Strict", "0");
    AddValue(flash, doc, "AS3AutoDeclare", "0");
    AddValue(flash, doc, "AS3Flags", "4");

    XFLElement libraryPath = XFLAppend(flash, doc, "LibraryPath");
    for (const LibraryPathEntry& entry : kLibraryPath) {
        XFLElement e = XFLAppend(libraryPath, doc, "library-path-entry");
        AddValue(e, doc, "swc-path", entry.swcPath);
        AddValue(e, doc, "linkage", entry.linkage);
    }
    // Appended after the table's entries as a seventh one; unlike them it has an rsl-url child and
    // a usesDefault attribute on its linkage.
    XFLElement textLayout = XFLAppend(libraryPath, doc, "library-path-entry");
    AddValue(textLayout, doc, "swc-path", "$(AppConfig)/ActionScript 3.0/libs/11.0/textLayout.swc");
    AddValue(textLayout, doc, "linkage", "rsl")->setAttribute("usesDefault", "true");
    AddValue(textLayout, doc, "rsl-url", "textLayout_1.0.0.591.swf");
    // Written after LibraryPath, as the last child of PublishFlashProperties.
    AddValue(flash, doc, "LibraryVersions", m_libraryVersions);
    return XFLSerialize(root);
}

std::vector<std::string> XFLPubSetting::SplitMetaItems(const std::string& meta)
{
    std::vector<std::string> items;
    size_t at = 0;
    // Each comma closes an item, and at ends just past the last comma:
    // statement,key1,key2,clip.swf gives statement, key1 and key2, leaving clip.swf.
    for (size_t comma; (comma = meta.find(',', at)) != std::string::npos; at = comma + 1)
        items.push_back(meta.substr(at, comma - at));
    const std::string last = meta.substr(at);
    // The last piece loses everything from its last dot, so clip.swf gives clip and movie.v2.swf
    // gives movie.v2; with no dot it is dropped, so statement,key1 gives only statement.
    const size_t dot = last.rfind('.');
    if (dot != std::string::npos)
        items.push_back(last.substr(0, dot));
    return items;
}

std::string XFLPubSetting::ComposeXMP(const std::vector<std::string>& items)
{
    // Checked before items[0] is read.
    if (items.empty())
        return {};
    // Items come from outside: escaped, so that they stay text.
    std::string keywords;
    // Item 0 is the web statement and every later item a keyword; a single item leaves the keyword
    // text empty.
    for (size_t i = 1; i < items.size(); ++i)
        keywords += "<rdf:li>" + XmlEscape(items[i]) + "</rdf:li>";
    // Three empty strings, so the date elements are written with no content.
    const std::string dates[3];  // creation, metadata and modification dates: none
    const std::string tags[] = {
        "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\" x:xmptk=\"Adobe XMP Core 5.0-c060 61.134342, 2010/01/10-18:06:43  \">",
        "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">",
        "<rdf:Description rdf:about=\"\" xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\">",
        "<xmp:CreatorTool>Adobe Flash Professional CS5</xmp:CreatorTool>",
        "<xmp:CreateDate>" + dates[0] + "</xmp:CreateDate>",
        "<xmp:MetadataDate>" + dates[1] + "</xmp:MetadataDate>",
        "<xmp:ModifyDate>" + dates[2] + "</xmp:ModifyDate>",
        "</rdf:Description>",
        "<rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\">",
        "<dc:format>application/vnd.adobe.fla</dc:format>",
        "<dc:subject>",
        "<rdf:Bag>",
        keywords,
        "</rdf:Bag>",
        "</dc:subject>",
        "</rdf:Description>",
        "<rdf:Description rdf:about=\"\" xmlns:xmpRights=\"http://ns.adobe.com/xap/1.0/rights/\">",
        "<xmpRights:WebStatement>" + XmlEscape(items[0]) + "</xmpRights:WebStatement>",
        "<xmpRights:Marked>True</xmpRights:Marked>",
        "</rdf:Description>",
        "</rdf:RDF>",
        "</x:xmpmeta>",
    };
    std::string text;
    for (const std::string& tag : tags)
        text += (text.empty() ? "" : kTab3) + tag;
    return text;
}

std::string XFLPubSetting::GetXMPContent() const
{
    // A metadata string that is empty, or whose only piece has no dot, gives no items and so an
    // empty result.
    return ComposeXMP(SplitMetaItems(GetEmbedMetaInfo()));
}
