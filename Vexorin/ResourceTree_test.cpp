/*
 * Tests the resource tree nodes, their searches, the tree paths with their escaping, and the
 * package folders that SortAS3namespace2 builds from class names. SmallTree gives a fixed movie
 * tree, and ActionGroup gives a flat group of class items. Names and Shape flatten a node's
 * children into strings, so each case compares one value. Most tests keep their inputs and
 * expected results in case tables and run the same check over each row.
 */
#include "Vexorin/ResourceTree.h"
#include "Vexorin/ScriptItems.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// root "m.swf" / Shape(2) [shape1, shape2] / Frame(1) [frame 1]
struct SmallTree {
    // The root has no parent and no payload, so its key is just its name and its payload stays
    // {kItemTag, null}.
    std::unique_ptr<TREENAMES> root = std::make_unique<TREENAMES>("m.swf", nullptr, nullptr);
    TREENAMES* shapes;
    TREENAMES* frames;
    // These ints only give the payload pointers distinct addresses; their values are never read.
    int tagA = 0, tagB = 0, frame = 0;

    SmallTree()
    {
        root->nodeType = kNodeRoot;
        // The key is fixed when the node is made, so this group's key is "m.swfShape". The "(2)"
        // added below changes only the display name, which is why the Searches test finds no node
        // by the key "m.swfShape(2)".
        shapes = root->MakeChild("Shape", kItemTag, nullptr, kNodeGroup);
        shapes->groupName = "Shape";
        shapes->MakeChild("shape 1", kItemTag, &tagA, kNodeShape);
        shapes->MakeChild("shape 2", kItemTag, &tagB, kNodeShape);
        shapes->name += "(2)";
        frames = root->MakeChild("Frame", kItemTag, nullptr, kNodeGroup);
        frames->groupName = "Frame";
        frames->MakeChild("frame 1", kItemFrame, &frame, kNodeFrame);
        frames->name += "(1)";
    }
};

// The display names of a node's direct children, in order.
std::vector<std::string> Names(const TREENAMES* node)
{
    std::vector<std::string> out;
    for (auto& c : node->children)
        out.push_back(c->name);
    return out;
}

}  // namespace

TEST(ResourceTree, NodeKeysAndPayload)
{
    TREENAMES root("a.swf", nullptr, nullptr);
    EXPECT_EQ(root.key, "a.swf");
    EXPECT_EQ(root.Kind(), kItemTag);
    EXPECT_EQ(root.Data(), nullptr);
    EXPECT_EQ(root.nodeType, 0);
    EXPECT_EQ(root.checkState, 0);
    TREENAMES* group = root.MakeChild("Shape", kItemTag, nullptr, kNodeGroup);
    TREENAMES* item = group->MakeChild("shape 3", kItemTag, &root, kNodeShape);
    // Keys join the ancestors' names with no separator: "a.swf" + "Shape" + "shape 3".
    EXPECT_EQ(item->key, "a.swfShapeshape 3");
    EXPECT_EQ(item->parent, group);
    EXPECT_EQ(item->Data(), &root);

    // Assignment copies name, key, state, type and payload; links stay.
    TREENAMES other("x", nullptr, nullptr);
    // The child and the group name are set so the assignment below can be seen to leave them
    // alone.
    other.MakeChild("kid", kItemTag, nullptr, 0);
    other.groupName = "G";
    item->checkState = 1;
    other = *item;
    EXPECT_EQ(other.name, "shape 3");
    EXPECT_EQ(other.key, item->key);
    EXPECT_EQ(other.checkState, 1);
    EXPECT_EQ(other.nodeType, kNodeShape);
    EXPECT_EQ(other.Data(), &root);
    EXPECT_EQ(other.groupName, "G");
    EXPECT_EQ(other.children.size(), 1u);
    EXPECT_EQ(other.parent, nullptr);
}

TEST(ResourceTree, Searches)
{
    SmallTree t;
    TREENAMES* root = t.root.get();
    // Each row runs its search when the table is built, and an empty expected name means the
    // search must answer null.
    struct Case {
        std::string what;
        TREENAMES* found;
        std::string expectedName;  // empty: null
    } cases[] = {
        {"own key", FindItem_Recruit(root, "m.swf"), "m.swf"},
        {"item key", FindItem_Recruit(root, "m.swfShapeshape 2"), "shape 2"},
        {"group key has no count", FindItem_Recruit(root, "m.swfShape(2)"), ""},
        {"unknown key", FindItem_Recruit(root, "nope"), ""},
        {"by name", FindItemByName_Recruit(root, "frame 1"), "frame 1"},
        {"by name and kind", FindItemByNameType_Recruit(root, "frame 1", kItemFrame), "frame 1"},
        {"by name, wrong kind", FindItemByNameType_Recruit(root, "frame 1", kItemTag), ""},
        {"null start", FindItem_Recruit(nullptr, "m.swf"), ""},
    };
    for (const Case& c : cases) {
        if (c.expectedName.empty())
            EXPECT_EQ(c.found, nullptr) << c.what;
        else
            EXPECT_TRUE(c.found && c.found->name == c.expectedName) << c.what;
    }
    EXPECT_TRUE(FindGroupItem(root, "Frame"));
    // The search covers only the start node and the nodes below it, so the sibling group "Frame"
    // is not found from "Shape".
    EXPECT_FALSE(FindGroupItem(t.shapes, "Frame"));

    EXPECT_FALSE(GroupItemState(t.shapes));
    // Checking one direct child is enough to make the group's state true.
    t.shapes->children[1]->checkState = 1;
    EXPECT_TRUE(GroupItemState(t.shapes));
    EXPECT_FALSE(GroupItemState(nullptr));
}

TEST(ResourceTree, PathsFromTheRoot)
{
    SmallTree t;
    TREENAMES* root = t.root.get();
    TREENAMES* shape2 = t.shapes->children[1].get();
    // Path steps use display names, so the group's step keeps its "(2)" count.
    EXPECT_EQ(TreePath(shape2), "m.swf/Shape(2)/shape 2");
    EXPECT_EQ(TreePath(root), "m.swf");
    // The root's name may be left out and a group may be named by its fixed name. A wrong count
    // such as "(3)" matches nothing, and neither does an empty path.
    struct Case {
        std::string path;
        TREENAMES* expected;
    } cases[] = {
        {"m.swf/Shape(2)/shape 2", shape2},
        {"Shape(2)/shape 2", shape2},
        {"Shape/shape 2", shape2},
        {"m.swf/Frame/frame 1", t.frames->children[0].get()},
        {"m.swf", root},
        {"Shape/shape 9", nullptr},
        {"", nullptr},
        {"Shape(3)/shape 2", nullptr},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FindItemByPath(root, c.path), c.expected) << c.path;
}

TEST(ResourceTree, PathsNameEveryItemOnce)
{
    // The root's own name has a "/", so its step comes out as "a\/b.swf" in every path below.
    TREENAMES root("a/b.swf", nullptr, nullptr);
    // The display name is set directly with its count, so the step is "Misc Tags(9)" however many
    // children the group holds.
    TREENAMES* misc = root.MakeChild("Misc Tags(9)", kItemTag, nullptr, kNodeGroup);
    misc->groupName = "Misc Tags";
    // Names with the separator, the escape, the suffix mark, control bytes,
    // and names shared by several items.
    struct Case {
        // The rows run in sibling order. The second and third "DoABC 0" get "#2" and "#3" even
        // with other names between them. Within "item#2" the "#" is escaped, so that name cannot
        // be read as a suffix. A well-formed multibyte character is kept, while a lone or cut-off
        // lead byte and control bytes become lowercase "\xHH".
        const char* name;
        const char* step;
    } cases[] = {
        {"DoABC 0", "DoABC 0"},
        {"DoABC 0", "DoABC 0#2"},
        {"pkg/Main", "pkg\\/Main"},
        {"back\\slash", "back\\\\slash"},
        {"item#2", "item\\#2"},
        {"line\nbreak\x1b[31m", "line\\nbreak\\x1b[31m"},
        {"DoABC 0", "DoABC 0#3"},
        {"c1 \xC2\x9B end", "c1 \\xc2\\x9b end"},
        {"item", "item"},
        {"caf\xE9 \xC3\xA9 \xE2\x82", "caf\\xe9 \xC3\xA9 \\xe2\\x82"},
        {"surrogate \xED\xA0\x80", "surrogate \\xed\\xa0\\x80"},
    };
    // The nodes are made in table order, because the "#N" numbers depend on the order of the
    // siblings.
    std::vector<TREENAMES*> nodes;
    for (const Case& c : cases)
        nodes.push_back(misc->MakeChild(c.name, kItemTag, nullptr, kNodeMisc));
    // One TreePathNames object is reused for every node, and its numbering must match what
    // TreePath gives for the same node.
    TreePathNames names;
    for (size_t i = 0; i < nodes.size(); ++i) {
        const std::string path = TreePath(nodes[i]);
        EXPECT_EQ(path, std::string("a\\/b.swf/Misc Tags(9)/") + cases[i].step) << i;
        EXPECT_EQ(names.Path(nodes[i]), path) << i;
        // Each path must resolve back to its node, both in full and starting at the group's fixed
        // name with no root step.
        EXPECT_EQ(FindItemByPath(&root, path), nodes[i]) << path;
        EXPECT_EQ(FindItemByPath(&root, std::string("Misc Tags/") + cases[i].step), nodes[i])
            << cases[i].step;
    }
    // "#1" names the first of a name. "#4" is past the three copies. An unescaped "/" splits the
    // step in two. Escapes are decoded on lookup, so "\x0a" matches "\n" and upper-case hex is
    // accepted.
    struct Lookup {
        const char* path;
        TREENAMES* expected;
    } lookups[] = {
        {"Misc Tags/DoABC 0#1", nodes[0]},
        {"Misc Tags/DoABC 0#4", nullptr},
        {"Misc Tags/pkg/Main", nullptr},  // an unescaped slash is a step
        {"Misc Tags/item#2", nullptr},    // the second "item": there is one
        {"Misc Tags/line\\x0abreak\\x1B[31m", nodes[5]},
    };
    for (const Lookup& l : lookups)
        EXPECT_EQ(FindItemByPath(&root, l.path), l.expected) << l.path;
    // Without `backslashes`, "/" and "\" pass through as they are. Tab, CR and LF get letter
    // escapes, and 0x7f and 0x01 get "\xHH".
    EXPECT_EQ(EscapeControls("a\tb\r\n\x7f\x01ok/\\"), "a\\tb\\r\\n\\x7f\\x01ok/\\");
    // A well-formed multibyte sequence is kept, while a stray 0xFF byte is escaped.
    EXPECT_EQ(EscapeControls("\xC3\xA9\xFF"), "\xC3\xA9\\xff");
}

TEST(ResourceTree, TakeChildUnlinks)
{
    SmallTree t;
    TREENAMES* first = t.shapes->children[0].get();
    // The unique_ptr now owns the node, so `first` stays valid for the checks below.
    std::unique_ptr<TREENAMES> taken = t.shapes->TakeChild(first);
    EXPECT_EQ(taken.get(), first);
    EXPECT_EQ(Names(t.shapes), std::vector<std::string>{"shape 2"});
    // The node is no longer a child, so a second take answers null.
    EXPECT_EQ(t.shapes->TakeChild(first), nullptr);
}

namespace {

// An Action group holding class items with the given names.
std::unique_ptr<TREENAMES> ActionGroup(const std::vector<std::string>& classes,
                                       std::vector<int>& payloads)
{
    auto group = std::make_unique<TREENAMES>("Action", nullptr, nullptr);
    // The payloads are sized before any address is taken. Resizing the vector later would leave
    // the items' payload pointers dangling.
    payloads.assign(classes.size(), 0);
    for (size_t i = 0; i < classes.size(); ++i)
        group->MakeChild(classes[i], kItemClass, &payloads[i], kNodeScript);
    return group;
}

// "name[children...]" of a subtree, folders marked with '/'.
std::string Shape(const TREENAMES* node)
{
    // The children's names joined by spaces, with each folder's contents nested as "/[...]".
    std::string s;
    for (auto& c : node->children) {
        if (!s.empty())
            s += ' ';
        s += c->name;
        if (c->Kind() == kItemFolder)
            s += "/[" + Shape(c.get()) + "]";
    }
    return s;
}

}  // namespace

// Dotted and "::" names become nested folders. The expected strings show folders sorted before
// classes and byte order among names. The last row shows that an empty group stays empty.
TEST(ScriptItems, PackageFolders)
{
    struct Case {
        std::vector<std::string> classes;
        std::string expected;
    } cases[] = {
        {{"com.a::X", "com.a::Y", "Main"}, "com/[a/[X Y]] Main"},
        {{"Main"}, "Main"},
        {{"com.example.ui::Button"}, "com/[example/[ui/[Button]]]"},
        {{"A", "A.b::C"}, "A/[b/[C]] A "},
        {{"flash.display::Sprite", "Zed", "b::B"}, "b/[B] flash/[display/[Sprite]] Zed"},
        // Separators at the ends make no nameless folders and lose no class.
        {{".X", "a.", "::Y"}, "a/[a.] X Y"},
        {{}, ""},
    };
    for (const Case& c : cases) {
        std::vector<int> payloads;
        auto group = ActionGroup(c.classes, payloads);
        // The group is regrouped in place, and the result is read back through Shape.
        SortAS3namespace2(group.get());
        EXPECT_EQ(Shape(group.get()), c.expected) << ::testing::PrintToString(c.classes);
    }
}

TEST(ScriptItems, ClassCopiesKeepTheirPayload)
{
    std::vector<int> payloads;
    auto group = ActionGroup({"p::K", "p"}, payloads);
    SortAS3namespace2(group.get());
    // "K" now sits under folder "p", and its key "ActionpK" is built from the group, the folder
    // and the short name. Its payload and node type are unchanged.
    TREENAMES* k = FindItemByNameType_Recruit(group.get(), "K", kItemClass);
    ASSERT_NE(k, nullptr);
    EXPECT_EQ(k->Data(), &payloads[0]);
    EXPECT_EQ(k->nodeType, kNodeScript);
    EXPECT_EQ(k->key, "ActionpK");
    // ':' does not check for a same-named class: "p" stays as it is.
    EXPECT_NE(FindSameItem(group.get(), "p"), nullptr);
    EXPECT_NE(FindFolder(group.get(), "p"), nullptr);
}

TEST(ScriptItems, DeepPackagesAreCapped)
{
    // A thousand "p." levels, far more than the folder cap.
    std::string name;
    for (int i = 0; i < 1000; ++i)
        name += "p.";
    name += "C";
    std::vector<int> payloads;
    auto group = ActionGroup({name}, payloads);
    SortAS3namespace2(group.get());
    int depth = 0;
    TREENAMES* node = group.get();
    // Follow the first child down while it is a folder, counting the levels.
    while (!node->children.empty() && node->children[0]->Kind() == kItemFolder) {
        node = node->children[0].get();
        ++depth;
    }
    // Folders stop at kMaxPackageDepth, and the remaining levels stay in the class item's name,
    // which still ends in "C".
    EXPECT_EQ(depth, kMaxPackageDepth);
    ASSERT_EQ(node->children.size(), 1u);
    EXPECT_EQ(node->children[0]->Kind(), kItemClass);
    EXPECT_EQ(node->children[0]->name.back(), 'C');
}

TEST(ScriptItems, Conditions)
{
    TREENAMES folder("b", nullptr, nullptr), cls("a", nullptr, nullptr);
    folder.item.kind = kItemFolder;
    cls.item.kind = kItemClass;
    // Folders sort before classes whatever their names.
    EXPECT_TRUE(comparecondition(&folder, &cls));
    EXPECT_FALSE(comparecondition(&cls, &folder));
    TREENAMES upper("B", nullptr, nullptr);
    upper.item.kind = kItemClass;
    EXPECT_TRUE(comparecondition(&upper, &cls));  // bytes: 'B' < 'a'
    // The folder "b", which has no separator, is not selected for removal, while names with "." or
    // ":" are.
    EXPECT_TRUE(deletecondition(&folder) == false);
    TREENAMES dotted("a.b", nullptr, nullptr), coloned("a:b", nullptr, nullptr);
    EXPECT_TRUE(deletecondition(&dotted));
    EXPECT_TRUE(deletecondition(&coloned));
}
