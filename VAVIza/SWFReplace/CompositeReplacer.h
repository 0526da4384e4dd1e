// Turns the queued replacement requests of a movie into prepared records and
// has the rewriter write the new movie.
#pragma once

#include <vector>

#include "VAVIza/SWFReplace/ReplaceTypes.h"

class CSWFParse;

class CompositeReplacer {
public:
    enum Result : int {
        kWritten = 0,
        kSoundFailed = 1,
        kImageFailed = 2,
        kShapeFailed = 3,
        kNotRewritten = 4,  // the movie could not be read again or written
        kTextFailed = 5,    // a text request could not be applied
    };

    // Nothing is written unless the result is kWritten; the composite font
    // list is empty afterwards whatever the result.
    int ReplaceCompositeList(CSWFParse* movie, const std::vector<CompositeRep>& requests,
                             const char* output);

    bool GetImageRepTag(CSWFParse* movie, const CompositeRep& request, std::vector<REP_TAG>& out);
    bool GetSoundRepTag(CSWFParse* movie, const CompositeRep& request, std::vector<REP_TAG>& out);
    bool GetShapeRepTag(CSWFParse* movie, const CompositeRep& request, std::vector<REP_TAG>& out);
    // False when the text's settings do not fit its record or the record
    // could not be rebuilt.
    bool GetTextRepTag(CSWFParse* movie, const CompositeRep& request, std::vector<REP_TAG>& out);

    // The text g_CTX points at, whatever is asked; null without a context.
    static char* StringReplaceFunCallBack(void** context, int index, char* text);
    static int StringContainedRepFuncCallBack(void** context, char* text, char** newText);
    // A one-frame preview movie of an image or shape request's file.
    static bool SaveReplacedSimpleMovie(const CompositeRep& request, const char* output);

    // Index of the request that stopped the last run, -1 when none did.
    int FailedRequest() const { return m_failed; }

private:
    int m_failed = -1;
};
