// vexorin replace MOVIE --out FILE [--set PATH FILE]...: the movie written
// anew (uncompressed) with images, event sounds and shapes taken from files.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "SWFBase/SWFParse/SWFTag.h"
#include "SWFBase/SWFSDK/SWFTagCodes.h"
#include "VAVIza/SWFReplace/CompositeReplacer.h"
#include "VAVIza/SWFReplace/ImageReplacer.h"
#include "VAVIza/SWFReplace/ShapeReplacer.h"
#include "Vexorin/CmdSupport.h"
#include "Vexorin/CocoaSWFParser.h"

namespace vex::app {

namespace {

// The request kind for the resource a tree item names; -1 with a reason.
int RequestKind(const TREENAMES* item, const std::string& path, std::string& reason)
{
    const auto* tag = item && item->Kind() == kItemTag ? static_cast<const CSWFTag*>(item->Data()) : nullptr;
    if (!tag) {
        reason = path + " names no replaceable resource";
        return -1;
    }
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
    else
        reason = path + " names no replaceable resource";
    return -1;
}

}  // namespace

int RunReplace(CommandContext& ctx)
{
    const CommandInfo& self = CommandNamed("replace");
    if (ctx.args.positional.size() != 1)
        return FailUsage(ctx, self, "expected one movie");
    if (!ctx.args.HasOption("out"))
        return FailUsage(ctx, self, "--out is needed");
    const std::string& path = ctx.args.positional[0];
    const std::string out = ctx.args.Option("out");

    std::string reason;
    std::unique_ptr<CCocoaSWFParser> movie = OpenMovie(path, reason);
    if (!movie)
        return FailInput(ctx, path, reason);

    // One request per character; a later --set for the same one wins.
    std::vector<CompositeRep> requests;
    std::map<unsigned short, size_t> byId;
    for (const auto& [name, values] : ctx.args.repeated) {
        if (name != "set" || values.size() != 2)
            continue;
        const std::string& itemPath = values[0];
        TREENAMES* item = FindItemByPath(movie->m_pRoot.get(), itemPath);
        const int kind = RequestKind(item, itemPath, reason);
        if (kind < 0)
            return FailInput(ctx, path, reason);
        CompositeRep request;
        request.tag = static_cast<CSWFTag*>(item->Data());
        request.file = values[1];
        request.kind = kind;
        auto [it, added] = byId.emplace(request.tag->m_tagPair.id, requests.size());
        if (added)
            requests.push_back(std::move(request));
        else
            requests[it->second] = std::move(request);
    }

    CompositeReplacer replacer;
    const int result = replacer.ReplaceCompositeList(movie.get(), requests, out.c_str());
    const int failed = replacer.FailedRequest();
    const std::string file = failed >= 0 ? requests[static_cast<size_t>(failed)].file : std::string();
    switch (result) {
    case CompositeReplacer::kWritten:
        return kExitOk;
    case CompositeReplacer::kImageFailed:
        return FailInput(ctx, path, "image file " + file + " could not be used");
    case CompositeReplacer::kSoundFailed:
        return FailInput(ctx, path, "sound file " + file + " could not be used");
    case CompositeReplacer::kShapeFailed:
        return FailInput(ctx, path, "shape file " + file + " could not be used");
    default:
        return FailInput(ctx, out, "the movie could not be rewritten");
    }
}

}  // namespace vex::app
