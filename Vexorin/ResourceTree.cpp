#include "Vexorin/ResourceTree.h"

#include <algorithm>
#include <functional>

TREENAMES::TREENAMES(const char* nodeName, TREENAMES* parentNode, const treeITEMDATA* payload)
    : name(nodeName ? nodeName : ""), parent(parentNode),
      pItemData(std::make_unique<treeITEMDATA>())
{
    key = parent ? parent->key + name : name;
    if (payload) {
        pItemData->kind = payload->kind;
        pItemData->data = payload->data;
    }
}

TREENAMES::~TREENAMES()
{
    children.clear();
    parent = nullptr;
}

TREENAMES& TREENAMES::operator=(const TREENAMES& other)
{
    if (this == &other)
        return *this;
    name = other.name;
    key = other.key;
    checkState = other.checkState;
    nodeType = other.nodeType;
    if (!pItemData)
        pItemData = std::make_unique<treeITEMDATA>();
    pItemData->kind = other.Kind();
    pItemData->data = other.Data();
    return *this;
}

TREENAMES* TREENAMES::AddChild(std::unique_ptr<TREENAMES> child)
{
    child->parent = this;
    children.push_back(std::move(child));
    return children.back().get();
}

TREENAMES* TREENAMES::MakeChild(const std::string& childName, int kind, void* data, int type)
{
    treeITEMDATA payload{kind, data};
    auto node = std::make_unique<TREENAMES>(childName.c_str(), this, &payload);
    node->nodeType = type;
    return AddChild(std::move(node));
}

std::unique_ptr<TREENAMES> TREENAMES::TakeChild(const TREENAMES* child)
{
    auto it = std::find_if(children.begin(), children.end(),
                           [child](const auto& c) { return c.get() == child; });
    if (it == children.end())
        return nullptr;
    std::unique_ptr<TREENAMES> out = std::move(*it);
    children.erase(it);
    return out;
}

namespace {

// Pre-order walk without recursion, so a deep tree cannot exhaust the stack.
TREENAMES* FindFirst(TREENAMES* start, const std::function<bool(const TREENAMES&)>& match)
{
    if (!start)
        return nullptr;
    std::vector<TREENAMES*> stack{start};
    while (!stack.empty()) {
        TREENAMES* node = stack.back();
        stack.pop_back();
        if (match(*node))
            return node;
        for (auto it = node->children.rbegin(); it != node->children.rend(); ++it)
            stack.push_back(it->get());
    }
    return nullptr;
}

// A group's display name without the "(N)" count appended after the build.
std::string WithoutCount(const std::string& name)
{
    if (name.empty() || name.back() != ')')
        return name;
    size_t open = name.rfind('(');
    if (open == std::string::npos || open + 2 > name.size() - 1)
        return name;
    for (size_t i = open + 1; i + 1 < name.size(); ++i)
        if (name[i] < '0' || name[i] > '9')
            return name;
    return name.substr(0, open);
}

bool PathStepMatches(const TREENAMES& node, const std::string& step)
{
    if (node.name == step)
        return true;
    return node.nodeType == kNodeGroup &&
           (node.groupName == step || WithoutCount(node.name) == step);
}

std::vector<std::string> SplitPath(const std::string& path)
{
    std::vector<std::string> steps;
    size_t start = 0;
    while (start <= path.size()) {
        size_t slash = path.find('/', start);
        if (slash == std::string::npos)
            slash = path.size();
        if (slash > start)
            steps.push_back(path.substr(start, slash - start));
        start = slash + 1;
    }
    return steps;
}

TREENAMES* Follow(TREENAMES* node, const std::vector<std::string>& steps, size_t first)
{
    for (size_t i = first; node && i < steps.size(); ++i) {
        TREENAMES* next = nullptr;
        for (auto& child : node->children)
            if (child->name == steps[i]) {
                next = child.get();
                break;
            }
        if (!next)
            for (auto& child : node->children)
                if (PathStepMatches(*child, steps[i])) {
                    next = child.get();
                    break;
                }
        node = next;
    }
    return node;
}

}  // namespace

TREENAMES* FindItem_Recruit(TREENAMES* start, const std::string& key)
{
    return FindFirst(start, [&](const TREENAMES& n) { return n.key == key; });
}

TREENAMES* FindItemByName_Recruit(TREENAMES* start, const std::string& name)
{
    return FindFirst(start, [&](const TREENAMES& n) { return n.name == name; });
}

TREENAMES* FindItemByNameType_Recruit(TREENAMES* start, const std::string& name,
                                      tagGItemDataType kind)
{
    return FindFirst(start,
                     [&](const TREENAMES& n) { return n.name == name && n.Kind() == kind; });
}

bool FindGroupItem(TREENAMES* start, const std::string& groupName)
{
    return FindFirst(start, [&](const TREENAMES& n) { return n.groupName == groupName; }) !=
           nullptr;
}

bool GroupItemState(const TREENAMES* group)
{
    if (!group)
        return false;
    return std::any_of(group->children.begin(), group->children.end(),
                       [](const auto& c) { return c->checkState == 1; });
}

std::string TreePath(const TREENAMES* node)
{
    std::vector<const std::string*> names;
    for (; node; node = node->parent)
        names.push_back(&node->name);
    std::string path;
    for (auto it = names.rbegin(); it != names.rend(); ++it) {
        if (!path.empty() || it != names.rbegin())
            path += '/';
        path += **it;
    }
    return path;
}

TREENAMES* FindItemByPath(TREENAMES* root, const std::string& path)
{
    if (!root)
        return nullptr;
    std::vector<std::string> steps = SplitPath(path);
    if (steps.empty())
        return nullptr;
    if (steps[0] == root->name)
        if (TREENAMES* found = Follow(root, steps, 1))
            return found;
    return Follow(root, steps, 0);
}
