// The movie model's image decoders over hostile bytes: device-independent
// bitmaps, PNG data, JPEG data with a zlib alpha plane, and an image's own
// paths (pixels, JPEG colours with alpha, baseline transcoding).
#include <algorithm>
#include <vector>

#include "SWFBase/Fuzz/FuzzInput.h"
#include "VAVIza/CSWFLib/kroBitmap.h"
#include "VAVIza/CSWFLib/kroBitmap32.h"
#include "VAVIza/CSWFLib/kroImage.h"

namespace {

void Touch(const kroBitmap32& b)
{
    int32_t count = b.Width();
    // One entry more than the width, so a zero or negative width still gets a one-entry buffer;
    // the count is passed on unchanged.
    std::vector<uint32_t> row(size_t(count > 0 ? count : 0) + 1);
    b.GetPixels(b.Height() - 1, 0, count, row.data(), scanBottomUp);
}

void LoadWith(kroBitmap32Filter& filter, bool flag)
{
    kroBitmap32 b;
    if (b.Load(filter, flag)) Touch(b);
}

void JpegWithAlpha(const std::vector<uint8_t>& bytes, bool flag)
{
    if (bytes.size() < 2) return;
    const size_t rest = bytes.size() - 2;
    // The first two bytes give the alpha plane's length, low byte first, capped at what remains;
    // the alpha plane is the tail. For example, 0x10 0x00 with 100 bytes left gives 16 alpha bytes
    // and 84 JPEG bytes.
    const size_t alphaLen = std::min<size_t>(rest, size_t(bytes[0] | bytes[1] << 8));
    kroJPEGFilter filter;
    // A zero alpha length passes no alpha pointer.
    filter.SetJPEGData(bytes.data() + 2, rest - alphaLen, alphaLen ? bytes.data() + 2 + rest - alphaLen : nullptr,
                       alphaLen);
    LoadWith(filter, flag);
}

void WholeImage(const std::vector<uint8_t>& bytes, GImageType type, bool flag)
{
    kroImage image;
    image.SetRawData(bytes, type);
    image.m_bReencodeJPEG = flag;
    std::vector<uint8_t> jpeg, alpha;
    image.GetImageJPEGData(jpeg, alpha);
    if (const kroBitmap32* b = image.GetBitmap32(flag)) Touch(*b);
    std::vector<uint8_t> baseline;
    kroBitmap::Conver2Baseline(bytes.data(), bytes.size(), baseline);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < vex::fuzz::kImageHeaderSize) return 0;
    const uint8_t mode = data[0];
    const std::vector<uint8_t> bytes(data + vex::fuzz::kImageHeaderSize, data + size);
    // Bit 2 is the flag, and bits 0 and 1 pick the decoder.
    const bool flag = (mode & 4) != 0;
    switch (mode & 3) {
    case 0: {
        kroWinBitmapFilter filter(bytes.data(), bytes.size());
        LoadWith(filter, flag);
        break;
    }
    case 1: {
        kroPNGFilter filter(bytes.data(), bytes.size());
        LoadWith(filter, flag);
        break;
    }
    case 2: JpegWithAlpha(bytes, flag); break;
    // Bits 3 and up choose image type 1 to 3. For example, mode 0x1B reaches this case, and (0x1B
    // >> 3) % 3 = 0, which gives type 1.
    default: WholeImage(bytes, static_cast<GImageType>(1 + (mode >> 3) % 3), flag); break;
    }
    return 0;
}
