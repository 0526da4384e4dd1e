/*
 * Turns a decoded image file into a bitmap record and uses it to rewrite movies. Sources decoded
 * as JPEG stay JPEG records: DefineBitsJPEG2, or JPEG3 when there is a separate alpha channel.
 * Other images become DefineBitsLossless2 records built from their pixel data. GetRepImageTag
 * serialises the chosen record into a REP_TAG body and code, which the shared RewriteFromFile and
 * RewriteFromFiles functions apply to records that IsImageCode accepts. SaveImageToSimpleMovie
 * wraps one bitmap in a filled rectangle to make a one-frame preview.
 */
#include "VAVIza/SWFReplace/ImageReplacer.h"

#include <cstring>

#include "SWFBase/SWFParse/SWFParse.h"
#include "SWFBase/SWFParse/SWFTag.h"
#include "SWFBase/SWFSDK/FCT.h"
#include "SWFBase/SWFSDK/FDTBitmaps.h"
#include "SWFBase/SWFSDK/FDTShapes.h"
#include "SWFBase/SWFSDK/FSWFStream.h"
#include "SWFBase/SWFSDK/SWFTagCodes.h"
#include "VAVIza/CSWFLib/kroImage.h"
#include "VAVIza/SWFReplace/SWFModifier.h"

namespace ImageReplacer {

bool IsImageCode(unsigned short code)
{
    return code == kTagDefineBits || code == kTagDefineBitsJPEG2 || code == kTagDefineBitsJPEG3 ||
           code == kTagDefineBitsLossless || code == kTagDefineBitsLossless2 || code == kTagDefineBitsJPEG4;
}

std::unique_ptr<FDT> CreateBitsLossless2(const kroImage& image)
{
    // Room for 256 palette entries of 4 bytes each.
    unsigned char palette[1024] = {};
    unsigned char* raw = nullptr;
    unsigned long length = 0;
    const uint8_t depth = image.GetImagePixelData(palette, &raw, &length);
    // Taking ownership of the pixel buffer frees it on every return path.
    std::unique_ptr<unsigned char[]> pixels(raw);
    const uint64_t w = image.m_width, h = image.m_height;
    if (!pixels || !w || !h)
        return nullptr;
    std::unique_ptr<FDTDefineBitsLossless2> tag;
    if (depth == 32) {
        // 32-bit data must hold exactly 4 bytes per pixel; for example, a 10×10 image needs 400
        // bytes.
        if (w * h * 4 != length)
            return nullptr;
        // Alpha first, then red, green, blue: the colours are premultiplied.
        for (uint64_t i = 0; i < length; i += 4) {
            const unsigned a = pixels[i];
            for (int c = 1; c < 4; ++c)
                pixels[i + c] = static_cast<unsigned char>(pixels[i + c] * a / 255);
        }
        // Bitmap format 5 is 32-bit ARGB in the SWF lossless record; format 3, used below, is
        // 8-bit colour-mapped.
        tag = std::make_unique<FDTDefineBitsLossless2>(5, static_cast<unsigned short>(w),
                                                       static_cast<unsigned short>(h), 0, nullptr, pixels.get());
    } else if (depth == 8) {
        // 8-bit rows are padded to a multiple of 4 bytes: width 10 uses 12 bytes per row, so 5
        // rows need at least 60 bytes; larger buffers pass.
        if (((w + 3) & ~uint64_t(3)) * h > length)
            return nullptr;
        FRGBA table[256];
        for (int i = 0; i < 256; ++i)
            table[i] = FRGBA{palette[4 * i], palette[4 * i + 1], palette[4 * i + 2], palette[4 * i + 3]};
        tag = std::make_unique<FDTDefineBitsLossless2>(3, static_cast<unsigned short>(w),
                                                       static_cast<unsigned short>(h), 256, table, pixels.get());
    } else {
        return nullptr;
    }
    if (!tag->IsValid())
        return nullptr;
    return tag;
}

int CreateImage(const kroImage& image, std::unique_ptr<FDT>& out)
{
    out.reset();
    switch (image.m_sourceType) {
    case gimageJPEG: {
        std::vector<uint8_t> jpeg, alpha;
        if (image.GetImageJPEGData(jpeg, alpha) && !jpeg.empty()) {
            // With no alpha data the JPEG goes into a JPEG2 record; with alpha data, into JPEG3
            // alongside it.
            if (alpha.empty()) {
                out = std::make_unique<FDTDefineBitsJPEG2>(jpeg.data(), static_cast<unsigned long>(jpeg.size()), true);
                return kTagDefineBitsJPEG2;
            }
            out = std::make_unique<FDTDefineBitsJPEG3>(jpeg.data(), static_cast<unsigned long>(jpeg.size()),
                                                       alpha.data(), static_cast<unsigned long>(alpha.size()));
            return kTagDefineBitsJPEG3;
        }
        // When no JPEG bytes come back, the decoded pixels are used instead.
        out = CreateBitsLossless2(image);
        return out ? kTagDefineBitsLossless2 : -1;
    }
    case gimagePNG:
    case gimageBMP:
        out = CreateBitsLossless2(image);
        if (out)
            return kTagDefineBitsLossless2;
        // If the pixels cannot be converted but the image type is JPEG, its raw file bytes are
        // stored as a JPEG2 record.
        if (image.m_gimgType == gimageJPEG && image.GetRawData()) {
            out = std::make_unique<FDTDefineBitsJPEG2>(const_cast<uint8_t*>(image.GetRawData()),
                                                       image.GetRawDataLen(), true);
            return kTagDefineBitsJPEG2;
        }
        return -1;
    default:
        return -1;
    }
}

bool GetRepImageTag(REP_TAG& rep, const std::string& path)
{
    kroImage image;
    if (!image.ReadImageData(path))
        return false;
    std::unique_ptr<FDT> obj;
    const int code = CreateImage(image, obj);
    std::vector<uint8_t> body;
    // The record body is written only for a usable code and object; `rep` is left untouched on any
    // failure.
    if (code < 0 || !obj || !WrittenRecordBody(*obj, body))
        return false;
    rep.data = std::move(body);
    rep.code = code;
    return true;
}

int ReplaceImageTag(CSWFParse* movie, CSWFTag* tag, const char* path, const char* output)
{
    return RewriteFromFile(movie, tag, path, output, IsImageCode, GetRepImageTag);
}

int ReplaceImageTagMap(CSWFParse* movie, const std::map<CSWFTag*, std::string>& files, const char* output)
{
    return RewriteFromFiles(movie, files, output, IsImageCode, GetRepImageTag);
}

bool SaveImageToSimpleMovie(const std::string& path, const std::string& output)
{
    kroImage image;
    if (!image.ReadImageData(path))
        return false;
    std::unique_ptr<FDT> bitmap;
    if (CreateImage(image, bitmap) < 0 || !bitmap)
        return false;
    // Pixels become twips (1/20 pixel): a 100×50 image gives a 2000×1000 twip rectangle and frame.
    const long w = image.m_width * 20L, h = image.m_height * 20L;
    const unsigned short bitmapId = bitmap->ID();
    FObjCollection movie;
    movie.AddFObj(bitmap.release());

    auto* shape = new FDTDefineShape(new FRect(0, 0, w, h));
    // A scale of 20<<16 is 20.0 in 16.16 fixed point, so each bitmap pixel covers 20 twips and the
    // bitmap fills the rectangle exactly.
    const int fill = shape->AddFillStyle(new FFillStyleBitmap(0x40, bitmapId, new FMatrix(1, 20 << 16, 20 << 16,
                                                                                            0, 0, 0, 0, 0)));
    shape->FinishStyleArrays();
    shape->AddShapeRec(new FShapeRecChange(0, 0, 1, 0, 0, 0, 0, 0, fill, 0, nullptr, nullptr));
    // The four straight edges trace the rectangle from the origin and back, closing the filled
    // area.
    shape->AddShapeRec(new FShapeRecEdgeStraight(w, 0));
    shape->AddShapeRec(new FShapeRecEdgeStraight(0, h));
    shape->AddShapeRec(new FShapeRecEdgeStraight(-w, 0));
    shape->AddShapeRec(new FShapeRecEdgeStraight(0, -h));
    shape->AddShapeRec(new FShapeRecEnd());
    const unsigned short shapeId = shape->ID();
    movie.AddFObj(shape);
    movie.AddFObj(new FCTPlaceObject2(false, false, true, false, 1, shapeId, new FMatrix(), nullptr, 0, nullptr, 0));
    movie.AddFObj(new FCTShowFrame());
    SRECT frame{0, static_cast<int32_t>(w), 0, static_cast<int32_t>(h)};
    return movie.CreateMovie(output.c_str(), frame, 12.0f, 9, false);
}

}  // namespace ImageReplacer
