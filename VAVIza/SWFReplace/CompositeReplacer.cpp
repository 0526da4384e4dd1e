/*
 * Turns a list of replacement requests against a parsed movie into prepared replacement records,
 * then has CSWFModifier write the changed movie to a new path. ReplaceCompositeList sends each
 * request, by kind, to a Get*RepTag helper. It stops at the first helper that fails and keeps that
 * request's index in m_failed, so the movie is rewritten only when every request succeeded. Text
 * requests rebuild DefineText or DefineEditText records through buffer modifiers, which fetch the
 * new text through the static callbacks by way of the global g_CTX. Fonts built for those texts
 * collect in the composite font list, which a guard empties whenever a run ends.
 */
#include "VAVIza/SWFReplace/CompositeReplacer.h"

#include <cstring>
#include <memory>
#include <string>

#include "SWFBase/SWFParse/SWFParse.h"
#include "SWFBase/SWFParse/SWFTag.h"
#include "SWFBase/SWFSDK/SWFTagCodes.h"
#include "VAVIza/CSWFLib/kroDataKeeper.h"
#include "VAVIza/SWFReplace/DefineEditTextModifier.h"
#include "VAVIza/SWFReplace/DefineFontTagModifier.h"
#include "VAVIza/SWFReplace/DefineTextModifier.h"
#include "VAVIza/SWFReplace/ImageReplacer.h"
#include "VAVIza/SWFReplace/SWFModifier.h"
#include "VAVIza/SWFReplace/ShapeReplacer.h"
#include "VAVIza/SWFReplace/SoundReplacer.h"

namespace {

// Empties the composite font list on every way out of a run.
struct FontListRelease {
    ~FontListRelease() { DefineFontTagModifier::ReleaseCompositeFontList(); }
};

// Makes a record tagged with the request's tag whose contents `build` derives from the request's
// file. Nothing is appended when build fails, so `out` only ever gains complete records.
bool AppendFrom(const CompositeRep& request, std::vector<REP_TAG>& out,
                bool (*build)(REP_TAG&, const std::string&))
{
    REP_TAG rep;
    rep.tag = request.tag;
    if (!build(rep, request.file))
        return false;
    out.push_back(std::move(rep));
    return true;
}

}  // namespace

int CompositeReplacer::ReplaceCompositeList(CSWFParse* movie, const std::vector<CompositeRep>& requests,
                                            const char* output)
{
    kroConversionGuard lock;
    // Declared before the first return, so the composite font list is also emptied on the early
    // null return. Being declared after `lock`, it is destroyed first, so the list is emptied
    // while that guard is still alive.
    FontListRelease release;
    // Reset before the null check, so FailedRequest answers -1 when the inputs themselves are
    // null.
    m_failed = -1;
    if (!movie || !output)
        return kNotRewritten;
    std::vector<REP_TAG> reps;
    for (size_t i = 0; i < requests.size(); ++i) {
        const CompositeRep request = requests[i];
        // Set before each dispatch so an early return leaves the failing index behind; a shape
        // failing as the third request leaves 2.
        m_failed = static_cast<int>(i);
        switch (request.kind) {
        case kRepImage:
            if (!GetImageRepTag(movie, request, reps))
                return kImageFailed;
            break;
        case kRepShape:
            if (!GetShapeRepTag(movie, request, reps))
                return kShapeFailed;
            break;
        case kRepSound:
            if (!GetSoundRepTag(movie, request, reps))
                return kSoundFailed;
            break;
        case kRepText:
            // No edit of the user is dropped silently.
            if (!GetTextRepTag(movie, request, reps))
                return kTextFailed;
            break;
        // Requests of any other kind, such as a default request's kRepNone, are skipped and add no
        // record.
        default:
            break;
        }
    }
    // Cleared once every record is built, so a failure of the rewrite itself reports kNotRewritten
    // with -1.
    m_failed = -1;
    CSWFModifier modifier;
    // The rewriter reads the source movie again from its path and gets the prepared records to
    // apply.
    return modifier.ModifyMovie(movie->m_strPath.c_str(), output, &reps) ? kWritten : kNotRewritten;
}

bool CompositeReplacer::GetImageRepTag(CSWFParse*, const CompositeRep& request, std::vector<REP_TAG>& out)
{
    return AppendFrom(request, out, ImageReplacer::GetRepImageTag);
}

bool CompositeReplacer::GetSoundRepTag(CSWFParse*, const CompositeRep& request, std::vector<REP_TAG>& out)
{
    return AppendFrom(request, out, SoundReplacer::GetRepEventSoundTag);
}

bool CompositeReplacer::GetShapeRepTag(CSWFParse* movie, const CompositeRep& request, std::vector<REP_TAG>& out)
{
    return ShapeReplacer::GetRepShapeTag(movie, request, out);
}

bool CompositeReplacer::GetTextRepTag(CSWFParse* movie, const CompositeRep& request, std::vector<REP_TAG>& out)
{
    if (!movie || !request.tag)
        return false;
    const CSWFTag& tag = *request.tag;
    const unsigned short code = tag.m_tagPair.type;
    const FONT_SETTINGS& settings = request.fontSettings;
    // The record's body bytes as the parsed movie holds them; a null answer ends the request
    // unapplied.
    const uint8_t* record = movie->DataAt(tag.m_tagPair.offset, tag.m_tagPair.length);
    if (!record)
        return false;
    std::unique_ptr<CSWFBufferModifier> modifier;
    int newCode = 0;
    // Only two pairings are accepted. Settings kind 1 goes with a DefineText or DefineText2
    // record, which is always rebuilt as DefineText2. Kinds 2 and 3 go with a DefineEditText
    // record, which keeps its code.
    if (settings.kind == 1 && (code == kTagDefineText || code == kTagDefineText2)) {
        auto text = std::make_unique<DefineTextModifier>(request.tag, movie);
        text->m_settings = &settings;
        modifier = std::move(text);
        newCode = kTagDefineText2;
    } else if ((settings.kind == 2 || settings.kind == 3) && code == kTagDefineEditText) {
        modifier = std::make_unique<DefineEditTextModifier>(request.tag, movie, &settings,
                                                            StringContainedRepFuncCallBack);
        newCode = kTagDefineEditText;
    } else {
        return false;
    }
    // The callbacks hand out the request's text while it is applied.
    void* context = const_cast<std::string*>(&settings.text);
    // g_CTX is saved and restored so an outer context survives. It points at the local `context`
    // only while the modifier runs.
    void** saved = g_CTX;
    g_CTX = &context;
    if (modifier->SetBuffer(record, tag.m_tagPair.length, true))
        modifier->Modify();
    g_CTX = saved;
    // Stays false when SetBuffer refused the record or the modifier declined to change it.
    if (!modifier->IsModified())
        return false;
    REP_TAG rep;
    rep.tag = request.tag;
    rep.data = modifier->TakeOutput();
    rep.code = newCode;
    // A rebuilt record under two bytes cannot even hold a character id, so it is refused.
    if (rep.data.size() < 2)
        return false;
    out.push_back(std::move(rep));
    return true;
}

// Only checks that both context pointers are non-null; index and text are ignored. The returned
// buffer stays owned by the string g_CTX points at.
char* CompositeReplacer::StringReplaceFunCallBack(void** context, int, char*)
{
    if (!context || !g_CTX || !*g_CTX)
        return nullptr;
    return static_cast<std::string*>(*g_CTX)->data();
}

// Hands back a zero-terminated heap copy of the g_CTX text, which the receiver frees with
// delete[]. Without a context it answers 0 and leaves newText untouched.
int CompositeReplacer::StringContainedRepFuncCallBack(void**, char*, char** newText)
{
    if (!g_CTX || !*g_CTX || !newText)
        return 0;
    const std::string& text = *static_cast<std::string*>(*g_CTX);
    char* copy = new char[text.size() + 1]();
    std::memcpy(copy, text.data(), text.size());
    *newText = copy;
    return 1;
}

// Only image and shape requests have a preview; every other kind answers false.
bool CompositeReplacer::SaveReplacedSimpleMovie(const CompositeRep& request, const char* output)
{
    if (!output)
        return false;
    if (request.kind == kRepImage)
        return ImageReplacer::SaveImageToSimpleMovie(request.file, output);
    if (request.kind == kRepShape)
        return ShapeReplacer::SaveShapeToSimpleMovie(request.file, output);
    return false;
}
