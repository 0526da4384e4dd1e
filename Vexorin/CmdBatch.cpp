// vexorin batch --out DIR --resources [...] PATH...: the resources and scripts
// of many movies, each into kind folders under a folder named after it.
#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <optional>
#include <ostream>
#include <sstream>
#include <variant>

#include "KMCommon/MacCommon/FileUtil.h"
#include "Vexorin/CmdSupport.h"
#include "Vexorin/MultiExportRun.h"
#include "Vexorin/PreferenceData.h"
#include "Vexorin/ResourceTree.h"

namespace vex::app {

namespace {

// A volatile sig_atomic_t is one of the few types a signal handler may write. The loop in RunBatch
// polls it.
volatile std::sig_atomic_t g_stopRequested = 0;

// Given C linkage, as a sigaction handler takes.
extern "C" void RequestStop(int)
{
    g_stopRequested = 1;
}

// SIGINT and SIGTERM cancel the run (like its Cancel button) while it goes.
class StopSignals {
public:
    StopSignals()
    {
        // Cleared so that a signal caught during an earlier run does not cancel this one.
        g_stopRequested = 0;
        struct sigaction action {};
        action.sa_handler = RequestStop;
        sigemptyset(&action.sa_mask);
        // The previous actions are kept, and the destructor puts them back, so the signals behave
        // as before once the run is over.
        sigaction(SIGINT, &action, &m_int);
        sigaction(SIGTERM, &action, &m_term);
    }
    ~StopSignals()
    {
        sigaction(SIGINT, &m_int, nullptr);
        sigaction(SIGTERM, &m_term, nullptr);
    }

private:
    struct sigaction m_int {}, m_term {};
};

// Maps a --kinds word to the bool member it switches, through a pointer to member.
struct KindSwitch {
    const char* word;
    bool _MultiExportPara_::*field;
};

const KindSwitch kKindSwitches[] = {
    {"shape", &_MultiExportPara_::bExportShape},   {"morph", &_MultiExportPara_::bExportMShape},
    {"image", &_MultiExportPara_::bExportImage},   {"sound", &_MultiExportPara_::bExportSound},
    {"video", &_MultiExportPara_::bExportVideo},   {"font", &_MultiExportPara_::bExportFont},
    {"text", &_MultiExportPara_::bExportText},     {"sprite", &_MultiExportPara_::bExportSprite},
    {"button", &_MultiExportPara_::bExportButton}, {"frame", &_MultiExportPara_::bExportFrame},
    {"action", &_MultiExportPara_::bExportAction}, {"misc", &_MultiExportPara_::bExportMisc},
};

struct TypeSwitch {
    const char* word;
    int _MultiExportPara_::*field;
};

// Maps --as-swf words to int members. One word may name both a kind and a type, as "image" does.
const TypeSwitch kTypeSwitches[] = {
    {"image", &_MultiExportPara_::typeImage},
    {"sound", &_MultiExportPara_::typeSound},
    {"video", &_MultiExportPara_::typeVideo},
    {"text", &_MultiExportPara_::typeText},
};

std::vector<std::string> Words(const std::string& list)
{
    std::vector<std::string> words;
    std::stringstream in(list);
    std::string w;
    // Splits at commas. "image,sound" gives two words, and "a,,b" gives an empty word, which is
    // reported as unknown. A trailing comma adds nothing, and an empty list gives no words.
    while (std::getline(in, w, ','))
        words.push_back(w);
    return words;
}

bool SetKinds(_MultiExportPara_& para, const std::string& list, std::string& error)
{
    // Every kind is cleared first, so the list names exactly the kinds exported. An empty list
    // leaves none.
    for (const KindSwitch& k : kKindSwitches)
        para.*k.field = false;
    for (const std::string& w : Words(list)) {
        bool known = false;
        for (const KindSwitch& k : kKindSwitches)
            if (w == "all" || w == k.word) {
                para.*k.field = true;
                known = true;
            }
        if (!known) {
            error = "unknown kind '" + w + "' in --kinds";
            return false;
        }
    }
    return true;
}

bool SetMovieTypes(_MultiExportPara_& para, const std::string& list, std::string& error)
{
    for (const std::string& w : Words(list)) {
        bool known = false;
        for (const TypeSwitch& t : kTypeSwitches)
            if (w == t.word) {
                // Listed types are set to 1; unlisted ones keep what the inputs already held.
                para.*t.field = 1;
                known = true;
            }
        if (!known) {
            error = "--as-swf takes image, sound, video or text, not '" + w + "'";
            return false;
        }
    }
    return true;
}

std::string PrefText(const PreferenceData& prefs, const char* key, const char* fallback)
{
    // A number comes back as decimal text, e.g. 1 becomes "1", so callers compare strings. Any
    // other value type gives the fallback.
    auto value = prefs.GetPreferenceItem(key, kPrefTypeValue);
    if (!value)
        return fallback;
    if (const auto* text = std::get_if<std::string>(&*value))
        return *text;
    if (const auto* number = std::get_if<int64_t>(&*value))
        return std::to_string(*number);
    return fallback;
}

// "HowToSelFlaVersion" is held at 0 for the run, in memory only.
class FlaVersionHold {
public:
    explicit FlaVersionHold(PreferenceData& prefs)
        : m_prefs(prefs), m_kept(prefs.GetPreferenceItem("HowToSelFlaVersion", kPrefTypeValue))
    {
        // Stores 0 as an int64 value. The destructor puts back the kept value, whether it was
        // present or not.
        const std::optional<PreferenceValue> zero(std::in_place, std::in_place_type<int64_t>, 0);
        m_prefs.SetPreferenceItem(zero, "HowToSelFlaVersion");
    }
    ~FlaVersionHold() { m_prefs.SetPreferenceItem(m_kept, "HowToSelFlaVersion"); }

private:
    PreferenceData& m_prefs;
    std::optional<PreferenceValue> m_kept;
};

}  // namespace

int RunBatch(CommandContext& ctx)
{
    const CommandInfo& self = CommandNamed("batch");
    const CommandArgs& args = ctx.args;
    // The checks run in order, so only the first problem found is reported.
    if (!args.HasOption("out") || args.Option("out").empty())
        return FailUsage(ctx, self, "--out DIR is needed");
    if (!args.HasFlag("resources"))
        return FailUsage(ctx, self, "no step chosen (--resources)");
    if (args.positional.empty())
        return FailUsage(ctx, self, "no movie or folder given");

    MultiExportInputs inputs;
    std::string error;
    if (args.HasOption("kinds") && !SetKinds(inputs.para, args.Option("kinds"), error))
        return FailUsage(ctx, self, error);
    if (args.HasOption("as-swf") && !SetMovieTypes(inputs.para, args.Option("as-swf"), error))
        return FailUsage(ctx, self, error);
    const std::string code = args.Option("code", "source");
    if (code != "source" && code != "pcode" && code != "raw")
        return FailUsage(ctx, self, "--code takes source, pcode or raw");
    // source gives 0, pcode 1 and raw 2.
    inputs.codeForm = code == "raw" ? 2 : code == "pcode" ? 1 : 0;
    inputs.para.bExportFrameofSprite = args.HasFlag("sprite-frames");
    inputs.para.typeAction = args.HasFlag("html") ? 1 : 0;

    for (const std::string& path : args.positional)
        AddMovieFiles(inputs.movies, path, true);
    if (inputs.movies.empty())
        return FailUsage(ctx, self, "no movie found under the paths given");

    PreferenceData& prefs = PreferenceData::sharedPreferenceData();
    inputs.para.bGenComment = PrefText(prefs, "GenComment", "false") == "true";
    inputs.para.bBrance = PrefText(prefs, "Braces", "1") == "1" ? 1 : 0;
    const std::string ident = PrefText(prefs, "Ident", "4");
    // "100" gives 64, "abc" gives 0 through atoi, and an empty value gives 4.
    inputs.para.indent = ident.empty() ? 4 : std::max(0, std::min(64, std::atoi(ident.c_str())));
    inputs.writeLog = args.HasFlag("log") || PrefText(prefs, "WriteUserInformation", "false") == "true";

    inputs.outputFolder = OutputFolderOf(args.Option("out"));
    // An empty folder from OutputFolderOf, or one that cannot be created, ends the command before
    // any work starts.
    if (inputs.outputFolder.empty() || !CheckPathAndCreate(inputs.outputFolder))
        return FailInput(ctx, args.Option("out"), "the output folder could not be created");
    // Half-written files of an earlier run that was killed.
    RemoveStaleTempFiles(inputs.outputFolder, 4, false);

    uint64_t movieBytes = 0;
    for (const std::string& movie : inputs.movies)
        movieBytes += FileBytes(movie);
    // The budget is derived from the summed sizes of all the movies, so more input allows more
    // output.
    OutputBudget budget(OutputBudget::ForMovies(movieBytes));
    // These are declared after the budget and before the run, so they are destroyed in reverse
    // order. The run goes first, then the signal actions and the preference are restored, then the
    // budget.
    FlaVersionHold hold(prefs);
    StopSignals signals;
    CMultiExportRun run(std::move(inputs));
    if (int rc = run.Start(); rc != 0)
        return FailInput(ctx, args.Option("out"),
                         "the conversion thread could not be started (error " + std::to_string(rc) + ")");
    for (;;) {
        // Checked at every update too: small movies keep them coming faster
        // than any wait runs out.
        if (g_stopRequested || OutputBudget::Spent())
            run.Cancel();
        MultiExportUpdate update;
        // False means 100 ms passed with no update. The loop then comes back to check the stop
        // flag and the budget again.
        if (!run.TakeUpdate(update, std::chrono::milliseconds(100)))
            continue;
        switch (update.kind) {
        case MultiExportUpdate::kTips:
            // Texts are escaped before they reach the terminal. Tips are flushed so that progress
            // shows at once.
            ctx.out << EscapeControls(update.text) << '\n' << std::flush;
            break;
        case MultiExportUpdate::kMovieFailed:
            ctx.err << "vexorin: " << EscapeControls(update.text) << ": "
                    << EscapeControls(update.detail) << '\n';
            break;
        case MultiExportUpdate::kFileFailed:
            ctx.err << "vexorin: " << EscapeControls(update.text) << ": could not be written\n";
            break;
        default:
            break;
        }
        // kFinished ends the loop only after the switch, so it is handled like any other update
        // first.
        if (update.kind == MultiExportUpdate::kFinished)
            break;
    }
    // Waits for the conversion thread to end before the summary is read.
    run.Join();
    const MultiExportSummary summary = run.Summary();
    ctx.out << summary.text << '\n';
    if (OutputBudget::Spent())
        ctx.err << "vexorin: the run stopped at its output budget of " << OutputBudget::Limit()
                << " bytes; the files written so far are kept\n";
    // Any failed movie, any unwritten file or a cancellation gives kExitFailed.
    const bool clean = summary.failed == 0 && summary.filesNotWritten == 0 && !summary.cancelled;
    return clean ? kExitOk : kExitFailed;
}

}  // namespace vex::app
