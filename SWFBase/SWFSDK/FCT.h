// Control-tag writers (placements, frames, actions, labels, background, sound
// start, file attributes, symbol classes), asset-sharing tags, raw definition
// tag copies and sprites.
#pragma once

#include <cstdint>
#include <list>
#include <map>
#include <string>
#include <vector>

#include "SWFBase/SWFSDK/FObj.h"

class FActionRecord;
class FClipActionRecord;
class FColor;
class FACXForm;
class FFilter;
class FMatrix;
class FRect;
class FSoundInfo;
class FString;
class FSWFStream;

// Base for control tags; its own write emits nothing.
class FCT : public FObj {
public:
    void WriteToSWFStream(FSWFStream* out) override;
};

class FCTDoAction : public FCT {
public:
    FCTDoAction() = default;
    ~FCTDoAction() override;
    void AddAction(FActionRecord* record);
    void WriteToSWFStream(FSWFStream* out) override;

private:
    // Owned records, written in the order they were added.
    std::list<FActionRecord*> m_records;
};

// The bytes must begin with the zero-terminated block name of a DoABC2 body.
class FCTDoABC : public FObj {
public:
    explicit FCTDoABC(unsigned long flags) : m_flags(flags) {}
    void SetABCData(const unsigned char* data, unsigned long size);
    void WriteToSWFStream(FSWFStream* out) override;

private:
    // Written as a 32-bit word ahead of the data.
    unsigned long m_flags;
    std::vector<uint8_t> m_data;
};

class FCTFrameLabel : public FCT {
public:
    explicit FCTFrameLabel(FString* label) : m_label(label) {}
    ~FCTFrameLabel() override;
    void WriteToSWFStream(FSWFStream* out) override;

private:
    // Owned; null writes an empty label.
    FString* m_label;
};

// Owns the matrix and color transform. A null matrix still writes a matrix through
// FMatrix::WriteOrIdentity.
class FCTPlaceObject : public FCT {
public:
    FCTPlaceObject(unsigned short characterId, unsigned short depth, FMatrix* matrix, FACXForm* cxform);
    ~FCTPlaceObject() override;
    void WriteToSWFStream(FSWFStream* out) override;

private:
    unsigned short m_characterId, m_depth;
    FMatrix* m_matrix;
    FACXForm* m_cxform;
};

class FCTPlaceObject2 : public FCT {
public:
    // The has-flags and move are treated as true when nonzero. Matrix, color transform and name
    // are owned, and each is written only if non-null.
    FCTPlaceObject2(unsigned short hasClipDepth, unsigned short hasRatio, unsigned short hasCharacter,
                    unsigned short move, unsigned short depth, unsigned short characterId, FMatrix* matrix,
                    FACXForm* cxform, unsigned short ratio, FString* name, unsigned short clipDepth);
    ~FCTPlaceObject2() override;

    // A raw CLIPACTIONS block (reserved word, all-event flags, records, end
    // marker), borrowed. Blocks from movies below version 6 carry 16-bit event
    // flags; they are widened to the layout written here.
    void AddAction(unsigned long length, unsigned char* block);
    // Below version 6 the block is widened into an owned copy. From version 6 on it acts like the
    // two-argument overload.
    void AddAction(unsigned long length, unsigned char* block, unsigned char swfVersion);
    // Takes ownership; null is ignored.
    void AddClipAction(FClipActionRecord* record);
    void WriteToSWFStream(FSWFStream* out) override;

protected:
    // Shared with FCTPlaceObject3 so both tags build their flag byte and fields the same way.
    uint8_t FirstFlags() const;
    void WritePlacementFields(FSWFStream* body);
    void WriteClipActions(FSWFStream* body);

    unsigned short m_hasClipDepth, m_hasRatio, m_hasCharacter, m_move, m_depth, m_characterId;
    FMatrix* m_matrix;
    FACXForm* m_cxform;
    unsigned short m_ratio;
    FString* m_name;
    unsigned short m_clipDepth;
    // Length of the block m_raw points to; 0 means no raw clip actions.
    unsigned long m_rawLength = 0;
    // Points at either the caller's block or m_widened's storage, and is replaced on every
    // AddAction.
    const unsigned char* m_raw = nullptr;
    std::vector<uint8_t> m_widened;  // owned copy of a widened raw block
    // Set by AddClipAction so the clip-action bit is on even without a raw block.
    bool m_hasRecords = false;
    std::list<FClipActionRecord*> m_records;
};

class FCTPlaceObject3 : public FCTPlaceObject2 {
public:
    // Adds blend mode, class name, cache-as-bitmap and filters to the PlaceObject2 fields; the
    // class name is owned.
    FCTPlaceObject3(unsigned short hasClipDepth, unsigned short hasRatio, unsigned short hasCharacter,
                    unsigned short move, unsigned short hasBlendMode, unsigned short hasClassName,
                    unsigned short depth, FString* className, unsigned short characterId, FMatrix* matrix,
                    FACXForm* cxform, unsigned short ratio, FString* name, unsigned short clipDepth,
                    unsigned char blendMode);
    ~FCTPlaceObject3() override;
    void AddFilter(FFilter* filter);
    // Cache as bitmap; `withByte`: movies from version 10 on follow the flag
    // with a BitmapCache byte.
    void SetCacheAsBitmap(bool withByte)
    {
        m_cacheAsBitmap = true;
        m_cacheByte = withByte;
    }
    void WriteToSWFStream(FSWFStream* out) override;

private:
    bool m_cacheAsBitmap = false, m_cacheByte = false;
    unsigned short m_hasBlendMode, m_hasClassName;
    FString* m_className;
    unsigned char m_blendMode;
    // Owned; a non-empty list sets the filter flag bit.
    std::list<FFilter*> m_filters;
};

class FCTProtect : public FCT {
public:
    void WriteToSWFStream(FSWFStream* out) override;
};

class FCTFileAttributes : public FCT {
public:
    // Only three attribute bits are written; the rest are zero.
    FCTFileAttributes(bool hasMetadata, bool actionScript3, bool useNetwork)
        : m_hasMetadata(hasMetadata), m_as3(actionScript3), m_useNetwork(useNetwork) {}
    void WriteToSWFStream(FSWFStream* out) override;

private:
    bool m_hasMetadata, m_as3, m_useNetwork;
};

class FCTRemoveObject : public FCT {
public:
    FCTRemoveObject(unsigned short characterId, unsigned short depth) : m_characterId(characterId), m_depth(depth) {}
    void WriteToSWFStream(FSWFStream* out) override;

private:
    unsigned short m_characterId, m_depth;
};

class FCTRemoveObject2 : public FCT {
public:
    explicit FCTRemoveObject2(unsigned short depth) : m_depth(depth) {}
    void WriteToSWFStream(FSWFStream* out) override;

private:
    unsigned short m_depth;
};

class FCTSetBackgroundColor : public FCT {
public:
    // Takes ownership and turns off the color's alpha channel.
    explicit FCTSetBackgroundColor(FColor* color);
    ~FCTSetBackgroundColor() override;
    void WriteToSWFStream(FSWFStream* out) override;

private:
    FColor* m_color;
};

class FCTShowFrame : public FCT {
public:
    void WriteToSWFStream(FSWFStream* out) override;
    // Lets FDTSprite::AddFObj count this object as a frame.
    bool IsShowFrame() override { return true; }
};

class FCTStartSound : public FCT {
public:
    FCTStartSound(unsigned short soundId, FSoundInfo* info) : m_soundId(soundId), m_info(info) {}
    ~FCTStartSound() override;
    void WriteToSWFStream(FSWFStream* out) override;

private:
    unsigned short m_soundId;
    // Owned; null writes a single zero byte instead of sound info.
    FSoundInfo* m_info;
};

class FCTDefineScalingGrid : public FCT {
public:
    FCTDefineScalingGrid(unsigned short characterId, FRect* splitter) : m_characterId(characterId), m_rect(splitter) {}
    ~FCTDefineScalingGrid() override;
    void WriteToSWFStream(FSWFStream* out) override;

private:
    unsigned short m_characterId;
    // Owned; null writes an all-zero rectangle.
    FRect* m_rect;
};

class FCTSymbolClass : public FCT {
public:
    // The first name given for an ID stays.
    void AddSymbolClass(unsigned short characterId, const std::string& className);
    void WriteToSWFStream(FSWFStream* out) override;

private:
    // Keyed by ID, so output is sorted by ID and a repeated ID keeps its first name.
    std::map<unsigned short, std::string> m_entries;
};

class FDTDefineExportAssets : public FDT {
public:
    // Copies name; writes a one-entry tag.
    FDTDefineExportAssets(unsigned short characterId, std::string& name) : m_characterId(characterId), m_name(name) {}
    void WriteToSWFStream(FSWFStream* out) override;

private:
    unsigned short m_characterId;
    std::string m_name;
};

class FDTDefineImportAssets : public FDT {
public:
    FDTDefineImportAssets(unsigned short characterId, std::string& name, std::string& url)
        : m_characterId(characterId), m_name(name), m_url(url) {}
    void WriteToSWFStream(FSWFStream* out) override;

private:
    unsigned short m_characterId;
    std::string m_name, m_url;
};

class FDTDefineImportAssets2 : public FDT {
public:
    explicit FDTDefineImportAssets2(std::string& url) : m_url(url) {}
    FDTDefineImportAssets2(unsigned short characterId, std::string& name, std::string& url);
    void AddAsset(unsigned short characterId, const std::string& name);
    void WriteToSWFStream(FSWFStream* out) override;

private:
    std::string m_url;
    // Kept in insertion order; repeated IDs are all written.
    std::vector<std::pair<unsigned short, std::string>> m_entries;
};

// A definition tag copied from a parsed movie. The body excludes the tag's own
// character ID; with `borrowed` it stays the caller's (new[] otherwise, taken).
class FDTDefineBlockTag : public FDT {
public:
    FDTDefineBlockTag(unsigned short code, unsigned long length, unsigned char* body, bool hasId, unsigned short id,
                      bool borrowed);
    ~FDTDefineBlockTag() override;
    // Reports 0 for copies that carry no character ID.
    unsigned short ID() override { return m_hasId ? m_id : 0; }
    void WriteToSWFStream(FSWFStream* out) override;

private:
    // Tag code the body is written under.
    unsigned short m_code;
    unsigned long m_length;
    unsigned char* m_body;
    bool m_hasId;
    unsigned short m_id;
    bool m_borrowed;
};

class FDTSprite : public FDT {
public:
    explicit FDTSprite(unsigned short id);
    ~FDTSprite() override;
    void AddFObj(FObj* obj);  // takes ownership
    unsigned short ID() override { return m_id; }
    void WriteToSWFStream(FSWFStream* out) override;

private:
    unsigned short m_id;
    // Counts show-frame objects added, written as the sprite's frame count.
    unsigned short m_frameCount = 0;
    std::list<FObj*> m_objects;
};
