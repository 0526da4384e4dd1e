// Helpers shared by the bitmap, sound and video tag code of the reader: a
// bounded cursor over tag bytes, the body of a tag node's record, export paths
// that stay inside the chosen folder, and handing bytes back as new[] buffers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class CSWFBaseParse;
class CSWFTag;

namespace swfmedia {

// Reads from a byte range; past its end every read answers 0 and the cursor
// stays exhausted.
class Cursor {
public:
    Cursor() = default;
    Cursor(const uint8_t* data, size_t size) : m_p(data), m_left(data ? size : 0) {}

    uint8_t U8();
    uint16_t U16();
    uint32_t U32();
    // False (and exhausted) when fewer bytes remain.
    bool Skip(size_t n);
    // Skips a NUL-terminated string.
    void SkipString();
    const uint8_t* Here() const { return m_p; }
    size_t Left() const { return m_left; }

private:
    const uint8_t* m_p = nullptr;
    size_t m_left = 0;
};

// The body of the tag record a node refers to (header skipped), bounded by the
// record and the movie data; empty when the record is not inside the data.
Cursor TagBody(const CSWFBaseParse& parser, const CSWFTag* tag);

// The body of the tag the reader is on, from its position to the tag's end.
Cursor CurrentBody(const CSWFBaseParse& parser);

// dir + "/" + the name made safe as one path component + "." + ext; empty when
// the result would not lie inside dir.
std::string ExportPath(const char* dir, const std::string& name, const char* ext);

// Copies into a new[] buffer (null for no bytes).
void HandBack(const std::vector<uint8_t>& bytes, unsigned char** out, unsigned long* size);

// Builds a resource's bytes with `make` (new[] buffer) and writes them to the
// path (temporary name, then renamed into place); false when either fails.
bool ExportFile(const std::string& path, const std::function<bool(unsigned char**, unsigned long*)>& make);

}  // namespace swfmedia
