#include "VAVIza/SWFReplace/ABCSegmentModifier.h"

#include <algorithm>
#include <map>
#include <string>

#include "SWFBase/SWFSDK/SWFTagCodes.h"

ABCSegmentModifier::~ABCSegmentModifier() = default;

bool repListComp(const Replacement& a, const Replacement& b)
{
    return a.index < b.index;
}

void ABCSegmentModifier::Modify(std::vector<Replacement>& replacements)
{
    m_out.clear();
    m_modified = false;
    m_pos = 0;
    m_readError = false;
    if (replacements.empty())
        return;
    std::string skipped;
    if (m_tagCode == kTagDoABC) {
        GetDWord();  // flags
        GetAS12String(skipped);
    }
    GetWord();  // minor version
    GetWord();  // major version
    for (int pool = 0; pool < 2 && !m_readError; ++pool) {  // integers, unsigned integers
        const uint32_t count = GetU30();
        for (uint32_t i = 1; i < count && !m_readError; ++i)
            GetU30();
    }
    const uint32_t doubles = GetU30();
    if (doubles >= 2 && Need(8ull * (doubles - 1)))
        m_pos += 8 * (doubles - 1);
    if (m_readError)
        return;

    std::sort(replacements.begin(), replacements.end(), repListComp);
    auto next = replacements.begin();
    const auto raw = [this](std::vector<uint8_t>& to, uint32_t from, uint32_t end) {
        to.insert(to.end(), m_in.begin() + from, m_in.begin() + end);
    };
    const auto putU30 = [](std::vector<uint8_t>& to, uint32_t value) {
        uint8_t u30[5];
        int n = 0;
        PopU30(value, u30, n);
        to.insert(to.end(), u30, u30 + n);
    };

    const uint32_t countAt = m_pos;
    const uint32_t count = GetU30();
    const uint32_t entriesAt = m_pos;
    std::vector<uint8_t> table, copies;
    // An entry that namespaces name as well keeps its old text for them in a
    // copy appended to the table: index -> index of the copy.
    std::map<uint32_t, uint32_t> moved;
    // The whole table is read only when namespaces are to be renumbered.
    for (uint32_t i = 1; i < count && !m_readError && (next != replacements.end() || !moved.empty()); ++i) {
        const uint32_t start = m_pos;
        GetAS3String(skipped);
        if (m_readError)
            break;
        while (next != replacements.end() && next->index < static_cast<int64_t>(i))
            ++next;  // index 0, or a second replacement for an index
        if (next == replacements.end() || next->index != static_cast<int64_t>(i)) {
            raw(table, start, m_pos);
            continue;
        }
        putU30(table, static_cast<uint32_t>(next->newString.size()));
        table.insert(table.end(), next->newString.begin(), next->newString.end());
        if (next->namesNamespace) {
            raw(copies, start, m_pos);
            moved[i] = count + static_cast<uint32_t>(moved.size());
        }
        m_modified = true;
        ++next;
    }
    // A count past its field's range: the block stays as it was.
    if (m_readError || count + moved.size() >= (1u << 30)) {
        m_out.clear();
        m_modified = false;
        return;
    }
    raw(m_out, 0, countAt);
    if (moved.empty())
        raw(m_out, countAt, entriesAt);
    else
        putU30(m_out, count + static_cast<uint32_t>(moved.size()));
    m_out.insert(m_out.end(), table.begin(), table.end());
    m_out.insert(m_out.end(), copies.begin(), copies.end());
    if (!moved.empty()) {
        // The namespace table follows: names of moved entries lead to the copies.
        const uint32_t namespaces = GetU30();
        putU30(m_out, namespaces);
        for (uint32_t n = 1; n < namespaces && !m_readError; ++n) {
            const uint8_t kind = GetByte();
            const uint32_t name = GetU30();
            m_out.push_back(kind);
            const auto it = moved.find(name);
            putU30(m_out, it == moved.end() ? name : it->second);
        }
        if (m_readError) {
            m_out.clear();
            m_modified = false;
            return;
        }
    }
    raw(m_out, m_pos, static_cast<uint32_t>(m_in.size()));
}
