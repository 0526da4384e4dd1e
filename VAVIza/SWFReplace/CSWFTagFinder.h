// The records, script blocks and string tables of a parsed movie that can
// carry strings, and the classes the movie binds to symbols. The finder never
// changes the movie; its results go into containers the caller owns.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "VAVIza/SWFReplace/ReplaceTypes.h"

class AS3abcCodeSegment;
class CSWFActionSegment;
class CSWFParse;
class CSWFTag;

// Owner record -> the action blocks whose bytes lie in it.
using ASSegIndex = std::map<CSWFTag*, std::vector<CSWFActionSegment*>>;

struct AS3AbcCondCompare {
    bool operator()(const AS3abcCodeSegment* a, const AS3abcCodeSegment* b) const { return a < b; }
};
using AbcReplacements = std::map<AS3abcCodeSegment*, std::vector<Replacement>, AS3AbcCondCompare>;

class CSWFTagFinder {
public:
    explicit CSWFTagFinder(std::string tempPath = std::string());
    ~CSWFTagFinder();

    // Appends the main movie's DefineText, DefineText2 and DefineEditText records.
    void FindAllTextTag(CSWFParse* movie, std::vector<CSWFTag*>& out) const;
    // The record's body (after the id when `skipId`); false when the record
    // does not lie in the movie or is shorter than what is left out.
    static bool GetTagData(CSWFParse* movie, CSWFTag* tag, std::vector<uint8_t>& out, bool skipId);
    // Appends the pieces before each '.'; answers how many.
    static int SplitPackage(const std::string& name, std::vector<std::string>& out);
    // The document class (bound to id 0) and the other symbol classes; the
    // symbol count of the last SymbolClass record, 0 without one.
    int GetBuildClasses(CSWFParse* movie, std::string& mainClass, std::vector<std::string>& classes) const;
    // Every ActionScript 1/2 block under its owner record (appended).
    void IndexAllASSegByPTag(CSWFParse* movie, ASSegIndex& index) const;
    // Offers every non-empty string of every ActionScript 3 string table to
    // `func`; its answers become replacements. Answers how many.
    int FindInAbcodeSegCP(CSWFParse* movie, StringReplaceFunc func, AbcReplacements& out) const;

    // Recompilation (work folder: the temp path + the movie's bare name).
    // Every ActionScript 1/2 block whose source `func` edits is written as
    // "sprite_N.as" and compiled by the configured compiler into
    // "sprite_N.bytecode"; `out` gets one entry per edited block, also when
    // writing or compiling it failed.
    void FindExportRepAS12Tag(CSWFParse* movie, const ASSegIndex& index, ContainedReplaceFunc func,
                              std::vector<ASSEG_COMPILE_INFO>& out) const;
    // Every class of the movie's ActionScript 3 blocks written as source (as
    // `func` edits it), then the document class compiled into `compiledMovie`;
    // `replaced` becomes the DoABC record that holds the document class. 0
    // when the movie binds no symbol class, -1 when no class could be written,
    // else the compiler's exit status (-1 when it did not run).
    int FindExportRepAS3Tag(CSWFParse* movie, ContainedReplaceFunc func, std::string& compiledMovie,
                            CSWFTag*& replaced) const;

    // Bounded readers over a byte run: past its end they answer 0 (or "")
    // and leave the position at the end.
    static uint8_t GetByte(const uint8_t* data, size_t length, size_t& pos);
    static uint16_t GetWord(const uint8_t* data, size_t length, size_t& pos);
    static std::string GetString(const uint8_t* data, size_t length, size_t& pos);

    const std::string& TempPath() const { return m_tempPath; }

private:
    std::string m_tempPath;
};

// The bare name of a path: between the last '/' or '\' and the last '.'; the
// whole path when it has no separator or no '.'.
std::string GetFileName(const std::string& path);
