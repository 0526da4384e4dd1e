/*
 * Fills video_hd from an FLV file read through stdio, and tells FLV and F4V files apart from their
 * first bytes. ReadTag, the one tag reader, lies under GetTag, the first-tag searches and the
 * timestamp walk. GetFlvStreamInfo seeks to the header's data offset and takes the play time from
 * the end tag or else from the walk. It then runs the video and audio searches. Each of these
 * steps restores the stream position, so both searches start at the data offset.
 * FastTestVideoFile's last verdict is kept in the atomic testResult.
 */
#include "Vexorin/FlvFileInfo.h"

#include <cstring>
#include <sys/types.h>

std::atomic<int> testResult{-1};

namespace {

constexpr size_t kFlvHeaderBytes = 9;
constexpr size_t kTagHeaderBytes = 15;  // previous-tag size and the tag's 11-byte header
constexpr size_t kQuickTestBytes = 20;
constexpr int kTagsSearched = 11;

// Reads n bytes, most significant first; n is at most 4. Example: 00 00 00 09 gives 9.
uint32_t BigEndian(const unsigned char* p, int n)
{
    uint32_t v = 0;
    for (int i = 0; i < n; ++i)
        v = (v << 8) | p[i];
    return v;
}

bool IsKnownTagType(uint32_t type)
{
    return type == kFlvTagAudio || type == kFlvTagVideo || type == kFlvTagScript;
}

// The 15 bytes are laid out as 0-3 previous-tag size, 4 type, 5-7 data size, 8-10 timestamp and 11
// its extended byte. The stream id in 12-14 is not decoded.
void DecodeTagHeader(const unsigned char* b, video_tag* tag)
{
    tag->prevTagSize = BigEndian(b, 4);
    tag->tagType = b[4];
    tag->dataSize = BigEndian(b + 5, 3);
    // The byte after the 24-bit timestamp holds its upper 8 bits, so play
    // times past 4 h 40 min do not wrap.
    tag->timeStamp = BigEndian(b + 8, 3) | (static_cast<uint32_t>(b[11]) << 24);
}

enum class TagRead { kEnd, kOtherType, kTag };

// GetTag, also telling the end of the file from a tag of another type.
TagRead ReadTag(FILE* f, video_tag* tag)
{
    *tag = video_tag{};
    unsigned char b[kTagHeaderBytes];
    // A header cut anywhere in its 15 bytes counts as the end of the file.
    if (std::fread(b, 1, sizeof b, f) != sizeof b)
        return TagRead::kEnd;
    DecodeTagHeader(b, tag);
    if (!IsKnownTagType(tag->tagType))
        return TagRead::kOtherType;
    // A tag without data has no first byte: nothing past the tag is read.
    if (tag->dataSize > 0) {
        // Skipping the other dataSize - 1 bytes aims the stream at the next tag's previous-tag
        // size. When the first byte cannot be read, firstByte stays 0 from the reset above.
        const int c = std::fgetc(f);
        if (c != EOF) {
            tag->firstByte = static_cast<unsigned char>(c);
            fseeko(f, static_cast<off_t>(tag->dataSize) - 1, SEEK_CUR);
        }
    }
    return TagRead::kTag;
}

// Restores a stream's position when it goes out of scope.
class PositionKeeper {
public:
    // When ftello fails and gives -1, the destructor leaves the position as it is.
    explicit PositionKeeper(FILE* f) : m_f(f), m_pos(ftello(f)) {}
    ~PositionKeeper()
    {
        if (m_pos >= 0)
            fseeko(m_f, m_pos, SEEK_SET);
    }
    PositionKeeper(const PositionKeeper&) = delete;
    PositionKeeper& operator=(const PositionKeeper&) = delete;

private:
    FILE* m_f;
    off_t m_pos;
};

bool FindTag(FILE* f, video_tag* tag, uint32_t type)
{
    PositionKeeper keep(f);
    // Stops at the first end of file or tag of another type, and restores the position whether or
    // not a tag is found.
    for (int i = 0; i < kTagsSearched; ++i) {
        if (ReadTag(f, tag) != TagRead::kTag)
            return false;
        if (tag->tagType == type)
            return true;
    }
    return false;
}

}  // namespace

void SetTestResult(int result)
{
    testResult.store(result);
}

int GetTestResult()
{
    return testResult.load();
}

bool CheckFLVHeader(const unsigned char* b, size_t size)
{
    // Example: bytes 5 to 8 must read 00 00 00 09, while byte 4, the flags, may be anything.
    return b && size >= kFlvHeaderBytes && b[0] == 'F' && b[1] == 'L' && b[2] == 'V' && b[3] == 1 &&
           BigEndian(b + 5, 4) == kFlvHeaderBytes;
}

bool CheckF4VHeader(const unsigned char* b, size_t size)
{
    if (!b || size < 8)
        return false;
    for (const char* box : {"ftyp", "moov", "mdat"}) {
        if (std::memcmp(b + 4, box, 4) == 0)
            return true;
    }
    return false;
}

bool GetTag(FILE* stream, video_tag* tag)
{
    return ReadTag(stream, tag) == TagRead::kTag;
}

bool GetFirstVideoTag(FILE* stream, video_tag* tag)
{
    if (!FindTag(stream, tag, kFlvTagVideo))
        return false;
    // The low four bits are the codec id: 0x27 gives 7.
    tag->firstByte &= 0x0F;
    return true;
}

bool GetFirstAudioTag(FILE* stream, video_tag* tag)
{
    return FindTag(stream, tag, kFlvTagAudio);
}

int64_t getFileLength(FILE* stream)
{
    PositionKeeper keep(stream);
    if (fseeko(stream, 0, SEEK_END) != 0)
        return -1;
    return ftello(stream);
}

// Example: a last tag with 3 data bytes has size 14. In a file of length L, its previous-tag size
// field starts at L - 4 - 14 - 4, that is L - 8 - 14.
bool GetEndTag(FILE* stream, video_tag* tag)
{
    *tag = video_tag{};
    const int64_t length = getFileLength(stream);
    PositionKeeper keep(stream);
    unsigned char b[kTagHeaderBytes];
    if (length < 4 || fseeko(stream, length - 4, SEEK_SET) != 0 || std::fread(b, 1, 4, stream) != 4)
        return false;
    // The last tag's size field stands 8 + S bytes before the end; a size that
    // reaches before the file's start belongs to a cut file.
    const int64_t lastSize = BigEndian(b, 4);
    if (8 + lastSize > length)
        return false;
    if (fseeko(stream, length - 8 - lastSize, SEEK_SET) != 0 ||
        std::fread(b, 1, sizeof b, stream) != sizeof b)
        return false;
    DecodeTagHeader(b, tag);
    return IsKnownTagType(tag->tagType);
}

uint32_t SeekTimeStamp(FILE* stream)
{
    PositionKeeper keep(stream);
    uint32_t last = kFlvUnknownTime;
    video_tag tag;
    for (;;) {
        const TagRead r = ReadTag(stream, &tag);
        // One tag of another type makes the time unknown even after earlier tags. A walk that
        // finds no tag also returns kFlvUnknownTime.
        if (r == TagRead::kOtherType)
            return kFlvUnknownTime;
        if (r == TagRead::kEnd)
            return last;
        last = tag.timeStamp;
    }
}

bool GetFlvStreamInfo(FILE* f, video_hd* info)
{
    *info = video_hd{};
    if (!f)
        return false;
    const int64_t length = getFileLength(f);
    info->fsize = length > 0 ? length : 0;
    fseeko(f, 0, SEEK_SET);
    // Bytes the file does not hold stay 0, so an empty file gives a zero data offset and the walk
    // starts at byte 0.
    unsigned char header[kFlvHeaderBytes] = {};
    (void)std::fread(header, 1, sizeof header, f);
    std::memcpy(info->ctype, header, 3);
    info->nver = static_cast<char>(header[3]);
    // Example: a data offset of 4000 in a short file leaves the searches nothing to read, while
    // GetEndTag still works back from the file's end.
    fseeko(f, static_cast<off_t>(BigEndian(header + 5, 4)), SEEK_SET);

    video_tag tag;
    // The walk runs only when the end tag cannot be read or is of another type.
    if (GetEndTag(f, &tag))
        info->vPlayTime = tag.timeStamp;
    else
        info->vPlayTime = SeekTimeStamp(f);

    if (GetFirstVideoTag(f, &tag)) {
        info->bvideo = 1;
        info->codec = static_cast<char>(tag.firstByte);
    }
    if (GetFirstAudioTag(f, &tag)) {
        // The first audio byte holds the format in bits 7-4, the rate index in 3-2, the sample
        // size in 1 and the channels in 0. Example: 0x2F gives format 2, rate 3, 16 bits, stereo;
        // 0x10 gives format 1, rate 0, 8 bits, mono.
        const uint32_t b = tag.firstByte;
        info->bsound = 1;
        info->sfmt = static_cast<char>(b >> 4);
        info->sch = static_cast<char>(b & 1);
        info->ssrate = static_cast<char>((b >> 2) & 3);
        info->ssize = static_cast<char>((b & 2) ? 16 : 8);
    }
    return true;
}

bool GetFlvFileInfo(const char* path, video_hd* info)
{
    *info = video_hd{};
    FILE* f = path ? std::fopen(path, "rb") : nullptr;
    if (!f)
        return false;
    // Its answer is ignored, so an opened file that is not FLV still gives true.
    GetFlvStreamInfo(f, info);
    std::fclose(f);
    return true;
}

bool GetF4vFileInfo(const char* path, video_hd* info)
{
    *info = video_hd{};
    FILE* f = path ? std::fopen(path, "rb") : nullptr;
    if (!f)
        return false;
    const int64_t length = getFileLength(f);
    info->fsize = length > 0 ? length : 0;
    std::fclose(f);
    return true;
}

// Reads up to 20 bytes from the current position. The count actually read goes to the checks, so a
// short file fails them. FLV is tested first.
int TestVideoStream(FILE* f)
{
    unsigned char b[kQuickTestBytes] = {};
    const size_t n = std::fread(b, 1, sizeof b, f);
    if (CheckFLVHeader(b, n))
        return 0;
    if (CheckF4VHeader(b, n))
        return 1;
    return -1;
}

int FastTestVideoFile(const char* path)
{
    FILE* f = path ? std::fopen(path, "rb") : nullptr;
    if (!f) {
        SetTestResult(-2);
        return 2;
    }
    const int verdict = TestVideoStream(f);
    std::fclose(f);
    SetTestResult(verdict);
    // The answer folds FLV and F4V into 1; testResult keeps which one it was.
    return verdict >= 0 ? 1 : 0;
}
