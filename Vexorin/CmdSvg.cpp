// vexorin svg MOVIE --out FILE: the SVG document of the movie's shapes (or,
// for a movie without shapes, of its texts).
#include <ostream>

#include "KMFormat/SWF2SVG/SWF2SVG.h"
#include "Vexorin/CmdSupport.h"

namespace vex::app {

int RunSvg(CommandContext& ctx)
{
    const CommandInfo& self = CommandNamed("svg");
    if (ctx.args.positional.size() != 1)
        return FailUsage(ctx, self, "expected one movie");
    if (!ctx.args.HasOption("out") || ctx.args.Option("out").empty())
        return FailUsage(ctx, self, "--out is needed");
    const std::string& movie = ctx.args.positional[0];
    const std::string out = ctx.args.Option("out");
    CSWF2SVG converter;
    if (!converter.ConvertToSVG(movie, out)) {
        const bool written = converter.Error() == "cannot be written";
        return FailInput(ctx, written ? out : movie, converter.Error());
    }
    return kExitOk;
}

}  // namespace vex::app
