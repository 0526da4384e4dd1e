// vexorin code MOVIE [--item PATH] [--pcode | --raw] [--html]: decompiled code
// of the script items, each after a line naming its tree path.
#include <memory>
#include <ostream>
#include <string_view>

#include "SWFBase/ASDecompile/HTMLTag.h"
#include "Vexorin/CmdSupport.h"
#include "Vexorin/CocoaSWFParser.h"
#include "Vexorin/SWFDataProcess.h"

namespace vex::app {

namespace {

const char kPageBodyEnd[] = "</pre>\n</body>\n</html>\n";

std::string PageStart()
{
    return "<html>\n" + CHTMLTag::Instance()->PageHead() + "<body>\n<pre>\n";
}

// The code inside an item's own page, so that every item goes into one page.
std::string PageBody(std::string text)
{
    const std::string start = PageStart();
    const std::string_view end = kPageBodyEnd;
    if (text.size() >= start.size() + end.size() && text.compare(0, start.size(), start) == 0 &&
        text.compare(text.size() - end.size(), end.size(), end) == 0) {
        text.resize(text.size() - end.size());
        text.erase(0, start.size());
    }
    return text;
}

// A comment line of the listing, coloured and escaped in a page.
std::string CommentLine(const std::string& text)
{
    CHTMLTag* html = CHTMLTag::Instance();
    return html->AddColorTag(html->InsteadBrackets(text), 1) + '\n';
}

// Code texts end their lines with CR LF (as saved files keep them); standard
// output gets LF alone.
void WriteWithLF(std::ostream& out, const std::string& text)
{
    size_t from = 0;
    for (size_t cr = text.find("\r\n"); cr != std::string::npos; cr = text.find("\r\n", from)) {
        out.write(text.data() + from, static_cast<std::streamsize>(cr - from));
        from = cr + 1;
    }
    out.write(text.data() + from, static_cast<std::streamsize>(text.size() - from));
}

}  // namespace

int RunCode(CommandContext& ctx)
{
    const CommandInfo& self = CommandNamed("code");
    if (ctx.args.positional.size() != 1)
        return FailUsage(ctx, self, "expected one movie");
    if (ctx.args.HasFlag("pcode") && ctx.args.HasFlag("raw"))
        return FailUsage(ctx, self, "--pcode and --raw exclude each other");
    const std::string& path = ctx.args.positional[0];

    std::string reason;
    std::unique_ptr<CCocoaSWFParser> movie = OpenMovie(path, reason);
    if (!movie)
        return FailInput(ctx, path, reason);

    const bool oneItem = ctx.args.HasOption("item");
    TREENAMES* start = nullptr;
    if (oneItem) {
        start = FindItemByPath(movie->m_pRoot.get(), ctx.args.Option("item"));
        if (!start)
            return FailInput(ctx, path, "no item " + ctx.args.Option("item"));
    } else {
        start = movie->m_pGroups[kGroupAction];
    }
    std::vector<TREENAMES*> items = CodeItems(start);
    if (oneItem && items.empty())
        return FailInput(ctx, path, "no code under " + ctx.args.Option("item"));
    // Blocks that could not be read are told apart from a movie without code.
    std::vector<std::string> unreadable;
    if (!oneItem)
        unreadable = movie->m_unreadableBlocks;
    if (items.empty() && unreadable.empty())
        return kExitOk;  // a movie without code

    const bool html = ctx.args.HasFlag("html");
    CHTMLScope colours(html);
    CSWFDataProcess process(false);
    process.m_pMovie = movie.get();
    process.m_nCodeType = ctx.args.HasFlag("raw") ? 2 : ctx.args.HasFlag("pcode") ? 1 : 0;
    TreePathNames names;
    if (html)
        ctx.out << PageStart();
    for (TREENAMES* item : items) {
        ctx.out << CommentLine("// ---- " + names.Path(item));
        std::string text = process.ProcessActionItem(item);
        if (html)
            text = PageBody(std::move(text));
        WriteWithLF(ctx.out, text);
        if (!text.empty() && text.back() != '\n')
            ctx.out << '\n';
    }
    for (const std::string& why : unreadable) {
        const std::string line = "this ActionScript 3 block could not be read: " + EscapeControls(why);
        ctx.out << CommentLine("// " + line);
        ctx.err << "vexorin: warning: " << EscapeControls(path) << ": " << line << '\n';
    }
    if (html)
        ctx.out << kPageBodyEnd;
    return kExitOk;
}

}  // namespace vex::app
