/*
 * Serializes control, placement, asset-sharing, copied-definition and sprite tags into an
 * FSWFStream. Each WriteToSWFStream builds the tag body in a local FSWFStream and then passes its
 * size and bytes to AppendTag on the output, so the header length always matches the body.
 * PlaceObject2 and PlaceObject3 share FirstFlags, WritePlacementFields and WriteClipActions, so
 * their flag bytes and optional fields stay in step. Clip actions can come from owned
 * FClipActionRecord objects, from a borrowed raw block, or from a widened copy made for movies
 * below version 6; all of them are merged under one header. Sprites nest other objects and count
 * their frames as show-frame objects are added.
 */
#include "SWFBase/SWFSDK/FCT.h"

#include "SWFBase/SWFSDK/FAction.h"
#include "SWFBase/SWFSDK/FDTShapes.h"
#include "SWFBase/SWFSDK/FDTSounds.h"
#include "SWFBase/SWFSDK/FFilter.h"
#include "SWFBase/SWFSDK/FSWFStream.h"
#include "SWFBase/SWFSDK/SWFTagCodes.h"

namespace {

// Writes the bytes of s and then a zero terminator. A zero byte inside s would end the string
// early for a reader.
void WriteCString(FSWFStream* out, const std::string& s) {
    for (unsigned char c : s)
        out->WriteByte(c);
    out->WriteByte(0);
}

// Little-endian read of four bytes, so the caller must guarantee that four bytes are readable. For
// example, 01 00 00 00 gives 1.
uint32_t ReadU32(const unsigned char* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

// Appends the low byte and then the high byte. PutU32 writes two such halves, so 7 becomes 07 00
// 00 00.
void PutU16(std::vector<uint8_t>& v, uint32_t x) {
    v.push_back(x & 0xFF);
    v.push_back((x >> 8) & 0xFF);
}

void PutU32(std::vector<uint8_t>& v, uint32_t x) {
    PutU16(v, x & 0xFFFF);
    PutU16(v, x >> 16);
}

// Rewrites a CLIPACTIONS block of 16-bit event flags (movies below version 6)
// with 32-bit flags. A record cut short by the block's end is dropped.
std::vector<uint8_t> WidenClipActions(const unsigned char* block, unsigned long length) {
    std::vector<uint8_t> out;
    // A block too short to hold the reserved word and the 16-bit all-event flags yields an empty
    // vector. AddAction then ends up with a length of 0, and no clip-action flag is set.
    if (block == nullptr || length < 4)
        return out;
    // Reserved word, followed by the all-event flags widened from 16 to 32 bits.
    PutU16(out, 0);
    PutU32(out, static_cast<uint32_t>(block[2] | block[3] << 8));
    unsigned long pos = 4;
    // Each record is a 2-byte flags field, a 4-byte size and then size bytes of actions. Example
    // with a 14-byte version-5 block: all-flags 1, then a record with flags 1, size 2 and data 07
    // 00, then 00 00. This becomes 0000 01000000 01000000 02000000 0700 00000000.
    while (pos + 2 <= length) {
        const uint32_t flags = static_cast<uint32_t>(block[pos] | block[pos + 1] << 8);
        // Zero flags are the end marker. The loop also stops when the record's 6-byte header would
        // run past the block.
        if (flags == 0 || pos + 6 > length)
            break;
        const uint32_t size = ReadU32(block + pos + 2);
        pos += 6;
        // A size larger than the bytes left drops this record and everything after it.
        if (size > length - pos)
            break;
        PutU32(out, flags);
        PutU32(out, size);
        out.insert(out.end(), block + pos, block + pos + size);
        pos += size;
    }
    // The end marker is always written as a 32-bit zero, whether or not the input had one.
    PutU32(out, 0);
    return out;
}

}  // namespace

// The base control tag writes nothing; each subclass writes its own tag.
void FCT::WriteToSWFStream(FSWFStream*) {}

// ---- DoAction, DoABC, FrameLabel ----

FCTDoAction::~FCTDoAction() {
    // The action records are owned and freed here.
    for (FActionRecord* r : m_records)
        delete r;
}

void FCTDoAction::AddAction(FActionRecord* record) {
    if (record != nullptr)
        m_records.push_back(record);
}

void FCTDoAction::WriteToSWFStream(FSWFStream* out) {
    FSWFStream body;
    for (FActionRecord* r : m_records)
        r->WriteToSWFStream(&body);
    // A trailing zero byte closes the action list.
    body.WriteByte(0);
    out->AppendTag(kTagDoAction, body.Size(), &body);
}

void FCTDoABC::SetABCData(const unsigned char* data, unsigned long size) {
    // Null data is stored as an empty buffer whatever size was passed.
    if (data == nullptr)
        size = 0;
    m_data.assign(data, data + size);
}

void FCTDoABC::WriteToSWFStream(FSWFStream* out) {
    FSWFStream body;
    // The flags go first as a 32-bit word, followed by the data unchanged.
    body.WriteDWord(m_flags);
    body.WriteLargeData(m_data.data(), m_data.size());
    out->AppendTag(kTagDoABC, body.Size(), &body);
}

FCTFrameLabel::~FCTFrameLabel() { delete m_label; }

void FCTFrameLabel::WriteToSWFStream(FSWFStream* out) {
    FSWFStream body;
    // A null label is written as an empty zero-terminated string, so the tag still has a body.
    if (m_label != nullptr)
        m_label->WriteToSWFStream(&body, true);
    else
        body.WriteByte(0);
    out->AppendTag(kTagFrameLabel, body.Size(), &body);
}

// ---- placements ----

FCTPlaceObject::FCTPlaceObject(unsigned short characterId, unsigned short depth, FMatrix* matrix, FACXForm* cxform)
    : m_characterId(characterId), m_depth(depth), m_matrix(matrix), m_cxform(cxform) {}

// Matrix and color transform are owned.
FCTPlaceObject::~FCTPlaceObject() {
    delete m_matrix;
    delete m_cxform;
}

void FCTPlaceObject::WriteToSWFStream(FSWFStream* out) {
    FSWFStream body;
    body.WriteWord(m_characterId);
    body.WriteWord(m_depth);
    // Unlike PlaceObject2, this tag has no presence flag for the matrix, so a null matrix still
    // goes through WriteOrIdentity.
    FMatrix::WriteOrIdentity(&body, m_matrix);
    // The color transform comes last and is written only when present, so the tag length is the
    // only sign that it is there.
    if (m_cxform != nullptr)
        m_cxform->WriteToSWFStream(&body);
    out->AppendTag(kTagPlaceObject, body.Size(), &body);
}

FCTPlaceObject2::FCTPlaceObject2(unsigned short hasClipDepth, unsigned short hasRatio, unsigned short hasCharacter,
                                 unsigned short move, unsigned short depth, unsigned short characterId,
                                 FMatrix* matrix, FACXForm* cxform, unsigned short ratio, FString* name,
                                 unsigned short clipDepth)
    : m_hasClipDepth(hasClipDepth), m_hasRatio(hasRatio), m_hasCharacter(hasCharacter), m_move(move),
      m_depth(depth), m_characterId(characterId), m_matrix(matrix), m_cxform(cxform), m_ratio(ratio), m_name(name),
      m_clipDepth(clipDepth) {}

// Owns the matrix, color transform, name and clip-action records. The raw block is not freed,
// because it is either borrowed or held in m_widened.
FCTPlaceObject2::~FCTPlaceObject2() {
    delete m_matrix;
    delete m_cxform;
    delete m_name;
    for (FClipActionRecord* r : m_records)
        delete r;
}

// Replaces any earlier block and drops an earlier widened copy. The caller's block must stay alive
// until the tag is written. A null block gives length 0.
void FCTPlaceObject2::AddAction(unsigned long length, unsigned char* block) {
    m_widened.clear();
    m_rawLength = block ? length : 0;
    m_raw = block;
}

void FCTPlaceObject2::AddAction(unsigned long length, unsigned char* block, unsigned char swfVersion) {
    // Blocks from version 6 on already use 32-bit flags and are borrowed as they are. Older blocks
    // are copied into m_widened, and m_raw points at that owned copy.
    if (swfVersion >= 6) {
        AddAction(length, block);
        return;
    }
    m_widened = WidenClipActions(block, length);
    m_raw = m_widened.data();
    m_rawLength = m_widened.size();
}

void FCTPlaceObject2::AddClipAction(FClipActionRecord* record) {
    // A null record is ignored. Otherwise the record is owned, and m_hasRecords forces the
    // clip-action bit even without a raw block.
    if (record == nullptr)
        return;
    m_records.push_back(record);
    m_hasRecords = true;
}

uint8_t FCTPlaceObject2::FirstFlags() const {
    // A raw block counts only if it holds at least the reserved word and the 32-bit all-event
    // flags, which is 6 bytes. A placement that only moves gives a flag byte of 0x01.
    const bool hasClipActions = m_rawLength >= 6 || m_hasRecords;
    return static_cast<uint8_t>((hasClipActions ? 0x80 : 0) | (m_hasClipDepth ? 0x40 : 0) |
                                (m_name ? 0x20 : 0) | (m_hasRatio ? 0x10 : 0) | (m_cxform ? 0x08 : 0) |
                                (m_matrix ? 0x04 : 0) | (m_hasCharacter ? 0x02 : 0) | (m_move ? 0x01 : 0));
}

// The fields are written in flag-bit order: character, matrix, color transform, ratio, name, clip
// depth. Each test here must match the bit FirstFlags sets for it.
void FCTPlaceObject2::WritePlacementFields(FSWFStream* body) {
    if (m_hasCharacter)
        body->WriteWord(m_characterId);
    if (m_matrix != nullptr)
        m_matrix->WriteToSWFStream(body);
    if (m_cxform != nullptr)
        m_cxform->WriteToSWFStream(body);
    if (m_hasRatio)
        body->WriteWord(m_ratio);
    if (m_name != nullptr)
        m_name->WriteToSWFStream(body, true);
    if (m_hasClipDepth)
        body->WriteWord(m_clipDepth);
}

void FCTPlaceObject2::WriteClipActions(FSWFStream* body) {
    // Reading FirstFlags keeps this output in agreement with the 0x80 bit already written.
    if (!(FirstFlags() & 0x80))
        return;
    FSWFStream records;
    uint32_t allFlags = 0;
    // Owned records are written first, and their event flags are ORed into the merged all-event
    // flags.
    for (FClipActionRecord* r : m_records) {
        r->WriteToSWFStream(&records);
        allFlags |= static_cast<uint32_t>(r->EventFlags());
    }
    // The raw block adds its all-event flags from offset 2, and its records start at offset 6.
    if (m_rawLength > 5) {
        allFlags |= ReadU32(m_raw + 2);
        unsigned long end = m_rawLength;
        // For blocks of 10 or more bytes, a trailing 32-bit zero is cut so that only one end
        // marker is written. Example with a 16-byte block: all-flags 1, end becomes 12, and the 6
        // record bytes at offsets 6 to 11 are copied.
        if (m_rawLength > 9 && ReadU32(m_raw + m_rawLength - 4) == 0)
            end -= 4;
        if (end > 6)
            records.WriteLargeData(m_raw + 6, end - 6);
    }
    // Reserved word, merged flags, all records, then the end marker.
    body->WriteWord(0);
    body->WriteDWord(allFlags);
    body->Append(&records);
    body->WriteDWord(0);
}

// Layout: flag byte, depth, the optional fields, then clip actions.
void FCTPlaceObject2::WriteToSWFStream(FSWFStream* out) {
    FSWFStream body;
    body.WriteByte(FirstFlags());
    body.WriteWord(m_depth);
    WritePlacementFields(&body);
    WriteClipActions(&body);
    out->AppendTag(kTagPlaceObject2, body.Size(), &body);
}

FCTPlaceObject3::FCTPlaceObject3(unsigned short hasClipDepth, unsigned short hasRatio, unsigned short hasCharacter,
                                 unsigned short move, unsigned short hasBlendMode, unsigned short hasClassName,
                                 unsigned short depth, FString* className, unsigned short characterId,
                                 FMatrix* matrix, FACXForm* cxform, unsigned short ratio, FString* name,
                                 unsigned short clipDepth, unsigned char blendMode)
    : FCTPlaceObject2(hasClipDepth, hasRatio, hasCharacter, move, depth, characterId, matrix, cxform, ratio, name,
                      clipDepth),
      m_hasBlendMode(hasBlendMode), m_hasClassName(hasClassName), m_className(className), m_blendMode(blendMode) {}

// Owns the class name and the filters. The base destructor frees the remaining fields.
FCTPlaceObject3::~FCTPlaceObject3() {
    delete m_className;
    for (FFilter* f : m_filters)
        delete f;
}

void FCTPlaceObject3::AddFilter(FFilter* filter) {
    if (filter != nullptr)
        m_filters.push_back(filter);
}

void FCTPlaceObject3::WriteToSWFStream(FSWFStream* out) {
    FSWFStream body;
    body.WriteByte(FirstFlags());
    // Second flag byte: 0x08 class name, 0x04 cache as bitmap, 0x02 blend mode, 0x01 filters. The
    // filter bit follows the list, not a constructor argument.
    body.WriteByte((m_hasClassName ? 0x08 : 0) | (m_cacheAsBitmap ? 0x04 : 0) | (m_hasBlendMode ? 0x02 : 0) |
                   (m_filters.empty() ? 0 : 0x01));
    body.WriteWord(m_depth);
    if (m_hasClassName) {
        // When the class-name flag is set but the pointer is null, an empty string is written so
        // the flag and the body still agree.
        if (m_className != nullptr)
            m_className->WriteToSWFStream(&body, true);
        else
            body.WriteByte(0);
    }
    WritePlacementFields(&body);
    if (!m_filters.empty()) {
        // One count byte, then each filter's ID byte before its own body.
        body.WriteByte(m_filters.size());
        for (FFilter* f : m_filters) {
            body.WriteByte(f->FilterId());
            f->WriteToSWFStream(&body);
        }
    }
    if (m_hasBlendMode)
        body.WriteByte(m_blendMode);
    // The BitmapCache byte is written only when caching is on and SetCacheAsBitmap asked for the
    // byte.
    if (m_cacheAsBitmap && m_cacheByte)
        body.WriteByte(1);
    // Clip actions come last, after the fields that only PlaceObject3 has.
    WriteClipActions(&body);
    out->AppendTag(kTagPlaceObject3, body.Size(), &body);
}

// ---- small control tags ----

void FCTProtect::WriteToSWFStream(FSWFStream* out) { out->AppendTag(kTagProtect, 0, nullptr); }

void FCTFileAttributes::WriteToSWFStream(FSWFStream* out) {
    FSWFStream body;
    // 0x10 metadata, 0x08 ActionScript 3, 0x01 network use. Three zero bytes pad the field to 32
    // bits. For example, AS3 with network access gives 09 00 00 00.
    body.WriteByte((m_hasMetadata ? 0x10 : 0) | (m_as3 ? 0x08 : 0) | (m_useNetwork ? 0x01 : 0));
    body.WriteByte(0);
    body.WriteByte(0);
    body.WriteByte(0);
    out->AppendTag(kTagFileAttributes, body.Size(), &body);
}

void FCTRemoveObject::WriteToSWFStream(FSWFStream* out) {
    FSWFStream body;
    body.WriteWord(m_characterId);
    body.WriteWord(m_depth);
    out->AppendTag(kTagRemoveObject, body.Size(), &body);
}

void FCTRemoveObject2::WriteToSWFStream(FSWFStream* out) {
    FSWFStream body;
    body.WriteWord(m_depth);
    out->AppendTag(kTagRemoveObject2, body.Size(), &body);
}

FCTSetBackgroundColor::FCTSetBackgroundColor(FColor* color) : m_color(color) {
    // Alpha is turned off, so only RGB is written. A red color with alpha 128 becomes ff 00 00.
    if (m_color != nullptr)
        m_color->AlphaChannel(false);
}

FCTSetBackgroundColor::~FCTSetBackgroundColor() { delete m_color; }

void FCTSetBackgroundColor::WriteToSWFStream(FSWFStream* out) {
    FSWFStream body;
    // A null color falls back to white.
    if (m_color != nullptr)
        m_color->WriteToSWFStream(&body);
    else
        FColor(255, 255, 255).WriteToSWFStream(&body);
    out->AppendTag(kTagSetBackgroundColor, body.Size(), &body);
}

void FCTShowFrame::WriteToSWFStream(FSWFStream* out) { out->AppendTag(kTagShowFrame, 0, nullptr); }

FCTStartSound::~FCTStartSound() { delete m_info; }

void FCTStartSound::WriteToSWFStream(FSWFStream* out) {
    FSWFStream body;
    body.WriteWord(m_soundId);
    if (m_info != nullptr)
        m_info->WriteToSWFStream(&body);
    else
        body.WriteByte(0);  // no sync flags, no optional fields
    out->AppendTag(kTagStartSound, body.Size(), &body);
}

FCTDefineScalingGrid::~FCTDefineScalingGrid() { delete m_rect; }

void FCTDefineScalingGrid::WriteToSWFStream(FSWFStream* out) {
    FSWFStream body;
    body.WriteWord(m_characterId);
    // A null rectangle is written as an all-zero rectangle.
    if (m_rect != nullptr)
        m_rect->WriteToSWFStream(&body);
    else
        FRect(0, 0, 0, 0).WriteToSWFStream(&body);
    out->AppendTag(kTagDefineScalingGrid, body.Size(), &body);
}

void FCTSymbolClass::AddSymbolClass(unsigned short characterId, const std::string& className) {
    m_entries.emplace(characterId, className);
}

void FCTSymbolClass::WriteToSWFStream(FSWFStream* out) {
    // An empty table writes no tag at all, not even a header.
    if (m_entries.empty())
        return;
    FSWFStream body;
    // The count comes first, then each ID and name in ascending ID order, because the entries are
    // kept in a std::map.
    body.WriteWord(m_entries.size());
    for (const auto& [id, name] : m_entries) {
        body.WriteWord(id);
        WriteCString(&body, name);
    }
    out->AppendTag(kTagSymbolClass, body.Size(), &body);
}

// ---- asset sharing ----

void FDTDefineExportAssets::WriteToSWFStream(FSWFStream* out) {
    FSWFStream body;
    // Always exports exactly one asset.
    body.WriteWord(1);
    body.WriteWord(m_characterId);
    WriteCString(&body, m_name);
    out->AppendTag(kTagExportAssets, body.Size(), &body);
}

void FDTDefineImportAssets::WriteToSWFStream(FSWFStream* out) {
    FSWFStream body;
    // The URL comes first, then a count of 1 and the single asset.
    WriteCString(&body, m_url);
    body.WriteWord(1);
    body.WriteWord(m_characterId);
    WriteCString(&body, m_name);
    out->AppendTag(kTagImportAssets, body.Size(), &body);
}

FDTDefineImportAssets2::FDTDefineImportAssets2(unsigned short characterId, std::string& name, std::string& url)
    : m_url(url) {
    // Starts the list with one asset. AddAsset can append more.
    AddAsset(characterId, name);
}

void FDTDefineImportAssets2::AddAsset(unsigned short characterId, const std::string& name) {
    m_entries.emplace_back(characterId, name);
}

void FDTDefineImportAssets2::WriteToSWFStream(FSWFStream* out) {
    FSWFStream body;
    WriteCString(&body, m_url);
    // Two fixed bytes, 1 and then 0, sit between the URL and the asset count.
    body.WriteByte(1);
    body.WriteByte(0);
    body.WriteWord(m_entries.size());
    for (const auto& [id, name] : m_entries) {
        body.WriteWord(id);
        WriteCString(&body, name);
    }
    out->AppendTag(kTagImportAssets2, body.Size(), &body);
}

// ---- copied definitions and sprites ----

FDTDefineBlockTag::FDTDefineBlockTag(unsigned short code, unsigned long length, unsigned char* body, bool hasId,
                                     unsigned short id, bool borrowed)
    : m_code(code), m_length(body ? length : 0), m_body(body), m_hasId(hasId),
      m_id(hasId && id == 0 ? FObjCollection::Increment() : id), m_borrowed(borrowed) {}

FDTDefineBlockTag::~FDTDefineBlockTag() {
    // The body is freed with delete[] only when it was handed over, not borrowed.
    if (!m_borrowed)
        delete[] m_body;
}

// The character ID is written here because the stored body excludes it. A zero ID given with hasId
// was replaced in the constructor by the next value from FObjCollection::Increment, which is 1
// right after a reset.
void FDTDefineBlockTag::WriteToSWFStream(FSWFStream* out) {
    FSWFStream body;
    if (m_hasId)
        body.WriteWord(m_id);
    body.WriteLargeData(m_body, m_length);
    out->AppendTag(m_code, body.Size(), &body);
}

// ID 0 takes the next counter value. A nonzero ID is kept and does not advance the counter.
FDTSprite::FDTSprite(unsigned short id) : m_id(id == 0 ? FObjCollection::Increment() : id) {}

FDTSprite::~FDTSprite() {
    for (FObj* o : m_objects)
        delete o;
}

void FDTSprite::AddFObj(FObj* obj) {
    // Null is ignored. Every show-frame object added raises the frame count that is written ahead
    // of the contents.
    if (obj == nullptr)
        return;
    m_objects.push_back(obj);
    if (obj->IsShowFrame())
        ++m_frameCount;
}

void FDTSprite::WriteToSWFStream(FSWFStream* out) {
    FSWFStream body;
    body.WriteWord(m_id);
    body.WriteWord(m_frameCount);
    for (FObj* o : m_objects)
        o->WriteToSWFStream(&body);
    // The nested tag list is closed with an end tag inside the sprite body.
    FObjCollection::WriteEndTag(&body);
    out->AppendTag(kTagDefineSprite, body.Size(), &body);
}
