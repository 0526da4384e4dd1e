// The movie model's symbol library: owns the characters of a movie, hands
// out unique-id serial numbers and symbol names, finds objects, orders them
// so that each follows the objects it uses, and streams itself with a type
// code in front of every object.
#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <string>

#include "KMCommon/Geometry/GuideLine.h"
#include "VAVIza/CSWFLib/kroObj.h"

class CSWFParse;
class kroFont;
class kroSWFImporter;
class oBinStream;
class iBinStream;

class kroLibrary {
public:
    using ObjList = std::list<std::unique_ptr<kroObj>>;

    kroLibrary() = default;
    virtual ~kroLibrary();
    kroLibrary(const kroLibrary&) = delete;
    kroLibrary& operator=(const kroLibrary&) = delete;

    // Takes ownership; with assignId the object gets the next serial number.
    void AddObj(kroObj* obj, bool assignId);
    void AddObj(std::unique_ptr<kroObj> obj, bool assignId);
    void UpdateLibId(kroObj* obj);
    void AddClass(kroObj* obj);
    void RemoveAllClass();

    // Null for id 0 or an id no object has.
    kroObj* FindObjByID(int id) const;
    // While an import runs it only appends to the library, and its index of
    // the library answers FindObjByID (a movie may define tens of thousands
    // of characters, each looking up others).
    const kroSWFImporter* m_importing = nullptr;
    kroObj* FindObjByPtr(void* p) const;
    // The object whose UniId equals obj's.
    kroObj* FindObj(const kroObj* obj) const;
    // Unlinks the object whose UniId equals obj's; the caller owns it.
    kroObj* RemoveObj(const kroObj* obj);
    bool Contains(const kroObj* obj) const;
    void ClearAllObjID();

    // The first font of that name (bytes) and style; null when none.
    kroFont* FindFont(const char* name, bool bold, bool italic) const;
    // FindFont, or a new font of that name and style added to the library
    // (an empty name is "Arial", so it looks up "Arial").
    kroFont* GetFont(const char* name, bool bold, bool italic);

    // Marks in every font the glyphs that the texts need: the glyph records
    // of static texts (unless excluded) and the embed characters of dynamic
    // texts that use outlines; progress to "CreateMovie" up to 30.
    void RefreshFontCharacters();

    // Takes over every object of other (each with a new serial number from
    // this library); other's list is emptied.
    void MergeLib(kroLibrary& other);
    // Moves obj, and what it uses, recursively, to dest. Objects not in
    // this list stay; use cycles end.
    void MoveObj(kroLibrary* dest, kroObj* obj);
    // Orders the list so that each object follows the objects it uses and
    // numbers the ids 1, 2, 3 ... in list order; a use cycle leaves its
    // members in some order.
    void SortObjList();

    void GenerateNextSymbolName(std::string& name, bool consume);
    void GenerateNextEffectName(std::string& name);

    // Counters, object count, then per object its 16-bit type code and form.
    virtual void WriteToBinStream(oBinStream& s) const;
    // Appends the objects read. An unknown type code or a short stream fails
    // the read; the objects read so far stay in the library.
    virtual bool ReadFromBinStream(iBinStream& s);
    // A new object for a stream type code; null when the code is unknown.
    kroObj* CreateObjByType(uint16_t code) const;

    void (*m_pfnCreateShape)(CSWFParse*, kroObj*) = nullptr;
    void (*m_pfnReleaseObj)(kroObj*) = nullptr;
    void (*m_pfnReserved)() = nullptr;
    void (*m_pfnObjRead)(kroObj*) = nullptr;
    kroObj* (*m_pfnCreateText)() = nullptr;
    kroObj* (*m_pfnCreateSprite)() = nullptr;
    ObjList m_objList;
    uint32_t m_symbolCounter = 0;
    uint32_t m_effectCounter = 0;
    uint32_t m_libIdCounter = 0;
    ObjList m_classList;
};

// Guide lines in the object stream: point count, then type, x, y per point.
class kroGuidLineSerializer {
public:
    static void WriteToBinStream(const tGuidLine* line, oBinStream& s);
    // A new line the caller owns (free with tGuidLineDestroy and delete);
    // null when the stream fails.
    static tGuidLine* ReadFromBinStream(iBinStream& s);
};

// Owns a guide line: destroys its points, then the line.
struct kroGuidLineDeleter {
    void operator()(tGuidLine* line) const;
};
using kroGuidLinePtr = std::unique_ptr<tGuidLine, kroGuidLineDeleter>;
