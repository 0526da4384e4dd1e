// The application's resource folder: images, pages, tutorial movies and the
// string tables. Found as $VEXORIN_RESOURCES, else the installed share
// folder, else the folder in the source tree the program was built from.
#pragma once

#include <string>

namespace vex::platform {

// The folder, without a trailing '/'; empty when none of the three exists.
std::string ResourceFolder();

// Folder + "/" + name + "." + type when that file exists; empty otherwise.
std::string PathForResource(const std::string& name, const std::string& type);

// Registers every string table of the folder's "strings" folder (one JSON
// object of key -> text per table, named TABLE.json) with the string lookup.
// Answers how many tables were read.
int LoadStringTables();

}  // namespace vex::platform
