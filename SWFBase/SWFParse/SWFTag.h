// Tag nodes of a parsed movie: the tag tree, timelines, frames and their
// display lists. Nodes refer to their bytes in the reader's movie buffer by
// offset and length.
#pragma once

#include <cstdio>
#include <list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "SWFBase/SWFSDK/SWFTypes.h"
#include "SWFBase/SWFSDK/SWFTagCodes.h"

class CSWFActionSegment;
class CSWFFilter;
class CSWFFrame;
class FCTPlaceObject2;

// Head record of every tag node. A movie can hold a million tiny tags, so
// what few tags carry (properties, grids, links) lives apart on demand.
struct TAGPAIR {
    unsigned short id = 0;    // character ID, 0 for tags without one
    unsigned short type = 0;  // tag code, 255 for the root
    unsigned short num = 0;   // ordinal given by the handler
    unsigned long offset = 0; // start of the tag record (header) in the movie buffer
    unsigned long length = 0; // record length, header and body
    SRECT rect;               // bounds in twips
};

class CSWFTag {
public:
    CSWFTag(unsigned short id, unsigned short type, unsigned short num, unsigned long offset,
            unsigned long length);
    virtual ~CSWFTag();
    CSWFTag(const CSWFTag&) = delete;
    CSWFTag& operator=(const CSWFTag&) = delete;

    // Appends a child; the first child of a non-zero ID enters the ID map.
    void AddTag(CSWFTag* child);
    CSWFTag* FindTag(unsigned short id, bool recursive);
    CSWFTag* FindTag(unsigned short id, unsigned char type, bool recursive);
    // Every node this one uses, directly or not, each after the nodes it uses.
    void GetUsedTagList(std::list<CSWFTag*>& out);
    std::string GetDependentStr();
    std::string GetName(bool space, bool withName);

    int GetKroType() const { return GetKroType(m_tagPair.type); }
    static int GetKroType(unsigned short code);
    std::string GetKroTypeString() const { return GetKroTypeString(m_tagPair.type); }
    static std::string GetKroTypeString(unsigned short code);
    std::string GetTypeString() const { return GetTypeString(m_tagPair.type); }
    static std::string GetTypeString(unsigned short code);

    // Appends (name, value as text). Instantiated for the usual integer,
    // float and string types.
    template <typename T>
    void AddProperty(std::string name, T value);
    template <typename T>
    void ModifyProperty(std::string name, T value);
    // Value of the first property of that name, "" when there is none.
    std::string GetProperty(std::string name) const;

    CSWFTag* FindStreamSoundTag();
    CSWFTag* FindStreamVideoTag(unsigned short id);
    unsigned short GetStreamSoundTagNumber() const;
    unsigned short GetStreamVideoTagNumber() const;

    unsigned short ID() const { return m_tagPair.id; }
    unsigned short Code() const { return m_tagPair.type; }

    // Exported or class name, label text, button state, ...
    const std::string& Desc() const;
    void SetDesc(std::string desc) { Extra().desc = std::move(desc); }

    // Properties in the order they were added.
    const std::vector<std::string>& PropertyNames() const;
    const std::vector<std::string>& PropertyValues() const;

    bool HasGrid() const { return Extra().hasGrid; }
    SRECT Grid() const { return Extra().grid; }
    void SetGrid(const SRECT& grid);

    // Character IDs this tag refers to, and IDs of the tags that refer to it.
    const std::set<unsigned short>& UsedIDs() const;
    const std::set<int>& UserIDs() const;
    void AddUsedID(unsigned short id) { Extra().usedIDs.insert(id); }
    void AddUserID(int id) { Extra().userIDs.insert(id); }
    // The first child of each non-zero ID.
    const std::map<unsigned short, CSWFTag*>& IdMap() const;
    void ClearIdMap();

    // Tag names by code.
    static constexpr const std::array<std::string_view, 256>& m_tagNameString = kSWFTagNames;

    TAGPAIR m_tagPair;
    // Under the root: every top-level node, owned by the parser. Elsewhere:
    // links (not owned) to the nodes this one uses.
    std::vector<CSWFTag*> m_childList;

private:
    struct Extras {
        std::string desc;
        std::vector<std::string> propertyNames;
        std::vector<std::string> propertyValues;
        bool hasGrid = false;
        SRECT grid;
        std::map<unsigned short, CSWFTag*> idMap;
        std::set<unsigned short> usedIDs;
        std::set<int> userIDs;
    };
    Extras& Extra();
    const Extras& Extra() const;

    std::unique_ptr<Extras> m_extra;
    CSWFTag* FindIn(unsigned short id, int type, std::set<const CSWFTag*>& seen, int depth);
    void CollectUsed(std::list<CSWFTag*>& out, std::set<const CSWFTag*>& onWalk, int depth);
};

class CSWFSpriteTag : public CSWFTag {
public:
    CSWFSpriteTag(unsigned short id, unsigned short type, unsigned short num,
                  unsigned long offset, unsigned long length);
    ~CSWFSpriteTag() override;

    // Takes the frame; sets its owner and, when it has actions, this sprite's flag.
    void AddFrame(CSWFFrame* frame);
    // Takes the segment and marks the sprite as having actions.
    void AddAction(CSWFActionSegment* segment);
    bool HasAction() const { return m_bHasAction; }

    std::vector<CSWFFrame*> m_frameList;          // owned
    std::vector<CSWFActionSegment*> m_actionList; // owned
    bool m_bHasAction = false;
};

class CSWFPlaceObjTag : public CSWFTag {
public:
    CSWFPlaceObjTag(unsigned short id, unsigned short type, unsigned short num,
                    unsigned long offset, unsigned long length);
    ~CSWFPlaceObjTag() override;

    unsigned short m_nFlags = 0;
    unsigned short m_nDepth = 0;
    unsigned short m_nCharacterID = 0;
    MATRIX m_matrix;
    CXFORM m_cxform;
    unsigned short m_nRatio = 0;
    std::string m_strName;
    unsigned short m_nClipDepth = 0;
    std::string m_strClassName;
};

class CRemovePlaceObject : public CSWFTag {
public:
    CRemovePlaceObject(unsigned short id, unsigned short type, unsigned short num,
                       unsigned long offset, unsigned long length);
    ~CRemovePlaceObject() override;

    unsigned short m_nCharacterID = 0;
    unsigned short m_nDepth = 0;
};

// The values of one placement, shared by the frames that show it unchanged.
class CSWFCharacterVal {
public:
    CSWFCharacterVal(unsigned short depth, unsigned short id, unsigned short ratio,
                     unsigned short clipDepth);
    virtual ~CSWFCharacterVal();
    CSWFCharacterVal(const CSWFCharacterVal&) = delete;
    CSWFCharacterVal& operator=(const CSWFCharacterVal&) = delete;

    void SetMatrix(const MATRIX* m);
    void SetCxform(const CXFORM* cx);
    void SetName(const char* name);
    // The clip-action bytes are kept by pointer (they live in the movie buffer).
    void SetAction(unsigned long length, unsigned char* bytes);
    void ClearFilterList();
    CSWFCharacterVal* Clone() const;

    std::string GetColorEffectStr() const;
    std::string GetPosStr() const;
    std::string GetScaleStr() const;
    std::string GetRotateStr() const { return std::string(); }
    // A PlaceObject2 writer record placing this value anew (defined with the
    // writer classes).
    FCTPlaceObject2* GetPlaceObject2(bool withActions);

    bool m_bHasRatio = false;
    bool m_bHasClipDepth = false;
    unsigned short m_nDepth = 0;
    unsigned short m_nID = 0;
    unsigned short m_nRatio = 0;
    unsigned short m_nClipDepth = 0;
    std::string m_strName;
    MATRIX m_matrix;
    CXFORM m_cxform;
    unsigned long m_nActionLength = 0;
    unsigned char* m_pActions = nullptr;  // inside the movie buffer, not owned
    std::vector<CSWFFilter*> m_filters;   // owned
    unsigned char m_nBlendMode = 0;
    unsigned char m_nCacheAsBitmap = 0;
};

// One display-list entry.
class CSWFCharacter {
public:
    // The entry owns the value when either flag is set.
    CSWFCharacter(CSWFCharacterVal* value, bool newPlacement, bool modified);
    virtual ~CSWFCharacter();
    CSWFCharacter(const CSWFCharacter&) = delete;
    CSWFCharacter& operator=(const CSWFCharacter&) = delete;

    CSWFCharacter* Clone() const;
    // Hands the value over, ownership included; this entry keeps a link only.
    CSWFCharacterVal* ReleaseValue();
    bool OwnsValue() const { return m_bOwner; }
    // Makes this entry the owner of its value (the previous owner gave it up).
    void TakeOwnership() { m_bOwner = true; }

    bool m_bNewPlacement = false;
    bool m_bModified = false;
    CSWFCharacterVal* m_pVal = nullptr;

private:
    bool m_bOwner = false;
};

// One frame of a timeline.
class CSWFFrame {
public:
    CSWFFrame();
    virtual ~CSWFFrame();
    CSWFFrame(const CSWFFrame&) = delete;
    CSWFFrame& operator=(const CSWFFrame&) = delete;

    void AddCharacter(CSWFCharacter* entry);
    void AddControlTag(CSWFTag* tag);
    void AddAction(CSWFActionSegment* segment);
    // Name of the first FrameLabel node, or null.
    const char* GetLabelName() const;

    unsigned long m_nOffset = 0;  // the ShowFrame tag that closed the frame
    unsigned long m_nLength = 0;
    bool m_bHasAction = false;
    bool m_bHasNamedInstance = false;
    unsigned long m_nFrameIndex = 0;
    std::vector<CSWFTag*> m_controlTags;            // owned
    std::vector<CSWFCharacter*> m_displayList;      // owned, by ascending depth
    CSWFTag* m_pOwner = nullptr;
    CSWFTag* m_pStreamHead = nullptr;
    std::vector<CSWFActionSegment*> m_actions;      // owned
};
