// The outside compilers that turn edited script sources back into bytes: how
// they are called and where their files go. Compilers start from an argument
// vector, never through a shell; their paths and extra options come from the
// configuration table only; names from a movie become file names only as
// checked path components inside the work folder.
#pragma once

#include <string>
#include <vector>

namespace outside_compiler {

// Starts `argv` (argv[0] a path, or with `searchPath` a name looked up on
// PATH) and waits for it: its exit status, -1 when it could not start or did
// not exit normally.
int Run(const std::vector<std::string>& argv, bool searchPath);

// The work folder of a movie, ending in '/': the temp root + the movie's bare
// name as one safe component. Empty when the root is empty or relative.
std::string WorkFolder(const std::string& tempRoot, const std::string& moviePath);

// The kind code the ActionScript 1/2 compiler takes for a block kind.
int AS12KindCode(int blockKind);

// The ActionScript 1/2 compiler's arguments: "AS12C" in `compilerFolder`,
// the kind code, the source, the output and the class path when there is one.
// Empty when no compiler folder is configured.
std::vector<std::string> AS12Arguments(const std::string& compilerFolder, int kindCode, const std::string& source,
                                       const std::string& output, const std::string& classPath);

// The pieces of a qualified class name ("a.b.C" -> a, b, C), each made a safe
// path component; false for an empty, "." or ".." piece.
bool ClassPathPieces(const std::string& qualifiedName, std::vector<std::string>& pieces);
// The source file of a class under `workFolder` (pieces joined with '/',
// then ".as"); empty when the name is refused or the path leaves the folder.
std::string ClassSourceFile(const std::string& workFolder, const std::string& qualifiedName);

// The ActionScript 3 compiler's arguments: "mxmlc", the configured extra
// options split at blanks, the source path, one include per class, the main
// source file.
std::vector<std::string> MxmlcArguments(const std::string& extraOptions, const std::string& workFolder,
                                        const std::vector<std::string>& classes, const std::string& mainSource);

}  // namespace outside_compiler
