// The commands whose converters need the big libraries (XML, JSON, sound
// encoders). The program keeps them in a module of its own, opened on the
// first such command, so the reader's commands start without them; tests,
// benchmarks and the window program link them in.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Vexorin/Commands.h"

namespace vex::app {

// Runs the converter command `cmd` (a table row without an entry of its own).
// `commandLine` is the program's whole command line. Two definitions, one per
// program kind: ConvertersLinked.cpp calls the entry directly,
// ConvertersModule.cpp goes through the module.
int RunConverter(const CommandInfo& cmd, const std::vector<std::string>& commandLine, CommandContext& ctx);

// The module's one exported entry answers this table.
struct ConverterModule {
    int abi;                    // kConverterModuleAbi of the build that made the module
    unsigned contextSize;       // sizeof(CommandContext) there
    // Registers the module's hooks and arguments, runs the command and adds
    // the images it left out to `refusedImages`.
    int (*run)(const char* command, const std::vector<std::string>& commandLine, CommandContext& ctx,
               uint64_t& refusedImages);
};

// Raised whenever ConverterModule or the types it passes change shape.
constexpr int kConverterModuleAbi = 1;

constexpr const char kConverterModuleFile[] = "libvexorin-convert.so";
constexpr const char kConverterModuleEntry[] = "vexorin_converter_module";

}  // namespace vex::app
