// `vexorin info MOVIE`: the movie's header information and its tag count.
#include <cstdio>
#include <ostream>
#include <string>

#include "SWFBase/SWFParse/SWFParse.h"
#include "Vexorin/Commands.h"

namespace vex::app {

// Returns kExitUsage unless exactly one positional argument is given; otherwise parses the file
// structure and prints seven header lines.
int RunInfo(CommandContext& ctx)
{
    if (ctx.args.positional.size() != 1) {
        ctx.err << "vexorin info: expected one movie\nusage: vexorin info MOVIE\n";
        return kExitUsage;
    }
    const std::string& path = ctx.args.positional[0];
    CSWFParse movie;
    movie.m_strPath = path;
    size_t slash = path.find_last_of('/');
    // The file name is the part after the last '/', so "a/b/m.swf" gives "m.swf", and a path
    // without a slash is used whole.
    movie.m_strFileName = slash == std::string::npos ? path : path.substr(slash + 1);
    if (!movie.ParseFileStructure(path.c_str(), false)) {
        std::string reason = movie.GetLastError();
        // An empty parser error is replaced by a generic reason, so the failure line always states
        // something.
        return FailInput(ctx, path, reason.empty() ? "not a readable SWF movie" : reason);
    }
    char rate[32];
    // %g drops trailing zeros, so a rate of 24.0 prints as "24" and 12.5 as "12.5".
    snprintf(rate, sizeof rate, "%g", static_cast<double>(movie.m_fFrameRate));
    ctx.out << "signature: " << (movie.m_bCompressed ? "CWS" : "FWS") << '\n'
            << "version: " << static_cast<int>(movie.m_nSWFVersion) << '\n'
            << "file length: " << movie.m_nFileLength << '\n'
            << "frame size: " << movie.m_nFrameWidth << " x " << movie.m_nFrameHeight << '\n'
            << "frame rate: " << rate << '\n'
            << "frame count: " << movie.m_nFrameCount << '\n'
            << "tags: " << movie.m_nTagCount << '\n';
    return kExitOk;
}

}  // namespace vex::app
