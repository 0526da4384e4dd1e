// The reader's link to the two decompilers' script segments: creation and
// deletion in one place, so the tag tree needs only forward declarations.
#pragma once

class CSWFActionSegment;
class AS3abcCodeSegment;
class CSWFTag;

// New ActionScript 1/2 segment over bytes of the movie buffer (not copied).
CSWFActionSegment* NewActionSegment(unsigned char* data, unsigned long length,
                                    unsigned long version, unsigned char kind,
                                    unsigned long flags, CSWFTag* owner, unsigned long offset,
                                    unsigned char extra);
void SetActionSegmentSprite(CSWFActionSegment* segment, unsigned short character,
                            unsigned short frame);
void DeleteActionSegment(CSWFActionSegment* segment);

// New ActionScript 3 block (copies `size` bytes from data + offset), not yet
// read: callers call ParseStructure before they look inside.
AS3abcCodeSegment* NewABCSegment(const unsigned char* data, unsigned long offset,
                                 unsigned long size, unsigned char code, CSWFTag* tag);
void DeleteABCSegment(AS3abcCodeSegment* segment);
