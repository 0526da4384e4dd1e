/*
 * Reads and writes krs files and fills m_objects with decoded images and parsed shapes as records
 * are added. Every record passes through add_tag(record, size), whether it comes from a file or
 * from a loaded movie. That call measures the record with get_tag_length, grows m_size, decodes it
 * by tag code and files it in m_tags, image records at the front and all others at the back.
 * get_data and the two Export functions turn this state back into bytes. read_from_memory accepts
 * bytes only when the stored total, count and record lengths agree exactly with them.
 */
#include "VAVIza/CSWFLib/KRSFileFormat.h"

#include <cstdio>
#include <cstring>
#include <iostream>

#include "KMCommon/MacCommon/FileUtil.h"
#include "SWFBase/SWFParse/PNGInfo.h"
#include "SWFBase/SWFParse/SWFParse.h"
#include "SWFBase/SWFParse/SWFTag.h"
#include "SWFBase/SWFSDK/SWFTagCodes.h"
#include "VAVIza/CSWFLib/kroImage.h"
#include "VAVIza/CSWFLib/kroShape.h"
#include "VAVIza/CSWFLib/kroShapeParser.h"

namespace {

struct ImageRow {
    uint16_t code;
    GImageType exported;   // kind of the bytes the movie reader exports
    GImageType source;     // how the image goes back into SWF
};

// One row per image code that can be decoded: `exported` is the kind ExportImageData hands back
// and `source` is stored on the kroImage.
const ImageRow kImageRows[] = {
    {kTagDefineBits, gimageJPEG, gimageJPEG},
    {kTagDefineBitsJPEG2, gimageJPEG, gimageJPEG},
    {kTagDefineBitsJPEG3, gimagePNG, gimageJPEG},
    {kTagDefineBitsLossless, gimageBMP, gimagePNG},
    {kTagDefineBitsLossless2, gimagePNG, gimagePNG},
};

// Linear search of the table. It returns null for any code without a row, and add_tag uses that to
// decide whether to decode an image.
const ImageRow* ImageRowOf(uint16_t code)
{
    for (const ImageRow& row : kImageRows)
        if (row.code == code) return &row;
    return nullptr;
}

// kTagDefineBitsJPEG4 counts as an image for ordering in m_tags although it has no row, so its
// record is kept but no object is made for it.
bool IsImageRecord(uint16_t code) { return ImageRowOf(code) || code == kTagDefineBitsJPEG4; }

bool IsShapeRecord(uint16_t code)
{
    return code == kTagDefineShape || code == kTagDefineShape2 || code == kTagDefineShape3 || code == kTagDefineShape4;
}

// Little-endian read; the top byte is widened before its shift so values of 0x80 and up do not
// shift into the sign bit of int.
uint32_t ReadU32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24); }

// Appends v least significant byte first, the order ReadU32 reads back.
void PutU32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// The bytes the movie reader exports for an image record, decoded by a
// one-record movie.
std::unique_ptr<kroImage> DecodeImage(const std::vector<uint8_t>& record, uint16_t code, uint16_t id)
{
    // The only caller checks ImageRowOf first, so row is not null here.
    const ImageRow* row = ImageRowOf(code);
    // The id and source kind are set before decoding, so a failed export still yields an object
    // that keeps its place in m_objects.
    auto image = std::make_unique<kroImage>();
    image->m_id = id;
    image->m_sourceType = row->source;
    CSWFParse movie;
    // The reader's buffer keeps zero bytes after the data.
    movie.m_pData = new unsigned char[record.size() + 8]();
    std::memcpy(movie.m_pData, record.data(), record.size());
    movie.m_nDataLength = static_cast<uint32_t>(record.size());
    CSWFTag tag(id, code, 0, 0, record.size());
    unsigned char* out = nullptr;
    unsigned long size = 0;
    // On failure the image is returned with no raw data; delete[] on a null pointer does nothing.
    if (!movie.ExportImageData(&out, &size, &tag) || !out) {
        delete[] out;
        return image;
    }
    std::vector<uint8_t> bytes(out, out + size);
    delete[] out;
    // BMP output is turned into PNG; if that conversion fails, the BMP bytes are kept under their
    // own kind below.
    if (row->exported == gimageBMP) {
        unsigned char* png = nullptr;
        unsigned long pngSize = 0;
        if (PNGInfo::CreatePNGImageDataFromBMP(&png, &pngSize, bytes.data(), bytes.size(), false) && png) {
            image->SetRawData(std::vector<uint8_t>(png, png + pngSize), gimagePNG);
            delete[] png;
            return image;
        }
        delete[] png;
    }
    image->SetRawData(std::move(bytes), row->exported);
    return image;
}

}  // namespace

bool CKRSFileFormat::get_tag_length(const uint8_t* record, size_t size, uint32_t* length, uint16_t* code,
                                    uint16_t* id)
{
    // Worked case: bytes 0x94 0x00 give word 0x0094, that is code 2 with a 20-byte body in the
    // short form. Low six bits of 0x3F mean the real body length follows as a u32 and the header
    // is 6 bytes.
    if (!record || size < 2) return false;
    const uint16_t word = static_cast<uint16_t>(record[0] | (record[1] << 8));
    uint64_t header = 2, body = word & 0x3F;
    if (body == 0x3F) {
        if (size < 6) return false;
        body = ReadU32(record + 2);
        header = 6;
    }
    // The sums are done in 64 bits so a body length near the u32 limit cannot wrap past the size
    // check, and the whole record must still fit a u32 length.
    if (header + body > size || header + body > 0xFFFFFFFFull) return false;
    if (length) *length = static_cast<uint32_t>(header + body);
    if (code) *code = word >> 6;
    // The id is the first two body bytes; a record with a body under 2 bytes, such as the End tag,
    // reports 0.
    if (id) *id = body >= 2 ? static_cast<uint16_t>(record[header] | (record[header + 1] << 8)) : 0;
    return true;
}

uint32_t CKRSFileFormat::add_tag(const uint8_t* record, size_t size)
{
    uint32_t length = 0;
    uint16_t code = 0, id = 0;
    if (!get_tag_length(record, size, &length, &code, &id)) return 0;
    // m_size is the version 2 file length and is written as a u32, so a record that would push it
    // past that range is refused before any state changes.
    if (static_cast<uint64_t>(m_size) + length > 0xFFFFFFFFull) return 0;
    m_size += length;
    // Records of other codes are kept as entries but make no object, so m_objects and m_tags can
    // differ in length.
    TagEntry entry{id, std::vector<uint8_t>(record, record + length)};
    if (ImageRowOf(code)) {
        m_objects.push_back(DecodeImage(entry.record, code, id));
    } else if (IsShapeRecord(code)) {
        auto shape = std::make_unique<kroShape>();
        shape->SetData(record, length);
        shape->m_id = id;
        shape->m_tagCode = code;
        // Bitmap fills resolve against the current library; a shape cut short keeps what was read.
        kroShapeParser().Parse(record, length, shape.get());
        m_objects.push_back(std::move(shape));
    }
    // Each image goes to the front, so several images end up in reverse order of adding while the
    // shape added last stays at the back. get_data writes exactly this order.
    if (IsImageRecord(code)) m_tags.insert(m_tags.begin(), std::move(entry));
    else m_tags.push_back(std::move(entry));
    return length;
}

const uint8_t* CKRSFileFormat::RecordOf(CSWFParse* parse, CSWFTag* tag)
{
    return parse && tag ? parse->DataAt(tag->m_tagPair.offset, tag->m_tagPair.length) : nullptr;
}

uint32_t CKRSFileFormat::add_tag(CSWFParse* parse, CSWFTag* tag)
{
    const uint8_t* own = RecordOf(parse, tag);
    // Only a shape whose own bytes lie in the movie is taken. Its images are added before it so
    // the shape ends last in m_tags.
    if (!own || tag->GetKroType() != kKindShape) return 0;
    uint32_t total = 0;
    for (CSWFTag* child : tag->m_childList) {
        if (!child || child->GetKroType() != kKindImage) continue;
        // Children that are not images, or whose bytes lie outside the movie, are skipped without
        // failing the call.
        if (const uint8_t* r = RecordOf(parse, child)) total += add_tag(r, child->m_tagPair.length);
    }
    return total + add_tag(own, tag->m_tagPair.length);
}

uint32_t CKRSFileFormat::add_tag_by_shapeid(CSWFParse* parse, int id)
{
    if (!parse || !parse->m_pRootTag) return 0;
    // Only top-level tags are searched and the first with a matching id wins; id 0 never matches.
    for (CSWFTag* tag : parse->m_pRootTag->m_childList)
        if (tag && tag->ID() == id && id != 0) return add_tag(parse, tag);
    return 0;
}

uint32_t CKRSFileFormat::add_tag_list(CSWFParse* parse, const std::list<CSWFTag*>& tags)
{
    uint32_t total = 0;
    for (CSWFTag* tag : tags)
        if (const uint8_t* r = RecordOf(parse, tag)) total += add_tag(r, tag->m_tagPair.length);
    return total;
}

std::vector<uint8_t> CKRSFileFormat::get_data() const
{
    std::vector<uint8_t> out{'K', 'R', 'S', '2'};
    // m_size already counts the 10-byte header, so this reserves the whole file.
    out.reserve(m_size);
    PutU32(out, m_size);
    // The count is written as a u16, so beyond 65535 entries only its low 16 bits survive.
    out.push_back(static_cast<uint8_t>(m_tags.size()));
    out.push_back(static_cast<uint8_t>(m_tags.size() >> 8));
    for (const TagEntry& e : m_tags) out.insert(out.end(), e.record.begin(), e.record.end());
    return out;
}

bool CKRSFileFormat::write_to_file(const std::string& path) const
{
    const std::vector<uint8_t> data = get_data();
    return WriteFileAtomic(path, data.data(), data.size());
}

bool CKRSFileFormat::read_from_memory(const uint8_t* data, size_t size)
{
    if (!data) return false;
    // Bytes starting with "KRS" are read as version 2 or rejected; anything else is tried as
    // version 1, which has no magic.
    if (size >= 3 && std::memcmp(data, "KRS", 3) == 0) {
        if (size < kHeaderSize || data[3] != '2') return false;
        m_version = 2;
        const uint32_t total = ReadU32(data + 4);
        const uint32_t count = data[8] | (data[9] << 8);
        // The stored total must be the file; each record takes at least 2 bytes.
        if (total != size || count > (size - kHeaderSize) / 2) return false;
        size_t pos = kHeaderSize;
        for (uint32_t i = 0; i < count; ++i) {
            const uint32_t used = add_tag(data + pos, size - pos);
            if (used == 0) return false;
            pos += used;
        }
        // These checks catch a count that stops before the last record, since pos then falls short
        // of size, and a total that disagrees with the records' sum.
        return m_tags.size() == count && m_size == total && pos == size;
    }
    // Version 1: the stored length is the record length + 2 (the End tag after it).
    m_version = 1;
    if (size < 4) return false;
    const uint32_t stored = ReadU32(data);
    const uint32_t used = add_tag(data + 4, size - 4);
    if (used == 0 || m_tags.empty()) return false;
    // stored must equal used + 2 and 4 + stored must fit in size, so the two End bytes are read
    // only once they are known to lie inside the data.
    return static_cast<uint64_t>(used) + 2 == stored && 4ull + stored <= size && data[4 + used] == 0 &&
           data[5 + used] == 0;
}

bool CKRSFileFormat::read_from_file(const std::string& path)
{
    std::vector<uint8_t> bytes;
    // Files longer than kMaxFileBytes fail the bounded read and never reach read_from_memory.
    return ReadFileBounded(path, kMaxFileBytes, bytes) && read_from_memory(bytes.data(), bytes.size());
}

namespace {

// dir + "/" + a safe form of the name + ".krs", refused outside dir.
bool KrsPath(CSWFTag* tag, const std::string& dir, const std::string* name, std::string& path, std::string* why)
{
    // An absent or empty name falls back to the tag's display name. The suffix is added before
    // SafePathComponent, so it becomes part of the single component.
    const std::string base = SafePathComponent((name && !name->empty() ? *name : tag->GetName(true, true)) + ".krs");
    // A slash is inserted only when dir is non-empty and does not already end with one.
    path = dir + (dir.empty() || dir.back() == '/' ? "" : "/") + base;
    if (!IsPathUnder(dir, path)) {
        if (why) *why = "the file name leads outside the folder";
        return false;
    }
    return true;
}

bool RefuseNonShape(CSWFTag* tag, const char* message, std::string* why)
{
    // Returning true means refuse: a null tag or a tag that is not a shape prints the message and
    // sets *why.
    if (tag && tag->GetKroType() == kKindShape) return false;
    std::cerr << message;
    if (why) *why = "not a shape";
    return true;
}

}  // namespace

bool CKRSFileFormat::ExportKRSV2(CSWFParse* parse, CSWFTag* tag, const std::string& dir, const std::string* name,
                                 std::string* outPath, std::string* why)
{
    if (RefuseNonShape(tag, "\nKRS v2 just save shape type, just one shape tag and some image tags.", why)) return false;
    std::string path;
    if (!KrsPath(tag, dir, name, path, why)) return false;
    // outPath is set before writing, so the caller gets the intended path even when the write
    // fails.
    if (outPath) *outPath = path;
    CKRSFileFormat file;
    // A fresh object per export takes the shape's images and the shape; 0 means no record at all
    // was added.
    if (file.add_tag(parse, tag) == 0) {
        if (why) *why = "the shape's record lies outside the movie";
        return false;
    }
    if (!file.write_to_file(path)) {
        if (why) *why = "cannot write " + path;
        return false;
    }
    return true;
}

bool CKRSFileFormat::ExportKRSV1(CSWFParse* parse, CSWFTag* tag, const std::string& dir, const std::string* name,
                                 std::string* outPath, std::string* why)
{
    if (RefuseNonShape(tag, "\nKRS v1 just save one shape tag, Don't save image tag data used by the shape tag.", why))
        return false;
    std::string path;
    if (!KrsPath(tag, dir, name, path, why)) return false;
    if (outPath) *outPath = path;
    const uint8_t* record = RecordOf(parse, tag);
    if (!record) {
        if (why) *why = "the shape's record lies outside the movie";
        return false;
    }
    std::vector<uint8_t> out;
    // The stored length counts the two End bytes appended below, the same relation
    // read_from_memory checks for version 1.
    PutU32(out, static_cast<uint32_t>(tag->m_tagPair.length + 2));
    out.insert(out.end(), record, record + tag->m_tagPair.length);
    out.insert(out.end(), {0, 0});
    if (!WriteFileAtomic(path, out.data(), out.size())) {
        if (why) *why = "cannot write " + path;
        return false;
    }
    return true;
}
