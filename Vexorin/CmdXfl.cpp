// vexorin xfl MOVIE --out PATH [--motion-precision P] [--no-guides] [--folders]
// [--static-text-as-shapes]: the movie as an XFL document folder, PATH
// without its ".xfl", with the class files beside it.
#include <cctype>
#include <filesystem>
#include <ostream>

#include "FLAConvert/XFLLib/XFLExport.h"
#include "SWFBase/ASDecompile/HTMLTag.h"
#include "SWFBase/SWFParse/SWFParse.h"
#include "VAVIza/CSWFLib/kroDataKeeper.h"
#include "Vexorin/CmdSupport.h"

namespace vex::app {

// Bad arguments go through FailUsage and an unreadable movie or failed export through FailInput;
// the tests see these as status 2 and 1.
int RunXfl(CommandContext& ctx)
{
    const CommandInfo& self = CommandNamed("xfl");
    if (ctx.args.positional.size() != 1)
        return FailUsage(ctx, self, "expected one movie");
    const std::string out = ctx.args.Option("out");
    std::string root, name;
    if (out.empty())
        return FailUsage(ctx, self, "--out needs the document's path");
    std::error_code ec;
    // A failed absolute() sets ec, which is tested only at the SplitPath check below.
    std::string path = std::filesystem::absolute(out, ec).lexically_normal().string();
    // PATH names the document folder; a trailing ".xfl" is taken as well.
    std::string tail = path.size() >= 4 ? path.substr(path.size() - 4) : path;
    for (char& c : tail)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (!ec && !path.empty() && path.back() != '/' && tail != ".xfl")
        path += ".xfl";
    if (ec || !XFLExport::SplitPath(path, root, name))
        return FailUsage(ctx, self, "--out needs a path with the document's name at its end");
    int precision = 4;
    if (ctx.args.HasOption("motion-precision")) {
        const std::string p = ctx.args.Option("motion-precision");
        // The one- or two-digit check comes first, so stoi never sees a sign, letters or an
        // out-of-range number: "-1" and "11" both end here.
        if (p.empty() || p.size() > 2 || p.find_first_not_of("0123456789") != std::string::npos ||
            std::stoi(p) > 10)
            return FailUsage(ctx, self, "--motion-precision takes 0 to 10");
        precision = std::stoi(p);
    }

    const std::string& moviePath = ctx.args.positional[0];
    CSWFParse parse;
    parse.m_strPath = moviePath;
    if (!parse.ParseFileStructure(moviePath.c_str(), false)) {
        const std::string reason = parse.GetLastError();
        return FailInput(ctx, moviePath, reason.empty() ? "not a readable SWF movie" : reason);
    }

    // Script text in the documents is plain, whatever the thread showed before.
    CHTMLTag::Instance()->SetUseHTML(0);
    kroConversionGuard guard;
    XFLExport exporter;
    exporter.m_motionPrecision = static_cast<uint32_t>(precision);
    exporter.m_genGuideLine = !ctx.args.HasFlag("no-guides");
    exporter.m_createFolder = ctx.args.HasFlag("folders");
    exporter.m_convertStaticText = ctx.args.HasFlag("static-text-as-shapes");
    exporter.m_console = &ctx.err;
    // When the export stops at a file it did not write, that file is named instead of the movie.
    if (!exporter.ExportXFL(&parse, path)) {
        if (!exporter.m_inTheWay.empty())
            return FailInput(ctx, exporter.m_inTheWay, "is in the way and was not written by an export; move it away first");
        return FailInput(ctx, moviePath, exporter.LastError());
    }
    // Printed in a fixed order: the folder, each class file as root plus its relative name, then
    // the project file when one was written.
    ctx.out << exporter.m_folder << '\n';
    for (const std::string& file : exporter.m_asFiles)
        ctx.out << exporter.m_root << file << '\n';
    if (!exporter.m_projectFile.empty())
        ctx.out << exporter.m_projectFile << '\n';
    // Class failures do not stop the output above; each is reported, and any one of them makes the
    // exit status a failure.
    for (const FLAClassFile& f : exporter.m_classFailures)
        FailInput(ctx, moviePath, "class " + f.className + " could not be written: " + f.error);
    return exporter.m_classFailures.empty() ? kExitOk : kExitFailed;
}

}  // namespace vex::app
