/*
 * Builds the script text that the code view and the exports show for one block, one frame, one
 * timeline or one ActionScript 3 class. SegmentCodeText is the common step: it picks source,
 * P-code or raw text by the style's form, copies it out and empties the segment's own output
 * buffer. The frame and timeline forms put a coloured "// Action script..." line first, then add
 * each block on a new "\r\n" line, with a coloured frame header before a frame's own blocks.
 * Classes skip these headers and are printed whole by the class's Dump.
 */
#include "Vexorin/ScriptText.h"

#include <sstream>

#include "SWFBase/ASDecompile/AS3Class.h"
#include "SWFBase/ASDecompile/HTMLTag.h"
#include "SWFBase/ASDecompile/SWFActionSegment.h"
#include "SWFBase/SWFParse/SWFTag.h"
#include "Vexorin/CocoaSWFParser.h"

// Starts at 0, the source form.
std::atomic<int> g_actionscript_type{0};

namespace {

std::string Heading()
{
    return CHTMLTag::Instance()->AddColorTag("// Action script...\r\n", 1);
}

std::string FrameHeading(unsigned long index)
{
    return CHTMLTag::Instance()->AddColorTag(
        "\r\n// [Action in Frame " + std::to_string(index + 1) + "]", 1);
}

std::string Block(CSWFActionSegment* segment, const ScriptCodeStyle& style)
{
    return "\r\n" + SegmentCodeText(segment, style);
}

}  // namespace

std::string SegmentCodeText(CSWFActionSegment* segment, const ScriptCodeStyle& style)
{
    if (!segment)
        return {};
    const char* text = nullptr;
    if (style.form == 2)
        text = segment->GetRawData();
    else if (style.form == 1)
        text = segment->GetPCode();
    else
        text = segment->GetCodeString(style.comments, style.braces, style.indent);
    // A null text from the segment gives an empty block rather than a crash.
    std::string copy = text ? text : "";
    // The caller keeps the text; a listing of many blocks holds one block's
    // text at a time, not a copy in every segment it has shown.
    std::string().swap(segment->m_output);
    return copy;
}

std::string SegmentScriptText(CSWFActionSegment* segment, const ScriptCodeStyle& style)
{
    return Heading() + Block(segment, style);
}

std::string FrameScriptText(CSWFFrame* frame, const ScriptCodeStyle& style)
{
    if (!frame)
        return {};
    std::string text = Heading();
    // Timeline blocks are looked at only when the frame's owner is a sprite tag; ShownWithFrame
    // decides which of them belong beside this frame.
    if (auto* owner = dynamic_cast<CSWFSpriteTag*>(frame->m_pOwner)) {
        for (CSWFActionSegment* seg : owner->m_actionList)
            if (ShownWithFrame(seg, frame))
                text += Block(seg, style);
    }
    if (frame->m_bHasAction)
        text += FrameHeading(frame->m_nFrameIndex);
    for (CSWFActionSegment* seg : frame->m_actions)
        text += Block(seg, style);
    return text;
}

std::string TimelineScriptText(CSWFSpriteTag* sprite, const ScriptCodeStyle& style)
{
    if (!sprite)
        return {};
    std::string text = Heading();
    for (CSWFActionSegment* seg : sprite->m_actionList)
        text += Block(seg, style);
    for (CSWFFrame* frame : sprite->m_frameList) {
        if (!frame || !frame->m_bHasAction)
            continue;
        text += FrameHeading(frame->m_nFrameIndex);
        for (CSWFActionSegment* seg : frame->m_actions)
            text += Block(seg, style);
    }
    return text;
}

std::string ClassScriptText(AS3Class* cls, const ScriptCodeStyle& style)
{
    if (!cls)
        return {};
    std::ostringstream out;
    // The style's form maps to the Dump mode by adding one: form 0 (source) gives 1, form 1
    // (P-code) gives 2, form 2 (raw) gives 3.
    const uint8_t mode = style.form == 1 ? 2 : style.form == 2 ? 3 : 1;
    cls->Dump(out, 1, mode, style.comments, style.braces, style.indent);
    return out.str();
}
