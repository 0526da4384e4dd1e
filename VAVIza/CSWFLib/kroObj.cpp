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
    for (kroCharacterKey* key : m_characterKeys) key->ClearObj();
    m_characterKeys.clear();
}

void kroObj::SetData(const uint8_t* data, uint32_t len)
{
    FreeData();
    if (!data || len == 0) return;
    m_pData = new uint8_t[len];
    std::memcpy(m_pData, data, len);
    m_nDataLen = len;
}

void kroObj::FreeData()
{
    delete[] m_pData;
    m_pData = nullptr;
    m_nDataLen = 0;
}

int kroObj::Copy(kroObj* target) const
{
    if (!target) return -1;
    if (target == this) return 1;
    target->m_nPos = m_nPos;
    target->m_nTagEnd = m_nTagEnd;
    target->m_nTagLen = m_nTagLen;
    target->m_nBitCount = m_nBitCount;
    target->m_nBitBuf = m_nBitBuf;
    target->m_bTagBound = m_bTagBound;
    target->m_bReadError = m_bReadError;
    target->m_objType = m_objType;
    target->m_id = m_id;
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

void kroObj::AddCharacter(kroCharacterKey* key) { m_characterKeys.push_back(key); }

void kroObj::RemoveCharacter(kroCharacterKey* key)
{
    auto it = std::find(m_characterKeys.begin(), m_characterKeys.end(), key);
    if (it != m_characterKeys.end()) m_characterKeys.erase(it);
}

bool kroObj::IsGObjInstanceOf(unsigned short code) const
{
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
    if (!(in >> len)) return -1;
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
        if (static_cast<size_t>(in.gcount()) != want) return -1;
    }
    SetData(bytes.data(), static_cast<uint32_t>(bytes.size()));
    return static_cast<int>(m_nDataLen);
}

// --- stream form ---

void kroObj::WriteToBinStream(oBinStream& s) const
{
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

uint32_t kroObj::ReadLimit() const
{
    if (!m_pData) return 0;
    return m_bTagBound ? std::min(m_nTagEnd, m_nDataLen) : m_nDataLen;
}

void kroObj::StartRead(uint32_t pos)
{
    m_nPos = pos;
    m_bTagBound = false;
    m_bReadError = false;
    m_nTagEnd = m_nTagLen = 0;
    InitBits();
}

bool kroObj::Have(uint32_t n)
{
    if (m_nPos <= ReadLimit() && ReadLimit() - m_nPos >= n) return true;
    m_bReadError = true;
    return false;
}

uint8_t kroObj::GetByte()
{
    if (!Have(1)) return 0;
    return m_pData[m_nPos++];
}

uint16_t kroObj::GetWord()
{
    if (!Have(2)) return 0;
    const uint16_t v = static_cast<uint16_t>(m_pData[m_nPos] | m_pData[m_nPos + 1] << 8);
    m_nPos += 2;
    return v;
}

uint32_t kroObj::GetDWord()
{
    if (!Have(4)) return 0;
    const uint8_t* p = m_pData + m_nPos;
    m_nPos += 4;
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

std::string kroObj::GetString()
{
    std::string out;
    const uint32_t limit = ReadLimit();
    while (m_nPos < limit) {
        const uint8_t c = m_pData[m_nPos++];
        if (c == 0) return out;
        out.push_back(static_cast<char>(c));
    }
    m_bReadError = true;
    return out;
}

uint16_t kroObj::GetTag()
{
    // Headers are bounded by the data only: the next tag starts past the last one's end.
    if (!m_pData || m_nPos > m_nDataLen || m_nDataLen - m_nPos < 2) return 0;
    const uint16_t header = static_cast<uint16_t>(m_pData[m_nPos] | m_pData[m_nPos + 1] << 8);
    m_nPos += 2;
    uint32_t len = header & 0x3F;
    if (len == 0x3F) {
        if (m_nDataLen - m_nPos < 4) return 0;
        const uint8_t* p = m_pData + m_nPos;
        len = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
        m_nPos += 4;
    }
    m_nTagLen = len;
    const uint64_t end = static_cast<uint64_t>(m_nPos) + len;
    m_nTagEnd = static_cast<uint32_t>(std::min<uint64_t>(end, UINT32_MAX));
    m_bTagBound = true;
    return static_cast<uint16_t>(header >> 6);
}

uint32_t kroObj::GetBits(long n)
{
    if (n < 0 || n > 32) {
        m_bReadError = true;
        return 0;
    }
    uint64_t v = 0;
    while (n > 0) {
        if (m_nBitCount == 0) {
            if (!Have(1)) return 0;
            m_nBitBuf = m_pData[m_nPos++];
            m_nBitCount = 8;
        }
        const uint32_t take = std::min<uint32_t>(static_cast<uint32_t>(n), m_nBitCount);
        const uint32_t bits = (m_nBitBuf >> (m_nBitCount - take)) & ((1u << take) - 1);
        v = (v << take) | bits;
        m_nBitCount -= take;
        n -= take;
    }
    return static_cast<uint32_t>(v);
}

int32_t kroObj::GetSBits(long n)
{
    const uint32_t v = GetBits(n);
    if (n <= 0 || n > 32) return 0;
    if (n == 32) return static_cast<int32_t>(v);
    const uint32_t sign = 1u << (n - 1);
    return static_cast<int32_t>((v ^ sign) - sign);
}

void kroObj::GetRect(kroRect& r)
{
    InitBits();
    const long n = static_cast<long>(GetBits(5));
    r.left = GetSBits(n);
    r.right = GetSBits(n);
    r.top = GetSBits(n);
    r.bottom = GetSBits(n);
    r.NormalizeRect();
}

void kroObj::GetMatrix(kroMatrix& m)
{
    constexpr float kFixed = 1.0f / 65536.0f;
    InitBits();
    if (GetBits(1)) {
        const long n = static_cast<long>(GetBits(5));
        m.m_e11 = static_cast<float>(GetSBits(n)) * kFixed;
        m.m_e22 = static_cast<float>(GetSBits(n)) * kFixed;
    } else {
        m.m_e11 = m.m_e22 = 1.0f;
    }
    if (GetBits(1)) {
        const long n = static_cast<long>(GetBits(5));
        m.m_e12 = static_cast<float>(GetSBits(n)) * kFixed;
        m.m_e21 = static_cast<float>(GetSBits(n)) * kFixed;
    } else {
        m.m_e12 = m.m_e21 = 0.0f;
    }
    const long n = static_cast<long>(GetBits(5));
    m.m_x = GetSBits(n);
    m.m_y = GetSBits(n);
}

void kroObj::GetCxform(kroCxform& c, bool withAlpha)
{
    constexpr float kFixed = 0.00390625f;
    InitBits();
    const bool hasAdd = GetBits(1) != 0;
    const bool hasMult = GetBits(1) != 0;
    const long n = static_cast<long>(GetBits(4));
    auto term = [&] { return static_cast<int16_t>(GetSBits(n)); };
    c.aa = 1.0f;
    c.ab = 0;
    if (hasMult) {
        c.ra = term() * kFixed;
        c.ga = term() * kFixed;
        c.ba = term() * kFixed;
        if (withAlpha) c.aa = term() * kFixed;
    } else {
        c.ra = c.ga = c.ba = 1.0f;
    }
    if (hasAdd) {
        c.rb = term();
        c.gb = term();
        c.bb = term();
        if (withAlpha) c.ab = term();
    } else {
        c.rb = c.gb = c.bb = 0;
    }
}

void kroObj::GetColor(kroColor& c, bool withAlpha)
{
    c.red = GetByte();
    c.green = GetByte();
    c.blue = GetByte();
    if (withAlpha) c.alpha = GetByte();
}

// --- kroComponent, factory ---

kroComponent::kroComponent() { kroDataKeeper::Instance()->InitUniId(this); }

kroObj* kroComponent::Clone() const { return kroCloneAs<kroComponent>(*this); }

kroCharacterKey* kroSWFLibFactory::CreateCharacterKey() const { return new kroCharacterKey(); }
