/*
 * Builds and searches a tree of TREENAMES nodes in which each node owns its children through
 * unique_ptr and keeps a key made of its parent's key followed by its own name. Searches walk the
 * tree in pre-order without recursion and match on key, name, name and kind, or group name.
 * TreePath turns a node into slash-separated names that escape backslash, slash, hash and
 * non-printable or non-UTF-8 bytes, adding "#N" when siblings share a name. FindItemByPath splits
 * such a path back into steps and follows them from the root. TreePathNames caches sibling numbers
 * for each parent, so it holds only while no parent's children change.
 */
#include "Vexorin/ResourceTree.h"

#include "KMCommon/common/UTF8.h"

#include <algorithm>
#include <functional>
#include <string_view>

TREENAMES::TREENAMES(const char* nodeName, TREENAMES* parentNode, const treeITEMDATA* payload)
    : name(nodeName ? nodeName : ""), parent(parentNode)
{
    // The name is appended with no separator, so "a"+"bc" and "ab"+"c" both give the key "abc";
    // the key is not recomputed when AddChild later moves the node.
    key = parent ? parent->key + name : name;
    if (payload)
        item = *payload;
}

TREENAMES::~TREENAMES()
{
    // Clearing the children destroys the whole subtree through unique_ptr.
    children.clear();
    parent = nullptr;
}

TREENAMES& TREENAMES::operator=(const TREENAMES& other)
{
    // Only the node's own values are copied; parent and children stay as they were, so assignment
    // never moves a node within a tree.
    if (this == &other)
        return *this;
    name = other.name;
    key = other.key;
    checkState = other.checkState;
    nodeType = other.nodeType;
    item = other.item;
    return *this;
}

TREENAMES* TREENAMES::AddChild(std::unique_ptr<TREENAMES> child)
{
    // The parent pointer is reset to this node, but the child's key keeps the prefix it was built
    // with.
    child->parent = this;
    children.push_back(std::move(child));
    return children.back().get();
}

TREENAMES* TREENAMES::MakeChild(const std::string& childName, int kind, void* data, int type)
{
    treeITEMDATA payload{kind, data};
    // Built with this node as parent so its key gets this node's key as prefix, then added so this
    // node owns it.
    auto node = std::make_unique<TREENAMES>(childName.c_str(), this, &payload);
    node->nodeType = type;
    return AddChild(std::move(node));
}

// Only direct children are searched; ownership passes to the caller, and a pointer not among the
// children answers null.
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
        // Children are pushed in reverse so the first child is popped next, giving parent-first,
        // left-to-right order.
        for (auto it = node->children.rbegin(); it != node->children.rend(); ++it)
            stack.push_back(it->get());
    }
    return nullptr;
}

// A group's display name without the "(N)" count appended after the build.
std::string WithoutCount(const std::string& name)
{
    // Only a trailing "(digits)" with at least one digit is stripped, so "Group (12)" gives "Group
    // " with its space kept, while "()" or "(1a)" leave the name whole.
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
    // A group node also matches by its groupName or by its display name without the count.
    return node.nodeType == kNodeGroup &&
           (node.groupName == step || WithoutCount(node.name) == step);
}

constexpr char kHex[] = "0123456789abcdef";

void AppendHex(std::string& out, unsigned char c)
{
    out += "\\x";
    // High nibble then low nibble in lower case, so byte 0x07 becomes "\x07".
    out += kHex[c >> 4];
    out += kHex[c & 0xF];
}

// Appends the escape of a control byte at text[i] (one byte, or the two bytes
// of a UTF-8 C1 control), or of a byte that is not UTF-8, so that every line
// printed is UTF-8; answers the bytes taken, 0 for plain ASCII.
size_t AppendControl(std::string& out, const std::string& text, size_t i)
{
    const auto c = static_cast<unsigned char>(text[i]);
    switch (c) {
    case '\n': out += "\\n"; return 1;
    case '\r': out += "\\r"; return 1;
    case '\t': out += "\\t"; return 1;
    default: break;
    }
    if (c < 0x20 || c == 0x7F) {
        AppendHex(out, c);
        return 1;
    }
    // A UTF-8 C1 control is 0xC2 followed by 0x80 to 0x9F; both bytes are escaped.
    if (c == 0xC2 && i + 1 < text.size()) {
        const auto next = static_cast<unsigned char>(text[i + 1]);
        if (next >= 0x80 && next <= 0x9F) {
            AppendHex(out, c);
            AppendHex(out, next);
            return 2;
        }
    }
    // Plain ASCII is left to the caller, which may escape a backslash, slash or hash itself.
    if (c < 0x80)
        return 0;
    size_t end = i;
    const uint32_t code = NextUtf8(text, end);
    // An invalid sequence or an encoded surrogate has only its first byte escaped, so the bytes
    // after it are examined on later calls.
    if (code == kBadUtf8 || (code >= 0xD800 && code <= 0xDFFF)) {
        AppendHex(out, c);
        return 1;
    }
    // A valid multi-byte character is copied unchanged and its whole length returned.
    out.append(text, i, end - i);
    return end - i;
}

std::string EscapeName(const std::string& name)
{
    std::string out;
    out.reserve(name.size());
    for (size_t i = 0; i < name.size();) {
        const char c = name[i];
        // These three are escaped because SplitPath reads them as the step separator, the
        // occurrence marker and the escape character.
        if (c == '\\' || c == '/' || c == '#') {
            out += '\\';
            out += c;
            ++i;
        } else if (size_t n = AppendControl(out, name, i)) {
            i += n;
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}

int HexValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// One step of a path as typed: the name with its escapes undone, and which
// of the siblings of that name it means (1 the first).
struct ParsedStep {
    std::string name;
    // A step without "#N" means the first sibling of that name.
    size_t occurrence = 1;
};

// Splits at the slashes that are not escaped; a "#N" at a step's end that is
// not escaped picks the N-th sibling of the name.
std::vector<ParsedStep> SplitPath(const std::string& path)
{
    std::vector<ParsedStep> steps;
    ParsedStep step;
    bool any = false;
    // Empty steps from leading, doubled or trailing slashes are skipped because any stays false.
    auto finish = [&] {
        if (any)
            steps.push_back(step);
        step = {};
        any = false;
    };
    for (size_t i = 0; i < path.size(); ++i) {
        const char c = path[i];
        if (c == '/') {
            finish();
            continue;
        }
        any = true;
        if (c == '#') {
            size_t end = i + 1;
            while (end < path.size() && path[end] >= '0' && path[end] <= '9')
                ++end;
            // Only one to nine digits right before a slash or the end count, so "a#12" picks the
            // twelfth "a" while "a#x" and "a#12b" keep the hash in the name.
            if (end > i + 1 && end - i <= 10 && (end == path.size() || path[end] == '/')) {
                step.occurrence = std::stoul(path.substr(i + 1, end - i - 1));
                i = end - 1;
                continue;
            }
            step.name += c;
            continue;
        }
        // A backslash at the very end stays in the name.
        if (c != '\\' || i + 1 >= path.size()) {
            step.name += c;
            continue;
        }
        const char e = path[++i];
        switch (e) {
        case 'n': step.name += '\n'; break;
        case 'r': step.name += '\r'; break;
        case 't': step.name += '\t'; break;
        case 'x':
            // An "\x" escape needs two hex digits of either case; otherwise the text "\x" is kept
            // as it stands.
            if (i + 2 < path.size() && HexValue(path[i + 1]) >= 0 &&
                HexValue(path[i + 2]) >= 0) {
                step.name += static_cast<char>(HexValue(path[i + 1]) * 16 + HexValue(path[i + 2]));
                i += 2;
            } else {
                step.name += "\\x";
            }
            break;
        case '\\': case '/': case '#': step.name += e; break;
        // An unknown escape keeps both the backslash and its character, so "\q" stays "\q".
        default:
            step.name += '\\';
            step.name += e;
        }
    }
    finish();
    return steps;
}

TREENAMES* Follow(TREENAMES* node, const std::vector<ParsedStep>& steps, size_t first)
{
    for (size_t i = first; node && i < steps.size(); ++i) {
        const ParsedStep& step = steps[i];
        TREENAMES* next = nullptr;
        size_t seen = 0;
        for (auto& child : node->children)
            if (child->name == step.name && ++seen == step.occurrence) {
                next = child.get();
                break;
            }
        if (!next && step.occurrence == 1)
            for (auto& child : node->children)
                if (PathStepMatches(*child, step.name)) {
                    next = child.get();
                    break;
                }
        // A step with no match leaves node null, which ends the loop and the answer.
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
    // Any node whose groupName matches counts, whatever its nodeType.
    return FindFirst(start, [&](const TREENAMES& n) { return n.groupName == groupName; }) !=
           nullptr;
}

bool GroupItemState(const TREENAMES* group)
{
    if (!group)
        return false;
    // Only direct children are checked; an empty group answers false.
    return std::any_of(group->children.begin(), group->children.end(),
                       [](const auto& c) { return c->checkState == 1; });
}

std::string EscapeControls(const std::string& text, bool backslashes)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        if (backslashes && text[i] == '\\') {
            out += "\\\\";
            ++i;
        } else if (size_t n = AppendControl(out, text, i))
            i += n;
        else
            out += text[i++];
    }
    return out;
}

std::string TreePathNames::Step(const TREENAMES* node)
{
    const TREENAMES* parent = node->parent;
    if (!parent)
        return EscapeName(node->name);
    const auto& children = parent->children;
    // Sibling numbers are computed once for each parent and cached, so later steps under that
    // parent reuse them.
    auto [at, fresh] = m_lists.try_emplace(parent);
    Siblings& list = at->second;
    if (fresh) {
        // Every sibling at once: equal names in list order get 1, 2, 3, ...
        std::vector<uint32_t> order(children.size());
        for (uint32_t i = 0; i < order.size(); ++i)
            order[i] = i;
        // A stable sort keeps list order among equal names, so children a, b, a get the numbers 1,
        // 1, 2.
        std::stable_sort(order.begin(), order.end(),
                         [&](uint32_t a, uint32_t b) { return children[a]->name < children[b]->name; });
        list.numbers.assign(children.size(), 1);
        for (size_t k = 1; k < order.size(); ++k)
            if (children[order[k]]->name == children[order[k - 1]]->name)
                list.numbers[order[k]] = list.numbers[order[k - 1]] + 1;
    }
    size_t index = children.size();
    // Path asks for siblings in order, so the node is usually at the last index found or the next
    // one; otherwise every child is scanned.
    for (size_t guess : {list.last, list.last + 1})
        if (guess < children.size() && children[guess].get() == node)
            index = guess;
    for (size_t i = 0; index == children.size() && i < children.size(); ++i)
        if (children[i].get() == node)
            index = i;
    std::string step = EscapeName(node->name);
    if (index == children.size())  // not among its parent's children
        return step;
    list.last = index;
    // GCC 12 false positive (-Wrestrict) inside std::string: a literal put before a temporary string.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
    if (const uint32_t n = list.numbers[index]; n > 1)
        step += "#" + std::to_string(n);
#pragma GCC diagnostic pop
    return step;
}

std::string TreePathNames::Path(const TREENAMES* node)
{
    std::vector<const TREENAMES*> chain;
    // The chain is collected from leaf to root, then emitted root first.
    for (; node; node = node->parent)
        chain.push_back(node);
    std::string path;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        if (it != chain.rbegin())
            path += '/';
        path += Step(*it);
    }
    return path;
}

std::string TreePath(const TREENAMES* node)
{
    // A new TreePathNames for each call, so no cached numbering outlives the call.
    return TreePathNames().Path(node);
}

TREENAMES* FindItemByPath(TREENAMES* root, const std::string& path)
{
    if (!root)
        return nullptr;
    std::vector<ParsedStep> steps = SplitPath(path);
    if (steps.empty())
        return nullptr;
    // TreePath's paths start with the root's own name, so that reading is tried first; if it leads
    // nowhere, the first step is looked up among the root's children instead.
    if (steps[0].name == root->name && steps[0].occurrence == 1)
        if (TREENAMES* found = Follow(root, steps, 1))
            return found;
    return Follow(root, steps, 0);
}
