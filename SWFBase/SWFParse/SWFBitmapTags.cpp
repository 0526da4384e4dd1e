// Bitmap tags: the reader's handlers and the export of a bitmap as JPEG, BMP or PNG data.
#include "SWFBase/SWFParse/BMPInfo.h"
#include "SWFBase/SWFParse/JPEGInfo.h"
#include "SWFBase/SWFParse/PNGInfo.h"
#include "SWFBase/SWFParse/SWFBitmapBytes.h"
#include "SWFBase/SWFParse/SWFBitmapTagSupport.h"
#include "SWFBase/SWFParse/SWFParse.h"
#include "SWFBase/SWFParse/SWFTag.h"
#include "SWFBase/SWFSDK/SWFTagCodes.h"

#include <algorithm>
#include <memory>

using swfmedia::Cursor;

namespace {

// Bounds are kept in twips, 20 per pixel, with each side clamped to 65535 pixels so the result
// fits in int32.
void SetBounds(CSWFTag* node, unsigned long width, unsigned long height)
{
    node->m_tagPair.rect.xmin = 0;
    node->m_tagPair.rect.ymin = 0;
    node->m_tagPair.rect.xmax = int32_t(std::min<unsigned long>(width, 0xFFFF) * 20);
    node->m_tagPair.rect.ymax = int32_t(std::min<unsigned long>(height, 0xFFFF) * 20);
}

// PNG and GIF data stored in JPEG2/3/4 tags (allowed from SWF 8) are passed
// through as they are, under their own extension.
enum class Embedded { Jpeg, Png, Gif };

// Only the leading signature is checked: the 8-byte PNG signature, or GIF8 with at least 10 bytes
// so the size words can be read; anything else counts as JPEG.
Embedded EmbeddedKind(const uint8_t* data, size_t size)
{
    static const uint8_t kPng[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    if (data && size >= 8 && std::equal(kPng, kPng + 8, data))
        return Embedded::Png;
    if (data && size >= 10 && data[0] == 'G' && data[1] == 'I' && data[2] == 'F' && data[3] == '8')
        return Embedded::Gif;
    return Embedded::Jpeg;
}

// Size of the picture in a JPEG2/3/4 body, read from its header only.
void EmbeddedSize(const uint8_t* data, size_t size, unsigned long* width, unsigned long* height)
{
    *width = *height = 0;
    switch (EmbeddedKind(data, size)) {
    case Embedded::Png: {
        unsigned short w = 0, h = 0;
        unsigned char bits = 0;
        PNGInfo::GetPNGParams(const_cast<uint8_t*>(data), size, &w, &h, &bits);
        *width = w;
        *height = h;
        return;
    }
    // Width and height are the little-endian words at offsets 6 and 8, which the 10-byte check in
    // EmbeddedKind guarantees are present.
    case Embedded::Gif:
        *width = uint32_t(data[6] | (data[7] << 8));
        *height = uint32_t(data[8] | (data[9] << 8));
        return;
    case Embedded::Jpeg:
        break;
    }
    // JPEG data is run through TransTableStream first and measured from the result; the unique_ptr
    // frees that copy.
    unsigned char* fixed = nullptr;
    unsigned long fixedSize = 0;
    JPEGInfo::TransTableStream(const_cast<uint8_t*>(data), size, &fixed, &fixedSize);
    std::unique_ptr<unsigned char[]> owned(fixed);
    if (fixed)
        JPEGInfo::GetJPEGRect(fixed, fixedSize, width, height);
}

// The picture part of a JPEG2/3/4 body: after the ID, and for 3/4 the alpha
// offset (and deblocking word); for 3/4 bounded by that offset.
Cursor PicturePart(Cursor body, unsigned short type)
{
    // Skips the character ID; a JPEG2 picture runs to the end of the body, while for 3 and 4 a
    // picture size of 500 with only 300 bytes left gives an empty cursor.
    body.U16();
    if (type == kTagDefineBitsJPEG2)
        return body;
    const uint32_t jpegSize = body.U32();
    if (type == kTagDefineBitsJPEG4)
        body.U16();
    if (jpegSize > body.Left())
        return {};
    return Cursor(body.Here(), jpegSize);
}

// Lossless header: format, width, height, colour-table size; bytes per pixel.
struct LosslessHeader {
    uint8_t format = 0;
    uint16_t width = 0, height = 0;
    uint8_t colorTableSize = 0;
    uint8_t bytesPerPixel = 1;
};

LosslessHeader ReadLossless(Cursor& c)
{
    LosslessHeader h;
    h.format = c.U8();
    h.width = c.U16();
    h.height = c.U16();
    if (h.format == 3)
        h.colorTableSize = c.U8();
    // Format 4 gives 2 bytes per pixel and format 5 gives 4; format 3 and any other format byte
    // give 1.
    h.bytesPerPixel = h.format == 4 ? 2 : h.format == 5 ? 4 : 1;
    return h;
}

// A DefineBitsJPEG2/3/4 node, its bounds read from the picture's header.
void AddPictureNode(CSWFParse& p, unsigned short type)
{
    // The ID is read through the parser, then the record is read again with TagBody to measure the
    // picture; m_nImageCount - 1 is used as the node's index.
    const uint16_t id = p.GetWord();
    auto* node = new CSWFTag(id, type, uint16_t(p.m_nImageCount - 1), p.m_nTagOffset, p.m_nTagSize);
    p.m_pRootTag->AddTag(node);
    const Cursor picture = PicturePart(swfmedia::TagBody(p, node), type);
    unsigned long w = 0, h = 0;
    EmbeddedSize(picture.Here(), picture.Left(), &w, &h);
    SetBounds(node, w, h);
}

const char* ImageExtension(unsigned short type)
{
    switch (type) {
    case kTagDefineBits: case kTagDefineBitsJPEG2: return "jpg";
    case kTagDefineBitsLossless: return "bmp";
    case kTagDefineBitsJPEG3: case kTagDefineBitsLossless2: case kTagDefineBitsJPEG4: return "png";
    default: return nullptr;
    }
}

}  // namespace

void CSWFParse::ParseJPEGTables(char*)
{
    // The node is remembered so that DefineBits export can merge its tables; a later JPEGTables
    // tag replaces the pointer.
    auto* node = new CSWFTag(0, kTagJPEGTables, uint16_t(m_nJPEGTableCount - 1), m_nTagOffset, m_nTagSize);
    m_pJPEGTables = node;
    m_pRootTag->AddTag(node);
}

void CSWFParse::ParseDefineBits(char*)
{
    const uint16_t id = GetWord();
    auto* node = new CSWFTag(id, kTagDefineBits, uint16_t(m_nImageCount - 1), m_nTagOffset, m_nTagSize);
    m_pRootTag->AddTag(node);
    unsigned char* jpeg = nullptr;
    unsigned long size = 0;
    unsigned long w = 0, h = 0;
    // The rect comes from the JPEG that ExportImageData rebuilds, merged with the tables; if that
    // fails, the bounds stay 0 x 0.
    if (ExportImageData(&jpeg, &size, node) && jpeg)
        JPEGInfo::GetJPEGRect(jpeg, size, &w, &h);
    delete[] jpeg;
    SetBounds(node, w, h);
}

void CSWFParse::ParseDefineBitsJPEG2(char*)
{
    AddPictureNode(*this, 21);
}

void CSWFParse::ParseDefineBitsJPEG3(char*)
{
    AddPictureNode(*this, 35);
}

void CSWFParse::ParseDefineBitsJPEG4(char*)
{
    AddPictureNode(*this, 90);
}

void CSWFParse::ParseDefineBitsLossless(char*, bool lossless2)
{
    const uint16_t id = GetWord();
    // The header is read from the reader's position after the ID, so the node's type can be chosen
    // before the node is made.
    Cursor body = swfmedia::CurrentBody(*this);
    const LosslessHeader h = ReadLossless(body);
    // 15-bit data has no alpha: it is listed and exported as a plain lossless bitmap.
    const uint16_t type = lossless2 && h.format != 4 ? kTagDefineBitsLossless2 : kTagDefineBitsLossless;
    auto* node = new CSWFTag(id, type, uint16_t(m_nImageCount - 1), m_nTagOffset, m_nTagSize);
    m_pRootTag->AddTag(node);
    if (h.format == 3) {
        node->AddProperty<int>("Byte Per Pixel", 1);
        node->AddProperty<int>("Color Table Size", h.colorTableSize);
    } else if (h.format == 4) {
        node->AddProperty<int>("Byte Per Pixel", 2);
    } else if (h.format == 5) {
        node->AddProperty<int>("Byte Per Pixel", 4);
    }
    SetBounds(node, h.width, h.height);
}

bool CSWFParse::TakeDecodedPixels(uint64_t width, uint64_t height)
{
    // Each image costs at least 1 pixel, even at 0 x 0. Comparing against the remaining budget
    // avoids overflow: with 2^30 - 10 already used, an 11-pixel image is refused and counted in
    // RefusedImages.
    const uint64_t pixels = std::max<uint64_t>(width * height, 1);
    if (pixels > swfbitmap::kMaxDecodedPixels - m_decodedPixels) {
        ++swfbitmap::RefusedImages();
        return false;
    }
    m_decodedPixels += pixels;
    return true;
}

bool CSWFParse::ExportImageData(unsigned char** out, unsigned long* size, CSWFTag* tag)
{
    if (!out || !size || !tag)
        return false;
    *out = nullptr;
    *size = 0;
    // The body comes from the record rather than the reader's position, so export also works after
    // parsing; rest points just past the ID.
    Cursor body = swfmedia::TagBody(*this, tag);
    body.U16();  // character ID
    uint8_t* rest = const_cast<uint8_t*>(body.Here());
    switch (tag->m_tagPair.type) {
    case kTagDefineBits: {
        Cursor tables = swfmedia::TagBody(*this, m_pJPEGTables);
        // With no tables node, or an empty one, the body is handed back unchanged.
        if (!m_pJPEGTables || !tables.Left()) {
            swfmedia::HandBack(std::vector<uint8_t>(rest, rest + body.Left()), out, size);
            return true;
        }
        JPEGInfo::UniteTableStream(const_cast<uint8_t*>(tables.Here()), tables.Left(), rest, body.Left(), out, size);
        return true;
    }
    case kTagDefineBitsJPEG2:
        // PNG and GIF data go out as stored; only JPEG data passes through TransTableStream.
        if (EmbeddedKind(rest, body.Left()) != Embedded::Jpeg) {
            swfmedia::HandBack(std::vector<uint8_t>(rest, rest + body.Left()), out, size);
            return true;
        }
        JPEGInfo::TransTableStream(rest, body.Left(), out, size);
        return true;
    case kTagDefineBitsJPEG3:
    case kTagDefineBitsJPEG4: {
        // The picture is taken from a fresh body, so the main cursor still stands after the ID for
        // the picture-size read below.
        const Cursor picture = PicturePart(swfmedia::TagBody(*this, tag), tag->m_tagPair.type);
        if (EmbeddedKind(picture.Here(), picture.Left()) != Embedded::Jpeg) {
            // PNG and GIF pictures carry their own transparency; the alpha part is ignored.
            swfmedia::HandBack(std::vector<uint8_t>(picture.Here(), picture.Here() + picture.Left()), out, size);
            return true;
        }
        unsigned long width = 0, height = 0;
        EmbeddedSize(picture.Here(), picture.Left(), &width, &height);
        // Only JPEG pictures are charged here, by the size in their header and before any
        // decoding; PNG and GIF pass-through returned above.
        if (!TakeDecodedPixels(width, height))
            return false;
        const uint32_t jpegSize = body.U32();
        if (tag->m_tagPair.type == kTagDefineBitsJPEG4)
            body.U16();  // deblocking
        // An alpha offset beyond the body is refused.
        if (jpegSize > body.Left())
            return false;
        uint8_t* jpeg = const_cast<uint8_t*>(body.Here());
        // The skip cannot fail after the check above; the bytes that remain are the alpha data
        // given to the PNG builder.
        body.Skip(jpegSize);
        return PNGInfo::CreatePNGImageDataFromJPEG3(out, size, jpeg, jpegSize, const_cast<uint8_t*>(body.Here()),
                                                    body.Left());
    }
    case kTagDefineBitsLossless:
    case kTagDefineBitsLossless2: {
        const LosslessHeader h = ReadLossless(body);
        if (!TakeDecodedPixels(h.width, h.height))
            return false;
        // A Lossless2 node of 15-bit data carries type 20 but Lossless2 bytes, the same layout.
        const unsigned long tableSize = h.format == 3 ? h.colorTableSize : 0;
        uint8_t* zlib = const_cast<uint8_t*>(body.Here());
        // Lossless tags, 15-bit Lossless2 included, become BMP and the other Lossless2 tags become
        // PNG; both read the zlib data that follows the header.
        if (tag->m_tagPair.type == kTagDefineBitsLossless)
            return BMPInfo::CreateBMPImageData(out, size, zlib, body.Left(), h.width, h.height, h.bytesPerPixel,
                                               tableSize, false);
        return PNGInfo::CreatePNGImageDataFromBits(out, size, zlib, body.Left(), h.width, h.height,
                                                   h.bytesPerPixel, tableSize);
    }
    default:
        // Other types succeed with null output.
        return true;
    }
}

bool CSWFParse::ExportImage(char const* dir, CSWFTag* tag, std::string* name, std::string* path)
{
    if (!tag)
        return false;
    const char* ext = ImageExtension(tag->m_tagPair.type);
    if (!ext)
        return false;
    // The extension follows the stored picture: a JPEG2 of JPEG data gets jpg, a JPEG3 of JPEG
    // data keeps png, and PNG or GIF data gets its own extension.
    if (tag->m_tagPair.type == kTagDefineBitsJPEG2 || tag->m_tagPair.type == kTagDefineBitsJPEG3 || tag->m_tagPair.type == kTagDefineBitsJPEG4) {
        const Cursor picture = PicturePart(swfmedia::TagBody(*this, tag), tag->m_tagPair.type);
        const Embedded kind = EmbeddedKind(picture.Here(), picture.Left());
        ext = kind == Embedded::Png ? "png" : kind == Embedded::Gif ? "gif" : ext;
    }
    // An empty path, from no dir or a name escaping it, makes ExportFile fail without building the
    // data; path still reports that empty result.
    const std::string file = swfmedia::ExportPath(dir, name ? *name : tag->GetName(true, true), ext);
    if (path)
        *path = file;
    return swfmedia::ExportFile(file, [&](unsigned char** out, unsigned long* size) {
        return ExportImageData(out, size, tag);
    });
}

bool CSWFParse::ExportJPEG3AlphaTable(unsigned char** out, unsigned long* size, CSWFTag* tag)
{
    if (!out || !size)
        return false;
    *out = nullptr;
    *size = 0;
    if (!tag || (tag->m_tagPair.type != kTagDefineBitsJPEG3 && tag->m_tagPair.type != kTagDefineBitsJPEG4))
        return false;
    Cursor body = swfmedia::TagBody(*this, tag);
    body.U16();
    const uint32_t jpegSize = body.U32();
    if (tag->m_tagPair.type == kTagDefineBitsJPEG4)
        body.U16();
    // Fails when the picture size runs past the body or no alpha bytes follow; otherwise the rest
    // of the body is handed back as stored.
    if (!body.Skip(jpegSize) || body.Left() == 0)
        return false;
    swfmedia::HandBack(std::vector<uint8_t>(body.Here(), body.Here() + body.Left()), out, size);
    return true;
}
