// Sound media of the authoring documents: MP3 data decoded and encoded again
// at 64 kbit/s with an 8-bit preview waveform after it, or the sample bytes of
// a PCM WAV file. Independent of any document writer; every conversion has
// its own decoder and encoder, so sounds may be converted side by side.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class kroSound;

struct FLASoundMedia {
    std::vector<uint8_t> bytes;    // the media's content
    uint16_t format = 0;           // sound-format byte of the library record
    uint32_t sampleRate = 0;       // Hz
    uint32_t channels = 0;         // 1 or 2
    uint32_t sampleCount = 0;      // the record's count (imported count when known)
    uint32_t decodedSamples = 0;   // MP3: samples per channel the decoder gave
    uint32_t compressedLength = 0; // MP3: bytes of encoded frames at the start of `bytes`
    uint32_t previewLength = 0;    // MP3: preview bytes at the end of `bytes`
    uint16_t sourceBitRate = 0;    // MP3: kbit/s of the source's first frame
    // MP3 export settings of the record; WAV keeps the record's defaults.
    uint16_t exportFormat = 0xFFFF;
    uint16_t exportQuality = 0xFFFF;
    uint8_t exportFlag = 1;
};

// Bit rate of the re-encoded frames.
constexpr int kFLASoundBitRate = 64;

// MP3 data (an ID3 tag and junk before the first frame are skipped). False,
// with no media, when no frame decodes. `importedSamples` (0 when unknown)
// wins over the decoded count.
bool FLAConvertMP3Sound(const uint8_t* data, size_t len, uint32_t importedSamples, FLASoundMedia& out);
// RIFF/WAVE PCM data: the data chunk's bytes. False when the header is not one
// of 8- or 16-bit PCM.
bool FLAConvertWAVSound(const uint8_t* data, size_t len, FLASoundMedia& out);
// By the sound's data kind: MP3 for kind 1, WAV for any other.
bool FLAConvertSound(kroSound& sound, FLASoundMedia& out);

// The pieces, for tables.
uint16_t FLAMP3FormatCode(uint32_t rate, uint32_t channels);
uint16_t FLAMP3ExportFormat(uint32_t rate, uint32_t channels);
// 6 + the bit rate's place in the export table; 7 when it is not there.
uint16_t FLAMP3ExportQuality(uint32_t kbps);
// Every step-th 8-bit sample goes to the preview; never 0.
uint32_t FLAPreviewStep(uint32_t rate);
