/*
 * Turns the selected tree node into a file the preview can load. A resource or frame becomes a
 * small movie in a temporary .swf file, and script text becomes an HTML page in a temporary .html
 * file. ProcessSelectedItem dispatches on the payload kind. Resources and frames go through
 * ItemMovieRefusal and SaveItemMovie, while script items get their text from the ScriptText
 * functions with Style() and then through SaveActionScript. Each instance keeps one path of each
 * type, writes every selection over that same file, and deletes both files when it is destroyed.
 */
#include "Vexorin/SWFDataProcess.h"

#include <cstdio>
#include <sstream>
#include <vector>

#include "KMCommon/MacCommon/FileUtil.h"
#include "SWFBase/ASDecompile/AS3Class.h"
#include "SWFBase/ASDecompile/AS3abcCodeSegment.h"
#include "SWFBase/ASDecompile/HTMLTag.h"
#include "SWFBase/ASDecompile/SWFActionSegment.h"
#include "SWFBase/SWFParse/SWFTag.h"
#include "Vexorin/CocoaSWFParser.h"
#include "Vexorin/ResourceTree.h"
#include "Vexorin/ScriptText.h"

namespace {

// Put in front of every page SaveActionScript writes.
const char kBOM[] = "\xEF\xBB\xBF";

// Each thread gets its own processor and its own temporary files. The object is made on the
// thread's first Instance call and destroyed when the thread exits, which removes its files.
thread_local std::unique_ptr<CSWFDataProcess> t_dataProcess;

// Answers an empty string when no temporary name can be had, and callers treat that as having no
// file.
std::string NewTempFile(const char* suffix)
{
    std::string path;
    if (GetTempFileNameSuffix(nullptr, nullptr, suffix, path) != 0 || path.empty())
        return {};
    CheckPathAndCreate(path);
    return path;
}

}  // namespace

std::string EscapeHTML(const std::string& text)
{
    std::string out;
    // Reserves an eighth more than the input to leave room for the longer entities. For example,
    // "a<b" becomes "a&lt;b".
    out.reserve(text.size() + text.size() / 8);
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default: out += c;
        }
    }
    return out;
}

// Escaped text inside <pre>, so it shows as it is.
std::string PlainTextPage(const std::string& text)
{
    return "<html>\n<head><meta charset=\"utf-8\"></head>\n<body>\n<pre>\n" + EscapeHTML(text) +
           "</pre>\n</body>\n</html>\n";
}

CSWFDataProcess* CSWFDataProcess::Instance()
{
    if (!t_dataProcess)
        t_dataProcess = std::make_unique<CSWFDataProcess>();
    return t_dataProcess.get();
}

// With makeTempFiles false the paths stay empty, and the Process and Save methods create them when
// they first need one.
CSWFDataProcess::CSWFDataProcess(bool makeTempFiles)
{
    if (makeTempFiles) {
        m_strSwfFile = NewTempFile(".swf");
        m_strHtmlFile = NewTempFile(".html");
    }
}

// Only files this object holds a path for are removed, and failed removals are ignored.
CSWFDataProcess::~CSWFDataProcess()
{
    if (!m_strSwfFile.empty())
        std::remove(m_strSwfFile.c_str());
    if (!m_strHtmlFile.empty())
        std::remove(m_strHtmlFile.c_str());
}

CCocoaSWFParser* CSWFDataProcess::Movie() const
{
    // An explicitly set movie takes priority over the shared parser.
    return m_pMovie ? m_pMovie : CCocoaSWFParser::Instance();
}

// Answers the path of the file just written, or empty for null nodes, folders and other kinds with
// no preview.
std::string CSWFDataProcess::ProcessSelectedItem(TREENAMES* node)
{
    if (!node)
        return {};
    switch (node->Kind()) {
    case kItemTag:
        return ProcessTags(node);
    case kItemFrame:
    case kItemSpriteFrame:
        return ProcessFrame(node);
    case kItemMainMovie:
    case kItemScriptSprite:
    case kItemScriptFrame:
    case kItemSegment:
    case kItemClass:
    case kItemScript: {
        std::string text = ProcessActionItem(node);
        // Without colouring the text is plain: make a page that shows it as is.
        if (!CHTMLTag::UseHTML())
            text = PlainTextPage(text);
        return SaveActionScript(text);
    }
    default:
        return {};
    }
}

std::string CSWFDataProcess::ProcessTags(TREENAMES* node)
{
    // Roots and groups carry a null payload, so they produce no file. The refusal reason is
    // dropped here.
    if (!node || node->Kind() != kItemTag || !node->Data())
        return {};
    if (m_strSwfFile.empty())
        m_strSwfFile = NewTempFile(".swf");
    std::string reason;
    return SaveItemMovie(node, m_strSwfFile, reason) ? m_strSwfFile : std::string();
}

std::string CSWFDataProcess::ProcessFrame(TREENAMES* node)
{
    if (!node || (node->Kind() != kItemFrame && node->Kind() != kItemSpriteFrame))
        return {};
    if (m_strSwfFile.empty())
        m_strSwfFile = NewTempFile(".swf");
    std::string reason;
    return SaveItemMovie(node, m_strSwfFile, reason) ? m_strSwfFile : std::string();
}

// An empty answer means the node can be saved as a movie, and anything else is a message for the
// user. Tags in the Misc group are refused, and a sprite frame needs a parent tag node that really
// is a sprite.
std::string CSWFDataProcess::ItemMovieRefusal(const TREENAMES* node) const
{
    if (!node || !node->Data())
        return "the item has no resource of its own";
    switch (node->Kind()) {
    case kItemTag:
        // Binary data, script blocks, symbol tables, metadata...: nothing to show.
        if (node->parent && node->parent == Movie()->m_pGroups[kGroupMisc])
            return "the item is a tag without a picture or sound, so it makes no movie";
        return {};
    case kItemFrame:
        return {};
    case kItemSpriteFrame:
        if (!node->parent || node->parent->Kind() != kItemTag ||
            !dynamic_cast<CSWFSpriteTag*>(static_cast<CSWFTag*>(node->parent->Data())))
            return "the frame's sprite is missing";
        return {};
    default:
        return "the item is not a resource or a frame";
    }
}

bool CSWFDataProcess::SaveItemMovie(TREENAMES* node, const std::string& path, std::string& reason)
{
    // The refusal check has already verified a sprite frame's parent, so the cast below is done
    // only after that check.
    reason = ItemMovieRefusal(node);
    if (!reason.empty())
        return false;
    CCocoaSWFParser* movie = Movie();
    bool ok = false;
    switch (node->Kind()) {
    case kItemTag:
        ok = movie->SaveSimpleMovie(path.c_str(), static_cast<CSWFTag*>(node->Data()), m_rcMovie,
                                    true);
        break;
    case kItemFrame:
        ok = movie->SaveSimpleFrame(path.c_str(), static_cast<CSWFFrame*>(node->Data()),
                                    m_rcMovie, true);
        break;
    case kItemSpriteFrame:
        ok = movie->SaveSpriteFrame(
            path.c_str(), dynamic_cast<CSWFSpriteTag*>(static_cast<CSWFTag*>(node->parent->Data())),
            static_cast<CSWFFrame*>(node->Data()), m_rcMovie, true);
        break;
    default:
        break;
    }
    if (!ok)
        reason = "the movie could not be written";
    return ok;
}

ScriptCodeStyle CSWFDataProcess::Style() const
{
    // The four code options, bundled for the ScriptText functions.
    return {m_nCodeType, m_bGenComment, m_nBraces, m_nIdent};
}

std::string CSWFDataProcess::ProcessActionItem(TREENAMES* node)
{
    if (!node)
        return {};
    std::string text;
    switch (node->Kind()) {
    case kItemClass: {
        auto* cls = static_cast<AS3Class*>(node->Data());
        if (!cls || !Movie()->IsAS3Parser())
            return {};
        return ClassScriptText(cls, Style());
    }
    case kItemScript: {
        auto* script = static_cast<AS3ScriptInfo*>(node->Data());
        if (!script || !Movie()->IsAS3Parser())
            return {};
        std::ostringstream out;
        // DumpCode takes the code type as one more than m_nCodeType.
        script->DumpCode(out, static_cast<uint8_t>(m_nCodeType + 1), m_bGenComment, m_nBraces,
                         m_nIdent);
        return out.str();
    }
    case kItemSegment:
        text = SegmentScriptText(static_cast<CSWFActionSegment*>(node->Data()), Style());
        break;
    case kItemScriptFrame: {
        auto* frame = static_cast<CSWFFrame*>(node->Data());
        if (!frame)
            return {};
        text = FrameScriptText(frame, Style());
        break;
    }
    case kItemMainMovie:
    case kItemScriptSprite: {
        auto* sprite = dynamic_cast<CSWFSpriteTag*>(static_cast<CSWFTag*>(node->Data()));
        if (!sprite)
            return {};
        text = TimelineScriptText(sprite, Style());
        break;
    }
    default:
        return {};
    }
    // Only segment, frame and timeline text gets the HTML head here; class and script text has
    // already returned without it.
    return CHTMLTag::Instance()->AddHTMLTopHead(text);
}

std::string CSWFDataProcess::SaveActionScript(const std::string& text)
{
    if (m_strHtmlFile.empty())
        m_strHtmlFile = NewTempFile(".html");
    if (m_strHtmlFile.empty())
        return {};
    // The whole page is written in one atomic write over the previous one, and an empty answer
    // means there is no file or the write failed.
    std::string bytes = kBOM + text;
    if (!WriteFileAtomic(m_strHtmlFile, bytes.data(), bytes.size()))
        return {};
    return m_strHtmlFile;
}

std::string CSWFDataProcess::SaveMXMLScript(const std::string& text)
{
    // The text is escaped and shown in a read-only, non-wrapping textarea, so markup appears as
    // its source rather than being rendered.
    return SaveActionScript(
        "<textarea wrap=\"off\" style=\"width:100%;height:100%;border:0px none;\" readonly>" +
        EscapeHTML(text) + "</textarea>");
}
