// Video tags: the reader's handlers and the export of a video stream as FLV.
#include "SWFBase/SWFParse/SWFBitmapTagSupport.h"
#include "SWFBase/SWFParse/SWFParse.h"
#include "SWFBase/SWFParse/SWFTag.h"
#include "SWFBase/SWFParse/SWFVideo.h"
#include "SWFBase/SWFSDK/SWFTagCodes.h"

#include <algorithm>
#include <memory>

using swfmedia::Cursor;

// Reads the ID, frame count, width, height, flags and codec in that order. The node goes under the
// current sprite, or becomes m_pVideoStream when outside a sprite, and is always added to the root
// as well.
void CSWFParse::ParseVideoStreamHead(char*)
{
    Cursor body = swfmedia::CurrentBody(*this);
    const uint16_t id = body.U16();
    auto* node = new CSWFTag(id, kTagDefineVideoStream, 0, m_nTagOffset, m_nTagSize);
    if (m_pCurSprite) {
        m_pCurSprite->AddUsedID(id);
        node->AddUserID(m_pCurSprite->m_tagPair.id);
        m_pCurSprite->AddTag(node);
    } else {
        m_pVideoStream = node;
    }
    m_pRootTag->AddTag(node);
    const uint16_t frames = body.U16();
    node->AddProperty<unsigned short>("Frame Count", frames);
    const uint16_t width = body.U16();
    const uint16_t height = body.U16();
    // Pixels are scaled to twips (20 per pixel), so a width of 320 gives 6400.
    node->m_tagPair.rect = SRECT{0, int32_t(width) * 20, 0, int32_t(height) * 20};
    const uint8_t flags = body.U8();
    const uint8_t codec = body.U8();
    // Only raises m_nMinVersion: codec 3 needs at least 7, and codecs 4 and up need at least 8.
    if (codec == 3)
        m_nMinVersion = std::max<uint8_t>(m_nMinVersion, 7);
    else if (codec >= 4)
        m_nMinVersion = std::max<uint8_t>(m_nMinVersion, 8);
    node->AddProperty<std::string>("Codec", swfvideo::CodecName(codec));
    node->AddProperty<std::string>("Smoothing", swfvideo::SmoothingName(flags));
    node->AddProperty<std::string>("Deblocking", swfvideo::DeblockingName(flags));
}

void CSWFParse::ParseVideoStreamBlock(char*)
{
    Cursor body = swfmedia::CurrentBody(*this);
    const uint16_t stream = body.U16();
    const uint16_t frame = body.U16();
    auto* node = new CSWFTag(stream, kTagVideoFrame, frame, m_nTagOffset, m_nTagSize);
    // A frame whose stream head is not found is still added to the root.
    if (CSWFTag* head = m_pRootTag->FindStreamVideoTag(stream))
        head->AddTag(node);
    m_pRootTag->AddTag(node);
}

bool CSWFParse::ExportVideoData(unsigned char** out, unsigned long* size, CSWFTag* tag)
{
    if (!out || !size || !tag)
        return false;
    *out = nullptr;
    *size = 0;
    // A DefineVideo tag succeeds with empty output, as does a stream with a zero frame count. Null
    // arguments and other tag types fail.
    if (tag->m_tagPair.type == kTagDefineVideo)
        return true;
    if (tag->m_tagPair.type != kTagDefineVideoStream)
        return false;
    Cursor body = swfmedia::TagBody(*this, tag);
    // Skips the ID, then later the flags, to reach the fields the FLV needs.
    body.U16();
    const uint16_t count = body.U16();
    const uint16_t width = body.U16();
    const uint16_t height = body.U16();
    body.U8();
    const uint8_t codec = body.U8();
    if (count == 0)
        return true;
    std::vector<swfvideo::Frame> frames;
    // Takes the child VideoFrame tags in order, up to the frame count given in the header.
    for (CSWFTag* c : tag->m_childList) {
        if (frames.size() >= count)
            break;
        if (c->m_tagPair.type != kTagVideoFrame)
            continue;
        Cursor frame = swfmedia::TagBody(*this, c);
        // A body without its stream ID and frame number holds no frame.
        if (!frame.Skip(4))
            continue;
        frames.push_back({frame.Here(), frame.Left()});
    }
    // A zero or non-finite m_fFrameRate is replaced inside BuildFlv.
    swfmedia::HandBack(swfvideo::BuildFlv(codec, width, height, m_fFrameRate, frames), out, size);
    return true;
}

bool CSWFParse::ExportVideo(char const* dir, CSWFTag* tag)
{
    if (!tag || tag->m_tagPair.type != kTagDefineVideoStream)
        return false;
    // The file name comes from the tag's name with an flv extension, and ExportFile writes the
    // bytes that ExportVideoData produces.
    const std::string file = swfmedia::ExportPath(dir, tag->GetName(true, true), "flv");
    return swfmedia::ExportFile(file, [&](unsigned char** out, unsigned long* size) {
        return ExportVideoData(out, size, tag);
    });
}
