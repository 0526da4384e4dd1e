// ActionScript class files written beside an exported document: a class
// a.b.C becomes <folder>/a/b/C.as (UTF-8 with a byte-order mark) and is
// listed in the project as "./a/b/C".
#pragma once

#include <ostream>
#include <set>
#include <string>
#include <vector>

class CProjectFile;
class CSWFParse;

struct FLAClassFile {
    std::string className;  // as the movie names it
    std::string written;    // the name as written: safe segments joined by "."
    std::string path;       // the file
    std::string listed;     // as the project lists it: "./a/b/C"
    std::string content;    // the file's bytes until written
    bool ok = false;        // written
    std::string error;      // why it was not written
};

// The class files one export names, relative to its folder ("a/b/C.as"): a
// second class whose name reduces to a taken file gets the next free number
// ("a/b/C#2.as"), as the resource export numbers scripts.
using FLAClassFileNames = std::set<std::string>;

// Class names come from the movie: the name is made valid UTF-8 and every
// segment one safe path component, so the file stays under `folder`.
// Answers the segments as written (at least one).
std::vector<std::string> FLAClassPathSegments(const std::string& className);

// Names one class file under `folder` (no closing "/") and keeps its content,
// without writing. A name that had to change is reported on `console`. The
// text is UTF-8, or legacy code-page text converted.
FLAClassFile FLANameClassFile(const std::string& folder, const std::string& className, const std::string& text,
                              std::ostream* console, FLAClassFileNames* taken = nullptr);

// Writes a named class file, making its package folders one at a time, never
// through a link or over a file; when written and `project` is given, lists it.
// Sets `error` when it cannot be written.
void FLAWriteNamedClassFile(const std::string& folder, FLAClassFile& file, CProjectFile* project);

// Names and writes one class file.
FLAClassFile FLAWriteClassFile(const std::string& folder, const std::string& className, const std::string& text,
                               CProjectFile* project, std::ostream* console, FLAClassFileNames* taken = nullptr);

// The class source of an ActionScript 2 class as the model keeps it, without
// its "#initclip" opening line and "#endinitclip" closing line; each is cut
// only where present.
std::string FLAAS2ClassText(const std::string& source);

// Every public ActionScript 3 class of the movie as a class file (plain
// decompiled text, whatever the calling thread's HTML switch says).
std::vector<FLAClassFile> FLAWriteAS3ClassFiles(CSWFParse& movie, const std::string& folder, CProjectFile* project,
                                                std::ostream* console, FLAClassFileNames* taken = nullptr);
// The same files named, not written.
std::vector<FLAClassFile> FLANameAS3ClassFiles(CSWFParse& movie, const std::string& folder, std::ostream* console,
                                               FLAClassFileNames* taken);
