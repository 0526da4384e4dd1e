/*
 * Lists or replaces whole script strings through callbacks that the tag finder and tag replacer
 * call for script strings. For the length of a pass, a ScopedRun points the process-wide g_CTX at
 * a slot holding the list or the map. Each callback reads its container back through that slot.
 * When the pass ends, g_CTX and the string-replace function get back their earlier values.
 * Replacing first gathers replacement records, then writes the movie anew from its path.
 */
#include "VAVIza/SWFReplace/URLReplacer.h"

#include <cstring>

#include "SWFBase/SWFParse/SWFParse.h"
#include "VAVIza/CSWFLib/kroDataKeeper.h"
#include "VAVIza/SWFReplace/ASSegmentModifier.h"
#include "VAVIza/SWFReplace/CSWFTagFinder.h"
#include "VAVIza/SWFReplace/CSWFTagReplacer.h"
#include "VAVIza/SWFReplace/SWFBufferModifier.h"
#include "VAVIza/SWFReplace/SWFModifier.h"

namespace {

// One run's context behind g_CTX; the process-wide function and context are
// given back when the run ends, so that no later run meets this one's.
class ScopedRun {
public:
    // g_CTX gets the address of m_context, so callbacks receive a void** whose target is the
    // container pointer. The pass must end before this object is destroyed.
    explicit ScopedRun(void* context)
        : m_context(context), m_savedContext(g_CTX), m_savedFunc(CSWFBufferModifier::m_stringRepFunc)
    {
        g_CTX = &m_context;
    }
    ~ScopedRun()
    {
        g_CTX = m_savedContext;
        CSWFBufferModifier::m_stringRepFunc = m_savedFunc;
    }
    ScopedRun(const ScopedRun&) = delete;
    ScopedRun& operator=(const ScopedRun&) = delete;

private:
    void* m_context;
    void** m_savedContext;
    StringReplaceFunc m_savedFunc;
};

}  // namespace

char* URLReplacer::CheckURLCallBack(void** context, int, char* text)
{
    if (!context || !*context || !text)
        return nullptr;
    if (std::strncmp(text, "http://", 7) == 0 || std::strncmp(text, "https://", 8) == 0)
        static_cast<std::vector<std::string>*>(*context)->emplace_back(text);
    return nullptr;
}

char* URLReplacer::ReplaceURLCallBack(void** context, int, char* text)
{
    if (!context || !*context || !text)
        return nullptr;
    auto* map = static_cast<std::map<std::string, std::string>*>(*context);
    auto it = map->find(text);
    // The pointer returned points into the map's own value string, so the map must not change
    // while the replacement is used. Strings with no matching key get nullptr.
    return it == map->end() ? nullptr : it->second.data();
}

void URLReplacer::GetURLList(CSWFParse* movie, std::vector<std::string>& list)
{
    list.clear();
    if (!movie)
        return;
    kroConversionGuard lock;
    ScopedRun run(&list);
    // Script types other than 1 and 2 leave the list empty. The scratch containers take results
    // that are not read, since the callback does the collecting.
    if (movie->m_nScriptType == 2) {
        AbcReplacements scratch;
        CSWFTagFinder().FindInAbcodeSegCP(movie, CheckURLCallBack, scratch);
    } else if (movie->m_nScriptType == 1) {
        CSWFTagReplacer replacer(movie);
        replacer.SetStringReplaceFun(CheckURLCallBack, nullptr);
        std::vector<REP_TAG> scratch;
        replacer.GetAS12RepTag(scratch, true);
    }
}

URLReplacer::Result URLReplacer::ReplaceURLMap(CSWFParse* movie, std::map<std::string, std::string>& map,
                                               const char* output, size_t* refused)
{
    // The counter is reset before the early return, so a read after any call counts only that
    // call's refusals.
    ASSegmentModifier::RefusedReplacements() = 0;
    if (!movie || !output)
        return kNothingMatched;
    kroConversionGuard lock;
    std::vector<REP_TAG> reps;
    {
        // Ending this inner scope before writing puts g_CTX and the replace function back to their
        // earlier values while the movie is rewritten.
        ScopedRun run(&map);
        CSWFTagReplacer replacer(movie);
        replacer.SetStringReplaceFun(ReplaceURLCallBack, nullptr);
        if (movie->m_nScriptType == 2)
            replacer.GetAS3RepTag(reps, true);
        else if (movie->m_nScriptType == 1)
            replacer.GetAS12RepTag(reps, true);
    }
    if (refused)
        *refused = ASSegmentModifier::RefusedReplacements();
    if (reps.empty())
        return kNothingMatched;
    CSWFModifier rewriter;
    // ModifyMovie reads the file at m_strPath again, so that file must still be the movie that was
    // parsed.
    return rewriter.ModifyMovie(movie->m_strPath.c_str(), output, &reps) ? kWritten : kNotWritten;
}
