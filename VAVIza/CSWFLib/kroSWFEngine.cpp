/*
 * Converts model objects (colours, matrices, colour transforms, gradients, styles, shape records,
 * shapes, images and raw definition records) into SWF SDK objects. The smaller Create methods
 * return SDK values that their caller embeds. CreateShape, CreateImage and CreateBlockTag build
 * definition tags, hand them to the FObjCollection and return the tag's character id, or 0 when
 * they fail. CreateShape defines a shape's images first and stores their ids on the images,
 * because bitmap fills read those ids while the styles are converted.
 */
#include "VAVIza/CSWFLib/kroSWFEngine.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "SWFBase/SWFSDK/FCT.h"
#include "SWFBase/SWFSDK/FDTBitmaps.h"
#include "SWFBase/SWFSDK/FDTShapes.h"
#include "SWFBase/SWFSDK/FObj.h"
#include "SWFBase/SWFSDK/FSWFStream.h"
#include "SWFBase/SWFSDK/SWFTagCodes.h"
#include "VAVIza/CSWFLib/kroImage.h"

namespace {

// Scales to a fixed-point integer, truncating toward zero and clamping to the 32-bit range. For
// example, 1.5 at unit 65536 gives 98304, and -0.7 at unit 256 gives -179. NaN fails the first
// comparison and yields the lowest value.
long Fixed(float v, float unit)
{
    const double scaled = std::trunc(static_cast<double>(v) * unit);
    if (!(scaled > -2147483648.0)) return -2147483647L - 1;
    if (!(scaled < 2147483647.0)) return 2147483647L;
    return static_cast<long>(scaled);
}

// Builds a new array, owned by the caller, from a list, leaving out items that convert to null.
template <class ARRAY, class T, class MAKE>
ARRAY* ConvertAll(const std::vector<std::unique_ptr<T>>& list, MAKE make)
{
    auto* out = new ARRAY();
    for (const auto& item : list)
        if (auto* converted = make(item.get())) out->Add(converted);
    return out;
}

}  // namespace

// True when the shape reports any used object, not only images; CreateShape turns down shapes
// whose used objects are not all images.
bool hasImageFill(const kroShape* shape)
{
    std::list<kroObj*> used;
    if (shape) shape->GetUsedObjs(used);
    return !used.empty();
}

FColor* kroSWFEngine::CreateColor(unsigned char a, unsigned char r, unsigned char g, unsigned char b, bool alpha)
{
    return alpha ? new FColor(r, g, b, a) : new FColor(r, g, b);
}

FColor* kroSWFEngine::CreateColor(const kroColor& c, bool alpha)
{
    return CreateColor(c.alpha, c.red, c.green, c.blue, alpha);
}

// argb holds alpha in the top byte, then red, green and blue, so 0x80FF0000 gives alpha 0x80 and
// red 0xFF.
FColor* kroSWFEngine::CreateColor(unsigned long argb, bool alpha)
{
    return CreateColor(static_cast<unsigned char>(argb >> 24), static_cast<unsigned char>(argb >> 16),
                       static_cast<unsigned char>(argb >> 8), static_cast<unsigned char>(argb), alpha);
}

FRect* kroSWFEngine::CreateRect(const kroRect& r)
{
    return new FRect(r.left, r.top, r.right, r.bottom);
}

// Scale and skew terms go to 16.16 fixed point. Scale is left out only when both scale terms are
// exactly 1.0 (0x10000), and rotation only when both skew terms are 0. The translation is passed
// as it is.
FMatrix* kroSWFEngine::CreateMatrix(const kroMatrix* m)
{
    const long sx = Fixed(m->m_e11, 65536.0f), sy = Fixed(m->m_e22, 65536.0f);
    const long r0 = Fixed(m->m_e12, 65536.0f), r1 = Fixed(m->m_e21, 65536.0f);
    const bool hasScale = !(sx == 0x10000 && sy == 0x10000);
    const bool hasRotate = r0 != 0 || r1 != 0;
    return new FMatrix(hasScale, sx, sy, hasRotate, r0, r1, m->m_x, m->m_y);
}

// Multipliers go to 8.8 fixed point, where 1.0 is 256 and 0.5 is 128. The multiply part is left
// out when all four are 256, and the add part when all four add terms are 0.
FCXFormWAlpha* kroSWFEngine::CreateCXForm(const kroCxform* c)
{
    const long mr = Fixed(c->ra, 256.0f), mg = Fixed(c->ga, 256.0f), mb = Fixed(c->ba, 256.0f),
               ma = Fixed(c->aa, 256.0f);
    const bool hasAdd = c->rb || c->gb || c->bb || c->ab;
    const bool hasMult = mr != 256 || mg != 256 || mb != 256 || ma != 256;
    return new FCXFormWAlpha(hasAdd, hasMult, mr, mg, mb, ma, c->rb, c->gb, c->bb, c->ab);
}

FGradRecord* kroSWFEngine::CreateGradientRecord(const kroGradientRecord* r, bool alpha)
{
    return new FGradRecord(r->m_ratio, CreateColor(r->m_color, alpha));
}

// Only DefineShape4 gradients carry spread and interpolation modes. They carry a focal point only
// when it is non-zero, passing its low 16 bits as a signed short.
FGradient* kroSWFEngine::CreateGradient(const kroGradient* g, bool alpha, bool shape4)
{
    FGradient* out = nullptr;
    if (!shape4) out = new FGradient();
    else if (g->m_focalPoint) out = new FGradient(g->m_spreadMode, g->m_interpolationMode != 0,
                                                  static_cast<short>(g->m_focalPoint & 0xFFFF));
    else out = new FGradient(g->m_spreadMode, g->m_interpolationMode != 0);
    for (const auto& r : g->m_records) out->Add(CreateGradientRecord(r.get(), alpha));
    return out;
}

FFillStyle* kroSWFEngine::CreateFillStyle(const kroFillStyle* f, bool alpha, bool shape4)
{
    switch (f->m_type) {
    case fillSolid: return new FFillStyleSolid(CreateColor(f->m_color, alpha));
    case fillLinearGradient:
    case fillRadialGradient: {
        kroGradient empty;
        // A gradient fill without a gradient is written with an empty gradient that has no
        // records.
        const kroGradient* g = f->m_gradient ? f->m_gradient.get() : &empty;
        return new FFillStyleGradient(f->m_type == fillLinearGradient ? 1 : 0, CreateMatrix(&f->m_gradientMatrix),
                                      CreateGradient(g, alpha, shape4));
    }
    case fillRepeatBitmap:
    case fillClippedBitmap:
    case fillRepeatBitmapHard:
    case fillClippedBitmapHard: {
        // Both repeat types become repeating fills and both clipped types become clipped fills. A
        // fill without an image gets id 0xFFFF.
        const bool repeat = f->m_type == fillRepeatBitmap || f->m_type == fillRepeatBitmapHard;
        const unsigned short id = f->m_image ? f->m_image->m_id : 0xFFFF;
        return new FFillStyleBitmap(repeat, id, CreateMatrix(&f->m_bitmapMatrix));
    }
    // Unknown fill types give null, which ConvertAll and CreateFShape leave out.
    default: return nullptr;
    }
}

FALineStyle* kroSWFEngine::CreateLineStyle(const kroLineStyle* l, bool alpha, bool shape4)
{
    // Before DefineShape4 a line style is only a width and a colour.
    if (!shape4) return new FLineStyle(l->m_width, CreateColor(l->m_color, alpha));
    // A DefineShape4 line with its own fill uses that fill, always converted with alpha, and then
    // passes no colour; otherwise it passes the colour with alpha. Bits 2 and 1 of the scale flags
    // become the two scaling arguments.
    FFillStyle* fill = l->m_fillStyle ? CreateFillStyle(l->m_fillStyle.get(), true, true) : nullptr;
    return new FLineStyle2(static_cast<unsigned short>(l->m_width), l->m_cap, l->m_join, (l->m_scaleFlags & 2) != 0,
                           (l->m_scaleFlags & 1) != 0, l->m_pixelHinting != 0, false, l->m_cap,
                           static_cast<short>(l->m_miterLimit), fill ? nullptr : CreateColor(l->m_color, true), fill);
}

FShapeRec* kroSWFEngine::CreateShapeRecord(const kroShapeRecord* r, bool alpha, bool shape4)
{
    // The type tag alone decides the static_cast, so m_type must match the record's class.
    switch (r->m_type) {
    case kroRecordCurved: {
        const auto& c = static_cast<const kroShapeRecordEdgeCurved&>(*r);
        return new FShapeRecEdgeCurved(c.m_controlDX, c.m_controlDY, c.m_anchorDX, c.m_anchorDY);
    }
    case kroRecordStraight: {
        const auto& s = static_cast<const kroShapeRecordEdgeStraight&>(*r);
        return new FShapeRecEdgeStraight(s.m_dx, s.m_dy);
    }
    case kroRecordChange: {
        const auto& c = static_cast<const kroShapeRecordChange&>(*r);
        FFillStyleArray* fills = nullptr;
        FLineStyleArray* lines = nullptr;
        // Style arrays are built only for a change record that starts new styles; otherwise both
        // stay null.
        if (c.m_newStyles) {
            fills = ConvertAll<FFillStyleArray>(c.m_fillStyles,
                                                [&](const kroFillStyle* f) { return CreateFillStyle(f, alpha, shape4); });
            lines = ConvertAll<FLineStyleArray>(c.m_lineStyles,
                                                [&](const kroLineStyle* l) { return CreateLineStyle(l, alpha, shape4); });
        }
        return new FShapeRecChange(c.m_newStyles, c.m_hasLineStyle, c.m_hasFillStyle1, c.m_hasFillStyle0, c.m_hasMove,
                                   c.m_moveX, c.m_moveY, c.m_fillStyle0, c.m_fillStyle1, c.m_lineStyle, fills, lines);
    }
    default: return nullptr;
    }
}

template <class TAG>
unsigned short kroSWFEngine::CreateFShape(FObjCollection* col, const kroShape* shape, bool alpha, bool shape4)
{
    // For DefineShape4 the edge bounds are set to the same rect as the shape bounds.
    auto tag = std::make_unique<TAG>(CreateRect(shape->m_bounds));
    if constexpr (std::is_same_v<TAG, FDTDefineShape4>) {
        tag->SetEdgeBounds(CreateRect(shape->m_bounds));
        bool nonScaling = false, scaling = false;
        // A line style whose scale flags are exactly 3 counts as non-scaling; any other value
        // counts as scaling.
        for (const auto& l : shape->m_lineStyles) (l->m_scaleFlags == 3 ? nonScaling : scaling) = true;
        tag->SetScalingStrokeFlags(nonScaling, scaling);
    }
    auto fill = [&](const kroFillStyle* f) { return CreateFillStyle(f, alpha, shape4); };
    auto line = [&](const kroLineStyle* l) { return CreateLineStyle(l, alpha, shape4); };
    // With images, the tag's own style arrays are closed empty, and all styles go into a change
    // record with the new-styles flag set.
    if (hasImageFill(shape)) {
        // The images' ids are known only now: the styles travel in a first change record.
        tag->FinishStyleArrays();
        tag->AddShapeRec(new FShapeRecChange(1, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                             ConvertAll<FFillStyleArray>(shape->m_fillStyles, fill),
                                             ConvertAll<FLineStyleArray>(shape->m_lineStyles, line)));
    } else {
        for (const auto& f : shape->m_fillStyles)
            if (FFillStyle* s = fill(f.get())) tag->AddFillStyle(s);
        for (const auto& l : shape->m_lineStyles)
            if (FALineStyle* s = line(l.get())) tag->AddLineStyle(s);
        tag->FinishStyleArrays();
    }
    // Records that convert to null are dropped, and the end record always comes last.
    for (const auto& r : shape->m_records)
        if (FShapeRec* rec = CreateShapeRecord(r.get(), alpha, shape4)) tag->AddShapeRec(rec);
    tag->AddShapeRec(new FShapeRecEnd());
    // The id is read before ownership passes to the collection.
    const unsigned short id = tag->ID();
    col->AddFObj(tag.release());
    return id;
}

unsigned short kroSWFEngine::CreateShape(FObjCollection* col, kroShape* shape)
{
    if (!col || !shape) return 0;
    std::list<kroObj*> used;
    shape->GetUsedObjs(used);
    // Images are defined before the shape and their ids stored on them, because bitmap fills read
    // image->m_id. A used object that is not an image, or an image that cannot be written, makes
    // the whole shape fail with 0.
    for (kroObj* obj : used) {
        auto* image = dynamic_cast<kroImage*>(obj);
        if (!image) return 0;
        const unsigned short id = CreateImage(col, image);
        if (!id) return 0;
        image->m_id = id;
    }
    // Types 3 and 4 write colours with alpha, and only type 4 uses the DefineShape4 style forms.
    switch (shape->GetShapeType()) {
    case 1: return CreateFShape<FDTDefineShape>(col, shape, false, false);
    case 2: return CreateFShape<FDTDefineShape2>(col, shape, false, false);
    case 3: return CreateFShape<FDTDefineShape3>(col, shape, true, false);
    case 4: return CreateFShape<FDTDefineShape4>(col, shape, true, true);
    default: return 0;
    }
}

FDTDefineBitsLossless2* kroSWFEngine::CreateBitsLossless2(const kroImage* image)
{
    if (!image || image->m_imageData.empty()) return nullptr;
    // Room for 256 palette entries of 4 bytes each.
    unsigned char palette[1024] = {};
    unsigned char* pixels = nullptr;
    unsigned long length = 0;
    const uint8_t depth = image->GetImagePixelData(palette, &pixels, &length);
    // The pixel buffer from GetImagePixelData is freed on every return path.
    std::unique_ptr<unsigned char[]> owned(pixels);
    // Taking the sizes as 64-bit makes the length checks below compute in 64 bits.
    const uint64_t w = image->m_width, h = image->m_height;
    if (!pixels || !w || !h) return nullptr;
    // 32-bit pixels must fill exactly width*height*4 bytes.
    if (depth == 32) {
        if (length != w * h * 4) return nullptr;
        // Colours premultiplied by their alpha; alpha first.
        std::vector<uint8_t> pre(pixels, pixels + length);
        // Each colour byte is scaled by the first byte of its pixel; alpha 128 and a colour byte
        // of 200 give 200*128/255 = 100.
        for (size_t i = 0; i < pre.size(); i += 4)
            for (int k = 1; k < 4; ++k) pre[i + k] = static_cast<uint8_t>(pre[i + k] * pre[i] / 255);
        return new FDTDefineBitsLossless2(5, image->m_width, image->m_height, 0, nullptr, pre.data());
    }
    if (depth == 8) {
        // 8-bit rows are padded to a multiple of 4 bytes, so a width of 5 needs 8 bytes per row
        // and at least 8*height bytes in all.
        if (length < ((w + 3) & ~3ull) * h) return nullptr;
        FRGBA table[256];
        // Each table entry takes the palette's 4 bytes for that index, in order.
        for (int i = 0; i < 256; ++i)
            table[i] = FRGBA{palette[4 * i], palette[4 * i + 1], palette[4 * i + 2], palette[4 * i + 3]};
        return new FDTDefineBitsLossless2(3, image->m_width, image->m_height, 256, table, pixels);
    }
    // Any other pixel depth gives null.
    return nullptr;
}

unsigned short kroSWFEngine::CreateImage(FObjCollection* col, kroImage* image)
{
    if (!col || !image) return 0;
    // An image that already has an id is not written again.
    if (image->m_id) return image->m_id;
    if (image->m_imageData.empty()) return 0;
    std::unique_ptr<FDT> tag;
    switch (image->m_sourceType) {
    case gimageJPEG: {
        // JPEG colours, with a zlib alpha plane when the data is not JPEG.
        std::vector<uint8_t> jpeg, alpha;
        // When no JPEG data can be had, the image is written lossless instead.
        if (!image->GetImageJPEGData(jpeg, alpha) || jpeg.empty())
            tag.reset(CreateBitsLossless2(image));
        else if (alpha.empty())
            tag = std::make_unique<FDTDefineBitsJPEG2>(jpeg.data(), jpeg.size(), true);
        else
            tag = std::make_unique<FDTDefineBitsJPEG3>(jpeg.data(), jpeg.size(), alpha.data(), alpha.size());
        break;
    }
    case gimagePNG:
    case gimageBMP:
        tag.reset(CreateBitsLossless2(image));
        // A PNG or BMP source that cannot be turned into pixels is written as JPEG from its raw
        // data, but only when m_gimgType says JPEG.
        if (!tag && image->m_gimgType == gimageJPEG)
            tag = std::make_unique<FDTDefineBitsJPEG2>(const_cast<unsigned char*>(image->m_imageData.data()),
                                                       image->m_imageData.size(), true);
        break;
    default: break;
    }
    if (!tag) return 0;
    const unsigned short id = tag->ID();
    col->AddFObj(tag.release());
    return id;
}

unsigned short kroSWFEngine::CreateBlockTag(FObjCollection* col, kroObj* obj)
{
    if (!col || !obj) return 0;
    // An object that already has an id is returned as it is, without a new tag.
    if (obj->m_id) return obj->m_id;
    if (!obj->m_pData) return 0;
    uint32_t skip = 0;
    if (obj->m_objType == kroTypeFont) {
        // A font keeps its whole record: skip the header and the old id.
        if (obj->m_nDataLen < 2) return 0;
        // Byte 0 holds the low 6 bits of the SWF record header's length field. 0x3F there means
        // the 6-byte long header, otherwise the 2-byte short one. The extra 2 skips the old
        // character id, so a short header gives skip 4 and a long one gives 8.
        skip = ((obj->m_pData[0] & 0x3F) == 0x3F ? 6 : 2) + 2;
        if (obj->m_nDataLen < skip) return 0;
    }
    auto tag = std::make_unique<FDTDefineBlockTag>(obj->m_tagCode, obj->m_nDataLen - skip, obj->m_pData + skip, true,
                                                   0, true);
    const unsigned short id = tag->ID();
    col->AddFObj(tag.release());
    return id;
}

// The template is defined only in this file, so each of the four shape tag types that CreateShape
// uses is instantiated here explicitly.
template unsigned short kroSWFEngine::CreateFShape<FDTDefineShape>(FObjCollection*, const kroShape*, bool, bool);
template unsigned short kroSWFEngine::CreateFShape<FDTDefineShape2>(FObjCollection*, const kroShape*, bool, bool);
template unsigned short kroSWFEngine::CreateFShape<FDTDefineShape3>(FObjCollection*, const kroShape*, bool, bool);
template unsigned short kroSWFEngine::CreateFShape<FDTDefineShape4>(FObjCollection*, const kroShape*, bool, bool);
