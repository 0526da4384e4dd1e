// A short summary of an FLV file (sound and video formats, play time) for the
// movie information, and the quick test that tells FLV and F4V files from
// others. FLV: a 9-byte header ("FLV", version, flags, 32-bit big-endian data
// offset), then tags, each after a 32-bit big-endian previous-tag size.
// Every read is checked; the tag walks end at the end of the file.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>

// One FLV tag as the tag reader returns it.
struct video_tag {
    uint32_t prevTagSize;
    uint32_t tagType;    // 8 audio, 9 video, 18 script data
    uint32_t dataSize;
    uint32_t timeStamp;  // milliseconds, with the extended byte as the top 8 bits
    uint32_t reserved1;  // 0
    uint32_t reserved2;  // 0
    uint32_t firstByte;  // first data byte (0 when the tag has none)
};

// The summary of an FLV file; every field is 0 when a probe starts.
struct video_hd {
    char ctype[3];   // the first three header bytes, not zero-terminated
    char nver;       // header version byte
    char bvideo;     // 1 when a video tag was found
    char codec;      // video codec id of the first video tag
    int64_t fsize;   // file size in bytes
    int vwidth;      // 0: not read
    int vheight;     // 0: not read
    char bsound;     // 1 when an audio tag was found
    char sfmt;       // sound format (high four bits of the first audio byte)
    char sch;        // 0 mono, 1 stereo
    char ssrate;     // sound rate index 0 to 3
    char ssize;      // sample size: 8 or 16
    char pad[3];
    int64_t vPlayTime;  // milliseconds; 4294967295 when unknown
};

constexpr uint32_t kFlvTagAudio = 8;
constexpr uint32_t kFlvTagVideo = 9;
constexpr uint32_t kFlvTagScript = 18;
constexpr uint32_t kFlvUnknownTime = 0xFFFFFFFFu;

// Verdict of the last FastTestVideoFile: 0 FLV, 1 F4V, -1 neither, -2 the
// file could not be opened; -1 at start.
extern std::atomic<int> testResult;
void SetTestResult(int result);
int GetTestResult();

// True when the file could be opened; the summary is filled as far as the
// file allows (any readable file gives true).
bool GetFlvFileInfo(const char* path, video_hd* info);
// The same over an open stream (from its start); the stream stays open.
bool GetFlvStreamInfo(FILE* stream, video_hd* info);
// True when the file could be opened; only fsize is filled.
bool GetF4vFileInfo(const char* path, video_hd* info);

// 1 for an FLV or F4V file, 0 for neither, 2 when it cannot be opened; sets
// testResult.
int FastTestVideoFile(const char* path);
// The same test over an open stream (from its start): 0 FLV, 1 F4V, -1 neither.
int TestVideoStream(FILE* stream);

// "FLV", version 1 and a data offset of 9 (the flags are not examined).
bool CheckFLVHeader(const unsigned char* bytes, size_t size);
// Bytes 4 to 7 are "ftyp", "moov" or "mdat".
bool CheckF4VHeader(const unsigned char* bytes, size_t size);

// Reads the previous-tag size and tag header at the current position; for
// audio, video and script tags also the first data byte, skipping the rest.
// False at the end of the file and for other tag types.
bool GetTag(FILE* stream, video_tag* tag);
// Search the next 11 tags for a video (audio) tag; the position is restored.
// The video tag's firstByte is reduced to its codec id.
bool GetFirstVideoTag(FILE* stream, video_tag* tag);
bool GetFirstAudioTag(FILE* stream, video_tag* tag);
// The header of the file's last tag, found through the file's last previous-
// tag size; the position is restored.
bool GetEndTag(FILE* stream, video_tag* tag);
// The timestamp of the last tag of a walk from the current position, or
// kFlvUnknownTime; the position is restored.
uint32_t SeekTimeStamp(FILE* stream);
// The length of the file; -1 when the stream cannot tell. The position is
// restored.
int64_t getFileLength(FILE* stream);
