// vexorin flex MOVIE: names the application class of a Flex application and
// its component classes.
#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "FLAConvert/FlexLib/FlexParse.h"
#include "SWFBase/SWFParse/SWFParse.h"
#include "Vexorin/CmdSupport.h"

namespace vex::app {

namespace {

// Class names come from the movie: control characters would break the lines.
std::string Printable(std::string name)
{
    for (char& c : name)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            c = '?';
    return name;
}

}  // namespace

int RunFlex(CommandContext& ctx)
{
    const CommandInfo& self = CommandNamed("flex");
    if (ctx.args.positional.size() != 1)
        return FailUsage(ctx, self, "expected one movie");
    const std::string& path = ctx.args.positional[0];

    CSWFParse movie;
    if (!movie.ParseFileStructure(path.c_str(), false)) {
        const std::string& why = movie.GetLastError();
        return FailInput(ctx, path, why.empty() ? "not a readable SWF movie" : why);
    }
    CFlexParse flex;
    if (!flex.ParseFlexSWF(&movie))
        return FailInput(ctx, path, "not a Flex application");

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
