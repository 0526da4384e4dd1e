// Script texts of a movie's timelines as the code view and the exports show
// them: "// Action script..." first, then each block's code, with a header
// line before each frame's own actions. Colouring follows the calling
// thread's HTML switch; the page frame is the caller's.
#pragma once

#include <atomic>
#include <string>

class AS3Class;
class CSWFActionSegment;
class CSWFFrame;
class CSWFSpriteTag;

// The main window's code-view mode: 0 source, 1 P-code, 2 raw data.
extern std::atomic<int> g_actionscript_type;

struct ScriptCodeStyle {
    int form = 0;  // 0 source, 1 P-code, 2 raw data
    bool comments = false;
    int braces = 0;
    int indent = 4;
};

// One block's code in the style's form.
std::string SegmentCodeText(CSWFActionSegment* segment, const ScriptCodeStyle& style);
// The opening header and one block.
std::string SegmentScriptText(CSWFActionSegment* segment, const ScriptCodeStyle& style);
// A frame: the blocks of its timeline shown with it (clip events placed
// there, init actions with the first frame), its header, its own blocks.
std::string FrameScriptText(CSWFFrame* frame, const ScriptCodeStyle& style);
// A timeline: its own blocks, then each frame with actions after its header.
std::string TimelineScriptText(CSWFSpriteTag* sprite, const ScriptCodeStyle& style);
// An ActionScript 3 class printed whole.
std::string ClassScriptText(AS3Class* cls, const ScriptCodeStyle& style);
