#include "Vexorin/ScriptItems.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "Vexorin/ResourceTree.h"

namespace {

TREENAMES* FindChild(TREENAMES* node, const std::string& name, int kind)
{
    if (!node)
        return nullptr;
    for (auto& c : node->children)
        if (c->name == name && c->Kind() == kind)
            return c.get();
    return nullptr;
}

// One package part: an existing folder, or a new one (replacing a bare class
// item of the same name in the group by "name " when asked to).
TREENAMES* EnterFolder(TREENAMES* group, TREENAMES* current, const std::string& part,
                       bool checkClassItem)
{
    if (TREENAMES* folder = FindFolder(current, part))
        return folder;
    if (checkClassItem) {
        if (TREENAMES* same = FindSameItem(group, part)) {
            // The class and the package share a name: keep the class beside
            // the folder under a name that no longer matches it.
            treeITEMDATA payload{same->Kind(), same->Data()};
            auto renamed = std::make_unique<TREENAMES>((part + " ").c_str(), group, &payload);
            renamed->nodeType = kNodeScript;
            group->AddChild(std::move(renamed));
            group->TakeChild(same);
        }
    }
    return current->MakeChild(part, kItemFolder, nullptr, kNodeFolder);
}

}  // namespace

TREENAMES* FindSameItem(TREENAMES* node, const std::string& name)
{
    return FindChild(node, name, kItemClass);
}

TREENAMES* FindFolder(TREENAMES* node, const std::string& name)
{
    return FindChild(node, name, kItemFolder);
}

bool comparecondition(const TREENAMES* a, const TREENAMES* b)
{
    int ra = a->Kind() == kItemFolder ? 0 : 1;
    int rb = b->Kind() == kItemFolder ? 0 : 1;
    if (ra != rb)
        return ra < rb;
    return a->name < b->name;  // std::string compares bytes as unsigned
}

bool deletecondition(const TREENAMES* node)
{
    return node && node->name.find_first_of(".:") != std::string::npos;
}

void AddFolderForSeperator(TREENAMES* group, TREENAMES* item)
{
    if (!group || !item)
        return;
    const std::string& name = item->name;
    TREENAMES* current = group;
    int depth = 0;
    size_t pos = 0;

    // Package parts before each '.', then before each ':' ("::" counts once).
    for (char sep : {'.', ':'}) {
        while (depth < kMaxPackageDepth) {
            size_t cut = name.find(sep, pos);
            if (cut == std::string::npos)
                break;
            std::string part = name.substr(pos, cut - pos);
            pos = cut + 1;
            if (sep == ':' && pos < name.size() && name[pos] == ':')
                ++pos;
            if (part.empty())
                continue;  // no nameless folders
            current = EnterFolder(group, current, part, sep == '.');
            ++depth;
        }
    }
    std::string leaf = name.substr(pos);
    // A name that ends in a separator keeps its whole name rather than vanish.
    if (leaf.empty())
        leaf = name;
    treeITEMDATA payload{item->Kind(), item->Data()};
    auto copy = std::make_unique<TREENAMES>(leaf.c_str(), current, &payload);
    copy->nodeType = kNodeScript;
    current->AddChild(std::move(copy));
}

void SortAS3namespace2(TREENAMES* group)
{
    if (!group || group->children.empty())
        return;
    std::vector<TREENAMES*> split;
    for (auto& c : group->children)
        if (deletecondition(c.get()))
            split.push_back(c.get());
    for (TREENAMES* item : split)
        AddFolderForSeperator(group, item);
    for (TREENAMES* item : split)
        group->TakeChild(item);
    std::stable_sort(group->children.begin(), group->children.end(),
                     [](const auto& a, const auto& b) { return comparecondition(a.get(), b.get()); });
}
