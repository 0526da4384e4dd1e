// Bitmap and video tag writers: JPEG bitmaps with and without alpha, lossless
// bitmaps compressed with zlib, video streams and their frames.
#pragma once

#include <cstdint>
#include <vector>

#include "SWFBase/SWFSDK/FObj.h"

struct FRGB;
struct FRGBA;
class FSWFStream;

// Holds its bytes in a vector, so the caller's buffer is free to go once the constructor returns.
class FDTDefineBits : public FDT {
public:
    FDTDefineBits(unsigned long size, unsigned char* data);  // copies
    unsigned short ID() override { return m_id; }
    void WriteToSWFStream(FSWFStream* out) override;

private:
    unsigned short m_id;
    std::vector<uint8_t> m_data;
};

// The tables stay the caller's and must outlive the write-out.
class FDTJPEGTables : public FDT {
public:
    // No ID override, since the body written for this tag carries no character ID.
    FDTJPEGTables(unsigned long size, unsigned char* data) : m_size(size), m_data(data) {}
    void WriteToSWFStream(FSWFStream* out) override;

private:
    unsigned long m_size;
    const unsigned char* m_data;
};

// m_data is the pointer actually written; m_copy is filled only when the constructor is asked to
// copy.
class FDTDefineBitsJPEG2 : public FDT {
public:
    // With `copy` the bytes are copied; without it they stay the caller's.
    FDTDefineBitsJPEG2(unsigned char* data, unsigned long size, bool copy);
    unsigned short ID() override { return m_id; }
    void WriteToSWFStream(FSWFStream* out) override;

private:
    unsigned short m_id;
    unsigned long m_size;
    const unsigned char* m_data;
    std::vector<uint8_t> m_copy;
};

// Both the JPEG and the alpha bytes are copied in; the alpha block is written as given, right
// after the wrapped JPEG.
class FDTDefineBitsJPEG3 : public FDT {
public:
    FDTDefineBitsJPEG3(unsigned char* jpeg, unsigned long jpegSize, unsigned char* alpha, unsigned long alphaSize);
    unsigned short ID() override { return m_id; }
    void WriteToSWFStream(FSWFStream* out) override;

protected:
    // Protected so that only FDTDefineBitsJPEG4 can turn on the deblocking word and its tag code.
    FDTDefineBitsJPEG3(unsigned char* jpeg, unsigned long jpegSize, unsigned char* alpha, unsigned long alphaSize,
                       bool withDeblock, unsigned short deblock);

    unsigned short m_id;
    bool m_withDeblock;
    unsigned short m_deblock;
    std::vector<uint8_t> m_jpeg;
    std::vector<uint8_t> m_alpha;
};

// Same body as JPEG3 plus a deblocking word, written under the JPEG4 tag code.
class FDTDefineBitsJPEG4 : public FDTDefineBitsJPEG3 {
public:
    FDTDefineBitsJPEG4(unsigned char* jpeg, unsigned long jpegSize, unsigned char* alpha, unsigned long alphaSize,
                       unsigned short deblock)
        : FDTDefineBitsJPEG3(jpeg, jpegSize, alpha, alphaSize, true, deblock) {}
};

// Shared by both lossless tags: the subclasses only fix the colour-table entry type and the alpha
// flag, and all compression happens in this constructor.
class FDTDefineBitsLosslessBase : public FDT {
public:
    unsigned short ID() override { return m_id; }
    void WriteToSWFStream(FSWFStream* out) override;
    // False when the pixels could not be compressed (the tag then has no data).
    bool IsValid() const { return m_valid; }

protected:
    // `pixels` are in padded SWF row layout; `colorTable` holds colorCount
    // entries of 3 bytes, or 4 with alpha.
    FDTDefineBitsLosslessBase(unsigned char format, unsigned short width, unsigned short height, int colorCount,
                              const void* colorTable, const void* pixels, bool alpha);

    unsigned short m_id;
    unsigned char m_format;
    unsigned short m_width, m_height;
    // Already clamped to 0..256 by the constructor.
    uint32_t m_colorCount;
    bool m_alpha;
    bool m_valid = false;
    // zlib stream of the colour table followed by the padded rows; empty whenever m_valid is
    // false.
    std::vector<uint8_t> m_compressed;
};

class FDTDefineBitsLossless : public FDTDefineBitsLosslessBase {
public:
    // Colour-table entries are read as 3 bytes each.
    FDTDefineBitsLossless(unsigned char format, unsigned short width, unsigned short height, int colorCount,
                          const FRGB* colorTable, const void* pixels);
};

class FDTDefineBitsLossless2 : public FDTDefineBitsLosslessBase {
public:
    // Colour-table entries are read as 4 bytes each, and the tag is written as Lossless2.
    FDTDefineBitsLossless2(unsigned char format, unsigned short width, unsigned short height, int colorCount,
                           const FRGBA* colorTable, const void* pixels);
};

// Defines the video character whose ID FDTVideoStreamBlock frames pass as their stream ID.
class FDTVideoStreamHead : public FDT {
public:
    FDTVideoStreamHead(unsigned short frameCount, unsigned short width, unsigned short height, unsigned char flags,
                       unsigned char codec);
    unsigned short ID() override { return m_id; }
    void WriteToSWFStream(FSWFStream* out) override;

private:
    unsigned short m_id;
    unsigned short m_frameCount, m_width, m_height;
    unsigned char m_flags, m_codec;
};

// Takes the data (new[]).
class FDTVideoStreamBlock : public FDT {
public:
    FDTVideoStreamBlock(unsigned short streamID, unsigned short frameNumber, unsigned long size, unsigned char* data)
        : m_streamId(streamID), m_frame(frameNumber), m_size(size), m_data(data) {}
    // Frees with delete[], so the data must come from new[]; since the pointer is owned raw, the
    // object must not be copied.
    ~FDTVideoStreamBlock() override { delete[] m_data; }
    void WriteToSWFStream(FSWFStream* out) override;

private:
    unsigned short m_streamId, m_frame;
    unsigned long m_size;
    unsigned char* m_data;
};
