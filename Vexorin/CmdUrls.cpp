// vexorin urls MOVIE [--map FILE --out OUT]: the web addresses of the movie's
// scripts, one a line in the order found; or the movie written to OUT with
// the script strings that FILE names replaced (each line of FILE: the old
// string and the new one in double quotes). Listed addresses have their
// control bytes and backslashes escaped, so one address is one line.
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "VAVIza/SWFReplace/CSWFTagReplacer.h"
#include "VAVIza/SWFReplace/URLReplacer.h"
#include "Vexorin/CmdSupport.h"
#include "Vexorin/CocoaSWFParser.h"
#include "Vexorin/ResourceTree.h"

namespace vex::app {

int RunUrls(CommandContext& ctx)
{
    const CommandInfo& self = CommandNamed("urls");
    if (ctx.args.positional.size() != 1)
        return FailUsage(ctx, self, "expected one movie");
    const bool mapping = ctx.args.HasOption("map");
    if (mapping != ctx.args.HasOption("out"))
        return FailUsage(ctx, self, "--map and --out go together");
    const std::string& path = ctx.args.positional[0];

    std::map<std::string, std::string> map;
    const std::string mapFile = ctx.args.Option("map");
    if (mapping && !CSWFTagReplacer::LoadTable(mapFile, map))
        return FailInput(ctx, mapFile, "not a table of quoted strings");

    std::string reason;
    std::unique_ptr<CCocoaSWFParser> movie = OpenMovie(path, reason);
    if (!movie)
        return FailInput(ctx, path, reason);

    if (!mapping) {
        std::vector<std::string> urls;
        URLReplacer::GetURLList(movie.get(), urls);
        for (const std::string& url : urls)
            ctx.out << EscapeControls(url, true) << '\n';
        return kExitOk;
    }
    const std::string out = ctx.args.Option("out");
    size_t refused = 0;
    const URLReplacer::Result result = URLReplacer::ReplaceURLMap(movie.get(), map, out.c_str(), &refused);
    const std::string refusal = std::to_string(refused) +
                                " replacement(s) refused: the script holding the string would pass 65,535 bytes";
    switch (result) {
    case URLReplacer::kWritten:
        if (refused)
            ctx.err << "vexorin: warning: " << refusal << '\n';
        return kExitOk;
    case URLReplacer::kNothingMatched:
        if (refused)
            return FailInput(ctx, path, refusal + ", nothing written");
        return FailInput(ctx, path, "no script string matches the map, nothing written");
    default:
        return FailInput(ctx, out, "the movie could not be written");
    }
}

}  // namespace vex::app
