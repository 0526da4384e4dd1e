// vexorin extract MOVIE --item PATH --out FILE: one resource or frame as a
// small movie of its own.
#include <memory>
#include <ostream>

#include "Vexorin/CmdSupport.h"
#include "Vexorin/CocoaSWFParser.h"
#include "Vexorin/SWFDataProcess.h"

namespace vex::app {

// Needs one movie, --item and --out, and resolves the item path in the opened movie. It then asks
// the processor whether that item can become a movie on its own, where an empty reason means yes,
// and then saves it. A refusal is reported against the movie with the item's tree path, and a
// write failure is reported against the output file.
int RunExtract(CommandContext& ctx)
{
    const CommandInfo& self = CommandNamed("extract");
    if (ctx.args.positional.size() != 1)
        return FailUsage(ctx, self, "expected one movie");
    if (!ctx.args.HasOption("item") || !ctx.args.HasOption("out"))
        return FailUsage(ctx, self, "--item and --out are needed");
    const std::string& path = ctx.args.positional[0];
    const std::string itemPath = ctx.args.Option("item");
    const std::string out = ctx.args.Option("out");

    std::string reason;
    std::unique_ptr<CCocoaSWFParser> movie = OpenMovie(path, reason);
    if (!movie)
        return FailInput(ctx, path, reason);

    TREENAMES* item = FindItemByPath(movie->m_pRoot.get(), itemPath);
    if (!item)
        return FailInput(ctx, path, "no item " + itemPath);
    CSWFDataProcess process(false);
    process.m_pMovie = movie.get();
    // A non-empty reason stops the command before anything is written.
    reason = process.ItemMovieRefusal(item);
    if (!reason.empty())
        return FailInput(ctx, path, TreePath(item) + ": " + reason);
    if (!process.SaveItemMovie(item, out, reason))
        return FailInput(ctx, out, reason);
    return kExitOk;
}

}  // namespace vex::app
