// String replacement in an ActionScript 3 block: the named entries of its
// string table are exchanged and every other byte is copied as it was.
#pragma once

#include <cstdint>
#include <vector>

#include "VAVIza/SWFReplace/SWFBufferModifier.h"

class ABCSegmentModifier : public CSWFBufferModifier {
public:
    ABCSegmentModifier() = default;
    ~ABCSegmentModifier() override;

    // Rewrites the held block (a DoABC record body) with each replacement's
    // new string at its index; the index alone decides, index 0 is never
    // replaced. The modified flag is set when one was applied; a block whose
    // pools cannot be read gives no output.
    void Modify(std::vector<Replacement>& replacements) override;
    using CSWFBufferModifier::Modify;

    uint32_t m_tagCode = 82;  // 82 bodies start with a flags word and a name
};

// Orders replacements by their index.
bool repListComp(const Replacement& a, const Replacement& b);
