// Test-side helpers of the script string replacement tests: an action
// assembler and walker written apart from the modifiers, a string map
// installed as the replace function, and small movies read by the reader.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Platform/testsupport/SwfBytes.h"
#include "Platform/testsupport/TestSupport.h"
#include "SWFBase/SWFParse/SWFParse.h"
#include "SWFBase/SWFParse/SWFTag.h"
#include "VAVIza/SWFReplace/CSWFTagFinder.h"
#include "VAVIza/SWFReplace/SWFBufferModifier.h"

namespace scripttest {

using vex::test::Bytes;

inline Bytes Cat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

inline Bytes Str(const std::string& s)
{
    Bytes out(s.begin(), s.end());
    out.push_back(0);
    return out;
}

inline Bytes U16(uint32_t v) { return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)}; }
inline Bytes U32(uint32_t v)
{
    return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
            static_cast<uint8_t>(v >> 24)};
}

// An action with a body (code 0x80 and above): code, 16-bit length, body.
inline Bytes Act(uint8_t code, const Bytes& body) { return Cat({{code}, U16(body.size()), body}); }
inline Bytes PushStr(const std::string& s) { return Act(0x96, Cat({{0}, Str(s)})); }
inline Bytes Pool(const std::vector<std::string>& strings)
{
    Bytes body = U16(strings.size());
    for (const std::string& s : strings)
        body = Cat({body, Str(s)});
    return Act(0x88, body);
}

struct Action {
    size_t offset;
    uint8_t code;
    Bytes body;
};

// The actions of a block, cut at one that runs past its end.
inline std::vector<Action> Walk(const Bytes& block)
{
    std::vector<Action> out;
    for (size_t pos = 0; pos < block.size();) {
        const uint8_t code = block[pos];
        if (code < 0x80) {
            out.push_back({pos, code, {}});
            ++pos;
            continue;
        }
        if (pos + 3 > block.size())
            break;
        const size_t n = block[pos + 1] | (block[pos + 2] << 8);
        if (pos + 3 + n > block.size())
            break;
        out.push_back({pos, code, Bytes(block.begin() + pos + 3, block.begin() + pos + 3 + n)});
        pos += 3 + n;
    }
    return out;
}

// For each branch, function, With and Try of a block: the indices of the
// actions its offsets and sizes lead to (the count of actions for the end of
// the block, -1 for anywhere else).
inline std::vector<int> Targets(const Bytes& block)
{
    const std::vector<Action> acts = Walk(block);
    std::map<size_t, int> index;
    for (size_t i = 0; i < acts.size(); ++i)
        index[acts[i].offset] = static_cast<int>(i);
    index[block.size()] = static_cast<int>(acts.size());
    auto at = [&](int64_t off) {
        auto it = index.find(static_cast<size_t>(off));
        return off >= 0 && it != index.end() ? it->second : -1;
    };
    auto word = [](const Bytes& b, size_t p) { return p + 2 <= b.size() ? b[p] | (b[p + 1] << 8) : 0; };
    std::vector<int> out;
    for (const Action& a : acts) {
        const int64_t end = static_cast<int64_t>(a.offset + 3 + a.body.size());
        const Bytes& b = a.body;
        switch (a.code) {
        case 0x99:
        case 0x9D:
            out.push_back(at(end + static_cast<int16_t>(word(b, 0))));
            break;
        case 0x94:
            out.push_back(at(end + word(b, 0)));
            break;
        case 0x9B:
        case 0x8E:  // the code size ends the function head
            out.push_back(at(end + word(b, b.size() >= 2 ? b.size() - 2 : 0)));
            break;
        case 0x8F: {
            const int64_t t = end + word(b, 1), c = t + word(b, 3), f = c + word(b, 5);
            out.push_back(at(t));
            out.push_back(at(c));
            out.push_back(at(f));
            break;
        }
        default:
            break;
        }
    }
    return out;
}

inline Bytes U30(uint32_t v)
{
    Bytes out;
    do {
        uint8_t b = v & 0x7F;
        v >>= 7;
        out.push_back(b | (v ? 0x80 : 0));
    } while (v);
    return out;
}

// A block: version, an integer, no unsigned integers, a double, the strings,
// then bytes standing for everything after the string table.
inline Bytes AbcBlock(const std::vector<std::string>& strings, bool withHeader)
{
    Bytes out = withHeader ? Cat({U32(1), Str("frame1")}) : Bytes{};
    out = Cat({out, U16(16), U16(46), U30(2), U30(300), U30(0), U30(2), Bytes(8, 0x40), U30(strings.size() + 1)});
    for (const std::string& s : strings)
        out = Cat({out, U30(s.size()), Bytes(s.begin(), s.end())});
    return Cat({out, {1, 2, 0, 0xFF, 0x80, 7}});
}

// --- records of every kind that holds action blocks

inline const Bytes kEndAction{0};

// One action block holding the string twice (a Push and a GetURL).
inline Bytes Block(const std::string& s) { return Cat({PushStr(s), Act(0x83, Cat({Str(s), Str("")})), kEndAction}); }

// Record bodies, sizes computed here from the blocks they hold.
inline Bytes DoActionBody(const std::string& s) { return Block(s); }
inline Bytes DoInitBody(const std::string& s) { return Cat({U16(5), Block(s)}); }
inline Bytes ButtonBody(const std::string& s) { return Cat({U16(7), {0x01, 5, 0, 1, 0, 0x00}, {0}, Block(s)}); }
inline Bytes Button2Body(const std::string& a, const std::string& b)
{
    const Bytes records = {0x01, 5, 0, 1, 0, 0x00, 0x00, 0};  // one record (up state), then its end
    return Cat({U16(8), {0}, U16(2 + records.size()), records, U16(4 + Block(a).size()), U16(0x0008), Block(a),
                U16(0), U16(0x0001), Block(b)});
}
// A placement with a character, a name and two clip action records; in
// version 6 and later the second is a key press with its key code.
inline Bytes Place2Body(const std::string& a, const std::string& b, int version)
{
    const bool wide = version > 5;
    auto flags = [&](uint32_t v) { return wide ? U32(v) : U16(v); };
    const Bytes second = wide ? Cat({flags(0x20000), U32(1 + Block(b).size()), {13}, Block(b)})
                              : Cat({flags(0x0002), U32(Block(b).size()), Block(b)});
    return Cat({{0x80 | 0x20 | 0x02}, U16(1), U16(5), Str("inst"), U16(0), flags(0x20003),
                flags(0x0001), U32(Block(a).size()), Block(a), second, flags(0)});
}
// PlaceObject3 with a class name, a blur filter, a blend mode and a cache byte.
inline Bytes Place3Body(const std::string& a, const std::string& b)
{
    const Bytes blur = {1, 1, 0, 0, 4, 0, 0, 0, 4, 0, 1};
    return Cat({U16(0x80 | 0x02 | 0x0800 | 0x0100 | 0x0200 | 0x0400), U16(1), Str("pkg.Clip"), U16(5), blur, {2}, {1},
                U16(0), U32(0x20003), U32(0x0001), U32(Block(a).size()), Block(a), U32(0x0004),
                U32(Block(b).size()), Block(b), U32(0)});
}

inline Bytes Sprite5() { return vex::test::TagRecord(39, Cat({U16(5), U16(1), vex::test::TagRecord(1, {}), {0, 0}})); }

// Movies holding every kind of record with the given strings.
inline std::vector<Bytes> Records(const std::string& a, const std::string& b, int version)
{
    std::vector<Bytes> out = {Sprite5(), vex::test::TagRecord(12, DoActionBody(a)), vex::test::TagRecord(59, DoInitBody(a)),
                              vex::test::TagRecord(7, ButtonBody(a)), vex::test::TagRecord(34, Button2Body(a, b)),
                              vex::test::TagRecord(26, Place2Body(a, b, version))};
    if (version >= 10)
        out.push_back(vex::test::TagRecord(70, Place3Body(a, b)));
    out.push_back(vex::test::TagRecord(1, {}));
    return out;
}

inline Bytes ExpectedBody(unsigned short code, const std::string& a, const std::string& b, int version)
{
    switch (code) {
    case 12: return DoActionBody(a);
    case 59: return DoInitBody(a);
    case 7: return ButtonBody(a);
    case 34: return Button2Body(a, b);
    case 26: return Place2Body(a, b, version);
    default: return Place3Body(a, b);
    }
}

// The replace function over a map set for the test; counts its calls.
struct StringMap {
    std::map<std::string, std::string> map;
    std::vector<std::string> offered;
    StringMap* self = this;

    using Map = std::map<std::string, std::string>;
    StringMap() : StringMap(Map()) {}
    explicit StringMap(Map m) : map(std::move(m))
    {
        g_CTX = reinterpret_cast<void**>(&self);
        CSWFBufferModifier::m_stringRepFunc = &StringMap::Func;
    }
    ~StringMap()
    {
        CSWFBufferModifier::m_stringRepFunc = nullptr;
        g_CTX = nullptr;
    }
    static char* Func(void** ctx, int, char* text)
    {
        StringMap* m = *reinterpret_cast<StringMap**>(ctx);
        m->offered.emplace_back(text);
        auto it = m->map.find(text);
        return it == m->map.end() ? nullptr : it->second.data();
    }
};

// A movie of the given records, written to a scratch file and read.
struct TestMovie {
    vex::test::ScratchDir dir;
    std::string path;
    CSWFParse parse;
    bool ok = false;

    TestMovie(const std::vector<Bytes>& records, uint8_t version, const std::string& name = "m.swf")
    {
        Bytes tags;
        for (const Bytes& r : records)
            tags.insert(tags.end(), r.begin(), r.end());
        tags.push_back(0);
        tags.push_back(0);
        static const Bytes kRect{0x78, 0x00, 0x05, 0x5F, 0x00, 0x00, 0x0F, 0xA0, 0x00};
        const Bytes file = vex::test::MovieFile(tags, version, kRect, 12 << 8, 1);
        path = dir.file(name);
        FILE* f = fopen(path.c_str(), "wb");
        fwrite(file.data(), 1, file.size(), f);
        fclose(f);
        ok = parse.ParseFileStructure(path.c_str(), false);
        parse.m_strPath = path;
    }
    ASSegIndex Index()
    {
        ASSegIndex index;
        CSWFTagFinder().IndexAllASSegByPTag(&parse, index);
        return index;
    }
    // The first indexed record of that code and its blocks.
    std::pair<CSWFTag*, std::vector<CSWFActionSegment*>> Owner(unsigned short code)
    {
        for (auto& [tag, blocks] : Index())
            if (tag->Code() == code)
                return {tag, blocks};
        return {nullptr, {}};
    }
    // The whole record of a tag, header included.
    Bytes Record(const CSWFTag* tag) const
    {
        const uint8_t* p = parse.DataAt(tag->m_tagPair.offset, tag->m_tagPair.length);
        return p ? Bytes(p, p + tag->m_tagPair.length) : Bytes();
    }
};

}  // namespace scripttest
