// String replacement inside compiled scripts, without recompiling them.
//
// ASSegmentModifier rebuilds one ActionScript 1/2 action block action by
// action, offering every string operand to the process-wide replace function;
// since strings may change length, every branch offset, function size, With
// size and Try size is recomputed for the new layout.
#pragma once

#include <cstdint>
#include <string>

#include "VAVIza/SWFReplace/SWFBufferModifier.h"

class ASSegmentModifier : public CSWFBufferModifier {
public:
    ASSegmentModifier() = default;
    ~ASSegmentModifier() override;

    // Rewrites the held block into the output. The modified flag is set when a
    // string was replaced. A block that cannot be rebuilt soundly (an action
    // running past the block, a branch into the middle of an action across a
    // changed length, an offset or size that no longer fits its field) comes
    // back as it was, with the flag clear.
    void Modify() override;
    using CSWFBufferModifier::Modify;

    // The rewritten block; the input again when nothing was replaced.
    const std::vector<uint8_t>& Output() const { return m_out; }

    // The text without its enclosing double quotes (three characters or more).
    static std::string StrRemoveQuotation(const std::string& text);
    // Whether the action at the read position fits in the rest of the block.
    bool CheckActionLength() const;
    // Replacements this thread's modifiers refused since the count was last
    // cleared: an action or a block that would no longer fit its fields.
    static size_t& RefusedReplacements();

private:
    uint32_t m_actionLength = 0;
};
