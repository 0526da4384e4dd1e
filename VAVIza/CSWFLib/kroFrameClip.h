// Frame spans of a layer, the keys that place library objects over a span,
// and the placed instance of each frame.
#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "KMCommon/Geometry/QBezier.h"
#include "VAVIza/CSWFLib/kroValues.h"

class CSWFFilter;
class kroAction;
class kroCharacterKey;
class kroFrameClip;
class kroLayer;
class kroObj;
class kroSound;
class kroSoundInstance;
struct tGuidLine;
struct tGuidPoint;
class oBinStream;
class iBinStream;

// Motion tween settings of a span.
struct kroMotionTweenParam {
    uint8_t m_bTweenPos = 1;
    uint8_t m_bTweenScale = 1;
    uint8_t m_rotateMode = 1;  // 0 none, 1 automatic, 2 clockwise, else counter-clockwise
    uint8_t m_bTweenColor = 1;
    int32_t m_rotateTimes = 0;
    int32_t m_posEase = 0;  // -100 .. 100
    int32_t m_scaleEase = 0;
    int32_t m_rotateEase = 0;
    int32_t m_colorEase = 0;
    uint8_t m_bOrientToPath = 0;
    uint8_t m_bSnapToPath = 1;

    bool operator==(const kroMotionTweenParam&) const = default;
    // Four u8, five i32, two bools, in field order.
    void WriteToBinStream(oBinStream& s) const;
    bool ReadFromBinStream(iBinStream& s);
};

// Frame numbers are 16-bit: no span ends (start + length) past this.
inline constexpr uint32_t kroMaxFrames = 0xFFFF;

// Span flag bits.
enum : uint32_t {
    kroFrameHasCharacter = 0x1,
    kroFrameTweenable = 0x2,
    kroFrameStatic = 0x100,  // each key shows its first instance throughout
    kroFrameMotion = 0x200,  // motion tween
};

// The instance of one frame: where and how the key's object is drawn.
class kroCharacter {
public:
    kroCharacter();
    ~kroCharacter();
    kroCharacter(const kroCharacter&) = delete;
    kroCharacter& operator=(const kroCharacter&) = delete;

    // Matrix, colour transform, ratio, key and clones of the filters.
    kroCharacter* Clone() const;
    // Matrix, colour transform, ratio (filters and key are not written).
    void WriteToBinStream(oBinStream& s) const;
    bool ReadFromBinStream(iBinStream& s);

    kroMatrix m_matrix;
    kroCxform m_cxform;
    uint16_t m_ratio = 0;
    std::vector<std::unique_ptr<CSWFFilter>> m_filters;
    kroCharacterKey* m_key = nullptr;  // owning key
};

// Colour effect kinds of a key.
enum : int32_t {
    kroCxStyleNone = 0,
    kroCxStyleAlpha = 1,
    kroCxStyleTint = 2,
    kroCxStyleAdvanced = 3,
};

// Places one object over a span: one shared instance (single mode) or one
// instance per frame (multi mode).
class kroCharacterKey {
public:
    kroCharacterKey();
    virtual ~kroCharacterKey();
    kroCharacterKey(const kroCharacterKey&) = delete;
    kroCharacterKey& operator=(const kroCharacterKey&) = delete;

    // Moves the key from its previous object's key list to obj's.
    void SetObj(kroObj* obj);
    void ClearObj() { m_obj = nullptr; }
    // Null past the end.
    kroCharacter* GetCharacter(unsigned long i) const;
    int GetCharacterCount() const { return static_cast<int>(m_cList.size()); }
    void SetCxStyle(const kroCxform& c);
    void ClearCList();
    void IncreaseCList(kroCharacter* ch);
    // count entries of ch (clones after the first in multi mode); the key
    // takes ch.
    void ResetCList(kroCharacter* ch, unsigned long count, bool multi);
    void ChangeToSingleCharacter();
    void ChangeToMultiCharacters();
    void ChangeCListSize(unsigned long n);
    // The key for instances `at` onward; this key keeps the first `at`.
    // Null when `at` is not inside the list.
    kroCharacterKey* BreakApart(unsigned long at);
    kroCharacterKey* Clone() const;

    virtual void WriteToBinStream(oBinStream& s) const;
    virtual bool ReadFromBinStream(iBinStream& s);
    // Instances first .. first+count-1 (multi) or instance `first` (single).
    virtual void WriteToBinStream(oBinStream& s, int first, int count) const;

    kroObj* m_obj = nullptr;  // not owned
    uint16_t m_depth = 0;
    std::string m_name;
    uint16_t m_clipDepth = 0;
    // The depth the key had in the movie it was read from (-1: none; 0 is
    // a depth too); scripts see depths, so a movie written anew keeps them.
    int32_t m_sourceDepth = -1;
    std::unique_ptr<kroAction> m_action;  // clip-event actions
    tPoint m_ptAnchor;  // transformation point, object coordinates
    kroFrameClip* m_frameClip = nullptr;  // owning span
    int32_t m_cxStyle = kroCxStyleNone;
    uint32_t m_tintColor = 0x80FFFFFF;  // red low byte; amount * 255 in the high byte
    uint8_t m_blendMode = 0;
    uint8_t m_bCacheAsBitmap = 0;
    uint32_t m_nReserved = 0;
    bool m_bMulti = true;
    // Entry i is frame m_start + i. Single mode: every entry is the same
    // instance, owned once.
    std::vector<kroCharacter*> m_cList;

private:
    bool ReadInstances(iBinStream& s, bool withMultiFlag);
};

// Consecutive frames of a layer over which only the keys change.
class kroFrameClip {
public:
    using KeyList = std::list<std::unique_ptr<kroCharacterKey>>;

    kroFrameClip(unsigned short start, unsigned short length);
    virtual ~kroFrameClip();
    kroFrameClip(const kroFrameClip&) = delete;
    kroFrameClip& operator=(const kroFrameClip&) = delete;

    // A new key sharing one instance over the span, appended (or put first).
    kroCharacterKey* AddCharacter(kroObj* obj, const kroMatrix& m, const kroCxform& c, unsigned short ratio,
                                  const std::vector<CSWFFilter*>* filters);
    kroCharacterKey* InsertCharacter(kroObj* obj, const kroMatrix& m, const kroCxform& c, unsigned short ratio);
    // Adds an existing key (ownership moves here).
    void AppendKey(kroCharacterKey* key);
    // False when the span would reach past frame 65535.
    bool ChangeLength(unsigned short length);
    void UpdateCharacters();
    void SetClipDepth(int depth);
    int GetMaxDepth() const;
    // The stream sound of the first key that places a video with one.
    kroSound* GetFirstVideoStreamSound() const;
    bool IsNull() const;
    void GetShowList(std::vector<kroCharacter*>& out, unsigned short frame) const;
    void GetUsedObjs(std::list<kroObj*>& used) const;
    // First frame after the span.
    uint32_t End() const { return static_cast<uint32_t>(m_start) + m_length; }
    kroFrameClip* Clone() const;

    virtual void WriteToBinStream(oBinStream& s) const;
    virtual bool ReadFromBinStream(iBinStream& s);
    virtual void WriteToBinStream(oBinStream& s, unsigned short first, unsigned short count) const;

    // --- motion tweens (kroMotionTween.cpp) ---
    // Splits a span of per-frame instances into tween segments and key
    // frames where the motion changes; may attach a guide to the layer.
    void ParseMotionTween();
    // Sorted offsets (0 = the span's first frame) where the key's motion
    // changes; fits `guide` through its positions.
    std::vector<int> GetInflexion(kroCharacterKey* key, tGuidLine* guide);
    std::vector<int> FitGuidLine(kroCharacterKey* key, tGuidLine* guide);
    bool IsStaticKey(const kroCharacterKey* key) const;
    // The next span places the same objects, key for key.
    bool CanCreateMotionTween();
    // Fills the instances from this span's first toward the next span's.
    void CreateMotionTween();
    void BuildMotionTween(kroCharacterKey* start, kroCharacterKey* end);
    void BuildMatrixMotion(kroCharacterKey* start, kroCharacterKey* end);
    void BuildCxformMotion(kroCharacterKey* start, kroCharacterKey* end);
    // The layer's guide that holds both points; the caller owns the copy
    // handed out (tGuidLineDestroy, then delete).
    bool SnapToPath(int x1, int y1, int x2, int y2, tGuidLine** guide, tGuidPoint** from, tGuidPoint** to, int* dir);

    uint32_t m_flags = 0x102;
    uint16_t m_start;
    uint16_t m_length;
    KeyList m_keys;
    kroLayer* m_pLayer = nullptr;  // owning layer
    std::string m_label;
    std::unique_ptr<kroAction> m_action;
    std::unique_ptr<kroSoundInstance> m_sound;  // always present after construction
    kroMotionTweenParam m_motionParam;
    std::unique_ptr<kroObj> m_pObj;

private:
    bool ReadFromBinStream_1_0(iBinStream& s);
    bool ReadFromBinStream_cur(iBinStream& s, bool withTween);
};
