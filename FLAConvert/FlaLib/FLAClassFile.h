// ActionScript class files written beside an exported document: a class
// a.b.C becomes <folder>/a/b/C.as (UTF-8 with a byte-order mark) and is
// listed in the project as "./a/b/C".
#pragma once

#include <ostream>
#include <string>
#include <vector>

class CProjectFile;
class CSWFParse;

struct FLAClassFile {
    std::string className;  // as the movie names it
    std::string written;    // the name as written: safe segments joined by "."
    std::string path;       // the file
    bool ok = false;        // written
};

// Class names come from the movie: the name is made valid UTF-8 and every
// segment one safe path component, so the file stays under `folder`.
// Answers the segments as written (at least one).
std::vector<std::string> FLAClassPathSegments(const std::string& className);

// Writes one class file under `folder` (no closing "/") and, when written
// and `project` is given, lists it. A name that had to change is reported
// on `console`. The text is UTF-8, or legacy code-page text converted.
FLAClassFile FLAWriteClassFile(const std::string& folder, const std::string& className, const std::string& text,
                               CProjectFile* project, std::ostream* console);

// The class source of an ActionScript 2 class as the model keeps it, without
// its "#initclip" opening line and "#endinitclip" closing line; each is cut
// only where present.
std::string FLAAS2ClassText(const std::string& source);

// Every public ActionScript 3 class of the movie as a class file (plain
// decompiled text, whatever the calling thread's HTML switch says).
std::vector<FLAClassFile> FLAWriteAS3ClassFiles(CSWFParse& movie, const std::string& folder, CProjectFile* project,
                                                std::ostream* console);
