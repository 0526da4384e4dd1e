/*
 * Walks the bytes of an uncompressed SWF movie for the tests, either to list the stage bounds and
 * top-level tags or to collect structural problems as text. A Walker borrows the movie and the
 * problem list for one call. Movie reads the header and hands the record stream to Timeline, which
 * cuts records and passes each to Tag. Tag recurses into sprite timelines and sends text and
 * import bodies to their own readers. The set of defined character IDs grows in file order, so a
 * reference is judged only against what came before it.
 */
#include "Platform/testsupport/MovieCheck.h"

#include "Platform/testsupport/SwfBytes.h"

#include <algorithm>
#include <set>

namespace vex::test {

namespace {

// Tags whose body begins with the ID of the character they define.
constexpr uint16_t kDefinitions[] = {2,  6,  7,  10, 11, 14, 20, 21, 22, 32, 33, 34, 35,
                                     36, 37, 39, 46, 48, 60, 75, 83, 84, 87, 90, 91};
// Tags whose body begins with the ID of a character defined before them.
constexpr uint16_t kReferences[] = {4, 5, 13, 15, 17, 23, 61, 62, 73, 74, 78, 88};

bool In(const uint16_t* begin, const uint16_t* end, uint16_t code)
{
    return std::find(begin, end, code) != end;
}

class Walker {
public:
    Walker(const std::vector<uint8_t>& movie, std::vector<std::string>& problems,
           const std::set<uint16_t>* sourceDefines)
        : m_d(movie), m_problems(problems), m_sourceDefines(sourceDefines)
    {
    }

    // Reads the stage rectangle from bit 64 on: a 5-bit width n, then four n-bit fields, each
    // sign-extended when its top bit is set; for n = 3 the field 110 becomes -2.
    MovieSummary Summary()
    {
        MovieSummary out;
        // A short header or one without the FWS signature yields an empty summary with version 0.
        if (m_d.size() < 8 || m_d[0] != 'F' || m_d[1] != 'W' || m_d[2] != 'S')
            return out;
        out.version = m_d[3];
        size_t bit = 64;
        const int n = static_cast<int>(Bits(bit, 5, m_d.size()));
        int32_t* fields[] = {&out.xmin, &out.xmax, &out.ymin, &out.ymax};
        for (int32_t* f : fields) {
            uint32_t v = Bits(bit, n, m_d.size());
            // With n = 0 nothing is read and every field stays 0.
            if (n > 0 && n < 32 && (v & (1u << (n - 1))))
                v |= ~((1u << n) - 1);
            *f = static_cast<int32_t>(v);
        }
        // Tags start after the rectangle, rounded up to a byte, plus the four bytes of rate and
        // frame count; with n = 15 the rectangle ends at bit 129, so tags start at byte 21. The
        // walk does not clamp, so an overrunning record is dropped with everything after it, and
        // the End tag itself is not copied.
        for (const TagRef& tag : WalkTags(m_d, (bit + 7) / 8 + 4).tags) {
            if (tag.code == 0)
                break;
            out.tags.push_back({tag.code, std::vector<uint8_t>(m_d.begin() + static_cast<long>(tag.body),
                                                               m_d.begin() + static_cast<long>(tag.End()))});
        }
        return out;
    }

    void Movie()
    {
        // Unlike Summary, a bad signature is reported as a problem, and nothing more is checked.
        if (m_d.size() < 8 || m_d[0] != 'F' || m_d[1] != 'W' || m_d[2] != 'S') {
            Problem("not an uncompressed movie");
            return;
        }
        m_version = m_d[3];
        // A length mismatch is reported but does not stop the walk.
        if (Dword(4) != m_d.size())
            Problem("header length " + std::to_string(Dword(4)) + " but the file holds " +
                    std::to_string(m_d.size()));
        size_t pos = 8;
        // SkipRect reads bytes past the end as zero bits, so a short file is caught only by the
        // bound check below.
        pos = SkipRect(pos, m_d.size());
        pos += 4;  // rate and frame count
        if (pos > m_d.size()) {
            Problem("header runs past the end");
            return;
        }
        Timeline(pos, m_d.size(), "movie", 0);
    }

private:
    void Problem(const std::string& what) { m_problems.push_back(what); }

    // No bounds check here; the range is checked before each read.
    uint16_t Word(size_t at) const { return static_cast<uint16_t>(m_d[at] | (m_d[at + 1] << 8)); }
    uint32_t Dword(size_t at) const
    {
        return static_cast<uint32_t>(Word(at)) | (static_cast<uint32_t>(Word(at + 2)) << 16);
    }

    // Reads count bits most-significant first from position `bit` and advances it; bits in bytes
    // at or past `end` read as 0.
    uint32_t Bits(size_t& bit, int count, size_t end) const
    {
        uint32_t v = 0;
        for (int i = 0; i < count; ++i, ++bit) {
            size_t byte = bit / 8;
            int b = byte < end ? (m_d[byte] >> (7 - bit % 8)) & 1 : 0;
            v = (v << 1) | static_cast<uint32_t>(b);
        }
        return v;
    }
    // Returns the byte after the rectangle: n = 13 gives 5 + 52 = 57 bits, which is 8 bytes from
    // pos.
    size_t SkipRect(size_t pos, size_t end) const
    {
        size_t bit = pos * 8;
        int n = static_cast<int>(Bits(bit, 5, end));
        bit += static_cast<size_t>(4 * n);
        return (bit + 7) / 8;
    }
    // Two optional parts, each behind a 1-bit flag and holding a 5-bit width and two fields, then
    // a width and two fields that are always there; only the widths are read, and the values are
    // stepped over.
    size_t SkipMatrix(size_t pos, size_t end) const
    {
        size_t bit = pos * 8;
        for (int part = 0; part < 2; ++part)
            if (Bits(bit, 1, end)) {
                int n = static_cast<int>(Bits(bit, 5, end));
                bit += static_cast<size_t>(2 * n);
            }
        int n = static_cast<int>(Bits(bit, 5, end));
        bit += static_cast<size_t>(2 * n);
        return (bit + 7) / 8;
    }

    // Reports a reference only when the ID is not yet defined and, if a source set was given, the
    // source does define it.
    void Use(uint16_t id, const std::string& where)
    {
        if (!m_defined.count(id) && (!m_sourceDefines || m_sourceDefines->count(id)))
            Problem(where + " names character " + std::to_string(id) + " before it is defined");
    }

    // Tags from pos up to end; the last must be End, exactly at end.
    void Timeline(size_t pos, size_t end, const std::string& name, int depth)
    {
        // Confines the FileAttributes check to the first record of the top-level timeline.
        bool first = true;
        while (pos < end) {
            // A short header needs two bytes. A long one, whose 6-bit length field holds 0x3F,
            // needs six, because its real length follows as 32 bits.
            if (end - pos < 2) {
                Problem(name + ": a tag header runs past the end");
                return;
            }
            uint16_t head = Word(pos);
            uint16_t code = head >> 6;
            size_t length = head & 0x3F;
            size_t body = pos + 2;
            if (length == 0x3F) {
                if (end - pos < 6) {
                    Problem(name + ": a long tag header runs past the end");
                    return;
                }
                length = Dword(pos + 2);
                body = pos + 6;
            }
            // Compared as a subtraction so that a huge 32-bit length cannot wrap body + length.
            if (length > end - body) {
                Problem(name + ": tag " + std::to_string(code) + " at " + std::to_string(pos) +
                        " runs past the end");
                return;
            }
            const std::string where = name + ": tag " + std::to_string(code);
            if (depth == 0 && first && m_version >= 8 && code != 69)
                Problem("the first tag of a version " + std::to_string(m_version) +
                        " movie is not FileAttributes");
            first = false;
            // End closes this timeline and reports any bytes left before `end`; for a sprite,
            // control returns to the parent's loop.
            if (code == 0) {
                if (body + length != end)
                    Problem(name + ": " + std::to_string(end - body - length) +
                            " bytes after the End tag");
                return;
            }
            Tag(code, body, body + length, where, depth);
            pos = body + length;
        }
        // Reached when the records fill the range exactly with no End tag.
        Problem(name + ": no End tag");
    }

    // A code can be in a table and in the switch at once, so sprites and text tags both record
    // their ID and then have their bodies walked.
    void Tag(uint16_t code, size_t body, size_t end, const std::string& where, int depth)
    {
        const size_t length = end - body;
        if (In(std::begin(kDefinitions), std::end(kDefinitions), code)) {
            if (length < 2) {
                Problem(where + ": too short for its ID");
                return;
            }
            uint16_t id = Word(body);
            // insert reports false for an ID already present; imports fill the same set, so
            // defining an imported ID is reported too.
            if (!m_defined.insert(id).second)
                Problem(where + " defines character " + std::to_string(id) + " again");
        } else if (In(std::begin(kReferences), std::end(kReferences), code)) {
            if (length < 2) {
                Problem(where + ": too short for its ID");
                return;
            }
            Use(Word(body), where);
        }
        switch (code) {
        case 26:  // PlaceObject2
            // The ID is present only when bit 0x02 of the flag byte is set; it sits three bytes
            // into the body.
            if (length >= 5 && (m_d[body] & 0x02))
                Use(Word(body + 3), where);
            break;
        case 70: {  // PlaceObject3
            if (length < 4)
                break;
            const uint8_t flags = m_d[body], flags2 = m_d[body + 1];
            size_t at = body + 4;
            // Under these flags a zero-terminated name comes first. If it has no terminator, `at`
            // ends past `end` and the ID is skipped.
            if ((flags2 & 0x08) || ((flags2 & 0x10) && (flags & 0x02))) {
                while (at < end && m_d[at] != 0)
                    ++at;
                ++at;
            }
            if ((flags & 0x02) && at + 2 <= end)
                Use(Word(at), where);
            break;
        }
        case 39:  // DefineSprite: a timeline of its own
            // Sprites met at depth 9 or deeper are reported and not walked, which bounds the
            // recursion.
            if (depth > 8) {
                Problem(where + ": sprites nested too deep");
                break;
            }
            if (length < 4)
                Problem(where + ": too short");
            else
                Timeline(body + 4, end, where + " (sprite " + std::to_string(Word(body)) + ")",
                         depth + 1);
            break;
        case 11:
        case 33:
            TextRecords(body, end, code == 33, where);
            break;
        case 57:  // ImportAssets and ImportAssets2 define the ids they bring
        case 71:
            Imports(body, end, code == 71);
            break;
        default:
            break;
        }
    }

    // URL, (two reserved bytes in ImportAssets2,) count, then id and name pairs.
    void Imports(size_t pos, size_t end, bool two)
    {
        // Skips the zero-terminated URL and its terminator, plus two reserved bytes for
        // ImportAssets2.
        while (pos < end && m_d[pos] != 0)
            ++pos;
        pos += two ? 3 : 1;
        if (pos + 2 > end)
            return;
        size_t count = Word(pos);
        pos += 2;
        // Each entry adds its ID with no duplicate check and then skips its zero-terminated name;
        // a count larger than the entries present stops at the tag's end.
        for (; count > 0 && pos + 2 <= end; --count) {
            m_defined.insert(Word(pos));
            pos += 2;
            while (pos < end && m_d[pos] != 0)
                ++pos;
            ++pos;
        }
    }

    // Style records (with their glyph runs) up to a zero byte that ends the tag.
    void TextRecords(size_t body, size_t end, bool alpha, const std::string& where)
    {
        // The body opens with a 2-byte ID, a rectangle and a matrix; the next two bytes give the
        // bit widths of glyph indexes and advances.
        size_t pos = SkipMatrix(SkipRect(body + 2, end), end);
        if (pos + 2 > end) {
            Problem(where + ": text header runs past the end");
            return;
        }
        const int glyphBits = m_d[pos], advanceBits = m_d[pos + 1];
        pos += 2;
        while (pos < end) {
            const uint8_t flags = m_d[pos++];
            // A zero flag byte ends the records and must be the tag's last byte.
            if (flags == 0) {
                if (pos != end)
                    Problem(where + ": bytes after the end of the text records");
                return;
            }
            if (!(flags & 0x80)) {
                Problem(where + ": a text record without its style flag");
                return;
            }
            // Bit 0x08 brings an ID here and steps two more bytes below. Bit 0x04 adds three
            // bytes, or four in the alpha form, and bits 0x01 and 0x02 add two bytes each.
            if (flags & 0x08) {
                if (pos + 2 > end)
                    break;
                Use(Word(pos), where + " text record");
                pos += 2;
            }
            pos += (flags & 0x04) ? (alpha ? 4 : 3) : 0;
            pos += (flags & 0x01) ? 2 : 0;
            pos += (flags & 0x02) ? 2 : 0;
            pos += (flags & 0x08) ? 2 : 0;
            if (pos >= end)
                break;
            // A count byte, then that many entries of glyphBits + advanceBits bits, rounded up to
            // a byte: 5 glyphs at 10 + 6 bits take 10 bytes.
            const size_t glyphs = m_d[pos++];
            pos += (glyphs * static_cast<size_t>(glyphBits + advanceBits) + 7) / 8;
        }
        Problem(where + ": the text records are not terminated");
    }

    // These references are borrowed, so a Walker must not outlive the movie, the list or the set;
    // each one lives inside a single call below.
    const std::vector<uint8_t>& m_d;
    std::vector<std::string>& m_problems;
    const std::set<uint16_t>* m_sourceDefines;
    // IDs defined or imported so far, shared across nested sprites.
    std::set<uint16_t> m_defined;
    // Set by Movie before the first-tag check; Summary leaves it at 0.
    int m_version = 0;
};

}  // namespace

MovieSummary SummarizeMovie(const std::vector<uint8_t>& movie)
{
    // Summary adds no problems, so this list is thrown away.
    std::vector<std::string> unused;
    return Walker(movie, unused, nullptr).Summary();
}

std::vector<std::string> CheckMovieStructure(const std::vector<uint8_t>& movie,
                                             const std::set<uint16_t>* sourceDefines)
{
    std::vector<std::string> problems;
    Walker(movie, problems, sourceDefines).Movie();
    return problems;
}

}  // namespace vex::test
