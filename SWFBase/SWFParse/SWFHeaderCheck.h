// Reads the frame size of a movie file without building a tag tree.
#pragma once

#include <cstdint>
#include <string>

struct SRECT_D {
    uint8_t bits = 0;
    int32_t xmin = 0, xmax = 0, ymin = 0, ymax = 0;
};

struct SWFInfo {
    char signature[3] = {0, 0, 0};
    uint8_t version = 0;
    uint32_t fileLength = 0;
    uint32_t inflatedLength = 0;
    SRECT_D rect;
    uint32_t frameRate = 0;
    uint16_t frameCount = 0;
    const unsigned char* end = nullptr;
};

class CSWFHeaderCheck {
public:
    CSWFHeaderCheck() = default;

    // Frame size in pixels (truncated); false when the file is not a readable movie.
    bool GetSWFFrameSize(std::string path, int& width, int& height);
    // Checks a movie header held in memory [begin, end).
    bool SetCheck(unsigned char* begin, unsigned char* end, SWFInfo& info);

    void GetFrameRect(SRECT_D& r);
    uint8_t GetByte();
    uint16_t GetWord();
    uint32_t GetUBits(unsigned short n);
    int32_t GetSBits(unsigned short n);
    void InitBits() { m_bitBuf = 0; m_bitPos = 0; }
    void Reset() { m_pBuffer = nullptr; }

private:
    unsigned char* m_pBuffer = nullptr;
    unsigned char* m_pRead = nullptr;
    unsigned char* m_pEnd = nullptr;  // reads stop here and answer zero
    uint8_t m_bitBuf = 0;
    uint8_t m_bitPos = 0;
};
