// Bitmap tags: the reader's handlers and the export of a bitmap as JPEG, BMP or PNG data.
#include "SWFBase/SWFParse/BMPInfo.h"
#include "SWFBase/SWFParse/JPEGInfo.h"
#include "SWFBase/SWFParse/PNGInfo.h"
#include "SWFBase/SWFParse/SWFBitmapTagSupport.h"
#include "SWFBase/SWFParse/SWFParse.h"
#include "SWFBase/SWFParse/SWFTag.h"

#include <memory>

using swfmedia::Cursor;

namespace {

void SetBounds(CSWFTag* node, unsigned long width, unsigned long height)
{
    node->m_tagPair.rect.xmin = 0;
    node->m_tagPair.rect.ymin = 0;
    node->m_tagPair.rect.xmax = int32_t(std::min<unsigned long>(width, 0xFFFF) * 20);
    node->m_tagPair.rect.ymax = int32_t(std::min<unsigned long>(height, 0xFFFF) * 20);
}

// Size of the JPEG in a JPEG2/3/4 body, read from its header only.
void RepairedJpegSize(const uint8_t* data, size_t size, unsigned long* width, unsigned long* height)
{
    *width = *height = 0;
    unsigned char* fixed = nullptr;
    unsigned long fixedSize = 0;
    JPEGInfo::TransTableStream(const_cast<uint8_t*>(data), size, &fixed, &fixedSize);
    std::unique_ptr<unsigned char[]> owned(fixed);
    if (fixed)
        JPEGInfo::GetJPEGRect(fixed, fixedSize, width, height);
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
    h.bytesPerPixel = h.format == 4 ? 2 : h.format == 5 ? 4 : 1;
    return h;
}

const char* ImageExtension(unsigned short type)
{
    switch (type) {
    case 6: case 21: return "jpg";
    case 20: return "bmp";
    case 35: case 36: case 90: return "png";
    default: return nullptr;
    }
}

}  // namespace

void CSWFParse::ParseJPEGTables(char*)
{
    auto* node = new CSWFTag(0, 8, uint16_t(m_nJPEGTableCount - 1), m_nTagOffset, m_nTagSize);
    m_pJPEGTables = node;
    m_pRootTag->AddTag(node);
}

void CSWFParse::ParseDefineBits(char*)
{
    const uint16_t id = GetWord();
    auto* node = new CSWFTag(id, 6, uint16_t(m_nImageCount - 1), m_nTagOffset, m_nTagSize);
    m_pRootTag->AddTag(node);
    unsigned char* jpeg = nullptr;
    unsigned long size = 0;
    unsigned long w = 0, h = 0;
    if (ExportImageData(&jpeg, &size, node) && jpeg)
        JPEGInfo::GetJPEGRect(jpeg, size, &w, &h);
    delete[] jpeg;
    SetBounds(node, w, h);
}

void CSWFParse::ParseDefineBitsJPEG2(char*)
{
    const uint16_t id = GetWord();
    auto* node = new CSWFTag(id, 21, uint16_t(m_nImageCount - 1), m_nTagOffset, m_nTagSize);
    m_pRootTag->AddTag(node);
    Cursor body = swfmedia::CurrentBody(*this);
    unsigned long w = 0, h = 0;
    RepairedJpegSize(body.Here(), body.Left(), &w, &h);
    SetBounds(node, w, h);
}

void CSWFParse::ParseDefineBitsJPEG3(char*)
{
    const uint16_t id = GetWord();
    auto* node = new CSWFTag(id, 35, uint16_t(m_nImageCount - 1), m_nTagOffset, m_nTagSize);
    m_pRootTag->AddTag(node);
    Cursor body = swfmedia::CurrentBody(*this);
    const uint32_t jpegSize = body.U32();
    unsigned long w = 0, h = 0;
    if (jpegSize <= body.Left())
        RepairedJpegSize(body.Here(), jpegSize, &w, &h);
    SetBounds(node, w, h);
}

void CSWFParse::ParseDefineBitsJPEG4(char*)
{
    const uint16_t id = GetWord();
    auto* node = new CSWFTag(id, 90, uint16_t(m_nImageCount - 1), m_nTagOffset, m_nTagSize);
    m_pRootTag->AddTag(node);
    Cursor body = swfmedia::CurrentBody(*this);
    const uint32_t jpegSize = body.U32();
    body.U16();  // deblocking
    unsigned long w = 0, h = 0;
    if (jpegSize <= body.Left())
        RepairedJpegSize(body.Here(), jpegSize, &w, &h);
    SetBounds(node, w, h);
}

void CSWFParse::ParseDefineBitsLossless(char*, bool lossless2)
{
    const uint16_t id = GetWord();
    Cursor body = swfmedia::CurrentBody(*this);
    const LosslessHeader h = ReadLossless(body);
    // 15-bit data has no alpha: it is listed and exported as a plain lossless bitmap.
    const uint16_t type = lossless2 && h.format != 4 ? 36 : 20;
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

bool CSWFParse::ExportImageData(unsigned char** out, unsigned long* size, CSWFTag* tag)
{
    if (!out || !size || !tag)
        return false;
    *out = nullptr;
    *size = 0;
    Cursor body = swfmedia::TagBody(*this, tag);
    body.U16();  // character ID
    uint8_t* rest = const_cast<uint8_t*>(body.Here());
    switch (tag->m_tagPair.type) {
    case 6: {
        Cursor tables = swfmedia::TagBody(*this, m_pJPEGTables);
        if (!m_pJPEGTables || !tables.Left()) {
            swfmedia::HandBack(std::vector<uint8_t>(rest, rest + body.Left()), out, size);
            return true;
        }
        JPEGInfo::UniteTableStream(const_cast<uint8_t*>(tables.Here()), tables.Left(), rest, body.Left(), out, size);
        return true;
    }
    case 21:
        // Data that is no JPEG stream (PNG or GIF) produces nothing.
        JPEGInfo::TransTableStream(rest, body.Left(), out, size);
        return true;
    case 35:
    case 90: {
        const uint32_t jpegSize = body.U32();
        if (tag->m_tagPair.type == 90)
            body.U16();  // deblocking
        // An alpha offset beyond the body is refused.
        if (jpegSize > body.Left())
            return false;
        uint8_t* jpeg = const_cast<uint8_t*>(body.Here());
        body.Skip(jpegSize);
        return PNGInfo::CreatePNGImageDataFromJPEG3(out, size, jpeg, jpegSize, const_cast<uint8_t*>(body.Here()),
                                                    body.Left());
    }
    case 20:
    case 36: {
        const LosslessHeader h = ReadLossless(body);
        // A Lossless2 node of 15-bit data carries type 20 but Lossless2 bytes, the same layout.
        const unsigned long tableSize = h.format == 3 ? h.colorTableSize : 0;
        uint8_t* zlib = const_cast<uint8_t*>(body.Here());
        if (tag->m_tagPair.type == 20)
            return BMPInfo::CreateBMPImageData(out, size, zlib, body.Left(), h.width, h.height, h.bytesPerPixel,
                                               tableSize, false);
        return PNGInfo::CreatePNGImageDataFromBits(out, size, zlib, body.Left(), h.width, h.height,
                                                   h.bytesPerPixel, tableSize);
    }
    default:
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
    if (!tag || (tag->m_tagPair.type != 35 && tag->m_tagPair.type != 90))
        return false;
    Cursor body = swfmedia::TagBody(*this, tag);
    body.U16();
    const uint32_t jpegSize = body.U32();
    if (tag->m_tagPair.type == 90)
        body.U16();
    if (!body.Skip(jpegSize) || body.Left() == 0)
        return false;
    swfmedia::HandBack(std::vector<uint8_t>(body.Here(), body.Here() + body.Left()), out, size);
    return true;
}
