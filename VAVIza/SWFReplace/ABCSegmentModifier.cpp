#include "VAVIza/SWFReplace/ABCSegmentModifier.h"

#include <algorithm>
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
    auto next = std::find_if(replacements.begin(), replacements.end(), [](const Replacement& r) { return r.index > 0; });
    const uint32_t count = GetU30();
    uint32_t copied = 0;
    for (uint32_t i = 1; i < count && next != replacements.end() && !m_readError; ++i) {
        const uint32_t start = m_pos;
        GetAS3String(skipped);
        if (static_cast<int64_t>(i) != next->index)
            continue;
        if (m_readError)
            break;
        m_out.insert(m_out.end(), m_in.begin() + copied, m_in.begin() + start);
        uint8_t u30[5];
        int n = 0;
        PopU30(static_cast<int64_t>(next->newString.size()), u30, n);
        m_out.insert(m_out.end(), u30, u30 + n);
        m_out.insert(m_out.end(), next->newString.begin(), next->newString.end());
        copied = m_pos;
        m_modified = true;
        ++next;
        while (next != replacements.end() && next->index <= static_cast<int64_t>(i))
            ++next;  // a second replacement for the same index
    }
    if (m_readError) {
        m_out.clear();
        m_modified = false;
        return;
    }
    m_out.insert(m_out.end(), m_in.begin() + copied, m_in.end());
}
