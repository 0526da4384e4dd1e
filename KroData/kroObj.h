// The root of every object of the vector document model, the identity of a
// component and the table of type codes. The high byte of a type code is its
// family: 0x1 media and resources, 0x3 containers and drawable objects, 0x5
// values.
#pragma once

#include <cstdint>

namespace kroData {

class oBinStream;
class iBinStream;

enum kroGObjType : uint32_t {
    kroTypeImage = 0x101,
    kroTypeSound = 0x102,
    kroTypeFont = 0x103,
    kroTypeAction = 0x104,
    kroTypeVideo = 0x105,
    kroTypeProject = 0x301,
    kroTypeLibrary = 0x302,
    kroTypeMovieClip = 0x303,
    kroTypeLayer = 0x304,
    kroTypeFrameClip = 0x305,
    kroTypeGroup = 0x306,
    kroTypeShape = 0x307,
    kroTypeText = 0x308,
    kroTypeSoundInstance = 0x309,
    kroTypeCharacter = 0x310,
    kroTypeLineStyle = 0x501,
    kroTypeFillStyle = 0x502,
    kroTypeColor = 0x503,
    kroTypeMatrix = 0x504,
    kroTypeGradient = 0x505,
    kroTypeCxform = 0x506,
};

// One row per type code: the class name, and whether the class is stored as
// a record of its own (otherwise it is written inline in its holder's body).
struct kroGObjTypeInfo {
    uint32_t code;
    const char* className;
    bool record;
};

// The row of a code; null for a code no class has.
const kroGObjTypeInfo* FindGObjType(uint32_t code);
// Every row, in code order.
const kroGObjTypeInfo* GObjTypeTable(int& count);

// Identity of a component: equal when both words are; ordered by HId, then LId.
struct UniId {
    uint32_t HId = 0;
    uint32_t LId = 0;

    bool operator==(const UniId&) const = default;
    bool operator<(const UniId& o) const { return HId < o.HId || (HId == o.HId && LId < o.LId); }
};

class kroObj {
public:
    virtual ~kroObj();
    // Appends the object to the stream.
    virtual void WriteToBinStream(oBinStream& out) = 0;
    // Reads the body; the stream is positioned after the type code.
    virtual void ReadFromBinStream(iBinStream& in) = 0;
    // Copies another object of the same type code; 1 when copied.
    virtual int Copy(kroObj* source) = 0;
    // A new object with the same content, owned by the caller.
    virtual kroObj* Clone() = 0;
    virtual uint32_t GetGObjType() = 0;
};

}  // namespace kroData
