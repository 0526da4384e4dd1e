// The FLV and F4V probe over a whole file held in memory.
#include <cstdio>

#include "SWFBase/Fuzz/FuzzInput.h"
#include "Vexorin/FlvFileInfo.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CheckFLVHeader(data, size);
    CheckF4VHeader(data, size);
    if (size == 0)
        return 0;  // fmemopen refuses an empty buffer
    FILE* f = fmemopen(const_cast<uint8_t*>(data), size, "r");
    if (!f)
        return 0;
    TestVideoStream(f);
    video_hd info;
    GetFlvStreamInfo(f, &info);
    std::fclose(f);
    return 0;
}
