// The rows of the information panel's four tables (Tag Info, Instance, Label,
// Movie Info) as plain text, shared by the panel's widgets and `vexorin panel`.
// Column titles are the English label texts; cells hold the movie's own texts
// unchanged (the caller escapes or shows them as plain text).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct TREENAMES;
struct tagMovieInformation;
class CSWFParse;

struct InfoTable {
    std::vector<std::string> columns;
    std::vector<std::vector<std::string>> rows;  // one cell per column
};

// The text of "Main Infomation : NAME" (NAME as "Tag Id", "Use Images", ...).
std::string InfoLabel(const char* name);
// The text shown for anything a video file does not tell.
std::string FlvUnknownText();

// The node type of the node's first child; `previous` when it has none.
int FirstChildType(const TREENAMES* node, int previous);

// Tag Info columns for a node of `nodeType` whose first child has `childType`.
std::vector<std::string> TagInfoColumns(int nodeType, int childType);
// Tag Info of `node` (columns and rows); `childType` as FirstChildType says.
InfoTable TagInfoTable(const CSWFParse& movie, const TREENAMES* node, int childType);

// The record's body: offset after its 2- or 6-byte header, and length.
struct RecordBody {
    unsigned long offset = 0;
    unsigned long length = 0;
};
RecordBody TagRecordBody(const CSWFParse& movie, unsigned long recordOffset, unsigned long recordLength);

// Named instances: Name, Sprite, Location ("Main Movie, Frame 5").
InfoTable InstanceTable(const CSWFParse& movie);
// Frame labels: Frame Name, Location, Frame Number ("frame 5").
InfoTable LabelTable(const CSWFParse& movie);

// "1,234,567Bytes".
std::string GroupedSize(uint64_t bytes);
// Whether the name ends in ".flv" or ".f4v", ignoring case.
bool IsFlvName(const std::string& name);
// The seven values of a movie: size, version, kind, "W*H(px)", rate, frame
// count, background colour.
std::vector<std::string> SwfMovieInfoValues(const tagMovieInformation& info, bool flex);
// The values of a video file (FLV or F4V by its name): size and type, then the
// six codec values when the header was read (eight values in all).
std::vector<std::string> FlvMovieInfoValues(const std::string& path);
// Movie Info: Information, Value rows pairing the labels with the values.
InfoTable MovieInfoTable(const std::vector<std::string>& values, bool flv);

// Names of the video codecs, sound formats and sound rates of FLV headers;
// FlvUnknownText beyond a table's end.
std::string FlvVideoCodecName(int codec);
std::string FlvSoundFormatName(int format);
std::string FlvSoundRateName(int rate);
