// The script block of a Flex class, and the embedded assets of the movie with
// the classes that embed them again.
#include <cstdlib>
#include <sstream>
#include <string_view>

#include "FLAConvert/FlexLib/VovoruParse.h"
#include "KMCommon/MacCommon/FileUtil.h"
#include "SWFBase/ASDecompile/AS3Class.h"
#include "SWFBase/ASDecompile/AS3abcCodeSegment.h"
#include "SWFBase/ASDecompile/HTMLTag.h"
#include "SWFBase/SWFParse/SWFParse.h"
#include "SWFBase/SWFParse/SWFTag.h"

namespace {

// Symbol names that contain this text are dropped from the embedded asset list, so no file or
// class is exported for them.
constexpr std::string_view kCursorAsset = "_CursorManagerStyle__embed_css_Assets_swf_mx_skins_cursor_BusyCursor";
constexpr int kBinaryData = 20;
constexpr int kImage = 3;

// A decimal character ID; anything unreadable is 0, like the reader's own IDs.
int ReadId(const std::string& text)
{
    char* end = nullptr;
    const long v = std::strtol(text.c_str(), &end, 10);
    // strtol stops at the first non-digit, so "42abc" reads as 42. Empty text, "-3" and "70000"
    // all give 0, and ParseSymbolClass never records 0.
    return v >= 0 && v <= 0xFFFF ? static_cast<int>(v) : 0;
}

std::string BaseName(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    // A path with no slash is returned whole. A trailing slash gives an empty name.
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Functions the script block leaves out: generated, accessors, constructor,
// creators, validators and inlined handlers.
bool InScript(int flag)
{
    // Flags 21 through 28, 30, 32 and 33 give false. Every other flag, including 0, 29 and 31,
    // lets the function be printed.
    return !((flag >= 21 && flag <= 28) || flag == 30 || flag == 32 || flag == 33);
}

}  // namespace

void CVovoruParse::ParseSymbolClass(CSWFParse* swf)
{
    ReleaseGlobalRes();
    // Names written for an earlier movie are forgotten here, so they no longer count as duplicates
    // in the export functions.
    m_writtenFiles.clear();
    if (swf == nullptr || swf->m_pRootTag == nullptr)
        return;
    for (CSWFTag* tag : swf->m_pRootTag->m_childList) {
        // Only symbol class tags with at least three properties are read. Names and values are
        // walked in parallel, up to the shorter of the two lists.
        if (tag == nullptr || tag->m_tagPair.type != kTagSymbolClass || tag->PropertyNames().size() < 3)
            continue;
        const std::vector<std::string>& names = tag->PropertyNames();
        const std::vector<std::string>& values = tag->PropertyValues();
        for (size_t i = 0; i < names.size() && i < values.size(); ++i) {
            // The count entry and the cursor asset entry are skipped by their names.
            if (names[i].find("Symbols Count") != std::string::npos || names[i].find(kCursorAsset) != std::string::npos)
                continue;
            // ID 0 binds the document class to the main timeline: no asset. Kept,
            // it would collect every record without an ID below and crowd out
            // the assets behind them.
            const int id = ReadId(values[i]);
            if (id != 0)
                m_listEmbedRes.emplace_back(names[i], id);
        }
    }
    if (m_listEmbedRes.empty())
        return;
    // The second pass keeps, in tag order, each child tag whose ID matches a recorded asset. Each
    // tag is added at most once. The scan stops once there are as many tags as assets: with asset
    // IDs 5 and 9, it ends right after the second matching tag.
    for (CSWFTag* tag : swf->m_pRootTag->m_childList) {
        if (m_listResTag.size() >= m_listEmbedRes.size())
            break;
        if (tag == nullptr)
            continue;
        for (const EmbededResource& res : m_listEmbedRes) {
            if (res.m_nCharID == tag->m_tagPair.id) {
                m_listResTag.push_back(tag);
                break;
            }
        }
    }
}

void CVovoruParse::ExportResAndClass(CSWFParse* swf, std::string folder)
{
    if (swf == nullptr || folder.empty())
        return;
    // A trailing slash makes folder + file a path inside the folder.
    if (folder.back() != '/')
        folder += '/';
    for (EmbededResource& res : m_listEmbedRes) {
        // Takes the first collected tag whose ID matches the resource. A resource with no matching
        // tag exports nothing.
        CSWFTag* tag = nullptr;
        for (CSWFTag* t : m_listResTag)
            if (tag == nullptr && t != nullptr && t->m_tagPair.id == res.m_nCharID)
                tag = t;
        if (tag == nullptr)
            continue;
        // Only binary data and image tags are exported. Tags of any other kind are passed over.
        if (tag->GetKroType() == kBinaryData)
            ExportBinaryData(res, tag, swf, folder);
        else if (tag->GetKroType() == kImage)
            ExportImage(res, tag, swf, folder);
    }
}

bool CVovoruParse::ExportBinaryData(EmbededResource& res, CSWFTag* tag, CSWFParse* swf, const std::string& folder)
{
    if (res.m_szResClassName.empty() || tag == nullptr || swf == nullptr)
        return false;
    // The file name is the sanitized class name plus ".dat". The same name goes into the Embed
    // metadata, so the class file refers to the file written here.
    const std::string file = SafePathComponent(res.m_szResClassName) + ".dat";
    const std::string path = folder + file;
    // The insert fails when the name is already recorded, so a second resource that sanitizes to
    // the same name writes nothing. The name stays recorded even if the export below then fails.
    if (!IsPathUnder(folder, path) || !m_writtenFiles.insert(file).second)
        return false;
    if (!swf->ExportBinaryData(path.c_str(), tag))
        return false;
    const std::string metadata =
        "[Embed(source=\"" + file + "\", mimeType=\"application/octet-stream\")]";
    // The class file is written only after the data file. Its own duplicate check uses the ".as"
    // name, so it does not clash with the ".dat" entry.
    return WriteEmbedClass(swf, res.m_szResClassName, metadata, folder);
}

bool CVovoruParse::ExportImage(EmbededResource& res, CSWFTag* tag, CSWFParse* swf, const std::string& folder)
{
    if (res.m_szResClassName.empty() || tag == nullptr || swf == nullptr)
        return false;
    // The image writer makes the name one safe component and reports the path.
    std::string name = res.m_szResClassName;
    std::string path;
    // The trailing slash is stripped before the folder goes to the image writer. A folder that is
    // only "/" is kept as it is.
    const std::string dir = folder.size() > 1 && folder.back() == '/' ? folder.substr(0, folder.size() - 1) : folder;
    const std::string safe = SafePathComponent(name);
    // The image writer chooses the extension, so any recorded file that starts with the safe name
    // and a dot counts as a clash. For example, "Logo.as" or "Logo.png" already written blocks the
    // safe name "Logo".
    for (const std::string& written : m_writtenFiles)
        if (written.compare(0, safe.size() + 1, safe + ".") == 0)
            return false;
    if (!swf->ExportImage(dir.c_str(), tag, &name, &path) || path.empty())
        return false;
    // Only the last component of the reported path is recorded. It is used for later duplicate
    // checks and as the Embed source.
    const std::string file = BaseName(path);
    m_writtenFiles.insert(file);
    return WriteEmbedClass(swf, res.m_szResClassName, "[Embed(source=\"" + file + "\")]", folder);
}

bool CVovoruParse::WriteEmbedClass(CSWFParse* swf, const std::string& className, const std::string& metadata,
                                   const std::string& folder)
{
    AS3Class* cls = FindClassByName(swf, className);
    // With no matching class in any segment, the result is false, while the asset file written
    // earlier stays on disk.
    if (cls == nullptr)
        return false;
    const std::string file = SafePathComponent(className) + ".as";
    const std::string path = folder + file;
    if (!IsPathUnder(folder, path) || !m_writtenFiles.insert(file).second)
        return false;
    CHTMLScope plain(false);
    std::ostringstream text;
    cls->DumpEmbedRes(text, metadata, 1, AS3SourceMode, true, 0, 4);
    // Succeeds only when UA_WriteFile returns 1.
    return UA_WriteFile(path, text.str(), true) == 1;
}

AS3Class* CVovoruParse::FindClassByName(CSWFParse* swf, const std::string& name)
{
    if (swf == nullptr)
        return nullptr;
    for (AS3abcCodeSegment* block : swf->m_abcSegments) {
        if (block == nullptr)
            continue;
        // Each segment is parsed just before its classes are searched. Segments are searched in
        // order, and the first class whose full name matches is returned.
        block->ParseStructure(false);
        for (AS3Class& cls : block->GetClasses())
            if (cls.GetClassFullName() == name)
                return &cls;
    }
    return nullptr;
}

void CVovoruParse::MergeEmbedClassId()
{
    for (const EmbededResource& res : m_listEmbedRes) {
        // The reference name is set while the constructor is parsed. The element holding that
        // property gets its value replaced by a binding to the asset class, for example
        // "{Assets_logo}".
        CFlexIObject* e = CFlexIObject::FindItemByProperty(m_pFlexRoot, res.m_szRefName, false);
        if (e != nullptr)
            e->ModifiyPropertyByVal(res.m_szRefName, "{" + res.m_szResClassName + "}");
    }
}

std::string CVovoruParse::GetFlexScript()
{
    // s is the indent step. It is used twice before each variable and appended once at the end of
    // the result.
    const std::string& s = m_szScriptStep;
    std::string text = "\r\n";
    if (m_pCurClass == nullptr || m_pABCSegment == nullptr)
        return text + s;
    CHTMLScope plain(false);
    m_pABCSegment->SetDumpMode(AS3SourceMode);
    m_pABCSegment->SetCodeStyle(false, 1, 4);
    {
        std::ostringstream imports;
        m_pCurClass->DumpImportPackages(imports, 2, AS3SourceMode, true, 0, 4);
        text += imports.str();
    }
    // The import of the class's own package is rewritten. For a class Main, the first "Main.*" has
    // "Main" replaced by "mx.events", which gives "mx.events.*".
    const size_t own = text.find(m_szClassName + ".*");
    if (!m_szClassName.empty() && own != std::string::npos)
        text.replace(own, m_szClassName.size(), "mx.events");

    if (!m_listMemberVar.empty()) {
        text += "\r\n";
        for (const MemberVariable& v : m_listMemberVar) {
            // Variables with flag 0 are not printed.
            if (v.m_nFlag == 0)
                continue;
            // Each variable is printed as "<decl> <name>:<type>", with an initializer when one is
            // present, for example "var count:int = 0;".
            text += s + s + v.m_szDecl + " " + v.m_szName + ":" + v.m_szType;
            if (!v.m_szValue.empty())
                text += " = " + v.m_szValue;
            text += ";\r\n";
        }
    }
    if (!m_listMemberFunc.empty()) {
        text += "\r\n";
        // A dumped method is expected to begin with a line break and eight spaces. "public " is
        // inserted right after them, and output that does not start with this exact lead is left
        // as it was printed.
        const std::string lead = "\r\n" + std::string(8, ' ');
        for (const MemberFunction& f : m_listMemberFunc) {
            if (!InScript(f.m_nFlag) || f.m_pTrait == nullptr)
                continue;
            // The trait's method index selects the body. A trait whose method cannot be found is
            // skipped.
            AS3Method* method = m_pABCSegment->GetMethod(f.m_pTrait->m_methodIndex);
            if (method == nullptr)
                continue;
            std::ostringstream out;
            m_pABCSegment->DumpMethodInClass(out, 2, method, m_pCurClass, f.m_szName, "", true);
            std::string printed = out.str();
            // Every function of the script is public.
            if (printed.compare(0, lead.size(), lead) == 0)
                printed.insert(lead.size(), "public ");
            text += printed;
        }
    }
    return text + s;
}
