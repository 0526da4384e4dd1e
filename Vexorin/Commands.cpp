/*
 * Runs the program's headless commands from a table of names, usage lines, option lists and entry
 * functions. RunCommandLine answers --help and --version itself, finds the command by name, and
 * splits the remaining words with ParseCommandArgs using that row's option lists. CheckFiles then
 * refuses inputs that are not regular files or folders, and an --out that is the same file as an
 * input. The row's entry function runs, or RunConverter when the row has none. Afterwards the
 * shared refused-image counter is reported, and any escaping exception becomes exit status 1.
 */
#include "Vexorin/Commands.h"

#include <sys/stat.h>

#include <algorithm>
#include <exception>
#include <new>
#include <ostream>
#include <sstream>
#include <string_view>

#include "SWFBase/SWFParse/SWFBitmapBytes.h"
#include "Vexorin/Converters.h"
#include "Vexorin/ResourceTree.h"

#ifndef VEX_VERSION
// Used in the help banner and in --version when the build defines no version.
#define VEX_VERSION "0.0.0"
#endif

namespace vex::app {

// The reader's commands, defined in their Cmd*.cpp files. The converters'
// rows have no entry here: they run through RunConverter (Converters.h).
// (Add new commands to the table below, converters to ConvertersLinked.cpp too.)
int RunInfo(CommandContext& ctx);
int RunTree(CommandContext& ctx);
int RunCode(CommandContext& ctx);
int RunExtract(CommandContext& ctx);
int RunWindow(CommandContext& ctx);
int RunScreenshot(CommandContext& ctx);
int RunPanel(CommandContext& ctx);

namespace {

// A valued option written "name/1" may be repeated with one word each time, and "name/2" takes two
// words; both go to CommandArgs::repeated instead of options. Rows with a null entry run through
// RunConverter. The help row is answered by RunCommandLine before any lookup, so its null entry is
// never called.
const CommandInfo kCommands[] = {
    // name, usage, summary, valued options, flags, entry
    {"help", "help", "show this help", "", "", nullptr},
    {"info", "info MOVIE", "print the movie's header information and tag count", "", "", RunInfo},
    {"tree", "tree MOVIE", "print the resource tree, one item a line", "", "", RunTree},
    {"code", "code MOVIE [--item PATH] [--pcode | --raw] [--html]",
     "print the code of the script items (or of one tree item)", "item", "pcode raw html", RunCode},
    {"extract", "extract MOVIE --item PATH --out FILE",
     "save one resource or frame as a movie of its own", "item out", "", RunExtract},
    {"krs", "krs MOVIE --item PATH --out DIR [--name NAME] | krs --read FILE",
     "save one shape with its images as a krs file, or list what a krs file holds", "item out name read", "",
     nullptr},
    {"flex", "flex MOVIE [--out FOLDER [--name PROJECT] [--version 3|4] [--css] | --mxml CLASS]",
     "name the classes of a Flex application, or write it as a Flex project, or print one class as MXML",
     "out name version mxml", "css", nullptr},
    {"panel", "panel MOVIE [--tab movieinfo|taginfo|instance|label] [--item PATH]",
     "print one tab of the information panel as tab-separated lines (taginfo needs --item)", "tab item", "",
     RunPanel},
    {"probe", "probe FILE", "print the summary of an FLV or F4V video file", "", "", nullptr},
    {"prefs", "prefs [get KEY | set KEY VALUE... | reset]", "show or change the preferences", "",
     "", nullptr},
    {"svg", "svg MOVIE --out FILE", "write the movie's shapes (or its texts) as an SVG document", "out", "", nullptr},
    {"batch",
     "batch --out DIR --resources [--kinds LIST] [--sprite-frames] [--as-swf LIST] [--code source|pcode|raw] "
     "[--html] [--log] PATH...",
     "write the resources and scripts of many movies into kind folders", "out kinds as-swf code",
     "resources sprite-frames html log", nullptr},
    {"replace", "replace MOVIE --out FILE [--set PATH FILE]... [--text PATH TEXT]... [--font FACE] [--size PX]",
     "write the movie anew with images, event sounds and shapes taken from files and texts rewritten",
     "out set/2 text/2 font size", "", nullptr},
    {"export",
     "export MOVIE --out FOLDER [--item PATH]... [--shape swf|svg|krs] [--image native|swf] "
     "[--sound native|swf] [--video native|swf] [--font swf|svg] [--text txt|swf|svg] [--sprite swf|html] "
     "[--frames-of-sprites] [--action as|html] [--code source|pcode|raw] [--existing skip|overwrite|cancel]",
     "write the resources and scripts of a movie (or of the given items) into kind folders",
     "out item/1 shape image sound video font text sprite action code existing", "frames-of-sprites", nullptr},
    {"model", "model MOVIE [--tweens] [--text-shapes]", "print the movie model that the exports are made from", "",
     "tweens text-shapes", nullptr},
    {"rebuild", "rebuild MOVIE --out FILE [--swf-version N] [--compress]",
     "diagnostic: write the movie anew from its model, as the exports see it", "out swf-version", "compress",
     nullptr},
    {"html5", "html5 MOVIE [--out PAGE] [--item PATH]",
     "write the movie (or one sprite) as an HTML5 page holding it as JSON", "out item", "", nullptr},
    {"urls", "urls MOVIE [--map FILE --out OUT]",
     "list the web addresses of the scripts, or write the movie with script strings replaced", "map out", "",
     nullptr},
    {"xfl", "xfl MOVIE --out PATH [--motion-precision P] [--no-guides] [--folders] [--static-text-as-shapes]",
     "write the movie as an XFL document folder (PATH without .xfl), class files beside it",
     "out motion-precision", "no-guides folders static-text-as-shapes", nullptr},
    {"fla",
     "fla MOVIE --out FILE [--version N] [--motion-precision P] [--no-guides] [--no-folders] "
     "[--static-text-as-shapes]",
     "write the movie as an authoring document (version 6 to 10; ActionScript 3 needs 9 or 10) with its class "
     "and project files",
     "out version motion-precision", "no-guides no-folders static-text-as-shapes", nullptr},
    {"window", "window [MOVIE...] [-fla MOVIE]",
     "the desktop program: open the main window with the movies (or only the FLA export window)", "", "",
     RunWindow},
    {"screenshot", "screenshot [MOVIE] --out FILE.png [--window NAME] [--size WxH] [--wait SEC]",
     "draw a window (main, prefs, splash) without a display and write it as a PNG image",
     "out window size wait", "", RunScreenshot},
};

// Printed after the command list by PrintHelp.
const char kItemPathHelp[] =
    R"help(Item paths (--item, the "// ---- " lines of code) are the lines of the tree from
the movie down, joined with "/"; the movie's own name may be left out, and a
group named without its count ("Shape" for "Shape(3)"). In a name "\", "/"
and "#" are written "\\", "\/" and "\#", control bytes "\n", "\r", "\t" or
"\xHH"; the second and later items of one name in one folder end in "#2",
"#3", ...
)help";

// Splits the list on whitespace and needs an exact word match, so a null list matches nothing. The
// suffix is part of the word: for "out set/2", asking for "set" gives false and "set/2" gives
// true.
bool InList(const char* list, const std::string& name)
{
    std::istringstream words(list ? list : "");
    std::string w;
    while (words >> w)
        if (w == name)
            return true;
    return false;
}

// Each usage is padded to 44 columns before its summary. "info MOVIE" (10 characters) gets 34
// spaces, then one more. A usage of 44 or more characters gets only the single space.
void PrintHelp(std::ostream& out)
{
    out << "vexorin " VEX_VERSION " - SWF movie decompiler and converter\n\n"
           "Usage: vexorin COMMAND [ARGS...]\n"
           "       vexorin --help | --version\n\n"
           "Commands:\n";
    for (const CommandInfo& c : Commands()) {
        std::string usage = c.usage;
        out << "  " << usage;
        for (size_t i = usage.size(); i < 44; ++i)
            out << ' ';
        out << ' ' << c.summary << '\n';
    }
    out << "\n" << kItemPathHelp
        << "\nExit status: 0 success, 1 the input could not be processed, 2 usage error.\n";
}

// The files a command reads: its positional words (except for prefs, whose
// words are keys and values) and the files named by options.
std::vector<std::string> InputFiles(const CommandInfo& cmd, const CommandArgs& args)
{
    std::vector<std::string> files;
    // The words of prefs are keys and values, not files, so they are not checked.
    if (std::string_view(cmd.name) != "prefs")
        files = args.positional;
    // --map (urls) and --read (krs) name files that are read.
    for (const char* name : {"map", "read"})
        if (args.HasOption(name))
            files.push_back(args.Option(name));
    // Only the second word of a two-word --set is a file. The first is an item path, and --text
    // words are never files.
    for (const auto& [name, words] : args.repeated)
        if (name == "set" && words.size() == 2)
            files.push_back(words[1]);
    return files;
}

// A FIFO or device would make the read wait forever, and --out naming an input
// would replace it: both are refused before anything is opened or written.
int CheckFiles(CommandContext& ctx, const CommandInfo& cmd)
{
    const std::string out = ctx.args.Option("out");
    struct stat so {};
    // With no --out, outExists stays false and the same-file test below never fires.
    const bool outExists = !out.empty() && ::stat(out.c_str(), &so) == 0;
    const std::vector<std::string> files = InputFiles(cmd, ctx.args);
    for (size_t i = 0; i < files.size(); ++i) {
        const std::string& file = files[i];
        struct stat si {};
        // Missing or unnamed files are left to the command itself to report.
        if (file.empty() || ::stat(file.c_str(), &si) != 0)
            continue;
        // Folders pass, since batch takes them as PATH. A FIFO or device stops here before the
        // command opens it.
        if (!S_ISREG(si.st_mode) && !S_ISDIR(si.st_mode))
            return FailInput(ctx, file, "is not a regular file");
        // replace and urls save over their movie on purpose, once the rewritten movie is whole.
        const std::string_view name = cmd.name;
        // Only positional inputs may be overwritten in place. With "urls M --map M --out M", M at
        // index 0 is allowed, but the --map copy at index 1 is refused as "a file being read".
        const bool inPlace = (name == "replace" || name == "urls") && i < ctx.args.positional.size();
        // Comparing device and inode also catches an --out that reaches the input through a hard
        // link or another path spelling.
        if (outExists && !inPlace && S_ISREG(si.st_mode) && si.st_dev == so.st_dev && si.st_ino == so.st_ino)
            return FailInput(ctx, out, std::string(i < ctx.args.positional.size() ? "is the movie being read"
                                                                                  : "is a file being read") +
                                           "; choose another output file");
    }
    return kExitOk;
}

}  // namespace

// The span covers the whole table in its written order, which is also the order of --help.
std::span<const CommandInfo> Commands() { return kCommands; }

bool CommandArgs::HasFlag(const std::string& name) const
{
    // Linear search. A flag given twice is stored twice and found either way.
    return std::find(flags.begin(), flags.end(), name) != flags.end();
}

std::string CommandArgs::Option(const std::string& name, const std::string& fallback) const
{
    auto it = options.find(name);
    // An option given with an empty value ("--out=") returns that empty string, not the fallback.
    return it == options.end() ? fallback : it->second;
}

bool ParseCommandArgs(const CommandInfo& cmd, const std::vector<std::string>& words,
                      CommandArgs& out, std::string& error)
{
    bool onlyPositional = false;
    for (size_t i = 0; i < words.size(); ++i) {
        const std::string& w = words[i];
        // A word counts as an option only if it is at least three characters long and starts with
        // "--". So "-h", "-" and a bare "--" take the positional branch. A bare "--" is never
        // stored as a word, and it switches every later word to positional.
        if (onlyPositional || w.size() < 3 || w.compare(0, 2, "--") != 0) {
            if (w == "--") {
                onlyPositional = true;
                continue;
            }
            out.positional.push_back(w);
            continue;
        }
        std::string name = w.substr(2);
        std::string value;
        bool hasValue = false;
        // Splits at the first '=', so "--map=a=b" gives the name "map" and the value "a=b".
        if (auto eq = name.find('='); eq != std::string::npos) {
            value = name.substr(eq + 1);
            name.resize(eq);
            hasValue = true;
        }
        // The one-word repeatable form accepts both "--item=P" and "--item P". Each occurrence is
        // appended in order.
        if (InList(cmd.valuedOptions, name + "/1")) {
            // A repeatable option of one value.
            if (!hasValue) {
                // The value is taken from the next word even when it starts with "--". So "--out
                // --html" sets out to "--html".
                if (i + 1 >= words.size()) {
                    error = "option --" + name + " needs a value";
                    return false;
                }
                value = words[++i];
            }
            out.repeated.push_back({name, {value}});
        } else if (!hasValue && InList(cmd.valuedOptions, name + "/2")) {
            if (i + 2 >= words.size()) {
                error = "option --" + name + " needs two values";
                return false;
            }
            out.repeated.push_back({name, {words[i + 1], words[i + 2]}});
            i += 2;
        } else if (InList(cmd.valuedOptions, name)) {
            if (!hasValue) {
                if (i + 1 >= words.size()) {
                    error = "option --" + name + " needs a value";
                    return false;
                }
                value = words[++i];
            }
            // A plain valued option given twice keeps the last value.
            out.options[name] = value;
        } else if (InList(cmd.flagOptions, name) && !hasValue) {
            out.flags.push_back(name);
        } else {
            error = "unknown option --" + name;
            return false;
        }
    }
    // `out` is only appended to, never cleared. A caller reusing one CommandArgs keeps the earlier
    // words.
    return true;
}

int FailInput(CommandContext& ctx, const std::string& file, const std::string& reason)
{
    // Names from the movie may hold newlines or terminal codes: one line, shown escaped.
    ctx.err << "vexorin: " << EscapeControls(file) << ": " << EscapeControls(reason) << '\n';
    return kExitFailed;
}

int FailUsage(CommandContext& ctx, const CommandInfo& cmd, const std::string& reason)
{
    ctx.err << "vexorin " << cmd.name << ": " << reason << "\nusage: vexorin " << cmd.usage
            << '\n';
    return kExitUsage;
}

// args[0] is the command name. Converters later receive the whole vector again, name included.
int RunCommandLine(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    if (args.empty()) {
        err << "vexorin: no command given (try 'vexorin --help')\n";
        return kExitUsage;
    }
    const std::string& first = args[0];
    // Checked before the table, so "help" never reaches the table's help row.
    if (first == "--help" || first == "-h" || first == "help") {
        PrintHelp(out);
        return kExitOk;
    }
    if (first == "--version") {
        out << "vexorin " VEX_VERSION "\n";
        return kExitOk;
    }
    const CommandInfo* cmd = nullptr;
    // Exact, case-sensitive name match.
    for (const CommandInfo& c : Commands())
        if (first == c.name)
            cmd = &c;
    if (!cmd) {
        err << "vexorin: unknown command '" << first << "' (try 'vexorin --help')\n";
        return kExitUsage;
    }
    CommandContext ctx{{}, out, err};
    std::string error;
    // Only the words after the command name are parsed into ctx.args.
    if (!ParseCommandArgs(*cmd, {args.begin() + 1, args.end()}, ctx.args, error))
        return FailUsage(ctx, *cmd, error);
    try {
        // Runs inside the try block, so a stat failure that throws is reported like any command
        // error.
        if (int status = CheckFiles(ctx, *cmd); status != kExitOk)
            return status;
        // The counter is shared across the whole run and is reset so that only this command's
        // refusals are counted. The warning below is printed whatever status the command returned.
        swfbitmap::RefusedImages() = 0;
        const int status = cmd->run ? cmd->run(ctx) : RunConverter(*cmd, args, ctx);
        if (const uint64_t refused = swfbitmap::RefusedImages())
            err << "vexorin: warning: " << refused << " image(s) left out: a movie's images would pass "
                << swfbitmap::kMaxDecodedPixels << " decoded pixels\n";
        return status;
    } catch (const std::bad_alloc&) {
        err << "vexorin: " << cmd->name << ": out of memory\n";
    } catch (const std::exception& e) {
        err << "vexorin: " << cmd->name << ": " << e.what() << '\n';
    }
    // Reached only after a caught exception. Each path that returns normally returns earlier.
    return kExitFailed;
}

}  // namespace vex::app
