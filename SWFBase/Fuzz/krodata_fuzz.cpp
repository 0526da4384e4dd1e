// The document model's object stream reader over hostile bytes. The input is
// a script of steps, each one byte naming what to read next (a scalar, a
// string, a wide string, a map, a block, a colour, a matrix, a colour
// transform, a placement, or a record with its placements), followed by the
// bytes the reader takes. Every value read whole must write back to exactly
// the bytes it came from.
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "KroData/kroBinStream.h"
#include "KroData/kroCharacter.h"
#include "KroData/kroComponent.h"
#include "KroData/kroValues.h"
#include "SWFBase/Fuzz/FuzzInput.h"

namespace {

using namespace kroData;

// A container record as a group writes it: header, u32 count, placements.
class FuzzBox : public kroComponent {
public:
    void WriteToBinStream(oBinStream& out) override
    {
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
    uint32_t GetGObjType() override { return m_type; }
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
        for (auto it = m_list.begin(); it != m_list.end(); it++) r.UnionRect(r, it->GetBoundsRect());
        return r;
    }

    uint32_t m_type = kroTypeGroup;
    kroCharacterList m_list;
};

// The written-out bytes of a value must be the bytes it was read from.
void Same(const uint8_t* data, uint32_t from, uint32_t to, oBinStream& again)
{
    const std::vector<uint8_t> bytes = again.ToBytes();
    if (bytes.size() != to - from || (!bytes.empty() && std::memcmp(bytes.data(), data + from, bytes.size()) != 0))
        std::abort();
}

template <class T>
void Scalar(iBinStream& in, const uint8_t* data)
{
    const uint32_t from = in.GetPos();
    T v{};
    in >> v;
    if (in.Failed()) return;
    oBinStream again;
    again << v;
    Same(data, from, in.GetPos(), again);
}

template <class T>
void Value(iBinStream& in, const uint8_t* data)
{
    const uint32_t from = in.GetPos();
    T v;
    v.ReadFromBinStream(in);
    if (in.Failed()) return;
    oBinStream again;
    v.WriteToBinStream(again);
    Same(data, from, in.GetPos(), again);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    iBinStream in;
    if (in.ReadFromMemory(size, data) != size) return 0;
    std::vector<std::unique_ptr<FuzzBox>> records;
    while (in.Good() && !in.AtEnd()) {
        unsigned char op = 0;
        in >> op;
        const uint32_t from = in.GetPos();
        switch (op % 18) {
        case 0: Scalar<unsigned char>(in, data); break;
        case 1: {
            bool b = false;
            in >> b;
            break;
        }
        case 2: Scalar<unsigned short>(in, data); break;
        case 3: Scalar<short>(in, data); break;
        case 4: Scalar<unsigned long>(in, data); break;
        case 5: Scalar<long>(in, data); break;
        case 6: Scalar<float>(in, data); break;
        case 7: Scalar<double>(in, data); break;
        case 8: Scalar<UniId>(in, data); break;
        case 9: Scalar<std::string>(in, data); break;
        case 10: {
            std::wstring w;
            in >> w;
            // Only the marked form is a string; any other word is skipped.
            if (in.Good() && in.GetPos() - from > 4) {
                oBinStream again;
                again << w;
                Same(data, from, in.GetPos(), again);
            }
            break;
        }
        case 11: {
            std::map<std::string, std::string> m;
            in >> m;
            break;
        }
        case 12: {
            std::vector<uint8_t> block;
            if (!in.ReadBlockData(block)) break;
            oBinStream again;
            again.WriteBlockData(block.data(), block.size());
            Same(data, from, in.GetPos(), again);
            break;
        }
        case 13: Value<kroColor>(in, data); break;
        case 14: Value<kroMatrix>(in, data); break;
        case 15: Value<kroCxform>(in, data); break;
        case 16: {
            kroCharacter c;
            c.ReadFromBinStream(in);
            (void)c.GetBoundsRect();
            (void)c.GetOriginPosition();
            (void)c.PtOnIt(CPoint(1, 1));
            break;
        }
        default: {
            uint32_t code = 0;
            if (!in.ReadRecordType(code)) break;
            auto box = std::make_unique<FuzzBox>();
            box->m_type = code;
            box->ReadFromBinStream(in);
            if (in.Failed()) break;
            // Whatever was read walks and writes without trouble.
            kroComponentList used;
            box->GetUsedComponents(used);
            (void)box->HasComponent(box.get());
            (void)box->GetBoundsRect();
            oBinStream again;
            box->WriteToBinStream(again);
            records.push_back(std::move(box));
            break;
        }
        }
    }
    return 0;
}
