// vexorin panel MOVIE [--tab movieinfo|taginfo|instance|label] [--item PATH]:
// one tab of the main window's information panel, as tab-separated lines,
// the column titles first.
#include <cstdio>
#include <cstring>
#include <cerrno>
#include <memory>
#include <ostream>
#include <string>

#include "Vexorin/CmdSupport.h"
#include "Vexorin/CocoaSWFParser.h"
#include "Vexorin/ExportSingletons.h"
#include "Vexorin/InfoTables.h"
#include "Vexorin/ResourceTree.h"

namespace vex::app {

namespace {

// Writes the column titles as the first line, then one line per row.
void PrintTable(std::ostream& out, const InfoTable& table)
{
    // Movie texts may hold tabs and line breaks: escaped, one row a line.
    auto line = [&out](const std::vector<std::string>& cells) {
        // A tab goes between cells only, never before the first or after the last.
        for (size_t i = 0; i < cells.size(); ++i)
            out << (i ? "\t" : "") << EscapeControls(cells[i], true);
        out << '\n';
    };
    line(table.columns);
    for (const auto& row : table.rows)
        line(row);
}

// Returns the text after the last slash, or the whole path when it has none: "dir/m.swf" gives
// "m.swf".
std::string LastComponent(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

// Checks every argument rule before touching the file, so usage errors never depend on whether the
// movie exists.
int RunPanel(CommandContext& ctx)
{
    const CommandInfo& self = CommandNamed("panel");
    if (ctx.args.positional.size() != 1)
        return FailUsage(ctx, self, "expected one movie");
    const std::string& path = ctx.args.positional[0];
    const bool hasItem = ctx.args.HasOption("item");
    // With --item and no --tab, the tab defaults to taginfo, so "panel m.swf --item Shape" needs
    // no --tab.
    const std::string tab = ctx.args.Option("tab", hasItem ? "taginfo" : "movieinfo");
    if (tab != "movieinfo" && tab != "taginfo" && tab != "instance" && tab != "label")
        return FailUsage(ctx, self, "unknown tab '" + tab + "'");
    if (tab == "taginfo" && !hasItem)
        return FailUsage(ctx, self, "--tab taginfo needs --item PATH");
    if (tab != "taginfo" && hasItem)
        return FailUsage(ctx, self, "--item is for --tab taginfo");

    // Opening and closing the file at once makes a missing or unreadable file report the system's
    // reason, not a parser message.
    if (FILE* f = std::fopen(path.c_str(), "rb"))
        std::fclose(f);
    else
        return FailInput(ctx, path, std::string("cannot open: ") + std::strerror(errno));

    // Video files are handled before the SWF parser and support only the movie information tab.
    if (IsFlvName(path)) {
        if (tab != "movieinfo")
            return FailInput(ctx, path, "a video file has movie information only");
        PrintTable(ctx.out, MovieInfoTable(FlvMovieInfoValues(path), true));
        return kExitOk;
    }

    auto movie = std::make_unique<CCocoaSWFParser>();
    tagMovieInformation info;
    const std::string name = LastComponent(path);
    // A parse that reports success but leaves no root tree is still a failure; the parser's own
    // error is used when it has one.
    if (!movie->ParseFile(path.c_str(), name.c_str(), info) || !movie->m_pRoot)
        return FailInput(ctx, path, movie->LastError().empty() ? "not a readable SWF movie" : movie->LastError());
    bool flex = false;
    // flex is set here and only read by the movieinfo tab, where it chooses the file type text.
    AddFlexTreeNodes(*movie, &flex);

    if (tab == "movieinfo") {
        PrintTable(ctx.out, MovieInfoTable(SwfMovieInfoValues(info, flex), false));
    } else if (tab == "instance") {
        PrintTable(ctx.out, InstanceTable(*movie));
    } else if (tab == "label") {
        PrintTable(ctx.out, LabelTable(*movie));
    } else {
        const std::string item = ctx.args.Option("item");
        // The item path is looked up from the tree root, the same path form that tree prints.
        const TREENAMES* node = FindItemByPath(movie->m_pRoot.get(), item);
        if (!node)
            return FailInput(ctx, path, "no item '" + item + "' in the tree");
        PrintTable(ctx.out, TagInfoTable(*movie, node, FirstChildType(node, 0)));
    }
    return kExitOk;
}

}  // namespace vex::app
