// Writes timelines back as SWF: any model object, sprites with their frames,
// buttons with their states and sounds, the placements of a play list, whole
// movies and one-object previews; sounds as DefineSound and StartSound, and
// the sound preview movies. Model data can name cycles (a sprite placing
// itself, a hit area holding its button): objects being generated are kept
// in a set and nesting is capped, and every failure leaves a reason.
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "VAVIza/CSWFLib/kroSWFEngine.h"

class CMixedMP3StreamSound;
class FCT;
class FDTDefineButton2;
class kroCharacter;
class FDTSprite;
class FSndEnv;
class FSoundInfo;
class kroButton;
class kroMovieClip;
class kroObj;
class kroSound;
class kroSoundEnvelope;
class kroSoundInfo;
class kroSoundInstance;
class kroSprite;
struct kroPlayObj;

// The same from the sounds' 5 kHz preview waveforms: 5512 / frameRate bytes.
bool Get5KPreviewWaveSound(float frameRate, kroMovieClip* clip, int frame, std::vector<uint8_t>& out);

class kroSWFMovieEngine : public kroSWFEngine {
public:
    // Nesting of sprites, buttons and hit areas that generation follows.
    static constexpr int kMaxNesting = 64;

    // --- the document's sound export settings (per thread) ---
    static thread_local uint8_t m_docExportSampleRate;  // rate code
    static thread_local uint16_t m_docExportBitRate;    // kbit/s
    static thread_local uint8_t m_docExportSampleSize;
    static thread_local uint8_t m_docExportSampleChannel;  // 1 stereo
    static uint32_t GetDocExportSampleRate();
    static void SetDocExportProperties(uint32_t hz, uint16_t bitRate, uint8_t channel);

    // --- objects and timelines ---
    // The object's definition tags; sets its m_id. False (reason kept) when
    // it cannot be written.
    bool CreateGObj(FObjCollection* col, kroObj* obj);
    unsigned short CreateSprite(FObjCollection* col, kroSprite* sprite);
    // DefineButton2, and DefineButtonSound when sounds are attached.
    unsigned short CreateButton(FObjCollection* col, kroButton* button);
    // RemoveObject2 or PlaceObject2 of an entry, after the definitions it
    // needs; null on failure.
    std::unique_ptr<FCT> CreatePlaceObject(FObjCollection* col, const kroPlayObj& play);
    bool PlaceSpriteCharacter(FObjCollection* col, FDTSprite* sprite, const kroPlayObj& play);
    bool PlaceCharacter(FObjCollection* col, const kroPlayObj& play);
    // The frames of a main timeline whose play list is built; false when
    // cancelled or failed.
    bool CreateMovieImpl(FObjCollection* col, kroMovieClip* clip, float frameRate);
    // A movie file of the timeline (stage in pixels); false, and no file,
    // when cancelled or failed.
    bool CreateMovie(const char* path, kroMovieClip* clip, float frameRate, unsigned long background,
                     unsigned long width, unsigned long height, bool compress, unsigned char version,
                     bool withoutLibrary);
    // The same with the stage in twips.
    bool CreateMovieTwips(const char* path, kroMovieClip* clip, float frameRate, unsigned long background,
                          const kroRect& stage, bool compress, unsigned char version, bool withoutLibrary);
    // A movie showing one object, moved by (-x, -y); sizes in twips.
    bool CreatePreview(const char* path, kroObj* obj, float frameRate, unsigned long background, int x, int y,
                       unsigned long width, unsigned long height, unsigned char version);
    bool CreatePreview(const char* path, kroObj* obj, float frameRate, unsigned long background,
                       unsigned char version);

    // --- sounds ---
    // DefineSound of MP3 data at the export settings; 0 when nothing was made.
    unsigned short CreateSound(FObjCollection* col, kroSound* sound);
    static FSndEnv* CreateSoundEnv(const kroSoundEnvelope* env);
    static FSoundInfo* CreateSoundInfo(const kroSoundInfo* info);
    bool CreateEventSound(FObjCollection* col, kroSoundInstance* instance);
    bool CreateSpriteEventSound(FDTSprite* sprite, kroSoundInstance* instance);
    // Movies that play one sound, calling "OnFrameChanged" every frame.
    bool CreateEventSoundPreview(const char* path, kroSound* sound, float frameRate);
    bool CreateStreamSoundPreview(const char* path, kroSound* sound, float frameRate);

    // 8-bit waveform (128 silence) of the stream sounds playing at a frame of
    // the clip (its own and those of placed videos), outRate / frameRate
    // values a channel; false when none plays there.
    static bool GetPreviewWaveSound(float frameRate, kroMovieClip* clip, int frame, std::vector<uint8_t>& out,
                                    uint32_t outRate, uint8_t stereo);

    // Code that performs Object.registerClass(linkName, className); empty
    // when a name does not fit a Push record.
    static std::vector<uint8_t> RegisterClassCode(const std::string& className, const std::string& linkName);
    // The action block the preview movies run after each frame's sound.
    static const uint8_t FSAction[42];

    const std::string& LastError() const { return m_error; }

private:
    struct FrameSink;
    bool Fail(const std::string& reason);
    bool Enter(kroObj* obj);
    void Leave(kroObj* obj);
    bool WriteFrames(FObjCollection* col, FrameSink& sink, kroMovieClip* clip, bool streams, bool progress);
    bool FlattenHitArea(FObjCollection* col, FDTDefineButton2* tag, const kroCharacter* ch);
    bool GenerateUsed(FObjCollection* col, kroObj* obj);

    std::set<const kroObj*> m_inProgress;
    int m_nesting = 0;
    unsigned char m_version = 0;  // of the movie being written
    std::set<std::pair<unsigned short, unsigned short>> m_videoFrames;  // stream id, frame number written
    std::string m_error;
};
