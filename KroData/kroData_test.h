// Test-side pieces for the document model tests: stand-in components (the
// real shapes, groups and clips come later) and byte helpers.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "KroData/kroBinStream.h"
#include "KroData/kroCharacter.h"
#include "KroData/kroComponent.h"

namespace kro_test {

using namespace kroData;

inline std::vector<uint8_t> Bytes(std::initializer_list<int> v)
{
    std::vector<uint8_t> out;
    for (int b : v) out.push_back(static_cast<uint8_t>(b));
    return out;
}

// The written-out form of whatever `write` puts into a fresh stream.
template <class F>
std::vector<uint8_t> Written(F write)
{
    oBinStream out;
    write(out);
    return out.ToBytes();
}

inline void Load(iBinStream& in, const std::vector<uint8_t>& bytes)
{
    in.ReadFromMemory(bytes.size(), bytes.data());
}

// A leaf component with fixed bounds that answers hits inside them; its
// body is the rectangle, a wide text, a string map and a deferred block.
class TestLeaf : public kroComponent {
public:
    explicit TestLeaf(CRect bounds = CRect()) : m_bounds(bounds) {}
    void WriteToBinStream(oBinStream& out) override
    {
        kroComponent::WriteToBinStream(out);
        out << m_bounds.left << m_bounds.top << m_bounds.right << m_bounds.bottom << m_text << m_props;
        out.WriteBlockData(m_data.data(), m_data.size());
    }
    void ReadFromBinStream(iBinStream& in) override
    {
        kroComponent::ReadFromBinStream(in);
        in >> m_bounds.left >> m_bounds.top >> m_bounds.right >> m_bounds.bottom >> m_text >> m_props;
        in.ReadBlockData(m_data);
    }
    int Copy(kroObj*) override { return 0; }
    kroObj* Clone() override { return nullptr; }
    uint32_t GetGObjType() override { return kroTypeShape; }
    CRect GetBoundsRect() override { return m_bounds; }
    bool PtOnIt(const CPoint& p) override { return m_bounds.PtInRect(p); }

    CRect m_bounds;
    std::wstring m_text;
    std::map<std::string, std::string> m_props;
    std::vector<uint8_t> m_data;
};

// A container that places other components, written like a group: the
// components it places first, then its header, a u32 count and the
// placements.
class TestBox : public kroComponent {
public:
    void WriteToBinStream(oBinStream& out) override
    {
        kroComponentList used;
        GetUsedComponents(used);
        for (kroComponent* c : used)
            if (!out.IsWritten(c->m_id)) c->WriteToBinStream(out);
        kroComponent::WriteToBinStream(out);
        out << static_cast<unsigned int>(m_list.size());
        for (auto it = m_list.begin(); it != m_list.end(); it++) it->WriteToBinStream(out);
    }
    void ReadFromBinStream(iBinStream& in) override
    {
        kroComponent::ReadFromBinStream(in);
        unsigned int count = 0;
        in >> count;
        // A placement without a component takes 65 bytes.
        if (!in.CheckCount(count, 65, "placements")) return;
        for (unsigned int i = 0; i < count && in.Good(); ++i) {
            kroCharacter c;
            c.ReadFromBinStream(in);
            if (in.Good()) m_list.push_back(c);
        }
    }
    int Copy(kroObj*) override { return 0; }
    kroObj* Clone() override { return nullptr; }
    uint32_t GetGObjType() override { return kroTypeGroup; }
    void GetUsedComponents(kroComponentList& list) override
    {
        for (auto it = m_list.begin(); it != m_list.end(); it++) {
            kroComponent* c = it->m_component;
            if (!c || list.Contains(c)) continue;
            c->GetUsedComponents(list);
            list.AddOnce(c);
        }
    }
    CRect GetBoundsRect() override
    {
        CRect r;
        bool first = true;
        for (auto it = m_list.begin(); it != m_list.end(); it++) {
            const CRect b = it->GetBoundsRect();
            if (first) r = b; else r.UnionRect(r, b);
            first = false;
        }
        return r;
    }

    kroCharacterList m_list;
};

// Reads records until the stream ends or fails, as a decoder would: the
// stand-ins own what they read. Answers the components read.
inline std::vector<std::unique_ptr<kroComponent>> ReadRecords(iBinStream& in)
{
    std::vector<std::unique_ptr<kroComponent>> out;
    while (!in.AtEnd() && in.Good()) {
        iBinStream::Nest nest(in);
        if (!nest.ok()) break;
        uint32_t code = 0;
        if (!in.ReadRecordType(code)) break;
        std::unique_ptr<kroComponent> c;
        if (code == kroTypeGroup) c = std::make_unique<TestBox>();
        else if (code == kroTypeShape) c = std::make_unique<TestLeaf>();
        else {
            in.Fail("no stand-in for this record");
            break;
        }
        c->ReadFromBinStream(in);
        out.push_back(std::move(c));
    }
    return out;
}

}  // namespace kro_test
