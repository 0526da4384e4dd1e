// Modifiers of the records that carry ActionScript 1/2 action blocks:
// DoAction, DoInitAction, DefineButton, DefineButton2 and PlaceObject2/3.
// Each is given one record body (SetBuffer with the header skipped) and, where
// the blocks lie at places of their own, the blocks the reader found in it.
//
// String mode (Modify): every block is rewritten by an ASSegmentModifier and
// the record rebuilt around the new blocks with its size fields set; the
// output is produced only when a string was replaced.
// Compiled mode (ReplaceCompiledByteCode): each listed block's bytes are
// exchanged for the contents of its compiled file; the output is always
// produced, and is the record as it was whenever the blocks cannot be placed.
//
// A record whose blocks cannot be placed soundly (a block not met at the start
// of an action list in offset order, a length that differs from the list's, an
// offset outside the body, a size that no longer fits its field, a missing or
// unreadable compiled file) is left as it was.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "VAVIza/SWFReplace/SWFBufferModifier.h"

class CSWFActionSegment;
class CSWFTag;

class ActionTagModifier : public CSWFBufferModifier {
public:
    using CSWFBufferModifier::Modify;
    // The new body (see above); empty before a mode ran.
    const std::vector<uint8_t>& Output() const { return m_out; }

public:
    // One action list of the body: where its actions lie and the size field
    // that counts them (none when `sizeWidth` is 0).
    struct ActionSlot {
        uint32_t start = 0;
        uint32_t length = 0;
        uint32_t sizeField = 0;
        uint8_t sizeWidth = 0;  // 0, 2 or 4 bytes
        uint32_t sizeValue = 0; // as stored
    };
    // A block of the record and the bytes that take its place.
    struct NewBlock {
        uint32_t offset = 0;
        uint32_t length = 0;
        std::vector<uint8_t> bytes;
    };

protected:

    // The body with the blocks (in the slots' order, each at the start of a
    // slot) exchanged; false when they cannot be placed soundly.
    bool SpliceBlocks(const std::vector<ActionSlot>& slots, const std::vector<NewBlock>& blocks,
                      std::vector<uint8_t>& out) const;
    // String mode: each block rewritten, the body rebuilt around them.
    void ModifyBlocks(const std::vector<ActionSlot>& slots, std::vector<NewBlock> blocks);
    // Compiled mode: block i gets the bytes of infos[i]'s compiled file.
    void ReplaceBlocks(const std::vector<ActionSlot>& slots, std::vector<NewBlock> blocks,
                       const std::vector<ASSEG_COMPILE_INFO>& infos);
    // Where the block lies in the body; false when it lies outside it.
    bool BlockBytes(const CSWFActionSegment* segment, NewBlock& block) const;
    bool SegmentBlocks(const std::vector<CSWFActionSegment*>& segments, std::vector<NewBlock>& blocks) const;
    static std::vector<CSWFActionSegment*> InfoSegments(const std::vector<ASSEG_COMPILE_INFO>& infos);
};

class DoActionTagModifier : public ActionTagModifier {
public:
    void Modify() override;
    void ReplaceCompiledByteCode(std::vector<ASSEG_COMPILE_INFO>& infos) override;
};

// The body is the sprite id followed by one block.
class DoInitActionTagModifier : public ActionTagModifier {
public:
    void Modify() override;
    void ReplaceCompiledByteCode(std::vector<ASSEG_COMPILE_INFO>& infos) override;
};

class DefineButtonTagModifier : public ActionTagModifier {
public:
    void Modify() override;
    void ReplaceCompiledByteCode(std::vector<ASSEG_COMPILE_INFO>& infos) override;

    CSWFActionSegment* m_asSeg = nullptr;  // not owned; may be null
};

class DefineButton2TagModifier : public ActionTagModifier {
public:
    void Modify() override;
    void ReplaceCompiledByteCode(std::vector<ASSEG_COMPILE_INFO>& infos) override;
    // The condition action lists, found as the reader finds them.
    std::vector<ActionSlot> ProcessDefineButton2();
    // Skips one button record after its flags byte.
    void JumpButtonRecord(const char* unused, uint8_t flags, bool colourTransform);

    std::vector<CSWFActionSegment*> m_asSegList;  // not owned, ascending offsets
};

class PlaceObjectTagModifier : public ActionTagModifier {
public:
    void Modify() override;
    void ReplaceCompiledByteCode(std::vector<ASSEG_COMPILE_INFO>& infos) override;
    // The clip action lists of a PlaceObject2 (2) or PlaceObject3 (3) body,
    // with the header laid out as the reader lays it out.
    std::vector<ActionSlot> ProcessPlaceObject(int placeVersion);

    std::vector<CSWFActionSegment*> m_asSegList;  // not owned
    uint32_t m_swfVersion = 6;  // above 5 the event flags are 32 bits wide
};

// Orders blocks by their offset in the record.
bool asSegListComp(const CSWFActionSegment* a, const CSWFActionSegment* b);

// The modifier for an owner record's code, given its blocks (DefineButton
// takes the first) and the movie's version; null for a record that carries
// no action blocks. `folder` names the record kind in debug dump paths.
std::unique_ptr<ActionTagModifier> CreateActionTagModifier(const CSWFTag* owner,
                                                           const std::vector<CSWFActionSegment*>& blocks,
                                                           uint32_t swfVersion, const char** folder = nullptr);
