// vexorin fla MOVIE --out FILE [--version N] [--motion-precision P]
// [--no-guides] [--no-folders] [--static-text-as-shapes]: the movie as a
// binary authoring document, with its class files and project file beside it.
#include <cctype>
#include <filesystem>
#include <ostream>
#include <string>

#include "FLAConvert/FlaLib/FLAExportCore.h"
#include "SWFBase/SWFParse/SWFParse.h"
#include "Vexorin/CmdSupport.h"

namespace vex::app {

namespace {

// -1 unless the text is a whole number from lo to hi.
int NumberIn(const std::string& text, int lo, int hi)
{
    // Allowing at most two digits keeps std::stoi from throwing or overflowing, and a sign is
    // refused, so "-1" and "011" both give -1. With lo 6 and hi 10, "5" gives -1 and "8" gives 8.
    if (text.empty() || text.size() > 2 || text.find_first_not_of("0123456789") != std::string::npos) return -1;
    const int v = std::stoi(text);
    return v >= lo && v <= hi ? v : -1;
}

bool EndsWithFla(const std::string& path)
{
    if (path.size() < 4) return false;
    std::string ext = path.substr(path.size() - 4);
    // The last four characters are lowered through unsigned char, so "Doc.FLA" is accepted and a
    // byte above 0x7F never reaches std::tolower as a negative value.
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext == ".fla";
}

}  // namespace

int RunFla(CommandContext& ctx)
{
    const CommandInfo& self = CommandNamed("fla");
    if (ctx.args.positional.size() != 1) return FailUsage(ctx, self, "expected one movie");
    std::string out = ctx.args.Option("out", "");
    if (out.empty()) return FailUsage(ctx, self, "--out FILE is required");
    if (!EndsWithFla(out) || out.back() == '/') return FailUsage(ctx, self, "--out must name a \".fla\" file");
    // The defaults "10" and "4" go through the same range check as values the user gives.
    const int version = NumberIn(ctx.args.Option("version", "10"), 6, 10);
    if (version < 0) return FailUsage(ctx, self, "--version takes a number from 6 to 10");
    const int precision = NumberIn(ctx.args.Option("motion-precision", "4"), 0, 10);
    if (precision < 0) return FailUsage(ctx, self, "--motion-precision takes a number from 0 to 10");
    std::error_code ec;
    const std::filesystem::path absolute = std::filesystem::absolute(out, ec);
    if (ec) return FailInput(ctx, out, "the path cannot be made absolute: " + ec.message());
    // The path is made absolute and normalised before the export, so the exporter writes there and
    // the first line printed is that full path.
    out = absolute.lexically_normal().string();

    const std::string& path = ctx.args.positional[0];
    CSWFParse parse;
    parse.m_strPath = path;
    if (!parse.ParseFileStructure(path.c_str(), false)) {
        const std::string reason = parse.GetLastError();
        return FailInput(ctx, path, reason.empty() ? "not a readable SWF movie" : reason);
    }

    CFLAExportCore exporter;
    exporter.m_flaVersion = static_cast<uint32_t>(version);
    exporter.m_motionPrecision = static_cast<uint32_t>(precision);
    exporter.m_genGuideLine = !ctx.args.HasFlag("no-guides");
    exporter.m_createFolder = !ctx.args.HasFlag("no-folders");
    exporter.m_convertStaticText = ctx.args.HasFlag("static-text-as-shapes");
    // The exporter's messages go to the error stream.
    exporter.m_console = &ctx.err;
    if (!exporter.ExportFla(&parse, out.c_str())) {
        const std::string& reason = exporter.LastError();
        // A file standing where the export would write is named itself, as in "MyObject.as: is in
        // the way".
        if (!exporter.InTheWay().empty()) return FailInput(ctx, exporter.InTheWay(), reason);
        // Import failures are the movie's; the rest concern the document.
        const bool documentFault = reason.rfind("the document", 0) == 0;
        return FailInput(ctx, documentFault ? out : path, reason.empty() ? "the export was stopped" : reason);
    }
    ctx.out << out << '\n';
    int status = kExitOk;
    // The document is printed first, then each class file that was written. A class that failed is
    // reported, and the run returns a failure status while still listing the others.
    for (const FLAClassFile& f : exporter.ClassFiles())
        if (f.ok)
            ctx.out << f.path << '\n';
        else
            status = FailInput(ctx, path, "class " + f.className + " could not be written: " + f.error);
    // The project file, when written, is the last line printed.
    if (exporter.m_projectFileWritten) ctx.out << exporter.ProjectFilePath() << '\n';
    return status;
}

}  // namespace vex::app
