// vexorin code MOVIE [--item PATH] [--pcode | --raw] [--html]: decompiled code
// of the script items, each after a line naming its tree path.
#include <ostream>

#include "SWFBase/ASDecompile/HTMLTag.h"
#include "Vexorin/CmdSupport.h"
#include "Vexorin/CocoaSWFParser.h"
#include "Vexorin/SWFDataProcess.h"

namespace vex::app {

int RunCode(CommandContext& ctx)
{
    const CommandInfo& self = CommandNamed("code");
    if (ctx.args.positional.size() != 1)
        return FailUsage(ctx, self, "expected one movie");
    if (ctx.args.HasFlag("pcode") && ctx.args.HasFlag("raw"))
        return FailUsage(ctx, self, "--pcode and --raw exclude each other");
    const std::string& path = ctx.args.positional[0];

    std::string reason;
    CCocoaSWFParser* movie = OpenMovie(path, reason);
    if (!movie)
        return FailInput(ctx, path, reason);
    struct Release {
        ~Release() { CCocoaSWFParser::ReleaseInstance(); }
    } release;

    TREENAMES* start = nullptr;
    if (ctx.args.HasOption("item")) {
        start = FindItemByPath(movie->m_pRoot.get(), ctx.args.Option("item"));
        if (!start)
            return FailInput(ctx, path, "no item " + ctx.args.Option("item"));
    } else {
        start = movie->m_pGroups[kGroupAction];
        if (!start)
            return kExitOk;  // a movie without code
    }
    std::vector<TREENAMES*> items = CodeItems(start);
    if (items.empty())
        return FailInput(ctx, path, "no code under " + ctx.args.Option("item"));

    CHTMLScope colours(ctx.args.HasFlag("html"));
    CSWFDataProcess process(false);
    process.m_pMovie = movie;
    process.m_nCodeType = ctx.args.HasFlag("raw") ? 2 : ctx.args.HasFlag("pcode") ? 1 : 0;
    for (TREENAMES* item : items) {
        ctx.out << "// ---- " << TreePath(item) << '\n';
        std::string text = process.ProcessActionItem(item);
        ctx.out << text;
        if (!text.empty() && text.back() != '\n')
            ctx.out << '\n';
    }
    return kExitOk;
}

}  // namespace vex::app
