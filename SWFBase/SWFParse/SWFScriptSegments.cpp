#include "SWFBase/SWFParse/SWFScriptSegments.h"

#include "SWFBase/ASDecompile/AS3abcCodeSegment.h"
#include "SWFBase/ASDecompile/SWFActionSegment.h"

CSWFActionSegment* NewActionSegment(unsigned char* data, unsigned long length,
                                    unsigned long version, unsigned char kind,
                                    unsigned long flags, CSWFTag* owner, unsigned long offset,
                                    unsigned char extra)
{
    return new CSWFActionSegment(data, length, version, kind, flags, owner, offset, extra, 1);
}

void SetActionSegmentSprite(CSWFActionSegment* segment, unsigned short character,
                            unsigned short frame)
{
    // A null segment is ignored.
    if (segment)
        segment->SetSpriteSeg(character, frame);
}

void DeleteActionSegment(CSWFActionSegment* segment)
{
    delete segment;
}

AS3abcCodeSegment* NewABCSegment(const unsigned char* data, unsigned long offset,
                                 unsigned long size, unsigned char code, CSWFTag* tag)
{
    // Read when a caller asks for the block's contents (ParseStructure):
    // loading alone never needs them.
    return new AS3abcCodeSegment(data, offset, size, code, tag);
}

void DeleteABCSegment(AS3abcCodeSegment* segment)
{
    delete segment;
}
