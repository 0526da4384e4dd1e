// Instance records of the objects placed in a frame: symbols, sprites and
// buttons share one record that sprites and buttons extend; videos and texts
// have their own. Every value comes from the key's first placement.
#pragma once

#include "FLAConvert/FlaLib/FLAPageStorage.h"

class kroCharacterKey;

class CFLACKey : public CFLAEntry {
public:
    CFLACKey(kroCharacterKey* key, bool borrowed, const char* className = "CPicSymbol")
        : CFLAEntry(className), m_key(key), m_borrowed(borrowed)
    {
    }
    ~CFLACKey() override;
    CFLACKey(const CFLACKey&) = delete;
    CFLACKey& operator=(const CFLACKey&) = delete;
    // The common instance record; -1 for a key without placements.
    int64_t Write(CFLAPageStorage& storage) override;

    kroCharacterKey* m_key;
    bool m_borrowed;
    // The character the record names; 0 names the key's own object.
    uint16_t m_characterId = 0;
};

class CFLASymbol : public CFLACKey {
public:
    CFLASymbol(kroCharacterKey* key, bool borrowed) : CFLACKey(key, borrowed, "CPicSymbol") {}
};

class CFLASprite : public CFLACKey {
public:
    CFLASprite(kroCharacterKey* key, bool borrowed) : CFLACKey(key, borrowed, "CPicSprite") {}
    int64_t Write(CFLAPageStorage& storage) override;
};

class CFLAButton : public CFLACKey {
public:
    CFLAButton(kroCharacterKey* key, bool borrowed) : CFLACKey(key, borrowed, "CPicButton") {}
    int64_t Write(CFLAPageStorage& storage) override;
};

class CFLAVideo : public CFLACKey {
public:
    CFLAVideo(kroCharacterKey* key, bool borrowed) : CFLACKey(key, borrowed, "CPicVideoStream") {}
    int64_t Write(CFLAPageStorage& storage) override;
};

class CFLAText : public CFLACKey {
public:
    CFLAText(kroCharacterKey* key, bool borrowed) : CFLACKey(key, borrowed, "CPicText") {}
    int64_t Write(CFLAPageStorage& storage) override;
};
