/*
 * Builds the browsable resource tree of a parsed movie. Open clears earlier tree state and runs
 * the inherited structure parse. GetTagsNames then makes one group node per kGroups row and files
 * each main-timeline tag under the group GroupOfKroType picks. It adds frame items and hands the
 * Action group to ParseAction12 or ParseAction3, chosen by script type. Last, it drops empty
 * groups and appends a child count to the rest. m_pGroups holds raw pointers into the tree that
 * m_pRoot owns, so it is refilled whenever the root is rebuilt and nulled for every pruned group.
 * OpenMovie runs the full sequence for a parser the caller owns.
 */
#include "Vexorin/CocoaSWFParser.h"

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <streambuf>
#include <vector>

#include "KMCommon/common/AppHooks.h"
#include "SWFBase/ASDecompile/AS3abcCodeSegment.h"
#include "SWFBase/ASDecompile/SWFActionSegment.h"
#include "SWFBase/SWFParse/SWFTag.h"
#include "Vexorin/ExportSingletons.h"
#include "Vexorin/ScriptItems.h"
#include "SWFBase/SWFSDK/SWFTagCodes.h"

// Each thread has its own pointer, null at first; Instance creates the parser lazily and
// ReleaseInstance deletes it and resets the pointer.
thread_local CCocoaSWFParser* CCocoaSWFParser::_staticCCocoaSWFParser = nullptr;

namespace {

// One row per ResourceGroup: key is passed to my_GetLocalString for the displayed group name, name
// is stored as the node's groupName, and nodeType is given to the group's tag items.
struct GroupInfo {
    const char* key;
    const char* name;
    int nodeType;
};

// Indexed by ResourceGroup, so row order must match the enum. The Action row's nodeType of 0 never
// reaches an item, because GroupOfKroType never returns kGroupAction and ParseAction sets its own
// node types.
const GroupInfo kGroups[kGroupCount] = {
    {"ResTree : Shape", "Shape", kNodeShape},
    {"ResTree : MShape", "Morph Shape", kNodeMorphShape},
    {"ResTree : Image", "Image", kNodeImage},
    {"ResTree : Sound", "Sound", kNodeSound},
    {"ResTree : Video", "Video", kNodeVideo},
    {"ResTree : Font", "Font", kNodeFont},
    {"ResTree : Text", "Text", kNodeText},
    {"ResTree : Sprite", "Sprite", kNodeSprite},
    {"ResTree : Button", "Button", kNodeButton},
    {"ResTree : Frame", "Frame", kNodeFrame},
    {"ResTree : Action", "Action", 0},
    {"ResTree :  Mics Tags", "Misc Tags", kNodeMisc},
};

// The group of a main-timeline tag by its kind, or -1 for tags without an item.
int GroupOfKroType(int kroType)
{
    // Stream sound and video stream heads share the Sound and Video groups with their definitions;
    // any kind not named here, including unknown ones, goes to Misc Tags.
    switch (kroType) {
    case kKindShape: return kGroupShape;
    case kKindMorphShape: return kGroupMorphShape;
    case kKindImage: return kGroupImage;
    case kKindSound: case kKindStreamSound: return kGroupSound;
    case kKindVideo: case kKindVideoStream: return kGroupVideo;
    case kKindFont: return kGroupFont;
    case kKindText: return kGroupText;
    case kKindSprite: return kGroupSprite;
    case kKindButton: return kGroupButton;
    case kKindJPEGTables: case kKindStreamSoundBlock: case kKindButtonSound:
    case kKindCSMTextSettings: case kKindVideoFrame: return -1;
    default: return kGroupMisc;
    }
}

std::string FrameName(unsigned long index)
{
    // Frame indices are zero-based and names are one-based, so index 0 becomes "frame 1".
    return "frame " + std::to_string(index + 1);
}

// A stream buffer that drops every character; overflow returns c rather than EOF, so writes report
// success and the stream never enters a failed state.
class NullBuffer : public std::streambuf {
protected:
    int overflow(int c) override { return c; }
};

// Segment kinds.
constexpr int kSegClipEvent = 3;
// Values compared against CSWFActionSegment::m_blockType.
constexpr int kSegInitAction = 4;

}  // namespace

bool ShownWithFrame(const CSWFActionSegment* seg, const CSWFFrame* frame)
{
    if (!seg || !frame)
        return false;
    // A clip event with a negative frame index matches no frame; the sign check comes before the
    // cast, so -1 cannot wrap to a large unsigned index.
    if (seg->m_blockType == kSegClipEvent)
        return seg->m_frameIndex >= 0 &&
               static_cast<unsigned long>(seg->m_frameIndex) == frame->m_nFrameIndex;
    // Init actions go with frame 0 only; every other block kind is shown through the frame's own
    // action list instead.
    return seg->m_blockType == kSegInitAction && frame->m_nFrameIndex == 0;
}

std::ostream& DeveloperLog()
{
    static NullBuffer nothing;
    static std::ostream silent(&nothing);
    // The statics are set up on the first call only, so the environment variable is read once and
    // setting it later has no effect.
    static const bool on = std::getenv("VEXORIN_DEBUG") != nullptr;
    return on ? std::clog : silent;
}

const char* CCocoaSWFParser::GroupName(int group)
{
    // Out-of-range indices, including the -1 from GroupOfKroType, give an empty string instead of
    // reading past kGroups.
    return group >= 0 && group < kGroupCount ? kGroups[group].name : "";
}

const char* CCocoaSWFParser::GroupKey(int group)
{
    return group >= 0 && group < kGroupCount ? kGroups[group].key : "";
}

CCocoaSWFParser* CCocoaSWFParser::Instance()
{
    // Nothing deletes this parser unless ReleaseInstance is called on the same thread.
    if (!_staticCCocoaSWFParser)
        _staticCCocoaSWFParser = new CCocoaSWFParser();
    return _staticCCocoaSWFParser;
}

void CCocoaSWFParser::ReleaseInstance()
{
    // Deleting null does nothing, so repeated calls are harmless.
    delete _staticCCocoaSWFParser;
    _staticCCocoaSWFParser = nullptr;
}

CCocoaSWFParser::CCocoaSWFParser() = default;

CCocoaSWFParser::~CCocoaSWFParser()
{
    // The tree points into the tags: it goes first.
    m_pRoot.reset();
}

void CCocoaSWFParser::FillInformation(const char* name, tagMovieInformation& info) const
{
    // Copies the header fields read by the parse; the frame rate is truncated toward zero, so 12.5
    // becomes 12, and the file length is narrowed to int.
    info.m_iWidth = m_nFrameWidth;
    info.m_iHeight = m_nFrameHeight;
    info.m_iFrameCount = m_nFrameCount;
    info.m_iFrameRate = static_cast<int>(m_fFrameRate);
    info.m_iFilesize = static_cast<int>(m_nFileLength);
    info.m_iSWFversion = m_nSWFVersion;
    info.m_color = m_nBackColor;
    info.m_szFileName = name ? name : "";
}

bool CCocoaSWFParser::Open(const char* path, const char* name, tagMovieInformation& info,
                           bool headerOnly)
{
    // A tree of an earlier parse points into tags that are about to go.
    m_pRoot.reset();
    // The group pointers pointed into the tree just released; nulling them keeps stale pointers
    // from surviving a failed parse.
    m_pGroups.fill(nullptr);
    m_unreadableBlocks.clear();
    // The path is kept so that ParseIfParseFast can parse the same file again later.
    m_strPath = path ? path : "";
    m_strFileName = name ? name : "";
    m_bParsedFast = headerOnly;
    m_strLastError.clear();
    // info is written only after success, so on failure the caller's struct is left exactly as
    // passed in.
    if (!ParseFileStructure(m_strPath.c_str(), headerOnly)) {
        // Copied from the inherited parser so that LastError still reports the reason after later
        // calls.
        m_strLastError = GetLastError();
        return false;
    }
    FillInformation(name, info);
    return true;
}

bool CCocoaSWFParser::ParseFile(const char* path, const char* name, tagMovieInformation& info)
{
    if (!Open(path, name, info, false))
        return false;
    // Only the full parse builds the tree; the number logged is the count of non-empty groups.
    DeveloperLog() << GetTagsNames() << " tags\n";
    return true;
}

bool CCocoaSWFParser::ParseFileFast(const char* path, const char* name, tagMovieInformation& info)
{
    // No tree is built here, so m_pRoot stays null after Open has reset it.
    return Open(path, name, info, true);
}

bool CCocoaSWFParser::ParseIfParseFast()
{
    // Nothing to do when the last parse was already full.
    if (!m_bParsedFast)
        return true;
    // On failure m_bParsedFast stays true, so a later call tries again; no tree is built either
    // way.
    if (!ParseFileStructure(m_strPath.c_str(), false))
        return false;
    m_bParsedFast = false;
    return true;
}

bool CCocoaSWFParser::IsAS3Parser() const
{
    // Script type 2 selects the ActionScript 3 tree build; any other value uses the AS1/2 build.
    return m_nScriptType == 2;
}

CSWFTag* CCocoaSWFParser::FindTagByType(CSWFParse* movie, int kroType)
{
    // A null movie or a missing root tag gives null; otherwise the first direct child of that kind
    // in file order is returned, and sprite contents are not searched.
    if (!movie || !movie->m_pRootTag)
        return nullptr;
    for (CSWFTag* tag : movie->m_pRootTag->m_childList)
        if (tag && tag->GetKroType() == kroType)
            return tag;
    return nullptr;
}

int CCocoaSWFParser::GetTagsNames()
{
    // Replacing the root destroys every earlier node, which is why all m_pGroups slots are
    // reassigned in the loop below.
    m_pRoot = std::make_unique<TREENAMES>(m_strFileName.c_str(), nullptr, nullptr);
    m_pRoot->nodeType = kNodeRoot;
    for (int g = 0; g < kGroupCount; ++g) {
        // The displayed name comes from the localized key, while groupName keeps the fixed name
        // that code compares against.
        auto group = std::make_unique<TREENAMES>(my_GetLocalString(kGroups[g].key), m_pRoot.get(),
                                                 nullptr);
        group->groupName = kGroups[g].name;
        group->nodeType = kNodeGroup;
        // AddChild hands back the stored node, so this raw pointer stays valid for as long as the
        // root owns it.
        m_pGroups[g] = m_pRoot->AddChild(std::move(group));
    }

    CSWFTag* rootTag = m_pRootTag;
    // Last property values already listed from export or import tags.
    std::vector<std::string> seenAssets;
    if (rootTag) {
        for (CSWFTag* tag : rootTag->m_childList) {
            if (!tag)
                continue;
            int kro = tag->GetKroType();
            int g = GroupOfKroType(kro);
            if (g < 0)
                continue;
            if ((kro == kKindStreamSound || kro == kKindVideoStream) && tag->m_childList.empty())
                continue;  // stream heads without blocks or frames
            if (kro == kKindFont && tag->Code() == kTagDefineFontInfo)
                continue;  // DefineFontInfo belongs to its font
            const unsigned short code = tag->Code();
            // A later export or import tag whose last property value repeats an earlier one is
            // skipped; two export tags both ending in "hero" give one Misc item.
            if (g == kGroupMisc && (code == kTagExportAssets || code == kTagImportAssets) &&
                !tag->PropertyValues().empty()) {
                const std::string& last = tag->PropertyValues().back();
                if (std::find(seenAssets.begin(), seenAssets.end(), last) != seenAssets.end())
                    continue;
                seenAssets.push_back(last);
            }
            // The item's data is the tag itself, which views read back through Data().
            treeITEMDATA payload{kItemTag, tag};
            auto item = std::make_unique<TREENAMES>(tag->GetName(true, true).c_str(),
                                                    m_pGroups[g], &payload);
            item->nodeType = kGroups[g].nodeType;
            // A sprite item gets one child per frame of its own timeline, in frame-list order,
            // each carrying its frame.
            if (kro == kKindSprite) {
                auto* sprite = dynamic_cast<CSWFSpriteTag*>(tag);
                if (sprite)
                    for (CSWFFrame* frame : sprite->m_frameList)
                        if (frame)
                            item->MakeChild(FrameName(frame->m_nFrameIndex), kItemSpriteFrame,
                                            frame, kNodeFrame);
            }
            m_pGroups[g]->AddChild(std::move(item));
        }
        // The root tag is the main timeline's sprite; its frames fill the Frame group, which
        // GroupOfKroType never returns.
        if (auto* mainSprite = dynamic_cast<CSWFSpriteTag*>(rootTag))
            for (CSWFFrame* frame : mainSprite->m_frameList)
                if (frame)
                    m_pGroups[kGroupFrame]->MakeChild(FrameName(frame->m_nFrameIndex),
                                                      kItemFrame, frame, kNodeFrame);
    }

    // Runs after all tag items exist, so ParseAction12's button check sees a filled Button group,
    // and before pruning, so an empty Action group is dropped too.
    ParseAction();

    int count = 0;
    for (int g = 0; g < kGroupCount; ++g) {
        TREENAMES* group = m_pGroups[g];
        // An empty group is detached from the root and its slot nulled; callers test m_pGroups[g]
        // for null to learn whether a group survived.
        if (group->children.empty()) {
            m_pGroups[g] = nullptr;
            m_pRoot->TakeChild(group);
            continue;
        }
        // GCC 12 false positive (-Wrestrict) inside std::string: a literal put before a temporary string.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
        group->name += "(" + std::to_string(group->children.size()) + ")";
#pragma GCC diagnostic pop
        DeveloperLog() << group->name << '\n';
        ++count;
    }
    // The count is the number of groups kept.
    return count;
}

void CCocoaSWFParser::ParseAction()
{
    if (IsAS3Parser())
        ParseAction3();
    else
        ParseAction12();
}

// The frames of one timeline that hold code, as children of `parent`. Clip
// events and init actions kept by the timeline are shown with the frame they
// belong to.
void CCocoaSWFParser::AddScriptFrames(CSWFSpriteTag* sprite, TREENAMES* parent)
{
    for (CSWFFrame* frame : sprite->m_frameList) {
        if (!frame)
            continue;
        std::vector<CSWFActionSegment*> borrowed;
        // Matches are inserted at the front, so borrowed segments end up in the reverse of their
        // order in the timeline's list.
        for (CSWFActionSegment* seg : sprite->m_actionList) {
            if (ShownWithFrame(seg, frame))
                borrowed.insert(borrowed.begin(), seg);
        }
        // A frame is listed only when it has actions of its own or borrows a segment.
        if (borrowed.empty() && !frame->m_bHasAction)
            continue;
        TREENAMES* frameNode =
            parent->MakeChild(FrameName(frame->m_nFrameIndex), kItemScriptFrame, frame,
                              kNodeScriptFrame);
        // The borrowed segments are named ahead of the frame's own ones; the
        // frame's list itself is left as the reader made it.
        std::vector<CSWFActionSegment*> all = borrowed;
        all.insert(all.end(), frame->m_actions.begin(), frame->m_actions.end());
        // With one segment the frame node stands for it and gets no children; one DoAction in
        // frame 1 yields just "frame 1".
        if (all.size() < 2)
            continue;
        // Numbering runs across borrowed and own segments, so a clip event numbered 1 is followed
        // by "action segment 2".
        int counter = 0;
        for (CSWFActionSegment* seg : all) {
            ++counter;
            std::string name;
            // A null segment gets kind 0 and the plain name, so only non-null segments reach the
            // branches that read its fields.
            int kind = seg ? seg->m_blockType : 0;
            if (kind == kSegClipEvent)
                name = "clip action segment " + std::to_string(counter) + "(sprite" +
                       std::to_string(static_cast<uint16_t>(seg->m_spriteId)) + ")";
            else if (kind == kSegInitAction)
                name = "init action segment " + std::to_string(counter);
            else
                name = "action segment " + std::to_string(counter);
            frameNode->MakeChild(name, kItemSegment, seg, kNodeSegment);
        }
    }
}

void CCocoaSWFParser::ParseAction12()
{
    // Items come in order: a MainMovie item if the root timeline has code, then each sprite with
    // code, then each button with code, all in the root's child order.
    TREENAMES* group = m_pGroups[kGroupAction];
    auto* root = dynamic_cast<CSWFSpriteTag*>(m_pRootTag);
    // Nothing is added when the group is missing or the root tag is not a sprite.
    if (!group || !root)
        return;
    if (root->HasAction()) {
        TREENAMES* main = group->MakeChild("MainMovie", kItemMainMovie, root, kNodeScript);
        AddScriptFrames(root, main);
    }
    for (CSWFTag* tag : root->m_childList) {
        if (!tag || tag->GetKroType() != kKindSprite)
            continue;
        auto* sprite = dynamic_cast<CSWFSpriteTag*>(tag);
        if (!sprite || !sprite->HasAction())
            continue;
        TREENAMES* node = group->MakeChild(tag->GetName(true, true), kItemScriptSprite, sprite,
                                           kNodeScriptSprite);
        AddScriptFrames(sprite, node);
    }
    TREENAMES* buttons = m_pGroups[kGroupButton];
    // The button scan is skipped when no button items were listed.
    if (!buttons || buttons->children.empty())
        return;
    for (CSWFTag* tag : root->m_childList) {
        if (!tag || tag->GetKroType() != kKindButton)
            continue;
        // Buttons are read through the sprite tag type; a button tag that is not one is skipped.
        auto* button = dynamic_cast<CSWFSpriteTag*>(tag);
        if (!button || !button->HasAction())
            continue;
        TREENAMES* node = group->MakeChild(tag->GetName(true, true), kItemScriptSprite, button,
                                           kNodeScriptSprite);
        // As with frames, a button with a single segment gets no segment children.
        if (button->m_actionList.size() < 2)
            continue;
        int counter = 0;
        for (CSWFActionSegment* seg : button->m_actionList)
            node->MakeChild("action segment " + std::to_string(++counter), kItemSegment, seg,
                            kNodeSegment);
    }
}

void CCocoaSWFParser::ParseAction3()
{
    TREENAMES* group = m_pGroups[kGroupAction];
    if (!group)
        return;
    // Script numbers run across all blocks, so the first script of a second block continues the
    // count.
    size_t scriptNumber = 0;
    for (AS3abcCodeSegment* block : m_abcSegments) {
        if (!block)
            continue;
        block->ParseStructure(false);
        // A truncated block is still listed; its reason, or a default text when it gives none, is
        // appended to m_unreadableBlocks.
        if (block->IsTruncated())
            m_unreadableBlocks.push_back(block->TruncationReason().empty()
                                             ? "its bytes end early"
                                             : block->TruncationReason());
        // A file-private class is listed in the package of the script that
        // declares it; a script with code outside its classes gets an item.
        std::vector<std::string> packageOfClass(block->GetClasses().size());
        for (AS3ScriptInfo& script : block->GetScripts()) {
            const std::string package = script.PackageName();
            // A class trait records its script's package by class index; out-of-range indices are
            // ignored, and a class that no trait names keeps an empty package.
            for (const AS3Trait& t : script.m_traits)
                if (t.IsClass() && t.m_classIndex < packageOfClass.size())
                    packageOfClass[t.m_classIndex] = package;
            const std::string name = "script " + std::to_string(scriptNumber++);
            // The name is package-qualified when the package is non-empty, for example "pkg.script
            // 0".
            if (script.HasOwnCode())
                group->MakeChild(package.empty() ? name : package + "." + name, kItemScript,
                                 &script, kNodeScript);
        }
        for (AS3Class& cls : block->GetClasses()) {
            std::string name = cls.GetClassFullName();
            if (cls.IsPrivate()) {
                // The class index is recovered from its address in the classes array, so
                // GetClasses() must be contiguous and must not reallocate between the two loops.
                const std::string& package = packageOfClass[&cls - block->GetClasses().data()];
                name = package.empty() ? cls.GetClassQName() : package + "." + cls.GetClassQName();
            }
            group->MakeChild(name, kItemClass, &cls, kNodeScript);
        }
    }
    // Runs once, after every block has been listed.
    SortAS3namespace2();
}

void CCocoaSWFParser::SortAS3namespace2()
{
    ::SortAS3namespace2(m_pGroups[kGroupAction]);
}

std::unique_ptr<CCocoaSWFParser> OpenMovie(const std::string& path, std::string& reason)
{
    // A fresh parser, not Instance, so the caller owns it.
    auto movie = std::make_unique<CCocoaSWFParser>();
    size_t slash = path.find_last_of('/');
    // The display name is the text after the last slash, or the whole path when there is none.
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    tagMovieInformation info;
    if (!movie->ParseFile(path.c_str(), name.c_str(), info)) {
        // Falls back to a fixed text when the parser gave no reason, so reason is never empty on
        // failure.
        reason = movie->LastError().empty() ? "not a readable SWF movie" : movie->LastError();
        return nullptr;
    }
    // AddFlexTreeNodes runs only on a built tree.
    if (!movie->m_pRoot) {
        reason = "the resource tree could not be built";
        return nullptr;
    }
    // A Flex movie's application and components join the Action group, as in
    // the window's tree.
    AddFlexTreeNodes(*movie);
    return movie;
}
