// Sound files made into MP3 DefineSound bodies that take the place of event
// sounds of a movie.
#pragma once

#include <map>
#include <string>

#include "VAVIza/SWFReplace/ReplaceTypes.h"

class CSWFParse;

namespace SoundReplacer {

// Fills `rep.data` (id placeholder first) and `rep.code` (14).
bool GetRepEventSoundTag(REP_TAG& rep, const std::string& path);
// 0 done, -1 bad arguments or an unusable sound, -2 not a DefineSound.
int ReplaceEventSoundTag(CSWFParse* movie, CSWFTag* tag, const char* path, const char* output);
// 0 when two or more pairs could be used and the movie was rewritten, else -1.
int ReplaceEventSoundTagMap(CSWFParse* movie, const std::map<CSWFTag*, std::string>& files, const char* output);

}  // namespace SoundReplacer
