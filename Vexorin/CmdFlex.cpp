// vexorin flex MOVIE: names the application class of a Flex application and
// its component classes; with --out writes the application as a Flex Builder
// project, with --mxml prints one class as MXML.
#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "FLAConvert/FlexLib/FlexExport.h"
#include "FLAConvert/FlexLib/FlexParse.h"
#include "SWFBase/ASDecompile/HTMLTag.h"
#include "SWFBase/SWFParse/SWFParse.h"
#include "Vexorin/CmdSupport.h"

namespace vex::app {

namespace {

// Class names come from the movie: control characters would break the lines.
std::string Printable(std::string name)
{
    // Each byte below 0x20, and DEL, becomes '?', so a name such as "A\nB" prints as "A?B" on one
    // line. Bytes above 0x7F are kept.
    for (char& c : name)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            c = '?';
    return name;
}

std::string StemOf(const std::string& path)
{
    // Takes the part after the last '/' and drops its last extension. "dir/movie.swf" gives
    // "movie", "a.b.swf" gives "a.b", and ".swf" is kept whole because its only dot is the first
    // character.
    const size_t slash = path.find_last_of('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t dot = name.find_last_of('.');
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

AS3Class* ClassNamed(CFlexParse& flex, const std::string& name)
{
    // The application class is tried before the components, so it wins when a component has the
    // same name. nullptr means neither matched.
    if (flex.m_pAppClass != nullptr && flex.m_szAppClassName == name)
        return flex.m_pAppClass;
    for (const auto& [cls, n] : flex.m_mapComponent)
        if (n == name)
            return cls;
    return nullptr;
}

}  // namespace

int RunFlex(CommandContext& ctx)
{
    const CommandInfo& self = CommandNamed("flex");
    if (ctx.args.positional.size() != 1)
        return FailUsage(ctx, self, "expected one movie");
    // All option checks finish before the movie is read, so a usage error never opens the file.
    const bool toProject = ctx.args.HasOption("out");
    const bool toMxml = ctx.args.HasOption("mxml");
    if (toProject && toMxml)
        return FailUsage(ctx, self, "--out and --mxml exclude each other");
    if (!toProject && (ctx.args.HasOption("name") || ctx.args.HasOption("version") || ctx.args.HasFlag("css")))
        return FailUsage(ctx, self, "--name, --version and --css go with --out");
    const std::string version = ctx.args.Option("version", "3");
    if (version != "3" && version != "4")
        return FailUsage(ctx, self, "--version is 3 or 4");
    const std::string& path = ctx.args.positional[0];

    CSWFParse movie;
    if (!movie.ParseFileStructure(path.c_str(), false)) {
        const std::string& why = movie.GetLastError();
        return FailInput(ctx, path, why.empty() ? "not a readable SWF movie" : why);
    }
    CHTMLScope plain(false);
    CFlexParse flex;
    // Only a movie that ParseFlexSWF accepts goes on to any of the three outputs.
    if (!flex.ParseFlexSWF(&movie))
        return FailInput(ctx, path, "not a Flex application");

    if (toMxml) {
        const std::string name = ctx.args.Option("mxml");
        AS3Class* cls = ClassNamed(flex, name);
        if (cls == nullptr)
            return FailInput(ctx, path, "no Flex class " + Printable(name));
        CFlexExport writer;
        std::string text;
        if (!writer.PreviewMXML(&flex, cls, text))
            return FailInput(ctx, path, "the class " + Printable(name) + " could not be rebuilt");
        // The MXML text is written exactly as the rebuilder returns it, with no newline added.
        ctx.out << text;
        return kExitOk;
    }
    if (toProject) {
        const std::string folder = ctx.args.Option("out");
        // Without --name, the project is named after the movie's file, e.g. "app" for
        // "dir/app.swf". An explicitly empty --out or --name is a usage error.
        const std::string project = ctx.args.Option("name", StemOf(path));
        if (folder.empty() || project.empty())
            return FailUsage(ctx, self, "the folder and the project name must not be empty");
        CFlexExport writer;
        if (!writer.ExportFlexProject(&flex, reinterpret_cast<const unsigned char*>(folder.c_str()),
                                      reinterpret_cast<const unsigned char*>(project.c_str()), nullptr,
                                      version == "4" ? 4 : 3, ctx.args.HasFlag("css")))
            return FailInput(ctx, path, "the Flex project could not be written completely");
        // The output path and the project name are printed joined directly, with nothing added
        // between them.
        ctx.out << writer.m_szOutputPath << writer.m_szProjectName << '\n';
        return kExitOk;
    }

    // Without --out or --mxml, the application class comes first, then the component names, sorted
    // after their control characters are replaced.
    std::vector<std::string> components;
    for (const auto& [cls, name] : flex.m_mapComponent)
        components.push_back(Printable(name));
    std::sort(components.begin(), components.end());
    ctx.out << "application " << Printable(flex.m_szAppClassName) << '\n';
    for (const std::string& name : components)
        ctx.out << "component " << name << '\n';
    return kExitOk;
}

}  // namespace vex::app
