// Base of every character of the movie model: type code, SWF character id,
// the raw bytes of the tag it came from with a bounded little-endian byte and
// bit reader over them, library name, placement values, linkage, scaling grid,
// the timeline keys that place it, and a unique id.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <list>
#include <unordered_map>
#include <string>

#include "VAVIza/CSWFLib/kroBitReader.h"
#include "VAVIza/CSWFLib/kroValues.h"

class oBinStream;
class iBinStream;
class kroCharacterKey;

// Type codes; the high byte is the family.
enum : uint32_t {
    kroTypeImage = 0x101,
    kroTypeSound = 0x102,
    kroTypeFont = 0x103,
    kroTypeAction = 0x104,
    kroTypeVideo = 0x105,
    kroTypeShape = 0x201,
    kroTypeText = 0x202,
    kroTypeButton = 0x203,
    kroTypeMorphShape = 0x204,
    kroTypeSprite = 0x600,
    kroTypeSpriteExt = 0x601,  // made by the library's sprite slot
    // Family tests for IsGObjInstanceOf.
    kroFamilyComponent = 0x100,
    kroFamilyDrawable = 0x200,
    kroFamilySprite = 0x600,
};

// Process id, document id and the serial number handed out by the owning
// library (which is what tells objects apart).
struct UniId {
    uint32_t procId = 0;
    uint32_t docId = 0;
    uint32_t libId = 0;
    bool operator==(const UniId&) const = default;
};

class kroObj {
public:
    kroObj();
    virtual ~kroObj();
    kroObj(const kroObj&) = delete;
    kroObj& operator=(const kroObj&) = delete;

    // Common fields, current layout; subclasses write this first.
    virtual void WriteToBinStream(oBinStream& s) const;
    // Picks the layout by the keeper's document version; false when the
    // stream failed.
    virtual bool ReadFromBinStream(iBinStream& s);
    // Copies every field but the keys into target (the UniId included);
    // -1 for a null target, else 1.
    virtual int Copy(kroObj* target) const;
    // A new object of the same class holding a copy; null when copying fails.
    virtual kroObj* Clone() const;
    // Appends the objects this one refers to.
    virtual void GetUsedObjs(std::list<kroObj*>& used) const;
    // Raw data from a file holding a decimal length and then the bytes.
    int ReadData(const char* path);
    // The length (at least 1) read, or -1 when the text holds no length or
    // fewer bytes than it says (nothing is kept then).
    virtual int ReadData(std::istream& in);

    void UpdateUniId();
    void UpdateLibId();
    void AddCharacter(kroCharacterKey* key);
    void RemoveCharacter(kroCharacterKey* key);
    // Exact code when its low byte is non-zero, else a family test.
    bool IsGObjInstanceOf(unsigned short code) const;
    void GetCurrentBounds(kroRect& r) const;
    void GetDrawingBounds(kroRect& r) const;

    // --- raw data (owned) ---
    void SetData(const uint8_t* data, uint32_t len);  // copies
    void FreeData();

    // --- bounded reader over m_pData ---
    // Reads stop at m_nDataLen and, once GetTag has read a header, at that
    // tag's end; a read past them answers 0 and sets ReadFailed().
    void StartRead(uint32_t pos);  // position set, tag bound and error cleared
    uint8_t GetByte() { return m_reader.GetByte(); }
    uint16_t GetWord() { return m_reader.GetWord(); }
    uint32_t GetDWord() { return m_reader.GetDWord(); }
    // The NUL-terminated text at the position; stops (with the error set) at
    // the read bound.
    std::string GetString() { return m_reader.GetString(); }
    // A record header: the code, with m_nTagLen and m_nTagEnd set and the
    // reads bounded by the tag; 0 when fewer than 2 bytes (or the long
    // length) remain.
    uint16_t GetTag();
    void InitBits() { m_reader.InitBits(); }
    // n above 32 is an error.
    uint32_t GetBits(long n) { return m_reader.GetBits(n); }
    int32_t GetSBits(long n) { return m_reader.GetSBits(n); }
    void GetRect(kroRect& r) { m_reader.GetRect(r); }
    void GetMatrix(kroMatrix& m) { m_reader.GetMatrix(m); }
    void GetCxform(kroCxform& c, bool withAlpha) { m_reader.GetCxform(c, withAlpha); }
    void GetColor(kroColor& c, bool withAlpha) { m_reader.GetColor(c, withAlpha); }
    uint32_t ReadPos() const { return m_reader.m_pos; }
    uint32_t ReadRemaining() const { return m_reader.Remaining(); }
    bool ReadFailed() const { return m_reader.Failed(); }

    kroBitReader m_reader;  // over m_pData; position, bits, limit, error
    uint32_t m_nTagEnd = 0;
    uint32_t m_nTagLen = 0;

    uint32_t m_objType = 0;
    std::list<kroCharacterKey*> m_characterKeys;  // not owned
    uint16_t m_id = 0;
    uint8_t* m_pData = nullptr;  // owned (delete[])
    uint32_t m_nDataLen = 0;
    std::string m_name;
    kroCxform m_cxform;
    kroMatrix m_matrix;
    kroRect m_bounds;
    void* m_pUserData = nullptr;
    uint8_t m_linkType = 0;  // 0 none, 1 exported, 2 imported
    uint16_t m_tagCode = 0;
    bool m_bExportInFirstFrame = true;
    std::string m_linkName;
    std::string m_linkURL;
    std::string m_linkClass;
    bool m_bHasGrid = false;
    kroRect m_gridRect;
    UniId m_uniId;

protected:
    bool ReadFromBinStream_1_0(iBinStream& s);
    bool ReadFromBinStream_2_0(iBinStream& s);
    bool ReadFromBinStream_2_02(iBinStream& s);
    bool ReadFromBinStream_cur(iBinStream& s);

private:
    bool ReadCommonHead(iBinStream& s);

    // Where each key stands in m_characterKeys, so removing one costs no walk
    // (a movie may place one shape at every depth); rebuilt when the list was
    // changed past AddCharacter and RemoveCharacter.
    std::unordered_map<kroCharacterKey*, std::list<kroCharacterKey*>::iterator> m_keyAt;
};

// Base of the non-visual library members.
class kroComponent : public kroObj {
public:
    kroComponent();
    kroObj* Clone() const override;
};

// Clone() of a model class: a new T into which src copies itself; null when
// the copy fails.
template <class T>
kroObj* kroCloneAs(const kroObj& src)
{
    auto* obj = new T();
    if (src.Copy(obj) != 1) {
        delete obj;
        return nullptr;
    }
    return obj;
}

class kroSWFLibFactory {
public:
    virtual ~kroSWFLibFactory() = default;
    virtual kroCharacterKey* CreateCharacterKey() const;
};
