// The open movie's resource tree: plain nodes with a payload that points into
// the parsed movie, and the searches the browser, the preview and the exports
// run over it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

// What a node's payload points at.
enum tagGItemDataType : int {
    kItemTag = 1,          // CSWFTag of a resource (null for root and groups)
    kItemFrame = 2,        // CSWFFrame of the main timeline
    kItemSpriteFrame = 3,  // CSWFFrame of a sprite; the parent node carries the sprite
    kItemMainMovie = 4,    // the root sprite as a script container
    kItemScriptSprite = 5, // a sprite or button that holds actions
    kItemScriptFrame = 7,  // a CSWFFrame that holds actions
    kItemSegment = 8,      // one CSWFActionSegment
    kItemClass = 9,        // one AS3Class
    kItemFolder = 10,      // a package folder, no data
    kItemFlexApp = 11,
    kItemFlexComponent = 12,
    kItemScript = 13,      // one AS3ScriptInfo: a script's code outside its classes
};

// Node types shown by the outline.
enum TreeNodeType : int {
    kNodeRoot = 1,
    kNodeGroup = 2,
    kNodeShape = 3,
    kNodeMorphShape = 4,
    kNodeImage = 5,
    kNodeSound = 6,
    kNodeVideo = 7,
    kNodeFont = 8,
    kNodeSprite = 9,
    kNodeText = 10,
    kNodeFrame = 11,
    kNodeButton = 12,
    kNodeScript = 13,
    kNodeMisc = 14,
    kNodeScriptFrame = 15,
    kNodeScriptSprite = 16,
    kNodeSegment = 18,
    kNodeFolder = 19,
};

struct treeITEMDATA {
    int kind = kItemTag;
    void* data = nullptr;  // into the parsed movie, never owned
};

// A movie's tree has a node per frame and per script block, so a node keeps
// its payload inline and nothing the tree does not use.
struct TREENAMES {
    std::string name;       // display name (groups get "(N)" after the build)
    std::string key;        // parent's key + construction-time name
    std::string groupName;  // fixed group name for group nodes, else empty
    int nodeType = 0;
    int checkState = 0;
    TREENAMES* parent = nullptr;  // not owned
    treeITEMDATA item;            // {kItemTag, null} unless given
    std::vector<std::unique_ptr<TREENAMES>> children;

    // The node is not linked into the parent's children; use AddChild for that.
    TREENAMES(const char* name, TREENAMES* parent, const treeITEMDATA* payload);
    ~TREENAMES();
    TREENAMES(const TREENAMES&) = delete;
    // Copies name, key, check state, node type and payload; the rest stays.
    TREENAMES& operator=(const TREENAMES& other);

    int Kind() const { return item.kind; }
    void* Data() const { return item.data; }

    // Appends and answers the child.
    TREENAMES* AddChild(std::unique_ptr<TREENAMES> child);
    // Makes a child named `name` with payload {kind, data} and node type, appended last.
    TREENAMES* MakeChild(const std::string& name, int kind, void* data, int nodeType);
    // Unlinks a direct child; answers it (null when it is not a child).
    std::unique_ptr<TREENAMES> TakeChild(const TREENAMES* child);
};

// Depth-first pre-order searches; null when nothing matches.
TREENAMES* FindItem_Recruit(TREENAMES* start, const std::string& key);
TREENAMES* FindItemByName_Recruit(TREENAMES* start, const std::string& name);
TREENAMES* FindItemByNameType_Recruit(TREENAMES* start, const std::string& name,
                                      tagGItemDataType kind);
// True when the start node or any node below it has that group name.
bool FindGroupItem(TREENAMES* start, const std::string& groupName);
// True when at least one direct child is checked.
bool GroupItemState(const TREENAMES* group);

// Tree paths name every node once. A step is the node's display name with
// "\", "/" and "#" written "\\", "\/" and "\#", control bytes written "\n",
// "\r", "\t" or "\xHH"; the second and later siblings of one name get "#2",
// "#3", ... after it. `tree` prints the steps; the code listings and `--item`
// use the paths.

// Control bytes (and C1 controls) written "\n", "\r", "\t" or "\xHH", so
// movie text cannot break a line or drive a terminal. With `backslashes` a
// "\" is written "\\" too, so a listing can be read back unambiguously.
std::string EscapeControls(const std::string& text, bool backslashes = false);

// Steps of tree paths. It numbers each sibling list once, keeping four bytes
// a child, so naming many nodes costs one pass over each list.
class TreePathNames {
public:
    std::string Step(const TREENAMES* node);
    std::string Path(const TREENAMES* node);
    // The step (kept for one pass over a big tree; nothing per node is kept).
    std::string Take(const TREENAMES* node) { return Step(node); }

private:
    struct Siblings {
        std::vector<uint32_t> numbers;  // each child's count of its name so far
        size_t last = 0;                // the child asked for last (lists are walked in order)
    };
    std::unordered_map<const TREENAMES*, Siblings> m_lists;  // by parent
};

// The steps from the root to the node joined with "/".
std::string TreePath(const TREENAMES* node);
// Finds the node whose TreePath is `path`. The root's own name may be left
// out, and a group may be named without its "(N)" count or by its fixed name.
TREENAMES* FindItemByPath(TREENAMES* root, const std::string& path);
