// vexorin html5 MOVIE [--out PAGE] [--item PATH]: the movie, or one sprite of
// it, as an HTML5 page holding the movie as JSON. The page loads the player
// script "sprite.js", which this program does not provide.
#include <memory>
#include <ostream>

#include "HTML5Lib/SWF2HTML5Lib/SWF2HTML5.h"
#include "SWFBase/SWFParse/SWFTag.h"
#include "SWFBase/SWFSDK/SWFTagCodes.h"
#include "Vexorin/CmdSupport.h"
#include "Vexorin/CocoaSWFParser.h"
#include "Vexorin/ResourceTree.h"

namespace vex::app {

int RunHtml5(CommandContext& ctx)
{
    const CommandInfo& self = CommandNamed("html5");
    if (ctx.args.positional.size() != 1)
        return FailUsage(ctx, self, "expected one movie");
    // A given but empty --out is refused. Without --out, the page path comes from DefaultPagePath,
    // as ok.html beside ok.swf in the tests.
    if (ctx.args.HasOption("out") && ctx.args.Option("out").empty())
        return FailUsage(ctx, self, "--out needs a file name");
    const std::string& movie = ctx.args.positional[0];
    const std::string page =
        ctx.args.HasOption("out") ? ctx.args.Option("out") : CExportHtml5::DefaultPagePath(movie);

    Html5Result result;
    bool ok = false;
    if (ctx.args.HasOption("item")) {
        std::string reason;
        std::unique_ptr<CCocoaSWFParser> parsed = OpenMovie(movie, reason);
        if (!parsed)
            return FailInput(ctx, movie, reason);
        const std::string itemPath = ctx.args.Option("item");
        TREENAMES* item = FindItemByPath(parsed->m_pRoot.get(), itemPath);
        if (!item)
            return FailInput(ctx, movie, "no item " + itemPath);
        // Only a tag item of the sprite code can be exported alone. A shape or any other item
        // fails, naming its tree path.
        auto* tag = item->Kind() == kItemTag ? static_cast<CSWFTag*>(item->Data()) : nullptr;
        if (!tag || tag->Code() != kTagDefineSprite)
            return FailInput(ctx, movie, TreePath(item) + ": is not a sprite");
        ok = CExportHtml5::ExportTag(parsed.get(), tag, page, ctx.out, &result);
    } else {
        ok = CExportHtml5::Export(movie, page, nullptr, ctx.out, &result);
    }
    if (!ok) {
        // The newline ends whatever the exporter already wrote to standard output. The tests see
        // "0\n" there for a file that is not a movie.
        ctx.out << '\n';
        // Only the error "cannot be written" names the page; every other failure names the movie.
        const bool written = result.error == "cannot be written";
        return FailInput(ctx, written ? page : movie, result.error.empty() ? "cannot be converted" : result.error);
    }
    // The note is printed when the player script was not copied and no script configuration is
    // set. The page is still written, and the run succeeds.
    if (!result.scriptCopied && CExportHtml5::m_sHtmlJsConfig.empty())
        ctx.err << "vexorin: note: " << page << " needs the player script \"" << CExportHtml5::m_sJSFileName
                << "\" beside it to play; it is not part of this program\n";
    return kExitOk;
}

}  // namespace vex::app
