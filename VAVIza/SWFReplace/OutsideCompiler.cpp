#include "VAVIza/SWFReplace/OutsideCompiler.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <sstream>

#include "KMCommon/MacCommon/FileUtil.h"
#include "VAVIza/SWFReplace/CSWFTagFinder.h"

extern char** environ;

namespace outside_compiler {

// Returns the program's exit status, or -1 for an empty argv, a failed spawn, a failed wait, or an
// abnormal end such as a signal. No shell is involved; searchPath selects posix_spawnp, which
// looks the program up in PATH.
int Run(const std::vector<std::string>& argv, bool searchPath)
{
    if (argv.empty() || argv[0].empty())
        return -1;
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    const int started = searchPath ? posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ)
                                   : posix_spawn(&pid, args[0], nullptr, nullptr, args.data(), environ);
    if (started != 0)
        return -1;
    int status = 0;
    // A wait interrupted by a signal is retried; any other error gives -1.
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string WorkFolder(const std::string& tempRoot, const std::string& moviePath)
{
    // Only an absolute root is accepted.
    if (tempRoot.empty() || tempRoot[0] != '/')
        return {};
    std::string root = tempRoot;
    // Trailing slashes are stripped but a lone "/" is kept: "/tmp//" becomes "/tmp".
    while (root.size() > 1 && root.back() == '/')
        root.pop_back();
    const std::string folder = root + "/" + SafePathComponent(GetFileName(moviePath));
    // A folder that SafePathComponent's result would place outside the root is refused with an
    // empty string; a success ends with "/".
    return IsPathUnder(root, folder) ? folder + "/" : std::string();
}

int AS12KindCode(int blockKind)
{
    // Block kinds 3 and 4 share code 1; out-of-range kinds give 0.
    static const int kCodes[] = {0, 2, 3, 1, 1, 4};  // by block kind 0..5
    return blockKind >= 0 && blockKind < 6 ? kCodes[blockKind] : 0;
}

std::vector<std::string> AS12Arguments(const std::string& compilerFolder, int kindCode, const std::string& source,
                                       const std::string& output, const std::string& classPath)
{
    if (compilerFolder.empty())
        return {};
    std::string compiler = compilerFolder;
    if (compiler.back() != '/')
        compiler += '/';
    // The compiler runs as AS12C inside the given folder, taking the kind code, source and output;
    // a class path, when given, is the fifth argument.
    std::vector<std::string> args{compiler + "AS12C", std::to_string(kindCode), source, output};
    if (!classPath.empty())
        args.push_back(classPath);
    return args;
}

bool ClassPathPieces(const std::string& qualifiedName, std::vector<std::string>& pieces)
{
    pieces.clear();
    size_t start = 0;
    for (;;) {
        const size_t dot = qualifiedName.find('.', start);
        // A piece is empty for a leading, trailing or doubled dot, as in ".a", "a." or "a..b", and
        // any of these makes the name invalid.
        const std::string piece = qualifiedName.substr(start, dot == std::string::npos ? dot : dot - start);
        if (piece.empty() || piece == "." || piece == "..")
            return false;
        pieces.push_back(SafePathComponent(piece));
        if (dot == std::string::npos)
            return true;
        start = dot + 1;
    }
}

std::string ClassSourceFile(const std::string& workFolder, const std::string& qualifiedName)
{
    std::vector<std::string> pieces;
    if (workFolder.empty() || !ClassPathPieces(qualifiedName, pieces))
        return {};
    std::string path = workFolder;
    for (size_t i = 0; i < pieces.size(); ++i)
        path += pieces[i] + (i + 1 < pieces.size() ? "/" : ".as");
    return IsPathUnder(workFolder, path) ? path : std::string();
}

std::vector<std::string> MxmlcArguments(const std::string& extraOptions, const std::string& workFolder,
                                        const std::vector<std::string>& classes, const std::string& mainSource)
{
    std::vector<std::string> args{"mxmlc"};
    // Options are split on whitespace without quoting, so a single option cannot contain a space.
    std::istringstream extra(extraOptions);
    for (std::string word; extra >> word;)
        args.push_back(word);
    std::string source = workFolder;
    while (source.size() > 1 && source.back() == '/')
        source.pop_back();
    args.push_back("-source-path+=" + source);
    for (const std::string& c : classes)
        args.push_back("-includes+=" + c);
    // The main source goes last, after the source path and every included class.
    args.push_back(mainSource);
    return args;
}

}  // namespace outside_compiler
