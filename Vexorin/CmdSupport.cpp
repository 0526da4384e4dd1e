/*
 * Helpers shared by the commands: looking a command up in the command table, printing the resource
 * tree, picking out script items, and reading a file's size. PrintResourceTree and CodeItems walk
 * the tree with an explicit stack, pushing children in reverse so they come off in tree order.
 * CodeItems keeps a script item only when none of its direct children is one.
 */
#include "Vexorin/CmdSupport.h"

#include <sys/stat.h>

#include <memory>
#include <ostream>
#include <stdexcept>
#include <string_view>

#include "SWFBase/SWFParse/SWFParse.h"
#include "SWFBase/SWFParse/SWFTag.h"
#include "Vexorin/ResourceTree.h"

namespace vex::app {

const CommandInfo& CommandNamed(const char* name)
{
    // Linear scan of the table; an unknown name throws logic_error, since names come from the code
    // and not from user input.
    for (const CommandInfo& c : Commands())
        if (std::string_view(c.name) == name)
            return c;
    throw std::logic_error(std::string("no command ") + name);
}

void PrintResourceTree(std::ostream& out, const TREENAMES* root)
{
    // Pre-order without recursion; the depth goes with each node.
    // Each line is the node's path step, so a line can be typed as --item.
    TreePathNames steps;
    // Each entry carries its depth, so indentation needs no recursion; a null root prints nothing.
    std::vector<std::pair<const TREENAMES*, size_t>> stack{{root, 0}};
    while (!stack.empty()) {
        auto [node, depth] = stack.back();
        stack.pop_back();
        if (!node)
            continue;
        out << std::string(depth * 2, ' ') << steps.Take(node) << '\n';
        // Pushed in reverse so that the first child is popped first, giving the same order as a
        // recursive pre-order walk.
        for (auto it = node->children.rbegin(); it != node->children.rend(); ++it)
            stack.push_back({it->get(), depth + 1});
    }
}

bool IsScriptItem(const TREENAMES* node)
{
    // A null node is switched on as kind 0 rather than dereferenced.
    switch (node ? node->Kind() : 0) {
    case kItemMainMovie:
    case kItemScriptSprite:
    case kItemScriptFrame:
    case kItemSegment:
    case kItemClass:
    case kItemScript:
        return true;
    default:
        return false;
    }
}

std::vector<TREENAMES*> CodeItems(TREENAMES* node)
{
    std::vector<TREENAMES*> items;
    if (!node)
        return items;
    if (IsScriptItem(node)) {
        items.push_back(node);
        return items;
    }
    std::vector<TREENAMES*> stack{node};
    while (!stack.empty()) {
        TREENAMES* n = stack.back();
        stack.pop_back();
        bool hasScriptChild = false;
        // Only direct children are checked here.
        for (auto& c : n->children)
            hasScriptChild = hasScriptChild || IsScriptItem(c.get());
        if (IsScriptItem(n) && !hasScriptChild)
            items.push_back(n);
        // The walk goes on below every node, script items included, so nested script items are
        // reached as well.
        for (auto it = n->children.rbegin(); it != n->children.rend(); ++it)
            stack.push_back(it->get());
    }
    return items;
}

uint64_t FileBytes(const std::string& path)
{
    struct stat st;
    // A failed stat, an empty file and a negative size all give 0.
    return ::stat(path.c_str(), &st) == 0 && st.st_size > 0 ? static_cast<uint64_t>(st.st_size) : 0;
}

}  // namespace vex::app
