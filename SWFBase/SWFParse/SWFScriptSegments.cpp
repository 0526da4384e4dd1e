#include "SWFBase/SWFParse/SWFScriptSegments.h"

#if __has_include("SWFBase/ASDecompile/SWFActionSegment.h") && __has_include("SWFBase/ASDecompile/SWFActionSegment.cpp")
#include "SWFBase/ASDecompile/SWFActionSegment.h"
#define VEX_HAVE_AS1 1
#endif
#include "SWFBase/ASDecompile/AS3abcCodeSegment.h"

CSWFActionSegment* NewActionSegment(unsigned char* data, unsigned long length,
                                    unsigned long version, unsigned char kind,
                                    unsigned long flags, CSWFTag* owner, unsigned long offset,
                                    unsigned char extra)
{
#ifdef VEX_HAVE_AS1
    return new CSWFActionSegment(data, length, version, kind, flags, owner, offset, extra, 1);
#else
    return nullptr;
#endif
}

void SetActionSegmentSprite(CSWFActionSegment* segment, unsigned short character,
                            unsigned short frame)
{
#ifdef VEX_HAVE_AS1
    if (segment)
        segment->SetSpriteSeg(character, frame);
#endif
}

void DeleteActionSegment(CSWFActionSegment* segment)
{
#ifdef VEX_HAVE_AS1
    delete segment;
#endif
}

AS3abcCodeSegment* NewABCSegment(const unsigned char* data, unsigned long offset,
                                 unsigned long size, unsigned char code, CSWFTag* tag)
{
    auto* seg = new AS3abcCodeSegment(data, offset, size, code, tag);
    seg->ParseStructure(false);
    return seg;
}

void DeleteABCSegment(AS3abcCodeSegment* segment)
{
    delete segment;
}
