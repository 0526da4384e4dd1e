// Small helpers shared by the movie commands (tree, code, extract, model,
// rebuild).
#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

#include "Vexorin/Commands.h"

struct TREENAMES;
class CSWFParse;
class kroLibrary;
class kroSprite;

namespace vex::app {

// The command table's entry of that name (the table always has it).
const CommandInfo& CommandNamed(const char* name);

// One node a line, indented two spaces per level.
void PrintResourceTree(std::ostream& out, const TREENAMES* root);

// Script items of the tree (payload kinds 4, 5, 7, 8, 9).
bool IsScriptItem(const TREENAMES* node);
// The node itself when it is a script item; else the script items below it
// that have no script items below them, in tree order.
std::vector<TREENAMES*> CodeItems(TREENAMES* node);

// The size of the file at `path`; 0 when it cannot be read.
uint64_t FileBytes(const std::string& path);

// What a command does with the imported model; answers the exit status.
using MovieModelUse = std::function<int(const CSWFParse& parse, kroSprite& movie, kroLibrary& library)>;

// Reads the movie at `path` and imports it into a fresh model library as the
// exports do (static texts as shapes when asked), under the conversion guard;
// `use` sees the model while it lives. A movie that does not read or import
// fails as input, and `use` is not called.
int WithMovieModel(CommandContext& ctx, const std::string& path, bool textShapes, const MovieModelUse& use);

}  // namespace vex::app
