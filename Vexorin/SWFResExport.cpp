/*
 * Exports the checked items of the resource tree to files under a chosen folder, one sub-folder
 * per group in kGroupFolders order, with scripts written by ExportActions. Each file goes through
 * Protocol or ProtocolCandidates, which ask about an existing file through the installed asker, or
 * else through the stored policy, and then act on the overwrite, skip and cancel flags. Paths come
 * from FileFor and RevisePathForAS3, which check them against m_root as set by BeginExport.
 * Failures are collected in m_failed and the run goes on; only a cancel or a spent output budget
 * stops it. Script text comes from a lazy CSWFDataProcess that uses this export's code style.
 */
#include "Vexorin/SWFResExport.h"

#include <atomic>
#include <mutex>
#include <sstream>

#include "KMCommon/MacCommon/FileUtil.h"
#include "HTML5Lib/SWF2HTML5Lib/SWF2HTML5.h"
#include "KMFormat/SWF2SVG/SWF2SVG.h"
#include "SWFBase/ASDecompile/HTMLTag.h"
#include "SWFBase/ASDecompile/SWFActionSegment.h"
#include "SWFBase/SWFParse/SWFParse.h"
#include "SWFBase/SWFParse/SWFTag.h"
#include "VAVIza/CSWFLib/KRSFileFormat.h"
#include "VAVIza/CSWFLib/kroDataKeeper.h"
#include "Vexorin/CocoaSWFParser.h"
#include "Vexorin/ExportSingletons.h"
#include "Vexorin/SWFDataProcess.h"

namespace {

// Asker installed by SetContainFilesAsker; while it is null, PolicyAnswer decides.
std::atomic<ContainFilesFn> g_asker{nullptr};

// Without a window the chosen policy answers, for every following file too.
int PolicyAnswer(const std::string&, const std::string&)
{
    CSWFResExport* ex = CSWFResExport::Instance();
    // Setting apply-to-all keeps the later files from being asked again; each flag is true only
    // when m_existing has its value.
    ex->m_bApplyToAll = true;
    ex->m_bOverwrite = ex->m_existing == ExistingFiles::Overwrite;
    ex->m_bSkip = ex->m_existing == ExistingFiles::Skip;
    ex->m_bCancel = ex->m_existing == ExistingFiles::Cancel;
    return 0;
}

// Rectangle passed to each save call; this file never reads it back.
SRECT g_unusedRect;

}  // namespace

int GF_ContainFiles(const std::string& name, const std::string& path)
{
    // The asker is loaded once, so the null check and the call use the same pointer.
    ContainFilesFn asker = g_asker.load();
    return asker ? asker(name, path) : PolicyAnswer(name, path);
}

void SetContainFilesAsker(ContainFilesFn asker) { g_asker.store(asker); }

CSWFResExport* CSWFResExport::Instance()
{
    // A function-local static, so there is one exporter, built on the first call.
    static CSWFResExport instance;
    return &instance;
}

CCocoaSWFParser* CSWFResExport::Parser() const
{
    return m_pParser ? m_pParser : CCocoaSWFParser::Instance();
}

void CSWFResExport::GetResTree()
{
    CCocoaSWFParser* p = Parser();
    // These are raw pointers into the parser's tree; they are valid only while that parser keeps
    // the tree.
    m_pRoot = p->m_pRoot.get();
    for (int g = 0; g < kGroupCount; ++g)
        m_pGroup[g] = p->m_pGroups[g];
}

void CSWFResExport::SelectItemAndItsChilds(TREENAMES* node)
{
    if (!node)
        return;
    // Iterative: the tree's depth comes from the movie.
    std::vector<TREENAMES*> todo{node};
    while (!todo.empty()) {
        TREENAMES* n = todo.back();
        todo.pop_back();
        n->checkState = 1;
        for (auto& c : n->children)
            todo.push_back(c.get());
    }
}

void CSWFResExport::GetSelItemCount(TREENAMES* node, int& count)
{
    if (!node)
        return;
    std::vector<TREENAMES*> todo;
    for (auto& c : node->children)
        todo.push_back(c.get());
    while (!todo.empty()) {
        TREENAMES* n = todo.back();
        todo.pop_back();
        if (n->checkState == 1)
            ++count;
        for (auto& c : n->children)
            todo.push_back(c.get());
    }
}

void CSWFResExport::HaveSelectedItem(TREENAMES* node, int& count)
{
    if (!node)
        return;
    for (auto& c : node->children) {
        if (c->checkState == 1) {
            ++count;
            return;
        }
        GetSelItemCount(c.get(), count);
    }
}

void CSWFResExport::ClearAnswers()
{
    // With apply-to-all the last answer carries to every later file; otherwise each file is asked
    // anew. Cancel is never cleared here.
    if (!m_bApplyToAll) {
        m_bOverwrite = false;
        m_bSkip = false;
    }
}

void CSWFResExport::Failed(const std::string& path, const std::string& why)
{
    // Recorded only; the run goes on.
    m_failed.push_back(path + ": " + why);
}

std::string CSWFResExport::FileFor(const std::string& folder, const std::string& name, const std::string& ext)
{
    // An empty answer means the path would leave m_root; callers treat it as "write nothing". With
    // the name "s1" already safe, "/out/shape/", "s1" and ".swf" give "/out/shape/s1.swf".
    const std::string path = folder + SafePathComponent(name) + ext;
    if (!IsPathUnder(m_root, path)) {
        Failed(path, "would leave the export folder");
        return {};
    }
    return path;
}

template <typename Write>
bool CSWFResExport::Protocol(const std::string& file, const std::string& shown, Write&& write)
{
    // A run that has written its budget stops; what it wrote stays.
    if (OutputBudget::Spent())
        return false;
    if (file.empty())
        return true;
    if (!PathFileExists(file)) {
        write();
        return true;
    }
    if (!m_bApplyToAll)
        GF_ContainFiles(shown, file);
    if (m_bOverwrite) {
        DeleteFile(file);
        write();
    }
    if (m_bSkip)
        return true;
    // With no flag set, the existing file stays and the export goes on.
    return !m_bCancel;
}

template <typename Write>
bool CSWFResExport::ProtocolCandidates(const std::vector<std::string>& files, const std::vector<std::string>& shown,
                                       Write&& write)
{
    if (OutputBudget::Spent())
        return false;
    for (size_t i = 0; i < files.size(); ++i) {
        if (!PathFileExists(files[i]))
            continue;
        if (!m_bApplyToAll)
            GF_ContainFiles(shown[i], files[i]);
        if (m_bOverwrite)
            DeleteFile(files[i]);
        if (m_bSkip)
            return true;
        if (m_bCancel)
            return false;
    }
    if (files.empty() || !PathFileExists(files.back()))
        write();
    return true;
}

std::string CSWFResExport::ExoprtTags(TREENAMES* node, const std::string& path, const std::string& folder)
{
    // The last three characters of path pick the format: "/out/s1.svg" gives format "svg" and stem
    // "/out/s1.".
    auto* tag = node ? static_cast<CSWFTag*>(node->Data()) : nullptr;
    if (!tag || path.size() < 3)
        return {};
    const std::string format = path.substr(path.size() - 3);
    const std::string stem = path.substr(0, path.size() - 3);
    CCocoaSWFParser* p = Parser();
    // swf and fla both write the same one-tag movie at path.
    if (format == "swf" || format == "fla") {
        if (!p->SaveSimpleMovie(path.c_str(), tag, g_unusedRect, true)) {
            Failed(path, "no movie could be written");
            return {};
        }
        return path;
    }
    if (format == "svg") {
        // The SVG comes from a movie written beside the target ("/out/s1.swf"); that movie is
        // deleted after the conversion, whether or not it worked.
        const std::string movie = stem + "swf";
        if (!p->SaveSimpleMovie(movie.c_str(), tag, g_unusedRect, true)) {
            Failed(path, "no movie could be written");
            return {};
        }
        CSWF2SVG svg;
        if (!svg.ConvertToSVG(movie, path))
            Failed(path, svg.Error());
        DeleteFile(movie);
        // Even a successful SVG answers "".
        return {};
    }
    if (format == "krs" && !folder.empty()) {
        std::string why;
        // A failure is recorded only for tags whose GetKroType() is 0.
        if (!CKRSFileFormat::ExportKRSV2(p, tag, folder, nullptr, nullptr, &why) && tag->GetKroType() == 0)
            Failed(path, why);
        return {};
    }
    // Any other format writes nothing.
    return {};
}

bool CSWFResExport::WriteText(TREENAMES* node, const std::string& path)
{
    auto* tag = static_cast<CSWFTag*>(node->Data());
    std::string text;
    // Takes the value of the last property named "Text String" or "Initial Text"; with neither, an
    // empty text is written.
    const auto& names = tag->PropertyNames();
    const auto& values = tag->PropertyValues();
    for (size_t i = 0; i < names.size() && i < values.size(); ++i)
        if (names[i] == "Text String" || names[i] == "Initial Text")
            text = values[i];
    if (!UA_WriteFile(path, text, true))
        Failed(path, "could not be written");
    // Answers true even when the write failed; the failure is only recorded.
    return true;
}

bool CSWFResExport::ExportSprite(TREENAMES* node, const std::string& folder, bool framesOfSprites)
{
    auto* sprite = static_cast<CSWFSpriteTag*>(node->Data());
    bool framesDone = false;
    CCocoaSWFParser* p = Parser();
    if (framesOfSprites && m_strSpriteExt != ".html" && sprite) {
        const std::string spriteFolder = FileFor(folder, node->name, "/");
        for (auto& child : node->children) {
            // Cleared before each child, so each frame file is asked about on its own unless
            // apply-to-all is set.
            ClearAnswers();
            // An empty spriteFolder means the sprite's name leaves the export root, so no frames
            // are written.
            if (child->checkState != 1 || spriteFolder.empty() || child->Kind() != kItemSpriteFrame)
                continue;
            // The sprite's folder is made only once a frame is about to be written.
            CheckPathAndCreate(spriteFolder);
            const std::string file = FileFor(spriteFolder, child->name, ".swf");
            auto* frame = static_cast<CSWFFrame*>(child->Data());
            if (!Protocol(file, SafePathComponent(child->name) + ".swf", [&] {
                    if (!p->SaveSpriteFrame(file.c_str(), sprite, frame, g_unusedRect, true))
                        Failed(file, "no movie could be written");
                }))
                return false;
            framesDone = true;
        }
    }
    ClearAnswers();
    if (!framesDone && node->checkState == 0)
        return true;
    const std::string file = FileFor(folder, node->name, m_strSpriteExt);
    return Protocol(file, SafePathComponent(node->name) + m_strSpriteExt, [&] {
        if (m_strSpriteExt == ".html") {
            // The page writer's console lines are not the command's output.
            std::ostringstream console;
            Html5Result result;
            auto* tag = static_cast<CSWFTag*>(node->Data());
            if (!tag || !CExportHtml5::ExportTag(p, tag, file, console, &result))
                Failed(file, result.error.empty() ? "no HTML5 page could be written" : result.error);
            return;
        }
        // Other extensions go through ExoprtTags by their last three letters; the empty folder
        // rules out krs.
        ExoprtTags(node, file, {});
    });
}

bool CSWFResExport::ExportGroup(int group, const std::string& folder, bool framesOfSprites)
{
    TREENAMES* g = m_pGroup[group];
    CCocoaSWFParser* p = Parser();
    for (auto& childPtr : g->children) {
        TREENAMES* node = childPtr.get();
        ClearAnswers();
        if (group == kGroupSprite) {
            if (!ExportSprite(node, folder, framesOfSprites))
                return false;
            continue;
        }
        if (node->checkState != 1)
            continue;
        auto* tag = static_cast<CSWFTag*>(node->Data());
        const std::string safe = SafePathComponent(node->name);
        bool go = true;
        switch (group) {
        case kGroupShape: {
            const std::string f = FileFor(folder, node->name, m_strShapeExt);
            go = Protocol(f, safe + m_strShapeExt, [&] { ExoprtTags(node, f, folder); });
            break;
        }
        case kGroupMorphShape:
        case kGroupFont:
        case kGroupButton: {
            // Fonts use the chosen font extension; morph shapes and buttons are always movies.
            const std::string ext = group == kGroupFont ? m_strFontExt : std::string(".swf");
            const std::string f = FileFor(folder, node->name, ext);
            go = Protocol(f, safe + ext, [&] { ExoprtTags(node, f, {}); });
            break;
        }
        case kGroupImage:
        case kGroupSound:
        case kGroupVideo: {
            const int type = group == kGroupImage   ? m_resProcessType.typeImage
                             : group == kGroupSound ? m_resProcessType.typeSound
                                                    : m_resProcessType.typeVideo;
            // Types 0 and -1 let the parser's own writer pick the file; any other type writes a
            // .swf movie of the tag.
            if (type == 0 || type == -1) {
                // The writers may also pick ".gif" (images) or ".wav"/".mp3" (sounds).
                static const std::vector<std::string> kImage{".jpg", ".bmp", ".png", ".gif"};
                static const std::vector<std::string> kSound{".mp3", ".wav"};
                static const std::vector<std::string> kVideo{".flv"};
                const auto& exts = group == kGroupImage ? kImage : group == kGroupSound ? kSound : kVideo;
                std::vector<std::string> files, shown;
                for (const auto& e : exts) {
                    files.push_back(FileFor(folder, node->name, e));
                    shown.push_back(safe + e);
                    // Stops at the first path FileFor refuses; the check below then skips the item
                    // with nothing written.
                    if (files.back().empty())
                        break;
                }
                if (files.back().empty())
                    break;
                go = ProtocolCandidates(files, shown, [&] {
                    // The writer is given the folder and the name, not a path, and names the file
                    // itself; a failure is recorded against the first candidate.
                    const bool ok = group == kGroupImage   ? p->ExportImage(folder.c_str(), tag, &node->name)
                                    : group == kGroupSound ? p->ExportSound(folder.c_str(), tag, &node->name)
                                                           : p->ExportVideo(folder.c_str(), tag);
                    if (!ok)
                        Failed(files.front(), "no file could be written");
                });
            } else {
                const std::string f = FileFor(folder, node->name, ".swf");
                // The name shown in the question is the tag's own name, while the file takes the
                // tree name.
                go = Protocol(f, (tag ? tag->GetName(false, false) : safe) + ".swf", [&] { ExoprtTags(node, f, {}); });
            }
            break;
        }
        case kGroupText: {
            // 0 or -1 write the text property as .txt; 1 writes a movie of the tag and, when the
            // text extension is ".svg", converts it. Other values write nothing.
            if (m_resProcessType.typeText == 0 || m_resProcessType.typeText == -1) {
                const std::string f = FileFor(folder, node->name, ".txt");
                go = Protocol(f, safe + ".txt", [&] { WriteText(node, f); });
            } else if (m_resProcessType.typeText == 1 && tag) {
                const std::string shortName = tag->GetName(false, false);
                const std::string f = FileFor(folder, shortName, m_strTextExt);
                go = Protocol(f, SafePathComponent(shortName) + m_strTextExt, [&] {
                    // With the text extension ".swf", movie and f are the same file.
                    const std::string movie = FileFor(folder, shortName, ".swf");
                    if (movie.empty() || !p->SaveSimpleMovie(movie.c_str(), tag, g_unusedRect, true)) {
                        Failed(f, "no movie could be written");
                        return;
                    }
                    if (m_strTextExt == ".svg") {
                        CSWF2SVG svg;
                        if (!svg.ConvertToSVG(movie, f))
                            Failed(f, svg.Error());
                    }
                });
            }
            break;
        }
        case kGroupFrame: {
            const std::string f = FileFor(folder, node->name, ".swf");
            auto* frame = static_cast<CSWFFrame*>(node->Data());
            go = Protocol(f, safe + ".swf", [&] {
                if (!frame || !p->SaveSimpleFrame(f.c_str(), frame, g_unusedRect, true))
                    Failed(f, "no movie could be written");
            });
            break;
        }
        case kGroupMisc: {
            const std::string f = FileFor(folder, node->name, ".swf");
            auto* tag = static_cast<CSWFTag*>(node->Data());
            if (!f.empty()) {
                // Misc tags skip Protocol: an existing file is deleted without asking, and the
                // item never stops the run.
                DeleteIfExist(f);
                // Most such tags make no movie of their own: the movie holds
                // a copy of the record, as the batch conversion writes it.
                if (tag && !p->SaveSimpleMovie(f.c_str(), tag, g_unusedRect, true) &&
                    !p->SaveTagRecordMovie(f.c_str(), tag))
                    Failed(f, "no movie could be written");
            }
            break;
        }
        default:
            break;
        }
        if (!go)
            return false;
    }
    return true;
}

// The folder of each group's files, in the order the groups are written; the
// Action group writes its own folders.
constexpr struct {
    int group;
    // Sub-folder under the export root, ending in "/"; null only for the Action group.
    const char* folder;
} kGroupFolders[] = {
    {kGroupShape, "shape/"}, {kGroupMorphShape, "morph shape/"}, {kGroupImage, "image/"},
    {kGroupSound, "sound/"}, {kGroupVideo, "video/"},            {kGroupFont, "font/"},
    {kGroupText, "text/"},   {kGroupSprite, "sprite/"},          {kGroupButton, "button/"},
    {kGroupFrame, "frame/"}, {kGroupAction, nullptr},            {kGroupMisc, "misc tags/"},
};

std::string CSWFResExport::BeginExport(std::string folder)
{
    // Refreshes the cached tree pointers first, since the groups below are read from them.
    GetResTree();
    // Adds a trailing slash when missing: "/tmp/out" becomes "/tmp/out/". Every path is then
    // checked against this root.
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    m_root = folder;
    // Script names start over each run, so numbering begins at "#2" again.
    m_scriptFiles.clear();
    // Colouring is off only for action type 0; ExportActions later sets its own scope for the
    // scripts.
    CHTMLTag::Instance()->SetUseHTML(m_resProcessType.typeAction == 0 ? 0 : 1);
    return folder;
}

bool CSWFResExport::ExoprtSelResource(std::string folder, bool framesOfSprites, bool applyToAll)
{
    // Held for the whole run.
    kroConversionGuard hold;
    m_failed.clear();
    m_bApplyToAll = applyToAll;
    m_bCancel = false;
    folder = BeginExport(folder);
    for (const auto& g : kGroupFolders) {
        TREENAMES* node = m_pGroup[g.group];
        int count = 0;
        // A group is skipped, and its folder never made, when nothing below it is checked or the
        // group is missing.
        HaveSelectedItem(node, count);
        if (!node || count == 0)
            continue;
        if (!g.folder) {
            ExportActions(folder);
            continue;
        }
        const std::string groupFolder = folder + g.folder;
        if (!CheckPathAndCreate(groupFolder)) {
            // A group whose folder cannot be made is recorded and skipped; the other groups still
            // run.
            Failed(groupFolder, "the folder could not be created");
            continue;
        }
        // Only a stop from the group ends the run; ExportActions cannot end it.
        if (!ExportGroup(g.group, groupFolder, framesOfSprites))
            return false;
    }
    return true;
}

bool CSWFResExport::ExportClcResource(std::string folder, const std::string& groupName)
{
    kroConversionGuard hold;
    folder = BeginExport(folder);
    CCocoaSWFParser* p = Parser();
    for (const auto& g : kGroupFolders) {
        // Frames, scripts and other tags have no group preview.
        if (!g.folder || g.group == kGroupFrame || g.group == kGroupMisc)
            continue;
        TREENAMES* node = m_pGroup[g.group];
        if (!node || groupName != CCocoaSWFParser::GroupName(g.group))
            continue;
        const std::string sub = folder + g.folder;
        CheckPathAndCreate(sub);
        for (auto& child : node->children) {
            auto* tag = static_cast<CSWFTag*>(child->Data());
            if (!tag)
                continue;
            if (g.group == kGroupSound) {
                p->ExportSound(sub.c_str(), tag, &child->name);
                continue;
            }
            const std::string f = FileFor(sub, child->name, ".swf");
            if (f.empty())
                continue;
            DeleteIfExist(f);
            ExoprtTags(child.get(), f, {});
        }
        break;
    }
    return true;
}

std::string CSWFResExport::ExportFrame(TREENAMES* node, const std::string& path)
{
    // Replaces any file at path first. A main-timeline frame and a sprite frame, whose parent's
    // data is the sprite, each write one movie. Any other kind, or a failure, answers "".
    if (!node || path.empty())
        return {};
    DeleteIfExist(path);
    auto* frame = static_cast<CSWFFrame*>(node->Data());
    if (node->Kind() == kItemFrame && frame)
        return Parser()->SaveSimpleFrame(path.c_str(), frame, g_unusedRect, true) ? path : std::string();
    if (node->Kind() == kItemSpriteFrame && frame && node->parent) {
        auto* sprite = static_cast<CSWFSpriteTag*>(node->parent->Data());
        return sprite && Parser()->SaveSpriteFrame(path.c_str(), sprite, frame, g_unusedRect, true) ? path
                                                                                                  : std::string();
    }
    return {};
}

// ---- Scripts

bool CSWFResExport::SaveActionScript(const std::string& path, const std::string& text)
{
    // Two scripts of one name (a class a movie defines twice, say) each keep
    // their file: the later ones are numbered as the resource tree numbers them.
    const size_t slash = path.rfind('/');
    const size_t dot = path.rfind('.');
    // The number goes before the extension, that is, the last dot after the last slash.
    // "/out/action/Main.as" taken becomes "Main#2.as", then "Main#3.as"; "/out/a.b/Main" becomes
    // "/out/a.b/Main#2".
    const size_t cut = dot != std::string::npos && (slash == std::string::npos || dot > slash) ? dot : path.size();
    std::string file = path;
    // A name is recorded even when its write then fails, so a later script of that name still gets
    // a number.
    for (int n = 2; !m_scriptFiles.insert(file).second; ++n)
        file = path.substr(0, cut) + "#" + std::to_string(n) + path.substr(cut);
    if (UA_WriteFile(file, text, true))
        return true;
    Failed(file, "could not be written");
    return false;
}

bool CSWFResExport::SaveBinaryActionScript(const std::string& path, CSWFActionSegment* block)
{
    if (!block)
        return false;
    unsigned char* bytes = nullptr;
    unsigned long length = 0;
    // The buffer GetBinData hands back is released here with delete[]; the answer is true only
    // when there were bytes and they were written.
    block->GetBinData(&bytes, &length);
    const bool ok = bytes && UA_WriteFile(path, bytes, length) != 0;
    delete[] bytes;
    return ok;
}

bool CSWFResExport::RevisePathForAS3(std::string& path)
{
    // The class name (after the folder) is split at "." and "::" into
    // package pieces; the last "." before the extension stays.
    const size_t slash = path.rfind('/');
    const size_t dot = path.rfind('.');
    // Without a slash and a dot after it, the path is left as it is and false is answered.
    if (slash == std::string::npos || dot == std::string::npos || dot < slash)
        return false;
    const std::string base = path.substr(0, slash + 1);
    const std::string name = path.substr(slash + 1, dot - slash - 1);
    const std::string ext = path.substr(dot);
    std::vector<std::string> pieces;
    std::string cur;
    for (size_t i = 0; i < name.size(); ++i) {
        if (name[i] == '.' || name[i] == ':') {
            // "::" counts as one separator and a single ":" also splits, so
            // "/out/action/com.foo::Bar.as" becomes "/out/action/com/foo/Bar.as".
            if (name[i] == ':' && i + 1 < name.size() && name[i + 1] == ':')
                ++i;
            pieces.push_back(cur);
            cur.clear();
            continue;
        }
        cur += name[i];
    }
    pieces.push_back(cur);
    std::string out = base;
    for (size_t i = 0; i < pieces.size(); ++i) {
        // An empty piece, from "a..b" or a leading dot, refuses the path, as do "." and "..".
        if (pieces[i].empty() || pieces[i] == "." || pieces[i] == "..")
            return false;
        out += SafePathComponent(pieces[i]);
        out += i + 1 < pieces.size() ? "/" : ext;
    }
    if (!IsPathUnder(m_root, out))
        return false;
    // CheckPathAndCreate is given the new path before it replaces the old one; on any refusal
    // above, path stays unchanged.
    CheckPathAndCreate(out);
    path = out;
    return true;
}

std::string CSWFResExport::ScriptText(TREENAMES* node)
{
    // A lazy instance makes no temporary files. It is pointed at this export's parser and copies
    // its code style; m_nBrace and m_nIndent feed m_nBraces and m_nIdent.
    CSWFDataProcess process(false);
    process.m_pMovie = Parser();
    process.m_nCodeType = m_nCodeType;
    process.m_bGenComment = m_bGenComment;
    process.m_nBraces = m_nBrace;
    process.m_nIdent = m_nIndent;
    return process.ProcessActionItem(node);
}

void CSWFResExport::ExportActionAS3_Recursion(TREENAMES* node, const std::string& folder)
{
    if (!node)
        return;
    for (auto& childPtr : node->children) {
        TREENAMES* c = childPtr.get();
        // folder comes without a trailing slash ("…/action"), so one is added here.
        const std::string path = folder + "/";
        if (c->checkState == 0)
            continue;
        const int kind = c->Kind();
        if (kind == kItemFolder && !c->children.empty()) {
            // Package folders follow the tree to any depth; each piece made safe.
            const std::string next = path + SafePathComponent(c->name);
            // A folder whose name is empty, "." or "..", or that leaves the root, is skipped with
            // its whole subtree.
            if (c->name.empty() || c->name == "." || c->name == ".." || !IsPathUnder(m_root, next + "/"))
                continue;
            ExportActionAS3_Recursion(c, next);
        } else if (kind == kItemClass) {
            std::string file = path + c->name + (m_resProcessType.typeAction == 1 ? ".html" : ".as");
            if (!RevisePathForAS3(file)) {
                Failed(path + SafePathComponent(c->name), "the class name makes no safe path");
                continue;
            }
            SaveActionScript(file, ScriptText(c));
        } else if (kind == kItemFlexApp || kind == kItemFlexComponent) {
            // The node shows "*" before the class name; the file is named by the class.
            const std::string name = c->name.size() > 1 && c->name[0] == '*' ? c->name.substr(1) : c->name;
            std::string file = path + name + ".mxml";
            auto* cls = static_cast<AS3Class*>(c->Data());
            std::string text;
            bool ok;
            {
                // MXML is plain text; the colouring of the following files stays as chosen.
                CHTMLScope plain(false);
                ok = cls && CExportFlex::Instance()->PreviewMXML(CParseFlex::Instance(), cls, text);
            }
            // No class, or a failed preview, skips the item without recording a failure.
            if (!ok)
                continue;
            if (!RevisePathForAS3(file)) {
                Failed(path + SafePathComponent(c->name), "the class name makes no safe path");
                continue;
            }
            SaveActionScript(file, text);
        }
    }
}

void CSWFResExport::ExportActions(const std::string& folder)
{
    const std::string ext = m_resProcessType.typeAction == 1 ? ".html" : ".as";
    // The file type decides the colouring: ".as" plain, ".html" coloured.
    CHTMLScope colours(ext == ".html");
    TREENAMES* group = m_pGroup[kGroupAction];
    if (Parser()->IsAS3Parser()) {
        ExportActionAS3_Recursion(group, folder + "action");
        return;
    }
    const std::string action = folder + "action/";
    CheckPathAndCreate(action);
    const int t = m_resProcessType.typeAction;
    for (auto& n1Ptr : group->children) {
        TREENAMES* n1 = n1Ptr.get();
        // An action type outside -1..1 writes no top-level files, but the deeper levels below are
        // still written.
        if (n1->checkState == 1 && t >= -1 && t <= 1) {
            const std::string f = FileFor(action, n1->name, ext);
            if (!f.empty())
                SaveActionScript(f, ScriptText(n1));
        }
        int count = 0;
        GetSelItemCount(n1, count);
        if (count == 0)
            continue;
        const std::string sub = FileFor(action, n1->name, "/");
        if (sub.empty())
            continue;
        CheckPathAndCreate(sub);
        for (auto& n2Ptr : n1->children) {
            TREENAMES* n2 = n2Ptr.get();
            if (n2->checkState == 1) {
                const std::string f = FileFor(sub, n2->name, ext);
                if (!f.empty())
                    SaveActionScript(f, ScriptText(n2));
            }
            // Children of "MainMovie" have no third level written.
            if (n1->name == "MainMovie")
                continue;
            int below = 0;
            GetSelItemCount(n2, below);
            if (below == 0)
                continue;
            const std::string sub2 = FileFor(sub, n2->name, "/");
            if (sub2.empty())
                continue;
            for (auto& n3Ptr : n2->children) {
                if (n3Ptr->checkState != 1)
                    continue;
                // sub2 is made only when a checked third-level item is about to be written.
                CheckPathAndCreate(sub2);
                const std::string f = FileFor(sub2, n3Ptr->name, ext);
                if (!f.empty())
                    SaveActionScript(f, ScriptText(n3Ptr.get()));
            }
        }
    }
}

std::string CSWFResExport::ExportAction(TREENAMES* node, const std::string&)
{
    // The export's own text of one script item is the one the code view shows.
    return node ? ScriptText(node) : std::string();
}
