// Small helpers shared by the movie commands (tree, code, extract).
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "Vexorin/Commands.h"

struct TREENAMES;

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

}  // namespace vex::app
