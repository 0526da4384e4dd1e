// vexorin replace MOVIE --out FILE [--set PATH FILE]... [--text PATH TEXT]...
// [--font FACE] [--size PX]: the movie written anew (uncompressed) with
// images, event sounds and shapes taken from files and texts rewritten.
#include <sys/stat.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "KMCommon/MacCommon/FileUtil.h"
#include "KMCommon/common/AppHooks.h"
#include "SWFBase/SWFParse/SWFTag.h"
#include "SWFBase/SWFSDK/SWFTagCodes.h"
#include "VAVIza/SWFReplace/CompositeReplacer.h"
#include "VAVIza/SWFReplace/EditQueue.h"
#include "VAVIza/SWFReplace/ImageReplacer.h"
#include "VAVIza/SWFReplace/ShapeReplacer.h"
#include "VAVIza/SWFReplace/TextSettings.h"
#include "Vexorin/CmdSupport.h"
#include "Vexorin/CocoaSWFParser.h"

namespace vex::app {

namespace {

constexpr int kMaxTextPixels = 3276;  // heights are 16-bit twips

const CSWFTag* TagOf(const TREENAMES* item)
{
    return item && item->Kind() == kItemTag ? static_cast<const CSWFTag*>(item->Data()) : nullptr;
}

// The request kind for a file put in the place of the resource a tree item
// names; -1 with a reason.
int FileRequestKind(const TREENAMES* item, const std::string& path, std::string& reason)
{
    const CSWFTag* tag = TagOf(item);
    reason = path + " names no replaceable resource";
    if (!tag)
        return -1;
    const unsigned short code = tag->m_tagPair.type;
    if (ImageReplacer::IsImageCode(code))
        return kRepImage;
    if (code == kTagDefineSound)
        return kRepSound;
    if (ShapeReplacer::IsShapeCode(code))
        return kRepShape;
    const int kroType = CSWFTag::GetKroType(code);
    if (kroType == kKindStreamSound || kroType == kKindStreamSoundBlock || kroType == kKindButtonSound)
        reason = path + " is a stream or button sound, which cannot be replaced";
    return -1;
}

bool IsTextCode(unsigned short code)
{
    return code == kTagDefineText || code == kTagDefineText2 || code == kTagDefineEditText;
}

// A face that is not installed draws nothing: the fallback face instead.
std::string InstalledFace(CommandContext& ctx, const std::string& face)
{
    static const char kFallback[] = "DejaVu Sans";
    if (face.empty() || face == kFallback)
        return kFallback;
    if (GF_GetFontPathByScriptName(face.c_str(), false, false, nullptr, nullptr) != GF_GetFallbackFontPath())
        return face;
    ctx.err << "vexorin: note: font " << EscapeControls(face) << " is not installed; " << kFallback
            << " is used\n";
    return kFallback;
}

// The same file: the same path, or the same file reached another way.
bool SameFile(const std::string& a, const std::string& b)
{
    struct stat sa {}, sb {};
    return a == b || (stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
                      sa.st_ino == sb.st_ino);
}

const char kMovieKey[] = "";

std::string TempFolder(const std::string& out)
{
    const std::string cache = GetAppCachesFolder();
    if (!cache.empty() && CheckPathAndCreate(cache + "/"))
        return cache;
    const size_t slash = out.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : out.substr(0, slash);
}

}  // namespace

int RunReplace(CommandContext& ctx)
{
    const CommandInfo& self = CommandNamed("replace");
    if (ctx.args.positional.size() != 1)
        return FailUsage(ctx, self, "expected one movie");
    if (!ctx.args.HasOption("out"))
        return FailUsage(ctx, self, "--out is needed");
    int pixels = 0;
    if (ctx.args.HasOption("size")) {
        const std::string size = ctx.args.Option("size");
        pixels = size.find_first_not_of("0123456789") == std::string::npos && !size.empty() && size.size() < 6
                     ? std::stoi(size)
                     : 0;
        if (pixels < 1 || pixels > kMaxTextPixels)
            return FailUsage(ctx, self, "--size takes a height of 1 to 3276 pixels");
    }
    const std::string& path = ctx.args.positional[0];
    const std::string out = ctx.args.Option("out");

    std::string reason;
    std::unique_ptr<CCocoaSWFParser> movie = OpenMovie(path, reason);
    if (!movie)
        return FailInput(ctx, path, reason);

    // Each request is an entered edit: one per character, the later wins. The
    // temporary movie goes to the cache folder, or beside the output without one.
    const std::string temp = TempFolder(out);
    // Temporary movies of earlier runs that were killed.
    RemoveStaleTempFiles(temp, 0, temp == GetAppCachesFolder());
    EditQueue queue(kMovieKey, temp);
    for (const auto& [name, values] : ctx.args.repeated) {
        if ((name != "set" && name != "text") || values.size() != 2)
            continue;
        const std::string& itemPath = values[0];
        TREENAMES* item = FindItemByPath(movie->m_pRoot.get(), itemPath);
        CompositeRep request;
        if (name == "set") {
            request.kind = FileRequestKind(item, itemPath, reason);
            if (request.kind < 0)
                return FailInput(ctx, path, reason);
            request.file = values[1];
        } else {
            const CSWFTag* tag = TagOf(item);
            if (!tag || !IsTextCode(tag->m_tagPair.type))
                return FailInput(ctx, path, itemPath + " names no text");
            request.kind = kRepText;
            FONT_SETTINGS& settings = request.fontSettings;
            InitFontSettingsFromTag(settings, tag);
            settings.text = values[1];
            if (settings.kind != 3) {
                if (ctx.args.HasOption("font"))
                    settings.fontName = ctx.args.Option("font");
                settings.fontName = InstalledFace(ctx, settings.fontName);
                if (pixels)
                    settings.height = pixels;
            }
        }
        request.tag = static_cast<CSWFTag*>(item->Data());
        queue.Enter(itemPath, request, {"", values[1], request.fontSettings}, {"", "", request.fontSettings});
    }

    // Built into a temporary movie, then saved over the movie (Save) or to
    // another file (Save As); the temporary movie goes afterwards.
    CompositeReplacer replacer;
    queue.m_build = [&](CSWFParse* parse, const std::vector<CompositeRep>& requests, const char* output) {
        return replacer.ReplaceCompositeList(parse, requests, output);
    };
    std::string built;
    const int result = queue.BuildModifiedMovie(movie.get(), built);
    const int failed = replacer.FailedRequest();
    const std::string file =
        failed >= 0 && static_cast<size_t>(failed) < queue.Requests().size() ? queue.Requests()[failed].file : "";
    switch (result) {
    case CompositeReplacer::kWritten:
        break;
    case CompositeReplacer::kImageFailed:
        return FailInput(ctx, path, "image file " + file + " could not be used");
    case CompositeReplacer::kSoundFailed:
        return FailInput(ctx, path, "sound file " + file + " could not be used");
    case CompositeReplacer::kShapeFailed:
        return FailInput(ctx, path, "shape file " + file + " could not be used");
    case CompositeReplacer::kTextFailed:
        return FailInput(ctx, path, "a text could not be rewritten");
    default:
        return FailInput(ctx, out, "the movie could not be rewritten");
    }
    // Without edits the movie is still written anew.
    const EditQueue::SaveResult saved = queue.Requests().empty() ? queue.CopyMovie(built, out)
                                        : SameFile(out, path)    ? queue.Save(movie.get())
                                                                 : queue.SaveAs(movie.get(), out);
    UA_DeleteFile(built);
    switch (saved) {
    case EditQueue::kSaved:
    case EditQueue::kNothingToDo:
        return kExitOk;
    case EditQueue::kBadResult:
        return FailInput(ctx, out, "the rewritten movie did not read back");
    default:
        return FailInput(ctx, out, "the movie could not be written");
    }
}

}  // namespace vex::app
