// A decoded 32-bit raster (pixels 0xAARRGGBB) and the decoders that fill it
// from PNG bytes, device-independent bitmap bytes or JPEG data with an
// optional zlib alpha plane. Decoders deliver rows bottom first; a raster
// loaded through `kroBitmap32::Load` is top row first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

enum EnumScanDirection { scanTopDown = 0, scanBottomUp = 1 };

class kroBitmap32Filter;

class kroBitmap32 {
public:
    kroBitmap32() = default;
    virtual ~kroBitmap32() = default;
    kroBitmap32(const kroBitmap32&) = delete;
    kroBitmap32& operator=(const kroBitmap32&) = delete;

    int32_t Width() const { return m_width; }
    int32_t Height() const { return m_height; }
    const uint32_t* Pixels() const { return m_pPixels.get(); }

    void Empty();
    // Takes the pixels (width * height of them).
    bool Load(std::unique_ptr<uint32_t[]> pixels, int32_t width, int32_t height);
    // Empties the raster and lets the decoder fill it; rows end top first.
    bool Load(kroBitmap32Filter& decoder, bool flag);
    void Flip();
    // Copies up to `count` pixels of `row` from `firstColumn`; with
    // scanBottomUp the row is counted from the bottom. Answers and sets
    // `count` to the number copied.
    int GetPixels(int32_t row, int32_t firstColumn, int32_t& count, uint32_t* dest, EnumScanDirection dir) const;

private:
    friend class kroBitmap32Filter;
    int32_t m_height = 0;
    int32_t m_width = 0;
    std::unique_ptr<uint32_t[]> m_pPixels;
};

class kroBitmap32Filter {
public:
    virtual ~kroBitmap32Filter() = default;
    virtual bool Load(kroBitmap32* target, bool flag) = 0;

protected:
    static void SetImageWidth(kroBitmap32& b, int32_t w) { b.m_width = w; }
    static void SetImageHeight(kroBitmap32& b, int32_t h) { b.m_height = h; }
    static void SetImagePixels(kroBitmap32& b, std::unique_ptr<uint32_t[]> p) { b.m_pPixels = std::move(p); }
    // Fills the target from decoded pixels (ARGB rows for depth 32, index rows
    // padded to 4 bytes with an RGBA `palette` for depth 8), top row first in,
    // bottom row first out. Palette indices at or past `colours` read entry 0.
    // `premultiply` multiplies 32-bit colours by their alpha.
    static bool FillFromDecoded(kroBitmap32& target, uint8_t depth, const uint8_t* pixels, size_t length,
                                const uint8_t* palette, uint32_t colours, uint32_t width, uint32_t height,
                                bool premultiply);
};

// Device-independent bitmap bytes: a 40-byte information header, the three
// channel masks when compressed with bit fields, the palette, then the rows
// bottom first, each padded to 4 bytes. With `flag`, 32-bit colours are
// multiplied by their alpha.
class kroWinBitmapFilter : public kroBitmap32Filter {
public:
    kroWinBitmapFilter() = default;
    kroWinBitmapFilter(const uint8_t* bytes, size_t length) : m_bytes(bytes), m_length(length) {}
    void SetBitmapData(const uint8_t* bytes, size_t length)
    {
        m_bytes = bytes;
        m_length = length;
    }
    bool Load(kroBitmap32* target, bool flag) override;

private:
    const uint8_t* m_bytes = nullptr;  // not owned
    size_t m_length = 0;
};

// PNG bytes (not owned); with `flag` colours of images with alpha are
// multiplied by their alpha.
class kroPNGFilter : public kroBitmap32Filter {
public:
    kroPNGFilter(const uint8_t* bytes, size_t length) : m_bytes(bytes), m_length(length) {}
    bool Load(kroBitmap32* target, bool flag) override;

private:
    const uint8_t* m_bytes = nullptr;
    size_t m_length = 0;
};

// JPEG data from a file or from memory with an optional zlib alpha plane
// (width * height bytes, top row first). A corrupt alpha plane leaves the
// pixels opaque.
class kroJPEGFilter : public kroBitmap32Filter {
public:
    enum Mode { modeNone = 0, modeFile = 1, modeMemory = 2 };
    kroJPEGFilter() = default;
    void SetJPEGData() { InitDataSource(); }
    void InitDataSource();
    // False (nothing set) for a path longer than 1,023 bytes.
    bool SetJPEGData(const std::string& path);
    void SetJPEGData(const uint8_t* jpeg, size_t jpegLen, const uint8_t* alpha, size_t alphaLen);
    bool Load(kroBitmap32* target, bool flag) override;

private:
    bool BuildFromRowData(kroBitmap32& target) const;
    bool BuildFromJPEGFile(kroBitmap32& target) const;
    bool FromRgb(kroBitmap32& target, unsigned char* rgb, int width, int height) const;

    Mode m_mode = modeNone;
    std::string m_path;
    const uint8_t* m_jpeg = nullptr;
    size_t m_jpegLen = 0;
    const uint8_t* m_alpha = nullptr;
    size_t m_alphaLen = 0;
};
