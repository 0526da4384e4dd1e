/*
 * Reads SWF movies from the fixture folders, takes the bodies of tags 72 and 82, and walks each
 * ABC block with its own small Cursor to count every table. These counts, and the strings read
 * along the way, give the segment's reader something to be compared against. Cursor throws
 * out_of_range on any read past the body. CountAbc catches that one exception and reports it as ok
 * false, keeping whatever counts were already filled in.
 */
#include "SWFBase/ASDecompile/AS3TestMovie_test.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <stdexcept>

#include "Platform/testsupport/SwfBytes.h"
#include "Platform/testsupport/TestSupport.h"

namespace as3test {

namespace {

struct Cursor {
    const uint8_t* p;
    size_t n;
    size_t pos = 0;
    uint8_t u8() {
        // Throws instead of returning a default, so a bad walk ends at the first overrun.
        if (pos >= n) throw std::out_of_range("abc");
        return p[pos++];
    }
    uint32_t u30() {
        uint32_t v = 0;
        // A u30 takes at most five bytes and stops at the first byte without its high bit; 0xAC
        // 0x02 reads as 300.
        for (int i = 0; i < 5; ++i) {
            uint8_t b = u8();
            v |= uint32_t(b & 0x7F) << (7 * i);
            if (!(b & 0x80)) break;
        }
        return v;
    }
    void skip(size_t k) {
        // Written as n - pos, which cannot overflow because pos never passes n.
        if (n - pos < k) throw std::out_of_range("abc");
        pos += k;
    }
    void traits() {
        uint32_t c = u30();
        for (uint32_t i = 0; i < c; ++i) {
            u30();
            uint8_t kind = u8();
            // Kinds 0 and 6 carry three u30s plus a value-kind byte that is present only when the
            // value index is nonzero. Kinds 1 to 5 carry two u30s, and any other kind stops the
            // walk.
            switch (kind & 0xF) {
            case 0: case 6: { u30(); u30(); if (u30()) u8(); break; }
            case 1: case 2: case 3: case 4: case 5: u30(); u30(); break;
            default: throw std::out_of_range("trait kind");
            }
            // When bit 0x40 of the kind is set, a count of indices follows.
            if (kind & 0x40) { uint32_t m = u30(); for (uint32_t j = 0; j < m; ++j) u30(); }
        }
    }
};

// A stored count of 0 is read as 1, so the loops from entry 1 run no times. The reported counts
// include the reserved entry 0.
uint32_t Pool(uint32_t n) { return n == 0 ? 1 : n; }

}  // namespace

std::vector<AbcBlock> ReadAbcBlocks(const std::string& path) {
    const std::vector<uint8_t> movie = vex::test::UncompressedMovie(vex::test::ReadFile(path));
    std::vector<AbcBlock> blocks;
    // A movie shorter than nine bytes yields no blocks.
    if (movie.size() < 9) return blocks;
    for (const vex::test::TagRef& tag : vex::test::WalkTags(movie, vex::test::FirstTagOffset(movie)).tags)
        if (tag.code == 72 || tag.code == 82)
            blocks.push_back({static_cast<uint8_t>(tag.code),
                              std::vector<uint8_t>(movie.begin() + static_cast<long>(tag.body),
                                                   movie.begin() + static_cast<long>(tag.End()))});
    return blocks;
}

AbcCounts CountAbc(const AbcBlock& block) {
    AbcCounts c;
    Cursor r{block.body.data(), block.body.size()};
    try {
        if (block.tagCode == 82) {
            // Tag 82 starts with four bytes and a NUL-terminated name; the loop reads up to and
            // including the NUL.
            r.skip(4);
            while (r.u8() != 0) {
            }
        }
        // Skips the two 16-bit version fields.
        r.skip(4);
        c.ints = Pool(r.u30());
        for (uint32_t i = 1; i < c.ints; ++i) r.u30();
        c.uints = Pool(r.u30());
        for (uint32_t i = 1; i < c.uints; ++i) r.u30();
        c.doubles = Pool(r.u30());
        // Each double takes a fixed eight bytes; Pool keeps doubles at 1 or more, so doubles - 1
        // cannot wrap.
        r.skip(8 * size_t(c.doubles - 1));
        c.strings = Pool(r.u30());
        // Entry 0 is stored as "" so that a position in strings_ equals the pool index.
        c.strings_.push_back("");
        for (uint32_t i = 1; i < c.strings; ++i) {
            uint32_t len = r.u30();
            const size_t at = r.pos;
            r.skip(len);
            std::string s(reinterpret_cast<const char*>(block.body.data() + at), len);
            // Like the reader, keeps only the part of each string before its first NUL.
            c.strings_.push_back(s.substr(0, s.find('\0')));
        }
        c.namespaces = Pool(r.u30());
        // Each namespace is a kind byte and a name index.
        for (uint32_t i = 1; i < c.namespaces; ++i) { r.u8(); r.u30(); }
        c.nsSets = Pool(r.u30());
        for (uint32_t i = 1; i < c.nsSets; ++i) { uint32_t k = r.u30(); for (uint32_t j = 0; j < k; ++j) r.u30(); }
        c.multinames = Pool(r.u30());
        for (uint32_t i = 1; i < c.multinames; ++i) {
            switch (r.u8()) {
            // The first group of kinds takes two u30s and the second group one. Kind 0x1D takes a
            // base and then a counted list, and any other kind reads nothing further.
            case 0x07: case 0x0D: case 0x09: case 0x0E: r.u30(); r.u30(); break;
            case 0x0F: case 0x10: case 0x1B: case 0x1C: r.u30(); break;
            case 0x1D: { r.u30(); uint32_t k = r.u30(); for (uint32_t j = 0; j < k; ++j) r.u30(); break; }
            default: break;
            }
        }
        c.methods = r.u30();
        for (uint32_t i = 0; i < c.methods; ++i) {
            uint32_t p = r.u30();
            r.u30();
            for (uint32_t j = 0; j < p; ++j) r.u30();
            r.u30();
            uint8_t f = r.u8();
            // Bit 0x08 adds a counted list of value and kind pairs; bit 0x80 adds one name per
            // parameter.
            if (f & 0x08) { uint32_t o = r.u30(); for (uint32_t j = 0; j < o; ++j) { r.u30(); r.u8(); } }
            if (f & 0x80) for (uint32_t j = 0; j < p; ++j) r.u30();
        }
        c.metadata = r.u30();
        for (uint32_t i = 0; i < c.metadata; ++i) {
            r.u30();
            uint32_t k = r.u30();
            // Keys and values are both counted by k, so 2k indices follow.
            for (uint32_t j = 0; j < 2 * k; ++j) r.u30();
        }
        c.classes = r.u30();
        for (uint32_t i = 0; i < c.classes; ++i) {
            r.u30(); r.u30();
            uint8_t f = r.u8();
            // Bit 0x08 of the instance flags adds one more index.
            if (f & 0x08) r.u30();
            uint32_t k = r.u30();
            for (uint32_t j = 0; j < k; ++j) r.u30();
            r.u30();
            r.traits();
        }
        // The class records come after all instance records, in the same order.
        for (uint32_t i = 0; i < c.classes; ++i) { r.u30(); r.traits(); }
        c.scripts = r.u30();
        for (uint32_t i = 0; i < c.scripts; ++i) { r.u30(); r.traits(); }
        c.bodies = r.u30();
        for (uint32_t i = 0; i < c.bodies; ++i) {
            // Five u30 header fields come before each body's code length.
            for (int j = 0; j < 5; ++j) r.u30();
            r.skip(r.u30());
            uint32_t e = r.u30();
            // Each exception entry holds five u30s.
            for (uint32_t j = 0; j < 5 * e; ++j) r.u30();
            r.traits();
        }
        // Reached only when every table was walked; bytes left after the bodies are not checked.
        c.ok = true;
    } catch (const std::out_of_range&) {
        c.ok = false;
    }
    return c;
}

std::vector<std::string> AbcFixtureMovies() {
    namespace fs = std::filesystem;
    std::vector<std::string> out;
    const std::string root = vex::test::FixturesDir();
    // No fixture folder gives no movies.
    if (root.empty()) return out;
    for (const char* sub : {"real", "corpus/avm2", "corpus/from_avmplus"}) {
        const fs::path dir = fs::path(root) / sub;
        std::error_code ec;
        // Missing subfolders are skipped. An iteration error ends the walk of that folder only.
        if (!fs::exists(dir, ec)) continue;
        for (auto it = fs::recursive_directory_iterator(dir, ec); it != fs::recursive_directory_iterator();
             it.increment(ec)) {
            if (ec) break;
            // Collects every file ending in .swf, whether or not it holds DoABC tags.
            if (it->path().extension() == ".swf") out.push_back(it->path().string());
        }
    }
    // Sorted so that test order does not depend on directory order.
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace as3test
