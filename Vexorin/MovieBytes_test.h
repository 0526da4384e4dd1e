// Hand-assembled SWF movies for the application's tests: a header and raw tag
// records, written without the project's writer so they check it independently.
#pragma once

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "Platform/testsupport/SwfBytes.h"

namespace vex::test {

class MovieBytes {
public:
    explicit MovieBytes(uint8_t version = 10, uint16_t rate88 = 12 << 8) : m_version(version), m_rate(rate88) {}

    // One tag record with the body as given (long form when asked or needed).
    MovieBytes& Tag(uint16_t code, const std::vector<uint8_t>& body, bool longForm = false)
    {
        AppendTag(m_tags, code, body, longForm);
        return *this;
    }
    MovieBytes& ShowFrame()
    {
        ++m_frames;
        return Tag(1, {});
    }

    std::vector<uint8_t> Bytes() const
    {
        // RECT 0..8000 x 0..6000 twips, 15 bits a field.
        std::vector<uint8_t> tags = m_tags;
        AppendTag(tags, 0, {});
        return MovieFile(tags, m_version, {0x78, 0x00, 0x03, 0xE8, 0x00, 0x00, 0x0B, 0xB8, 0x00}, m_rate, m_frames);
    }

    void Write(const std::string& path) const
    {
        std::vector<uint8_t> b = Bytes();
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(b.data()),
                                                     static_cast<std::streamsize>(b.size()));
    }

    static void Word(std::vector<uint8_t>& out, uint16_t v) { PutU16(out, v); }
    static std::vector<uint8_t> Id(uint16_t id, std::vector<uint8_t> rest = {})
    {
        std::vector<uint8_t> b;
        Word(b, id);
        b.insert(b.end(), rest.begin(), rest.end());
        return b;
    }

private:
    uint8_t m_version;
    uint16_t m_rate;
    uint16_t m_frames = 0;
    std::vector<uint8_t> m_tags;
};

}  // namespace vex::test
