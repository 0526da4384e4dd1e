// Test support: an element tree as text, one element a line, two blanks per
// level: prefix:name followed by its attributes as name="value".
#pragma once

#include <string>
#include <vector>

#include "FLAConvert/FlexLib/FlexIObject.h"

namespace flextest {

inline std::string DumpTree(const CFlexIObject* root)
{
    std::string out;
    std::vector<std::pair<const CFlexIObject*, int>> pending;
    if (root != nullptr)
        pending.emplace_back(root, 0);
    while (!pending.empty()) {
        auto [e, level] = pending.back();
        pending.pop_back();
        out += std::string(2 * level, ' ') + e->GetElementName();
        auto v = e->m_listPropValues.begin();
        for (const std::string& n : e->m_listPropNames) {
            out += " " + n + "=\"" + (v != e->m_listPropValues.end() ? *v : std::string()) + "\"";
            if (v != e->m_listPropValues.end())
                ++v;
        }
        out += "\n";
        for (auto c = e->m_listChildren.rbegin(); c != e->m_listChildren.rend(); ++c)
            pending.emplace_back(*c, level + 1);
    }
    return out;
}

}  // namespace flextest
