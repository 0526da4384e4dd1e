// The outer records of every Page and Symbol stream: the page of one
// timeline, its layers (with mask groups and generated motion-guide layers)
// and one frame record per frame span, which carries the span's drawn shape,
// placed objects, tween, sound, label and script.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "FLAConvert/FlaLib/FLAPageStorage.h"

class kroAction;
class kroCharacterKey;
class kroFrameClip;
class kroLayer;
class kroMovieClip;
class oFLABinStream;

enum FLALayerKind : int32_t { kFLALayerNormal = 0, kFLALayerGuide = 1, kFLALayerMask = 2, kFLALayerGuided = 3, kFLALayerMasked = 4 };
enum FLATweenKind : int32_t { kFLATweenNone = 0, kFLATweenMotion = 1, kFLATweenShape = 2 };

class CFLAFrame : public CFLAEntry {
public:
    CFLAFrame(kroFrameClip* fc, int32_t tween, bool borrowed, const kroAction* extra)
        : CFLAEntry("CPicFrame"), m_extra(extra), m_tween(tween), m_fc(fc), m_borrowed(borrowed)
    {
    }
    ~CFLAFrame() override;
    CFLAFrame(const CFLAFrame&) = delete;
    CFLAFrame& operator=(const CFLAFrame&) = delete;
    int64_t Write(CFLAPageStorage& storage) override;
    // The instance record of one placed object; -1 when the object has none
    // (images, morph shapes, keys without placements).
    static int64_t WriteCKey(kroCharacterKey* key, CFLAPageStorage& storage);

    const kroAction* m_extra;  // written after the span's own script
    int32_t m_tween;
    kroFrameClip* m_fc;
    bool m_borrowed;
};

class CFLALayer : public CFLAEntry {
public:
    // `clip` is the page's timeline: its init action goes with the first
    // frame of the current layer, also of a generated layer that has none.
    CFLALayer(kroLayer* layer, int32_t kind, bool borrowed, uint16_t groupSize, bool current,
              const kroMovieClip* clip = nullptr)
        : CFLAEntry("CPicLayer"), m_groupSize(groupSize), m_kind(kind), m_current(current), m_layer(layer),
          m_borrowed(borrowed), m_clip(clip)
    {
    }
    ~CFLALayer() override;
    CFLALayer(const CFLALayer&) = delete;
    CFLALayer& operator=(const CFLALayer&) = delete;
    int64_t Write(CFLAPageStorage& storage) override;

    uint16_t m_groupSize;
    int32_t m_kind;
    bool m_current;
    kroLayer* m_layer;
    bool m_borrowed;
    const kroMovieClip* m_clip;
};

class CFLAPage : public CFLAEntry {
public:
    CFLAPage(kroMovieClip* clip, bool borrowed) : CFLAEntry("CPicPage"), m_clip(clip), m_borrowed(borrowed) {}
    ~CFLAPage() override;
    CFLAPage(const CFLAPage&) = delete;
    CFLAPage& operator=(const CFLAPage&) = delete;
    // -1 when the layer list is too long for its count field.
    int64_t Write(CFLAPageStorage& storage) override;

    using LayerList = std::vector<std::unique_ptr<CFLALayer>>;
    void MakeFLALayerList(LayerList& list) const;
    static void WriteFLALayerList(LayerList& list, CFLAPageStorage& storage);

    kroMovieClip* m_clip;
    bool m_borrowed;
};

// One whole Page or Symbol stream for the timeline; the bytes appended, or
// -1 (what was appended stays).
int64_t FLAWriteMovieClipToBinStream(kroMovieClip* clip, oFLABinStream& os, bool textAsSymbol);
