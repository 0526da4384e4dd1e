// Image files (JPEG, PNG, BMP) made into the bodies of bitmap records that
// take the place of bitmaps of a movie.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "VAVIza/SWFReplace/ReplaceTypes.h"

class CSWFParse;
class FDT;
class kroImage;

namespace ImageReplacer {

// Fills `rep.data` (id placeholder first) and `rep.code` (21, 35 or 36).
bool GetRepImageTag(REP_TAG& rep, const std::string& path);
// The bitmap writer object of the image and its tag code; -1 when unusable.
int CreateImage(const kroImage& image, std::unique_ptr<FDT>& out);
// 32-bit images premultiplied, 8-bit ones with their 256-entry palette.
std::unique_ptr<FDT> CreateBitsLossless2(const kroImage& image);
// Codes of the records an image may replace.
bool IsImageCode(unsigned short code);

// Rewrite `movie` to `output` with one image: 0 done, -1 bad arguments or an
// unusable image, -2 not an image record.
int ReplaceImageTag(CSWFParse* movie, CSWFTag* tag, const char* path, const char* output);
// 0 when two or more pairs could be used and the movie was rewritten, else -1.
int ReplaceImageTagMap(CSWFParse* movie, const std::map<CSWFTag*, std::string>& files, const char* output);
// A one-frame movie that shows the image.
bool SaveImageToSimpleMovie(const std::string& path, const std::string& output);

}  // namespace ImageReplacer
