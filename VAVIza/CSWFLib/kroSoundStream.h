// Sound placements in the object stream. The sound itself is not a library
// object yet, so a placement's sound reference is written as id 0 and reads
// back as no sound.
#pragma once

class kroSoundEnvelope;
class kroSoundInfo;
class kroSoundInstance;
class oBinStream;
class iBinStream;

// u8 flags, u32 in point, u32 out point, u16 loops, u8 effect, u8 point
// count, points (u32 position, u16 left, u16 right).
void kroWriteSoundInfo(oBinStream& s, const kroSoundInfo& info);
// Layout by document version (the effect byte came after 1.61).
bool kroReadSoundInfo(iBinStream& s, kroSoundInfo& info);
// int type; u16 sound id when there is a type; the info; bool loops flag; int loops.
void kroWriteSoundInstance(oBinStream& s, const kroSoundInstance& inst);
bool kroReadSoundInstance(iBinStream& s, kroSoundInstance& inst);
