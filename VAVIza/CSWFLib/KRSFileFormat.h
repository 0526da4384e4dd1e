// The krs file: one shape character with the image characters its bitmap
// fills use, as complete SWF tag records, so a shape can move from one movie
// to another.
//
// Version 2: "KRS2", u32 total length (10 + the records), u16 record count,
// then the records back to back, images first and the shape last.
// Version 1: u32 (record length + 2), the shape record, u16 0 (an End tag).
#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "VAVIza/CSWFLib/kroObj.h"

class CSWFParse;
class CSWFTag;

class CKRSFileFormat {
public:
    static constexpr uint32_t kHeaderSize = 10;
    // Larger files are refused before they are read.
    static constexpr uint64_t kMaxFileBytes = 256ull << 20;

    struct TagEntry {
        uint32_t id = 0;              // the u16 after the record header
        std::vector<uint8_t> record;  // the whole record, header included
    };

    CKRSFileFormat() = default;
    CKRSFileFormat(const CKRSFileFormat&) = delete;
    CKRSFileFormat& operator=(const CKRSFileFormat&) = delete;

    // The whole length (header included), code and id of the record at the
    // start of `size` bytes; false when the header or the record does not
    // fit in them. The id is 0 when the body is shorter than two bytes.
    static bool get_tag_length(const uint8_t* record, size_t size, uint32_t* length, uint16_t* code, uint16_t* id);
    // Adds the record at the start of `size` bytes (decoding shapes and
    // images into m_objects); its length, or 0 when it does not fit.
    uint32_t add_tag(const uint8_t* record, size_t size);
    // A shape tag of the movie: the image records it uses, then its own;
    // 0 for any other tag.
    uint32_t add_tag(CSWFParse* parse, CSWFTag* tag);
    uint32_t add_tag_by_shapeid(CSWFParse* parse, int id);
    uint32_t add_tag_list(CSWFParse* parse, const std::list<CSWFTag*>& tags);

    // The version 2 file image.
    std::vector<uint8_t> get_data() const;
    bool write_to_file(const std::string& path) const;
    // True when the image is a whole valid file; counts, lengths and ids
    // never reach past `size`.
    bool read_from_memory(const uint8_t* data, size_t size);
    bool read_from_file(const std::string& path);

    // Writes the file of one shape tag in `dir`, named `name` or the tag's
    // display name plus ".krs"; the name becomes one safe path component and
    // the file stays inside `dir`. False (with *why) on failure.
    static bool ExportKRSV2(CSWFParse* parse, CSWFTag* tag, const std::string& dir, const std::string* name,
                            std::string* outPath, std::string* why = nullptr);
    static bool ExportKRSV1(CSWFParse* parse, CSWFTag* tag, const std::string& dir, const std::string* name,
                            std::string* outPath, std::string* why = nullptr);

    uint32_t m_size = kHeaderSize;  // the version 2 file length
    uint32_t m_version = 2;
    std::vector<std::unique_ptr<kroObj>> m_objects;  // in the order added
    std::vector<TagEntry> m_tags;                    // image records first

private:
    // The movie buffer's bytes of one tag record; null outside the data.
    static const uint8_t* RecordOf(CSWFParse* parse, CSWFTag* tag);
};
