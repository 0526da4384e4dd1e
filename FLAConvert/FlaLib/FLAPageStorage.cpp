/*
 * Writes the object headers of the page streams. The first time a class is written through this
 * storage, an entry is announced by the class name, and after that by a reference to the class's
 * index. Either way, the entry then writes its own body. Classes and objects share one running
 * counter, so indices follow writing order, and WriteEntryID writes references to objects already
 * written.
 */
#include "FLAConvert/FlaLib/FLAPageStorage.h"

#include <cassert>

#include "FLAConvert/FlaLib/FLABinStream.h"
#include "FLAConvert/FlaLib/FLAContents.h"

namespace {

// 0x7FFF announces a 32-bit index and 0xFFFF (0x8000 | 0x7FFF) a new class,
// so index 32767 itself takes the long form.
constexpr uint32_t kShortIndexMax = 32766;

}  // namespace

// After a reset, the next entry of any class is announced by name again.
void CFLAPageStorage::Reset()
{
    m_classes.clear();
    m_counter = 0;
}

oFLABinStream& CFLAPageStorage::get_os()
{
    assert(m_os != nullptr && "m_os != NULL");
    return *m_os;
}

int64_t CFLAPageStorage::WriteEntry(CFLAEntry& entry)
{
    oFLABinStream& os = get_os();
    const int v = CFLAContents::m_flaVersion;
    auto it = m_classes.find(entry.m_className);
    if (it == m_classes.end()) {
        os.U16(0xFFFF);
        os.U16(1);
        os.WriteLongString(entry.m_className);
        // The version byte after a new class name is written only up to version 10.
        if (v <= 10) os.U8(v <= 6 ? 1 : v == 7 ? 2 : v == 8 ? 4 : 5);
        // From a fresh storage, the first CPicPage takes class index 1 and object index 2. A later
        // one writes 0x8001 and gets 3, and a first CPicLayer then takes class 4 and object 5.
        m_classes.emplace(entry.m_className, m_counter + 1);
        entry.m_index = m_counter + 2;
        m_counter += 2;
    } else {
        const uint32_t i = it->second;
        if (i <= kShortIndexMax) {
            os.U16(static_cast<uint16_t>(0x8000 | i));
        } else {
            // Past the short range, a class reference is 0x7FFF followed by the index with its
            // high bit set.
            os.U16(0x7FFF);
            os.U32(0x80000000u | i);
        }
        os.U8(v <= 6 ? 1 : v == 7 ? 2 : 4);
        entry.m_index = m_counter + 1;
        m_counter += 1;
    }
    // m_index is set before Write, so the body can return it and entries nested inside get later
    // indices.
    return entry.Write(*this);
}

void CFLAPageStorage::WriteEntryID(CFLAPageStorage& storage, uint32_t index)
{
    oFLABinStream& os = storage.get_os();
    if (index <= kShortIndexMax) {
        os.U16(static_cast<uint16_t>(index));
    } else {
        // Object references use the same long form but without the high bit.
        os.U16(0x7FFF);
        os.U32(index);
    }
}

// Returns the bytes written: 8, or 10 from version 8 on.
int CFLAPageStorage::WriteContainerBloak()
{
    oFLABinStream& os = get_os();
    os.U32(0x80000000u);
    os.U32(0x80000000u);
    if (CFLAContents::m_flaVersion >= 8) {
        os.U16(0);
        return 10;
    }
    return 8;
}
