// Headless commands of the vexorin program. Each command lives in a Cmd*.cpp
// file of its own and is listed once in Commands.cpp.
#pragma once

#include <iosfwd>
#include <map>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace vex::app {

enum ExitCode : int {
    kExitOk = 0,      // done
    kExitFailed = 1,  // the input could not be processed
    kExitUsage = 2,   // the command line is wrong
};

// Arguments of one command, split into positional words, valued options
// ("--out FILE" or "--out=FILE") and flags ("--html").
struct CommandArgs {
    std::vector<std::string> positional;
    std::map<std::string, std::string> options;
    std::vector<std::string> flags;
    // Options listed as "name/1" (one word) or "name/2" (two words) may be repeated; every
    // occurrence in command-line order ("--set PATH FILE").
    std::vector<std::pair<std::string, std::vector<std::string>>> repeated;

    bool HasFlag(const std::string& name) const;
    // The option's value, or fallback when it was not given.
    std::string Option(const std::string& name, const std::string& fallback = {}) const;
    bool HasOption(const std::string& name) const { return options.count(name) != 0; }
};

struct CommandContext {
    CommandArgs args;
    std::ostream& out;
    std::ostream& err;
};

using CommandFn = int (*)(CommandContext&);

struct CommandInfo {
    const char* name;
    const char* usage;         // e.g. "info MOVIE"
    const char* summary;       // one line for --help
    const char* valuedOptions; // space separated names that take a value, e.g. "item out"
    const char* flagOptions;   // space separated flag names, e.g. "html pcode raw"
    CommandFn run;             // null for the converters (Converters.h)
};

std::span<const CommandInfo> Commands();

// Splits the words after the command name. Returns false and sets `error`
// on an unknown option or a missing value.
bool ParseCommandArgs(const CommandInfo& cmd, const std::vector<std::string>& words,
                      CommandArgs& out, std::string& error);

// Runs the program's command line (without argv[0]) and returns the exit status.
int RunCommandLine(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// Prints "vexorin: <file>: <reason>" to err and returns kExitFailed.
int FailInput(CommandContext& ctx, const std::string& file, const std::string& reason);
// Prints the usage error and the command's usage line and returns kExitUsage.
int FailUsage(CommandContext& ctx, const CommandInfo& cmd, const std::string& reason);

}  // namespace vex::app
