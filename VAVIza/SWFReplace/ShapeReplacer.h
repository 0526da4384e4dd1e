// Shapes taken from krs files in the place of shapes of a movie: the new shape
// is centred on the old one, and the bitmaps it fills with are added to the
// movie under fresh ids.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "VAVIza/SWFReplace/ReplaceTypes.h"

class CSWFParse;
class kroShapeParser;

namespace ShapeReplacer {

// Codes of the records a krs file may bring as bitmaps.
bool IsKrsBitmapCode(unsigned short code);
bool IsShapeCode(unsigned short code);

// False unless the file name ends in "krs" (any case) and the file could be
// used; the bitmap ids taken stay registered in the movie.
bool GetRepShapeTag(CSWFParse* movie, const CompositeRep& request, std::vector<REP_TAG>& out);
// One prepared record per record of the file: new bitmap records (tag null)
// and the shape in the place of the request's record. False, with nothing
// appended, when the file cannot be read, a record does not parse or the ids
// would pass 65534.
bool GetKRSRepShapeTag(CSWFParse* movie, const CompositeRep& request, std::vector<REP_TAG>& out);
// The new shape record (header included), moved so that its centre lands on
// the old record's centre; bitmap fills resolve through `parser`.
bool GetOneShapeRepData(CSWFParse* movie, REP_TAG& rep, const uint8_t* record, uint32_t length,
                        kroShapeParser& parser);
// The movie rewritten to `output` with that one record: 1 when written.
int ReplaceShapeWithShapeTag(CSWFParse* movie, REP_TAG& rep, const char* output);
// A one-frame movie showing the shape of a krs file.
bool SaveShapeToSimpleMovie(const std::string& path, const std::string& output);
bool SaveKRSToSimpleMovie(const std::string& path, const std::string& output);

}  // namespace ShapeReplacer
