/*
 * Implements the base model object: a copied raw byte buffer with a bounded reader that is rewound
 * whenever the buffer changes, field-by-field copying and cloning, loading raw data from text that
 * starts with a decimal length, and the stream form whose read layout is picked by the data
 * keeper's document version. The timeline keys that place an object sit in a list plus a hash
 * index from key to list node, and the destructor detaches every key before the object goes.
 * Unique ids come from the keeper singleton, library ids from the keeper's library.
 */
#include "VAVIza/CSWFLib/kroObj.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <istream>
#include <vector>

#include "VAVIza/CSWFLib/kroBinStream.h"
#include "VAVIza/CSWFLib/kroDataKeeper.h"
#include "VAVIza/CSWFLib/kroFrameClip.h"
#include "VAVIza/CSWFLib/kroLibrary.h"

kroObj::kroObj() { kroDataKeeper::Instance()->InitUniId(this); }

kroObj::~kroObj()
{
    FreeData();
    // Keys are not owned here and may outlive the object, so each is told to drop its pointer to
    // it; the key test checks that its m_obj becomes null.
    for (kroCharacterKey* key : m_characterKeys) key->ClearObj();
    m_characterKeys.clear();
    m_keyAt.clear();
}

void kroObj::SetData(const uint8_t* data, uint32_t len)
{
    // Freed first, so a null or empty buffer leaves the object with no data rather than the old
    // bytes.
    FreeData();
    if (!data || len == 0) return;
    m_pData = new uint8_t[len];
    std::memcpy(m_pData, data, len);
    m_nDataLen = len;
    // The reader holds m_pData itself, so it must be reset onto the new buffer; left alone it
    // would read freed memory.
    StartRead(0);
}

void kroObj::FreeData()
{
    delete[] m_pData;
    m_pData = nullptr;
    m_nDataLen = 0;
    // Reset over a null buffer of length 0, so later reads fail and answer 0 instead of touching
    // the freed bytes.
    StartRead(0);
}

int kroObj::Copy(kroObj* target) const
{
    if (!target) return -1;
    // Copying onto itself would let SetData free the buffer it is about to copy from, so it
    // returns at once.
    if (target == this) return 1;
    target->m_objType = m_objType;
    target->m_id = m_id;
    // Without source data the target keeps its own buffer, as the copy test checks.
    if (m_pData && m_nDataLen) target->SetData(m_pData, m_nDataLen);
    target->m_name = m_name;
    target->m_cxform = m_cxform;
    target->m_matrix = m_matrix;
    target->m_bounds = m_bounds;
    target->m_pUserData = m_pUserData;
    target->m_linkType = m_linkType;
    target->m_tagCode = m_tagCode;
    target->m_bExportInFirstFrame = m_bExportInFirstFrame;
    target->m_linkName = m_linkName;
    target->m_linkURL = m_linkURL;
    target->m_linkClass = m_linkClass;
    target->m_bHasGrid = m_bHasGrid;
    target->m_gridRect = m_gridRect;
    // The UniId is copied too, so a copy compares equal to its source under UniId's operator==;
    // the key list and its index are not copied.
    target->m_uniId = m_uniId;
    return 1;
}

kroObj* kroObj::Clone() const { return kroCloneAs<kroObj>(*this); }

void kroObj::GetUsedObjs(std::list<kroObj*>&) const {}

void kroObj::UpdateUniId()
{
    kroDataKeeper::Instance()->InitUniId(this);
    UpdateLibId();
}

void kroObj::UpdateLibId()
{
    if (kroLibrary* lib = kroDataKeeper::Instance()->GetLibrary()) lib->UpdateLibId(this);
}

void kroObj::AddCharacter(kroCharacterKey* key)
{
    // Each entry points at the key's own list node; std::list nodes stay put when others are added
    // or erased, so the index stays usable between calls.
    m_characterKeys.push_back(key);
    // A key listed twice keeps its first place, as a walk finds it; the sizes
    // then differ and the next removal rebuilds the index.
    m_keyAt.emplace(key, std::prev(m_characterKeys.end()));
}

void kroObj::RemoveCharacter(kroCharacterKey* key)
{
    // A size mismatch means the index is stale, from a duplicate key or from m_characterKeys
    // edited directly; the rebuild maps each key to its first node. For a key added twice, the
    // first removal leaves list 1 and index 0, so the next removal rebuilds again.
    if (m_keyAt.size() != m_characterKeys.size()) {
        m_keyAt.clear();
        for (auto it = m_characterKeys.begin(); it != m_characterKeys.end(); ++it) m_keyAt.emplace(*it, it);
    }
    auto at = m_keyAt.find(key);
    if (at == m_keyAt.end()) return;
    m_characterKeys.erase(at->second);
    m_keyAt.erase(at);
}

bool kroObj::IsGObjInstanceOf(unsigned short code) const
{
    // Example: 0x104 has a non-zero low byte and matches only type 0x104; 0x600 compares high
    // bytes, so types 0x600 and 0x601 match while 0x201 does not.
    if (code & 0xFF) return m_objType == code;
    return ((m_objType & 0xFFFF) >> 8) == static_cast<uint32_t>(code >> 8);
}

void kroObj::GetCurrentBounds(kroRect& r) const
{
    r = m_bounds;
    m_matrix.TransformRect(r);
}

void kroObj::GetDrawingBounds(kroRect& r) const
{
    GetCurrentBounds(r);
    // C++ division truncates toward zero: bounds (-30,-30,30,30) give left -1 and right 30/20+2 =
    // 3, so the +2 widens the far edges.
    r.left /= 20;
    r.top /= 20;
    r.right = r.right / 20 + 2;
    r.bottom = r.bottom / 20 + 2;
}

int kroObj::ReadData(const char* path)
{
    if (!path) return 0;
    std::ifstream in(path, std::ios::binary);
    if (!in) return 0;
    return ReadData(in);
}

int kroObj::ReadData(std::istream& in)
{
    FreeData();
    long long len = -1;
    // Whitespace before the length is skipped, but whatever follows it, a space included, is data:
    // "5 abcdefg" keeps " abcd".
    if (!(in >> len)) return -1;
    // A length of 0 or below is returned as it stands with no data ("-3abc" gives -3); one below
    // INT32_MIN gives -1.
    if (len < 1) return len < INT32_MIN ? -1 : static_cast<int>(len);
    if (len > INT32_MAX) return -1;
    // Read in pieces so that a length larger than the file allocates no more
    // than the file holds.
    std::vector<uint8_t> bytes;
    constexpr size_t kPiece = 1 << 16;
    while (bytes.size() < static_cast<size_t>(len)) {
        const size_t want = std::min(kPiece, static_cast<size_t>(len) - bytes.size());
        const size_t had = bytes.size();
        bytes.resize(had + want);
        in.read(reinterpret_cast<char*>(bytes.data() + had), static_cast<std::streamsize>(want));
        // A short read ends the load: "9abc" supplies 3 of 9 bytes, and "2000000000ab" stops after
        // a first piece of 65536 bytes instead of allocating the whole length.
        if (static_cast<size_t>(in.gcount()) != want) return -1;
    }
    SetData(bytes.data(), static_cast<uint32_t>(bytes.size()));
    return static_cast<int>(m_nDataLen);
}

// --- stream form ---

void kroObj::WriteToBinStream(oBinStream& s) const
{
    // Same order as ReadFromBinStream_cur reads; the type, grid and UniId are not in this form.
    s << m_id;
    s.WriteBlockData(m_pData, m_pData ? m_nDataLen : 0);
    s << m_name;
    m_matrix.WriteToBinStream(s);
    m_cxform.WriteToBinStream(s);
    m_bounds.WriteToBinStream(s);
    s << m_linkType << m_tagCode << m_bExportInFirstFrame;
    s << m_linkName << m_linkURL << m_linkClass;
}

bool kroObj::ReadFromBinStream(iBinStream& s)
{
    const kroDataKeeper* keeper = kroDataKeeper::Instance();
    // The tests run from the oldest layout up and the first that holds picks the reader; a
    // document passing none is read in the current layout.
    if (keeper->CheckDocVersion(kroDocVer_1_0) == 0) return ReadFromBinStream_1_0(s);
    if (keeper->CheckDocVersion(kroDocVer_2_0) <= 0) return ReadFromBinStream_2_0(s);
    if (keeper->CheckDocVersion(kroDocVer_2_02) <= 0) return ReadFromBinStream_2_02(s);
    return ReadFromBinStream_cur(s);
}

bool kroObj::ReadCommonHead(iBinStream& s)
{
    FreeData();
    s >> m_id;
    std::vector<uint8_t> data;
    s.ReadBlockData(data);
    if (!data.empty()) SetData(data.data(), static_cast<uint32_t>(data.size()));
    s >> m_name;
    m_matrix.ReadFromBinStream(s);
    m_cxform.ReadFromBinStream(s);
    m_bounds.ReadFromBinStream(s);
    s >> m_linkType;
    return s.Good();
}

bool kroObj::ReadFromBinStream_1_0(iBinStream& s)
{
    ReadCommonHead(s);
    unsigned short skip;
    // The oldest layout has four unsigned shorts around the tag code that are read and dropped,
    // and no export-in-first-frame flag, so that field keeps its value.
    s >> skip >> m_tagCode >> skip >> skip >> skip >> m_linkName;
    return s.Good();
}

bool kroObj::ReadFromBinStream_2_0(iBinStream& s)
{
    ReadFromBinStream_1_0(s);
    s >> m_linkURL;
    return s.Good();
}

bool kroObj::ReadFromBinStream_2_02(iBinStream& s)
{
    ReadFromBinStream_2_0(s);
    s >> m_linkClass;
    return s.Good();
}

bool kroObj::ReadFromBinStream_cur(iBinStream& s)
{
    ReadCommonHead(s);
    s >> m_tagCode >> m_bExportInFirstFrame >> m_linkName >> m_linkURL >> m_linkClass;
    return s.Good();
}

// --- bounded reader ---

void kroObj::StartRead(uint32_t pos)
{
    m_reader.Reset(m_pData, m_nDataLen, pos);
    m_nTagEnd = m_nTagLen = 0;
}

uint16_t kroObj::GetTag()
{
    // Headers are bounded by the data only: the next tag starts past the last one's end.
    m_reader.ClearLimit();
    uint16_t code = 0;
    uint32_t len = 0;
    if (!m_reader.GetTagHeader(code, len)) return 0;
    m_nTagLen = len;
    // Summed in 64 bits because a long length near UINT32_MAX plus the position would wrap; the
    // clamped end still leaves the data's end as the real bound. Example: a 2-byte header with
    // length 3 gives end 5.
    const uint64_t end = static_cast<uint64_t>(m_reader.m_pos) + len;
    m_nTagEnd = static_cast<uint32_t>(std::min<uint64_t>(end, UINT32_MAX));
    m_reader.SetLimit(m_nTagEnd);
    return code;
}

// --- kroComponent, factory ---

kroComponent::kroComponent() { kroDataKeeper::Instance()->InitUniId(this); }

kroObj* kroComponent::Clone() const { return kroCloneAs<kroComponent>(*this); }

kroCharacterKey* kroSWFLibFactory::CreateCharacterKey() const { return new kroCharacterKey(); }
