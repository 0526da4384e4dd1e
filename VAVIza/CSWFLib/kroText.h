// A text of the movie model: the part its layout engine reaches, the region in
// which the lines are laid out, the lines, and the bounds (kroObj::m_bounds).
// The edit container is embedded and has the text as its owner.
#pragma once

#include <memory>
#include <vector>

#include "VAVIza/CSWFLib/kroObj.h"
#include "VAVIza/CSWFLib/kroParagraph.h"
#include "VAVIza/CSWFLib/kroTextEdit.h"

class kroText : public kroObj {
public:
    kroText();
    ~kroText() override;

    // Deletes the lines.
    void Clear();

    tagRECT m_rcRegion;
    std::vector<std::unique_ptr<CParagraph>> m_lines;  // display order, owned
    CTextEditBase m_edit;
};
