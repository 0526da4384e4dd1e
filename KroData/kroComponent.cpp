/*
 * Gives each component an identity from a process-wide counter and writes or reads the common
 * record header, entering the component in the stream's written or read map so placements can
 * refer to it by identity. Containment is answered from the components a subclass reports as used;
 * the base reports none, has empty bounds and answers no hits.
 */
#include "KroData/kroComponent.h"

#include <algorithm>
#include <atomic>

#include "KroData/kroBinStream.h"

namespace kroData {

namespace {

// Starts at 1: the SWF import gives images {0, character id}, so {0, 0}
// stays free for it. Atomic because a worker may one day build models too.
std::atomic<uint32_t> g_identityCounter{1};

}  // namespace

kroComponentList::~kroComponentList() = default;

bool kroComponentList::Contains(const kroComponent* c) const
{
    // A linear search by pointer, so each AddOnce scans the list.
    return std::find(begin(), end(), c) != end();
}

void kroComponentList::AddOnce(kroComponent* c)
{
    if (!Contains(c)) push_back(c);
}

kroComponent::kroComponent()
{
    const uint32_t n = g_identityCounter.fetch_add(1, std::memory_order_relaxed);
    // Both halves take the same n; the first component built gets {1, 1}.
    m_id = UniId{n, n};
}

kroComponent::~kroComponent() = default;

uint32_t kroComponent::PeekIdentityCounter() { return g_identityCounter.load(std::memory_order_relaxed); }

void kroComponent::WriteToBinStream(oBinStream& out)
{
    out << static_cast<unsigned short>(GetGObjType()) << m_id << m_name;
    out.SetWritten(m_id, this);
}

void kroComponent::ReadFromBinStream(iBinStream& in)
{
    UniId id;
    std::string name;
    in >> id >> name;
    // A failed read leaves identity and name unchanged and keeps the component out of the read
    // map.
    if (in.Failed()) return;
    m_id = id;
    m_name = std::move(name);
    in.SetRead(m_id, this);
}

void kroComponent::GetUsedComponents(kroComponentList&) {}

CRect kroComponent::GetBoundsRect() { return CRect(); }

bool kroComponent::PtOnIt(const CPoint&) { return false; }

bool kroComponent::HasComponent(kroComponent* c)
{
    if (!c) return false;
    if (c == this) return true;
    kroComponentList list;
    // The subclass supplies the depth; the base adds nothing, so a base component contains only
    // itself.
    GetUsedComponents(list);
    return list.Contains(c);
}

}  // namespace kroData
