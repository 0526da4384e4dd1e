// The movie rewriter: reads a movie file again and writes it anew,
// uncompressed, with records exchanged for prepared replacements matched by
// their file offset, inside sprites too.
#pragma once

#include <cstdint>
#include <list>
#include <map>
#include <string>
#include <memory>
#include <set>
#include <vector>

#include "SWFBase/SWFParse/SWFParse.h"
#include "SWFBase/SWFSDK/FObj.h"
#include "VAVIza/SWFReplace/ReplaceTypes.h"
#include "VAVIza/SWFReplace/SWFRecordSpan.h"

class FDTDefineBlockTag;

class CSWFModifier : public CSWFBaseParse {
public:
    CSWFModifier();
    ~CSWFModifier() override;

    // Rewrites `source` to `output` with the replacements (emptied when the
    // rewriter goes). False when the source cannot be read or the output
    // cannot be written; a failed rewrite leaves no output file.
    bool ModifyMovie(const char* source, const char* output, std::vector<REP_TAG>* reps);

    bool ParseTags(bool inSprite, unsigned long level, unsigned long end) override;

    static bool HasTagId(unsigned short code);
    // The first replacement whose record starts at this offset.
    REP_TAG* GetReplaceTag(uint32_t offset) const;
    // For a code that carries an id: the id, then the bytes after the first
    // two; else the bytes as they are. The bytes stay the caller's.
    static FDTDefineBlockTag* CreateBlockTag(unsigned short code, const uint8_t* bytes, uint32_t length,
                                             unsigned short id);
    // The record as stored in the movie.
    FObj* DumpOriginalTag(const SWFRecordSpan& record);
    // A new record: its code and its bytes (id included); null when unusable.
    static FObj* DumpOriginalTag(REP_TAG& rep);
    // The replacement of a record; it keeps the record's id. Null when the
    // body cannot carry the id.
    FObj* DumpModifiedTag(const SWFRecordSpan& record, REP_TAG& rep);
    bool CreateNewMovie(const char* path, const SRECT& frame, float rate, unsigned char version, bool compress);
    void AddCompositeReplaceFontInList();
    void AddDefaultFont();

private:
    class SpriteWriter;

    bool ParseDefineSprite(unsigned long level, const SWFRecordSpan& record);
    void Emit(FObj* obj);
    void EmitNewRecords();
    // The frame rectangle as stored, without ordering its corners.
    SRECT StoredFrameRect();

    std::vector<REP_TAG>* m_reps = nullptr;
    FObjCollection m_output;
    SpriteWriter* m_curSprite = nullptr;  // owned by its parent once done
    bool m_newRecordsPending = false;
    bool m_defaultFontAdded = false;
    bool m_compositeFontsAdded = false;
    // Texts replaced in this rewrite: their CSMTextSettings are dropped.
    std::set<unsigned short> m_replacedTextIds;
};

// The body of the one record the object writes, read back by the header form
// it was written with.
bool WrittenRecordBody(FObj& obj, std::vector<uint8_t>& body);

// The direct entry points of the file replacers: `movie` rewritten to `output`
// with records rebuilt from files by `build`. One record: 0 done, -1 bad
// arguments or an unusable file, -2 a record `accepts` refuses. A map: 0 when
// two or more pairs could be used and the movie was rewritten, else -1.
using RecordFromFile = bool (*)(REP_TAG& rep, const std::string& path);
int RewriteFromFile(CSWFParse* movie, CSWFTag* tag, const char* path, const char* output,
                    bool (*accepts)(unsigned short), RecordFromFile build);
int RewriteFromFiles(CSWFParse* movie, const std::map<CSWFTag*, std::string>& files, const char* output,
                     bool (*accepts)(unsigned short), RecordFromFile build);
