// Timelines in authoring form: a movie clip holds layers (top first), a layer
// holds consecutive frame spans whose keys place library objects. A sprite is
// the library object that owns a timeline. Frames count from 0.
#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "VAVIza/CSWFLib/kroAction.h"
#include "VAVIza/CSWFLib/kroFrameClip.h"
#include "VAVIza/CSWFLib/kroLibrary.h"
#include "VAVIza/CSWFLib/kroObj.h"

class kroMovieClip;

class kroLayer {
public:
    using FrameClipList = std::list<std::unique_ptr<kroFrameClip>>;

    // With a length, one empty span (0, length).
    kroLayer(const char* name, unsigned int length);
    ~kroLayer();
    kroLayer(const kroLayer&) = delete;
    kroLayer& operator=(const kroLayer&) = delete;

    void Clear();
    // End of the last span; 0 without spans.
    int GetMaxTime() const;
    // The span whose cumulative range covers frame; end() past the last.
    FrameClipList::iterator GetFrameClipIndex(unsigned short frame);
    kroFrameClip* GetFrameClip(unsigned short frame);
    // Inserts fc (which starts at frame) and fills or splits around it;
    // the layer takes fc. Null (fc deleted) when the layer would reach past
    // frame 65535.
    kroFrameClip* InsertFrameClip(kroFrameClip* fc, unsigned short frame, bool extend);
    // Splits the covering span so that one starts at frame; null when none covers it.
    kroFrameClip* ConvertToKeyFrame(unsigned short frame);
    kroFrameClip* ConvertToFrame(unsigned short frame);
    // Unlinks the covering span; the caller owns it.
    kroFrameClip* RemoveFrameClip(unsigned short frame);
    // Spans after fc start where the previous one ends.
    void UpdateStartTime(const kroFrameClip* fc);
    void UpdateAllStartTime();
    void SetClipDepth(int depth);
    int GetMaxDepth() const;
    void GetShowList(std::vector<kroCharacter*>& out, unsigned short frame);
    void GetUsedObjs(std::list<kroObj*>& used) const;
    bool IsNull() const;
    // Points along a guide line between two points near it; false when no
    // one guide line holds both.
    bool GetTPointList(long x1, long y1, long x2, long y2, int n, tPoint* out) const;
    kroLayer* Clone() const;

    void WriteToBinStream(oBinStream& s) const;
    bool ReadFromBinStream(iBinStream& s);

    std::string m_name;
    bool m_bOption1 = true;
    bool m_bOption2 = false;
    bool m_bMask = false;
    bool m_bMasked = false;
    FrameClipList m_frameClips;
    kroMovieClip* m_pMovieClip = nullptr;  // owning timeline
    uint32_t m_nReserved = 0;
    std::list<kroGuidLinePtr> m_guideLines;
    uint32_t m_sid = 0;
};

// Where a timeline places an object.
struct InstanceLocation {
    kroObj* owner = nullptr;
    kroLayer* layer = nullptr;
    kroFrameClip* frameClip = nullptr;
    kroCharacterKey* key = nullptr;
};

class kroMovieClip {
public:
    using LayerList = std::vector<std::unique_ptr<kroLayer>>;

    kroMovieClip() = default;
    ~kroMovieClip();
    kroMovieClip(const kroMovieClip&) = delete;
    kroMovieClip& operator=(const kroMovieClip&) = delete;

    // The timeline takes the layer.
    void AddLayer(kroLayer* layer);
    kroLayer* InsertLayerBefore(kroLayer* existing, kroLayer* layer);
    kroLayer* InsertLayerAfter(kroLayer* existing, kroLayer* layer);
    // Puts layer under the mask layer of depth, after the masked layers of
    // lower import depth. False (layer not taken) when there is no such mask layer.
    bool InsertMaskedLayer(kroLayer* layer, unsigned short depth);
    void GenerateNextLayerName(std::string& name);
    kroLayer* GetLayer(const char* name) const;
    kroLayer* GetLayerBySId(unsigned long id) const;
    int GetLayerIndex(const kroLayer* layer) const;
    kroLayer* GetMaskLayer(const kroLayer* layer) const;
    bool HasInstance(const kroObj* obj) const;
    // Appends one location per span that places obj; true when out is not empty.
    bool FindInstance(const kroObj* obj, std::vector<InstanceLocation>& out) const;
    unsigned short GetMaxTime() const;
    // Instances at frame, bottom layer first.
    void GetShowList(std::vector<kroCharacter*>& out, unsigned short frame) const;
    void GetUsedObjs(std::list<kroObj*>& used) const;
    void ChangeCurrentTime(unsigned short frame);
    // Motion-tween detection over every span present now (kroMotionTween.cpp).
    void ParseMotionTween();
    kroFrameClip* GetEmptyFrameLabelFC(unsigned short frame) const;
    kroFrameClip* GetEmptyEventSoundFC(unsigned short frame) const;
    // Whether a span plays a stream sound (its own or a placed video's); the
    // first such span's export settings replace the given ones (a video's
    // sound and a custom export give theirs, a closest export its nearest,
    // a document export leaves them). several: more than one span has one.
    bool GetStreamSoundProperties(unsigned long& rate, unsigned short& bitRate, unsigned char& stereo,
                                  bool& several) const;
    kroMovieClip* Clone() const;

    void WriteToBinStream(oBinStream& s) const;
    bool ReadFromBinStream(iBinStream& s);

    LayerList m_layerList;
    int32_t m_curTime = 0;
    int32_t m_curLayer = -1;
    kroFrameClip* m_pCurFrameClip = nullptr;
    int32_t m_layerCounter = 0;
    uint32_t m_nExtra = 0;
    kroObj* m_pOwner = nullptr;  // the sprite or button
    std::unique_ptr<kroAction> m_pAction;  // init actions
    std::vector<int32_t> m_intList1;
    std::vector<int32_t> m_intList2;

private:
    void Adopt(kroLayer* layer);
    bool ReadLayers(iBinStream& s);
    bool ReadTail(iBinStream& s);
    bool ReadFromBinStream_1_0(iBinStream& s, bool withTail);
    bool ReadFromBinStream_1_60(iBinStream& s);
};

// The number starting at the first digit of the layer's name; -1 without digits.
int GetLayerImportDepth(const kroLayer* layer);

class kroSprite : public kroObj {
public:
    kroSprite();
    // One layer of one frame placing obj (its translation dropped).
    kroSprite(kroObj* obj, const kroMatrix& m, const kroCxform& c);
    ~kroSprite() override;

    void WriteToBinStream(oBinStream& s) const override;
    bool ReadFromBinStream(iBinStream& s) override;
    int Copy(kroObj* target) const override;
    kroObj* Clone() const override;
    void GetUsedObjs(std::list<kroObj*>& used) const override;
    // The first init-action block of the timeline; null when none.
    const BinActionSeg* GetDoInitActionSeg() const;

    std::unique_ptr<kroMovieClip> m_pMovieClip;
    std::string m_strExtra;
    bool m_bExtra1 = false;
    bool m_bExtra2 = false;
};
