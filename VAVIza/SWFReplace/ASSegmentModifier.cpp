#include "VAVIza/SWFReplace/ASSegmentModifier.h"

#include <cstring>
#include <map>
#include <vector>

namespace {

// Action codes whose operands hold strings or offsets.
constexpr uint8_t kGetURL = 0x83, kConstantPool = 0x88, kSetTarget = 0x8B, kGotoLabel = 0x8C,
                  kDefineFunction2 = 0x8E, kTry = 0x8F, kWith = 0x94, kPush = 0x96, kJump = 0x99,
                  kDefineFunction = 0x9B, kIf = 0x9D;

// One run of an action's body as the walk split it: bytes copied as they are,
// a string offered for replacement, or a 16-bit offset or size recomputed for
// the new layout.
struct Piece {
    enum Kind : uint8_t { kBytes, kString, kField } kind;
    uint32_t start;   // in the body
    uint32_t length;  // a string's without its zero
    // A field's value spans the old block offsets from..to.
    int64_t from = 0, to = 0;
    bool isSigned = false;
};

// Splits one action's body into pieces; a read past the body's declared end
// marks it overrun (the action is then copied unchanged).
class BodyWalk {
public:
    BodyWalk(const uint8_t* body, uint32_t length, uint32_t actionEnd)
        : m_body(body), m_length(length), m_actionEnd(actionEnd) {}

    bool Bytes(uint32_t n)
    {
        if (m_length - m_pos < n)
            return Overrun();
        if (n == 0)
            return true;
        if (!m_pieces.empty() && m_pieces.back().kind == Piece::kBytes)
            m_pieces.back().length += n;
        else
            m_pieces.push_back({Piece::kBytes, m_pos, n});
        m_pos += n;
        return true;
    }
    bool Byte(uint8_t& v)
    {
        if (m_length - m_pos < 1)
            return Overrun();
        v = m_body[m_pos];
        return Bytes(1);
    }
    bool Word(uint16_t& v)
    {
        if (m_length - m_pos < 2)
            return Overrun();
        v = static_cast<uint16_t>(m_body[m_pos] | (m_body[m_pos + 1] << 8));
        return Bytes(2);
    }
    bool String()
    {
        const void* nul = m_pos < m_length ? std::memchr(m_body + m_pos, 0, m_length - m_pos) : nullptr;
        if (!nul)
            return Overrun();
        const uint32_t n = static_cast<uint32_t>(static_cast<const uint8_t*>(nul) - (m_body + m_pos));
        m_pieces.push_back({Piece::kString, m_pos, n});
        m_pos += n + 1;
        return true;
    }
    // A 16-bit value counted from the old offset `from`; `to` is where it leads.
    bool Field(bool isSigned, int64_t from, int64_t& to)
    {
        uint16_t raw = 0;
        if (m_length - m_pos < 2)
            return Overrun();
        raw = static_cast<uint16_t>(m_body[m_pos] | (m_body[m_pos + 1] << 8));
        to = from + (isSigned ? static_cast<int16_t>(raw) : raw);
        m_pieces.push_back({Piece::kField, m_pos, 2, from, to, isSigned});
        m_pos += 2;
        return true;
    }
    // From the end of the action (a branch's or a function's base).
    bool FieldFromEnd(bool isSigned)
    {
        int64_t to = 0;
        return Field(isSigned, m_actionEnd, to);
    }
    void Rest() { Bytes(m_length - m_pos); }
    bool AtEnd() const { return m_pos >= m_length; }

    bool overrun() const { return m_overrun; }
    uint32_t actionEnd() const { return m_actionEnd; }
    std::vector<Piece>& pieces() { return m_pieces; }

private:
    bool Overrun()
    {
        m_overrun = true;
        return false;
    }

    const uint8_t* m_body;
    uint32_t m_length;
    uint32_t m_actionEnd;
    uint32_t m_pos = 0;
    bool m_overrun = false;
    std::vector<Piece> m_pieces;
};

bool WalkStrings(BodyWalk& w, unsigned count)
{
    for (unsigned i = 0; i < count; ++i)
        if (!w.String())
            return false;
    return true;
}

bool WalkGetURL(BodyWalk& w) { return WalkStrings(w, 2); }
bool WalkOneString(BodyWalk& w) { return w.String(); }

bool WalkConstantPool(BodyWalk& w)
{
    uint16_t count = 0;
    return w.Word(count) && WalkStrings(w, count);
}

bool WalkDefineFunction(BodyWalk& w)
{
    uint16_t count = 0;
    return w.String() && w.Word(count) && WalkStrings(w, count) && w.FieldFromEnd(false);
}

bool WalkDefineFunction2(BodyWalk& w)
{
    uint16_t count = 0, flags = 0;
    uint8_t registers = 0;
    if (!w.String() || !w.Word(count) || !w.Byte(registers) || !w.Word(flags))
        return false;
    for (unsigned i = 0; i < count; ++i) {
        uint8_t reg = 0;
        if (!w.Byte(reg) || !w.String())
            return false;
    }
    return w.FieldFromEnd(false);
}

// The try, catch and finally sizes each count from the end of the block before.
bool WalkTry(BodyWalk& w)
{
    uint8_t flags = 0;
    int64_t tryEnd = 0, catchEnd = 0, finallyEnd = 0;
    if (!w.Byte(flags) || !w.Field(false, w.actionEnd(), tryEnd) || !w.Field(false, tryEnd, catchEnd) ||
        !w.Field(false, catchEnd, finallyEnd))
        return false;
    uint8_t reg = 0;
    return (flags & 0x04) ? w.Byte(reg) : w.String();
}

bool WalkWith(BodyWalk& w) { return w.FieldFromEnd(false); }
bool WalkBranch(BodyWalk& w) { return w.FieldFromEnd(true); }

// Push values: a type byte, then the value's bytes by type.
bool WalkPush(BodyWalk& w)
{
    static constexpr uint8_t kValueBytes[] = {0, 4, 0, 0, 1, 1, 8, 4, 1, 2};
    while (!w.AtEnd()) {
        uint8_t type = 0;
        if (!w.Byte(type))
            return false;
        if (type == 0 ? !w.String() : !w.Bytes(type < sizeof kValueBytes ? kValueBytes[type] : 0))
            return false;
    }
    return true;
}

// Splits the body by the action's operands; false when they overrun it.
bool WalkAction(uint8_t code, BodyWalk& w)
{
    using Walker = bool (*)(BodyWalk&);
    static const std::map<uint8_t, Walker> kWalkers = {
        {kGetURL, WalkGetURL},          {kConstantPool, WalkConstantPool}, {kSetTarget, WalkOneString},
        {kGotoLabel, WalkOneString},    {kDefineFunction2, WalkDefineFunction2}, {kTry, WalkTry},
        {kWith, WalkWith},              {kJump, WalkBranch},              {kDefineFunction, WalkDefineFunction},
        {kIf, WalkBranch},
    };
    bool ok = true;
    if (code == kPush) {
        ok = WalkPush(w);
    } else if (auto it = kWalkers.find(code); it != kWalkers.end()) {
        ok = it->second(w);
    }
    if (ok)
        w.Rest();  // bytes after the operands stay as they were
    return ok && !w.overrun();
}

// A recomputed field: where it lies in the output and what it spans.
struct FieldAt {
    size_t outPos;
    int64_t from, to;
    bool isSigned;
};

}  // namespace

ASSegmentModifier::~ASSegmentModifier() = default;

std::string ASSegmentModifier::StrRemoveQuotation(const std::string& text)
{
    if (text.size() >= 3 && text.front() == '"' && text.back() == '"')
        return text.substr(1, text.size() - 2);
    return text;
}

bool ASSegmentModifier::CheckActionLength() const
{
    return static_cast<uint64_t>(m_pos) + 3 + m_actionLength <= m_in.size();
}

size_t& ASSegmentModifier::RefusedReplacements()
{
    thread_local size_t refused = 0;
    return refused;
}

void ASSegmentModifier::Modify()
{
    m_out.clear();
    m_modified = false;
    const uint32_t n = static_cast<uint32_t>(m_in.size());
    bool replaced = false;
    const auto keepAsItWas = [this, &replaced] {
        if (replaced)
            ++RefusedReplacements();
        m_out = m_in;
        m_modified = false;
    };

    std::map<int64_t, int64_t> newOffset;  // old action start -> new
    std::vector<FieldAt> fields;
    m_pos = 0;
    while (m_pos < n) {
        newOffset[m_pos] = static_cast<int64_t>(m_out.size());
        const uint8_t code = m_in[m_pos];
        if (code < 0x80) {
            m_out.push_back(code);
            ++m_pos;
            continue;
        }
        m_actionLength = n - m_pos >= 3 ? static_cast<uint32_t>(m_in[m_pos + 1] | (m_in[m_pos + 2] << 8)) : 0;
        if (n - m_pos < 3 || !CheckActionLength())
            return keepAsItWas();  // an action past the block: nothing after it can be placed
        const uint8_t* body = m_in.data() + m_pos + 3;
        const uint32_t actionEnd = m_pos + 3 + m_actionLength;
        BodyWalk walk(body, m_actionLength, actionEnd);
        std::vector<Piece> pieces;
        if (WalkAction(code, walk))
            pieces = std::move(walk.pieces());
        else if (m_actionLength)
            pieces.push_back({Piece::kBytes, 0, m_actionLength});  // operands overrun: copied as they are

        // The new body; strings offered once. A body past 16 bits keeps the old strings.
        for (bool offer : {true, false}) {
            std::vector<uint8_t> newBody;
            std::vector<FieldAt> bodyFields;
            bool any = false;
            for (const Piece& p : pieces) {
                if (p.kind == Piece::kString && offer && m_stringRepFunc) {
                    std::string text(reinterpret_cast<const char*>(body + p.start), p.length);
                    if (const char* r = m_stringRepFunc(g_CTX, 0, text.data())) {
                        any = true;
                        newBody.insert(newBody.end(), r, r + std::strlen(r));
                        newBody.push_back(0);
                        continue;
                    }
                }
                if (p.kind == Piece::kField)
                    bodyFields.push_back({newBody.size(), p.from, p.to, p.isSigned});
                const uint32_t copy = p.length + (p.kind == Piece::kString ? 1 : 0);
                newBody.insert(newBody.end(), body + p.start, body + p.start + copy);
            }
            if (newBody.size() > 0xFFFF) {
                if (any)
                    ++RefusedReplacements();
                continue;
            }
            m_out.push_back(code);
            m_out.push_back(static_cast<uint8_t>(newBody.size()));
            m_out.push_back(static_cast<uint8_t>(newBody.size() >> 8));
            for (FieldAt& f : bodyFields) {
                f.outPos += m_out.size();
                fields.push_back(f);
            }
            m_out.insert(m_out.end(), newBody.begin(), newBody.end());
            replaced = replaced || any;
            break;
        }
        m_pos = actionEnd;
    }
    newOffset[n] = static_cast<int64_t>(m_out.size());

    bool shifted = false;
    for (const auto& [oldAt, newAt] : newOffset)
        shifted = shifted || oldAt != newAt;
    for (const FieldAt& f : fields) {
        const auto from = newOffset.find(f.from), to = newOffset.find(f.to);
        if (from == newOffset.end() || to == newOffset.end()) {
            // Into the middle of an action or out of the block: the old value
            // holds only while nothing moved.
            if (shifted)
                return keepAsItWas();
            continue;
        }
        const int64_t v = to->second - from->second;
        if (f.isSigned ? (v < INT16_MIN || v > INT16_MAX) : (v < 0 || v > UINT16_MAX))
            return keepAsItWas();
        m_out[f.outPos] = static_cast<uint8_t>(v);
        m_out[f.outPos + 1] = static_cast<uint8_t>(v >> 8);
    }
    m_modified = replaced;
}
