// vexorin tree MOVIE: the resource tree, one item a line.
#include <ostream>

#include "Vexorin/CmdSupport.h"
#include "Vexorin/CocoaSWFParser.h"

namespace vex::app {

int RunTree(CommandContext& ctx)
{
    if (ctx.args.positional.size() != 1)
        return FailUsage(ctx, CommandNamed("tree"), "expected one movie");
    const std::string& path = ctx.args.positional[0];
    std::string reason;
    std::unique_ptr<CCocoaSWFParser> movie = OpenMovie(path, reason);
    if (!movie)
        return FailInput(ctx, path, reason);
    PrintResourceTree(ctx.out, movie->m_pRoot.get());
    return kExitOk;
}

}  // namespace vex::app
