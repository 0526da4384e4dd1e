// Play lists: a timeline in SWF display-list form. A sprite's list holds, per
// frame, what happens there (placements, moves, removals, sounds, actions,
// labels); a button's list holds one entry per button record with its state
// flags. Building a list assigns every key's SWF depth and the clip depth of
// the keys on mask layers.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class kroAction;
class kroCharacter;
class kroLayer;
class kroMovieClip;
class kroSoundInstance;

// One thing that happens at a frame; an entry owns nothing.
struct kroPlayObj {
    kroCharacter* m_character = nullptr;  // its key gives depth, object, name, clip depth, clip actions
    kroSoundInstance* m_sound = nullptr;
    kroAction* m_action = nullptr;
    std::string m_label;
    bool m_bMove = false;   // already at its depth: change it
    bool m_bPlace = false;  // brings the object
    bool m_bRatio = false;
    bool m_bClip = false;   // carries the key's clip depth (mask layer)
    bool m_bLabel = false;
    bool m_bStreamStart = false;
    bool m_bStreamEnd = false;
    bool m_bEventSound = false;
    bool m_bAction = false;
    bool m_bRemove = false;
};

// Button states: frames 0 to 3 are up, over, down and hit.
struct kroBtnPlayObj {
    kroCharacter* m_character = nullptr;
    kroSoundInstance* m_sound = nullptr;
    bool m_bHit = false;
    bool m_bDown = false;
    bool m_bOver = false;
    bool m_bUp = false;
};

class kroSpritePlayList {
public:
    // Rebuilds the lists from the timeline (keys in multi mode where a morph
    // or video span needs one instance per frame). False when the keys need
    // more depths than SWF depths hold; the lists are then incomplete.
    bool Create(kroMovieClip& clip);
    // The entries of a frame; empty past the frames the lists were built for.
    const std::vector<kroPlayObj>& Frame(unsigned short frame) const;
    size_t FrameCount() const { return m_frames.size(); }

private:
    // depth in: the first free depth; out: the first depth after the layer's keys.
    void AddLayer(kroLayer* layer, int& depth);
    kroPlayObj* At(uint32_t frame);

    std::vector<std::vector<kroPlayObj>> m_frames;
    // Per frame, the removal entries by the depth of their key, in list order,
    // so a placement finds the removal it turns into a move without a scan.
    std::vector<std::map<uint16_t, std::vector<size_t>>> m_removals;
    uint32_t m_maxTime = 0;
    bool m_sourceDepths = false;  // every key keeps the depth it was read at
};

class kroButtonPlayList {
public:
    // Rebuilds the list from the button timeline; false as for sprites.
    bool Create(kroMovieClip& clip);
    const std::vector<kroBtnPlayObj>& Entries() const { return m_entries; }

private:
    void AddLayer(kroLayer* layer, int& depth, int& lastFrame);

    std::vector<kroBtnPlayObj> m_entries;
};
