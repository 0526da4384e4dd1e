/*
 * Writes the resources and scripts of one parsed movie into per-kind folders, and keeps per-thread
 * instances of the batch parser, the Flex parser and exporter, and the engine.
 * CMultiExportCenter::ParseTheFile parses a movie into a fresh CMultiSWFParse and claims a folder
 * name not yet used in the run. ExportResource then hands the options and folders to the policy.
 * The policy walks the main timeline's children, looks up each tag's kind category in kKinds,
 * sends the tag to a writer, and then writes frames and scripts. Every writer result goes through
 * Count, and Stopped polls the shared run flag between items, so SetPara must come before each
 * movie's export to reset both.
 */
#include "Vexorin/MultiExport.h"

#include <cstdio>
#include <cstring>

#include "KMCommon/MacCommon/FileUtil.h"
#include "SWFBase/ASDecompile/AS3Class.h"
#include "SWFBase/ASDecompile/AS3abcCodeSegment.h"
#include "SWFBase/ASDecompile/HTMLTag.h"
#include "SWFBase/ASDecompile/SWFActionSegment.h"
#include "SWFBase/SWFParse/SWFTag.h"
#include "Vexorin/CocoaSWFParser.h"

namespace {

// Put in front of every text file that SaveText writes.
const char kBOM[] = "\xEF\xBB\xBF";

// Each thread gets its own object, built on the first Instance call and destroyed by
// ReleaseInstance or when the thread exits.
thread_local std::unique_ptr<CMultiSWFParse> t_multiParse;
thread_local std::unique_ptr<CMultiExportCenter> t_multiCenter;

// Values of CSWFActionSegment::m_blockType that DoExportMainAct labels specially.
constexpr int kSegClipEvent = 3;
constexpr int kSegInitAction = 4;

// Picks which policy method handles a kind; tags of kSkip kinds are never written.
enum class Writer { kSkip, kTags, kImage, kSound, kVideo, kText, kSprite, kMisc };

// category is matched against GetKroType; folder is appended to the movie folder; enabled names
// the option flag, read as m_para.*enabled.
struct KindRow {
    int category;
    const char* folder;
    bool _MultiExportPara_::*enabled;
    Writer writer;
    bool needsChildren;  // stream heads: only with their blocks
};

// Kind categories of the tags on the main timeline and where they go.
const KindRow kKinds[] = {
    {0, "shape/", &_MultiExportPara_::bExportShape, Writer::kTags, false},
    {1, "morph shape/", &_MultiExportPara_::bExportMShape, Writer::kTags, false},
    {2, nullptr, nullptr, Writer::kSkip, false},
    {3, "image/", &_MultiExportPara_::bExportImage, Writer::kImage, false},
    {4, "sound/", &_MultiExportPara_::bExportSound, Writer::kSound, false},
    {5, "sound/", &_MultiExportPara_::bExportSound, Writer::kSound, true},
    {6, nullptr, nullptr, Writer::kSkip, false},
    {7, nullptr, nullptr, Writer::kSkip, false},
    {8, "font/", &_MultiExportPara_::bExportFont, Writer::kTags, false},
    {9, "text/", &_MultiExportPara_::bExportText, Writer::kText, false},
    {10, nullptr, nullptr, Writer::kSkip, false},
    {11, "sprite/", &_MultiExportPara_::bExportSprite, Writer::kSprite, false},
    {12, "button/", &_MultiExportPara_::bExportButton, Writer::kTags, false},
    {13, nullptr, nullptr, Writer::kSkip, false},
    {17, "video/", &_MultiExportPara_::bExportVideo, Writer::kVideo, false},
    {18, "video/", &_MultiExportPara_::bExportVideo, Writer::kVideo, true},
    {19, nullptr, nullptr, Writer::kSkip, false},
};
// Used for any category absent from kKinds, such as 14, 15, 16 or 20; those tags are written only
// when bExportMisc is set.
const KindRow kMiscRow = {-1, "misc tags/", &_MultiExportPara_::bExportMisc, Writer::kMisc, false};

// Linear search; each category appears once in kKinds, so the first match is the only match.
const KindRow& KindOf(int category)
{
    for (const KindRow& row : kKinds)
        if (row.category == category)
            return row;
    return kMiscRow;
}

// The folder of a file path (up to its last "/", without it).
std::string FolderOf(const std::string& path)
{
    size_t slash = path.rfind('/');
    // Used by the own-format writers, which take a folder instead of a file name; "a/b/" gives
    // "a/b".
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// The tag's name passed through SafePathComponent; every file and folder named after a tag goes
// through here.
std::string DisplayName(CSWFTag* tag)
{
    return SafePathComponent(tag->GetName(true, true));
}

// No separator is added: Numbered("frame", 3) gives "frame3", so prefixes carry their own trailing
// space when they want one.
std::string Numbered(const char* prefix, unsigned long number)
{
    return prefix + std::to_string(number);
}

}  // namespace

// ---------------------------------------------------------------- parser

CMultiSWFParse* CMultiSWFParse::Instance()
{
    if (!t_multiParse)
        t_multiParse = std::make_unique<CMultiSWFParse>();
    return t_multiParse.get();
}

void CMultiSWFParse::ReleaseInstance()
{
    // The next Instance call builds a new parser; ParseTheFile relies on this so each movie starts
    // without the previous one's state.
    t_multiParse.reset();
}

namespace {
// Same lazy per-thread pattern as the parser and the engine.
thread_local std::unique_ptr<CMultiFlexParse> t_multiFlexParse;
thread_local std::unique_ptr<CMultiFlexExport> t_multiFlexExport;
}  // namespace

CMultiFlexParse* CMultiFlexParse::Instance()
{
    if (!t_multiFlexParse)
        t_multiFlexParse = std::make_unique<CMultiFlexParse>();
    return t_multiFlexParse.get();
}

void CMultiFlexParse::ReleaseInstance()
{
    t_multiFlexParse.reset();
}

CMultiFlexExport* CMultiFlexExport::Instance()
{
    if (!t_multiFlexExport)
        t_multiFlexExport = std::make_unique<CMultiFlexExport>();
    return t_multiFlexExport.get();
}

void CMultiFlexExport::ReleaseInstance()
{
    t_multiFlexExport.reset();
}

// ---------------------------------------------------------------- policy

void CMultiExportPolicy::SetPara(const _MultiExportPara_& para, std::string folder, std::string root)
{
    // Clears the per-movie counters, the failure list and the interrupted mark; without this call,
    // results would pile up across movies.
    m_para = para;
    m_path = std::move(folder);
    m_root = std::move(root);
    m_failed.clear();
    m_written = 0;
    m_interrupted = false;
}

bool CMultiExportPolicy::Stopped()
{
    // m_interrupted is sticky: once the flag is seen false it stays set until the next SetPara,
    // even if the flag turns true again. A null m_going never stops.
    if (m_going && !m_going->load())
        m_interrupted = true;
    return m_interrupted;
}

ScriptCodeStyle CMultiExportPolicy::Style() const
{
    return {m_codeForm, m_para.bGenComment, m_para.bBrance, m_para.indent};
}

std::string CMultiExportPolicy::Extension() const
{
    return m_para.typeAction == 0 ? ".as" : ".html";
}

// Returns ok unchanged, so writers can return through it.
bool CMultiExportPolicy::Count(bool ok, const std::string& path)
{
    if (ok)
        ++m_written;
    else
        m_failed.push_back(path);
    return ok;
}

bool CMultiExportPolicy::Inside(const std::string& path) const
{
    // An empty root rejects every path, so nothing is written before SetPara gives one.
    return !m_root.empty() && IsPathUnder(m_root, path);
}

void CMultiExportPolicy::ExportResource(CSWFParse* movie)
{
    // Returns without counting anything; only the checks below record a failure.
    if (!movie || !movie->m_pRootTag || m_path.empty())
        return;
    // If the movie folder can't be made, that folder counts as one failed entry and nothing else
    // of the movie is attempted.
    if (!Inside(m_path) || !CheckPathAndCreate(m_path)) {
        Count(false, m_path);
        return;
    }
    // Null when the root tag is not a sprite; children are still exported, but the frame pass
    // below is skipped.
    auto* root = dynamic_cast<CSWFSpriteTag*>(movie->m_pRootTag);
    for (CSWFTag* tag : movie->m_pRootTag->m_childList) {
        // Returning here leaves the frames and scripts unwritten; Interrupted() then reports the
        // cut.
        if (Stopped())
            return;
        if (!tag)
            continue;
        const KindRow& kind = KindOf(tag->GetKroType());
        if (kind.writer == Writer::kSkip || !(m_para.*kind.enabled))
            continue;
        // Stream heads (categories 5 and 18) without blocks are skipped silently and are not
        // counted as failures.
        if (kind.needsChildren && tag->m_childList.empty())
            continue;
        const std::string folder = m_path + kind.folder;
        // With kind folder "image/" and tag name "bg" this is movie folder + "image/bg.swf"; the
        // own-format writers keep only its folder.
        const std::string file = folder + DisplayName(tag) + ".swf";
        // A kind folder that can't be made counts the intended file as failed and moves on to the
        // next tag.
        if (!Inside(folder) || !CheckPathAndCreate(folder)) {
            Count(false, file);
            continue;
        }
        switch (kind.writer) {
        case Writer::kTags: Count(ExportTags(movie, tag, file), file); break;
        case Writer::kMisc: Count(WriteMiscTag(movie, tag, file), file); break;
        case Writer::kImage: Count(ExportImage(movie, tag, file), file); break;
        case Writer::kSound: Count(ExportSound(movie, tag, file), file); break;
        case Writer::kVideo: Count(ExportVideo(movie, tag, file), file); break;
        // Not wrapped in Count, because ExportText counts its own result.
        case Writer::kText: ExportText(movie, tag, folder); break;
        case Writer::kSprite:
            Count(ExportTags(movie, tag, file), file);
            // The sprite's frames are written after the sprite movie itself, into a subfolder
            // named after the sprite.
            if (m_para.bExportFrameofSprite)
                ExportSpriteFrame(movie, tag, folder);
            break;
        case Writer::kSkip: break;
        }
    }

    // Frame files are numbered from 1: index 0 becomes "frame1.swf". ExportFrame makes the folder
    // itself.
    if (m_para.bExportFrame && root) {
        const std::string folder = m_path + "frame/";
        for (CSWFFrame* frame : root->m_frameList) {
            if (Stopped())
                return;
            if (!frame)
                continue;
            const std::string file = folder + Numbered("frame", frame->m_nFrameIndex + 1) + ".swf";
            Count(ExportFrame(movie, frame, file), file);
        }
    }

    // Scripts come last. The HTML switch is set on the shared CHTMLTag instance just before the
    // export, so page wrapping follows typeAction.
    if (m_para.bExportAction && !Stopped()) {
        CHTMLTag::Instance()->SetUseHTML(m_para.typeAction != 0 ? 1 : 0);
        ExportAction(movie, m_path + "action/");
    }
}

bool CMultiExportPolicy::ExportTags(CSWFParse* movie, CSWFTag* tag, const std::string& path)
{
    if (!movie || !tag || path.empty() || !Inside(path))
        return false;
    SRECT rect;
    // The rect is a local passed to the save call and is not read afterwards.
    return movie->SaveSimpleMovie(path.c_str(), tag, rect, true);
}

bool CMultiExportPolicy::WriteMiscTag(CSWFParse* movie, CSWFTag* tag, const std::string& path)
{
    if (!movie || !tag || path.empty() || !Inside(path))
        return false;
    SRECT rect;
    // Falls back to a tag-record movie when the simple movie can't be saved.
    return movie->SaveSimpleMovie(path.c_str(), tag, rect, true) || movie->SaveTagRecordMovie(path.c_str(), tag);
}

bool CMultiExportPolicy::ExportImage(CSWFParse* movie, CSWFTag* tag, const std::string& path)
{
    if (!movie || !tag || path.empty() || !Inside(path))
        return false;
    // typeImage 0 writes the resource's own format into the file's folder; 1 writes a one-resource
    // movie; any other value returns false, which the caller counts as a failure.
    if (m_para.typeImage == 0)
        return movie->ExportImage(FolderOf(path).c_str(), tag);
    return m_para.typeImage == 1 && ExportTags(movie, tag, path);
}

bool CMultiExportPolicy::ExportSound(CSWFParse* movie, CSWFTag* tag, const std::string& path)
{
    if (!movie || !tag || path.empty() || !Inside(path))
        return false;
    if (m_para.typeSound == 0)
        return movie->ExportSound(FolderOf(path).c_str(), tag);
    return m_para.typeSound == 1 && ExportTags(movie, tag, path);
}

bool CMultiExportPolicy::ExportVideo(CSWFParse* movie, CSWFTag* tag, const std::string& path)
{
    if (!movie || !tag || path.empty() || !Inside(path))
        return false;
    if (m_para.typeVideo == 0)
        return movie->ExportVideo(FolderOf(path).c_str(), tag);
    return m_para.typeVideo == 1 && ExportTags(movie, tag, path);
}

bool CMultiExportPolicy::ExportText(CSWFParse* movie, CSWFTag* tag, const std::string& folder)
{
    if (!movie || !tag || folder.empty())
        return false;
    std::string text;
    const auto& names = tag->PropertyNames();
    const auto& values = tag->PropertyValues();
    // Bounded by the shorter list; when both properties are present, the later one wins.
    for (size_t i = 0; i < names.size() && i < values.size(); ++i)
        if (names[i] == "Text String" || names[i] == "Initial Text")
            text = values[i];
    const std::string name = folder + DisplayName(tag);
    // page is false, so the .txt file never gets HTML wrapping. Any typeText other than 0 or 1
    // returns false and counts nothing.
    if (m_para.typeText == 0)
        return SaveText(text, name + ".txt", false);  // counted by SaveText
    if (m_para.typeText == 1)
        return Count(ExportTags(movie, tag, name + ".swf"), name + ".swf");
    return false;
}

bool CMultiExportPolicy::ExportSpriteFrame(CSWFParse* movie, CSWFTag* tag, const std::string& folder)
{
    auto* sprite = dynamic_cast<CSWFSpriteTag*>(tag);
    if (!movie || !sprite || folder.empty())
        return false;
    // The frames of sprite "hero" go to e.g. "sprite/hero/frame1.swf".
    const std::string inner = folder + DisplayName(sprite) + "/";
    for (CSWFFrame* frame : sprite->m_frameList) {
        if (Stopped())
            return false;
        if (!frame)
            continue;
        const std::string file = inner + Numbered("frame", frame->m_nFrameIndex + 1) + ".swf";
        // When the check fails, short-circuiting skips the save, and the file is counted as
        // failed.
        bool ok = Inside(file) && CheckPathAndCreate(file);
        SRECT rect;
        ok = ok && movie->SaveSpriteFrame(file.c_str(), sprite, frame, rect, true);
        Count(ok, file);
    }
    // True even when frames failed; failures show only in the counters.
    return true;
}

bool CMultiExportPolicy::ExportFrame(CSWFParse* movie, CSWFFrame* frame, const std::string& path)
{
    if (!movie || !frame || path.empty() || !Inside(path) || !CheckPathAndCreate(path))
        return false;
    SRECT rect;
    return movie->SaveSimpleFrame(path.c_str(), frame, rect, true);
}

bool CMultiExportPolicy::SaveText(const std::string& text, const std::string& path, bool page)
{
    // A cancelled write is neither counted as written nor as failed.
    if (Stopped())
        return false;
    if (path.empty() || !Inside(path) || !CheckPathAndCreate(path))
        return Count(false, path);
    std::string bytes = kBOM;
    // && binds tighter than ?:, so wrapping happens only when page is set and typeAction is
    // non-zero.
    bytes += page && m_para.typeAction != 0 ? CHTMLTag::Instance()->AddHTMLTopHead(text) : text;
    return Count(WriteFileAtomic(path, bytes.data(), bytes.size()), path);
}

// ---------------------------------------------------------------- scripts

std::string CMultiExportPolicy::GetActionCode(AS3Class* cls) const
{
    return ClassScriptText(cls, Style());
}

std::string CMultiExportPolicy::GetActionCode(CSWFSpriteTag* sprite) const
{
    return TimelineScriptText(sprite, Style());
}

std::string CMultiExportPolicy::GetActionCode(CSWFFrame* frame) const
{
    return FrameScriptText(frame, Style());
}

std::string CMultiExportPolicy::GetActionCode(CSWFActionSegment* segment) const
{
    return SegmentScriptText(segment, Style());
}

bool CMultiExportPolicy::ExportAction(CSWFParse* movie, const std::string& folder)
{
    // A null movie is reported as success with nothing written.
    if (!movie)
        return true;
    // Script type 2 is exported class by class from the abc segments; any other value goes through
    // the timeline, button and sprite passes. Those passes check no stop flag, but SaveText does,
    // so after a cancel they run on without writing.
    if (movie->m_nScriptType != 2) {
        DoExportMainAct(movie, folder);
        DoExportButtonsAct(movie, folder);
        DoExportSpritesAct(movie, folder);
        return true;
    }
    const std::string ext = Extension();
    for (AS3abcCodeSegment* block : movie->m_abcSegments) {
        if (!block)
            continue;
        // Parsing the structure comes before GetClasses so that the class list is filled.
        block->ParseStructure(false);
        for (AS3Class& cls : block->GetClasses()) {
            if (Stopped())
                return true;
            if (cls.IsPrivate())
                continue;
            std::string dir = folder;
            const std::string& package = cls.GetClassPackageName();
            size_t from = 0;
            int depth = 0;
            // Package "com.game.ui" becomes "com/game/ui/". Empty parts, as in "a..b" or from a
            // leading dot, add nothing. An empty package runs once with dot == from, so the file
            // lands in the action folder itself.
            while (from <= package.size()) {
                size_t dot = package.find('.', from);
                if (dot == std::string::npos)
                    dot = package.size();
                // Each part is one component; very deep packages stop nesting.
                if (dot > from && depth < 32) {
                    dir += SafePathComponent(package.substr(from, dot - from)) + "/";
                    ++depth;
                }
                from = dot + 1;
            }
            // The file is named after the class QName, made one component, plus the script
            // extension.
            SaveText(GetActionCode(&cls), dir + SafePathComponent(cls.GetClassQName()) + ext);
        }
    }
    return true;
}

bool CMultiExportPolicy::DoExportMainAct(CSWFParse* movie, const std::string& folder)
{
    auto* root = dynamic_cast<CSWFSpriteTag*>(movie ? movie->m_pRootTag : nullptr);
    if (!root || !root->HasAction())
        return false;
    const std::string ext = Extension();
    // The whole timeline script goes into "MainMovie.as" or ".html"; per-frame files go into the
    // "MainMovie/" subfolder.
    SaveText(GetActionCode(root), folder + "MainMovie" + ext);
    const std::string inner = folder + "MainMovie/";
    for (CSWFFrame* frame : root->m_frameList) {
        if (!frame)
            continue;
        // The frame's own blocks are copied. Root-level blocks shown with this frame are each
        // inserted at the front, so they end up before the frame's blocks and in reverse order of
        // m_actionList.
        std::vector<CSWFActionSegment*> blocks(frame->m_actions.begin(), frame->m_actions.end());
        size_t borrowed = 0;
        for (CSWFActionSegment* seg : root->m_actionList)
            if (ShownWithFrame(seg, frame)) {
                blocks.insert(blocks.begin(), seg);
                ++borrowed;
            }
        // A frame is skipped only when it borrowed no block and is not marked as having actions.
        if (borrowed == 0 && !frame->m_bHasAction)
            continue;
        const std::string base = inner + Numbered("MainMovie_frame", frame->m_nFrameIndex + 1);
        // The frame file comes from the frame itself; the blocks vector is used only for the
        // per-block files below.
        SaveText(GetActionCode(frame), base + ext);
        // A frame with fewer than two blocks gets only its frame file.
        if (blocks.size() < 2)
            continue;
        // Each block alone too, numbered by its place in the frame.
        for (size_t i = 0; i < blocks.size(); ++i) {
            CSWFActionSegment* seg = blocks[i];
            if (!seg)
                continue;
            std::string label;
            // Clip-event labels use the sprite id, not the position: id 7 gives "clip action
            // segment 7(sprite7)". Other labels use the 1-based place: i = 0 gives "action segment
            // 1".
            if (seg->m_blockType == kSegClipEvent) {
                const std::string id = std::to_string(seg->m_spriteId);
                label = "clip action segment " + id + "(sprite" + id + ")";
            } else if (seg->m_blockType == kSegInitAction) {
                label = Numbered("init action segment ", i + 1);
            } else {
                label = Numbered("action segment ", i + 1);
            }
            // For example "MainMovie/MainMovie_frame2_action segment 1.as".
            SaveText(GetActionCode(seg), base + "_" + label + ext);
        }
    }
    return true;
}

bool CMultiExportPolicy::DoExportButtonsAct(CSWFParse* movie, const std::string& folder)
{
    if (!movie || !movie->m_pRootTag)
        return false;
    const std::string ext = Extension();
    for (CSWFTag* tag : movie->m_pRootTag->m_childList) {
        auto* button = dynamic_cast<CSWFSpriteTag*>(tag);
        // Buttons are category-12 children that also cast to CSWFSpriteTag; other button tags are
        // skipped.
        if (!button || tag->GetKroType() != 12 || !button->HasAction() || button->m_actionList.empty())
            continue;
        const std::string name = DisplayName(button);
        // A single block is written as folder/name.ext. More blocks go to folder/name/name_action
        // segmentK.ext, where K counts non-null blocks from 1.
        if (button->m_actionList.size() < 2) {
            SaveText(GetActionCode(button->m_actionList.front()), folder + name + ext);
            continue;
        }
        unsigned long k = 0;
        for (CSWFActionSegment* seg : button->m_actionList)
            if (seg)
                SaveText(GetActionCode(seg),
                         folder + name + "/" + name + Numbered("_action segment", ++k) + ext);
    }
    return true;
}

bool CMultiExportPolicy::DoExportSpritesAct(CSWFParse* movie, const std::string& folder)
{
    if (!movie || !movie->m_pRootTag)
        return false;
    const std::string ext = Extension();
    for (CSWFTag* tag : movie->m_pRootTag->m_childList) {
        auto* sprite = dynamic_cast<CSWFSpriteTag*>(tag);
        // Category-11 sprites with actions only.
        if (!sprite || tag->GetKroType() != 11 || !sprite->HasAction())
            continue;
        const std::string name = DisplayName(sprite);
        // The sprite script goes to folder/name.ext; each frame with actions goes to
        // folder/name/name_frameN.ext, where N is the index plus 1.
        SaveText(GetActionCode(sprite), folder + name + ext);
        for (CSWFFrame* frame : sprite->m_frameList)
            if (frame && frame->m_bHasAction)
                SaveText(GetActionCode(frame), folder + name + "/" + name +
                                                   Numbered("_frame", frame->m_nFrameIndex + 1) + ext);
    }
    return true;
}

// ---------------------------------------------------------------- engine

CMultiExportCenter* CMultiExportCenter::Instance()
{
    if (!t_multiCenter)
        t_multiCenter = std::make_unique<CMultiExportCenter>();
    return t_multiCenter.get();
}

void CMultiExportCenter::ReleaseInstance()
{
    // The parser goes with the engine, so no parsed movie outlives the run's engine.
    CMultiSWFParse::ReleaseInstance();
    t_multiCenter.reset();
}

void CMultiExportCenter::SetExportPath(std::string path)
{
    // "/out" becomes "/out/"; an empty path stays empty.
    if (!path.empty() && path.back() != '/')
        path += '/';
    m_exportPath = std::move(path);
}

bool CMultiExportCenter::GetFileNameAndPath(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return false;
    // "/in/a.b.swf" gives the path "/in/" and the name "a.b"; "/in/.swf" keeps ".swf" whole, since
    // a leading dot is not treated as an extension.
    m_filePath = path.substr(0, slash + 1);
    const std::string part = path.substr(slash + 1);
    const size_t dot = part.rfind('.');
    m_fileName = dot == std::string::npos || dot == 0 ? part : part.substr(0, dot);
    m_folderName.clear();
    return true;
}

bool CMultiExportCenter::ParseTheFile(const std::string& path)
{
    m_lastError.clear();
    if (!PathFileExists(path)) {
        m_lastError = "no such file";
        return false;
    }
    if (PathIsDirectory(path)) {
        m_lastError = "is a folder, not a movie";
        return false;
    }
    GetFileNameAndPath(path);
    // Discards any earlier parser, so the new movie is parsed into a fresh object.
    CMultiSWFParse::ReleaseInstance();
    CMultiSWFParse* parser = CMultiSWFParse::Instance();
    parser->m_strPath = path;
    parser->m_strFileName = m_fileName + ".swf";
    if (!parser->ParseFileStructure(path.c_str(), false)) {
        // Uses the parser's own message when it has one. The half-filled parser is released on
        // failure.
        m_lastError = parser->GetLastError().empty() ? "not a readable SWF movie" : parser->GetLastError();
        CMultiSWFParse::ReleaseInstance();
        return false;
    }
    m_bFlex = false;
    const std::string base = SafePathComponent(m_fileName);
    m_folderName = base;
    // The first "clip" gets "clip", the next "clip 2", then "clip 3". The set lasts as long as the
    // engine, and only successful parses claim a name.
    for (unsigned long n = 2; !m_folderNames.insert(m_folderName).second; ++n)
        m_folderName = base + " " + std::to_string(n);
    return true;
}

// Export path "/out/" and folder "clip 2" give "/out/clip 2/"; before a successful parse, the
// cleaned file name is used instead.
std::string CMultiExportCenter::MovieFolder() const
{
    // The movie's name is one component: a name of dots never climbs out.
    return m_exportPath + (m_folderName.empty() ? SafePathComponent(m_fileName) : m_folderName) + "/";
}

bool CMultiExportCenter::ExportResource()
{
    // The run's output folder is the policy's root, which confines every write. Always returns
    // true; per-file results are read through Policy().
    m_policy.SetPara(m_multiExportPara, MovieFolder(), m_exportPath);
    m_policy.ExportResource(CMultiSWFParse::Instance());
    return true;
}
