// The converters linked into the program that runs them: the tests, the
// benchmarks, the window program and the converters' module itself.
#include <ostream>
#include <string_view>

#include "Vexorin/Converters.h"

namespace vex::app {

// Each converter's entry point, defined in its Cmd*.cpp file.
int RunKrs(CommandContext& ctx);
int RunFlex(CommandContext& ctx);
int RunProbe(CommandContext& ctx);
int RunPrefs(CommandContext& ctx);
int RunBatch(CommandContext& ctx);
int RunReplace(CommandContext& ctx);
int RunSvg(CommandContext& ctx);
int RunModel(CommandContext& ctx);
int RunRebuild(CommandContext& ctx);
int RunHtml5(CommandContext& ctx);
int RunUrls(CommandContext& ctx);
int RunExport(CommandContext& ctx);
int RunXfl(CommandContext& ctx);
int RunFla(CommandContext& ctx);

namespace {

struct ConverterEntry {
    std::string_view name;
    CommandFn run;
};

const ConverterEntry kConverters[] = {
    {"krs", RunKrs},         {"flex", RunFlex},       {"probe", RunProbe}, {"prefs", RunPrefs},
    {"batch", RunBatch},     {"replace", RunReplace}, {"svg", RunSvg},     {"model", RunModel},
    {"rebuild", RunRebuild}, {"html5", RunHtml5},     {"urls", RunUrls},   {"export", RunExport},
    {"xfl", RunXfl},         {"fla", RunFla},
};

}  // namespace

int RunConverter(const CommandInfo& cmd, const std::vector<std::string>&, CommandContext& ctx)
{
    for (const ConverterEntry& c : kConverters)
        if (c.name == cmd.name)
            return c.run(ctx);
    ctx.err << "vexorin: " << cmd.name << ": no such converter\n";
    return kExitFailed;
}

}  // namespace vex::app
