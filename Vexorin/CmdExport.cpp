// vexorin export MOVIE --out FOLDER [--item PATH]... [formats] [--existing ...]:
// the checked resources and scripts of a movie in one folder per kind.
#include <map>
#include <memory>
#include <ostream>

#include "KMCommon/MacCommon/FileUtil.h"
#include "SWFBase/ASDecompile/HTMLTag.h"
#include "VAVIza/CSWFLib/kroDataKeeper.h"
#include "Vexorin/CmdSupport.h"
#include "Vexorin/CocoaSWFParser.h"
#include "Vexorin/ExportSingletons.h"
#include "Vexorin/SWFResExport.h"

namespace vex::app {

namespace {

// One export option: its name, the values it accepts mapped to what the export reads, and the
// value used when the option is absent.
struct Choice {
    const char* option;
    std::map<std::string, std::string> values;  // option value -> extension or number
    // Each fallback shown is a key of its own values map, so an absent option always passes the
    // check in RunExport.
    const char* fallback;
};

// Option value -> the extension string or the number the export reads.
const Choice kChoices[] = {
    {"shape", {{"swf", ".swf"}, {"svg", ".svg"}, {"krs", ".krs"}}, "swf"},
    {"image", {{"native", "0"}, {"swf", "1"}}, "native"},
    {"sound", {{"native", "0"}, {"swf", "1"}}, "native"},
    {"video", {{"native", "0"}, {"swf", "1"}}, "native"},
    {"font", {{"swf", ".swf"}, {"svg", ".svg"}}, "swf"},
    {"text", {{"txt", "0:.swf"}, {"swf", "1:.swf"}, {"svg", "1:.svg"}}, "txt"},
    {"sprite", {{"swf", ".swf"}, {"html", ".html"}}, "swf"},
    {"action", {{"as", "0"}, {"html", "1"}}, "as"},
    {"code", {{"source", "0"}, {"pcode", "1"}, {"raw", "2"}}, "source"},
    {"existing", {{"skip", "0"}, {"overwrite", "1"}, {"cancel", "2"}}, "skip"},
};

// Restores the export object's binding and the question's answer when the command ends.
struct BoundExport {
    // Declared after `movie` in RunExport, so it is destroyed first and the singleton drops its
    // parser pointer before the parser is freed.
    CSWFResExport* ex;
    ~BoundExport()
    {
        ex->m_pParser = nullptr;
        // Goes back to Skip, the same answer the "existing" fallback gives.
        ex->m_existing = ExistingFiles::Skip;
    }
};

}  // namespace

// Checks the arguments and turns every option into export settings, then opens the movie and
// resolves the items. It configures the shared export object and exports, then reports any file
// that could not be written. Exit codes distinguish a usage error, an input error, a stop at the
// output budget, a cancel and partial failure.
int RunExport(CommandContext& ctx)
{
    const CommandInfo& self = CommandNamed("export");
    if (ctx.args.positional.size() != 1)
        return FailUsage(ctx, self, "expected one movie");
    if (!ctx.args.HasOption("out") || ctx.args.Option("out").empty())
        return FailUsage(ctx, self, "--out FOLDER is needed");
    std::map<std::string, std::string> chosen;
    // Every option value is checked before the movie is opened, so "--image png" fails as a usage
    // error with "--image does not take png" and no file is read.
    for (const Choice& c : kChoices) {
        const std::string v = ctx.args.Option(c.option, c.fallback);
        auto it = c.values.find(v);
        if (it == c.values.end())
            return FailUsage(ctx, self, "--" + std::string(c.option) + " does not take " + v);
        chosen[c.option] = it->second;
    }
    const std::string& path = ctx.args.positional[0];
    std::string folder = ctx.args.Option("out");
    // The check above makes the folder name non-empty, so back() has a character; "out" becomes
    // "out/".
    if (folder.back() != '/')
        folder += '/';

    // Nothing could be written into a folder that cannot be made: one rule with batch.
    if (!CheckPathAndCreate(folder))
        return FailInput(ctx, ctx.args.Option("out"), "the output folder could not be created");

    std::string reason;
    std::unique_ptr<CCocoaSWFParser> movie = OpenMovie(path, reason);
    if (!movie)
        return FailInput(ctx, path, reason);
    kroConversionGuard hold;

    std::vector<TREENAMES*> items;
    // The first --item path that does not resolve fails the whole command before anything is
    // written.
    for (const auto& [name, values] : ctx.args.repeated) {
        if (name != "item")
            continue;
        TREENAMES* node = FindItemByPath(movie->m_pRoot.get(), values[0]);
        if (!node)
            return FailInput(ctx, path, "no item " + values[0]);
        items.push_back(node);
    }
    // With no --item the root is exported, and with it the whole movie.
    if (items.empty())
        items.push_back(movie->m_pRoot.get());

    CSWFResExport* ex = CSWFResExport::Instance();
    BoundExport bound{ex};
    ex->m_pParser = movie.get();
    ex->m_strShapeExt = chosen["shape"];
    ex->m_strFontExt = chosen["font"];
    ex->m_strSpriteExt = chosen["sprite"];
    const std::string text = chosen["text"];
    // Text values hold a digit, a colon and an extension, so "1:.svg" gives typeText 1 and
    // extension ".svg".
    ex->m_resProcessType.typeText = text[0] - '0';
    ex->m_strTextExt = text.substr(2);
    // Every mapped value in kChoices is a digit string, so stoi always has a number to read.
    ex->m_resProcessType.typeImage = std::stoi(chosen["image"]);
    ex->m_resProcessType.typeSound = std::stoi(chosen["sound"]);
    ex->m_resProcessType.typeVideo = std::stoi(chosen["video"]);
    ex->m_resProcessType.typeAction = std::stoi(chosen["action"]);
    ex->m_nCodeType = std::stoi(chosen["code"]);
    const int existing = std::stoi(chosen["existing"]);
    // 1 maps to Overwrite, 2 to Cancel and anything else to Skip.
    ex->m_existing = existing == 1   ? ExistingFiles::Overwrite
                     : existing == 2 ? ExistingFiles::Cancel
                                     : ExistingFiles::Skip;
    // The export object is shared across commands, so both flags are cleared before each export.
    ex->m_bOverwrite = ex->m_bSkip = false;
    // Marks each chosen item and its children for the export.
    for (TREENAMES* node : items)
        CSWFResExport::SelectItemAndItsChilds(node);

    // The colouring the export sets stays as it left it; the command restores it.
    CHTMLScope colours(CHTMLTag::UseHTML());
    OutputBudget budget(OutputBudget::ForMovies(FileBytes(path)));
    const bool done = ex->ExoprtSelResource(folder, ctx.args.HasFlag("frames-of-sprites"), false);
    // Each unwritten file gets a warning line with its control characters escaped, followed by one
    // summary count.
    for (const std::string& failed : ex->m_failed)
        ctx.err << "vexorin: warning: " << EscapeControls(failed) << '\n';
    if (!ex->m_failed.empty())
        ctx.err << "vexorin: " << ex->m_failed.size() << " file(s) could not be written\n";
    CParseFlex::ReleaseInstance();
    // The budget stop is checked before the cancel, so a run that hit both is reported as stopped
    // at the budget.
    if (OutputBudget::Spent())
        return FailInput(ctx, path, "the export stopped at its output budget of " +
                                        std::to_string(OutputBudget::Limit()) +
                                        " bytes; the files written so far are kept");
    if (!done)
        return FailInput(ctx, path, "the export was cancelled at an existing file");
    // As batch: a file not written is a failure.
    return ex->m_failed.empty() ? kExitOk : kExitFailed;
}

}  // namespace vex::app
